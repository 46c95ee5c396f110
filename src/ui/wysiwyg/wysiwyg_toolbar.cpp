/*
 * Builds the formatting bar of the rich-text view and keeps its buttons in step with the page.
 * buildItems() creates buttons that carry just an id; refreshNow() then gives them icon, label,
 * action and active mark from the current state. listen() ties the bar to one editor state at a
 * time, and that state's signals lead to a refresh on the next turn of the event loop. Actions
 * that wait for a menu or dialog are coroutines: they remember the selection first, check after
 * the wait that toolbar and state still exist, and finish through restore(), which hands the focus
 * back to the editor.
 */
#include "ui/wysiwyg/wysiwyg_toolbar.h"

#include "kit/async/spawn.h"
#include "kit/richtext/view/editing.h"
#include "kit/richtext/view/editor_widget.h"
#include "l10n/l.h"
#include "ui/editor/color_panel.h"
#include "ui/editor/delayed_tooltip.h"
#include "ui/editor/find_field.h"
#include "ui/editor/find_target.h"
#include "ui/editor/source_text_style.h"
#include "ui/editor/toolbar_button.h"
#include "ui/editor/undo_labels.h"
#include "ui/theme/palette.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/hover_row.h"
#include "ui/widgets/keys.h"
#include "ui/widgets/popup_menu.h"
#include "ui/wysiwyg/toolbar_commands.h"
#include "ui/wysiwyg/wysiwyg_commands.h"
#include "ui/wysiwyg/wysiwyg_document.h"
#include "ui/wysiwyg/wysiwyg_editor.h"
#include "workspace/describe_failure.h"

#include <QEvent>
#include <QPen>
#include <cmath>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

namespace velumo {

namespace rt = kit::richtext;

namespace {

constexpr int kToolTipDelayMs = 400;
const QString kCode = QStringLiteral("velumo_code");

// The box of a drop-down: a line border, corner radius 6, on the raised fill.
class DropdownBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const PalettePtr palette = Palette::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half pixel inset centres the one pixel border on whole pixels; without it the line
        // would be blurred and partly cut off at the widget's edge.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter.fillPath(path, palette->raised);
        painter.setPen(QPen(palette->line, 1));
        painter.drawPath(path);
    }
};

// A drop-down button: the label (size 12, secondary) and an expand arrow in a box at least as wide as
// `minWidth` and as the widest of `texts` plus 30.
HoverRow* dropdown(const QString& id, qreal minWidth, const QStringList& texts, ToneLabel** label)
{
    auto* box = new DropdownBox;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 2, 0);
    layout->setSpacing(0);
    *label = new ToneLabel(IconTone::secondary);
    (*label)->setFont(fontOfPixelSize((*label)->font(), 12));
    (*label)->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(*label, 1);
    layout->addWidget(new EditorIconView(EditorIcon::dropDown, 14, IconTone::muted));
    // Of the added 30, the label's side margins take 12, the arrow 14 and the layout's right
    // margin 2. Measuring all possible texts keeps the box from changing width as the caret moves
    // between paragraphs.
    box->setMinimumWidth(int(std::ceil(std::max(minWidth, widestText(texts, (*label)->font()) + 30))));
    auto* row = new HoverRow(box);
    row->setObjectName(QStringLiteral("fmt:") + id);
    row->setPadding(QMargins(4, 3, 4, 3));
    row->setRadius(6);
    row->setSelectStyle(SelectStyle::fill);
    // A press must not take the keyboard focus out of the page being edited.
    row->setFocusPolicy(Qt::NoFocus);
    return row;
}

QStringList styleTexts(const L& texts)
{
    // The position in this list is the heading level, with body text at 0. menuEntries() uses it
    // as the entry's id and applyChoice() reads it back, so the order must stay.
    QStringList out{texts.headingBody()};
    for (int level = 1; level <= 3; ++level)
        out.append(texts.headingLevel(level));
    return out;
}

} // namespace

WysiwygToolbar::WysiwygToolbar(WysiwygToolbarArgs args, QWidget* parent)
    : QWidget(parent), m_args(std::move(args)), m_editor(m_args.editor)
{
    setObjectName(QStringLiteral("wysiwyg:toolbar"));
    // Tells Qt not to clear the background first, which obliges paintEvent() to fill the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (m_args.find)
        m_findField = new FindField(m_args.find);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 1); // the bottom border
    layout->addWidget(new EditorTapRegion(new ToolbarWrap(buildItems(), m_findField)));
    if (m_editor) {
        // A new kit view may come with another state, or with none, so the subscriptions move to
        // whatever the configuration holds now.
        connect(m_editor, &WysiwygEditor::viewChanged, this, [this] {
            listen(m_editor ? m_editor->config().state : nullptr);
        });
        listen(m_editor->config().state);
    }
    // Fills the still empty buttons at once instead of on the next event loop turn. It also clears
    // the flag set by listen(), so the refresh already queued there does nothing.
    refreshNow();
}

WysiwygToolbar::~WysiwygToolbar()
{
    listen(nullptr);
}

void WysiwygToolbar::listen(PageEditorState* state)
{
    // The old state's connections go first; otherwise the bar would keep refreshing for a page it
    // no longer shows.
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_state = state;
    if (state) {
        auto refresh = [this] { scheduleRefresh(); };
        m_connections << connect(state, &rt::EditorState::selectionChanged, this, refresh);
        m_connections << connect(state, &rt::EditorState::toggledStyleChanged, this, refresh);
        m_connections << connect(state, &rt::EditorState::transactionEvent, this,
                                 [this](rt::TransactionTime time, const rt::Transaction&) {
                                     // Refreshing waits for the end of the transaction, when the
                                     // document and the undo history can be read in their new
                                     // form.
                                     if (time == rt::TransactionTime::after)
                                         scheduleRefresh();
                                 });
    }
    scheduleRefresh();
}

void WysiwygToolbar::scheduleRefresh()
{
    // Several signals in one event loop turn, such as a selection change together with a
    // transaction, end in a single refresh.
    if (m_refreshScheduled)
        return;
    m_refreshScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // The flag is down when refreshNow() ran directly in the meantime, and this queued call is
        // then dropped. With the toolbar as context, the timer does not fire after its
        // destruction.
        if (m_refreshScheduled)
            refreshNow();
    });
}

void WysiwygToolbar::run(QCoro::Task<> task)
{
    kit::spawn(std::move(task));
}

std::function<void()> WysiwygToolbar::command(std::function<void(PageEditorState&)> action)
{
    // The state is looked up when the button is pressed, not when the action is made. A button
    // that keeps its old action after a change of page therefore acts on the new page, and does
    // nothing when there is none.
    return [this, action = std::move(action)] {
        if (m_state)
            action(*m_state);
    };
}

ToolbarButton* WysiwygToolbar::button(const QString& id) const
{
    // Found by object name among the descendants, so this works once the items are in the layout.
    // The drop-downs use the same prefix but are of another class and are not returned.
    return findChild<ToolbarButton*>(QStringLiteral("fmt:") + id);
}

QString WysiwygToolbar::styleLabel() const
{
    return static_cast<QLabel*>(m_styleLabel)->text();
}

QString WysiwygToolbar::sizeLabel() const
{
    return static_cast<QLabel*>(m_sizeLabel)->text();
}

QList<QWidget*> WysiwygToolbar::buildItems()
{
    const L& texts = L::of(parentWidget() ? *parentWidget() : *this);
    auto button = [](const char* id) {
        ToolbarButtonSpec spec;
        spec.id = QString::fromLatin1(id);
        return new ToolbarButton(spec);
    };

    ToneLabel* styleLabel = nullptr;
    // Quote and code block count towards the width although the menu offers just body text and
    // levels 1 to 3.
    m_styleMenu = dropdown(QStringLiteral("style"), 64, styleTexts(texts) << texts.quote() << texts.codeBlock(),
                           &styleLabel);
    m_styleLabel = styleLabel;
    // The text is looked up each time it is asked for, so it follows a change of language without
    // being set again.
    setDelayedToolTip(m_styleMenu, kToolTipDelayMs,
                      [this] { return L::of(*this).wholeParagraph(L::of(*this).paragraphStyle()); });
    connect(m_styleMenu, &HoverRow::tapped, this, [this] { run(openMenu(true)); });

    QStringList sizeTexts;
    for (const FontSizeEntry& entry : fontSizeEntries(texts))
        sizeTexts.append(entry.label);
    ToneLabel* sizeLabel = nullptr;
    m_sizeMenu = dropdown(QStringLiteral("size"), 44, sizeTexts, &sizeLabel);
    m_sizeLabel = sizeLabel;
    setDelayedToolTip(m_sizeMenu, kToolTipDelayMs, [this] { return L::of(*this).fontSize(); });
    connect(m_sizeMenu, &HoverRow::tapped, this, [this] { run(openMenu(false)); });
    // Gives each drop-down a second way to choose: one callback lists the entries with the current
    // one checked, the other applies the chosen id. The flag is captured by value, since it
    // changes with each round of the loop.
    for (const bool style : {true, false})
        setToolbarChoices(style ? m_styleMenu : m_sizeMenu,
                          {[this, style] { return menuEntries(style, true); },
                           [this, style](const QString& chosen) { chooseFromMore(style, chosen); }});

    auto* gap = new QWidget;
    gap->setFixedWidth(4);

    QList<QWidget*> items;
    // The ids here must match those used in refreshNow(); a button whose id is not met there would
    // stay without icon and action.
    items << button("undo") << button("redo") << new ToolbarSeparator;
    items << button("tidy") << new ToolbarSeparator;
    items << m_styleMenu << gap << m_sizeMenu << new ToolbarSeparator;
    items << button("bold") << button("italic") << button("underline") << button("strike") << button("color");
    items << new ToolbarSeparator;
    items << button("bullet") << button("ordered") << button("task") << button("quote") << new ToolbarSeparator;
    items << button("code") << button("link") << button("table") << button("codeBlock") << button("divider")
          << button("image");
    return items;
}

void WysiwygToolbar::setUndoAcross(std::optional<UndoAcross> undoAcross)
{
    m_args.undoAcross = std::move(undoAcross);
    refreshNow();
}

void WysiwygToolbar::refreshNow()
{
    m_refreshScheduled = false;
    const L& texts = L::of(*this);
    PageEditorState* state = m_state;
    // Without a state or a current block the type is empty, so none of the paragraph buttons is
    // shown as active.
    const rt::Node* block = state ? currentBlock(*state) : nullptr;
    const QString blockType = block ? block->type() : QString();
    const bool canUndo = state && state->undoManager().canUndo();
    const bool canRedo = state && state->undoManager().canRedo();

    auto set = [this](ToolbarButtonSpec spec) {
        ToolbarButton* target = button(spec.id);
        if (!target)
            return;
        // Actions are compared just by whether they exist, not by what they do. An action given
        // here must therefore read the state and m_args when it runs; one that captured the
        // current state would stay on the button after the page changed.
        const ToolbarButtonSpec& old = target->spec();
        // Rebuilt only when what it shows or does changed, so typing does not remake the buttons.
        if (old.label == spec.label && old.shortcut == spec.shortcut && old.active == spec.active
            && bool(old.onPressed) == bool(spec.onPressed) && old.icon == spec.icon && bool(old.dynamicLabel) == bool(spec.dynamicLabel))
            return;
        target->setSpec(std::move(spec));
    };
    auto make = [](const char* id, EditorIcon icon, QString label, std::function<void()> action,
                   bool active = false, std::optional<QString> keys = std::nullopt) {
        ToolbarButtonSpec spec;
        spec.id = QString::fromLatin1(id);
        spec.icon = icon;
        spec.label = std::move(label);
        spec.shortcut = std::move(keys);
        spec.onPressed = std::move(action);
        spec.active = active;
        return spec;
    };
    // Makes a button for a run attribute: a press toggles the attribute, and the button is active
    // while markActive() finds it.
    auto mark = [&](const char* id, EditorIcon icon, QString label, const char* key, std::optional<QString> keys) {
        const QString attribute = QString::fromLatin1(key);
        set(make(id, icon, std::move(label),
                 command([attribute](PageEditorState& s) { rt::editing::toggleMark(s, attribute); }),
                 state && markActive(*state, attribute), std::move(keys)));
    };
    // Makes a button for a paragraph type, active while the current block has that type; the extra
    // attributes are handed to toggleBlock() along with it.
    auto block_ = [&](const char* id, EditorIcon icon, const QString& label, const QString& type,
                      rt::Attributes extra = {}) {
        set(make(id, icon, texts.wholeParagraph(label),
                 command([type, extra](PageEditorState& s) { toggleBlock(s, type, extra); }), blockType == type));
    };

    ToolbarButtonSpec undo = make("undo", EditorIcon::undo, texts.undo(), {}, false,
                                  shortcutLabel(QKeySequence(Qt::CTRL | int(Qt::Key_Z))));
    // With nothing to undo here and no undo across the views, the button is left without an
    // action.
    if (canUndo || m_args.undoAcross) {
        undo.onPressed = [this] {
            // Asked again at the press, because the history may have changed since the refresh.
            // The page's own steps go first; the undo across the views runs when they are used up.
            if (m_state && m_state->undoManager().canUndo())
                m_state->undo();
            else if (m_args.undoAcross && m_args.undoAcross->action)
                m_args.undoAcross->action();
        };
    }
    // Worked out when the label is needed, in the same order as the press: the page's own next
    // step, then the label of the undo across the views unless it is empty, then the text for
    // nothing to undo.
    undo.dynamicLabel = [this] {
        const L& texts = L::of(*this);
        if (m_state && m_state->undoManager().canUndo())
            return undoTooltip(texts, wysiwygUndoChange(*m_state));
        if (m_args.undoAcross && m_args.undoAcross->label) {
            const QString label = m_args.undoAcross->label();
            if (!label.isEmpty())
                return label;
        }
        return texts.nothingToUndo();
    };
    set(undo);
    ToolbarButtonSpec redo = make("redo", EditorIcon::redo, texts.redo(), {}, false,
                                  shortcutLabel(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)));
    if (canRedo)
        redo.onPressed = command([](PageEditorState& s) { s.redo(); });
    redo.dynamicLabel = [this] {
        const L& texts = L::of(*this);
        if (m_state && m_state->undoManager().canRedo())
            return redoTooltip(texts, wysiwygRedoChange(*m_state));
        return texts.nothingToRedo();
    };
    set(redo);
    set(make("tidy", EditorIcon::magicWand, texts.tidyUp(), m_args.onTidy, false,
             shortcutLabel(QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_F))));

    mark("bold", EditorIcon::bold, texts.bold(), "bold", shortcutLabel(QKeySequence(Qt::CTRL | int(Qt::Key_B))));
    mark("italic", EditorIcon::italic, texts.italic(), "italic", shortcutLabel(QKeySequence(Qt::CTRL | int(Qt::Key_I))));
    mark("underline", EditorIcon::underline, texts.underline(), "underline",
         shortcutLabel(QKeySequence(Qt::CTRL | int(Qt::Key_U))));
    mark("strike", EditorIcon::strikethrough, texts.strikethrough(), "strikethrough", std::nullopt);
    set(make("color", EditorIcon::textColor, texts.textColor(), [this] { run(pickColor()); }));

    block_("bullet", EditorIcon::bulletList, texts.bulletedList(), QStringLiteral("bulleted_list"));
    block_("ordered", EditorIcon::numberedList, texts.numberedList(), QStringLiteral("numbered_list"));
    block_("task", EditorIcon::checklist, texts.taskList(), QStringLiteral("todo_list"),
           {{QStringLiteral("checked"), false}});
    block_("quote", EditorIcon::quote, texts.quote(), QStringLiteral("quote"));

    mark("code", EditorIcon::code, texts.inlineCode(), "code", std::nullopt);
    set(make("link", EditorIcon::link, texts.link(), [this] { run(link()); },
             state && markActive(*state, QStringLiteral("wiki"))));
    set(make("table", EditorIcon::table, texts.table(), command([this](PageEditorState& s) {
                 // Read at the press, so the column headings are in the language in use at that
                 // moment.
                 const L& texts = L::of(*this);
                 insertTable(s, {texts.tableColumn(1), texts.tableColumn(2), texts.tableColumn(3)});
             })));
    set(make("codeBlock", EditorIcon::braces, texts.wholeParagraph(texts.codeBlock()),
             command([](PageEditorState& s) { codeBlock(s); }), blockType == kCode));
    set(make("divider", EditorIcon::horizontalRule, texts.divider(),
             command([](PageEditorState& s) { insertDivider(s); })));
    set(make("image", EditorIcon::image, texts.insertImage(), [this] { run(image()); }));

    static_cast<QLabel*>(m_styleLabel)->setText(paragraphStyleLabel(texts, block));
    static_cast<QLabel*>(m_sizeLabel)->setText(fontSizeLabel(texts, state ? currentScale(*state) : 1.0));
}

void WysiwygToolbar::restore(PageEditorState* state, const std::optional<rt::Selection>& remembered)
{
    // The remembered selection is put back just when the state has lost its own, so a selection
    // set by the command that ran is kept.
    if (state && remembered && !state->selection())
        state->setSelection(remembered);
    if (m_editor && m_editor->view())
        m_editor->view()->setFocus();
}

QList<MenuEntry> WysiwygToolbar::menuEntries(bool style, bool markCurrent) const
{
    const L& texts = L::of(*this);
    QList<MenuEntry> entries;
    if (style) {
        const QStringList labels = styleTexts(texts);
        for (int level = 0; level < labels.size(); ++level)
            entries.append(menuItem(QString::number(level), labels[level]));
    } else {
        // The id is the scale written as a number, which applyChoice() parses back: 1.5 becomes
        // "1.5" and then 1.5 again.
        for (const FontSizeEntry& entry : fontSizeEntries(texts))
            entries.append(menuItem(QString::number(entry.scale), entry.label));
    }
    // The current entry is the one whose label equals the text on the drop-down; when none does,
    // no entry is checked.
    const QString current = style ? styleLabel() : sizeLabel();
    for (MenuEntry& entry : entries)
        entry.checked = markCurrent && entry.label == current;
    return entries;
}

void WysiwygToolbar::applyChoice(bool style, const QString& chosen, const rt::Selection& selection)
{
    if (!m_state)
        return;
    // The selection is passed on explicitly, because the state may have lost its own while the
    // menu was open.
    if (!style) {
        setFontScale(*m_state, chosen.toDouble(), selection);
        return;
    }
    const int level = chosen.toInt();
    if (level == 0)
        turnInto(*m_state, QStringLiteral("paragraph"), {}, selection);
    else
        turnInto(*m_state, QStringLiteral("heading"), {{QStringLiteral("level"), level}}, selection);
}

void WysiwygToolbar::chooseFromMore(bool style, const QString& chosen)
{
    PageEditorState* state = m_state;
    const std::optional<rt::Selection> remembered = state ? state->selection() : std::nullopt;
    if (remembered)
        applyChoice(style, chosen, *remembered);
    // Runs even when nothing could be applied, so the focus still returns to the page.
    restore(state, remembered);
}

QCoro::Task<> WysiwygToolbar::openMenu(bool style)
{
    // The toolbar or the page may be destroyed while the menu is open. These guarded pointers turn
    // null then, whereas `this` would dangle after the wait.
    QPointer<WysiwygToolbar> self = this;
    QPointer<PageEditorState> state = m_state.data();
    if (!state)
        co_return;
    const std::optional<rt::Selection> remembered = state->selection();
    QPointer<rt::EditorWidget> view = m_editor ? m_editor->view() : nullptr;
    // Paired with releaseFocus() right after the menu closes. The release stands before the check
    // of toolbar and state, so that the early return cannot leave the view holding on to it.
    if (view)
        view->retainFocus();

    const QList<MenuEntry> entries = menuEntries(style, false);
    QWidget* anchor = ToolbarWrap::anchorFor(style ? m_styleMenu : m_sizeMenu);
    const QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height()));
    const std::optional<QString> chosen = co_await showContextMenu(anchor, at, entries);
    if (view)
        view->releaseFocus();
    if (!self || !state)
        co_return;
    if (chosen && remembered)
        self->applyChoice(style, *chosen, *remembered);
    self->restore(state, remembered);
}

QCoro::Task<> WysiwygToolbar::pickColor()
{
    QPointer<WysiwygToolbar> self = this;
    // The colour goes to the page for which the panel was opened, even if the toolbar shows
    // another one by the time it closes.
    QPointer<PageEditorState> state = m_state.data();
    if (!state)
        co_return;
    const std::optional<rt::Selection> remembered = state->selection();
    QWidget* colorButton = ToolbarWrap::anchorFor(button(QStringLiteral("color")));
    const std::optional<QString> chosen = co_await pickTextColor(colorButton);
    if (!self || !state)
        co_return;
    if (chosen && remembered) {
        // The panel answers "none" to remove the colour, which is different from no answer at all:
        // that leaves the text as it is.
        if (*chosen == QLatin1String("none"))
            setTextColor(*state, std::nullopt, remembered);
        else
            setTextColor(*state, *chosen, remembered);
    }
    if (remembered)
        state->setSelection(remembered);
    self->restore(state, remembered);
}

QCoro::Task<> WysiwygToolbar::link()
{
    QPointer<WysiwygToolbar> self = this;
    QPointer<PageEditorState> state = m_state.data();
    if (!state || !state->selection())
        co_return;
    // Selected text is linked or unlinked right away; only a bare caret leads to the question for
    // a name.
    if (!state->selection()->isCollapsed()) {
        toggleWikiLink(*state);
        co_return;
    }
    const std::optional<rt::Selection> remembered = state->selection();
    const QString noName;
    const QString title = L::of(*this).link();
    const std::optional<QString> name = co_await promptName(this, noName, title);
    if (!self || !state)
        co_return;
    // Comes before the insertion, which is given no selection of its own and so relies on the
    // state's. It also runs when the dialog was cancelled, bringing the caret back.
    state->setSelection(remembered);
    if (name)
        insertWikiLink(*state, *name);
    self->restore(state, remembered);
}

QCoro::Task<> WysiwygToolbar::image()
{
    QPointer<WysiwygToolbar> self = this;
    QPointer<PageEditorState> state = m_state.data();
    if (!state || !m_args.pickImage)
        co_return;
    const std::optional<rt::Selection> remembered = state->selection();
    std::optional<std::pair<QString, QString>> picked;
    // C++ does not allow co_await inside a catch block, so the exception is kept here and the
    // message is shown after the handler has ended.
    std::exception_ptr failure;
    try {
        picked = co_await m_args.pickImage();
    } catch (...) {
        // Copying the image into the library failed (full disk, no permission): say so.
        failure = std::current_exception();
    }
    if (!self || !state)
        co_return;
    if (failure) {
        const QString title = L::of(*self).insertImage();
        const QString message = describeFailure(failure, L::of(*self));
        co_await messageDialog(self, title, message);
        // The message was a second wait, so the toolbar is checked once more; restore() itself
        // copes with a state that is gone.
        if (self)
            self->restore(state, remembered);
        co_return;
    }
    // No picked image means that nothing is inserted, and just the selection and the focus are
    // restored.
    if (picked && remembered) {
        state->setSelection(remembered);
        insertImage(*state, picked->first, picked->second);
    }
    self->restore(state, remembered);
}

void WysiwygToolbar::paintEvent(QPaintEvent*)
{
    const PalettePtr palette = Palette::of(this);
    QPainter painter(this);
    painter.fillRect(rect(), palette->surface);
    // Drawn in the one pixel that the layout's bottom margin keeps free of buttons.
    painter.fillRect(QRect(0, height() - 1, width(), 1), palette->line);
}

void WysiwygToolbar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Labels and tooltips come from the language table, so a new language needs a refresh even
    // though the page did not change.
    if (event->type() == QEvent::LocaleChange)
        scheduleRefresh();
}

} // namespace velumo
