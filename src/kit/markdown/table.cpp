// GitHub tables: splitting rows into cells and reading the delimiter row.

#include "kit/markdown/block_parser_p.h"
#include "kit/markdown/chars_p.h"
#include "kit/markdown/table_p.h"

namespace velumo::kit::markdown {

namespace {

QString trimSpaces(QStringView text)
{
    int start = 0;
    int end = text.size();
    while (start < end && isSpaceOrTab(text.at(start)))
        ++start;
    while (end > start && isSpaceOrTab(text.at(end - 1)))
        --end;
    return text.mid(start, end - start).toString();
}

} // namespace

// Walks the line once and closes a cell at each unescaped pipe. "| a | b |" and "a | b" both give
// "a" and "b"; an empty line gives one empty cell.
QStringList splitTableRow(QStringView line)
{
    QStringList cells;
    QString cell;
    const int n = line.size();
    int i = 0;
    while (i < n && isSpaceOrTab(line.at(i)))
        ++i;
    // Only one leading pipe is dropped, so "|| a" begins with an empty cell.
    if (i < n && line.at(i) == QLatin1Char('|'))
        ++i;
    bool endedWithPipe = false;
    for (; i < n; ++i) {
        const QChar c = line.at(i);
        // The backslash is dropped only before a pipe; others stay in the cell's text.
        if (c == QLatin1Char('\\') && i + 1 < n && line.at(i + 1) == QLatin1Char('|')) {
            cell += QLatin1Char('|');
            ++i;
            endedWithPipe = false;
            continue;
        }
        if (c == QLatin1Char('|')) {
            cells << trimSpaces(cell);
            cell.clear();
            endedWithPipe = true;
            continue;
        }
        // Blanks after a pipe leave the flag set, so "a |  " gains no empty last cell.
        if (!isSpaceOrTab(c))
            endedWithPipe = false;
        cell += c;
    }
    if (!endedWithPipe || !trimSpaces(cell).isEmpty())
        cells << trimSpaces(cell);
    return cells;
}

std::optional<std::vector<TableAlign>> parseDelimiterRow(QStringView line)
{
    // Dashes alone are refused, as "---" can also be a heading underline or a thematic break.
    if (!line.contains(QLatin1Char('|')) && !line.contains(QLatin1Char(':')))
        return std::nullopt;
    const QStringList cells = splitTableRow(line);
    if (cells.isEmpty())
        return std::nullopt;
    std::vector<TableAlign> aligns;
    for (const QString& cell : cells) {
        const bool left = cell.startsWith(QLatin1Char(':'));
        // A lone ":" counts as left only, which leaves no room for dashes, so the row is rejected
        // below. In ":-:" the dashes run from 1 to 2 and the column is centred.
        const bool right = cell.endsWith(QLatin1Char(':')) && cell.size() > (left ? 1 : 0);
        const int dashStart = left ? 1 : 0;
        const int dashEnd = cell.size() - (right ? 1 : 0);
        if (dashEnd <= dashStart)
            return std::nullopt;
        for (int i = dashStart; i < dashEnd; ++i)
            if (cell.at(i) != QLatin1Char('-'))
                return std::nullopt;
        aligns.push_back(left && right ? TableAlign::center : left ? TableAlign::left : right ? TableAlign::right : TableAlign::none);
    }
    return aligns;
}

} // namespace velumo::kit::markdown
