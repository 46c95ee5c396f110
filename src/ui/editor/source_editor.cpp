/*
 * Puts the code editor control inside a paper frame and turns a Config into the control's style,
 * highlighter, find and key commands. Configuration changes, theme events and find changes all end
 * in restyle, which works the whole style out again from m_config and the palette. The key
 * handlers and the switcher's callback read m_config when they run, so a new configuration needs
 * no new handlers. Two fields guard against stale links: m_watchedFind records which find the
 * control is attached to, and m_highlightKey tells whether an arriving grammar is still wanted.
 */
#include "ui/editor/source_editor.h"

#include "kit/codeedit/code_editor.h"
#include "kit/highlight/syntax_highlight.h"
#include "ui/editor/editor_controller.h"
#include "ui/editor/find_color.h"
#include "ui/editor/paper_frame.h"
#include "ui/editor/paper_switcher.h"
#include "ui/editor/source_find.h"
#include "ui/editor/source_text_style.h"
#include "ui/theme/body_font.h"
#include "ui/theme/color_math.h"
#include "ui/widgets/keys.h"
#include "ui/widgets/scroll_bars.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace velumo {

using kit::codeedit::CodeEditor;

namespace {

constexpr int kSwitcherRight = 12;
// The switcher sits in a band of its own under the text, this far from the band's top and bottom, so that
// it never covers a line and the line being typed never reaches the pane's edge.
constexpr int kSwitcherGap = 6;
constexpr qint64 kMaxHighlightText = 4'194'304;
constexpr int kMaxHighlightLine = 1'048'576;

} // namespace

SourceEditor::SourceEditor(Config config, QWidget* parent) : QWidget(parent), m_config(std::move(config))
{
    m_area = new QWidget;
    m_editor = new CodeEditor(m_config.controller ? &m_config.controller->codeController() : nullptr, m_area);
    m_editor->setObjectName(QStringLiteral("sourceEditor"));
    m_editor->setWindowKeys(windowKeys());
    themeScrollBars(m_editor);
    // The area has no layout, so its resize events are what keep the control and the switcher in
    // place (see eventFilter).
    m_area->installEventFilter(this);
    m_frame = new PaperFrame(m_config.paper, m_area, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    // Giving focus to this widget puts it in the text.
    setFocusProxy(m_editor);

    // A handler's result says whether the key was used up.
    m_editor->setCommandHandler(CodeEditor::Command::undo, [this] { return undo(); });
    m_editor->setCommandHandler(CodeEditor::Command::redo, [this] { return redo(); });
    m_editor->setCommandHandler(CodeEditor::Command::find, [this] { return startFind(); });
    m_editor->setCommandHandler(CodeEditor::Command::escape, [this] { return escape(); });
    // Tab and Shift+Tab indent and outdent the selected lines, as the toolbar's Indent and Outdent do.
    m_editor->setCommandHandler(CodeEditor::Command::indent, [this] { return indentLines(false); });
    m_editor->setCommandHandler(CodeEditor::Command::outdent, [this] { return indentLines(true); });

    rebuildSwitcher();
    watchFind();
    restyle();
}

SourceEditor::~SourceEditor()
{
    // The control must not hear the find controller or paint with the highlighter after they go.
    if (m_watchedFind)
        m_editor->setFind(nullptr);
    // Members are destroyed before the QWidget base deletes its children, so the control would
    // otherwise still hold a raw pointer to the highlighter after m_highlighter freed it.
    m_editor->setHighlighter(nullptr);
    disconnect(m_findConnection);
    disconnect(m_findGoneConnection);
}

void SourceEditor::setConfig(Config config)
{
    // Has to be compared before the move below overwrites the old paper.
    const bool paperChanged = config.paper != m_config.paper;
    m_config = std::move(config);
    if (m_config.controller && m_editor->controller() != &m_config.controller->codeController())
        m_editor->setController(&m_config.controller->codeController());
    if (paperChanged) {
        m_frame->setPaper(m_config.paper);
        rebuildSwitcher();
    }
    watchFind();
    restyle();
}

bool SourceEditor::isProse() const
{
    const PageFormat::Kind kind = m_config.format.kind();
    return kind == PageFormat::Kind::markdown || kind == PageFormat::Kind::text;
}

void SourceEditor::watchFind()
{
    // setConfig comes here on every rebuild; returning early for the same find keeps one set of
    // connections instead of adding another each time.
    if (m_watchedFind == m_config.find)
        return;
    disconnect(m_findConnection);
    disconnect(m_findGoneConnection);
    m_watchedFind = m_config.find;
    m_editor->setFind(m_config.find ? &m_config.find->codeFind() : nullptr);
    if (m_config.find) {
        // The selection colour follows whether find holds a value.
        m_findConnection = connect(m_config.find, &FindTarget::changed, this, [this] { restyle(); });
        // A find target that goes first takes its controller with it.
        m_findGoneConnection =
            connect(m_config.find, &QObject::destroyed, m_editor, [editor = m_editor] { editor->forgetFind(); });
    }
}

// Safe to think of as a full refresh: style, read-only state and ruled lines are set every time,
// while the highlighter is replaced only when its key changes, since a find change alone also
// comes through here.
void SourceEditor::restyle()
{
    const PalettePtr palette = Palette::of(this);
    const bool dark = palette->isDark;
    const PaperColors colors(*palette, dark);
    const bool prose = isProse();
    const qreal lineHeight = sourceLineHeight();

    kit::codeedit::CodeEditorStyle style;
    if (m_config.format.kind() == PageFormat::Kind::text)
        style.font = fontOfPixelSize(BodyFont::of(this).apply(font()), kSourceFontSize);
    else
        style.font = sourceTextStyle(palette->text, this).font;
    style.lineHeight = lineHeight;
    style.text = palette->text;
    const bool findHasValue = m_config.find && m_config.find->codeFind().isOpen();
    style.selection = findHasValue ? findCurrentColor() : withAlpha(palette->accent, 0.18);
    style.findHighlight = findColor(*palette);
    style.caret = palette->accent;
    // Left, top, right, bottom: prose gets 16, 32, 24, 48 and code gets 16, 14, 16, 48.
    style.padding = QMarginsF(16, prose ? 32 : 14, prose ? 24 : 16, 48);
    style.lineNumbers = true;
    style.lineNumberFont = lineNumberStyle(palette->muted, lineHeight, this).font;
    style.lineNumber = palette->muted;
    style.caretLineNumber = palette->text;
    style.gutterBefore = 4;
    style.gutterAfter = 6;
    // The divider and underlay painters run long after this call returns, so they capture their
    // colours and line height by value.
    if (m_config.paper == SourcePaper::well) {
        const QColor line = palette->line;
        style.divider = [line](QPainter& painter, const QRectF& rect) { paintDashedVLine(painter, rect, line); };
    } else {
        const QColor margin = colors.marginLine;
        style.divider = [margin](QPainter& painter, const QRectF& rect) {
            painter.fillRect(QRectF(rect.left(), rect.top(), 1, rect.height()), margin);
        };
    }
    style.wrap = m_config.wrap || prose;
    m_editor->setEditorStyle(style);
    m_editor->setReadOnly(m_config.readOnly);

    if (isRuledPaper(m_config.paper)) {
        const QColor rule = colors.ruleLine;
        // The rules take the text's own line height and top, so that they stay in step with the
        // lines.
        m_editor->setUnderlay([rule, lineHeight](QPainter& painter, const QRectF& area, qreal textTop) {
            paintRules(painter, area, 0, lineHeight, textTop, rule);
        });
    } else {
        m_editor->setUnderlay({});
    }

    // The highlighter is made again only when the grammar or the palette changed.
    const std::optional<QString> language = highlightLanguage(m_config.format);
    // For example, language "json" with a palette id "p" in dark gives "json|p|d". A format
    // without a highlight language gives an empty key, which leaves the page plain.
    const QString key = language ? *language + QLatin1Char('|') + palette->id + (dark ? "|d" : "|l") : QString();
    if (key != m_highlightKey) {
        m_highlightKey = key;
        // The control must let go of the old highlighter before reset frees it.
        m_editor->setHighlighter(nullptr);
        m_highlighter.reset();
        if (language)
            highlightWith(*language);
    }
}

void SourceEditor::highlightWith(const QString& language)
{
    // A grammar read the first time in the process arrives from a worker: the page shows at once, plain,
    // and is highlighted when its grammar arrives (if it is still the one wanted then).
    const QString key = m_highlightKey;
    kit::highlight::requestGrammar(language, this, [this, key](kit::highlight::GrammarPtr grammar) {
        // If the page went from one language to another before the first grammar came, the
        // captured key no longer matches and the late grammar is dropped. A null grammar leaves
        // the page plain.
        if (key != m_highlightKey || !grammar)
            return;
        const PalettePtr palette = Palette::of(this);
        m_highlighter = kit::highlight::makeLineHighlighter(grammar, highlightTheme(*palette, palette->isDark));
        // The control gets a raw pointer; m_highlighter keeps the ownership.
        m_editor->setHighlighter(m_highlighter.get(), kMaxHighlightText, kMaxHighlightLine);
    });
}

void SourceEditor::rebuildSwitcher()
{
    // The options never change their own checked state, so a new paper is shown by building a new
    // switcher. On the first call the pointer is null and the delete does nothing.
    delete m_switcher;
    m_switcher = new PaperSwitcher(
        m_config.paper,
        [this](SourcePaper paper) {
            // A tap only reports the paper. The frame and the switcher change when the owner
            // passes the new paper back through setConfig.
            if (m_config.onPaper)
                m_config.onPaper(paper);
        },
        m_area);
    // A child added to a parent that is already visible stays hidden until it is shown.
    m_switcher->show();
    placeSwitcher();
}

void SourceEditor::placeSwitcher()
{
    const QSize size = m_switcher ? m_switcher->sizeHint() : QSize();
    // With a 90 × 26 switcher the band is 26 + 2 × 6 = 38. In an 800 × 600 area the control gets
    // 800 × 562 and the switcher sits at x 698, y 568, which is 6 px below the control and 6 px
    // above the bottom edge.
    const int band = m_switcher ? size.height() + 2 * kSwitcherGap : 0;
    m_editor->setGeometry(m_area->rect().adjusted(0, 0, 0, -band));
    if (!m_switcher)
        return;
    m_switcher->setGeometry(m_area->width() - kSwitcherRight - size.width(), m_area->height() - kSwitcherGap - size.height(),
                            size.width(), size.height());
}

bool SourceEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_area && event->type() == QEvent::Resize)
        placeSwitcher();
    return QWidget::eventFilter(watched, event);
}

bool SourceEditor::event(QEvent* event)
{
    // The base class handles the event first, so restyle sees the widget after the change.
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::ParentChange:
    case QEvent::Polish:
        restyle();
        break;
    default:
        break;
    }
    return handled;
}

bool SourceEditor::undo()
{
    // Returning true uses up the key even when there is nothing to undo here.
    if (m_config.readOnly || !m_config.controller)
        return true;
    // The undo across runs only when the controller's own undo reports false.
    if (!m_config.controller->undo() && m_config.undoAcross && m_config.undoAcross->action)
        m_config.undoAcross->action();
    return true;
}

bool SourceEditor::indentLines(bool backward)
{
    if (m_config.readOnly || !m_config.controller)
        return false;
    if (backward)
        m_config.controller->outdent();
    else
        m_config.controller->indent();
    return true;
}

bool SourceEditor::redo()
{
    if (m_config.readOnly || !m_config.controller)
        return true;
    m_config.controller->redo();
    return true;
}

bool SourceEditor::startFind()
{
    if (!m_config.find)
        return false;
    m_config.find->codeFind().findMode();
    return true;
}

bool SourceEditor::escape()
{
    // Find comes first, so one Esc never both leaves find and drops the selection.
    if (m_config.find && m_config.find->escape())
        return true;
    if (!m_config.controller)
        return false;
    const auto& selection = m_config.controller->value().selection;
    if (selection.isCollapsed())
        return false;
    m_config.controller->codeController().setSelection(
        kit::codeedit::TextSelection::collapsed(selection.extentLine, selection.extentOffset));
    return true;
}

} // namespace velumo
