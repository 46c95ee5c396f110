#pragma once
// Descriptions of text changes, from which the editors label their undo steps.
//
// describeTextChange compares two versions of a text by their common prefix and suffix (UTF-16 code
// units, never starting inside a surrogate pair); changeSnippet turns a changed text into a short
// one-line excerpt counted in code points. Pure functions; nothing fails.

#include <QString>

namespace velumo {

// insert, delete and replace come from text comparisons; format, insertBlock and deleteBlock from the
// rich-text editor; other for anything else.
enum class ChangeKind { insert, delete_, replace, format, insertBlock, deleteBlock, other };

// "insert", "delete", "replace", "format", "insertBlock", "deleteBlock", "other".
QString changeKindName(ChangeKind kind);

struct ChangeDesc {
    ChangeKind kind = ChangeKind::other;
    QString inserted;
    QString removed;

    bool operator==(const ChangeDesc& other) const = default;
    // ChangeDesc(ChangeKind.insert, +"X", -"")
    QString toString() const;
};

// What changed from before to after: other (both texts empty) for equal texts, else the differing middle
// as an insert, a delete or a replacement.
ChangeDesc describeTextChange(const QString& before, const QString& after);

// One line of at most max code points: line breaks become "↵", runs of spaces and tabs one space, and a
// longer text is cut to its first max code points followed by "…". The undo labels use 16, and 10 for
// each side of a replacement.
QString changeSnippet(const QString& text, int max = 16);

} // namespace velumo
