#pragma once
// The editing value of the code editor control: its lines, the selection and the input method's composing
// range. Values are cheap to copy: the line list is shared and never changed in place, so a value taken
// once stays as it was, and two values hold the very same list object exactly when no text change came
// between them (compare with sameLines).
//
// Positions are a line index and an offset within that line, counted in UTF-16 code units.

#include <QStringList>
#include <algorithm>
#include <memory>

namespace velumo::kit::codeedit {

// The lines of a text, without their line breaks; never empty (an empty text is one empty line).
using Lines = std::shared_ptr<const QStringList>;

struct TextPosition {
    int line = 0;
    int offset = 0;

    auto operator<=>(const TextPosition& other) const = default;
};

// Which side of a line break a caret at a wrap position belongs to; kept for the view.
enum class TextAffinity { upstream, downstream };

// The selection runs from base (where it was started) to extent (where the caret is). start and end are
// the earlier and the later of the two.
struct TextSelection {
    int baseLine = 0;
    int baseOffset = 0;
    int extentLine = 0;
    int extentOffset = 0;
    TextAffinity baseAffinity = TextAffinity::downstream;
    TextAffinity extentAffinity = TextAffinity::downstream;

    static TextSelection collapsed(int line, int offset) { return {line, offset, line, offset}; }
    static TextSelection range(TextPosition base, TextPosition extent)
    {
        return {base.line, base.offset, extent.line, extent.offset};
    }

    TextPosition base() const { return {baseLine, baseOffset}; }
    TextPosition extent() const { return {extentLine, extentOffset}; }
    TextPosition start() const { return std::min(base(), extent()); }
    TextPosition end() const { return std::max(base(), extent()); }
    bool isCollapsed() const { return base() == extent(); }

    bool operator==(const TextSelection& other) const = default;
};

// The part of the caret's line that an input method is still composing: offsets start to end on the line
// of the selection's extent. Empty when either is negative or they are equal.
struct ComposingRange {
    int start = -1;
    int end = -1;

    bool isEmpty() const { return start < 0 || end < 0 || start == end; }
    bool operator==(const ComposingRange& other) const = default;
};

struct EditingValue {
    Lines lines;
    TextSelection selection;
    ComposingRange composing;

    bool sameLines(const EditingValue& other) const { return lines == other.lines; }
    // The same line list object, selection and composing range.
    bool operator==(const EditingValue& other) const = default;
};

} // namespace velumo::kit::codeedit
