/*
 * Builds the toolbars above the source editor: one with Markdown formatting, one for plain and
 * code formats, on a common base that owns the undo and redo buttons, the find field and the link
 * to the controller. A subclass constructor collects its widgets, starting with historyButtons(),
 * and hands them to setItems() last. Presses go to the controller, whose change listener calls
 * controllerChanged(), where the subclass refreshes only what differs. The controller may go away
 * before the toolbar, so each action looks it up again when pressed. Menus, the colour panel and
 * the image picker run as coroutines that check the toolbar still exists before using it.
 */
#include "ui/editor/source_toolbars.h"

#include "kit/async/spawn.h"
#include "l10n/l.h"
#include "markdown/line_ops.h"
#include "markdown/plain_tidy.h"
#include "ui/editor/color_panel.h"
#include "ui/editor/delayed_tooltip.h"
#include "ui/editor/editor_controller.h"
#include "ui/editor/find_field.h"
#include "ui/editor/source_find.h"
#include "ui/editor/source_text_style.h"
#include "ui/editor/toolbar_button.h"
#include "ui/editor/undo_labels.h"
#include "ui/theme/palette.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/hover_row.h"
#include "ui/widgets/keys.h"
#include "ui/widgets/popup_menu.h"
#include "workspace/describe_failure.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace velumo {

namespace {

// For the rows that are not ToolbarButtons and get their tooltip through setDelayedToolTip: text
// colour and convert.
constexpr int kToolTipDelayMs = 400;

// Gives only the text shown for the keys; no key is bound here.
QString shortcut(QKeySequence sequence)
{
    return shortcutLabel(sequence);
}

// A hover row holding a label (size 12.5, secondary text colour) and, optionally, an icon before it or a
// drop-down arrow after it.
HoverRow* labelRow(const QString& key, std::optional<EditorIcon> icon, ToneLabel** label, bool dropDown)
{
    // The label is handed back through `label` because callers change its text later, while the
    // row is what goes into the toolbar.
    auto* content = new QWidget;
    auto* layout = new QHBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    if (icon)
        layout->addWidget(new EditorIconView(*icon, 17, IconTone::secondary));
    *label = new ToneLabel(IconTone::secondary);
    (*label)->setFont(fontOfPixelSize((*label)->font(), 12.5));
    layout->addWidget(*label);
    if (dropDown)
        layout->addWidget(new EditorIconView(EditorIcon::dropDown, 12, IconTone::muted));
    auto* row = new HoverRow(content);
    row->setObjectName(key);
    row->setPadding(QMargins(5, 5, 5, 5));
    // A click must not take the keyboard focus, or typing would no longer reach the editor.
    row->setFocusPolicy(Qt::NoFocus);
    return row;
}

using LabelOf = std::function<QString(const L&)>;

// A button of `toolbar` whose tooltip is read in the toolbar's language each time the pointer enters.
// "Whole lines: " and the label.
LabelOf wholeLines(QString (L::*label)() const)
{
    // The member pointer is kept instead of a finished text, so the label can be made again in
    // whatever language is asked for.
    return [label](const L& l) { return l.wholeLines((l.*label)()); };
}

ToolbarButton* makeButton(const QWidget* toolbar, const char* id, EditorIcon icon, const LabelOf& label,
                          std::optional<QString> keys, std::function<void()> action, bool active = false)
{
    ToolbarButtonSpec spec;
    spec.id = QString::fromLatin1(id);
    spec.icon = icon;
    spec.label = label(L::of(*toolbar));
    // Holds the toolbar as a plain pointer, so the button must not outlive it. Because the text is
    // made on each call, these buttons need no work in retranslate().
    spec.dynamicLabel = [toolbar, label] { return label(L::of(*toolbar)); };
    spec.shortcut = std::move(keys);
    spec.onPressed = std::move(action);
    spec.active = active;
    return new ToolbarButton(spec);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

SourceToolbarBase::SourceToolbarBase(EditorController* controller, SourceFind* find,
                                     std::optional<UndoAcross> undoAcross, QWidget* parent)
    : QWidget(parent), m_undoAcross(std::move(undoAcross)), m_controller(controller)
{
    // Has no parent yet; setItems() places it in the toolbar. Without a find object the member is
    // not set here and no field is created.
    if (find)
        m_findField = new FindField(find);
    if (m_controller) {
        m_listener = m_controller->addListener([this] { controllerChanged(); });
        // When the code controller is disposed first, dropping the pointer keeps detach() and the
        // button actions from reaching into it. The listener handles go with it and need no
        // removal.
        m_disposeListener = m_controller->codeController().addDisposeListener([this] {
            m_controller = nullptr;
            m_listener = 0;
        });
    }
    // Qt then skips clearing the background, so paintEvent() has to cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

SourceToolbarBase::~SourceToolbarBase()
{
    detach();
}

void SourceToolbarBase::detach()
{
    // Makes a second call harmless, and covers a controller that was disposed before the toolbar.
    if (!m_controller)
        return;
    // Both listeners capture this toolbar, so they must be removed while the controller pointer is
    // still set; the controller itself is not deleted.
    m_controller->removeListener(m_listener);
    m_controller->codeController().removeDisposeListener(m_disposeListener);
    m_controller = nullptr;
}

void SourceToolbarBase::setItems(const QList<QWidget*>& items)
{
    // A widget takes only one layout, so this is to be called once, after all items have been
    // made.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 1); // the bottom border
    layout->addWidget(new EditorTapRegion(new ToolbarWrap(items, m_findField)));
}

ToolbarButton* SourceToolbarBase::button(const QString& id) const
{
    // Finds by object name and type together. The heading, colour and convert rows also have names
    // with "fmt:", but they are HoverRows, so asking for them gives null.
    return findChild<ToolbarButton*>(QStringLiteral("fmt:") + id);
}

void SourceToolbarBase::setUndoAcross(std::optional<UndoAcross> undoAcross)
{
    m_undoAcross = std::move(undoAcross);
    // The buttons must exist by now, since refreshHistory() uses them without a test. The stored
    // undo and redo flags are reused, not read again.
    refreshHistory();
}

bool SourceToolbarBase::readHistory()
{
    // Stores the new state as well as comparing it, so a change is reported once. A caller that
    // gets true has to call refreshHistory(), or the buttons stay behind. Without a controller
    // both flags are false.
    const bool canUndo = m_controller && m_controller->canUndo();
    const bool canRedo = m_controller && m_controller->canRedo();
    const bool changed = canUndo != m_canUndo || canRedo != m_canRedo;
    m_canUndo = canUndo;
    m_canRedo = canRedo;
    return changed;
}

QList<QWidget*> SourceToolbarBase::historyButtons()
{
    m_undo = new ToolbarButton({});
    m_redo = new ToolbarButton({});
    // The flags have to be read before refreshHistory() turns them into button actions. The result
    // does not matter here, as the new buttons are still blank and need their specs anyway.
    readHistory();
    refreshHistory();
    return {m_undo, m_redo};
}

void SourceToolbarBase::refreshHistory()
{
    const L& texts = L::of(*this);
    ToolbarButtonSpec undo;
    undo.id = QStringLiteral("undo");
    undo.icon = EditorIcon::undo;
    undo.label = texts.undo();
    undo.shortcut = shortcut(QKeySequence(Qt::CTRL | int(Qt::Key_Z)));
    // An undo step outside this editor is enough to give the button an action, even when the
    // editor's own history is empty. With neither, onPressed stays empty.
    if (m_canUndo || m_undoAcross) {
        undo.onPressed = [this] {
            // The editor's own history goes first; the outer action runs only when there is no
            // controller or its undo() returns false. The state is asked again at the press, not
            // taken from the flags.
            if (m_controller && m_controller->undo())
                return;
            if (m_undoAcross && m_undoAcross->action)
                m_undoAcross->action();
        };
    }
    // Follows the same order as the press: the editor's change, then the outer label if it is not
    // empty, then the text for nothing to undo. Asking the controller live lets the tooltip name
    // the latest change although refreshHistory() runs only when a flag flips.
    undo.dynamicLabel = [this] {
        const L& texts = L::of(*this);
        if (m_controller && m_controller->canUndo())
            return undoTooltip(texts, m_controller->undoChange());
        if (m_undoAcross && m_undoAcross->label) {
            const QString label = m_undoAcross->label();
            if (!label.isEmpty())
                return label;
        }
        return texts.nothingToUndo();
    };
    m_undo->setSpec(undo);

    ToolbarButtonSpec redo;
    redo.id = QStringLiteral("redo");
    redo.icon = EditorIcon::redo;
    redo.label = texts.redo();
    redo.shortcut = shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    // Redo has no counterpart to m_undoAcross, so it depends on the editor's history alone.
    if (m_canRedo) {
        redo.onPressed = [this] {
            if (m_controller)
                m_controller->redo();
        };
    }
    redo.dynamicLabel = [this] {
        const L& texts = L::of(*this);
        if (m_controller && m_controller->canRedo())
            return redoTooltip(texts, m_controller->redoChange());
        return texts.nothingToRedo();
    };
    m_redo->setSpec(redo);
}

void SourceToolbarBase::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The history specs hold texts fixed when they were built, so they are built anew;
    // retranslate() lets the subclass replace its own fixed texts.
    if (event->type() == QEvent::LocaleChange) {
        refreshHistory();
        retranslate();
    }
}

void SourceToolbarBase::paintEvent(QPaintEvent*)
{
    const PalettePtr palette = Palette::of(this);
    QPainter painter(this);
    painter.fillRect(rect(), palette->surface);
    // Lies in the 1 px bottom margin that setItems() keeps free, so no item covers it.
    painter.fillRect(QRect(0, height() - 1, width(), 1), palette->line);
}

// ---------------------------------------------------------------------------------------------------------

FormatToolbar::FormatToolbar(EditorController* controller, SourceFind* find, std::optional<UndoAcross> undoAcross,
                             PickImage pickImage, QWidget* parent)
    : SourceToolbarBase(controller, find, std::move(undoAcross), parent), m_pickImage(std::move(pickImage))
{
    // Set before updateHeadingLabel() runs below, which reads it; 0 stands for body text.
    m_heading = controller ? controller->currentHeading() : 0;
    // Wraps an operation on the controller into a press action. The pointer is fetched at the
    // press through this->controller(), because the constructor parameter of the same name hides
    // the accessor and could be stale by then.
    auto act = [this](auto operation) {
        return [this, operation] {
            if (EditorController* c = this->controller())
                operation(*c);
        };
    };
    auto wrapWith = [act](QString open, QString close) {
        return act([open, close](EditorController& c) { c.toggleWrap(open, close); });
    };
    auto lines = [act](LineOp op) { return act([op](EditorController& c) { c.toggleLines(op); }); };

    // The heading menu: its label keeps the width of the widest of its texts.
    ToneLabel* headingLabel = nullptr;
    m_headingMenu = labelRow(QStringLiteral("fmt:heading"), std::nullopt, &headingLabel, true);
    m_headingLabel = headingLabel;
    connect(m_headingMenu, &HoverRow::tapped, this, [this] { kit::spawn(openHeadingMenu()); });
    // Offers the heading choices a second way, with the current level marked. Both ways end in
    // chooseHeading(), so its range check holds for each.
    setToolbarChoices(m_headingMenu, {[this] { return headingEntries(true); }, [this](const QString& chosen) { chooseHeading(chosen); }});
    updateHeadingLabel();

    // The text colour button.
    auto* colorContent = new EditorIconView(EditorIcon::textColor, 17, IconTone::secondary);
    m_colorButton = new HoverRow(colorContent);
    m_colorButton->setObjectName(QStringLiteral("fmt:color"));
    m_colorButton->setPadding(QMargins(5, 5, 5, 5));
    m_colorButton->setFocusPolicy(Qt::NoFocus);
    setDelayedToolTip(m_colorButton, kToolTipDelayMs, [this] { return L::of(*this).textColor(); });
    connect(m_colorButton, &HoverRow::tapped, this, [this] { kit::spawn(openColorPanel()); });

    QList<QWidget*> items = historyButtons();
    items << new ToolbarSeparator;
    items << makeButton(this, "tidy", EditorIcon::magicWand, &L::tidyUp, shortcut(QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_F)),
                  act([](EditorController& c) { c.tidyUp(); }));
    items << new ToolbarSeparator << m_headingMenu;
    items << new ToolbarSeparator;
    items << makeButton(this, "bold", EditorIcon::bold, &L::bold, shortcut(QKeySequence(Qt::CTRL | int(Qt::Key_B))),
                  wrapWith(QStringLiteral("**"), QStringLiteral("**")));
    items << makeButton(this, "italic", EditorIcon::italic, &L::italic, shortcut(QKeySequence(Qt::CTRL | int(Qt::Key_I))),
                  wrapWith(QStringLiteral("*"), QStringLiteral("*")));
    items << makeButton(this, "underline", EditorIcon::underline, &L::underline,
                  shortcut(QKeySequence(Qt::CTRL | int(Qt::Key_U))),
                  wrapWith(QStringLiteral("<u>"), QStringLiteral("</u>")));
    items << makeButton(this, "strike", EditorIcon::strikethrough, &L::strikethrough, std::nullopt,
                  wrapWith(QStringLiteral("~~"), QStringLiteral("~~")));
    items << m_colorButton;
    items << new ToolbarSeparator;
    items << makeButton(this, "bullet", EditorIcon::bulletList, wholeLines(&L::bulletedList), std::nullopt,
                  lines(LineOp::bullet));
    items << makeButton(this, "ordered", EditorIcon::numberedList, wholeLines(&L::numberedList), std::nullopt,
                  lines(LineOp::ordered));
    items << makeButton(this, "task", EditorIcon::checklist, wholeLines(&L::taskList), std::nullopt,
                  lines(LineOp::task));
    items << makeButton(this, "quote", EditorIcon::quote, wholeLines(&L::quote), std::nullopt, lines(LineOp::quote));
    items << new ToolbarSeparator;
    items << makeButton(this, "code", EditorIcon::code, &L::inlineCode, std::nullopt,
                  wrapWith(QStringLiteral("`"), QStringLiteral("`")));
    // The placeholder is read at the press, so the inserted text is in the language of that
    // moment.
    items << makeButton(this, "link", EditorIcon::link, &L::link, std::nullopt,
                  act([this](EditorController& c) { c.insertLink(L::of(*this).linkPlaceholder()); }));
    items << makeButton(this, "table", EditorIcon::table, &L::table, std::nullopt, act([this](EditorController& c) {
                      const L& t = L::of(*this);
                      c.insertTable({t.tableColumn(1), t.tableColumn(2), t.tableColumn(3)});
                  }));
    items << makeButton(this, "codeBlock", EditorIcon::braces, &L::codeBlock, std::nullopt,
                  act([](EditorController& c) { c.insertCodeFence(); }));
    items << makeButton(this, "divider", EditorIcon::horizontalRule, &L::divider, std::nullopt,
                  act([](EditorController& c) { c.insertRule(); }));
    // Does not go through `act`: the controller is needed only after the picker has finished, and
    // insertImage() checks for it then.
    items << makeButton(this, "image", EditorIcon::image, &L::insertImage, std::nullopt,
                  [this] { kit::spawn(insertImage()); });
    setItems(items);
}

void FormatToolbar::updateHeadingLabel()
{
    auto* label = static_cast<QLabel*>(m_headingLabel);
    const L& texts = L::of(*this);
    // The label keeps the width of the widest of its texts in the current language.
    QStringList headingTexts{texts.headingBody()};
    // Covers levels 1 to 6 although the menu offers only 1 to 3, since the label shows whatever
    // level the controller reports.
    for (int level = 1; level <= 6; ++level)
        headingTexts.append(texts.headingLevel(level));
    // Measured with the label's own font, so a change of font or language calls for another run.
    label->setFixedWidth(int(widestText(headingTexts, label->font())));
    label->setText(m_heading == 0 ? texts.headingBody() : texts.headingLevel(m_heading));
}

void FormatToolbar::retranslate()
{
    updateHeadingLabel();
}

void FormatToolbar::controllerChanged()
{
    // Read on every change and updated at once when something shown differs, so that the buttons change in
    // the same frame as the text (the buttons put a replaced content away safely, even their own).
    const int heading = controller() ? controller()->currentHeading() : 0;
    // Read ahead of the test, not inside it: with && a changed heading would skip readHistory(),
    // and the undo and redo flags would stay old.
    const bool history = readHistory();
    if (heading == m_heading && !history)
        return;
    m_heading = heading;
    updateHeadingLabel();
    if (history)
        refreshHistory();
}

void FormatToolbar::chooseHeading(const std::optional<QString>& value)
{
    // No value means the menu was closed without a choice. The controller is tested too, as it may
    // have gone while the menu was open.
    if (!value || !controller())
        return;
    bool ok = false;
    const int level = value->toInt(&ok);
    // Accepts just what headingEntries() can send: "2" sets level 2 and "0" body text, while "5"
    // or text that is no number is ignored.
    if (ok && level >= 0 && level <= 3)
        controller()->setHeadingLevel(level);
}

void FormatToolbar::chooseColor(const std::optional<QString>& value)
{
    if (!value || !controller())
        return;
    // "none" is the choice that takes the colour away and is passed on as no value; other texts go
    // to the controller unchanged.
    if (*value == QLatin1String("none"))
        controller()->setColor(std::nullopt);
    else
        controller()->setColor(*value);
}

QList<MenuEntry> FormatToolbar::headingEntries(bool markCurrent) const
{
    const L& texts = L::of(*this);
    QList<MenuEntry> entries{menuItem(QStringLiteral("0"), texts.headingBody())};
    for (int level = 1; level <= 3; ++level)
        entries.append(menuItem(QString::number(level), texts.headingLevel(level)));
    // The index equals the level, so body text must stay first. There are four entries, and levels
    // 4 to 6 therefore mark nothing.
    if (markCurrent && m_heading >= 0 && m_heading < entries.size())
        entries[m_heading].checked = true;
    return entries;
}

QCoro::Task<> FormatToolbar::openHeadingMenu()
{
    // The toolbar can be destroyed while the menu is open. After the co_await only `self` may be
    // used, which is null in that case.
    QPointer<FormatToolbar> self = this;
    const QList<MenuEntry> entries = headingEntries(false);
    QWidget* anchor = ToolbarWrap::anchorFor(m_headingMenu);
    // The menu opens at the anchor's lower left corner, in screen coordinates.
    const QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height()));
    const std::optional<QString> chosen = co_await showContextMenu(anchor, at, entries);
    if (self)
        self->chooseHeading(chosen);
}

QCoro::Task<> FormatToolbar::openColorPanel()
{
    QPointer<FormatToolbar> self = this;
    QWidget* anchor = ToolbarWrap::anchorFor(m_colorButton);
    const std::optional<QString> chosen = co_await pickTextColor(anchor);
    if (self)
        self->chooseColor(chosen);
}

QCoro::Task<> FormatToolbar::insertImage()
{
    if (!m_pickImage)
        co_return;
    QPointer<FormatToolbar> self = this;
    std::optional<QString> link;
    // co_await is not allowed inside a catch block, so the exception is kept here and the dialog
    // is shown after it.
    std::exception_ptr failure;
    try {
        link = co_await m_pickImage();
    } catch (...) {
        // Copying the image into the library failed (full disk, no permission): say so.
        failure = std::current_exception();
    }
    // Checked after the wait, since the toolbar may be gone by then. Without a failure and without
    // a link, as when no image was picked, nothing is inserted.
    if (self && failure) {
        const QString title = L::of(*self).insertImage();
        const QString message = describeFailure(failure, L::of(*self));
        co_await messageDialog(self, title, message);
    } else if (self && link && self->controller()) {
        // In Markdown an image is a link with an exclamation mark in front: "[cat](cat.png)"
        // becomes "![cat](cat.png)".
        self->controller()->insertText(QStringLiteral("!") + *link);
    }
}

// ---------------------------------------------------------------------------------------------------------

PlainToolbar::PlainToolbar(SourceFind* find, EditorController* controller, std::optional<UndoAcross> undoAcross,
                           const PageFormat& format, std::optional<bool> wrap, std::function<void()> onToggleWrap,
                           std::function<void()> onConvert, QWidget* parent)
    : SourceToolbarBase(controller, find, std::move(undoAcross), parent)
{
    const L& texts = L::of(parent ? *parent : *this);
    QList<QWidget*> items = historyButtons();
    items << new ToolbarSeparator;
    // The format is captured by value because the parameter is a reference that need not last
    // until the button is pressed.
    items << makeButton(this, "tidy", EditorIcon::magicWand, &L::tidyUpPlain, shortcut(QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_F)),
                  [this, format] {
                      if (EditorController* c = this->controller())
                          c->tidyUp([format](const QString& text) { return tidyPlain(text, format); });
                  });
    items << new ToolbarSeparator;
    items << makeButton(this, "outdent", EditorIcon::outdent, &L::outdent, shortcut(QKeySequence(Qt::SHIFT | int(Qt::Key_Tab))),
                  [this] {
                      if (EditorController* c = this->controller())
                          c->outdent();
                  });
    items << makeButton(this, "indent", EditorIcon::indent, &L::indent, shortcut(QKeySequence(Qt::Key_Tab)), [this] {
        if (EditorController* c = this->controller())
            c->indent();
    });
    // The button exists only for formats with a line comment marker. The marker is copied into the
    // action, as the optional ends with this block.
    if (const std::optional<QString> marker = lineCommentPrefix(format)) {
        items << makeButton(this, "comment", EditorIcon::comment, &L::toggleComment,
                      shortcut(QKeySequence(Qt::CTRL | int(Qt::Key_Slash))), [this, marker = *marker] {
                          if (EditorController* c = this->controller())
                              c->toggleComment(marker);
                      });
    }
    // Without a value there is no wrap button at all; false gives one that is shown as off.
    if (wrap) {
        items << new ToolbarSeparator;
        items << makeButton(this, "wrap", EditorIcon::wrap, &L::wordWrap, std::nullopt, std::move(onToggleWrap), *wrap);
    }
    // An empty function leaves the convert row out, which is why retranslate() tests the label
    // first.
    if (onConvert) {
        m_convert = labelRow(QStringLiteral("fmt:toMarkdown"), EditorIcon::textFormat, &m_convertLabel, false);
        m_convertLabel->setText(texts.convertToMarkdown());
        m_convert->setAccessibleName(texts.convertToMarkdown());
        setDelayedToolTip(m_convert, kToolTipDelayMs, [this] { return L::of(*this).convertToMarkdownHint(); });
        connect(m_convert, &HoverRow::tapped, this, [onConvert] { onConvert(); });
        items << new ToolbarSeparator << m_convert;
    }
    setItems(items);
}

void PlainToolbar::retranslate()
{
    // Label and accessible name were set as fixed texts, unlike the tooltip, which is read anew
    // each time.
    if (m_convertLabel) {
        m_convertLabel->setText(L::of(*this).convertToMarkdown());
        m_convert->setAccessibleName(L::of(*this).convertToMarkdown());
    }
}

void PlainToolbar::controllerChanged()
{
    // No heading is shown here, so a text change that leaves both history flags as they were costs
    // no update.
    if (readHistory())
        refreshHistory();
}

} // namespace velumo
