#pragma once
// Mnemonics of menu items and buttons (the underlined letter that Alt and the letter choose) and texts shown
// as they are where Qt would read an "&" as one. Pure functions; QtCore only.
//
// Labels in Latin letters mark the letter in place ("&File", "New &Folder…"). Labels holding Chinese, and
// every label of a Chinese menu, take the letter after the text, before a closing "…" and before a tail set
// off by two blanks, as Chinese desktops write it ("文件(&F)", "新建文件夹(&F)…", "Nordic(&N)",
// "快速面板(&Q)  Ctrl+Alt+Space").

#include <QChar>
#include <QList>
#include <QString>
#include <utility>

namespace velumo {

// The text with every "&" doubled, so that a name such as "R&D Notes" shows as it is in a menu or button.
QString literalMnemonicText(const QString& text);

// The label as it reads on screen: "&&" becomes "&", a marking "&" and a "(&X)" go.
QString withoutMnemonic(const QString& label);

// The letter a label marks (upper case), or a null character.
QChar mnemonicOf(const QString& label);

// Marks one letter in each label, each different from the others' as far as the letters allow: the wanted
// letter (the second of a pair, a null character for none) when the label can take it, else the first free
// start of a word, else the first free letter or digit; a label written in the Chinese form (one holding
// Chinese, or any when `chinese`) takes the wanted letter when it is free, else the next free one from A to
// Z and 1 to 9. The labels are plain texts: their own "&" are kept as "&".
QList<QString> withMnemonics(const QList<std::pair<QString, QChar>>& labels, bool chinese = false);

} // namespace velumo
