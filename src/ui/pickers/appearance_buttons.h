#pragma once
// AppearanceButtons: the row of three small buttons that change the look of the application — the theme
// button (opens the theme picker), the body font button (opens the font picker) and the interface language
// button (opens the language menu). The welcome page shows it at the right of its top strip and the
// sidebar at its bottom: each creates it with createAppearanceButtons. Tooltips name the theme on screen,
// the body font and the language; they follow every `appearance` change and font catalogue change.
// Keys: "themeButton", "bodyFontButton", "languageButton". UI thread only.

class QWidget;

namespace velumo {

class WorkspaceController;

// The row, as narrow as its content. The controller must outlive it.
QWidget* createAppearanceButtons(WorkspaceController& controller, QWidget* parent = nullptr);

} // namespace velumo
