#pragma once
// Line operations behind the source editor's formatting commands: headings, wrapping a selection in
// markers, text colour spans, table templates, list and quote prefixes, and line comments of plain pages.
//
// Pure functions on the text of the current line (with the selection in it) or of the selected lines;
// the editor applies each result as one undoable step. Offsets count UTF-16 code units; offsets outside
// the line are clamped to it (0 <= start <= end <= length). Nothing here fails: text without the
// expected markers is wrapped, prefixed or left as it is.

#include "domain/page_format.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace velumo {

// The result of a one-line operation: the new line and the selection within it.
struct LineEdit {
    QString text;
    int selectionStart = 0;
    int selectionEnd = 0;

    bool operator==(const LineEdit& other) const = default;
    // LineEdit("text", start, end)
    QString toString() const;
};

// Line prefix operations; their bare markers are "- ", "1. ", "- [ ] " and "> ".
enum class LineOp { bullet, ordered, task, quote };

// The heading level of a line (0 to 6): the number of "#" of a marker at column 0 followed by white space.
int headingLevel(const QString& line);

// Gives every non-blank line the heading marker of level (0 to 6; 0 makes a normal paragraph), replacing
// any marker it had. Blank lines stay as they are.
QStringList setHeading(const QStringList& lines, int level);

// Wraps the selection in open and close, or removes them when they surround the selection (outside or
// just inside it). A single "*" next to "**" on both sides is taken as italic inside bold and added.
LineEdit toggleWrapInLine(const QString& line, int start, int end, const QString& open, const QString& close);

// The same for a selection spanning lines: text without the markers when it starts with open and ends
// with close, else open + text + close.
QString toggleWrapText(const QString& text, const QString& open, const QString& close);

// <span style="color:COLOR">
QString colorOpenTag(const QString& color);

// Colours the selection, changes the colour of the span directly around it, or (with no colour, or the
// span's own colour in any letter case) removes that span.
LineEdit setColorInLine(const QString& line, int start, int end, const std::optional<QString>& color);

// A header row, a separator row and one empty row, joined with LF, without a final line break.
QString tableTemplate(const QStringList& headers);

// Adds the operation's marker to every non-blank line (turning a list of one kind into another), or
// removes it when every non-blank line has it already. Ordered items are numbered from 1 over the
// non-blank lines. When all lines are blank, empty lines get the bare marker.
QStringList toggleLineOp(const QStringList& lines, LineOp op);

// The line comment marker of a page format, or none (Markdown, text, JSON, HTML, XML, CSS).
std::optional<QString> lineCommentPrefix(const PageFormat& format);

// Comments out the non-blank lines at their common indentation ("marker " inserted), or uncomments them
// when each already starts with the marker after its indentation.
QStringList toggleLineComment(const QStringList& lines, const QString& marker);

} // namespace velumo
