/*
 * Builds a row of three icon buttons whose clicks open the theme picker, the font picker and the
 * language menu. Each click starts a coroutine through startAction, and the choice goes to the
 * controller rather than being kept here. The way back is by signal: the controller or the font
 * library announces a change, and sync rewrites the tooltips from the current settings. Window
 * events that alter the palette or locale lead to the same sync, so the widget holds no copy of
 * the settings that could go stale.
 */
#include "ui/pickers/appearance_buttons.h"

#include "l10n/l.h"
#include "platform/font_library.h"
#include "ui/actions/actions.h"
#include "ui/pickers/appearance_labels.h"
#include "ui/pickers/font_picker.h"
#include "ui/pickers/theme_picker.h"
#include "ui/theme/deco.h"
#include "ui/theme/palette.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/hover_row.h"
#include "ui/widgets/popup_menu.h"
#include "workspace/workspace_controller.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

namespace velumo {

namespace {

enum class Glyph { palette, textFields, translate };

// A 15-px line icon in the palette's muted colour.
class GlyphView : public QWidget {
public:
    // The fixed size matches the drawing: the coordinates in paintEvent are pixels in a 15 by 15
    // square and do not scale with the widget.
    GlyphView(Glyph glyph, QWidget* parent = nullptr) : QWidget(parent), m_glyph(glyph) { setFixedSize(15, 15); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Read at each paint rather than stored, so a repaint is enough to pick up another theme's
        // colour.
        const QColor color = Palette::of(this)->muted;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(color, 1.3);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        switch (m_glyph) {
        case Glyph::palette: {
            // An artist's palette: a round board with a notch, a thumb hole and three paint dots.
            QPainterPath board;
            board.moveTo(7.5, 1.5);
            board.cubicTo(11.5, 1.5, 13.5, 4.2, 13.5, 7);
            board.cubicTo(13.5, 9.2, 11.8, 10, 10.4, 9.8);
            board.cubicTo(9, 9.6, 8.4, 10.6, 8.9, 11.7);
            board.cubicTo(9.5, 13, 8.6, 13.5, 7.5, 13.5);
            board.cubicTo(4, 13.5, 1.5, 10.8, 1.5, 7.5);
            board.cubicTo(1.5, 4.2, 4.2, 1.5, 7.5, 1.5);
            painter.drawPath(board);
            // The outline is stroked, the dots are filled. With the pen left on, its 1.3 width
            // would add 0.65 to each radius of 1.05 and make the dots 3.4 px across instead of
            // 2.1.
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            for (const QPointF& dot : {QPointF(4.6, 6.4), QPointF(7, 4.3), QPointF(10, 5.2)})
                painter.drawEllipse(dot, 1.05, 1.05);
            painter.drawEllipse(QPointF(4.9, 9.6), 1.05, 1.05);
            break;
        }
        case Glyph::textFields:
            // A large and a small "T".
            painter.drawLine(QPointF(1.5, 3), QPointF(9.5, 3));
            painter.drawLine(QPointF(5.5, 3), QPointF(5.5, 13));
            painter.drawLine(QPointF(8.5, 8), QPointF(13.5, 8));
            painter.drawLine(QPointF(11, 8), QPointF(11, 13));
            break;
        case Glyph::translate: {
            // "文" above left and "A" below right.
            painter.drawLine(QPointF(1.5, 3.5), QPointF(8, 3.5));
            painter.drawLine(QPointF(4.75, 1.5), QPointF(4.75, 3.5));
            painter.drawLine(QPointF(2.5, 4.5), QPointF(7, 9));
            painter.drawLine(QPointF(7, 4.5), QPointF(2, 9.5));
            painter.drawLine(QPointF(8, 13.5), QPointF(10.75, 6.5));
            painter.drawLine(QPointF(10.75, 6.5), QPointF(13.5, 13.5));
            painter.drawLine(QPointF(9, 11), QPointF(12.5, 11));
            break;
        }
        }
    }

private:
    Glyph m_glyph;
};

// Keeps only pointers to its three buttons and a reference to the controller, which therefore has
// to stay alive as long as the row does.
class AppearanceButtons : public QWidget {
public:
    AppearanceButtons(WorkspaceController& controller, QWidget* parent) : QWidget(parent), m_controller(controller)
    {
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(2);
        m_theme = button(QStringLiteral("themeButton"), Glyph::palette);
        m_body = button(QStringLiteral("bodyFontButton"), Glyph::textFields);
        // Created last on purpose of the guard in sync: once m_language is set, the other two
        // buttons exist as well.
        m_language = button(QStringLiteral("languageButton"), Glyph::translate);
        for (HoverRow* row : {m_theme, m_body, m_language})
            line->addWidget(row);
        // Holds the row at its size hint, so a surrounding layout gives spare space to its
        // neighbours and not to the buttons.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

        connect(m_theme, &HoverRow::tapped, this, [this] { startAction(m_controller, showThemePicker(m_theme, m_controller)); });
        connect(m_body, &HoverRow::tapped, this, [this] { startAction(m_controller, showFontPicker(m_body, m_controller)); });
        connect(m_language, &HoverRow::tapped, this, [this] { startAction(m_controller, chooseLanguage()); });

        // Waits for the next turn of the event loop, when the code that emitted the signal has
        // returned. With this as the timer's context, the call is dropped if the row is destroyed
        // first. Every signal queues its own sync, which only sets tooltips again.
        const auto later = [this] { QTimer::singleShot(0, this, [this] { sync(); }); };
        connect(&controller, &WorkspaceController::appearance, this, later);
        connect(&controller.fonts(), &FontLibrary::changed, this, later);
        sync();
    }

protected:
    bool event(QEvent* event) override
    {
        // The theme on screen, and so the theme button's tooltip, changes with the window's theme.
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LocaleChange || event->type() == QEvent::Show)
            sync();
        return QWidget::event(event);
    }

private:
    HoverRow* button(const QString& key, Glyph glyph)
    {
        auto* row = new HoverRow(new GlyphView(glyph), this);
        row->setObjectName(key);
        row->setPadding(QMargins(5, 5, 5, 5));
        row->setRadius(5);
        row->setCursor(Qt::PointingHandCursor);
        return row;
    }

    void sync()
    {
        // An event can reach the widget while the constructor is still creating the buttons; the
        // sync at the constructor's end covers what is skipped here.
        if (!m_language)
            return;
        const L& l = L::of(*this);
        m_theme->setToolTip(plainTextToolTip(themeButtonTip(Palette::of(m_theme)->id, l)));
        m_body->setToolTip(plainTextToolTip(bodyFontButtonTip(m_controller.settings(), m_controller.fonts(), l)));
        m_language->setToolTip(plainTextToolTip(languageButtonTip(m_controller.settings(), l)));
    }

    QCoro::Task<> chooseLanguage()
    {
        // The row may be destroyed while the menu is open. Everything read from this is fetched
        // before the wait, and after it self is tested before m_controller is touched.
        QPointer<AppearanceButtons> self(this);
        const L& l = L::of(*m_language);
        const QPoint at = m_language->mapToGlobal(QPoint(0, 0));
        const QList<MenuEntry> entries = languageMenu(m_controller.settings().language(), l);
        const std::optional<QString> chosen = co_await showContextMenu(m_language, at, entries);
        // An empty result means that nothing was picked, and the setting stays as it is. Otherwise
        // the string is the value of a languageMenu entry, such as "zh", not its label.
        if (chosen && self)
            m_controller.setLanguage(*chosen);
    }

    WorkspaceController& m_controller;
    HoverRow* m_theme = nullptr;
    HoverRow* m_body = nullptr;
    HoverRow* m_language = nullptr;
};

} // namespace

QWidget* createAppearanceButtons(WorkspaceController& controller, QWidget* parent)
{
    // Qt deletes the row with its parent; with a null parent the caller owns it.
    return new AppearanceButtons(controller, parent);
}

} // namespace velumo
