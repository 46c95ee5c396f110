/*
 * Lets the user choose a colour by pad, hue bar or hex text and keeps the three in step through
 * one CustomColorModel. Input handlers change the model first and then call sync, which brings the
 * field, the sample, the contrast note and the painted areas up to date; the paint functions only
 * read the model. OK takes its answer from the hex text, not from the pad. showCustomColorDialog
 * turns the dialog's finished signal into the result of a coroutine.
 */
#include "ui/editor/custom_color_dialog.h"

#include "kit/async/completer.h"
#include "l10n/l.h"
#include "ui/editor/text_colors.h"
#include "ui/editor/source_text_style.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/color_math.h"
#include "ui/theme/palette_zone.h"
#include "ui/widgets/dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace velumo {

CustomColorModel::CustomColorModel()
{
    // Passing true also fills the hex text, so OK has an answer before any input.
    setColor(rgb(0x2F5D9E), true);
}

QColor CustomColorModel::color() const
{
    // fromHsvF takes parts from 0 to 1, so the hue in degrees is scaled down. A hue of 360 gives
    // 1.0, the same red as 0.
    return QColor::fromHsvF(std::clamp(m_hue / 360.0, 0.0, 1.0), m_saturation, m_value).toRgb();
}

// `rewriteText` is false while the user types, as the normal form would replace the text under the
// cursor. When true, the text is made from the stored hue, saturation and value, so it matches
// what the pad shows.
void CustomColorModel::setColor(const QColor& color, bool rewriteText)
{
    const QColor hsv = color.toHsv();
    // Grey has no hue of its own: keep the one chosen before.
    if (hsv.hsvHueF() >= 0)
        m_hue = hsv.hsvHueF() * 360.0;
    // For #808080 this gives 0 and the value becomes about 0.5, while the old hue stays; raising
    // the saturation on the pad later brings that hue back.
    m_saturation = hsv.hsvSaturationF();
    m_value = hsv.valueF();
    if (rewriteText)
        m_hexText = hexOf(this->color());
}

void CustomColorModel::pressPad(QPointF point)
{
    // The point (70, 40) gives saturation 0.25 and value 0.75. A drag can go on outside the pad,
    // hence the clamping. The fields are set directly because a trip through QColor would lose the
    // saturation at black, where it reads as 0.
    m_saturation = std::clamp(point.x() / kPadWidth, 0.0, 1.0);
    m_value = 1.0 - std::clamp(point.y() / kPadHeight, 0.0, 1.0);
    m_hexText = hexOf(color());
}

void CustomColorModel::pressHue(qreal x)
{
    // The middle, x = 140, gives 180. The right end stays 360 rather than wrapping to 0, so the
    // handle does not jump to the left end.
    m_hue = std::clamp(x / kPadWidth, 0.0, 1.0) * 360.0;
    m_hexText = hexOf(color());
}

void CustomColorModel::editHex(const QString& text)
{
    // The text is stored even when it does not parse: the colour then stays at the last valid one,
    // but accepted() answers none until the text is valid again.
    m_hexText = text;
    if (const std::optional<QString> hex = parseHexColor(text))
        setColor(QColor(*hex), false);
}

std::optional<QString> CustomColorModel::accepted() const
{
    // Parsing the text instead of converting color() answers exactly what was typed, without
    // rounding through hue, saturation and value.
    return parseHexColor(m_hexText);
}

QString CustomColorModel::sampleText(qreal ratio)
{
    return QStringLiteral("Aa  ") + QString::number(ratio, 'f', 1) + QStringLiteral(":1");
}

namespace {

// Whole-number sizes for widgets and painting. The model's methods still divide by the qreal
// members of the same names, since class scope comes first.
constexpr int kPadWidth = int(CustomColorModel::kPadWidth);
constexpr int kPadHeight = int(CustomColorModel::kPadHeight);

// A widget that reports presses and drags to a function.
class DragArea : public QWidget {
public:
    using Press = std::function<void(QPointF)>;
    using Paint = std::function<void(QPainter&)>;
    DragArea(QSize size, Press press, Paint paint, QWidget* parent)
        : QWidget(parent), m_press(std::move(press)), m_paint(std::move(paint))
    {
        setFixedSize(size);
        setCursor(Qt::CrossCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { m_press(event->localPos()); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // A move event reports no button() of its own, so the held buttons are asked. Qt keeps
        // sending moves to the pressed widget outside its area, so points can be negative or
        // beyond its size.
        if (event->buttons() & Qt::LeftButton)
            m_press(event->localPos());
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_paint(painter);
    }

private:
    Press m_press;
    Paint m_paint;
};

} // namespace

CustomColorDialog::CustomColorDialog(QWidget* parent) : QDialog(parent)
{
    giveDialogFrame(this);
    // A dialog is a window of its own: without this it would take the application's default palette and
    // font instead of its window's theme.
    setAttribute(Qt::WA_WindowPropagation);
    const L& texts = L::of(parent ? *parent : *this);
    const PalettePtr palette = Palette::of(parent ? parent : this);
    setWindowTitle(texts.customColor());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);

    auto* title = new QLabel(texts.customColor());
    title->setFont(fontOfPixelSize(title->font(), 15));
    layout->addWidget(title);

    m_pad = new DragArea(
        {kPadWidth, kPadHeight},
        [this](QPointF point) {
            m_model.pressPad(point);
            sync(true);
        },
        [this](QPainter& painter) {
            QPainterPath clip;
            clip.addRoundedRect(QRectF(0, 0, kPadWidth, kPadHeight), 6, 6);
            painter.setClipPath(clip);
            // Two layers give the pad's colours: white to the pure hue from left to right, then
            // clear to black from top to bottom. For red at saturation 0.5 and value 0.5, the
            // first gives about (255, 128, 128) and the half-black layer halves it to (128, 64,
            // 64), the same as color().
            QLinearGradient saturation(0, 0, kPadWidth, 0);
            saturation.setColorAt(0, Qt::white);
            saturation.setColorAt(1, QColor::fromHsvF(std::clamp(m_model.hue() / 360.0, 0.0, 1.0), 1, 1));
            painter.fillRect(QRectF(0, 0, kPadWidth, kPadHeight), saturation);
            QLinearGradient value(0, 0, 0, kPadHeight);
            value.setColorAt(0, QColor(0, 0, 0, 0));
            value.setColorAt(1, Qt::black);
            painter.fillRect(QRectF(0, 0, kPadWidth, kPadHeight), value);
            // The ring may reach over the rounded corners, so it is drawn without the clip.
            painter.setClipping(false);
            // The inverse of pressPad: saturation 0.25 and value 0.75 give (70, 40).
            const QPointF handle(m_model.saturation() * kPadWidth, (1 - m_model.value()) * kPadHeight);
            // A wider translucent dark ring under the white one keeps the handle visible on light
            // colours.
            painter.setPen(QPen(QColor(0, 0, 0, 60), 3));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(handle, 7, 7);
            painter.setPen(QPen(Qt::white, 2));
            painter.drawEllipse(handle, 6, 6);
        },
        this);
    m_pad->setObjectName(QStringLiteral("svPad"));
    layout->addWidget(m_pad);

    m_hueBar = new DragArea(
        {kPadWidth, 18},
        [this](QPointF point) {
            m_model.pressHue(point.x());
            sync(true);
        },
        [this](QPainter& painter) {
            QLinearGradient hues(0, 0, kPadWidth, 0);
            // Seven stops, 60 degrees apart, from red back to red. Between neighbouring stops only
            // one RGB channel changes, so the linear gradient shows the true hues.
            for (int i = 0; i <= 6; ++i)
                hues.setColorAt(i / 6.0, QColor::fromHsvF(std::min(i / 6.0, 1.0), 1, 1));
            painter.setPen(Qt::NoPen);
            painter.setBrush(hues);
            painter.drawRoundedRect(QRectF(0, 2, kPadWidth, 14), 7, 7);
            const qreal x = m_model.hue() / 360.0 * kPadWidth;
            painter.setPen(QPen(QColor(0, 0, 0, 60), 1));
            painter.setBrush(Qt::white);
            // The 6-px handle is centred on x but kept inside the bar: hue 0 would start it at -3
            // and gets 0, hue 360 gets 274.
            painter.drawRoundedRect(QRectF(std::clamp(x - 3, 0.0, kPadWidth - 6.0), 0, 6, 18), 2, 2);
        },
        this);
    m_hueBar->setObjectName(QStringLiteral("hueBar"));
    layout->addWidget(m_hueBar);

    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    // The swatch takes no input, but DragArea calls its press function unchecked, and calling an
    // empty std::function throws; hence a function that does nothing.
    m_swatch = new DragArea({28, 28}, [](QPointF) {}, [this, palette](QPainter& painter) {
        painter.setPen(QPen(palette->line, 1));
        painter.setBrush(m_model.color());
        painter.drawRoundedRect(QRectF(0.5, 0.5, 27, 27), 6, 6);
    }, this);
    m_swatch->setCursor(Qt::ArrowCursor);
    row->addWidget(m_swatch);
    m_field = new QLineEdit(m_model.hexText());
    m_field->setObjectName(QStringLiteral("customColorField"));
    m_field->setFixedWidth(100);
    QFont mono(Fonts::mono(parent ? parent : this));
    m_field->setFont(fontOfPixelSize(mono, 13));
    // textEdited fires only for the user's edits, so the setText in sync does not come back here.
    // sync(false) leaves the field and its cursor alone.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_model.editHex(text);
        sync(false);
    });
    connect(m_field, &QLineEdit::returnPressed, this, &CustomColorDialog::submit);
    row->addWidget(m_field);
    m_sample = new QLabel;
    m_sample->setObjectName(QStringLiteral("customColorSample"));
    QFont sampleFont = fontOfPixelSize(m_sample->font(), 13);
    sampleFont.setWeight(QFont::DemiBold);
    m_sample->setFont(sampleFont);
    row->addWidget(m_sample);
    row->addStretch();
    layout->addLayout(row);

    m_note = new QLabel;
    m_note->setObjectName(QStringLiteral("customColorNote"));
    m_note->setWordWrap(true);
    m_note->setFixedWidth(kPadWidth);
    m_note->setFont(fontOfPixelSize(m_note->font(), 12));
    layout->addWidget(m_note);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(texts.cancel());
    cancel->setObjectName(QStringLiteral("customColor:cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* ok = new QPushButton(texts.ok());
    ok->setObjectName(QStringLiteral("customColor:ok"));
    // Push buttons in a dialog are auto-default, so Return in the field would also click one of
    // them. With both switched off, Return goes through the field's returnPressed alone.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &CustomColorDialog::submit);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(this, &QDialog::finished, this, [this] { m_finished = true; });
    // Must come last: sync uses all the widgets created above, whose pointers have no value
    // before.
    sync(true);
}

CustomColorDialog::~CustomColorDialog()
{
    // Without this signal a coroutine waiting for the dialog would never go on. It is sent here
    // because the members and connections are still alive; a dialog that has already finished does
    // not report twice.
    if (!m_finished) {
        m_finished = true;
        Q_EMIT finished(QDialog::Rejected);
    }
}

void CustomColorDialog::sync(bool rewriteField)
{
    const L& texts = L::of(*this);
    const PalettePtr palette = Palette::of(this);
    // Equal text is not set again, since setText would move the cursor to the end.
    if (rewriteField && m_field->text() != m_model.hexText())
        m_field->setText(m_model.hexText());
    const QColor color = m_model.color();
    const qreal ratio = contrastRatio(color, palette->surface);
    m_sample->setText(CustomColorModel::sampleText(ratio));
    QPalette samplePalette = m_sample->palette();
    samplePalette.setColor(QPalette::WindowText, color);
    m_sample->setPalette(samplePalette);
    const bool low = ratio < 4.5;
    // The ratio in full-width brackets, the same in both languages.
    m_note->setText(texts.customColorNote() +
                    (low ? QStringLiteral("（") + QString::number(ratio, 'f', 1) + QStringLiteral(":1 < 4.5:1）")
                         : QString()));
    QPalette notePalette = m_note->palette();
    notePalette.setColor(QPalette::WindowText, low ? palette->accentOn(palette->raised) : palette->muted);
    m_note->setPalette(notePalette);
    // The three areas do not watch the model, so each has to be told to repaint.
    m_pad->update();
    m_hueBar->update();
    m_swatch->update();
}

void CustomColorDialog::submit()
{
    // The answer must be stored before accept(), which emits finished at once, and the handler
    // there reads it.
    m_answer = m_model.accepted();
    if (m_answer)
        accept();
}

QCoro::Task<std::optional<QString>> showCustomColorDialog(QWidget* context)
{
    auto* dialog = new CustomColorDialog(context ? PaletteZone::outer(context) : nullptr);
    // The dialog deletes itself after closing, so the pointer must not be used after the wait
    // below.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    kit::Completer<std::optional<QString>> done;
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done](int result) {
        // The answer is copied out now because the dialog may be gone when the timer fires; the
        // timer's function does not touch it and has no context object that could cancel it.
        const std::optional<QString> answer = result == QDialog::Accepted ? dialog->answer() : std::nullopt;
        // The waiting coroutine goes on from the event loop, not inside the dialog's own handling.
        QTimer::singleShot(0, [done, answer]() mutable { done.complete(answer); });
    });
    // open() returns at once, unlike exec(), so the wait is done by the coroutine and not by a
    // nested event loop.
    dialog->open();
    co_return co_await done;
}

} // namespace velumo
