#pragma once
// The per-engine services that any widget of an engine's windows reaches: its PlatformServices (the way
// to the host program). Start-up attaches them to the engine's root window; a widget finds them through
// its parents (across its dialogs and popups) up to that root. The dialog service is found the same way
// (DialogService::of). UI thread only.

class QWidget;

namespace velumo {

class PlatformServices;

// Gives `root` (the engine's top-most window) its platform services; the root takes ownership and
// replaces services attached before.
void attachPlatform(QWidget* root, PlatformServices* services);

// The platform services of the engine that `context` belongs to. Without attached services (tests of a
// single widget), services without a host are created on the top-most widget: their calls are answered
// "not implemented".
PlatformServices& platformOf(const QWidget* context);

} // namespace velumo
