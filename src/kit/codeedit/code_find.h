#pragma once
// What the code editor control asks of its find controller: whether find is open, the matches with the
// current one, and the find commands of the control's keys. The control paints every match but the
// current one in its find-highlight colour; whenever the matches or the current match change while the
// control does not have focus it makes the current match its selection and centres it when it is out of
// view; when find closes it takes the focus back.
//
// UI thread only.

#include <QList>
#include <functional>

namespace velumo::kit::codeedit {

// A range of columns within one line.
struct LineRange {
    int line = 0;
    int start = 0;
    int end = 0;

    bool operator==(const LineRange& other) const = default;
};

class CodeFind {
public:
    using Listener = std::function<void()>;
    using ListenerId = quint64;

    virtual ~CodeFind() = default;

    // False while find is closed.
    virtual bool isOpen() const = 0;
    // Every match in text order; empty while closed.
    virtual const QList<LineRange>& matches() const = 0;
    // The position of the current match in matches(), -1 for none.
    virtual int currentIndex() const = 0;

    // The control's find shortcut.
    virtual void findMode() = 0;
    virtual void close() = 0;
    virtual void nextMatch() = 0;
    virtual void previousMatch() = 0;

    // Listeners hear every change of the find value.
    virtual ListenerId addListener(Listener listener) = 0;
    virtual void removeListener(ListenerId id) = 0;
};

} // namespace velumo::kit::codeedit
