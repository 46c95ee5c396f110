#pragma once
// FontPicker: the panel in which the user chooses the body font and the code font and manages the fonts
// downloaded from the font server: the catalogue grouped by script, each name drawn in the font itself
// once its preview is loaded, the download size, progress and failures, and a delete button for
// downloaded fonts. It shows fontPickerItems of the controller and the font library and rebuilds whenever
// either announces a change; a download started here keeps running when the panel closes.
// Keys: the items' keys (font_picker_model.h), "<row key>:delete", "fontRetry". UI thread only.

#include <QCoro/QCoroTask>

class QWidget;

namespace velumo {

class WorkspaceController;

// Starts a refresh of the catalogue (not awaited) and opens the picker above `anchor`; completes when it
// closes (a click outside it).
QCoro::Task<> showFontPicker(QWidget* anchor, WorkspaceController& controller);

// The panel itself (what showFontPicker shows), for tests and screenshots.
QWidget* createFontPicker(WorkspaceController& controller, QWidget* parent = nullptr);

} // namespace velumo
