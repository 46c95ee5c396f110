#pragma once
// The library's failure messages in the window's language.
//
// The library, the import reader and the workspace controller report their failures in fixed Chinese words
// (texts.def holds each of them with an English form, as the members msg…). Screens pass such a message
// through libraryMessage before they show it, so that an English window shows it in English. Pure; usable
// from any thread.

#include <QString>

namespace velumo {

class L;

// `message` in the language of `l`: a message in the library's own words becomes that text of `l`, with
// the same values (paths, names) in it; any other message comes back unchanged.
QString libraryMessage(const L& l, const QString& message);

} // namespace velumo
