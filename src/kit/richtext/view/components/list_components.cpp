/*
 * Lays out and paints list items of the three kinds, each with a marker column to the left of its
 * text and its child blocks below. Item numbers are not stored per item but worked out from the
 * preceding siblings whenever an item is laid out. The box carries what the marker needs for
 * painting, and to-do items also get a hot spot over the marker that toggles their state through a
 * transaction. The checkbox drawing can be replaced by a builder handed to the component.
 */
#include "kit/richtext/view/components/list_components.h"

#include "kit/richtext/view/editor_widget.h"

#include <QPainter>
#include <QPainterPath>

namespace velumo::kit::richtext {

namespace {

const QString kNumbered = QStringLiteral("numbered_list");
const QString kChecked = QStringLiteral("checked");

class ListBox : public BlockBox {
public:
    ListComponent::Kind kind = ListComponent::Kind::bulleted;
    int depth = 0;
    int number = 1;
    QChar delimiter = QLatin1Char('.');
    QRectF markerArea;
    // Points into the component that made the box, so the component has to outlive it.
    const CheckboxBuilder* checkbox = nullptr;

    void paintBehind(QPainter& painter, const PaintContext& context) const override
    {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = context.style.body.color;
        switch (kind) {
        case ListComponent::Kind::bulleted: {
            const QPointF center = markerArea.center();
            const qreal r = 2.6;
            // The bullets repeat every three levels: a filled disc at depth 0, a ring at 1, a
            // filled square at 2, and a disc again at 3.
            painter.setPen(depth % 3 == 1 ? QPen(color, 1.2) : Qt::NoPen);
            painter.setBrush(depth % 3 == 1 ? Qt::NoBrush : QBrush(color));
            if (depth % 3 == 2)
                painter.drawRect(QRectF(center.x() - r, center.y() - r, 2 * r, 2 * r));
            else
                painter.drawEllipse(center, r, r);
            break;
        }
        case ListComponent::Kind::numbered: {
            QFont font = context.style.body.font;
            painter.setFont(font);
            painter.setPen(color);
            // The 6 units taken off at the right separate the number from the text; right
            // alignment keeps the delimiters in one column.
            painter.drawText(markerArea.adjusted(0, 0, -6, 0), Qt::AlignRight | Qt::AlignVCenter,
                             QString::number(number) + delimiter);
            break;
        }
        case ListComponent::Kind::todo:
            // The builder may change pen and brush freely, since the painter is saved and restored
            // around it.
            if (checkbox && checkbox->paint)
                checkbox->paint(painter, markerArea, *node, context.style);
            break;
        }
        painter.restore();
    }
};

} // namespace

namespace {

const QString kMarker = QStringLiteral("marker");

} // namespace

bool isSameList(const Node& previous, const Node& node)
{
    return previous.type() == node.type() && previous.attribute(kMarker) == node.attribute(kMarker);
}

// The index must be the node's position in its parent. The walk goes back to the first item of the
// unbroken run, and only that item's "number" counts. If the run starts at index 2 with number 5,
// the item at index 4 gets 5 + 4 - 2 = 7. A node without a parent gets its own start number.
int numberedItemNumber(const Node& node, int index)
{
    const Node* parent = node.parent();
    int first = index;
    while (parent && first > 0 && isSameList(*parent->child(first - 1), *parent->child(first)))
        --first;
    const Node* start = parent ? parent->child(first) : &node;
    // A missing number starts the list at 1. The upper limit leaves ample room in an int for
    // adding the item's offset.
    const qint64 startNumber = std::clamp<qint64>(start->attribute(QStringLiteral("number")).integer().value_or(1), 0,
                                                  999999999);
    return int(startNumber) + index - first;
}

bool isListType(const QString& type)
{
    return type == QLatin1String("bulleted_list") || type == kNumbered || type == QLatin1String("todo_list");
}

ListComponent::ListComponent(Kind kind, BlockConfiguration configuration, CheckboxBuilder checkbox)
    : BlockComponent(std::move(configuration)), m_kind(kind), m_checkbox(std::move(checkbox))
{
    // A builder without a paint function is replaced as a whole, its width included.
    if (!m_checkbox.paint)
        m_checkbox = standardCheckbox();
}

std::unique_ptr<BlockBox> ListComponent::layout(const Node& node, const LayoutContext& context,
                                                const Path& relativePath, qreal x, qreal y, qreal width) const
{
    auto box = std::make_unique<ListBox>();
    box->node = &node;
    box->relativePath = relativePath;
    box->kind = m_kind;
    // The block laid out at the top has an empty path and so depth 0; each step in the path adds
    // one.
    box->depth = int(relativePath.size());
    box->checkbox = &m_checkbox;
    const int index = relativePath.isEmpty() ? context.blockIndex : relativePath.last();
    if (m_kind == Kind::numbered) {
        box->number = numberedItemNumber(node, index);
        if (node.attribute(kMarker).textOrEmpty() == QLatin1String(")"))
            box->delimiter = QLatin1Char(')');
    }

    const QMarginsF padding = m_configuration.paddingOf(node);
    const qreal marker = markerWidth();
    const qreal textWidth = std::max<qreal>(20, width - padding.left() - padding.right() - marker);
    box->text = context.textBox(node, m_configuration, textWidth);
    box->textOrigin = QPointF(x + padding.left() + marker, y + padding.top());
    // The marker takes its position and height from the first text line, so it stays there when
    // the text wraps. The text has to be laid out before this.
    const QRectF firstLine = box->text->caretRect(0);
    box->markerArea = QRectF(x + padding.left(), box->textOrigin.y() + firstLine.top(), marker, firstLine.height());
    if (m_kind == Kind::todo) {
        const NodeId id = node.id();
        HotSpot spot;
        spot.rect = box->markerArea;
        spot.cursor = Qt::PointingHandCursor;
        // Looks the item up by id at the time of the press, and returns false without a change if
        // it is gone or the page is not editable.
        spot.press = [id](EditorWidget& editor) {
            EditorState& state = editor.state();
            const Node* target = state.document().nodeById(id);
            if (!target || !state.isEditable())
                return false;
            Transaction transaction = state.transaction();
            transaction.updateAttributes(target->path(), {{kChecked, !target->attribute(kChecked).isTrue()}});
            state.apply(transaction);
            return true;
        };
        box->hotSpots.push_back(std::move(spot));
    }
    qreal bottom = box->textOrigin.y() + box->text->height();
    // Children start where this item's text starts, so every level moves in by one marker column.
    // The returned bottom makes the item's rectangle enclose them.
    bottom = context.layoutChildren(*box, x + padding.left() + marker, bottom,
                                    std::max<qreal>(20, width - padding.left() - marker));
    box->rect = QRectF(x, y, width, bottom + padding.bottom() - y);
    return box;
}

qreal ListComponent::estimateHeight(const Node& node, const EditorStyle& style, qreal width) const
{
    // Takes off the marker column so that the estimate is made for the narrower space the text
    // really gets.
    return BlockComponent::estimateHeight(node, style, width - markerWidth());
}

BlockConfiguration listConfiguration(const QString& placeholder)
{
    BlockConfiguration configuration;
    configuration.placeholder = [placeholder](const Node&) { return placeholder; };
    configuration.padding = [](const Node&) { return QMarginsF(0, 2, 0, 2); };
    return configuration;
}

CheckboxBuilder standardCheckbox()
{
    CheckboxBuilder builder;
    builder.width = 26;
    builder.paint = [](QPainter& painter, const QRectF& area, const Node& node, const EditorStyle& style) {
        const qreal size = 14;
        // The square covers 2 to 16 of the marker area and is centred on its height, which leaves
        // 10 of the standard width of 26 before the text.
        const QRectF box(area.left() + 2, area.center().y() - size / 2, size, size);
        const bool checked = node.attribute(kChecked).isTrue();
        painter.setPen(QPen(style.cursorColor, 1.5));
        painter.setBrush(checked ? QBrush(style.cursorColor) : Qt::NoBrush);
        painter.drawRoundedRect(box, 2, 2);
        if (checked) {
            QPainterPath tick;
            tick.moveTo(box.left() + 3, box.center().y());
            tick.lineTo(box.left() + 6, box.bottom() - 3.5);
            tick.lineTo(box.right() - 3, box.top() + 3.5);
            painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(tick);
        }
    };
    return builder;
}

} // namespace velumo::kit::richtext
