#pragma once
// The text block of a page card (the page list's cards, and the trash list's), painted by list delegates:
// the title (13 px, semi-bold, one line, optionally after a 14-px icon), 4 px, a two-line excerpt (12 px,
// line height 1.55), 4 px, and a line with the time (11 px, muted), the format badge and the folder.
// Every card reserves two excerpt lines, so cards have one height and lists can lay them out without
// reading any file. UI thread only.

#include "domain/page_format.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

class QListView;
class QPainter;
class QWidget;

namespace velumo {

struct Palette;

struct PageCardText {
    QString title;
    QString excerpt;
    QString time;
    std::optional<PageFormat> format;
    bool selected = false;
    QColor fill;       // the card's fill behind the text: a selected card's badge is in the accent where it reads on it
    QString folder;    // empty: not shown
    // Paints a leading icon before the title into the 14 × 14 box it is given; none without.
    std::function<void(QPainter& painter, const QRectF& box)> icon;
};

// The height of the text block with the interface font `base`.
double pageCardTextHeight(const QFont& base);

// Paints the text block into `box` with the colours of `palette` (the selection ink's palette for a marked
// row) and the fonts of `context`'s theme.
void paintPageCardText(QPainter& painter, const QRectF& box, const PageCardText& card, const Palette& palette,
                       const QWidget* context);

// The format badge: formatBadge(format) at 9.5 px in the code font inside a 1-px box with radius 3 and 4 px
// of horizontal padding; when selected, text and border in the accent (accentOn the card's `fill`), else
// muted text and a line-coloured border. Paints with its left edge at `left`, centred on `centreY`;
// answers its width.
double paintFormatBadge(QPainter& painter, double left, double centreY, const PageFormat& format, bool selected,
                        const QColor& fill, const Palette& palette, const QFont& mono);

// Sets up a list view whose cards are painted by its delegate: no focus, no selection or editing of its own,
// cards of one height scrolled by pixel, no frame or horizontal bar, hover tracked, the pane's background
// showing through, the theme's scroll bars.
void setUpCardList(QListView* view);

// The code font at `pixelSize` (the theme's monospace family and its fallbacks) for a widget's theme.
QFont codeFont(const QWidget* context, double pixelSize);

} // namespace velumo
