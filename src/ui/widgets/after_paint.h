#pragma once
// Running something once the frame that holds a widget's next paint is on the screen: the start-up's
// first-frame step and the quick panel's fade-in wait for it. UI thread only.

#include <functional>

class QWidget;

namespace velumo {

// Asks `widget` to repaint and calls `then` once, on the event-loop turn after its next paint (the paint
// is part of a frame that is flushed when the paint event has been handled). Nothing when the widget is
// destroyed first. A widget that is not shown paints only once it is.
void afterNextPaint(QWidget* widget, std::function<void()> then);

} // namespace velumo
