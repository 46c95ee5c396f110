#pragma once
// A random walk through the real window: `velumo-probe ui` on a small library, fed one command at a time
// on its standard input. Before each action the walk reads the visible controls (`tree`) and picks from
// what is shown: a click, right click, double click or hover on a key, typed ASCII or Chinese text, a key
// (Ctrl+E, Esc, Enter, …), a menu item (Close Library and reopening among them), an answer to an open
// dialog or its cancel. The same seed makes the same walk.
//
// A walk finds: the program crashing or ending early, a sanitizer report (in a build with sanitizers), an
// action that does not answer within its bound (a hang), and a page file whose bytes changed although the
// walk never typed into it or edited it (a page moved, renamed or put in the trash keeps its bytes; only
// pages that were open while the walk typed, pressed keys or used the editor's controls may change).

#include <QString>
#include <QStringList>

namespace velumo::test {

struct WalkOutcome {
    QStringList findings;   // what went wrong; empty for a clean walk
    int actions = 0;        // the actions taken
    QString replay;         // after a finding: the command that replays the walk from a fresh copy of its library
};

WalkOutcome randomWalk(quint32 seed, int actions);

} // namespace velumo::test
