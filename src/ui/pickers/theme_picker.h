#pragma once
// ThemePicker: the panel that shows every theme as a small swatch, light ones and dark ones, and a switch
// to follow the platform's light or dark mode with a theme chosen for each mode. It shows
// themePickerModel of the controller's settings and rebuilds whenever the controller announces
// `appearance`, so the panel stays open and shows each change at once.
// Keys: "swatch:<id>", "followSystem", "themeSlot:light", "themeSlot:dark". UI thread only.

#include <QCoro/QCoroTask>
#include <QFont>
#include <QStringList>

class QWidget;

namespace velumo {

class WorkspaceController;

// Opens the picker above `anchor` (its right edge at the anchor's right); completes when it closes (a
// click outside it).
QCoro::Task<> showThemePicker(QWidget* anchor, WorkspaceController& controller);

// The panel itself (what showThemePicker shows), for tests and screenshots.
QWidget* createThemePicker(WorkspaceController& controller, QWidget* parent = nullptr);

// A theme's name as its swatch shows it, whole, in a box `width` wide: one line at 11 px, or two lines broken
// between words; smaller only where a word alone is wider than the box.
struct SwatchName {
    QFont font;
    QStringList lines;
};
SwatchName swatchName(const QString& name, const QFont& base, int width);

} // namespace velumo
