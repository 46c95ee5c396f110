#pragma once
// describeFailure: the user's text of any failure an operation stored, for the error banner and the
// welcome page. Only the framing words are translated; the library's own messages are Chinese in either
// language. Never fails: every object has a text. Pure function, usable from any thread.

#include <QString>
#include <exception>

namespace velumo {

class L;

// The first match gives the text:
// - FolderExistsException: "A folder with this name already exists: " and its path;
// - LibraryException or EditException: its message unchanged;
// - FormatError: "Library format error: " and its message;
// - a file-system failure: its message, "：" and its path;
// - anything else: its text form.
// The first three are matched by exact type.
QString describeFailure(const std::exception& failure, const L& l);
// The same for a stored failure; a null pointer gives the empty text.
QString describeFailure(const std::exception_ptr& failure, const L& l);

} // namespace velumo
