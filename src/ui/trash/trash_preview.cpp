/*
 * Shows the selected trashed page, read-only, under a bar. sync() asks which file is shown, reads
 * its text, and builds a new content widget when the file, its kind, the look or the text differs
 * from what is on screen. place() then lays out the bar, the notice and the content, while
 * paintEvent draws the background and the sheet behind them from the same style and insets.
 * Controller signals and palette or locale changes lead back to sync() through syncLater().
 * m_content is null or a child that sync() alone creates and deletes.
 */
#include "ui/trash/trash_preview.h"

#include "l10n/l.h"
#include "library/session/library_session.h"
#include "platform/external_link.h"
#include "ui/editor/source_text_style.h"
#include "ui/reading/reading_view.h"
#include "ui/theme/body_font.h"
#include "ui/theme/palette.h"
#include "ui/theme/palette_zone.h"
#include "ui/trash/trash_look.h"
#include "ui/trash/trash_painters.h"
#include "ui/trash/trash_texts.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/screen_fonts.h"
#include "ui/widgets/scroll_bars.h"
#include "workspace/workspace_controller.h"

#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextFrame>
#include <cmath>

namespace velumo {

namespace {

// The last pixel row of the bar is its bottom line, so the texts are centred in the 37 px above
// it.
constexpr int kBarHeight = 38;
constexpr int kCutHeight = 30;

// How a format is shown.
enum class PreviewKind { markdown, plain, source };

// Whatever is neither Markdown nor text counts as source, a file without a known format included,
// so its text is still shown.
PreviewKind previewKind(const std::optional<PageFormat>& format)
{
    if (format && format->kind() == PageFormat::Kind::markdown)
        return PreviewKind::markdown;
    if (format && format->kind() == PageFormat::Kind::text)
        return PreviewKind::plain;
    return PreviewKind::source;
}

// Selectable read-only text at 13.5 px with line height 1.85, with 40 px of space left and right, 28 at the
// top and 40 at the bottom, scrolling vertically.
class PreviewTextView : public QTextEdit {
public:
    explicit PreviewTextView(QWidget* parent) : QTextEdit(parent)
    {
        setObjectName(QStringLiteral("trashPreviewText"));
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setAutoFillBackground(false);
        viewport()->setAutoFillBackground(false);
        setUndoRedoEnabled(false);
        themeScrollBars(this);
    }

    void show(const QString& text, const QFont& font, const QColor& color)
    {
        QTextDocument* doc = document();
        doc->clear();
        // Setting the document margin rewrites the root frame's margins on all sides, so it comes
        // before the four set below.
        doc->setDocumentMargin(0);
        doc->setDefaultFont(font);
        QTextFrameFormat frame = doc->rootFrame()->frameFormat();
        frame.setLeftMargin(40);
        frame.setRightMargin(40);
        frame.setTopMargin(28);
        frame.setBottomMargin(40);
        doc->rootFrame()->setFrameFormat(frame);
        // Lines 13.5 × 1.85 px apart (both fonts are 13.5 px).
        QTextBlockFormat block;
        const qreal pitch = kSourceFontSize * kSourceLineFactor;
        // LineDistanceHeight adds space on top of the font's own height, so only the rest of the
        // pitch is given: 13.5 × 1.85 is 24.975, and a font 18 px high gets 6.975. A font taller
        // than the pitch gets 0 rather than a negative distance.
        block.setLineHeight(std::max(0.0, pitch - QFontMetricsF(font).height()), QTextBlockFormat::LineDistanceHeight);
        QTextCharFormat chars;
        chars.setFont(font);
        chars.setForeground(color);
        QTextCursor cursor(doc);
        cursor.setBlockFormat(block);
        cursor.setCharFormat(chars);
        // Every new block takes the format of the one it was split from.
        cursor.insertText(text);
        // Kept as given for sync() to compare with the text it reads. The document turns line
        // breaks into blocks, so text taken back from it could differ, for example where the file
        // has CR LF.
        m_text = text;
    }

    const QString& text() const { return m_text; }

private:
    QString m_text;
};

QWidget* textPreview(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* view = new PreviewTextView(parent);
    view->show(text, font, color);
    return view;
}

QFont bodyTextFont(const QWidget* context)
{
    return BodyFont::of(context).apply(fontOfPixelSize(context->font(), kSourceFontSize));
}

// A Markdown page rendered. Links resolve against the page's old place in the library; a link to a live
// page leaves the trash and opens it, one to a missing page does nothing. The view paints its paper in the
// colour behind it (the sheet's, or the background's without one).
QWidget* markdownPreview(const QString& text, const TrashPreviewFile& shown, WorkspaceController& controller,
                         const QColor& behind, QWidget* parent)
{
    LibrarySession* session = controller.session();
    ReadingContext context{.libraryRoot = session ? session->library().store().root() : QString(),
                           .pagePath = shown.libraryPath,
                           .resolver = LinkResolver(session ? session->library().files().keys() : QStringList()),
                           .onOpenPage =
                               [&controller](const QString& path) {
                                   // The session is asked for when the link is clicked, not kept
                                   // from the build: the library may have been closed or changed
                                   // in between.
                                   if (LibrarySession* open = controller.session())
                                       if (const std::optional<PageMeta> page = open->library().pageByPath(path))
                                           controller.revealPage(page->id());
                               },
                           .onMissing = [](const QString&) {},
                           .onExternal = openExternal};
    auto* view = new ReadingView(std::move(context), nullptr, 16);
    view->setMarkdown(text);
    // The colour is fixed when the view is built. The key in sync() holds the palette's id and the
    // trash style it was chosen from, so a change of either builds a new view.
    return new PaletteZone(
        [behind](const PalettePtr& outside) -> PalettePtr {
            if (outside->paper == behind)
                return outside;
            auto inside = std::make_shared<Palette>(*outside);
            inside->paper = behind;
            return inside;
        },
        view, parent);
}

} // namespace

// ---- The read-only bar ----

class TrashPreview::ReadOnlyBar : public QWidget {
public:
    ReadOnlyBar(WorkspaceController& controller, QWidget* parent) : QWidget(parent), m_controller(controller)
    {
        setObjectName(QStringLiteral("trashReadOnlyBar"));
        setFixedHeight(kBarHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Palette& palette = *Palette::of(this);
        const TrashReadOnlyBarLook look = trashReadOnlyBarLook(trashStyle(m_controller), palette);
        const L& l = L::of(*this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.fillRect(rect(), look.fill);
        painter.fillRect(QRectF(0, height() - 1, width(), 1), look.bottomLine);
        double x = look.sidePadding;
        if (look.leftBar) {
            painter.fillRect(QRectF(0, 0, 6, height() - 1), *look.leftBar);
            x += 6;
        }
        const double centre = (height() - 1) / 2.0;
        QFont label = sizedFont(font(), 10.5, look.badgeBorder ? 0 : 700);
        label.setLetterSpacing(QFont::AbsoluteSpacing, look.badgeBorder ? 0.6 : 0.8);
        const QFontMetricsF labelMetrics(label);
        const double labelWidth = labelMetrics.horizontalAdvance(l.readOnly());
        painter.setFont(label);
        if (look.badgeBorder) {
            const QRectF badge(x, centre - labelMetrics.height() / 2 - 1, labelWidth + 14, labelMetrics.height() + 2);
            painter.setPen(QPen(*look.badgeBorder, 1));
            painter.setBrush(Qt::NoBrush);
            // Half a pixel inwards, so that the 1-px stroke covers whole pixels instead of
            // spreading over two.
            painter.drawRoundedRect(badge.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
            painter.setPen(look.label);
            painter.drawText(badge, Qt::AlignCenter | Qt::TextSingleLine, l.readOnly());
            x = badge.right();
        } else {
            painter.setPen(look.label);
            painter.drawText(QRectF(x, 0, labelWidth + 1, height() - 1), Qt::AlignLeft | Qt::AlignVCenter, l.readOnly());
            x += labelWidth + 1;
        }
        x += 10;
        const QFont message = sizedFont(font(), 12);
        painter.setFont(message);
        painter.setPen(look.message);
        // In a 400-px bar with a side padding of 16 and x at 120 the message has 264 px; in a very
        // narrow bar the room stops at 0.
        const double room = std::max(0.0, width() - look.sidePadding - x);
        painter.drawText(QRectF(x, 0, room, height() - 1), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetricsF(message).elidedText(l.trashReadOnlyMessage(), Qt::ElideRight, room));
    }

private:
    WorkspaceController& m_controller;
};

// ---- The pane ----

TrashPreview::TrashPreview(WorkspaceController& controller, QWidget* parent) : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("trashPreview"));
    m_bar = new ReadOnlyBar(controller, this);
    m_cut = new ElidedLabel(QString(), 12, this);
    m_cut->setObjectName(QStringLiteral("trashPreviewCut"));
    m_cut->setTone(ElidedLabel::Tone::muted);
    connect(&m_controller, &WorkspaceController::changed, this, &TrashPreview::syncLater);
    connect(&m_controller, &WorkspaceController::appearance, this, &TrashPreview::syncLater);
    sync();
}

void TrashPreview::syncLater()
{
    m_syncLater.request();
}

void TrashPreview::sync()
{
    const TrashPreviewFile shown = trashPreviewFile(m_controller);
    // Stored before the early return, since paintEvent leaves out the sheet while it is empty.
    m_file = shown.file;
    if (shown.file.isEmpty()) {
        // The pointer, the key and the file are reset together with the widget, so the next page
        // counts as new even if it is the same file, and starts at the top.
        delete m_content;
        m_content = nullptr;
        m_contentKey.clear();
        m_contentFile.clear();
        m_bar->hide();
        m_cut->hide();
        update();
        return;
    }
    const PreviewText preview = readPreviewText(shown.file);
    const PreviewKind kind = previewKind(shown.format);
    const Palette& palette = *Palette::of(this);
    const TrashStyle style = trashStyle(m_controller);
    // What is fixed in a view when it is built: the file and its kind, and the palette, body font
    // and trash style behind its colours and fonts. No chosen body font counts as an empty name.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                            .arg(shown.file)
                            .arg(int(kind))
                            .arg(palette.id, BodyFont::of(this).family().value_or(QString()))
                            .arg(int(style));
    // PreviewTextView has no Q_OBJECT, so qobject_cast can't tell it from another QTextEdit. The
    // Markdown view sits inside its palette zone and is looked up as a child.
    auto* textView = dynamic_cast<PreviewTextView*>(m_content);
    auto* readingView = m_content ? m_content->findChild<ReadingView*>() : nullptr;
    const QString shownText = textView ? textView->text() : readingView ? readingView->markdown() : QString();
    // An unchanged view is kept with its selection and scroll position, so a controller signal
    // that doesn't concern the page leaves it alone.
    if (key != m_contentKey || !m_content || shownText != preview.text) {
        // The same file keeps its place; another one starts at the top.
        auto* scroller = m_content ? qobject_cast<QAbstractScrollArea*>(m_content) : nullptr;
        if (!scroller && m_content)
            scroller = m_content->findChild<QAbstractScrollArea*>();
        const int offset = scroller && m_contentFile == shown.file ? scroller->verticalScrollBar()->value() : 0;
        delete m_content;
        switch (kind) {
        case PreviewKind::markdown: {
            const std::optional<TrashSheet> sheet = trashSheet(style, palette);
            m_content = markdownPreview(preview.text, shown, m_controller,
                                        sheet ? sheet->fill : trashBackground(style, palette, true).fill, this);
            break;
        }
            break;
        case PreviewKind::plain:
            m_content = textPreview(preview.text, bodyTextFont(this), palette.text, this);
            break;
        case PreviewKind::source:
            m_content = textPreview(preview.text, sourceTextStyle(palette.text, this).font, palette.text, this);
            break;
        }
        m_contentKey = key;
        m_contentFile = shown.file;
        if (auto* view = dynamic_cast<PreviewTextView*>(m_content))
            view->verticalScrollBar()->setValue(offset);
        m_content->show();
    }
    m_cut->setText(L::of(*this).trashPreviewCut());
    // Comes before place(), which asks the label whether it is visible to decide on the space for
    // it.
    m_cut->setVisible(preview.cut);
    m_bar->show();
    place();
    update();
}

// Runs on each resize and at the end of a sync that shows a file. At 800 × 600 without a sheet the
// content gets the 562 px under the bar, or 532 with the notice.
void TrashPreview::place()
{
    m_bar->setGeometry(0, 0, width(), kBarHeight);
    QRect area = rect().adjusted(0, kBarHeight, 0, 0);
    if (const std::optional<TrashSheet> sheet = trashSheet(trashStyle(m_controller), *Palette::of(this))) {
        // Inside the tray's outline, which the parent paints under its children.
        const int stroke = int(std::ceil(sheet->strokeWidth));
        // A stroke of 1.5 takes 2 whole pixels at the left, right and top; the bottom gives none,
        // as the outline is open there.
        area = area.marginsRemoved(kTrashSheetInset).adjusted(stroke, stroke, -stroke, 0);
    }
    if (m_cut->isVisible()) {
        m_cut->setGeometry(area.left() + 40, area.top() + 10, std::max(0, area.width() - 80), kCutHeight - 10);
        area.setTop(area.top() + kCutHeight);
    }
    if (m_content)
        m_content->setGeometry(area);
}

void TrashPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Palette& palette = *Palette::of(this);
    const TrashStyle style = trashStyle(m_controller);
    paintTrashBackground(painter, rect(), trashBackground(style, palette, true));
    if (m_file.isEmpty())
        return;
    if (const std::optional<TrashSheet> sheet = trashSheet(style, palette)) {
        // The same rectangle as in place() before the stroke is taken off. The two must change
        // together, or the content no longer fits the sheet.
        const QRectF tray = QRectF(rect().adjusted(0, kBarHeight, 0, 0)).marginsRemoved(QMarginsF(kTrashSheetInset));
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath fill;
        // The shape reaches 10 px below the tray and the clip cuts that part off, so the sheet has
        // round corners at the top and a straight lower edge. The overhang equals the radius and
        // therefore holds the whole of both lower corners.
        fill.addRoundedRect(tray.adjusted(0, 0, 0, 10), 10, 10);
        painter.setClipRect(tray);
        painter.fillPath(fill, sheet->fill);
        painter.setClipping(false);
        painter.translate(tray.topLeft());
        paintDashedBorder(painter, tray.size(), sheet->outline, 10, sheet->strokeWidth, sheet->dashed, true);
    }
}

void TrashPreview::resizeEvent(QResizeEvent* event)
{
    place();
    QWidget::resizeEvent(event);
}

void TrashPreview::changeEvent(QEvent* event)
{
    // Text colours, fonts and the notice's wording are set in sync(), so a repaint alone would
    // leave the old ones.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LocaleChange)
        syncLater();
    QWidget::changeEvent(event);
}

} // namespace velumo
