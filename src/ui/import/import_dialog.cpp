/*
 * Leads through an import on four pages of one modal dialog: choose, preview, running and report.
 * The state lives in ImportFlow: widget signals call its methods, its changed signal runs sync,
 * and sync writes pages, buttons and error from the flow, so decisions are read from the flow and
 * not from the widgets. Progress takes a shorter, throttled path through progressLater to
 * syncProgress. File and folder dialogs are awaited in coroutines that check afterwards whether
 * dialog and flow are still there. Since the pages differ in height, sync ends by fitting the
 * content area. showImportDialog opens the dialog, waits for its end and deletes it.
 */
#include "ui/import/import_dialog.h"

#include "kit/async/completer.h"
#include "kit/async/spawn.h"
#include "l10n/l.h"
#include "ui/import/import_preview.h"
#include "ui/import/import_report.h"
#include "ui/theme/palette.h"
#include "ui/theme/palette_zone.h"
#include "ui/theme/theme_style.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/file_dialogs.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/scroll_bars.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace velumo {
namespace {

// Fixed, because the height of wrapped text depends on its width: fitNow asks for the height at
// exactly this width.
constexpr int kContentWidth = 500;
// The shortest time between two updates of the progress shown: about 30 a second.
constexpr int kProgressMs = 33;
constexpr int kMaxContentHeight = 480;

// The dialog's lines wrap. Its pages are built before they are placed in it, so their labels take their
// colours from the dialog's palette, handed in.
const LabelLook kWrapped{.wrap = true};

// A tray with an arrow into it, drawn in the palette's secondary text colour.
class DownloadIcon : public QWidget {
public:
    explicit DownloadIcon(QWidget* parent) : QWidget(parent) { setFixedSize(28, 28); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The colour is looked up at each paint, so the icon follows a theme change with the next
        // repaint. The points below are laid out for the fixed 28 by 28 size.
        QPen pen(Palette::of(this)->textSecondary, 1.6);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.drawLine(QPointF(14, 4), QPointF(14, 17));
        painter.drawPolyline(QPolygonF({QPointF(9, 12.5), QPointF(14, 17.5), QPointF(19, 12.5)}));
        painter.drawPolyline(QPolygonF({QPointF(5, 17), QPointF(5, 23), QPointF(23, 23), QPointF(23, 17)}));
    }
};

} // namespace

// The rounded box files are dropped on; highlighted while files are dragged over it.
class DropZone : public QFrame {
public:
    // Without this Qt sends the widget no drag events.
    explicit DropZone(QWidget* parent) : QFrame(parent) { setAcceptDrops(true); }

    // Gets the local paths of a drop, and an empty list when the drop held none.
    std::function<void(const QStringList& paths)> onDrop;
    bool hovering() const { return m_hovering; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        // An enter event left unaccepted means no drop follows, so dropEvent can count on URLs
        // being there. They may still be web addresses, which are sorted out at the drop.
        if (!event->mimeData()->hasUrls())
            return;
        event->acceptProposedAction();
        setHovering(true);
    }
    void dragLeaveEvent(QDragLeaveEvent*) override { setHovering(false); }
    void dropEvent(QDropEvent* event) override
    {
        // A drop ends the drag without a leave event, so the highlight has to be taken off here
        // too.
        setHovering(false);
        QStringList paths;
        // Dropping a file together with a web link hands on the file's path alone.
        for (const QUrl& url : event->mimeData()->urls()) {
            if (url.isLocalFile())
                paths.append(url.toLocalFile());
        }
        event->acceptProposedAction();
        if (onDrop)
            onDrop(paths);
    }
    void paintEvent(QPaintEvent*) override
    {
        const PalettePtr palette = Palette::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // While a drag hovers, the outline is solid, thicker and in the accent colour; at rest it
        // is a thin dashed line.
        QPen pen(m_hovering ? palette->accent : palette->line, m_hovering ? 1.5 : 1.0);
        if (!m_hovering)
            pen.setStyle(Qt::DashLine);
        painter.setPen(pen);
        painter.setBrush(m_hovering ? palette->highlight : palette->groundForMuted(palette->sunken));
        painter.drawRoundedRect(box, 10, 10);
    }

private:
    void setHovering(bool hovering)
    {
        m_hovering = hovering;
        update();
    }

    bool m_hovering = false;
};

// Builds all the pages once, then connects the signals, and calls sync last, when each widget it
// writes to exists. Texts and label colours are taken from the parent, because the pages are made
// before they have a place in the dialog.
ImportDialog::ImportDialog(QWidget* parent, WorkspaceController& controller, ImportFlow::Seams seams)
    : QDialog(parent), m_flow(new ImportFlow(controller, L::of(*parent), std::move(seams), this))
{
    setObjectName(QStringLiteral("importDialog"));
    giveDialogFrame(this);
    // A dialog is a window of its own, and windows do not take over the font and palette set on
    // their parent widget without this attribute.
    setAttribute(Qt::WA_WindowPropagation);
    setModal(true);
    const L& l = L::of(*parent);
    const PalettePtr palette = Palette::of(parent);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    m_title = plainLabel(QString(), this, kWrapped);
    m_title->setObjectName(QStringLiteral("dialog:title"));
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(15);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    layout->addWidget(m_title);

    // The steps' pages, one shown at a time; hidden pages take no room (a stacked widget would be as tall as
    // its tallest page).
    m_steps = new QWidget;
    m_steps->setFixedWidth(kContentWidth);
    auto* stepsLayout = new QVBoxLayout(m_steps);
    stepsLayout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_steps);
    m_scroll->setWidgetResizable(true);
    themeScrollBars(m_scroll);
    // Wider than the content by the scroll bar, so that the bar does not cut into the fixed
    // content width when it appears. With a bar 12 px wide the area is 512 px.
    m_scroll->setFixedWidth(kContentWidth + m_scroll->verticalScrollBar()->sizeHint().width());
    layout->addWidget(m_scroll, 1);

    // Choose: the drop zone, where the import goes, the note that the export is never changed.
    auto* choose = new QWidget;
    auto* chooseLayout = new QVBoxLayout(choose);
    chooseLayout->setContentsMargins(0, 0, 0, 0);
    chooseLayout->setSpacing(10);
    m_dropZone = new DropZone(choose);
    m_dropZone->setObjectName(QStringLiteral("importDropZone"));
    m_dropZone->setMinimumHeight(132);
    auto* zoneLayout = new QVBoxLayout(m_dropZone);
    zoneLayout->setContentsMargins(16, 16, 16, 16);
    zoneLayout->setSpacing(8);
    zoneLayout->addWidget(new DownloadIcon(m_dropZone), 0, Qt::AlignHCenter);
    m_fileLabel = plainLabel(QString(), m_dropZone, kWrapped);
    m_fileLabel->setAlignment(Qt::AlignHCenter);
    zoneLayout->addWidget(m_fileLabel);
    m_chooseFile = new QPushButton(l.importChooseFileButton(), m_dropZone);
    m_chooseFile->setObjectName(QStringLiteral("importChooseFile"));
    // Push buttons in a dialog are auto-default, which would let Enter open the file dialog while
    // this one has the focus.
    m_chooseFile->setAutoDefault(false);
    zoneLayout->addWidget(m_chooseFile, 0, Qt::AlignHCenter);
    chooseLayout->addWidget(m_dropZone);

    chooseLayout->addSpacing(4);
    chooseLayout->addWidget(plainLabel(l.importInto(), choose, kWrapped));
    m_asNew = new QRadioButton(l.importAsNewLibrary(), choose);
    m_asNew->setObjectName(QStringLiteral("importAsNew"));
    m_intoCurrent = new QRadioButton(l.importIntoCurrentLibrary(), choose);
    m_intoCurrent->setObjectName(QStringLiteral("importIntoCurrent"));
    auto* choice = new QButtonGroup(this);
    choice->addButton(m_asNew);
    choice->addButton(m_intoCurrent);
    chooseLayout->addWidget(m_asNew);
    chooseLayout->addWidget(m_intoCurrent);

    // Belongs to importing into the current library; sync shows either this row or the hint for a
    // new library below it.
    m_folderNameRow = new QWidget(choose);
    auto* folderRow = new QHBoxLayout(m_folderNameRow);
    folderRow->setContentsMargins(24, 0, 0, 0);
    folderRow->addWidget(plainLabel(l.importFolderNameLabel(), m_folderNameRow, kWrapped), 0);
    m_folderName = new QLineEdit(m_folderNameRow);
    m_folderName->setObjectName(QStringLiteral("importFolderName"));
    folderRow->addWidget(m_folderName, 1);
    chooseLayout->addWidget(m_folderNameRow);
    m_newLibraryHint = plainLabel(l.importNewLibraryHint(), choose, {.color = palette->muted, .wrap = true});
    m_newLibraryHint->setContentsMargins(24, 0, 0, 0);
    chooseLayout->addWidget(m_newLibraryHint);
    auto* untouched = plainLabel(l.importOriginalUntouched(), choose, {.color = palette->muted, .wrap = true});
    chooseLayout->addWidget(untouched);
    m_readingBar = new QProgressBar(choose);
    // An empty range makes Qt draw a busy bar. syncProgress puts in a real range once the amount
    // of planning is known.
    m_readingBar->setRange(0, 0);
    m_readingBar->setTextVisible(false);
    m_readingBar->setMaximumHeight(6);
    chooseLayout->addWidget(m_readingBar);
    m_planningLine = plainLabel(QString(), choose, {.color = palette->muted, .wrap = true});
    m_planningLine->setObjectName(QStringLiteral("importPlanningLine"));
    chooseLayout->addWidget(m_planningLine);
    chooseLayout->addStretch(1);
    stepsLayout->addWidget(choose);
    // The order of the pages in m_pages must follow the values of ImportFlow::Step, because sync
    // shows the page whose index equals the step's number. A new step needs its page at the
    // matching place.
    m_pages.append(choose);

    // Preview: what the export holds and what the library will get, and the two options.
    auto* preview = new QWidget;
    auto* previewLayout = new QVBoxLayout(preview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(10);
    auto* table = new QWidget(preview);
    table->setObjectName(QStringLiteral("importPreview"));
    m_previewGrid = new QGridLayout(table);
    m_previewGrid->setContentsMargins(0, 0, 0, 0);
    m_previewGrid->setHorizontalSpacing(12);
    m_previewGrid->setVerticalSpacing(8);
    m_previewGrid->setColumnStretch(0, 3);
    m_previewGrid->setColumnStretch(1, 1);
    m_previewGrid->setColumnStretch(2, 3);
    const QStringList header = {QString(), l.importSourceName(), l.importTargetName()};
    for (int column = 0; column < 3; ++column) {
        auto* cell = plainLabel(header[column], table, {.color = palette->muted});
        QFont font = cell->font();
        font.setWeight(QFont::DemiBold);
        cell->setFont(font);
        m_previewGrid->addWidget(cell, 0, column);
    }
    auto* rule = new QFrame(table);
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(palette->line)));
    // The header is grid row 0 and this rule is row 1, so the five data rows made below take rows
    // 2 to 6. syncPreview finds them by the same offset of 2.
    m_previewGrid->addWidget(rule, 1, 0, 1, 3);
    // Cells keep to one line: the texts are short, and wrapping cells would make the table's height depend on
    // its width, which the content area cannot size to reliably.
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 3; ++column)
            m_previewGrid->addWidget(plainLabel(QString(), table), row + 2, column);
    previewLayout->addWidget(table);
    // Filled and shown by syncPreview only when keptAsIsLine has something to say.
    m_keptLine = plainLabel(QString(), preview, {.color = palette->muted, .wrap = true});
    previewLayout->addWidget(m_keptLine);
    previewLayout->addSpacing(4);
    m_keepModified = new QCheckBox(l.importKeepModified(), preview);
    m_keepModified->setObjectName(QStringLiteral("importKeepModified"));
    m_notesAsFiles = new QCheckBox(l.importNotesAsFiles(), preview);
    m_notesAsFiles->setObjectName(QStringLiteral("importNotesAsFiles"));
    previewLayout->addWidget(m_keepModified);
    previewLayout->addWidget(m_notesAsFiles);
    previewLayout->addStretch(1);
    stepsLayout->addWidget(preview);
    m_pages.append(preview);

    // Running: the progress of the writer.
    auto* running = new QWidget;
    auto* runningLayout = new QVBoxLayout(running);
    runningLayout->setContentsMargins(0, 8, 0, 8);
    runningLayout->setSpacing(10);
    m_progressBar = new QProgressBar(running);
    m_progressBar->setTextVisible(false);
    m_progressBar->setMaximumHeight(8);
    m_progressLine = plainLabel(QString(), running, kWrapped);
    m_progressLine->setObjectName(QStringLiteral("importProgressLine"));
    runningLayout->addWidget(m_progressBar);
    runningLayout->addWidget(m_progressLine);
    m_progressTimer = new QTimer(this);
    m_progressTimer->setSingleShot(true);
    m_progressTimer->setInterval(kProgressMs);
    // The flag is cleared before progressLater runs, which shows the newest state and starts the
    // timer again. If no progress came during the pause, the timer stays off and the next signal
    // is shown at once.
    connect(m_progressTimer, &QTimer::timeout, this, [this] {
        if (std::exchange(m_progressPending, false))
            progressLater();
    });
    runningLayout->addStretch(1);
    stepsLayout->addWidget(running);
    m_pages.append(running);

    // Report: the summary and the sections of notes, one list row each (a report may hold thousands).
    auto* report = new QWidget;
    report->setObjectName(QStringLiteral("importReport"));
    auto* reportLayout = new QVBoxLayout(report);
    reportLayout->setContentsMargins(0, 0, 0, 0);
    reportLayout->setSpacing(10);
    m_summary = plainLabel(QString(), report, kWrapped);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_allClean = plainLabel(l.importAllClean(), report, kWrapped);
    m_reportList = new QListWidget(report);
    m_reportList->setObjectName(QStringLiteral("importReportList"));
    // Rows are measured one by one (uniform sizes would take every row's width from the first, a heading,
    // and cut the long lines off), in batches so that a report of thousands of rows does not hold the window.
    m_reportList->setLayoutMode(QListView::Batched);
    m_reportList->setSelectionMode(QAbstractItemView::NoSelection);
    m_reportList->setFocusPolicy(Qt::NoFocus);
    m_reportList->setMinimumHeight(260);
    themeScrollBars(m_reportList);
    // Long lines scroll sideways instead of losing their middle.
    m_reportList->setTextElideMode(Qt::ElideNone);
    m_reportList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    reportLayout->addWidget(m_summary);
    reportLayout->addWidget(m_allClean);
    reportLayout->addWidget(m_reportList, 1);
    stepsLayout->addWidget(report);
    m_pages.append(report);

    // Placed in the dialog's own layout, outside the scroll area, so that an error stays in view
    // on whichever page is shown and however far it is scrolled.
    m_error = plainLabel(QString(), this, {.color = palette->accentOn(palette->raised), .wrap = true});
    m_error->setObjectName(QStringLiteral("importError"));
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->setMaximumWidth(kContentWidth);
    layout->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    const auto button = [&](const QString& text, const char* key, bool filled) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(key));
        b->setAutoDefault(false);
        if (filled)
            b->setDefault(true);
        else
            b->setStyleSheet(textButtonStyle(*palette));
        buttons->addWidget(b);
        return b;
    };
    // All the steps share one row of buttons; sync shows those that belong to the current step.
    m_cancel = button(l.cancel(), "dialog:cancel", false);
    m_next = button(l.next(), "importNext", true);
    m_back = button(l.importBack(), "importBack", false);
    m_start = button(l.importStart(), "importStart", true);
    // Reads the same as m_cancel but acts differently: m_cancel closes the dialog, while this one
    // asks the running import to stop and leaves the dialog open.
    m_stop = button(l.cancel(), "importCancel", false);
    m_save = button(l.importSaveReport(), "importSaveReport", false);
    m_close = button(l.close(), "importClose", true);
    layout->addLayout(buttons);

    m_dropZone->onDrop = [this](const QStringList& paths) { m_flow->dropFiles(paths); };
    connect(m_chooseFile, &QPushButton::clicked, this, [this] { kit::spawn(chooseFile()); });
    // Choosing one radio button toggles both, so only the one switched on reports and the flow is
    // told once.
    connect(m_asNew, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_flow->setIntoCurrent(false);
    });
    connect(m_intoCurrent, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_flow->setIntoCurrent(true);
    });
    // textEdited fires for typing alone. textChanged would also fire for the setText in sync and
    // report the flow's own name back as an edit by the user.
    connect(m_folderName, &QLineEdit::textEdited, this, [this](const QString& text) { m_flow->editFolderName(text); });
    connect(m_next, &QPushButton::clicked, this, [this] { kit::spawn(m_flow->read()); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_back, &QPushButton::clicked, this, [this] { m_flow->back(); });
    connect(m_start, &QPushButton::clicked, this, [this] { kit::spawn(start()); });
    // setOptions takes both options together, so the one not touched is carried over from the
    // flow. Ticking this box while notesAsFiles is on sends true and true.
    connect(m_keepModified, &QCheckBox::toggled, this, [this](bool on) {
        m_flow->setOptions({.keepModified = on, .notesAsFiles = m_flow->options().notesAsFiles});
    });
    connect(m_notesAsFiles, &QCheckBox::toggled, this, [this](bool on) {
        m_flow->setOptions({.keepModified = m_flow->options().keepModified, .notesAsFiles = on});
    });
    connect(m_stop, &QPushButton::clicked, this, [this] { m_flow->cancel(); });
    connect(m_save, &QPushButton::clicked, this, [this] { kit::spawn(saveReport()); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_flow, &ImportFlow::changed, this, &ImportDialog::sync);
    connect(m_flow, &ImportFlow::progressed, this, &ImportDialog::progressLater);
    // Whatever finishes after the dialog has closed changes nothing.
    connect(this, &QDialog::finished, m_flow, &ImportFlow::close);
    sync();
}

// Covers a dialog deleted without having finished, for example along with its window. The flow is
// a child object, so it is still alive here and is deleted afterwards. After a normal end this is
// a second call of close.
ImportDialog::~ImportDialog()
{
    m_flow->close();
}

void ImportDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Fonts and styles are final only now.
    fitContent();
}

// Such an event can arrive while the constructor is still running, before the scroll area exists,
// hence the test of m_scroll.
void ImportDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // A theme or font that changes while the dialog is open changes the height the step needs.
    if (m_scroll && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        fitContent();
}

// Escape and the window's close button arrive here as well. During the import they only ask the
// flow to cancel, and the dialog stays open until the flow has left the running step; in the other
// steps it closes at once.
void ImportDialog::reject()
{
    if (m_flow->step() == ImportFlow::Step::running) {
        m_flow->cancel();
        return;
    }
    QDialog::reject();
}

// Can run at any time and any number of times, since it derives everything from the flow's present
// state. It must not call back into the flow's setters, which is why the checked states are
// written with signals blocked.
void ImportDialog::sync()
{
    const L& l = L::of(*this);
    const ImportFlow::Step step = m_flow->step();
    const QString title = step == ImportFlow::Step::report ? l.importCompleteTitle() : l.importTitle();
    m_title->setText(title);
    setWindowTitle(title);
    for (int i = 0; i < m_pages.size(); ++i)
        m_pages[i]->setVisible(i == static_cast<int>(step));

    // Choose
    const std::optional<QString>& file = m_flow->file();
    // Shows the name without its folder; the full path stays in the flow.
    m_fileLabel->setText(file ? QFileInfo(*file).fileName() : l.importDropHint());
    QFont fileFont = m_fileLabel->font();
    fileFont.setWeight(file ? QFont::DemiBold : QFont::Normal);
    m_fileLabel->setFont(fileFont);
    m_chooseFile->setEnabled(!m_flow->reading());
    m_intoCurrent->setEnabled(m_flow->canIntoCurrent());
    {
        // Without the blockers setChecked would emit toggled and call setIntoCurrent from inside
        // sync. The inner scope ends the blocking right after the two calls. In an exclusive group
        // the checked button ignores setChecked(false); checking the other one is what clears it.
        const QSignalBlocker blockNew(m_asNew);
        const QSignalBlocker blockInto(m_intoCurrent);
        m_asNew->setChecked(!m_flow->intoCurrent());
        m_intoCurrent->setChecked(m_flow->intoCurrent());
    }
    m_folderNameRow->setVisible(m_flow->intoCurrent());
    m_newLibraryHint->setVisible(!m_flow->intoCurrent());
    // Setting the text moves the cursor to its end, so it is written only when it differs.
    // Otherwise someone typing in the middle of the name would be thrown to the end at each
    // change.
    if (m_folderName->text() != m_flow->folderName())
        m_folderName->setText(m_flow->folderName());
    m_readingBar->setVisible(m_flow->reading());

    syncPreview();

    syncProgress();
    syncReport();

    m_error->setVisible(m_flow->error().has_value());
    m_error->setText(m_flow->error().value_or(QString()));

    m_cancel->setVisible(step == ImportFlow::Step::choose);
    m_next->setVisible(step == ImportFlow::Step::choose);
    m_next->setEnabled(m_flow->canRead());
    m_back->setVisible(step == ImportFlow::Step::preview);
    m_start->setVisible(step == ImportFlow::Step::preview);
    m_stop->setVisible(step == ImportFlow::Step::running);
    m_save->setVisible(step == ImportFlow::Step::report);
    m_close->setVisible(step == ImportFlow::Step::report);
    // Last, because it measures the pages with their final texts and visibility.
    fitContent();
}

void ImportDialog::syncProgress()
{
    // Reading shows a moving bar until the planning tells how far it got.
    const qsizetype planTotal = m_flow->reading() ? m_flow->planTotal() : 0;
    // With 40 of 200 planned the range is 0 to 200 and the value 40. With a total of 0 the range
    // is empty and the bar goes back to its busy look.
    m_readingBar->setRange(0, planTotal > 0 ? static_cast<int>(planTotal) : 0);
    m_readingBar->setValue(static_cast<int>(m_flow->planned()));
    m_planningLine->setVisible(planTotal > 0);
    m_planningLine->setText(planTotal > 0 ? L::of(*this).importPlanning(m_flow->planned(), planTotal) : QString());

    const qsizetype total = m_flow->total();
    // The same rule for the writer: a busy bar until a total is known.
    m_progressBar->setRange(0, total > 0 ? static_cast<int>(total) : 0);
    m_progressBar->setValue(static_cast<int>(m_flow->done()));
    m_progressLine->setText(L::of(*this).importProgress(m_flow->done(), total));
}

// Shows the first signal at once and gathers those that follow. With signals at 0, 10 and 20 ms,
// the first is drawn immediately, the other two only set the flag, and the timeout at about 33 ms
// draws the state the flow has by then. The last progress before a pause is therefore not lost.
void ImportDialog::progressLater()
{
    if (m_progressTimer->isActive()) {
        m_progressPending = true;
        return;
    }
    syncProgress();
    m_progressTimer->start();
}

void ImportDialog::fitContent()
{
    fitNow();
    // Widgets shown by this change lay themselves out on the requests they have posted; fit once more after.
    if (m_fitPending)
        return;
    // Several calls before the event loop runs again share one later fit.
    m_fitPending = true;
    // Bound to the dialog, so the call is dropped if the dialog is deleted before it is due.
    QTimer::singleShot(0, this, [this] {
        m_fitPending = false;
        fitNow();
    });
}

void ImportDialog::fitNow()
{
    // The content area is as tall as the step shown needs, up to a limit beyond which it scrolls.
    QLayout* layout = m_steps->layout();
    // Pages were shown, hidden or given new text since the last fit, so cached sizes are dropped
    // and the layout is worked out afresh before it is measured.
    layout->invalidate();
    layout->activate();
    // The minimum height alone can be too small for wrapped labels, so the larger figure wins.
    // heightForWidth gives -1 where the height does not depend on the width, which qMax then
    // ignores.
    int needed = qMax(m_steps->minimumSizeHint().height(), m_steps->heightForWidth(kContentWidth));
    if (layout->hasHeightForWidth())
        needed = qMax(needed, layout->totalHeightForWidth(kContentWidth));
    // A page that needs 300 px gets 300; one that needs 620 gets 480 and scrolls.
    m_scroll->setFixedHeight(qMin(needed, kMaxContentHeight));
    adjustSize();
}

void ImportDialog::syncPreview()
{
    const L& l = L::of(*this);
    const std::optional<ImportPlan>& plan = m_flow->plan();
    // sync calls this in each step, also before there is a plan; the cells then keep the text they
    // have.
    if (!plan || !m_flow->library())
        return;
    // The options go into the figures, so the rows have to be worked out again after each change
    // of a checkbox.
    const QList<PreviewRow> rows = previewRows(l, *plan, assetsWithNotes(*m_flow->library()), m_flow->options());
    // The grid holds five rows of labels, so previewRows may give five at most; a sixth would find
    // no label at its position. A further preview row needs the constructor's loop enlarged too.
    for (int row = 0; row < rows.size(); ++row) {
        const QStringList cells = {rows[row].label, rows[row].source, rows[row].target};
        for (int column = 0; column < 3; ++column)
            static_cast<QLabel*>(m_previewGrid->itemAtPosition(row + 2, column)->widget())->setText(cells[column]);
    }
    const std::optional<QString> kept = keptAsIsLine(l, *plan);
    m_keptLine->setVisible(kept.has_value());
    m_keptLine->setText(kept.value_or(QString()));
    // Keeps the two setChecked calls below from reaching setOptions through toggled.
    const QSignalBlocker blockKeep(m_keepModified);
    const QSignalBlocker blockNotes(m_notesAsFiles);
    m_keepModified->setChecked(m_flow->options().keepModified);
    m_notesAsFiles->setChecked(m_flow->options().notesAsFiles);
}

void ImportDialog::syncReport()
{
    const std::optional<ImportReport>& report = m_flow->report();
    // Emptying the list outside the report step also makes a later report fill it anew, since the
    // test below takes a filled list as done.
    if (!report || m_flow->step() != ImportFlow::Step::report) {
        m_reportList->clear();
        return;
    }
    // Later syncs during the report step, such as one that shows an error, neither rebuild
    // thousands of rows nor lose the scroll position. This holds as long as the report does not
    // change within the step. A report without sections leaves the list empty and is simply
    // written again.
    if (m_reportList->count() > 0)
        return;
    const L& l = L::of(*this);
    m_summary->setText(reportSummary(l, *report));
    const QList<ReportSection> sections = reportSections(l, *report);
    // Either the line saying that all went well or the list is shown, not both.
    m_allClean->setVisible(sections.isEmpty());
    m_reportList->setVisible(!sections.isEmpty());
    const PalettePtr palette = Palette::of(this);
    for (const ReportSection& section : sections) {
        // An item created with the list as its parent appends itself and belongs to the list,
        // which deletes it on clear. Creation order is therefore display order: a heading, then
        // its lines.
        auto* heading = new QListWidgetItem(section.heading, m_reportList);
        QFont font = m_reportList->font();
        font.setWeight(QFont::DemiBold);
        heading->setFont(font);
        if (section.accent)
            heading->setForeground(palette->accentOn(palette->raised));
        for (const QString& line : section.lines) {
            auto* item = new QListWidgetItem(line, m_reportList);
            item->setToolTip(line);
        }
    }
}

QCoro::Task<> ImportDialog::chooseFile()
{
    QPointer<ImportDialog> self(this);
    auto choosing = velumo::chooseFile(this, {FileTypeGroup{L::of(*this).importSourceName(), {QStringLiteral("snxml")}}});
    const std::optional<QString> path = co_await std::move(choosing);
    // The dialog may have been deleted during the wait, or closed and not yet deleted, so both are
    // checked, the pointer first because the flow is reached through it. A cancelled file dialog
    // keeps the earlier choice.
    if (self && path && !m_flow->closed())
        m_flow->setFile(*path);
}

// A new library needs a folder to live in, so one is asked for before the flow starts. An import
// into the current library goes on without a question and passes no folder.
QCoro::Task<> ImportDialog::start()
{
    QPointer<ImportDialog> self(this);
    std::optional<QString> folder;
    // A library closed meanwhile is the flow's to tell: no folder is asked for.
    if (!m_flow->intoCurrent()) {
        auto choosing = chooseFolder(this, L::of(*this).importHere());
        folder = co_await std::move(choosing);
        // Cancelling the folder dialog leaves the user on the preview with nothing started.
        if (!self || !folder || m_flow->closed())
            co_return;
    }
    // The flow checks for itself whether it is still there after each of its waits.
    auto running = m_flow->start(folder);
    // Nothing of the dialog is used after this wait, so no further check is needed here.
    co_await std::move(running);
}

QCoro::Task<> ImportDialog::saveReport()
{
    QPointer<ImportDialog> self(this);
    // A base name of "work" suggests "work-import.txt". The name is read before the wait, while
    // the flow is sure to exist.
    auto choosing = chooseSaveFile(this, m_flow->baseName() + QStringLiteral("-import.txt"), {});
    const std::optional<QString> path = co_await std::move(choosing);
    if (self && path && !m_flow->closed())
        m_flow->saveReport(*path);
}

QCoro::Task<> showImportDialog(QWidget* context, WorkspaceController& controller)
{
    // The window carries the theme and the language, outside every palette zone; and the dialog must outlive
    // the page it was opened from, which opening the imported library replaces.
    QPointer<ImportDialog> dialog = new ImportDialog(context->window(), controller);
    // The handlers below hold copies of this completer, and completing a copy has to wake the wait
    // on this one.
    kit::Completer<bool> closed;
    // The usual end: the dialog was accepted or rejected.
    QObject::connect(dialog, &QDialog::finished, dialog, [closed]() mutable { closed.complete(true); });
    // Covers a dialog destroyed while open, for example with its window, where finished would not
    // come and the wait would not end. After a normal end it fires too, once deleteLater has taken
    // effect, so completing twice has to be harmless.
    QObject::connect(dialog, &QObject::destroyed, [closed]() mutable { closed.complete(true); });
    // open returns at once, without the nested event loop that exec would run, so the waiting is
    // left to the coroutine.
    dialog->open();
    co_await closed;
    // The pointer is null if the dialog was destroyed while open. The coroutine could be resumed
    // from within the finished signal, so the dialog is deleted later and not under its own
    // signal.
    if (dialog)
        dialog->deleteLater();
}

} // namespace velumo
