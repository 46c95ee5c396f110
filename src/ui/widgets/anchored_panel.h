#pragma once
// showAnchoredPanel: a floating panel beside a control (the theme, font and colour pickers, …) on a
// dismissible layer: a click outside or Escape closes it without a value. The panel fades in over 150 ms,
// takes its own size up to the window's, and is placed by anchoredPanelPosition. Like dialogs and menus it
// takes its window's language and palette, also when its anchor lies in a re-themed area such as the
// sidebar. UI thread only; never fails.

#include <QCoro/QCoroTask>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QVariant>
#include <functional>
#include <optional>

class QWidget;

namespace velumo {

// Where a panel of size `panel` goes in a window of size `window` for an anchor rectangle given in window
// coordinates. Below (default): left edge at the anchor's left, top 4 below the anchor's bottom. Above:
// right edge at the anchor's right, bottom 8 above the anchor's top. Each coordinate is then kept 8 px
// inside the window; a panel larger than the window less 16 px along an axis is pinned 8 px from the
// window's left or top edge on that axis.
QPoint anchoredPanelPosition(const QRect& anchor, const QSize& panel, const QSize& window, bool above);

// Closes the panel with a value.
using PanelClose = std::function<void(const QVariant& value)>;
// Builds the panel's content as a child of `parent`, which already lies in the anchor's window (outside its
// palette zones), so that L::of and Palette::of answer the window's language and palette from the first
// build; `close` ends the panel with a value. The panel owns the widget.
using PanelBuilder = std::function<QWidget*(QWidget* parent, PanelClose close)>;

// Shows the panel built by `builder` beside `anchor`; answers the value it was closed with, or none when
// it was dismissed (or the anchor's window went away).
QCoro::Task<std::optional<QVariant>> showAnchoredPanel(QWidget* anchor, PanelBuilder builder, bool above = false);

} // namespace velumo
