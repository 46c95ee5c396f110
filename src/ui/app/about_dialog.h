#pragma once
// The About dialog of the application menu: the name, the version and the licences of the built-in fonts
// (a Linux desktop has no registry of licences to hand them to). Opens modeless-modal with open(), from the
// window of `context`, and deletes itself when closed.

class QWidget;

namespace velumo {

void showAboutDialog(QWidget* context);

} // namespace velumo
