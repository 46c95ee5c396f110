#pragma once
// Tooltips that appear a fixed time after the pointer enters a control (toolbar buttons after 400 ms,
// colour swatches after 300 ms), with their text asked for when they appear. Replaces the control's own
// tooltip handling. UI thread only.

#include <QString>
#include <functional>

class QWidget;

namespace velumo {

// Shows text() over `widget` `delayMs` after the pointer entered it, until it leaves or presses.
void setDelayedToolTip(QWidget* widget, int delayMs, std::function<QString()> text);
// The text the widget's delayed tooltip would show now; empty without one.
QString delayedToolTipText(const QWidget* widget);

} // namespace velumo
