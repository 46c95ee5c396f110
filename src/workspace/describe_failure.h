#pragma once
// describeFailure: the user's text of any failure an operation stored, for the error banner and the
// welcome page, in the language of the given table: the framing words and the messages of failures worded in
// the tables (l10n/failure.h) are in that language, values such as paths are kept. Never fails: every object
// has a text. Pure function, usable from any thread.

#include "kit/error.h"

#include <QString>
#include <exception>

namespace velumo {

class L;

// The quick panel's global hotkey could not be registered (another program holds it, or the display
// server offers no key grabs). Carries the hotkey's label as shown in the menus.
class HotkeyRegisterFailure : public kit::Exception {
public:
    explicit HotkeyRegisterFailure(QString label) : kit::Exception(label), m_label(std::move(label)) {}
    QString typeName() const override { return QStringLiteral("HotkeyRegisterFailure"); }
    const QString& label() const { return m_label; }

private:
    QString m_label;
};

// The first match gives the text:
// - FolderExistsException: "A folder with this name already exists: " and its path;
// - HotkeyRegisterFailure: "Could not register " and its label, and where to choose another hotkey;
// - LibraryGoneFailure: the library's name and where its folder was, moved, renamed or deleted, then a line
//   for each unsaved text kept as the library closed (where it is, or that it could not be kept);
// - UnsavedTextKept: those lines alone;
// - TrashException: "Could not move it to the system trash: " and the host's message;
// - LibraryException or EditException: its message;
// - FormatError: "Library format error: " and its message;
// - a file-system failure: the operating system's reason in the table's language (what failed is left to the
//   words around the text), or its message when the tables have no words for its error number; ": " ("：" in
//   Chinese) and its path;
// - anything else: its text form (describeIn: a Failure's message in the table's language).
// All but the file-system failures are matched by exact type.
QString describeFailure(const std::exception& failure, const L& l);
// The same for a stored failure; a null pointer gives the empty text.
QString describeFailure(const std::exception_ptr& failure, const L& l);

} // namespace velumo
