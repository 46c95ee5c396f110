/*
 * Shows the font list in a popup panel and passes clicks on to the controller and the font
 * library. The panel keeps no font state: rebuild asks fontPickerItems for the current list and
 * makes fresh widgets from it. A click starts a choice, a delete or a refresh without touching the
 * rows; the change comes back as a signal from the controller or the library, which queues one
 * rebuild. showFontPicker starts a catalogue refresh, opens the panel and waits until it closes.
 */
#include "ui/pickers/font_picker.h"

#include "kit/async/spawn.h"
#include "l10n/l.h"
#include "platform/font_library.h"
#include "ui/actions/actions.h"
#include "ui/pickers/font_picker_model.h"
#include "ui/pickers/picker_panel_p.h"
#include "ui/theme/palette.h"
#include "ui/widgets/anchored_panel.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/hover_row.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/scroll_bars.h"
#include "workspace/workspace_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace velumo {

namespace {

constexpr int kPanelWidth = 300;

// The window the picker opened over. The picker is a popup that closes, with its rows, as soon as a
// question takes the focus: questions open from the window beneath it.
QWidget* windowBeneath(QWidget* inside)
{
    // Climbs from popup to popup through the parent widgets. A picker opened from a button in the
    // main window yields the main window; a popup without a parent is returned itself, so the
    // result is not null.
    QWidget* window = inside->window();
    while (window->windowType() == Qt::Popup && window->parentWidget())
        window = window->parentWidget()->window();
    return window;
}

// Asks before deleting a downloaded font; a failing delete is not reported (the row simply stays).
QCoro::Task<> deleteFont(QWidget* window, WorkspaceController* controller, FontPickerItem item)
{
    // The controller may be destroyed while the question is open, so it is tested again after the
    // wait. The item is a by-value parameter and lives in the coroutine, whatever happens to the
    // row it came from.
    QPointer<WorkspaceController> guard(controller);
    const L& l = L::of(*window);
    const QString title = l.deleteFontTitle();
    const QString message = l.deleteFontMessage(item.text, item.sizeText);
    const QString confirmLabel = l.deleteAction();
    const bool confirmed = co_await confirmDialog(window, title, message, confirmLabel);
    if (!confirmed || !guard)
        co_return;
    // Not awaited: this coroutine ends without the outcome of the removal.
    kit::spawn(guard->fonts().remove(item.fontId));
}

// All rows are thrown away and rebuilt on each change, so no pointer to a row may be kept across a
// rebuild. What carries over is the scroll position, which rebuild saves and restores.
class FontPickerPanel : public PickerPanel {
public:
    FontPickerPanel(WorkspaceController& controller, QWidget* parent)
        : PickerPanel(&frameLook, parent), m_controller(controller)
    {
        setObjectName(QStringLiteral("fontPicker"));
        setFixedWidth(kPanelWidth);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(6, 8, 6, 8);
        layout->setSpacing(6);
        m_scroll = new QScrollArea(this);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setWidgetResizable(true);
        themeScrollBars(m_scroll);
        // The selectors reach the scroll area and the content widget inside its viewport, so the
        // panel's own background shows through. The rows lie one level deeper and are not matched,
        // which leaves their fills alone.
        m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        layout->addWidget(m_scroll, 1);
        m_footer = plainLabel(QString(), this, {.pixelSize = 11, .color = Palette::of(this)->muted});
        m_footer->setContentsMargins(8, 0, 8, 0);
        m_footer->setWordWrap(true);
        layout->addWidget(m_footer);
        // Rebuilding deletes the rows, and the signal may come from the handler of a click on one
        // of them, so the work waits for the event loop. Three signals in one turn lead to a
        // single rebuild.
        const auto later = [this] {
            if (m_queued)
                return;
            m_queued = true;
            QTimer::singleShot(0, this, [this] {
                // Cleared before the rebuild, so a change announced while it runs queues another
                // one instead of being lost.
                m_queued = false;
                rebuild();
            });
        };
        connect(&controller, &WorkspaceController::appearance, this, later);
        connect(&controller.fonts(), &FontLibrary::changed, this, later);
        // Runs after the connections are made, since it starts preview loads whose changes have to
        // be heard.
        rebuild();
    }

    // Static, so it can be handed to the base constructor as a plain function; the widget whose
    // palette counts comes in as the argument.
    static PickerFrameLook frameLook(const QWidget* self)
    {
        const Palette& palette = *Palette::of(self);
        return {12, 1, palette.raised, palette.line,
                {BoxShadow{QColor::fromRgbF(0, 0, 0, palette.isDark ? 0.45 : 0.14), QPointF(0, 8), 24}}};
    }

private:
    void rebuild()
    {
        const L& l = L::of(*this);
        const Palette& palette = *Palette::of(this);
        FontLibrary& fonts = m_controller.fonts();
        const int scrollPosition = m_scroll->verticalScrollBar()->value();

        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(1);
        for (const FontPickerItem& item : fontPickerItems(m_controller.settings(), fonts, l)) {
            switch (item.kind) {
            case FontPickerItem::Kind::heading: {
                // The gap separates a heading from the group above it, so the first heading gets
                // none.
                if (column->count() > 0)
                    column->addSpacing(8);
                QLabel* heading = plainLabel(item.text, content, {.pixelSize = 11, .color = palette.muted});
                heading->setContentsMargins(8, 2, 8, 2);
                column->addWidget(heading);
                break;
            }
            case FontPickerItem::Kind::row:
                if (!item.fontId.isEmpty()) {
                    if (const auto info = fonts.byId(item.fontId))
                        kit::spawn([](FontLibrary* library, FontInfo font) -> QCoro::Task<> {
                            co_await library->ensurePreview(std::move(font));
                        }(&fonts, *info));
                }
                column->addWidget(row(item, l, palette, content));
                break;
            case FontPickerItem::Kind::offline:
                column->addWidget(offlineNotice(item, l, palette, content));
                break;
            }
        }
        // Takes up the spare height when the list is shorter than the viewport, so the rows stay
        // together at the top.
        column->addStretch(1);
        // takeWidget hands the old content back to the caller, who must delete it. On the first
        // run it returns null, which delete accepts.
        delete m_scroll->takeWidget();
        m_scroll->setWidget(content);
        m_footer->setText(l.fontPickerFooter());

        content->adjustSize();
        const QWidget* holder = window();
        // The limit follows the window that the popup belongs to; 800 stands in when there is
        // none.
        const int windowHeight = holder->parentWidget() ? holder->parentWidget()->window()->height() : 800;
        const int wanted = content->sizeHint().height() + m_footer->sizeHint().height() + 30;
        // With a window 1000 high the limit is 700: a wanted height of 560 is kept and 900 becomes
        // 700. The lower bound is applied last, so a window 200 high gives 160 although its limit
        // is 140.
        setFixedHeight(std::max(160, std::min(wanted, int(windowHeight * 0.7))));
        // The new content starts at the top. The scroll bar clamps the value to its range, so an
        // old position beyond a shorter list is cut back.
        m_scroll->verticalScrollBar()->setValue(scrollPosition);
    }

    QWidget* row(const FontPickerItem& item, const L& l, const Palette& palette, QWidget* parent)
    {
        // A selected row is filled with the highlight: its marks take the selection ink where the theme has one.
        const PalettePtr ink = item.selected ? palette.onSel() : palette.self();
        // The fill on which the status text is drawn; accentOn needs it to pick the accent for
        // that ground.
        const QColor ground = item.selected ? palette.highlight : palette.raised;
        auto* inside = new QWidget;
        auto* line = new QHBoxLayout(inside);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        auto* check = new IconView(Icon::check, 14, inside);
        // An empty space of the same width keeps unselected names aligned.
        check->setColor(item.selected ? ink->accent : QColor(Qt::transparent));
        line->addWidget(check);

        // Names come from the font server: plain text, never markup.
        auto* name = new ElidedLabel(item.text, 14, inside);
        if (!item.family.isEmpty()) {
            QFont font = name->font();
            // The second family supplies characters that the first lacks, such as Chinese ones in
            // a Latin font. Rows with an empty family keep the interface font.
            font.setFamilies({item.family, QStringLiteral("PingFang SC")});
            font.setPixelSize(14);
            name->setFont(font);
        }
        // The stretch gives the name all spare width, which pushes the status and the delete
        // button to the right edge.
        line->addWidget(name, 1);
        if (!item.status.isEmpty()) {
            QLabel* status = plainLabel(item.status, inside,
                                        {.pixelSize = 11,
                                         .color = item.statusTone == FontPickerItem::Tone::accent ? ink->accentOn(ground) : ink->muted});
            status->setObjectName(item.key + QStringLiteral(":status"));
            line->addWidget(status);
        }
        if (item.deletable) {
            auto* remove = new HoverRow(new IconView(Icon::close, 12, nullptr));
            remove->setObjectName(item.key + QStringLiteral(":delete"));
            remove->setPadding(QMargins(3, 3, 3, 3));
            remove->setRadius(4);
            remove->setToolTip(l.deleteDownloadedFont());
            // The item is copied, since the list it came from is gone by the time of a click. The
            // window is looked up at the click, before the question can close the popup and its
            // rows.
            connect(remove, &HoverRow::tapped, this, [this, remove, item] {
                startAction(m_controller, deleteFont(windowBeneath(remove), &m_controller, item));
            });
            line->addWidget(remove);
        }

        // Parented to the content widget, so the row is deleted with it at the next rebuild.
        auto* hover = new HoverRow(inside, parent);
        hover->setObjectName(item.key);
        hover->setPadding(QMargins(8, 6, 8, 6));
        hover->setSelected(item.selected);
        hover->setCursor(Qt::PointingHandCursor);
        connect(hover, &HoverRow::tapped, this, [this, item] { startAction(m_controller, chooseFontItem(m_controller, item)); });
        return hover;
    }

    QWidget* offlineNotice(const FontPickerItem& item, const L& l, const Palette& palette, QWidget* parent)
    {
        auto* box = new QWidget(parent);
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(8, 6, 8, 6);
        QLabel* text = plainLabel(item.text, box, {.pixelSize = 12, .color = palette.muted});
        text->setWordWrap(true);
        line->addWidget(text, 1);
        auto* retry = new HoverRow(plainLabel(l.retry(), nullptr, {.pixelSize = 12, .color = palette.accentOn(palette.raised)}), box);
        retry->setObjectName(item.key);
        retry->setPadding(QMargins(8, 3, 8, 3));
        retry->setCursor(Qt::PointingHandCursor);
        connect(retry, &HoverRow::tapped, this, [this] {
            // As with the previews, the pointer is passed as a parameter because the lambda does
            // not outlive the statement. The notice disappears when a later rebuild finds a
            // manifest.
            kit::spawn([](FontLibrary* fonts) -> QCoro::Task<> { co_await fonts->refresh(); }(&m_controller.fonts()));
        });
        line->addWidget(retry);
        return box;
    }

    WorkspaceController& m_controller;
    QScrollArea* m_scroll;
    QLabel* m_footer;
    // True from the first change announced until the queued rebuild starts.
    bool m_queued = false;
};

} // namespace

QWidget* createFontPicker(WorkspaceController& controller, QWidget* parent)
{
    return new FontPickerPanel(controller, parent);
}

QCoro::Task<> showFontPicker(QWidget* anchor, WorkspaceController& controller)
{
    kit::spawn([](FontLibrary* fonts) -> QCoro::Task<> { co_await fonts->refresh(); }(&controller.fonts()));
    // The closing callback is ignored, so choosing a font does not close the panel. The reference
    // to the controller is used when the panel is built and by the panel afterwards, so the
    // controller has to outlive it.
    const PanelBuilder build = [&controller](QWidget* parent, PanelClose) { return createFontPicker(controller, parent); };
    co_await showAnchoredPanel(anchor, build, true);
}

} // namespace velumo
