/*
 * Builds the workspace's top bar and keeps it in step with the open page. The constructor lays out
 * one row of spacer, breadcrumb, share button, lock button and mode switch, and wraps it in a
 * window drag area and a palette zone. It fills in no page data: that is left to sync(), which
 * takes the sidebar's width to place the breadcrumb and reads the rest from the controller. Taps
 * on the lock and the mode switch only change the controller, and the bar shows the result at the
 * next sync().
 */
#include "ui/workspace_window/title_bar.h"

#include "l10n/l.h"
#include "library/session/library_session.h"
#include "library/snapshot.h"
#include "ui/actions/actions.h"
#include "ui/cards/page_text.h"
#include "ui/theme/deco.h"
#include "ui/theme/palette.h"
#include "ui/theme/palette_zone.h"
#include "ui/theme/small_decorations.h"
#include "ui/widgets/hover_row.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/keys.h"
#include "ui/widgets/screen_fonts.h"
#include "ui/widgets/segment_toggle.h"
#include "ui/widgets/window_drag.h"
#include "workspace/workspace_controller.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>

namespace velumo {

namespace {

constexpr int kHeight = 40;
// The bar's content ends this far before the window's right edge. On the left the window manager's frame
// holds the window buttons, so nothing is reserved there: the spacer aligns the breadcrumb with the sidebar.
constexpr int kRightInset = 14;
const QString kSeparator = QStringLiteral("  /  ");

// Returns the button and hands out its icon through `view`, so that a caller can change the icon
// later, as sync() does for the lock. The button holds the icon view, so the pointer is good only
// as long as the button lives.
HoverRow* iconButton(Icon icon, const QString& key, IconView** view)
{
    *view = new IconView(icon, 16);
    auto* button = new HoverRow(*view);
    button->setObjectName(key);
    button->setPadding(QMargins(5, 5, 5, 5));
    button->setRadius(6);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// For the library "Notes" and the page "work/ideas/plan.md" the trail is "Notes  /  work  /  ideas
// /  ", and the title comes from pageTitle(). The trail ends with a separator so that the title
// can be drawn right after it. Without a page it is the bare library name.
Breadcrumb breadcrumbOf(const QString& libraryName, const std::optional<PageMeta>& page)
{
    Breadcrumb crumbs;
    crumbs.trail = libraryName;
    if (!page)
        return crumbs;
    crumbs.trail += kSeparator;
    // A page at the top level has an empty parent folder, and splitting that would give one empty
    // segment and a doubled separator; SkipEmptyParts prevents this.
    for (const QString& segment : parentDir(page->path()).split(QLatin1Char('/'), Qt::SkipEmptyParts))
        crumbs.trail += segment + kSeparator;
    crumbs.title = pageTitle(page->path());
    return crumbs;
}

// The bar's box: the title-bar paper and, in themes that have it and draw no sheets, a bottom rule.
class TitleBar::Bar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const Palette& palette = *Palette::of(this);
        const Deco deco = Deco::of(this);
        painter.fillRect(rect(), palette.paper);
        if (deco.titleBarRule && !deco.sheets)
            painter.fillRect(QRectF(0, height() - deco.borderWidth, width(), deco.borderWidth), palette.line);
    }
};

// The breadcrumb: the muted trail and the page's title, cut with one ellipsis at the end.
class TitleBar::Crumbs : public QWidget {
public:
    explicit Crumbs(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("breadcrumb"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        setMinimumWidth(0);
    }

    void set(const Breadcrumb& crumbs)
    {
        m_crumbs = crumbs;
        setToolTip(QString());
        update();
    }

    // A minimum width of 0 lets the layout squeeze the breadcrumb, which can be cut, instead of
    // the buttons beside it.
    QSize minimumSizeHint() const override { return {0, 20}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const Palette& palette = *Palette::of(this);
        const QFont trailFont = sizedFont(font(), 13);
        const QFont titleFont = sizedFont(font(), 13, 500);
        const QFontMetricsF trailMetrics(trailFont);
        const QFontMetricsF titleMetrics(titleFont);
        const double trailWidth = trailMetrics.horizontalAdvance(m_crumbs.trail);
        painter.setFont(trailFont);
        painter.setPen(palette.muted);
        // If the trail alone fills the width, it is cut and the title is left out, so there are
        // never two ellipses. Otherwise the trail is drawn whole and the title gets the rest: with
        // a width of 300 and a trail of 180 it is cut to 120.
        if (trailWidth >= width()) {
            painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             trailMetrics.elidedText(m_crumbs.trail, Qt::ElideRight, width()));
            return;
        }
        painter.drawText(QRectF(0, 0, trailWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         m_crumbs.trail);
        if (m_crumbs.title.isEmpty())
            return;
        painter.setFont(titleFont);
        painter.setPen(palette.text);
        const double room = width() - trailWidth;
        painter.drawText(QRectF(trailWidth, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         titleMetrics.elidedText(m_crumbs.title, Qt::ElideRight, room));
    }

private:
    Breadcrumb m_crumbs;
};

TitleBar::TitleBar(WorkspaceController& controller, QWidget* parent) : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("titleBar"));
    setFixedHeight(kHeight);
    m_bar = new Bar;
    auto* line = new QHBoxLayout(m_bar);
    line->setContentsMargins(0, 0, kRightInset, 0);
    line->setSpacing(0);
    m_spacer = new QWidget(m_bar);
    line->addWidget(m_spacer);
    m_crumbs = new Crumbs(m_bar);
    line->addWidget(m_crumbs, 1);

    // The share icon stays the same, so its pointer is needed only for this call; the lock's is
    // kept in a member.
    IconView* shareIcon = nullptr;
    m_shareButton = iconButton(Icon::share, QStringLiteral("shareButton"), &shareIcon);
    // The whole bar lies in a WindowDragArea, so each control is put in a NoWindowDrag of its own.
    // sync() shows and hides these wrappers, not the buttons inside.
    m_share = new NoWindowDrag(m_shareButton, m_bar);
    line->addWidget(m_share);
    line->addSpacing(4);
    m_lockButton = iconButton(Icon::lockOpen, QStringLiteral("lockButton"), &m_lockIcon);
    m_lock = new NoWindowDrag(m_lockButton, m_bar);
    line->addWidget(m_lock);
    line->addSpacing(8);
    m_toggle = new SegmentToggle;
    m_toggle->setObjectName(QStringLiteral("mode"));
    m_mode = new NoWindowDrag(m_toggle, m_bar);
    line->addWidget(m_mode);

    connect(m_shareButton, &HoverRow::tapped, this, &TitleBar::openShareMenu);
    connect(m_lockButton, &HoverRow::tapped, this, [this] { m_controller.toggleLock(); });
    // The buttons take no focus; the editor of the chosen mode gets the caret, so that typing goes on there.
    connect(m_toggle, &SegmentToggle::changed, this, [this](const QVariant& value) {
        // Any value other than `source` counts as the edit mode.
        const ViewMode mode = value.toInt() == int(ViewMode::source) ? ViewMode::source : ViewMode::edit;
        // Choosing the mode that is already set must not move the caret.
        if (mode == m_controller.mode())
            return;
        m_controller.setMode(mode);
        m_controller.wantCaret();
    });

    auto* drag = new WindowDragArea(m_bar);
    drag->setObjectName(QStringLiteral("titleDragArea"));
    auto* zone = new PaletteZone([](const PalettePtr& palette) { return palette->titleBar(); }, drag);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(zone);
}

TitleBar::~TitleBar() = default;

void TitleBar::sync(double sidebarWidth)
{
    const L& l = L::of(*this);
    const Deco deco = Deco::of(m_bar);

    // The seal, re-made when the theme's seal changes.
    const QString sealKey = deco.sealGlyph ? *deco.sealGlyph + QString::number(deco.sealFilled)
                                                 + (deco.sealColor ? deco.sealColor->name(QColor::HexArgb) : QString())
                                           : QString();
    // The key joins glyph, fill and colour, so the seal is re-made only when one of them differs
    // and not on each sync.
    if (sealKey != m_sealKey) {
        m_sealKey = sealKey;
        // Deleting the widget also takes it out of the bar's layout. The pointer is reset at once,
        // since a theme without a glyph creates no new seal.
        delete m_seal;
        m_seal = nullptr;
        if (deco.sealGlyph) {
            m_seal = new QWidget(m_bar);
            auto* sealLine = new QHBoxLayout(m_seal);
            sealLine->setContentsMargins(0, 0, 8, 0);
            auto* seal = new TitleSeal(*deco.sealGlyph, deco.sealFilled, deco.sealColor, m_seal);
            seal->setObjectName(QStringLiteral("titleSeal"));
            sealLine->addWidget(seal, 0, Qt::AlignVCenter);
            // Position 1 is between the spacer and the breadcrumb. The cast relies on the
            // constructor giving the bar a QHBoxLayout.
            static_cast<QHBoxLayout*>(m_bar->layout())->insertWidget(1, m_seal);
        }
    }
    // The breadcrumb starts 22 px right of the sidebar's edge, the seal and its gap taking 24 of that.
    m_spacer->setFixedWidth(std::max(0, int(std::lround(sidebarWidth + 22 - (deco.sealGlyph ? 24 : 0)))));

    LibrarySession* session = m_controller.session();
    const std::optional<PageMeta> page = m_controller.page();
    m_breadcrumb = breadcrumbOf(session ? session->library().store().info().name() : QString(), page);
    m_crumbs->set(m_breadcrumb);

    // Without a page there is nothing to share or lock, so both controls disappear.
    m_share->setVisible(bool(page));
    m_lock->setVisible(bool(page));
    m_shareButton->setToolTip(l.shareAndExportTooltip());
    const bool locked = m_controller.locked();
    m_lockButton->setSelected(locked);
    m_lockIcon->setIcon(locked ? Icon::lockClosed : Icon::lockOpen);
    m_lockIcon->setColor(locked ? Palette::of(m_bar)->accent : QColor());
    m_lockButton->setToolTip(l.readOnlyLockTooltip(shortcutLabel(primaryKey(Qt::Key_L, true))));

    // The mode switch is offered for Markdown pages only; `page` is tested first because the
    // optional may be empty.
    const bool markdown = page && page->format().isMarkdown();
    m_mode->setVisible(markdown);
    // The segments are set before the value so that the value refers to one that exists. Their
    // labels are read again on each sync, like the other texts here.
    m_toggle->setSegments({{int(ViewMode::edit), l.modeEdit()}, {int(ViewMode::source), l.modeSource()}});
    m_toggle->setValue(int(m_controller.mode()));
}

void TitleBar::openShareMenu()
{
    // The page is read at the tap, as it may have changed since the last sync. The test also
    // guards the `*page` below and the call of a share menu slot that may be unset.
    const std::optional<PageMeta> page = m_controller.page();
    if (!page || !screenSlots().shareMenu)
        return;
    // Below the button's bottom-left corner; the button is the menu's context, so the menu can take its
    // rectangle as its anchor.
    const QPoint position = m_shareButton->mapToGlobal(QPoint(0, m_shareButton->height() + 4));
    startAction(m_controller, screenSlots().shareMenu(m_shareButton, m_controller, *page, position));
}

} // namespace velumo
