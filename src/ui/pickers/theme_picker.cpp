/*
 * Builds the scrolling theme chooser from themePickerModel and turns taps into calls of
 * tapThemeSwatch, setFollowSystem and pickThemeSlot. The controls do not update the lists
 * themselves: a change goes to the controller, its appearance signal queues a rebuild, and rebuild
 * replaces the whole content from the settings. Because that deletes the widget just clicked,
 * swatch taps and the switch act on a later turn of the event loop. Swatches fit their names with
 * swatchName at paint time.
 */
#include "ui/pickers/theme_picker.h"

#include "l10n/l.h"
#include "platform/app_settings.h"
#include "ui/actions/actions.h"
#include "ui/pickers/picker_panel_p.h"
#include "ui/pickers/theme_picker_model.h"
#include "ui/pickers/toggle_switch_p.h"
#include "ui/theme/color_math.h"
#include "ui/theme/deco.h"
#include "ui/theme/palette.h"
#include "ui/theme/theme_name.h"
#include "ui/widgets/anchored_panel.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/hover_row.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/popup_menu.h"
#include "ui/widgets/scroll_bars.h"
#include "workspace/workspace_controller.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace velumo {

namespace {

constexpr int kPanelWidth = 432;
constexpr int kPadding = 14;
// A swatch's cell: the card with its ring (72 wide) centred over the room for the name, which takes the
// cell's whole width; the cells touch, the cards stay 8 apart as before.
constexpr int kCardWidth = 72;
constexpr int kGap = 8;
// 72 + 8 - 2 = 78, so five cells (390) fit into the 404 between the panel's paddings.
constexpr int kCellWidth = kCardWidth + kGap - 2;
constexpr int kCardLeft = (kCellWidth - kCardWidth) / 2;
constexpr int kNameTop = 56;
constexpr int kNameLines = 2;
constexpr int kNamePixels = 11;
constexpr int kSmallestNamePixels = 8;

// Blends each channel linearly: t = 0 gives `from`, t = 1 gives `to`. The alpha of both is dropped
// and the result is opaque. Keep t within 0 to 1, or a channel can leave the range QColor accepts.
QColor mix(const QColor& from, const QColor& to, double t)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t, from.greenF() + (to.greenF() - from.greenF()) * t,
                            from.blueF() + (to.blueF() - from.blueF()) * t);
}

// A miniature of one theme drawn from its own palette, with its name below.
class ThemeSwatch : public QWidget {
public:
    ThemeSwatch(const ThemeSwatchItem& item, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), m_item(item), m_palette(Palette::byId(item.id)), m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("swatch:") + item.id);
        setCursor(Qt::PointingHandCursor);
        // Room for two lines at 11 px is reserved whatever the name needs, so swatches with short
        // and long names are equally high and the grid rows stay even.
        setFixedSize(kCellWidth, kNameTop + kNameLines * nameLineHeight());
        setToolTip(plainTextToolTip(item.name));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A release outside the swatch does nothing. The timer's context is the parent content
        // widget, so a tap still waiting when a rebuild deletes that content is dropped with it.
        if (event->button() == Qt::LeftButton && rect().contains(event->pos()) && m_onTap) {
            // The tap may rebuild the picker and delete this swatch: run it after the event.
            QTimer::singleShot(0, parentWidget(), m_onTap);
        }
    }

    void paintEvent(QPaintEvent*) override
    {
        // Two palettes are at work: the ring and the name use the one on screen, the miniature the
        // one of the swatch's own theme.
        const Palette& screen = *Palette::of(this);
        const Palette& p = *m_palette;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.save();
        painter.translate(kCardLeft, 0);
        // Ring: 2 wide, around the card with 2 of padding.
        if (m_item.selected) {
            painter.setPen(QPen(screen.accent, 2));
            painter.setBrush(Qt::NoBrush);
            // The 2 wide pen is centred on this rectangle, so the ring covers 0 to 72 across and 0
            // to 52 down. Its inner edge at 2 leaves 2 free before the card, which starts at 4.
            painter.drawRoundedRect(QRectF(1, 1, 70, 50), 10, 10);
        }
        const QRectF card(4, 4, 64, 44);
        painter.setPen(QPen(mix(p.surface, p.muted, 0.35), 1));
        painter.setBrush(p.surface);
        painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        painter.setPen(Qt::NoPen);
        const QRectF inside = card.adjusted(4, 6, -6, -6);
        painter.setBrush(p.sidebar ? p.sidebar->paper : p.paper);
        painter.drawRoundedRect(QRectF(inside.left(), inside.top(), 10, inside.height()), 2, 2);
        const double barsLeft = inside.left() + 16;
        // Three bars 3 high, 8 from top to top, take 2 * 8 + 3 = 19. The inside runs from 10 to
        // 42, so the first bar starts at 10 + (32 - 19) / 2 = 16.5.
        const double barsTop = inside.top() + (inside.height() - 19) / 2;
        const std::pair<double, QColor> bars[] = {{26, p.text}, {34, p.muted}, {12, p.accent}};
        for (int i = 0; i < 3; ++i) {
            painter.setBrush(bars[i].second);
            painter.drawRoundedRect(QRectF(barsLeft, barsTop + i * 8, bars[i].first, 3), 2, 2);
        }
        // Undoes the shift by kCardLeft, as the name is centred in the whole cell and not in the
        // card.
        painter.restore();
        const SwatchName name = swatchName(m_item.name, font(), width());
        painter.setFont(name.font);
        painter.setPen(m_item.selected ? screen.text : screen.textSecondary);
        const int lineHeight = nameLineHeight();
        for (int line = 0; line < name.lines.size(); ++line)
            painter.drawText(QRect(0, kNameTop + line * lineHeight, width(), lineHeight),
                             Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, name.lines.at(line));
    }

private:
    // Measured at 11 px even when the name is drawn smaller, so the line spacing in paintEvent
    // matches the height fixed in the constructor.
    int nameLineHeight() const
    {
        QFont font = this->font();
        font.setPixelSize(kNamePixels);
        return QFontMetrics(font).height();
    }

    ThemeSwatchItem m_item;
    PalettePtr m_palette;
    std::function<void()> m_onTap;
};

// The picker's content; rebuilt in place whenever the appearance changes.
class ThemePickerPanel : public PickerPanel {
public:
    ThemePickerPanel(WorkspaceController& controller, QWidget* parent)
        : PickerPanel(&frameLook, parent), m_controller(controller)
    {
        setObjectName(QStringLiteral("themePicker"));
        setFixedWidth(kPanelWidth);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
        m_scroll = new QScrollArea(this);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setWidgetResizable(true);
        m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        themeScrollBars(m_scroll);
        layout->addWidget(m_scroll);
        // The panel is the context of both the connection and the timer, so a rebuild still queued
        // when the picker is destroyed does not run.
        connect(&controller, &WorkspaceController::appearance, this, [this] {
            // After the window has taken up the new theme.
            QTimer::singleShot(0, this, [this] { rebuild(); });
        });
        rebuild();
    }

    // Static, so it can be handed to the base class before this object is built. A hard-edged deco
    // gets its border in the text colour instead of the line colour.
    static PickerFrameLook frameLook(const QWidget* self)
    {
        const Palette& palette = *Palette::of(self);
        const Deco deco = Deco::forPalette(palette);
        return {deco.r(12), deco.borderWidth, palette.raised, deco.hardEdges ? palette.text : palette.line,
                deco.popupShadow(palette)};
    }

private:
    void rebuild()
    {
        const L& l = L::of(*this);
        const Palette& screen = *Palette::of(this);
        const ThemePickerModel model = themePickerModel(m_controller.settings(), l);

        // Has no parent until setWidget adopts it below; the strings and the palette are therefore
        // looked up on the panel and passed to the helpers.
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        addGroup(column, l.themePickerLight(), model.light, screen);
        column->addSpacing(12);
        addGroup(column, l.themePickerDark(), model.dark, screen);
        column->addSpacing(12);
        auto* divider = new QWidget(content);
        divider->setFixedHeight(1);
        divider->setAutoFillBackground(true);
        QPalette dividerColors = divider->palette();
        dividerColors.setColor(QPalette::Window, screen.line);
        divider->setPalette(dividerColors);
        column->addWidget(divider);
        column->addSpacing(10);

        auto* followLine = new QHBoxLayout;
        QLabel* followText = plainLabel(l.themeFollowSystem(), content, {.pixelSize = 13, .color = screen.text});
        followLine->addWidget(followText, 1);
        auto* follow = new ToggleSwitch(content);
        follow->setObjectName(QStringLiteral("followSystem"));
        follow->setChecked(model.follow);
        connect(follow, &ToggleSwitch::clicked, this, [this, follow](bool on) {
            // The id is read now, while the switch exists and before the theme changes. The timer
            // hangs on the controller and captures nothing of the panel, so the change still goes
            // through if the picker closes first.
            const QString onScreen = Palette::of(follow)->id;
            QTimer::singleShot(0, &m_controller, [controller = &m_controller, on, onScreen] {
                setFollowSystem(*controller, on, onScreen);
            });
        });
        followLine->addWidget(follow);
        column->addLayout(followLine);

        for (const ThemeSlotItem& slot : model.slotRows) {
            column->addSpacing(6);
            column->addWidget(slotRow(slot, l, screen, content));
        }
        column->addStretch(1);

        // takeWidget gives back the old content with its ownership, or null on the first build,
        // which delete accepts. The old swatches, switch and slot rows end here, so keep no
        // pointers to them across a rebuild.
        delete m_scroll->takeWidget();
        m_scroll->setWidget(content);
        // The panel takes the content's height, up to the window's height less 80.
        content->adjustSize();
        // A panel that is its own window, or has no popup around it, is practically uncapped. In a
        // popup over a window 600 high the limit is 520: content of 572 wants 572 + 28 = 600, gets
        // 520 and scrolls. The minimum of 120 wins even over a smaller limit.
        const int limit = window() && window() != this ? parentWindowHeight() - 80 : 10000;
        const int wanted = content->sizeHint().height() + 2 * kPadding;
        setFixedHeight(std::max(120, std::min(wanted, limit)));
    }

    // The popup's own height would say nothing about the room available, so the window of the
    // popup's parent is measured; a popup without a parent falls back to its own height.
    int parentWindowHeight() const
    {
        const QWidget* holder = window();
        return holder->parentWidget() ? holder->parentWidget()->window()->height() : holder->height();
    }

    void addGroup(QVBoxLayout* column, const QString& title, const QList<ThemeSwatchItem>& items, const Palette& screen)
    {
        QLabel* header = plainLabel(title, column->parentWidget(), {.pixelSize = 11, .color = screen.muted});
        QFont font = header->font();
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
        header->setFont(font);
        column->addWidget(header);
        column->addSpacing(8);
        auto* grid = new QGridLayout;
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(0);
        grid->setVerticalSpacing(kGap);
        // 404 / 78 gives 5 columns, so item 7 lands in row 1, column 2, and 13 items take three
        // rows.
        const int columns = (kPanelWidth - 2 * kPadding) / kCellWidth;
        for (int i = 0; i < items.size(); ++i) {
            const QString id = items.at(i).id;
            auto* swatch = new ThemeSwatch(items.at(i), [controller = &m_controller, id] { tapThemeSwatch(*controller, id); },
                                           column->parentWidget());
            grid->addWidget(swatch, i / columns, i % columns);
        }
        // The empty column after the last one takes the leftover width; without it the grid would
        // spread the cells apart.
        grid->setColumnStretch(columns, 1);
        column->addLayout(grid);
    }

    QWidget* slotRow(const ThemeSlotItem& slot, const L& l, const Palette& screen, QWidget* parent)
    {
        auto* line = new QWidget(parent);
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        QLabel* label = plainLabel(slot.label, line, {.pixelSize = 12, .color = screen.textSecondary});
        layout->addWidget(label, 1);

        auto* choice = new QWidget;
        auto* choiceLine = new QHBoxLayout(choice);
        choiceLine->setContentsMargins(0, 0, 0, 0);
        choiceLine->setSpacing(6);
        auto* square = new QWidget(choice);
        square->setFixedSize(10, 10);
        const PalettePtr shown = Palette::byId(slot.current);
        square->setStyleSheet(QStringLiteral("background: %1; border: 1px solid %2; border-radius: 3px;")
                                  .arg(shown->surface.name(), shown->line.name()));
        choiceLine->addWidget(square);
        QLabel* name = plainLabel(themeName(l, slot.current) + QStringLiteral(" ▾"), choice, {.pixelSize = 12, .color = screen.text});
        choiceLine->addWidget(name);

        auto* row = new HoverRow(choice, line);
        row->setObjectName(slot.dark ? QStringLiteral("themeSlot:dark") : QStringLiteral("themeSlot:light"));
        row->setPadding(QMargins(8, 3, 8, 3));
        row->setRadius(6);
        row->setCursor(Qt::PointingHandCursor);
        layout->addWidget(row);
        // The slot is captured by copy, since the model it belongs to is gone once rebuild
        // returns.
        connect(row, &HoverRow::tapped, this, [this, row, slot] {
            QList<MenuEntry> entries;
            const L& l = L::of(*row);
            for (const QString& id : slot.options)
                entries << menuItem(id, themeName(l, id));
            const QPoint at = row->mapToGlobal(row->rect().bottomLeft());
            startAction(m_controller, pick(row, at, entries, slot.dark));
        });
        return line;
    }

    QCoro::Task<> pick(QWidget* row, QPoint at, QList<MenuEntry> entries, bool dark)
    {
        // The picker can be deleted while the menu is open. The guard is taken before the wait,
        // and a choice that arrives after the panel is gone is dropped, because the controller is
        // reached through the panel.
        QPointer<ThemePickerPanel> self(this);
        const std::optional<QString> chosen = co_await showContextMenu(row, at, std::move(entries));
        if (chosen && self)
            pickThemeSlot(self->m_controller, dark, *chosen);
    }

    // Held by reference, so the controller must outlive the panel.
    WorkspaceController& m_controller;
    QScrollArea* m_scroll;
};

} // namespace

SwatchName swatchName(const QString& name, const QFont& base, int width)
{
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    SwatchName shown{base, {}};
    // Tries 11, 10, 9 and 8 px and returns the first size at which the wrapped name has at most
    // two lines, none wider than `width`. With a width of 78, a single word measuring 85 at 11 px
    // fails there; if it measures 77 at 10 px, that size is returned.
    for (int pixels = kNamePixels; pixels >= kSmallestNamePixels; --pixels) {
        shown.font.setPixelSize(pixels);
        const QFontMetricsF metrics(shown.font);
        // Words go on the first line while they fit, the rest on the second.
        shown.lines = QStringList(QString());
        // Filling starts from one empty line, so last() is valid from the first word on, and an
        // empty name returns one empty line at 11 px.
        for (const QString& word : words) {
            const QString longer = shown.lines.last().isEmpty() ? word : shown.lines.last() + QLatin1Char(' ') + word;
            // A word too wide for the box still goes on an empty line; otherwise a blank line
            // would be left above it. The check below then rejects this size.
            if (metrics.horizontalAdvance(longer) <= width || shown.lines.last().isEmpty())
                shown.lines.last() = longer;
            else
                shown.lines.append(word);
        }
        const bool fits = std::all_of(shown.lines.cbegin(), shown.lines.cend(),
                                      [&](const QString& line) { return metrics.horizontalAdvance(line) <= width; });
        if (fits && shown.lines.size() <= kNameLines)
            return shown;
    }
    // No size fitted: the 8 px attempt is returned as it stands, with a line that is too wide or
    // more than two lines.
    return shown;
}

QWidget* createThemePicker(WorkspaceController& controller, QWidget* parent)
{
    return new ThemePickerPanel(controller, parent);
}

QCoro::Task<> showThemePicker(QWidget* anchor, WorkspaceController& controller)
{
    // The builder stays in this coroutine's frame until the wait ends, and it refers to the
    // controller, which must live as long. The close callback is ignored, so choosing a theme does
    // not close the picker.
    const PanelBuilder build = [&controller](QWidget* parent, PanelClose) { return createThemePicker(controller, parent); };
    co_await showAnchoredPanel(anchor, build, true);
}

} // namespace velumo
