/*
 * Builds the start page once, with empty texts, and fills it from the controller, the language and
 * the palette in a sync that runs again after each change signal. The recent rows are the one part
 * rebuilt later, and only when the list of roots differs from the one shown. Clicks and shortcuts
 * start coroutines that may outlast the page, so these hold it through a QPointer and test it
 * after each wait before using it again. Opening or revealing a recent library first asks the
 * folder check, and a folder not found leads to the question whether to remove the entry.
 */
#include "ui/welcome/welcome_page.h"

#include "kit/async/spawn.h"
#include "l10n/l.h"
#include "platform/platform_services.h"
#include "ui/actions/actions.h"
#include "ui/theme/body_font.h"
#include "ui/theme/palette.h"
#include "ui/welcome/folder_presence.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/engine_services.h"
#include "ui/widgets/hover_row.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/keys.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/window_drag.h"
#include "workspace/describe_failure.h"
#include "workspace/workspace_controller.h"

#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace velumo {

namespace {

constexpr int kColumnWidth = 420;
constexpr int kStripHeight = 40;
// The longest a click on a recent library waits for its folder check; with no answer by then the
// folder is treated as not found.
constexpr std::chrono::milliseconds kPresenceWait{2000};

// Cleaning the path first drops a trailing slash, so "/home/a/Notes/" gives "Notes" and not an
// empty name. Without a slash lastIndexOf gives -1, and mid(0) returns the whole text.
QString lastSegment(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    return clean.mid(clean.lastIndexOf(QLatin1Char('/')) + 1);
}

// "/home/a/Notes" gives "/home/a". For "/Notes" the slash is at 0 and left(0) would be empty, so
// the root is returned; a path with no slash (-1) takes the same branch.
QString parentOf(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : clean.left(slash);
}

// An action entry: label at the left, hint at the right in smaller muted text.
HoverRow* entryRow(const QString& key, QWidget* parent)
{
    auto* content = new QWidget;
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    auto* label = new ElidedLabel(QString(), 14, content);
    // setEntryTexts finds the two labels by these object names, so they must stay the same in both
    // places.
    label->setObjectName(QStringLiteral("label"));
    auto* hint = new ElidedLabel(QString(), 12, content);
    hint->setObjectName(QStringLiteral("hint"));
    hint->setTone(ElidedLabel::Tone::muted);
    hint->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    line->addWidget(label, 1);
    line->addWidget(hint);
    auto* row = new HoverRow(content, parent);
    row->setObjectName(key);
    row->setFixedHeight(38);
    row->setPadding(QMargins(12, 0, 12, 0));
    row->setRadius(6);
    row->setCursor(Qt::PointingHandCursor);
    row->setFocusPolicy(Qt::TabFocus);
    return row;
}

// Takes only rows made by entryRow, as the labels it looks up are used without a null check. The
// tone follows the row's enabled state at the time of the call, so setEnabled has to come first.
void setEntryTexts(HoverRow* row, const QString& label, const QString& hint)
{
    auto* labelView = row->findChild<ElidedLabel*>(QStringLiteral("label"));
    labelView->setText(label);
    labelView->setTone(row->isEnabled() ? ElidedLabel::Tone::text : ElidedLabel::Tone::muted);
    row->findChild<ElidedLabel*>(QStringLiteral("hint"))->setText(hint);
}

// A small icon button of a recent row.
HoverRow* iconButton(Icon icon, const QString& key, const QString& tooltip, QWidget* parent)
{
    auto* view = new IconView(icon, 16);
    auto* button = new HoverRow(view, parent);
    button->setObjectName(key);
    button->setPadding(QMargins(5, 5, 5, 5));
    button->setRadius(5);
    button->setToolTip(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

} // namespace

// Creates the widgets with empty texts; the closing sync() fills them in. The presence checker is
// a child of the page and is destroyed with it.
WelcomePage::WelcomePage(WorkspaceController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_presence(new FolderPresence(this))
{
    setObjectName(QStringLiteral("welcomePage"));
    setFocusPolicy(Qt::StrongFocus);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // The top strip: drags the window; the appearance buttons at its right do not.
    auto* strip = new QWidget;
    strip->setFixedHeight(kStripHeight);
    auto* stripLine = new QHBoxLayout(strip);
    stripLine->setContentsMargins(12, 0, 12, 0);
    stripLine->addStretch(1);
    // Without an appearance slot an empty widget stands in, so the strip is laid out the same way
    // and m_appearanceSlot is never null.
    m_appearanceSlot = screenSlots().appearanceButtons ? screenSlots().appearanceButtons(controller) : new QWidget;
    m_appearanceSlot->setObjectName(QStringLiteral("appearanceButtons"));
    stripLine->addWidget(new NoWindowDrag(m_appearanceSlot));
    auto* dragArea = new WindowDragArea(strip);
    dragArea->setObjectName(QStringLiteral("welcomeDragArea"));
    page->addWidget(dragArea);

    // The centred column.
    auto* middle = new QHBoxLayout;
    middle->addStretch(1);
    auto* column = new QWidget;
    column->setFixedWidth(kColumnWidth);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    middle->addWidget(column);
    middle->addStretch(1);
    // The stretches of 2 above and 3 below put the column a little over the middle: 500 spare
    // pixels become 200 above and 300 below.
    page->addStretch(2);
    page->addLayout(middle);
    page->addStretch(3);

    m_title = plainLabel(QString(), column, {.pixelSize = 30});
    m_title->setObjectName(QStringLiteral("welcomeTitle"));
    m_title->setText(QStringLiteral("Velumo"));
    m_title->setContentsMargins(12, 0, 0, 0);
    stack->addWidget(m_title);
    m_tagline = plainLabel(QString(), column, {.pixelSize = 14});
    m_tagline->setContentsMargins(12, 0, 0, 0);
    stack->addWidget(m_tagline);
    stack->addSpacing(18);

    auto* newLibrary = entryRow(QStringLiteral("newLibrary"), column);
    auto* openLibrary = entryRow(QStringLiteral("openLibrary"), column);
    m_import = entryRow(QStringLiteral("importSnipora"), column);
    stack->addWidget(newLibrary);
    stack->addWidget(openLibrary);
    stack->addWidget(m_import);
    connect(newLibrary, &HoverRow::tapped, this, [this] { startAction(m_controller, newLibraryDialog(this, m_controller)); });
    connect(openLibrary, &HoverRow::tapped, this, [this] { startAction(m_controller, openLibraryDialog(this, m_controller)); });
    // The slot is tested again at the click, because calling an empty std::function would throw.
    connect(m_import, &HoverRow::tapped, this, [this] {
        if (screenSlots().showImportDialog)
            startAction(m_controller, screenSlots().showImportDialog(this, m_controller));
    });

    stack->addSpacing(6);
    m_note = plainLabel(QString(), column, {.pixelSize = 12, .wrap = true});
    m_note->setContentsMargins(12, 0, 12, 0);
    stack->addWidget(m_note);

    m_busy = new QProgressBar(column);
    m_busy->setObjectName(QStringLiteral("welcomeBusy"));
    // A range of 0 to 0 makes QProgressBar show a moving busy indicator instead of a percentage.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setFixedHeight(4);
    stack->addWidget(m_busy);
    m_error = plainLabel(QString(), column, {.pixelSize = 13, .wrap = true});
    m_error->setObjectName(QStringLiteral("welcomeError"));
    m_error->setContentsMargins(12, 4, 12, 0);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stack->addWidget(m_error);

    m_recentBox = new QWidget(column);
    m_recentBox->setObjectName(QStringLiteral("welcomeRecent"));
    auto* recent = new QVBoxLayout(m_recentBox);
    recent->setContentsMargins(0, 18, 0, 0);
    recent->setSpacing(2);
    m_recentHeading = plainLabel(QString(), m_recentBox, {.pixelSize = 12});
    m_recentHeading->setContentsMargins(12, 0, 0, 4);
    recent->addWidget(m_recentHeading);
    m_recentRows = new QVBoxLayout;
    m_recentRows->setSpacing(2);
    recent->addLayout(m_recentRows);
    stack->addWidget(m_recentBox);

    // Changes to the workspace, the appearance or a folder answer all lead to the same full sync,
    // requested through m_syncLater and not run inside the signal.
    connect(&controller, &WorkspaceController::changed, this, &WelcomePage::syncLater);
    connect(&controller, &WorkspaceController::appearance, this, &WelcomePage::syncLater);
    connect(m_presence, &FolderPresence::answered, this, &WelcomePage::syncLater);
    // Must stay last: sync() uses the labels, rows and layouts created above without checking
    // them.
    sync();
}

WelcomePage::~WelcomePage() = default;

void WelcomePage::syncLater()
{
    m_syncLater.request();
}

// Safe to repeat: it derives what is shown from current state, and the two steps with lasting
// effects, the missing-library question and the rebuilding of rows, each compare with what was
// handled last.
void WelcomePage::sync()
{
    const L& l = L::of(*this);
    // Labels take their colour from the palette at each sync, so theme changes reach them.
    const Palette& palette = *Palette::of(this);

    // The heading font is applied to the label's present font, then size and weight are set again
    // so that they hold whatever applyHeading gives.
    QFont title = BodyFont::of(this).applyHeading(m_title->font());
    title.setPixelSize(30);
    title.setWeight(QFont::DemiBold);
    m_title->setFont(title);
    setTextColor(m_title, palette.text);
    m_tagline->setText(l.welcomeTagline());
    setTextColor(m_tagline, palette.textSecondary);
    // Comes before the setEntryTexts call for this row, which reads the enabled state to choose a
    // muted or normal label.
    m_import->setEnabled(bool(screenSlots().showImportDialog));
    setEntryTexts(findChild<HoverRow*>(QStringLiteral("newLibrary")), l.newLibraryTitle(),
                  shortcutLabel(primaryKey(Qt::Key_N)));
    setEntryTexts(findChild<HoverRow*>(QStringLiteral("openLibrary")), l.welcomeOpenFolder(),
                  shortcutLabel(primaryKey(Qt::Key_O)));
    setEntryTexts(m_import, l.welcomeImport(), QStringLiteral(".snxml"));
    m_note->setText(l.welcomeNote());
    setTextColor(m_note, palette.muted);

    m_busy->setVisible(m_controller.busy());
    const std::exception_ptr error = m_controller.error();
    m_error->setVisible(bool(error));
    m_error->setText(error ? describeFailure(error, l) : QString());
    setTextColor(m_error, palette.accent);
    // Called at every sync, with a null pointer when there is no error; the method itself sorts
    // out which errors need a question.
    askAboutGoneLibrary(error);

    const QStringList roots = m_controller.settings().recentLibraries().mid(0, kRecentShown);
    // Asking ahead lets a later click use an answer that is already there. It cannot loop through
    // the answered signal, because check() skips paths that are in its table.
    m_presence->check(roots);
    // Keeping the rows when the roots are unchanged means that a busy or theme change does not
    // destroy a row that has the keyboard focus.
    if (roots != m_shownRoots)
        rebuildRecent(roots);
    m_recentBox->setVisible(!roots.isEmpty());
    m_recentHeading->setText(l.recentHeading());
    setTextColor(m_recentHeading, palette.muted);
    // Rows that were not rebuilt still carry the tooltips of the language they were made in, so
    // these are renewed here. The buttons are told apart by the object name prefixes that
    // rebuildRecent gives them.
    for (HoverRow* button : m_recentBox->findChildren<HoverRow*>()) {
        if (button->objectName().startsWith(QLatin1String("revealRecent:")))
            button->setToolTip(l.revealInFileManager());
        else if (button->objectName().startsWith(QLatin1String("forgetRecent:")))
            button->setToolTip(l.forgetRecentTooltip());
    }
}

// Replaces all recent rows. The roots are remembered at once, so the next sync with the same list
// leaves the new rows alone.
void WelcomePage::rebuildRecent(const QStringList& roots)
{
    m_shownRoots = roots;
    // takeAt hands over the layout item but not its widget, so both are deleted; it returns null
    // once the layout is empty, which ends the loop.
    while (QLayoutItem* item = m_recentRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const L& l = L::of(*this);
    for (const QString& root : roots) {
        const QString name = lastSegment(root);
        auto* content = new QWidget;
        auto* line = new QHBoxLayout(content);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        auto* nameView = new ElidedLabel(name, 14, content);
        // Maximum keeps the name from growing past its text, so the spare width goes to the parent
        // path, which has the stretch of 1.
        nameView->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        auto* parentView = new ElidedLabel(parentOf(root), 12, content);
        parentView->setTone(ElidedLabel::Tone::muted);
        // The tooltip is made from the whole root, while the label shows only its parent and may
        // be elided.
        parentView->setToolTip(plainTextToolTip(root));
        line->addWidget(nameView);
        line->addWidget(parentView, 1);
        auto* reveal = iconButton(Icon::folderOpen, QStringLiteral("revealRecent:") + name, l.revealInFileManager(), content);
        auto* forget = iconButton(Icon::close, QStringLiteral("forgetRecent:") + name, l.forgetRecentTooltip(), content);
        line->addWidget(reveal);
        line->addWidget(forget);
        auto* row = new HoverRow(content);
        row->setObjectName(QStringLiteral("recent:") + name);
        row->setFixedHeight(36);
        row->setPadding(QMargins(12, 0, 6, 0));
        row->setRadius(6);
        row->setCursor(Qt::PointingHandCursor);
        row->setFocusPolicy(Qt::TabFocus);
        m_recentRows->addWidget(row);
        // The handlers copy `root`, since the loop's reference does not live as long as the row.
        connect(row, &HoverRow::tapped, this, [this, root] { openRecent(root); });
        connect(reveal, &HoverRow::tapped, this, [this, root] { revealRecent(root); });
        connect(forget, &HoverRow::tapped, this, [this, root] { forgetRecent(root); });
    }
}

namespace {

// The missing-library question; removes the entry when confirmed.
QCoro::Task<> askMissing(QPointer<QWidget> page, WorkspaceController& controller, QString root)
{
    // The texts are fetched before the dialog is awaited, while the page is known to exist; `l` is
    // not used after the wait.
    const L& l = L::of(*page);
    const QString title = l.libraryNotFoundTitle();
    const QString message = l.libraryNotFoundMessage(root);
    const QString confirmLabel = l.remove();
    const bool remove = co_await confirmDialog(page, title, message, confirmLabel);
    // The page may have been destroyed while the question was open; the entry is then kept, even
    // if the answer was yes.
    if (page && remove)
        controller.forgetLibrary(root);
}

// Runs `present` when the folder exists, else asks the missing-library question.
QCoro::Task<> whenPresent(QPointer<WelcomePage> page, WorkspaceController& controller, QString root,
                          std::function<QCoro::Task<>()> present)
{
    // This reference belongs to the page, so it must not be used after the wait below.
    FolderPresence& presence = page->presence();
    const std::optional<bool> exists = co_await presence.ask(root, kPresenceWait);
    if (!page)
        co_return;
    // An unknown answer counts as false here, so a mount that does not respond leads to the
    // question and not to `present`.
    if (exists.value_or(false)) {
        // `present` is a by-value parameter kept in this coroutine's frame, so the captures of its
        // lambda live until the task it returned has finished.
        co_await present();
    } else {
        const QPointer<QWidget> context = page.data();
        co_await askMissing(context, controller, root);
    }
}

} // namespace

void WelcomePage::askAboutGoneLibrary(const std::exception_ptr& error)
{
    // Two exception_ptr are equal only when they refer to the same exception object, so later
    // syncs with the same error do not ask again, while a new failure for the same library does.
    if (!error || error == m_askedAbout)
        return;
    try {
        // Rethrowing is how the type behind an exception_ptr is found out. Other types are
        // swallowed here, as sync() already shows their text in the error label.
        std::rethrow_exception(error);
    } catch (const LibraryGoneFailure& gone) {
        // The library that was open has just gone: what a recent library that has gone offers.
        m_askedAbout = error;
        // m_askedAbout is set before the question starts, so a sync while the dialog is open does
        // not put up a second one. The root is copied into askMissing's own parameter and outlives
        // this catch block.
        startAction(m_controller, askMissing(this, m_controller, gone.root()));
    } catch (...) {
    }
}

void WelcomePage::openRecent(const QString& root)
{
    // The lambda captures the controller through this local and not through `this`, so opening the
    // library needs nothing from the page. The controller has to outlive the action.
    WorkspaceController& controller = m_controller;
    startAction(controller, whenPresent(this, controller, root, [&controller, root]() -> QCoro::Task<> {
        co_await controller.openLibrary(root);
    }));
}

void WelcomePage::revealRecent(const QString& root)
{
    // platformOf needs a live widget, so the lambda holds the page weakly and does nothing once it
    // is gone.
    QPointer<WelcomePage> self = this;
    startAction(m_controller, whenPresent(this, m_controller, root, [self, root]() -> QCoro::Task<> {
        if (self)
            platformOf(self).fileManager().openFolder(root);
        // Makes the lambda a coroutine: with no co_ keyword in its body it would be a plain
        // function that returns no task.
        co_return;
    }));
}

void WelcomePage::forgetRecent(const QString& root)
{
    // The lambda captures nothing and takes what it needs as parameters. These are kept in the
    // coroutine frame, whereas captures would be lost with this local lambda when forgetRecent
    // returns. No folder check comes first, since removing an entry does not depend on the folder.
    auto ask = [](QPointer<WelcomePage> page, WorkspaceController& controller, QString root) -> QCoro::Task<> {
        const L& l = L::of(*page);
        const QString title = l.removeFromRecentTitle();
        const QString message = l.removeFromRecentMessage(lastSegment(root));
        const QString confirmLabel = l.remove();
        const bool remove = co_await confirmDialog(page, title, message, confirmLabel);
        if (page && remove)
            controller.forgetLibrary(root);
    };
    startAction(m_controller, ask(this, m_controller, root));
}

void WelcomePage::keyPressEvent(QKeyEvent* event)
{
    // Modifiers and key are joined into one combination, so the match is exact: the primary
    // shortcut for N with Shift held as well does not count.
    const QKeySequence pressed(int(event->modifiers()) | event->key());
    if (pressed == primaryKey(Qt::Key_N)) {
        startAction(m_controller, newLibraryDialog(this, m_controller));
        return;
    }
    if (pressed == primaryKey(Qt::Key_O)) {
        startAction(m_controller, openLibraryDialog(this, m_controller));
        return;
    }
    // Other keys go to QWidget, whose default ignores them so that they can reach the parent.
    QWidget::keyPressEvent(event);
}

void WelcomePage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Key events go to the focused widget, so without this the shortcuts above would not work
    // until the user clicked or tabbed into the page.
    setFocus(Qt::OtherFocusReason);
}

} // namespace velumo
