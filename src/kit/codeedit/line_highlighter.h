#pragma once
// What the code editor control asks of a syntax highlighter: the formats of one line, given the state the
// previous line ended in, and the state this line ends in. The control keeps the states per line and
// highlights again only from a changed line on, until a line ends in the state it ended in before, so a
// keystroke costs the highlighting of one line (or of the few lines whose state it changes).
//
// A highlighter is used by one control on the UI thread.

#include <QTextLayout>
#include <QVector>
#include <QStringView>
#include <memory>

namespace velumo::kit::codeedit {

class LineHighlighter {
public:
    // The highlighter's state between two lines (open comments, strings, fences, …).
    class State {
    public:
        virtual ~State() = default;
        virtual bool equals(const State& other) const = 0;
    };
    using StatePtr = std::shared_ptr<const State>;

    virtual ~LineHighlighter() = default;

    // Fills formats (replacing what it held) with the formats of the line, which starts in `previous`
    // (null for the first line of the text); answers the state at its end.
    virtual StatePtr highlightLine(QStringView text, const StatePtr& previous,
                                   QVector<QTextLayout::FormatRange>& formats) = 0;

    static bool sameState(const StatePtr& a, const StatePtr& b)
    {
        if (a == b)
            return true;
        return a && b && a->equals(*b);
    }
};

} // namespace velumo::kit::codeedit
