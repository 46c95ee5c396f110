#pragma once
// The custom colour dialog: a saturation/value pad, a hue bar, the hex field, a sample with its contrast
// ratio against the paper and a note that turns to a warning below 4.5:1. CustomColorModel is its state,
// testable without widgets. The dialog answers "#" and six lower-case hex digits, or none when cancelled.
// UI thread only.

#include <QCoro/QCoroTask>
#include <QColor>
#include <QDialog>
#include <QString>
#include <optional>

class QLabel;
class QLineEdit;

namespace velumo {

class CustomColorModel {
public:
    static constexpr qreal kPadWidth = 280;
    static constexpr qreal kPadHeight = 160;

    // Starts at #2F5D9E with that text in the field.
    CustomColorModel();

    qreal hue() const { return m_hue; }                 // 0 … 360
    qreal saturation() const { return m_saturation; }   // 0 … 1
    qreal value() const { return m_value; }             // 0 … 1
    QColor color() const;
    const QString& hexText() const { return m_hexText; }

    // A press or drag on the pad at a point (pad coordinates): saturation x / width and value 1 − y / height,
    // clamped; the field shows the new colour.
    void pressPad(QPointF point);
    // A press or drag on the hue bar at x: hue x / width × 360, clamped; the field shows the new colour.
    void pressHue(qreal x);
    // An edit of the field: a valid hex text sets the colour (the text stays as typed); others change
    // nothing but the text.
    void editHex(const QString& text);
    // What OK answers: the field's colour, or none while it is not valid.
    std::optional<QString> accepted() const;

    // The sample's text: "Aa  " and the ratio against the surface with one decimal and ":1".
    static QString sampleText(qreal ratio);

private:
    void setColor(const QColor& color, bool rewriteText);

    qreal m_hue = 0;
    qreal m_saturation = 0;
    qreal m_value = 0;
    QString m_hexText;
};

class CustomColorDialog : public QDialog {
    Q_OBJECT

public:
    explicit CustomColorDialog(QWidget* parent = nullptr);
    // A dialog that goes away unanswered (its window closed) still reports finished(Rejected).
    ~CustomColorDialog() override;

    CustomColorModel& model() { return m_model; }
    // The answer after the dialog was accepted.
    const std::optional<QString>& answer() const { return m_answer; }
    // OK: accepts with the field's colour, or does nothing while the text is not valid.
    void submit();

private:
    void sync(bool rewriteField);

    CustomColorModel m_model;
    std::optional<QString> m_answer;
    bool m_finished = false;
    QWidget* m_pad;
    QWidget* m_hueBar;
    QWidget* m_swatch;
    QLineEdit* m_field;
    QLabel* m_sample;
    QLabel* m_note;
};

// Opens the dialog from the outermost context of `context` (so that it takes the window's own colours)
// and answers its colour, or none when cancelled or when the context went away.
QCoro::Task<std::optional<QString>> showCustomColorDialog(QWidget* context);

} // namespace velumo
