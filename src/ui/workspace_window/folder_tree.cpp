/*
 * Draws the sidebar's folders, smart views and tags as one list and turns clicks on it into
 * controller calls. sync() reads the controller and builds a flat list of TreeItems, which the
 * model takes when it differs from the last one. partsOf() gives an item's keyed rectangles; the
 * delegate paints by them and keyAt() finds the pointer by them, so drawing, hover and clicks
 * share one geometry. A left click runs from mousePressEvent through mouseReleaseEvent to
 * activate(), which picks the action by the key's prefix. Selection and hover are not stored in
 * the items but read while painting.
 */
#include "ui/workspace_window/folder_tree.h"

#include "domain/theme_ids.h"
#include "l10n/l.h"
#include "library/session/library_session.h"
#include "ui/actions/actions.h"
#include "ui/theme/color_math.h"
#include "ui/theme/deco.h"
#include "ui/theme/folder_color.h"
#include "ui/theme/palette.h"
#include "ui/widgets/hover_row.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/item_key.h"
#include "ui/widgets/screen_fonts.h"
#include "ui/widgets/scroll_bars.h"
#include "ui/workspace_window/folder_rows.h"
#include "workspace/workspace_controller.h"

#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

namespace velumo {

namespace {

// The height of a row's box, which is what highlights and reacts to the pointer. The item itself
// is kRowGap taller, and the guides run through that gap so that they join from row to row.
constexpr int kRowHeight = 28;
constexpr int kRowGap = 1;
constexpr int kIndent = 16;
constexpr int kRightPadding = 12;   // the list's padding on the right
constexpr int kSectionGap = 14;
constexpr int kEndGap = 8;
constexpr int kSwatchTarget = 20;
constexpr int kChipSpacing = 5;
constexpr double kChipMaxWidth = 180;

// One item of the list.
struct TreeItem {
    enum class Kind { foldersHeader, folder, gap, viewsHeader, view, tagsHeader, tagLine };
    struct Chip {
        QString tag;
        int count = 0;
        double x = 0;       // from the content's left edge
        double width = 0;
        bool operator==(const Chip&) const = default;
    };

    // The default kind is a spacer, so a gap item needs nothing but its height.
    Kind kind = Kind::gap;
    int height = 0;
    QString title;                   // headers; the view's name
    FolderRow folder;                // folder
    QString viewId;                  // view
    // Empty while the controller has no count for the view; a count of 0 is shown.
    std::optional<int> viewCount;
    QStringList swatches;            // foldersHeader
    bool addButton = false;          // viewsHeader
    QList<Chip> chips;               // tagLine
    // Where the chips start below the item's top; the first tag line leaves a little room under
    // the header.
    int chipTop = 0;
    int chipHeight = 0;

    // setItems compares with this to decide on a model reset. Being defaulted, it takes in a newly
    // added field by itself.
    bool operator==(const TreeItem&) const = default;

    QString key() const
    {
        // Headers, tag lines and gaps have no key of their own; what can be clicked in them gets
        // its key in partsOf.
        switch (kind) {
        case Kind::folder:
            return QStringLiteral("folder:") + folder.path;
        case Kind::view:
            return QStringLiteral("viewRow:") + viewId;
        default:
            return {};
        }
    }
};

// A keyed rectangle in viewport coordinates when the item's visual rectangle was passed in. The
// text before the colon says what it is, the rest names the folder, view, colour or tag.
struct Part {
    QString key;
    QRectF rect;
};

// Made the same way for measuring in sync() and for painting, both from the tree's font. If the
// two differed, the text would no longer fit the widths laid out for it.
struct TreeFonts {
    QFont header, label, count, chipHash, chipTag, chipCount, diamond;

    explicit TreeFonts(const QFont& base)
        : header(sizedFont(base, 11)), label(sizedFont(base, 13)), count(sizedFont(base, 11)),
          chipHash(sizedFont(base, 11.5, 600)), chipTag(sizedFont(base, 12)), chipCount(sizedFont(base, 10.5)),
          diamond(sizedFont(base, 10))
    {
        header.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    }

    // Three pixels above and below the taller of the two fonts.
    int chipHeight() const { return 6 + std::max(QFontMetrics(chipTag).height(), QFontMetrics(chipHash).height()); }
    int headerHeight(bool swatches) const
    {
        // Swatches raise the minimum from 22 to 28 pixels, so that their 20 pixel targets fit into
        // the header.
        return 8 + std::max(QFontMetrics(header).height(), swatches ? kSwatchTarget : 14);
    }
};

// The parts of an item laid out in `rect` (its visual rectangle), the row itself first.
QList<Part> partsOf(const TreeItem& item, const QRect& rect)
{
    QList<Part> parts;
    // QRect::right() is left + width - 1, hence the + 1 to get the true edge.
    const double right = rect.right() + 1 - kRightPadding;
    const QRectF row(rect.left(), rect.top(), right - rect.left(), kRowHeight);
    switch (item.kind) {
    case TreeItem::Kind::folder: {
        parts.append({item.key(), row});
        // At depth 2 the toggle covers 40 to 56 pixels from the left edge and the icon 59 to 74.
        // paintFolder repeats these offsets, so both must change together.
        const double x = rect.left() + 8 + item.folder.depth * kIndent;
        if (item.folder.hasChildren)
            parts.append({QStringLiteral("folderToggle:") + item.folder.path, QRectF(x, row.top() + 4, 16, 20)});
        parts.append({QStringLiteral("folderIcon:") + item.folder.path, QRectF(x + 19, row.top() + 6.5, 15, 15)});
        break;
    }
    case TreeItem::Kind::view:
        parts.append({item.key(), row});
        break;
    case TreeItem::Kind::foldersHeader: {
        // Right-aligned, 8 pixels inside the content's edge: three swatches start 68 pixels left
        // of it. They run left to right, so the first part is the leftmost, which paintHeader
        // relies on.
        double x = right - 8 - item.swatches.size() * kSwatchTarget;
        const double y = rect.top() + (rect.height() - kSwatchTarget) / 2.0;
        for (const QString& name : item.swatches) {
            parts.append({QStringLiteral("colorFilter:") + name, QRectF(x, y, kSwatchTarget, kSwatchTarget)});
            x += kSwatchTarget;
        }
        break;
    }
    case TreeItem::Kind::viewsHeader:
        if (item.addButton)
            parts.append({QStringLiteral("newView"), QRectF(right - 8 - 22, rect.top() + (rect.height() - 14) / 2.0, 22, 14)});
        break;
    case TreeItem::Kind::tagLine:
        // One part per chip and in the same order, because paintChips pairs chips and parts by
        // index.
        for (const TreeItem::Chip& chip : item.chips)
            parts.append({QStringLiteral("tagRow:") + chip.tag,
                          QRectF(rect.left() + 6 + chip.x, rect.top() + item.chipTop, chip.width, item.chipHeight)});
        break;
    default:
        break;
    }
    return parts;
}

} // namespace

// ---- Model ----

class FolderTreeModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    const QList<TreeItem>& items() const { return m_items; }

    // Answers whether the items changed (then the model was reset).
    bool setItems(QList<TreeItem> items)
    {
        // Leaving the model alone here saves the view a reset and a new layout when a change
        // touches the selection but not the rows.
        if (items == m_items)
            return false;
        beginResetModel();
        m_items = std::move(items);
        endResetModel();
        return true;
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_items.size()); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_items.size())
            return {};
        const TreeItem& item = m_items.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            return item.kind == TreeItem::Kind::folder ? item.folder.path : item.title;
        case Qt::SizeHintRole:
            // The width can stay 0, since a QListView in list mode makes its items as wide as the
            // viewport.
            return QSize(0, item.height);
        case ItemKeyRole: {
            const QString key = item.key();
            return key.isEmpty() ? QVariant() : QVariant(key);
        }
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Enabled but not selectable: the selected look comes from the controller's state, not
        // from a selection model.
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

private:
    QList<TreeItem> m_items;
};

namespace {

// ---- Painting ----

class FolderTreeDelegate : public QAbstractItemDelegate {
public:
    // The tree is also the QObject parent, so the delegate does not outlive the widget it points
    // to.
    explicit FolderTreeDelegate(FolderTree* tree) : QAbstractItemDelegate(tree), m_tree(tree) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        return index.data(Qt::SizeHintRole).toSize();
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The cast holds because the tree's constructor sets a FolderTreeModel directly; a proxy
        // model in between would break it.
        const auto* model = static_cast<const FolderTreeModel*>(index.model());
        const TreeItem& item = model->items().at(index.row());
        const QRect rect = option.rect;
        // The painter is shared by the items of the view, so pens, fonts and brushes set for one
        // must not reach the next.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        switch (item.kind) {
        case TreeItem::Kind::foldersHeader:
        case TreeItem::Kind::viewsHeader:
        case TreeItem::Kind::tagsHeader:
            paintHeader(*painter, item, rect);
            break;
        case TreeItem::Kind::folder:
            paintFolder(*painter, item, rect);
            break;
        case TreeItem::Kind::view:
            paintView(*painter, item, rect);
            break;
        case TreeItem::Kind::tagLine:
            paintChips(*painter, item, rect);
            break;
        case TreeItem::Kind::gap:
            break;
        }
        painter->restore();
    }

private:
    const Palette& palette() const { return *Palette::of(m_tree); }
    Deco deco() const { return Deco::of(m_tree); }
    // An empty key must not match, or items without a key would look hovered whenever the pointer
    // is over nothing.
    bool hovered(const QString& key) const { return !key.isEmpty() && m_tree->hoveredKey() == key; }
    // Whether the pointer is anywhere on the row of `key` (its parts included).
    bool rowHovered(const QString& key, const QList<Part>& parts) const
    {
        // Over the toggle the hovered key is the toggle's and not the row's, so the row has to ask
        // its parts to keep its highlight.
        for (const Part& part : parts)
            if (hovered(part.key))
                return true;
        return hovered(key);
    }

    void paintHeader(QPainter& painter, const TreeItem& item, const QRect& rect) const
    {
        const Palette& p = palette();
        const TreeFonts fonts(m_tree->font());
        const double right = rect.right() + 1 - kRightPadding;
        painter.setFont(fonts.header);
        painter.setPen(p.muted);
        const QList<Part> parts = partsOf(item, rect);
        // The title ends where the first swatch or the button begins, and is shortened with an
        // ellipsis to fit.
        const double titleRight = parts.isEmpty() ? right - 8 : parts.first().rect.left();
        const QRectF title(rect.left() + 8, rect.top(), std::max(0.0, titleRight - rect.left() - 8), rect.height());
        painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(fonts.header).elidedText(item.title, Qt::ElideRight, int(title.width())));
        const WorkspaceController& controller = m_tree->controller();
        const std::optional<QString> filter = controller.colorFilter();
        for (const Part& part : parts) {
            if (part.key == QLatin1String("newView")) {
                paintHoverRow(painter, part.rect, deco().r(6), hoverRowLook(p, false, hovered(part.key), SelectStyle::fill, false),
                              p.accent);
                paintIcon(painter, Icon::plus, QRectF(part.rect.center() - QPointF(7, 7), QSizeF(14, 14)), p.muted);
                continue;
            }
            const QString name = part.key.mid(part.key.indexOf(QLatin1Char(':')) + 1);
            const bool active = filter == name;
            const QRectF swatch(part.rect.center() - QPointF(6, 6), QSizeF(12, 12));
            painter.setPen(Qt::NoPen);
            // Two larger shapes under the 12 pixel swatch make a ring: 16.4 pixels in the ring
            // colour, then 14 in the surface colour, leaving a ring 1.2 wide and a gap of 1.
            if (active) {
                painter.setBrush(p.textSecondary);
                painter.drawRoundedRect(swatch.adjusted(-2.2, -2.2, 2.2, 2.2), 4.2, 4.2);
                painter.setBrush(p.surface);
                painter.drawRoundedRect(swatch.adjusted(-1, -1, 1, 1), 3, 3);
            }
            // While a filter is active the other swatches fade to 0.3, so the active one stands
            // out.
            painter.setBrush(withAlpha(folderColor(p, name), !filter || active ? 1.0 : 0.3));
            painter.drawRoundedRect(swatch, 2, 2);
        }
    }

    void paintFolder(QPainter& painter, const TreeItem& item, const QRect& rect) const
    {
        const WorkspaceController& controller = m_tree->controller();
        const Palette& sidebar = palette();
        const Deco d = deco();
        const FolderRow& row = item.folder;
        const QList<Part> parts = partsOf(item, rect);
        const QRectF box = parts.first().rect;
        // A folder is selected when no search, trash, tag or view is shown in its place.
        // activate() makes the same test to tell a second click from a first, so the two must stay
        // alike.
        const bool selected = controller.query().isEmpty() && !controller.trashSelected() && !controller.tag()
                              && !controller.viewId() && controller.folder() == row.path;
        const HoverRowLook look = hoverRowLook(sidebar, selected, rowHovered(item.key(), parts), d.folderSelect, false);
        paintHoverRow(painter, box, d.r(6), look, sidebar.accent);
        // A marked row takes its inks from the palette for selected rows. The pointer is kept in a
        // local because `p` refers to what it points to until the end of the method.
        const PalettePtr onSel = look.marked ? sidebar.onSel() : sidebar.self();
        const Palette& p = *onSel;

        // Guides over the whole row, its gap included.
        if (row.depth >= 1) {
            const QList<int> highlighted = highlightedGuideLevels(row.path, row.depth, controller.folder());
            const QColor guide = lerpColor(sidebar.surface, sidebar.muted, 0.4);
            const QString base = themeBaseId(sidebar.id);
            const double dash = base == QLatin1String("washi") ? 1.5 : base == QLatin1String("leather") ? 3 : 0;
            for (int i = 0; i < row.depth; ++i) {
                const bool on = highlighted.contains(i);
                const double width = on ? d.borderWidth + 0.5 : d.borderWidth;
                painter.setPen(QPen(on ? sidebar.accent : guide, width, Qt::SolidLine, Qt::FlatCap));
                // Guide i runs through the centre of the toggle of a folder at depth i: the toggle
                // starts at 8 + 16 * i and is 16 wide, so its middle is at 16 * i + 16.
                const double x = rect.left() + kIndent * i + 16;
                if (dash <= 0) {
                    painter.drawLine(QPointF(x, rect.top()), QPointF(x, rect.bottom() + 1));
                    continue;
                }
                // Dashes and spaces are equally long and start anew at the top of each row; the
                // last dash is cut at the row's bottom so that it does not run into the next row.
                for (double y = rect.top(); y < rect.bottom() + 1; y += 2 * dash)
                    painter.drawLine(QPointF(x, y), QPointF(x, std::min<double>(y + dash, rect.bottom() + 1)));
            }
        }

        const double x = rect.left() + 8 + row.depth * kIndent;
        // A folder can still be remembered as expanded after losing its children; without this
        // test it would show the open icon with nothing below it.
        const bool expanded = row.hasChildren && controller.isExpanded(row.path);
        if (row.hasChildren) {
            painter.save();
            const QPointF centre(x + 8, box.center().y());
            // Moving the origin to the toggle's centre makes the quarter turn happen in place. The
            // inner save and restore bring back the row's coordinates for the icon and label.
            painter.translate(centre);
            if (expanded)
                painter.rotate(90);
            paintIcon(painter, Icon::chevronRight, QRectF(-7.5, -7.5, 15, 15), p.muted);
            painter.restore();
        }
        const QRectF icon(x + 19, box.top() + 6.5, 15, 15);
        // Looks up the folder's own colour. One that merely inherits a colour for the filter is
        // drawn in the muted ink.
        const std::optional<QString> colorName =
            controller.folderColors().contains(row.path) ? std::optional<QString>(controller.folderColors().value(row.path))
                                                         : std::nullopt;
        const bool open = expanded;
        if (colorName) {
            const QColor color = folderColor(sidebar, *colorName);
            // The faint fill goes first, so that the outline in the full colour lies on top of it.
            paintIcon(painter, open ? Icon::folderOpenRoundedFill : Icon::folderFill, icon,
                               withAlpha(color, 0.28));
            paintIcon(painter, open ? Icon::folderOpenRounded : Icon::folder, icon, color);
        } else {
            paintIcon(painter, open ? Icon::folderOpenRounded : Icon::folder, icon, p.muted);
        }

        // The label: the folder style of the theme.
        const TreeFonts fonts(m_tree->font());
        QFont label = fonts.label;
        QColor color;
        bool dotted = false;
        std::optional<int> weight;
        // The theme's selection style decides colour and weight; a weight left empty here can
        // still be set for top-level folders below.
        if (selected && d.folderSelect == SelectStyle::text) {
            color = p.accent;
            weight = 500;
            dotted = true;
        } else if (selected && d.pageSelect == SelectStyle::bookmark) {
            color = p.accent;
            weight = 600;
        } else {
            color = selected ? p.text : p.textSecondary;
        }
        // Selection wins over dimming, so a selected ancestor stays readable under a colour
        // filter.
        if (row.dimmed && !selected)
            color = p.muted;
        // Top-level folders are semibold, the root row is not, though both have depth 0. A weight
        // chosen by the selection style is kept.
        if (row.depth == 0 && !row.path.isEmpty() && !weight)
            weight = 600;
        if (weight)
            label.setWeight(cssWeight(*weight));

        QString countText;
        double countWidth = 0;
        if (row.pages > 0) {
            countText = QString::number(row.pages);
            // The 6 extra pixels are the space between label and number: the number is
            // right-aligned in this width, so they fall on its left.
            countWidth = QFontMetricsF(fonts.count).horizontalAdvance(countText) + 6;
        }
        // icon.right() needs no + 1 here: for a QRectF it is left + width.
        const double labelLeft = icon.right() + 6;
        const double labelRight = box.right() - 8 - countWidth;
        // Without a slash lastIndexOf gives -1, so mid(0) returns the whole name of a top-level
        // folder.
        const QString name = row.path.isEmpty() ? L::of(*m_tree).rootFolder() : row.path.mid(row.path.lastIndexOf(QLatin1Char('/')) + 1);
        const QFontMetricsF metrics(label);
        // Deep nesting in a narrow sidebar can push labelLeft past labelRight; the width is then
        // held at 0.
        const QString shown = metrics.elidedText(name, Qt::ElideRight, std::max(0.0, labelRight - labelLeft));
        painter.setFont(label);
        painter.setPen(color);
        const QRectF labelRect(labelLeft, box.top(), std::max(0.0, labelRight - labelLeft), box.height());
        painter.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter, shown);
        if (dotted) {
            // Centred text has its baseline at centre + (ascent - descent) / 2, and the dotted
            // line lies 2 pixels below that: with ascent 12 and descent 4 the text sits at +4 and
            // the line at +6.
            const double baseline = box.center().y() + metrics.ascent() / 2 - metrics.descent() / 2 + 2;
            painter.setPen(QPen(p.accent, 1, Qt::DotLine));
            painter.drawLine(QPointF(labelLeft, baseline), QPointF(labelLeft + metrics.horizontalAdvance(shown), baseline));
        }
        if (!countText.isEmpty()) {
            painter.setFont(fonts.count);
            painter.setPen(p.muted);
            painter.drawText(QRectF(box.right() - 8 - countWidth, box.top(), countWidth, box.height()),
                             Qt::AlignRight | Qt::AlignVCenter, countText);
        }
    }

    void paintView(QPainter& painter, const TreeItem& item, const QRect& rect) const
    {
        const WorkspaceController& controller = m_tree->controller();
        const Palette& sidebar = palette();
        const Deco d = deco();
        const QList<Part> parts = partsOf(item, rect);
        const QRectF box = parts.first().rect;
        const bool selected = controller.query().isEmpty() && controller.viewId() == item.viewId;
        const HoverRowLook look = hoverRowLook(sidebar, selected, hovered(item.key()), SelectStyle::fill, false);
        paintHoverRow(painter, box, d.r(6), look, sidebar.accent);
        const PalettePtr ink = look.marked ? sidebar.onSel() : sidebar.self();
        const Palette& p = *ink;
        const TreeFonts fonts(m_tree->font());
        painter.setFont(fonts.diamond);
        painter.setPen(p.muted);
        painter.drawText(QRectF(box.left() + 8, box.top(), 14, box.height()), Qt::AlignCenter, QStringLiteral("◇"));
        QString countText;
        double countWidth = 0;
        // Unlike a folder's page count, a count of 0 is drawn, because it tells an evaluated empty
        // view from one without a count yet.
        if (item.viewCount) {
            countText = QString::number(*item.viewCount);
            countWidth = QFontMetricsF(fonts.count).horizontalAdvance(countText) + 6;
        }
        // Past the 8 pixel inset and the 14 pixel column of the diamond.
        const double left = box.left() + 8 + 14;
        const double right = box.right() - 8 - countWidth;
        painter.setFont(fonts.label);
        painter.setPen(selected ? p.text : p.textSecondary);
        painter.drawText(QRectF(left, box.top(), std::max(0.0, right - left), box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(fonts.label).elidedText(item.title, Qt::ElideRight, std::max(0.0, right - left)));
        if (!countText.isEmpty()) {
            painter.setFont(fonts.count);
            painter.setPen(p.muted);
            painter.drawText(QRectF(right, box.top(), countWidth, box.height()), Qt::AlignRight | Qt::AlignVCenter, countText);
        }
    }

    void paintChips(QPainter& painter, const TreeItem& item, const QRect& rect) const
    {
        const WorkspaceController& controller = m_tree->controller();
        const Palette& p = palette();
        const TreeFonts fonts(m_tree->font());
        const QList<Part> parts = partsOf(item, rect);
        for (int i = 0; i < item.chips.size(); ++i) {
            const TreeItem::Chip& chip = item.chips.at(i);
            const QRectF box = parts.at(i).rect;
            const bool selected = controller.query().isEmpty() && controller.tag() == chip.tag;
            const bool hover = hovered(parts.at(i).key);
            const ChipInks inks = chipInks(p, selected);
            // Selection comes before hover, so a selected chip does not change under the pointer.
            const QColor fill = selected ? inks.fill : hover ? p.hover : withAlpha(p.surface, 0.6);
            const QColor border = selected ? withAlpha(p.accent, 0.7) : p.line;
            const double radius = box.height() / 2;
            painter.setPen(QPen(border, 1));
            painter.setBrush(fill);
            // Half a pixel inwards, so that the 1 pixel border lies wholly inside the chip's
            // rectangle.
            painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);

            // The chip's width came from this same function in sync(), so taking off the fixed
            // pieces again leaves the room the tag was measured for.
            const ChipText text = chipText(fonts, chip.tag, chip.count, box.width());
            // The steps 8, 2 and 5 are the ones summed in chipText; changing one there without the
            // other here would shift or cut the text.
            double x = box.left() + 8;
            painter.setFont(fonts.chipHash);
            painter.setPen(selected ? inks.ink : inks.hash);
            painter.drawText(QRectF(x, box.top(), text.hash, box.height()), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("#"));
            x += text.hash + 2;
            painter.setFont(fonts.chipTag);
            painter.setPen(selected ? inks.ink : p.textSecondary);
            painter.drawText(QRectF(x, box.top(), text.tagWidth, box.height()), Qt::AlignLeft | Qt::AlignVCenter, text.tag);
            x += text.tagWidth + 5;
            painter.setFont(fonts.chipCount);
            painter.setPen(selected ? inks.ink : p.muted);
            painter.drawText(QRectF(x, box.top(), text.count, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                             QString::number(chip.count));
        }
    }

    // The colours of a tag chip that are not fixed roles. Selected: the accent on accentSoft; where the accent
    // does not read on accentSoft, the text colour; where that does not read either (the light inks of the
    // dark sidebars of "azulejo", "legal" and "leather"), the chip takes the highlight instead. Idle: the
    // "#" in the accent at alpha 0.65, or in the accent itself where the faded one would not stand out from
    // the chip (3:1).
    struct ChipInks {
        // A selected chip gets fill and ink, an idle one just the hash; the remaining colours stay
        // invalid and must not be used for painting.
        QColor fill;
        QColor ink;
        QColor hash;
    };

    static ChipInks chipInks(const Palette& p, bool selected)
    {
        ChipInks inks;
        if (selected) {
            inks.fill = p.accentSoft;
            inks.ink = p.accentOn(inks.fill);
            // Checked on what accentOn returned, so the highlight is used when even that ink stays
            // under 4.5:1 on the soft accent.
            if (contrastRatio(inks.ink, inks.fill) < 4.5) {
                inks.fill = p.highlight;
                inks.ink = p.accentOn(inks.fill);
            }
            return inks;
        }
        // Contrast needs opaque colours, so the chip's translucent fill is worked out as a mix
        // over the paper colour, and the faded hash as a mix over that.
        const QColor chip = lerpColor(p.paper, p.surface, 0.6);
        const QColor faded = lerpColor(chip, p.accent, 0.65);
        inks.hash = contrastRatio(faded, chip) >= 3 ? withAlpha(p.accent, 0.65) : p.accent;
        return inks;
    }

public:
    struct ChipText {
        double hash = 0;
        QString tag;
        double tagWidth = 0;
        double count = 0;
        double width = 0;
    };

    // A chip's pieces within `maxWidth` (the tag shrinks with an ellipsis).
    static ChipText chipText(const TreeFonts& fonts, const QString& tag, int count, double maxWidth)
    {
        ChipText text;
        text.hash = QFontMetricsF(fonts.chipHash).horizontalAdvance(QStringLiteral("#"));
        text.count = QFontMetricsF(fonts.chipCount).horizontalAdvance(QString::number(count));
        const QFontMetricsF tagMetrics(fonts.chipTag);
        // With a hash 7 wide and a count 12 wide this is 42. Of 180 pixels 138 are left for the
        // tag, and a tag 60 wide makes a chip of 102.
        const double fixed = 8 + text.hash + 2 + 5 + text.count + 8;
        const double room = std::max(0.0, maxWidth - fixed);
        text.tag = tagMetrics.elidedText(tag, Qt::ElideRight, room);
        // The ellipsis alone can be wider than a very small room, so the width is capped as well.
        text.tagWidth = std::min(room, tagMetrics.horizontalAdvance(text.tag));
        text.width = fixed + text.tagWidth;
        return text;
    }

private:
    FolderTree* m_tree;
};

} // namespace

// ---- The view ----

FolderTree::FolderTree(WorkspaceController& controller, QWidget* parent)
    : QListView(parent), m_controller(controller), m_model(new FolderTreeModel(this))
{
    setObjectName(QStringLiteral("sidebarList"));
    setModel(m_model);
    setItemDelegate(new FolderTreeDelegate(this));
    // Clicking in the sidebar leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    // Items have different heights, and sync() saves and restores the scroll position in pixels.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // Without tracking, move events come just while a button is held, and hover would not follow
    // the pointer.
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_Hover);
    themeScrollBars(this);
    // Comes last: it fills the model and lays the view out, so model, delegate and scroll mode
    // must be set by now.
    sync();
}

FolderTree::~FolderTree() = default;

// Rebuilds the whole list from the controller's present state. It is not told what changed;
// comparing the result with the old items decides whether a new layout is needed, so calling it
// too often costs little more than building the list.
void FolderTree::sync()
{
    const L& l = L::of(*this);
    const TreeFonts fonts(font());
    QList<TreeItem> items;
    LibrarySession* session = m_controller.session();

    TreeItem folders;
    folders.kind = TreeItem::Kind::foldersHeader;
    folders.title = l.foldersSection();
    if (!m_controller.folderColors().isEmpty())
        folders.swatches = colorsInUse(m_controller.folderColors());
    folders.height = fonts.headerHeight(!folders.swatches.isEmpty());
    items.append(folders);

    // Without an open library the page counts cannot be read; the headers are still listed.
    if (session) {
        FolderTreeInput input;
        input.folders = m_controller.folders();
        input.colors = m_controller.folderColors();
        input.filter = m_controller.colorFilter();
        input.isExpanded = [this](const QString& folder) { return m_controller.isExpanded(folder); };
        input.pageCounts = pageCountsByFolder(session->library());
        // The rows are a temporary that belongs to this loop, so each can be moved into its item.
        for (FolderRow& row : buildFolderRows(input)) {
            TreeItem item;
            item.kind = TreeItem::Kind::folder;
            item.height = kRowHeight + kRowGap;
            item.folder = std::move(row);
            items.append(std::move(item));
        }
    }

    TreeItem gap;
    gap.height = kSectionGap;
    items.append(gap);
    TreeItem views;
    views.kind = TreeItem::Kind::viewsHeader;
    views.title = l.smartViewsSection();
    // Smart views can be added in libraries below format 2; mousePressEvent applies the same limit
    // to the view menu.
    views.addButton = session && session->library().store().info().formatVersion() < 2;
    views.height = fonts.headerHeight(false);
    items.append(views);
    for (const SmartView& view : m_controller.views()) {
        TreeItem item;
        item.kind = TreeItem::Kind::view;
        item.height = kRowHeight + kRowGap;
        item.viewId = view.id();
        item.title = view.name();
        if (m_controller.viewCounts().contains(view.id()))
            item.viewCount = m_controller.viewCounts().value(view.id());
        items.append(std::move(item));
    }

    const QStringList tags = sortedTags(m_controller.tagCounts());
    if (!tags.isEmpty()) {
        items.append(gap);
        TreeItem header;
        header.kind = TreeItem::Kind::tagsHeader;
        header.title = l.tagsSection();
        header.height = fonts.headerHeight(false);
        items.append(header);
        QList<double> widths;
        widths.reserve(tags.size());
        // Measured with a cap of 180 pixels, so a long tag is shortened instead of filling a line
        // in a wide sidebar.
        for (const QString& tag : tags)
            widths.append(FolderTreeDelegate::chipText(fonts, tag, m_controller.tagCounts().value(tag), kChipMaxWidth).width);
        // The 6 is the left inset partsOf adds to each chip: a viewport of 240 leaves 222. At
        // least 1, since the viewport may still be narrower than the paddings.
        const double available = std::max(1, viewport()->width() - kRightPadding - 6);
        const QList<QList<int>> lines = flowLines(widths, available, kChipSpacing);
        const int chipHeight = fonts.chipHeight();
        for (int n = 0; n < lines.size(); ++n) {
            TreeItem line;
            line.kind = TreeItem::Kind::tagLine;
            line.chipTop = n == 0 ? 2 : 0;
            line.chipHeight = chipHeight;
            // Between two tag lines the space equals the one between chips; the last line leaves 8
            // pixels instead.
            line.height = line.chipTop + chipHeight + (n + 1 == lines.size() ? 8 : kChipSpacing);
            double x = 0;
            for (int i : lines.at(n)) {
                line.chips.append({tags.at(i), m_controller.tagCounts().value(tags.at(i)), x, widths.at(i)});
                x += widths.at(i) + kChipSpacing;
            }
            items.append(std::move(line));
        }
    }
    TreeItem end;
    end.height = kEndGap;
    items.append(end);

    // Taken before the layout below: if that shows or hides the scroll bar and the viewport
    // changes its width, resizeEvent sees the difference and flows the chips again.
    m_syncedWidth = viewport()->width();
    const int offset = verticalScrollBar()->value();
    if (m_model->setItems(std::move(items))) {
        // A reset loses the scroll position, and setValue clamps to the scroll bar's range. The
        // layout therefore has to be done at once, or the offset would be cut to a range that does
        // not fit the new items.
        doItemsLayout();
        verticalScrollBar()->setValue(offset);
    }
    // Needed even when the items are equal, because selection, palette and the active filter are
    // read while painting.
    viewport()->update();
}

QString FolderTree::keyAt(const QPoint& pos, int* row) const
{
    const QModelIndex index = indexAt(pos);
    // Set whenever an item lies under the point, even if the answer is an empty key, as in a gap
    // or beside a chip.
    if (row)
        *row = index.isValid() ? index.row() : -1;
    if (!index.isValid())
        return {};
    const TreeItem& item = m_model->items().at(index.row());
    const QList<Part> parts = partsOf(item, visualRect(index));
    // The most specific part: parts inside a row come after the row itself.
    for (auto it = parts.crbegin(); it != parts.crend(); ++it)
        if (it->rect.contains(pos) && !it->key.startsWith(QLatin1String("folderIcon:")))
            return it->key;
    return {};
}

// Scrolls the part's item into view and gives the rectangle it has afterwards; null for an unknown
// key. The scrolling is why this is not const.
QRect FolderTree::keyRect(const QString& key)
{
    const QList<TreeItem>& items = m_model->items();
    for (int row = 0; row < items.size(); ++row) {
        const QModelIndex index = m_model->index(row);
        const QList<Part> parts = partsOf(items.at(row), visualRect(index));
        for (const Part& part : parts) {
            if (part.key != key)
                continue;
            scrollTo(index);
            // Laid out again, since scrolling moved the item and the first rectangle is out of
            // date.
            for (const Part& moved : partsOf(items.at(row), visualRect(index)))
                if (moved.key == key)
                    return moved.rect.toAlignedRect();
        }
    }
    return {};
}

QStringList FolderTree::keys() const
{
    QStringList keys;
    const QList<TreeItem>& items = m_model->items();
    // Each item is laid out at the origin, because the keys do not depend on the position. Unlike
    // keyAt, this includes the folder icons.
    for (int row = 0; row < items.size(); ++row)
        for (const Part& part : partsOf(items.at(row), QRect(0, 0, std::max(viewport()->width(), 1), items.at(row).height)))
            keys.append(part.key);
    return keys;
}

void FolderTree::setHovered(const QString& key)
{
    // Move events come far more often than the key changes; this spares a repaint for each of
    // them.
    if (key == m_hovered)
        return;
    m_hovered = key;
    const bool hand = key.startsWith(QLatin1String("colorFilter:")) || key.startsWith(QLatin1String("tagRow:"));
    viewport()->setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Both the part left and the part entered change their look, so the whole viewport is
    // repainted.
    viewport()->update();
}

bool FolderTree::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString key = keyAt(help->pos());
        const L& l = L::of(*this);
        QString tip;
        if (key == QLatin1String("newView")) {
            tip = l.newSmartView();
        } else if (key.startsWith(QLatin1String("colorFilter:"))) {
            // 12 is the length of "colorFilter:". The other mid() calls skip their own prefix in
            // the same way, so a renamed key needs its number changed too.
            const QString name = key.mid(12);
            // Clicking the active swatch ends the filter, as setColorFilter does it, and the tip
            // says so.
            tip = m_controller.colorFilter() == name ? l.showAllFolders() : l.showOnlyColorFolders(folderColorName(l, name));
        }
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        // The event ends here, so QListView does not ask the model or delegate for a tip of its
        // own.
        return true;
    }
    if (event->type() == QEvent::HoverLeave)
        setHovered(QString());
    return QListView::viewportEvent(event);
}

void FolderTree::mouseMoveEvent(QMouseEvent* event)
{
    // QListView's own handling is left out, as in the other mouse methods: pressing and dragging
    // neither selects nor moves items.
    setHovered(keyAt(event->pos()));
    event->accept();
}

void FolderTree::leaveEvent(QEvent* event)
{
    setHovered(QString());
    QListView::leaveEvent(event);
}

void FolderTree::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    const QString key = keyAt(event->pos());
    if (event->button() == Qt::LeftButton) {
        // A left press is just remembered; the action follows on release, so the user can still
        // slide off to cancel.
        m_pressed = key;
        return;
    }
    // Another button during a left press cancels it: the later release finds no remembered key.
    m_pressed.clear();
    if (event->button() != Qt::RightButton)
        return;
    const QPoint global = event->globalPos();
    // The colon matters: a right click on the toggle, whose key begins with "folderToggle:", opens
    // no menu.
    if (key.startsWith(QLatin1String("folder:"))) {
        startAction(m_controller, folderMenu(this, m_controller, key.mid(7), global));
    } else if (key.startsWith(QLatin1String("viewRow:"))) {
        LibrarySession* session = m_controller.session();
        if (!session || session->library().store().info().formatVersion() >= 2)
            return;
        const QString id = key.mid(8);
        for (const SmartView& view : m_controller.views())
            if (view.id() == id)
                startAction(m_controller, viewMenu(this, m_controller, view, global));
    }
}

void FolderTree::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const QString key = keyAt(event->pos());
    // Emptied with the reading, so one press leads to one action at most.
    const QString pressed = std::exchange(m_pressed, QString());
    if (!key.isEmpty() && key == pressed)
        activate(key);
}

// Qt delivers the second press of a double click as this event instead of a press. Without passing
// it on, the second release would find no remembered key and do nothing, and quick clicks on a
// toggle would be lost.
void FolderTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Each press of a double click counts as a click of its own.
    mousePressEvent(event);
}

void FolderTree::activate(const QString& key)
{
    if (key.startsWith(QLatin1String("folderToggle:"))) {
        m_controller.toggleExpanded(key.mid(13));
    } else if (key.startsWith(QLatin1String("folder:"))) {
        const QString path = key.mid(7);
        const bool selected = m_controller.query().isEmpty() && !m_controller.trashSelected() && !m_controller.tag()
                              && !m_controller.viewId() && m_controller.folder() == path;
        bool hasChildren = false;
        // The rows are asked rather than the library, so under a filter a folder counts as having
        // children when some are listed.
        for (const TreeItem& item : m_model->items())
            if (item.kind == TreeItem::Kind::folder && item.folder.path == path)
                hasChildren = item.folder.hasChildren;
        // The first click shows the folder, a further one opens or closes it. The root row never
        // has hasChildren set, so clicking it again just selects it again.
        if (selected && hasChildren)
            m_controller.toggleExpanded(path);
        else
            m_controller.selectFolder(path);
    } else if (key.startsWith(QLatin1String("colorFilter:"))) {
        m_controller.setColorFilter(key.mid(12));
    } else if (key == QLatin1String("newView")) {
        startAction(m_controller, newViewDialog(this, m_controller));
    } else if (key.startsWith(QLatin1String("viewRow:"))) {
        startAction(m_controller, m_controller.selectView(key.mid(8)));
    } else if (key.startsWith(QLatin1String("tagRow:"))) {
        startAction(m_controller, m_controller.selectTag(key.mid(7)));
    }
}

// Folder and view rows adapt to the width while painting; tag lines are items of their own, so a
// new width can change their number. Without tags there is nothing to rebuild.
void FolderTree::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // Tag chips flow by the width.
    if (viewport()->width() != m_syncedWidth && !m_controller.tagCounts().isEmpty())
        sync();
}

} // namespace velumo
