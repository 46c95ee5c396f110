/*
 * Builds the left pane of the workspace once and then refreshes it from the controller. The
 * constructor assembles a single column widget, which buildFrame() moves into a new themed frame
 * whenever the look of the theme changes. sync() settles the frame first and then pushes the
 * controller's state into the header, search box, tree, trash row and footer. User input goes the
 * other way: signal handlers call the controller or start an action on it. The library menu hands
 * back its choice as a string, which a coroutine in openLibraryMenu() decodes.
 */
#include "ui/workspace_window/sidebar.h"

#include "kit/text/text.h"
#include "l10n/l.h"
#include "library/session/library_session.h"
#include "platform/platform_services.h"
#include "ui/actions/actions.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/color_math.h"
#include "ui/theme/deco.h"
#include "ui/theme/decoration_painters.h"
#include "ui/theme/palette.h"
#include "ui/theme/palette_zone.h"
#include "ui/theme/paper_sheet.h"
#include "ui/theme/textured_paper.h"
#include "ui/widgets/bottom_bar.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/engine_services.h"
#include "ui/widgets/hover_row.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/keys.h"
#include "ui/widgets/popup_menu.h"
#include "ui/widgets/screen_fonts.h"
#include "ui/workspace_window/folder_tree.h"
#include "ui/workspace_window/pane_box_p.h"
#include "workspace/workspace_controller.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace velumo {

namespace {

// The sheet keeps 12 + 6 px of the pane's width beside it, split evenly, for the shadows (their faint outer
// edge is cut); its column has the rest of the width, so that the footer's "＋ New Folder" has room beside
// the appearance buttons.
constexpr int kSheetSideRoom = (12 + 6) / 2;
// Right and bottom margin of the column while the stitches are drawn over the pane; other themes
// use 0 there.
constexpr int kStitchRoom = 8;

// The folder name at the end of a path, used to build object names. cleanPath() drops a trailing
// slash first, so "/data/Notes/" and "/data/Notes" both give "Notes". Without any slash
// lastIndexOf() returns −1, and mid(0) keeps the whole text.
QString lastSegment(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    return clean.mid(clean.lastIndexOf(QLatin1Char('/')) + 1);
}

// Installs a horizontal layout without margins, replacing the style's default ones, so that the
// callers' pixel values are the only spacing. The layout belongs to `widget`, which must not have
// a layout yet.
QHBoxLayout* row(QWidget* widget, int spacing = 0)
{
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A widget `child` inside margins.
QWidget* padded(QWidget* child, const QMargins& margins)
{
    // Created without a parent: the layout that the caller adds the box to gives it one. `child`
    // becomes a child of the box here, so the two are deleted together.
    auto* box = new QWidget;
    auto* layout = row(box);
    layout->setContentsMargins(margins);
    layout->addWidget(child);
    return box;
}

// The leather stitches over the whole pane; lets the pointer through.
class StitchOverlay : public QWidget {
public:
    // The overlay sits in no layout, so it watches its parent's events to stay the same size and
    // on top. The parent owns it, which is why callers can create it and keep no pointer.
    explicit StitchOverlay(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        parent->installEventFilter(this);
        setGeometry(parent->rect());
        raise();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // A resize of the parent is copied at once. A child added later would be stacked above the
        // overlay and hide the stitches, hence the raise.
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        else if (event->type() == QEvent::ChildAdded)
            raise();
        // The events are only observed; returning true would keep the parent from handling its own
        // resize.
        return false;
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintStitches(painter, QSizeF(size()), withAlpha(Palette::of(this)->text, 0.5));
    }
};

// A recent library of the library menu: a check mark for the open one, its name, and a button that shows
// its folder in the file manager.
QWidget* recentEntry(QWidget* parent, const QString& root, bool current, const MenuEntry::Choose& choose)
{
    const L& l = L::of(*parent);
    auto* content = new QWidget;
    auto* line = row(content);
    auto* check = new IconView(Icon::check, 15, content);
    check->setColor(Palette::of(parent)->accent);
    // The slot keeps its 20 px even when the check mark inside is hidden, so the names of all
    // recent libraries start at the same x.
    auto* slot = new QWidget(content);
    slot->setFixedWidth(20);
    row(slot)->addWidget(check, 0, Qt::AlignLeft | Qt::AlignVCenter);
    check->setVisible(current);
    line->addWidget(slot);
    auto* name = new ElidedLabel(WorkspaceController::libraryDisplayName(root), 13, content);
    if (current) {
        QFont bold = name->font();
        bold.setWeight(QFont::DemiBold);
        name->setFont(bold);
    }
    line->addWidget(name, 1);
    auto* reveal = new HoverRow(new IconView(Icon::openInNew, 14));
    reveal->setObjectName(QStringLiteral("revealLib:") + lastSegment(root));
    reveal->setPadding(QMargins(4, 4, 4, 4));
    reveal->setRadius(6);
    reveal->setToolTip(l.revealInFileManager());
    line->addWidget(reveal);

    auto* entry = new HoverRow(content, parent);
    entry->setObjectName(QStringLiteral("recentLib:") + lastSegment(root));
    entry->setFixedHeight(34);
    entry->setPadding(QMargins(12, 0, 8, 0));
    entry->setRadius(4);
    // The row shows only the display name, so the full path is given here to tell apart libraries
    // with similar names.
    entry->setToolTip(plainTextToolTip(root));
    entry->setToolTipDuration(-1);
    // These strings are what openLibraryMenu() decodes: a prefix and the root, such as
    // "lib:/data/Notes". "current" matches no branch there, so choosing the open library does not
    // open it again.
    const QString value = current ? QStringLiteral("current") : QStringLiteral("lib:") + root;
    // `choose` and `root` are references that may be gone by the time of a tap, so the lambdas
    // hold copies. Each connection ends with the widget given as its context.
    QObject::connect(entry, &HoverRow::tapped, entry, [choose, value] { choose(value); });
    QObject::connect(reveal, &HoverRow::tapped, reveal, [choose, root] { choose(QStringLiteral("reveal:") + root); });
    return entry;
}

} // namespace

// value(0, …) reads the first root without an out-of-range access on an empty list, for which
// either path returns an empty list. A single root "/a" is left out while "/a" is open, as the
// menu would offer nothing new, but it is listed when another library or none is open.
QStringList recentMenuRoots(const QStringList& recent, const QString& currentRoot)
{
    if (recent.size() < 2 && recent.value(0, QString()) == currentRoot)
        return {};
    return recent;
}

// ---- The library name in the header ----

class Sidebar::HeaderName : public QWidget {
public:
    explicit HeaderName(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("libraryName"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Takes over just the two theme flags that the painting needs, so a theme change reaches the
    // header only through another call of this method.
    void set(const QString& name, bool readOnly, const QString& readOnlyText, const Deco& deco)
    {
        m_name = name;
        m_readOnly = readOnly;
        m_readOnlyText = readOnlyText;
        m_bold = deco.boldControls;
        m_leather = deco.leather;
        // What the header reads, for tools and tests.
        setAccessibleName(readOnly ? QString(name + QStringLiteral(" ▾ ") + readOnlyText) : QString(name + QStringLiteral(" ▾")));
        // The flags change the font and with it the height from sizeHint(), so the layout has to
        // ask again; update() alone would repaint at the old height.
        updateGeometry();
        update();
    }

    // The vertical policy is Fixed, so this height is the one the widget gets: the name's font
    // plus 2 px. The width of 40 is only a starting value, since the widget expands sideways.
    QSize sizeHint() const override { return {40, QFontMetrics(nameFont()).height() + 2}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const Palette& palette = *Palette::of(this);
        const QFont arrowFont = sizedFont(font(), 11);
        const QFont nameFontValue = nameFont();
        const QFontMetricsF arrowMetrics(arrowFont);
        const QString arrow = QStringLiteral("▾");
        // The room kept free after the name, so that a long name is cut and never the arrow or the
        // read-only text. With a width of 180, an arrow of 8 and a read-only text of 50, the
        // suffix is 8 + 4 + 56 = 68 and the name gets 112. The text then starts at 112 + 4 + 8 + 6
        // = 130 and ends at 180.
        double suffix = arrowMetrics.horizontalAdvance(arrow) + 4;
        double readOnlyWidth = 0;
        if (m_readOnly) {
            readOnlyWidth = QFontMetricsF(arrowFont).horizontalAdvance(m_readOnlyText) + 6;
            suffix += readOnlyWidth;
        }
        const QFontMetricsF metrics(nameFontValue);
        const QString text = m_bold ? m_name.toUpper() : m_name;
        // Elision comes after the upper-casing, since capitals are wider. The lower limit of 0
        // covers a header narrower than the suffix, where the difference would be negative.
        const QString shown = metrics.elidedText(text, Qt::ElideRight, std::max(0.0, width() - suffix));
        const double nameWidth = metrics.horizontalAdvance(shown);
        // One extra pixel, because drawText() clips to the rectangle and a rounded-down width
        // could cut the last letter.
        const QRectF nameRect(0, 0, nameWidth + 1, height());
        painter.setFont(nameFontValue);
        // Two copies, a dark one 1 px higher and a light one 1 px lower, make the name look
        // pressed into the leather. They must be drawn before the real text, which covers their
        // middle.
        if (m_leather) {
            painter.setPen(argb(0xFF1A0E05));
            painter.drawText(nameRect.translated(0, -1), Qt::AlignLeft | Qt::AlignVCenter, shown);
            painter.setPen(argb(0x80B08850));
            painter.drawText(nameRect.translated(0, 1), Qt::AlignLeft | Qt::AlignVCenter, shown);
        }
        // On the blue band of bold controls everything is white: the palette's muted and accent colours do
        // not stand out from it.
        const QColor onBand(Qt::white);
        painter.setPen(m_bold ? onBand : palette.text);
        painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, shown);
        double x = nameWidth + 4;
        painter.setFont(arrowFont);
        painter.setPen(m_bold ? onBand : palette.muted);
        painter.drawText(QRectF(x, 0, arrowMetrics.horizontalAdvance(arrow) + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, arrow);
        x += arrowMetrics.horizontalAdvance(arrow) + 6;
        if (m_readOnly) {
            painter.setPen(m_bold ? onBand : palette.accent);
            painter.drawText(QRectF(x, 0, readOnlyWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, m_readOnlyText);
        }
    }

private:
    QFont nameFont() const
    {
        // sizeHint() and paintEvent() both take the font from here, so the reserved height fits
        // what is drawn. `this->` is needed because the local variable hides the font() method.
        QFont font = sizedFont(this->font(), m_bold ? 12 : 14, 600);
        if (m_bold || m_leather)
            font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        return font;
    }

    QString m_name;
    QString m_readOnlyText;
    bool m_readOnly = false;
    bool m_bold = false;
    bool m_leather = false;
};

// ---- The search box ----

class Sidebar::SearchBox : public QWidget {
public:
    explicit SearchBox(QWidget* parent) : QWidget(parent)
    {
        setFixedHeight(30);
        auto* line = row(this, 6);
        // Of the 14 px on each side, 4 lie outside the rounded box that paintEvent() draws and 10
        // are padding inside it. Changing the box's inset means changing the 4 here too.
        line->setContentsMargins(4 + 10, 0, 4 + 10, 0);
        m_field = new QLineEdit(this);
        m_field->setObjectName(QStringLiteral("search"));
        m_field->setFrame(false);
        m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
        m_field->setFont(sizedFont(font(), 13));
        // The field draws neither background nor border of its own, so the rounded box painted by
        // this widget shows through around the text.
        m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
        trackComposing(m_field);
        line->addWidget(m_field, 1);
        m_key = new QLabel(this);
        m_key->setObjectName(QStringLiteral("searchKey"));
        m_key->setTextFormat(Qt::PlainText);
        line->addWidget(m_key);
    }

    QLineEdit* field() const { return m_field; }

    void sync(const QString& hint)
    {
        const Palette& palette = *Palette::of(this);
        // The field and the key label paint from their own QPalette, not from the theme's Palette,
        // so the colours are copied over on each sync; otherwise they would keep those of the
        // previous theme.
        QPalette colors = m_field->palette();
        colors.setColor(QPalette::Text, palette.text);
        colors.setColor(QPalette::PlaceholderText, palette.muted);
        colors.setColor(QPalette::Highlight, withAlpha(palette.accent, 0.3));
        colors.setColor(QPalette::HighlightedText, palette.text);
        m_field->setPalette(colors);
        m_field->setPlaceholderText(hint);
        // The label only displays the shortcut's text; nothing in this class handles the key
        // itself.
        m_key->setText(shortcutLabel(primaryKey(Qt::Key_K)));
        QFont mono = sizedFont(font(), 11);
        // The theme's mono family comes first and the fallbacks follow, so a missing font still
        // gives a fixed-width face if one of them is installed.
        mono.setFamilies(QStringList{Fonts::mono(this)} + Fonts::monoFallback());
        m_key->setFont(mono);
        QPalette keyColors = m_key->palette();
        keyColors.setColor(QPalette::WindowText, palette.muted);
        m_key->setPalette(keyColors);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Palette& palette = *Palette::of(this);
        const double radius = Deco::of(this).r(7);
        painter.setPen(QPen(palette.line, 1));
        painter.setBrush(palette.surface);
        // The half-pixel offsets put the 1 px outline on pixel centres, which keeps its straight
        // edges sharp under antialiasing.
        painter.drawRoundedRect(QRectF(rect()).adjusted(4.5, 0.5, -4.5, -0.5), radius, radius);
    }

private:
    QLineEdit* m_field;
    QLabel* m_key;
};

// ---- The pane ----

Sidebar::Sidebar(WorkspaceController& controller, QWidget* parent) : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("sidebar"));
    // Left without a parent here; the first buildFrame(), called by sync() at the end of the
    // constructor, places it in a frame.
    m_column = new QWidget;
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(8, 12, 0, 0);
    column->setSpacing(0);

    m_headerName = new HeaderName(nullptr);
    m_header = new HoverRow(m_headerName);
    m_header->setObjectName(QStringLiteral("libraryHeader"));
    m_header->setRadius(6);
    m_header->setCursor(Qt::PointingHandCursor);
    m_headerBand = new QWidget;
    m_headerBand->setObjectName(QStringLiteral("libraryHeaderBand"));
    // The band is a separate widget around the hover row, so that syncHeader() can fill it with a
    // colour without touching the row's own hover painting.
    row(m_headerBand)->addWidget(m_header);
    column->addWidget(padded(m_headerBand, QMargins(0, 0, 8, 0)));
    column->addSpacing(10);
    connect(m_header, &HoverRow::tapped, this, &Sidebar::openLibraryMenu);

    m_searchBox = new SearchBox(nullptr);
    m_search = m_searchBox->field();
    column->addWidget(padded(m_searchBox, QMargins(0, 0, 8, 0)));
    column->addSpacing(14);
    // textEdited is emitted for the user's edits only, not for changes made by code. With
    // textChanged, the clear() in sync() would come back here and start another setQuery().
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) {
        startAction(m_controller, m_controller.setQuery(text));
    });

    m_tree = new FolderTree(controller);
    column->addWidget(m_tree, 1);

    auto* trashContent = new QWidget;
    auto* trashLine = row(trashContent);
    auto* trashSlot = new QWidget(trashContent);
    trashSlot->setFixedWidth(14);
    auto* trashIcon = new IconView(Icon::trash, 13, trashSlot);
    row(trashSlot)->addWidget(trashIcon, 0, Qt::AlignLeft | Qt::AlignVCenter);
    trashLine->addWidget(trashSlot);
    trashLine->addSpacing(2);
    auto* trashLabel = new ElidedLabel(QString(), 13, trashContent);
    // syncTrashRow() finds this label and the count below by their object names, so a name changed
    // here must be changed there as well. Both start empty and are filled by the first sync.
    trashLabel->setObjectName(QStringLiteral("trashLabel"));
    trashLine->addWidget(trashLabel, 1);
    auto* trashCount = new ElidedLabel(QString(), 11, trashContent);
    trashCount->setObjectName(QStringLiteral("trashCount"));
    trashCount->setTone(ElidedLabel::Tone::muted);
    trashCount->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    trashLine->addWidget(trashCount);
    m_trashRow = new HoverRow(trashContent);
    m_trashRow->setObjectName(QStringLiteral("trashRow"));
    m_trashRow->setPadding(QMargins(8, 0, 8, 0));
    m_trashRow->setRadius(6);
    column->addWidget(padded(m_trashRow, QMargins(0, 4, 8, 4)));
    m_trashRow->setFixedHeight(20);
    connect(m_trashRow, &HoverRow::tapped, this, [this] { m_controller.selectTrash(); });

    auto* footer = new QWidget;
    auto* footerLine = row(footer, 4);
    auto* newFolderLabel = new ElidedLabel(QString(), 12);
    newFolderLabel->setObjectName(QStringLiteral("newFolderLabel"));
    newFolderLabel->setTone(ElidedLabel::Tone::muted);
    newFolderLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_newFolder = new HoverRow(newFolderLabel);
    m_newFolder->setObjectName(QStringLiteral("newFolderButton"));
    m_newFolder->setPadding(QMargins(4, 3, 4, 3));
    m_newFolder->setRadius(6);
    m_newFolder->setCursor(Qt::PointingHandCursor);
    // Maximum lets the button shrink below its preferred width but not grow beyond it, so the free
    // part of the footer does not react as a button.
    m_newFolder->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    footerLine->addWidget(m_newFolder, 0, Qt::AlignLeft | Qt::AlignVCenter);
    footerLine->addStretch(1);
    // The appearance buttons come from a slot that may be unset. An empty widget then takes their
    // place, so the footer's layout and the object name exist in either case.
    QWidget* appearance = screenSlots().appearanceButtons ? screenSlots().appearanceButtons(controller) : new QWidget;
    appearance->setObjectName(QStringLiteral("appearanceButtons"));
    footerLine->addWidget(appearance, 0, Qt::AlignVCenter);
    column->addWidget(padded(new BottomBar(footer, 6), QMargins(0, 0, 8, 0)));
    // newFolderParent() is evaluated at the tap, so the new folder goes by the controller's state
    // at that moment and not by the one at construction.
    connect(m_newFolder, &HoverRow::tapped, this,
            [this] { startAction(m_controller, newFolder(this, m_controller, newFolderParent(m_controller))); });

    // Everything inside the zone sees the palette's own sidebar palette if it has one, else the
    // window's palette. The zone starts without a child, which buildFrame() supplies.
    m_zone = new PaletteZone([](const PalettePtr& palette) { return palette->sidebar ? palette->sidebar : palette; }, nullptr);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_zone);
    // Has to come last, since it reaches into the header, the search box, the tree, the trash row
    // and the footer. It also builds the first frame: m_lookKey is still empty, while a key
    // contains at least its slashes.
    sync();
}

Sidebar::~Sidebar() = default;

// Rebuilds the frame only if its look has changed, since sync() runs on every notification and a
// rebuild re-parents the whole column. The key lists what the frame is made from: palette, sheets,
// texture, stitches and border width. A further theme value used below must be added to it, or a
// change of that value would leave the old frame in place.
void Sidebar::buildFrame()
{
    const Deco deco = Deco::of(this);
    const QString key = QStringLiteral("%1/%2/%3/%4/%5")
                            .arg(Palette::of(m_zone)->id)
                            .arg(deco.sheets)
                            .arg(int(deco.sidebarTexture))
                            .arg(deco.leather)
                            .arg(deco.borderWidth);
    if (key == m_lookKey)
        return;
    m_lookKey = key;
    // Keep the column while the frame around it is replaced.
    m_column->setParent(nullptr);
    // The leather stitches run 6 px inside the edges: the column keeps the footer and the scroll bar off them.
    m_column->layout()->setContentsMargins(8, 12, deco.leather ? kStitchRoom : 0, deco.leather ? kStitchRoom : 0);
    QWidget* frame;
    // The nesting differs between the two looks. With sheets, the sheet holds the textured paper,
    // which holds the column; without them, the textured paper is outermost and holds the bordered
    // box with the column. In both, the stitches are laid over the textured paper.
    if (deco.sheets) {
        auto* paper = new TexturedPaper(deco.sidebarTexture, m_column);
        frame = new PaperSheet(paper, Palette::of(m_zone)->paper, QMargins(0, 2, 0, 14), false, kSheetSideRoom);
        if (deco.leather)
            new StitchOverlay(paper);
    } else {
        auto* box = new PaneBox([](const Palette& palette) { return palette.paper; }, m_column);
        box->setBorder(deco.borderWidth);
        auto* paper = new TexturedPaper(deco.sidebarTexture, box);
        if (deco.leather)
            new StitchOverlay(paper);
        frame = paper;
    }
    m_zone->setChild(frame);
    // Changing a widget's parent hides it, so without this call the column would stay invisible in
    // its new frame.
    m_column->show();
}

void Sidebar::sync()
{
    buildFrame();
    const L& l = L::of(*this);
    syncHeader();
    // While the index is being built the placeholder says so; the field itself stays usable.
    m_searchBox->sync(m_controller.indexing() ? l.buildingIndex() : l.search());
    if (m_controller.query().isEmpty() && !m_search->text().isEmpty())
        m_search->clear();
    m_tree->sync();
    syncTrashRow();
    // Where the footer is too narrow for the label (wide theme fonts), its words stay whole without the "＋".
    auto* newFolderLabel = m_newFolder->findChild<ElidedLabel*>(QStringLiteral("newFolderLabel"));
    newFolderLabel->setText(l.newFolderButton());
    // U+FF0B is the full-width plus sign: "＋ New Folder" loses it and the blank after it and
    // becomes "New Folder". remove() changes the string in place, so it works on a copy.
    newFolderLabel->setShortText(kit::trimBlank(QString(l.newFolderButton()).remove(QChar(0xFF0B))));
}

void Sidebar::syncHeader()
{
    const Deco deco = Deco::of(m_zone);
    LibrarySession* session = m_controller.session();
    // Without an open library the name is empty and the read-only mark is off; the session pointer
    // is tested before each use.
    const QString name = session ? session->library().store().info().name() : QString();
    // Format version 1 is shown as writable, while 2 or higher adds the read-only text to the
    // header.
    const bool readOnly = session && session->library().store().info().formatVersion() > 1;
    m_headerName->set(name, readOnly, L::of(*this).readOnly(), deco);
    m_header->setPadding(QMargins(8, deco.boldControls ? 6 : 4, 8, deco.boldControls ? 6 : 4));
    m_headerBand->setAutoFillBackground(deco.boldControls);
    QPalette band = m_headerBand->palette();
    // The colour is set for every theme but becomes visible only where auto-fill was switched on
    // above, that is, with bold controls.
    band.setColor(QPalette::Window, argb(0xFF2350B0));
    m_headerBand->setPalette(band);
}

void Sidebar::syncTrashRow()
{
    const L& l = L::of(*this);
    // A search takes the highlight off the row even while the controller still has the trash
    // selected; it returns once the query is empty.
    const bool selected = m_controller.query().isEmpty() && m_controller.trashSelected();
    m_trashRow->setSelected(selected);
    auto* label = m_trashRow->findChild<ElidedLabel*>(QStringLiteral("trashLabel"));
    label->setText(l.libraryTrash());
    label->setTone(selected ? ElidedLabel::Tone::text : ElidedLabel::Tone::secondary);
    const qsizetype count = m_controller.trashItems().size();
    auto* countLabel = m_trashRow->findChild<ElidedLabel*>(QStringLiteral("trashCount"));
    // An empty trash shows no number instead of a 0.
    countLabel->setText(count > 0 ? QString::number(count) : QString());
    // The muted tone does not stand out from the selected row's tint in every theme.
    countLabel->setTone(selected ? ElidedLabel::Tone::secondary : ElidedLabel::Tone::muted);
}

// Collects the entries now and leaves the waiting to a coroutine, so this method returns while the
// menu is still open.
void Sidebar::openLibraryMenu()
{
    const L& l = L::of(*this);
    LibrarySession* session = m_controller.session();
    const QString current = session ? session->library().store().root() : QString();
    const QStringList roots = recentMenuRoots(m_controller.recentLibraries(), current);
    QList<MenuEntry> entries;
    for (const QString& root : roots) {
        const bool isCurrent = root == current;
        // The builder keeps its own copies of the root and the flag, because the loop variables
        // are gone when the menu runs it. The two strings after it repeat the values that
        // recentEntry() passes to `choose`, so both places have to change together.
        entries.append(menuCustom(
            [root, isCurrent](QWidget* parent, MenuEntry::Choose choose) { return recentEntry(parent, root, isCurrent, choose); },
            {isCurrent ? QStringLiteral("current") : QStringLiteral("lib:") + root, QStringLiteral("reveal:") + root}));
    }
    // The divider belongs to the recent rows; without them the menu would begin with a line.
    if (!roots.isEmpty())
        entries.append(menuDivider());
    entries << menuItem(QStringLiteral("open"), l.openAnotherLibrary()) << menuItem(QStringLiteral("new"), l.newLibraryMenu())
            << menuItem(QStringLiteral("import"), l.importFromSnipora()) << menuDivider()
            << menuItem(QStringLiteral("close"), l.closeLibrary());

    const QPoint position = m_header->mapToGlobal(QPoint(0, m_header->height()));
    // The lambda captures nothing and gets everything as parameters. A coroutine copies its
    // parameters into its frame, but captures stay in the lambda object, which is destroyed when
    // this method returns, long before the choice is made. The controller is passed by reference
    // and therefore has to outlive the action.
    auto run = [](QPointer<Sidebar> self, WorkspaceController& controller, QPoint position,
                  QList<MenuEntry> entries) -> QCoro::Task<> {
        const std::optional<QString> value = co_await showContextMenu(self, position, std::move(entries));
        // The sidebar may have been deleted while the menu was open, and a menu closed without a
        // choice gives no value; both end the action.
        if (!self || !value)
            co_return;
        if (*value == QLatin1String("open")) {
            co_await openLibraryDialog(self, controller);
        } else if (*value == QLatin1String("new")) {
            co_await newLibraryDialog(self, controller);
        } else if (*value == QLatin1String("import")) {
            const auto& showImportDialog = screenSlots().showImportDialog;
            if (showImportDialog)
                co_await showImportDialog(self, controller);
        } else if (*value == QLatin1String("close")) {
            // An exception from closedByUser() is reported but does not stop the close, which
            // follows in either case.
            try {
                controller.settings().closedByUser();
            } catch (const std::exception&) {
                controller.reportFailure(std::current_exception());
            }
            co_await controller.closeLibrary();
        } else if (value->startsWith(QLatin1String("lib:"))) {
            // Skips the 4 characters of "lib:"; the branch below skips the 7 of "reveal:". Only
            // the prefix is cut off, so a root that contains a colon itself stays whole.
            const QString root = value->mid(4);
            co_await controller.openLibrary(root);
        } else if (value->startsWith(QLatin1String("reveal:"))) {
            platformOf(self).fileManager().openFolder(value->mid(7));
        }
    };
    startAction(m_controller, run(this, m_controller, position, std::move(entries)));
}

} // namespace velumo
