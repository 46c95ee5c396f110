#pragma once
// HoverRow: the clickable row of every list (folders, tags, views, pickers, welcome entries), with its
// hover tint, its selected look (fill, text or bookmark style) and the lifted card look of sheet themes.
//
// The look is a pure function of the palette and the row's flags (hoverRowLook), so list delegates paint
// exactly what the widget paints (paintHoverRow). The widget animates fill changes over 150 ms and the
// card over 200 ms (ease-out cubic). A marked row's content is wrapped in SelInk, so palettes with a
// selection ink redraw it in that ink. UI thread only; never fails.

#include "ui/theme/box_shadow.h"
#include "ui/theme/deco.h"

#include <QColor>
#include <QMargins>
#include <QWidget>

class QVariantAnimation;

namespace velumo {

struct Palette;
class SelInk;

// What a row draws.
struct HoverRowLook {
    bool marked = false;        // selected and the style is not `text`: content takes the selection ink
    // Flat look.
    QColor fill;                // highlight; hovered: highlight at alpha 0.5 (0.18 with a selection ink); else alpha 0
    bool bookmarkBar = false;   // a 3-px accent bar along the left edge (bookmark style, selected)
    // Card look (lifted).
    bool card = false;
    double lift = 0;            // pixels the card is raised
    double tilt = 0;            // rotation in radians about the card's centre
    QColor cardFill;            // the palette's surface
    QColor border;              // 1.5 px; accent at alpha 0.5 when selected, else alpha 0
    QList<BoxShadow> shadows;

    bool operator==(const HoverRowLook&) const = default;
};

// The look of a row. For the card, `cardAmount` is x of the card (1 selected, 0.4 hovered, 0 otherwise)
// and `selectedAmount` the share of the selected state (1 or 0); animations pass values in between.
HoverRowLook hoverRowLook(const Palette& palette, bool selected, bool hovered, SelectStyle style, bool lifted);
HoverRowLook cardLook(const Palette& palette, double cardAmount, double selectedAmount);

// The card tilt when selected: −0.6 degrees, computed with π as 3.14159.
inline constexpr double kCardTilt = -0.010471966666666666;

// Paints a row's decoration (fill and bar, or the card with its shadows) into `box`; `radius` is the flat
// look's corner radius already scaled by the theme (the card's radius is always 5).
void paintHoverRow(QPainter& painter, const QRectF& box, double radius, const HoverRowLook& look, const QColor& accent);

class HoverRow : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of child (may be null; see setChild).
    explicit HoverRow(QWidget* child = nullptr, QWidget* parent = nullptr);

    QWidget* child() const;
    // Replaces the content; the old one is deleted.
    void setChild(QWidget* child);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    SelectStyle selectStyle() const { return m_style; }
    void setSelectStyle(SelectStyle style);
    bool isLifted() const { return m_lifted; }
    void setLifted(bool lifted);
    // Padding inside the row's box (default none).
    void setPadding(const QMargins& padding);
    // Corner radius before the theme's scale (default 6).
    void setRadius(double radius);
    bool isHovered() const { return m_hovered; }

    // The look at the end of the running animations.
    HoverRowLook look() const;
    // The space a lifted row keeps around its card for the shadows.
    static QMargins cardShadowRoom();

Q_SIGNALS:
    // A primary click anywhere in the row (press and release inside it). A row nobody listens to lets
    // the click pass to its parent.
    void tapped();
    // A secondary press; `globalPos` is where to open a context menu.
    void secondaryTapped(QPoint globalPos);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // A row given a focus policy is reached with Tab: it then shows a ring in the accent, and Return, Enter
    // or Space tap it.
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void stateChanged();
    void updateMargins();

    SelInk* m_ink;
    bool m_selected = false;
    bool m_hovered = false;
    bool m_lifted = false;
    bool m_pressed = false;
    SelectStyle m_style = SelectStyle::fill;
    QMargins m_padding;
    double m_radius = 6;
    // Animation: the drawn state moves from the `from` values to the current target.
    QVariantAnimation* m_animation;
    QColor m_fromFill;
    double m_fromCard = 0;
    double m_fromSelected = 0;
    QColor m_shownFill;
    double m_shownCard = 0;
    double m_shownSelected = 0;
};

} // namespace velumo
