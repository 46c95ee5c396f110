#pragma once
// Where a new version of a text differs from the old one: what is left between their longest common start
// and their longest common end. Work that adds up over a text (counting, scanning lines) can then be redone
// on the changed part alone. Pure; any thread.

#include <QStringView>

namespace velumo::kit {

struct ChangedSpan {
    // The common start is [0, start) of both texts; the common end begins at beforeEnd in the old text and
    // at afterEnd in the new one.
    qsizetype start = 0;
    qsizetype beforeEnd = 0;
    qsizetype afterEnd = 0;

    bool isEmpty() const { return start == beforeEnd && start == afterEnd; }
};

// The span never cuts a surrogate pair: both its ends lie between whole code points of both texts.
ChangedSpan changedSpan(QStringView before, QStringView after);

// Where a place of the old text (an offset, such as a caret) stands in the new one: with the text before it
// when it lies in the common start, with the text after it when it lies in the common end (so that text
// added or removed elsewhere does not move it off the words around it), and at the end of the new text when
// the text on both sides of it changed (never inside a word that took the place of its words).
qsizetype carryOffset(const ChangedSpan& span, qsizetype offset);

} // namespace velumo::kit
