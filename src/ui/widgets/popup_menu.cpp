#include "ui/widgets/popup_menu.h"

#include "ui/theme/app_theme.h"
#include "ui/theme/color_math.h"
#include "ui/theme/palette.h"
#include "ui/theme/palette_zone.h"
#include "ui/widgets/dialog_service.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/popup_p.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

namespace velumo {

namespace {

constexpr int kLabelPx = 13;
constexpr int kRowPadding = 16;
constexpr int kCheckSize = 15;
constexpr int kDividerHeight = 9;
constexpr int kMenuPadding = 6;
constexpr int kMinMenuWidth = 112;
constexpr int kMaxMenuWidth = 320;

QFont labelFont(const QWidget* widget)
{
    QFont font = widget->font();
    font.setPixelSize(kLabelPx);
    return font;
}

// One item row: label, optional check mark; highlighted under the pointer or by the keyboard.
class MenuRow : public QWidget {
public:
    MenuRow(const MenuEntry& entry, int height, std::function<void()> choose, QWidget* parent)
        : QWidget(parent), m_entry(entry), m_choose(std::move(choose))
    {
        setObjectName(entry.value);
        setFixedHeight(height);
        setMouseTracking(true);
        setAttribute(Qt::WA_Hover);
    }

    int naturalWidth() const
    {
        const int text = QFontMetrics(labelFont(this)).horizontalAdvance(m_entry.label);
        return kRowPadding * 2 + text + 2 + (m_entry.checked ? kCheckSize + 12 : 0);
    }

    void setHighlighted(bool on)
    {
        if (on != m_highlighted) {
            m_highlighted = on;
            update();
        }
    }
    bool isHighlighted() const { return m_highlighted; }
    void choose() { m_choose(); }

    std::function<void(MenuRow*)> onHover;

protected:
    void enterEvent(QEvent*) override
    {
        if (onHover)
            onHover(this);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->pos()))
            m_choose();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const Palette& palette = *Palette::of(this);
        if (m_highlighted) {
            const Theme* theme = Theme::of(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme ? theme->hoverColor : palette.hover);
            painter.drawRoundedRect(QRectF(rect()).adjusted(4, 1, -4, -1), 4, 4);
        }
        painter.setFont(labelFont(this));
        painter.setPen(m_entry.danger ? palette.accentOn(palette.raised) : palette.text);
        QRect text = rect().adjusted(kRowPadding, 0, -kRowPadding, 0);
        if (m_entry.checked) {
            const QRect check(text.right() - kCheckSize + 1, (height() - kCheckSize) / 2, kCheckSize, kCheckSize);
            paintIcon(painter, Icon::check, QRectF(check), palette.accent);
            text.setRight(check.left() - 12);
        }
        const QString shown = painter.fontMetrics().elidedText(m_entry.label, Qt::ElideRight, text.width());
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
    }

private:
    MenuEntry m_entry;
    std::function<void()> m_choose;
    bool m_highlighted = false;
};

class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(kDividerHeight); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(8, height() / 2, width() - 16, 1), Palette::of(this)->line);
    }
};

class PopupMenu : public PopupFrame, public Question {
public:
    PopupMenu(QWidget* parent, const QList<MenuEntry>& entries, int rowHeight, int minWidth, QPoint anchor)
        : PopupFrame(parent), m_entries(entries), m_anchor(anchor)
    {
        auto* layout = new QVBoxLayout(content());
        layout->setContentsMargins(0, kMenuPadding, 0, kMenuPadding);
        layout->setSpacing(0);
        m_minWidth = std::max(minWidth, kMinMenuWidth);
        for (const MenuEntry& entry : entries) {
            switch (entry.kind) {
            case MenuEntry::Kind::divider:
                layout->addWidget(new Divider(content()));
                break;
            case MenuEntry::Kind::custom: {
                QWidget* custom = entry.build(content(), [this](const QString& value) { choose(value); });
                layout->addWidget(custom);
                m_customs.append(custom);
                break;
            }
            case MenuEntry::Kind::item: {
                const QString value = entry.value;
                auto* row = new MenuRow(entry, rowHeight, [this, value] { choose(value); }, content());
                row->onHover = [this](MenuRow* hovered) { highlight(m_rows.indexOf(hovered)); };
                m_rows.append(row);
                layout->addWidget(row);
                break;
            }
            }
        }
    }

    QuestionInfo info() const override
    {
        QuestionInfo info;
        info.kind = QuestionKind::menu;
        for (const MenuEntry& entry : m_entries) {
            if (entry.kind == MenuEntry::Kind::item)
                info.choices.append(entry.value);
            else if (entry.kind == MenuEntry::Kind::custom)
                info.choices.append(entry.customValues);
        }
        return info;
    }

    void present() override
    {
        // Measured once the rows have their final fonts.
        ensurePolished();
        int natural = 0;
        for (MenuRow* row : m_rows) {
            row->ensurePolished();
            natural = std::max(natural, row->naturalWidth());
        }
        for (QWidget* custom : m_customs)
            natural = std::max(natural, custom->sizeHint().width());
        content()->setFixedWidth(std::max(m_minWidth, std::min(natural, kMaxMenuWidth)));
        popupAt(m_anchor);
    }

    void respond(const DialogAnswer& answer) override
    {
        if (answer) {
            for (const MenuEntry& entry : m_entries) {
                const bool byItem = entry.kind == MenuEntry::Kind::item && (entry.value == *answer || entry.label == *answer);
                if (byItem || (entry.kind == MenuEntry::Kind::custom && entry.customValues.contains(*answer))) {
                    choose(byItem ? entry.value : *answer);
                    return;
                }
            }
        }
        dismiss();
    }

protected:
    void closed() override { finish(std::nullopt); }

    void keyPressEvent(QKeyEvent* event) override
    {
        switch (event->key()) {
        case Qt::Key_Down:
            highlight(m_rows.isEmpty() ? -1 : (current() + 1) % m_rows.size());
            return;
        case Qt::Key_Up:
            highlight(m_rows.isEmpty() ? -1 : (current() <= 0 ? m_rows.size() - 1 : current() - 1));
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (current() >= 0)
                m_rows[current()]->choose();
            return;
        default:
            PopupFrame::keyPressEvent(event);
        }
    }

private:
    int current() const
    {
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            if (m_rows[i]->isHighlighted())
                return int(i);
        }
        return -1;
    }

    void highlight(qsizetype index)
    {
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            m_rows[i]->setHighlighted(i == index);
    }

    void choose(const QString& value)
    {
        finish(value);
        dismiss();
    }

    QList<MenuEntry> m_entries;
    QList<MenuRow*> m_rows;
    QList<QWidget*> m_customs;
    QPoint m_anchor;
    int m_minWidth = 0;
};

QCoro::Task<std::optional<QString>> showMenu(QWidget* context, QPoint anchor, QList<MenuEntry> entries, int rowHeight,
                                             int minWidth)
{
    QWidget* outer = PaletteZone::outer(context);
    auto* menu = new PopupMenu(outer, entries, rowHeight, minWidth, anchor);
    DialogService& dialogs = DialogService::of(context);
    co_return co_await dialogs.ask(menu, menu);
}

} // namespace

MenuEntry menuItem(QString value, QString label, bool danger)
{
    MenuEntry entry;
    entry.value = std::move(value);
    entry.label = std::move(label);
    entry.danger = danger;
    return entry;
}

MenuEntry menuDivider()
{
    MenuEntry entry;
    entry.kind = MenuEntry::Kind::divider;
    return entry;
}

MenuEntry menuCustom(std::function<QWidget*(QWidget* parent, MenuEntry::Choose choose)> build, QStringList values)
{
    MenuEntry entry;
    entry.kind = MenuEntry::Kind::custom;
    entry.build = std::move(build);
    entry.customValues = std::move(values);
    return entry;
}

QPoint popupMenuPosition(QPoint anchor, QSize size, QRect window)
{
    const auto fit = [](int value, int extent, int start, int length) {
        const int high = start + length - extent - 8;
        return std::max(start + 8, std::min(value, high));
    };
    return {fit(anchor.x(), size.width(), window.left(), window.width()),
            fit(anchor.y(), size.height(), window.top(), window.height())};
}

QCoro::Task<std::optional<QString>> showContextMenu(QWidget* context, QPoint position, QList<MenuEntry> entries)
{
    return showMenu(context, position, std::move(entries), 32, 0);
}

QCoro::Task<std::optional<QString>> showDropDown(QWidget* context, QRect anchor, QList<MenuEntry> entries,
                                                 DropDownOptions options)
{
    return showMenu(context, QPoint(anchor.left(), anchor.bottom() + 1), std::move(entries), options.rowHeight,
                    options.minWidth);
}

} // namespace velumo
