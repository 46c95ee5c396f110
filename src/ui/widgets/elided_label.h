#pragma once
// ElidedLabel: one line of plain text (never rich text: names from files are shown as they are) that is
// cut with an ellipsis when it does not fit. Its colour is a palette role read at paint time, so it
// follows theme changes and selection inks. UI thread only.

#include <QWidget>
#include <optional>

namespace velumo {

class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    // Which palette colour the text takes.
    enum class Tone { text, secondary, muted, accent };

    // `pixelSize` 0 keeps the inherited font size.
    ElidedLabel(const QString& text, int pixelSize, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    void setText(const QString& text);
    // A shorter form of the text (its words without a leading symbol, say), shown whole where the text
    // does not fit; the one cut with an ellipsis when neither fits. A layout keeps room for it (the
    // minimum size hint). Empty: none.
    void setShortText(const QString& text);
    void setTone(Tone tone);
    // Text alignment inside the label (left by default).
    void setAlignment(Qt::Alignment alignment);
    // Whether what is shown is cut: neither the text nor its short form fits whole.
    bool isElided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int textHeight() const;
    // The text, or its short form where only that fits.
    const QString& fittingText() const;

    QString m_text;
    QString m_shortText;
    mutable std::optional<int> m_textHeight;
    Tone m_tone = Tone::text;
    Qt::Alignment m_alignment = Qt::AlignLeft;
};

// A tooltip that shows `text` as it is: Qt renders a tooltip that looks like markup as rich text, so such a
// text is escaped (and kept on one line); any other text is returned unchanged.
QString plainTextToolTip(const QString& text);

} // namespace velumo
