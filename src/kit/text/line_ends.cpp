#include "kit/text/line_ends.h"

#include "kit/text/common_subsequence.h"

#include <QHash>

namespace velumo::kit {

namespace {

// Beyond this many added and removed lines the edited lines are not paired with the read ones: each line
// then takes the end of the line that stood at its place.
constexpr int kMaxLineEdits = 2000;

} // namespace

LineEnds::LineEnds(const QString& text)
{
    m_text = text;
    m_text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_lines = m_text.split(QLatin1Char('\n'));
    int at = 0;
    for (int i = 0; i + 1 < m_lines.size(); ++i) {
        at += int(m_lines[i].size());
        const bool crlf = text.at(at) == QLatin1Char('\r');
        m_crlf.push_back(crlf);
        at += crlf ? 2 : 1;
    }
    m_any = std::find(m_crlf.begin(), m_crlf.end(), true) != m_crlf.end();
    m_all = m_any && std::find(m_crlf.begin(), m_crlf.end(), false) == m_crlf.end();
}

QString LineEnds::restore(const QString& edited) const
{
    if (!m_any)
        return edited;
    if (m_all)
        return QString(edited).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QStringList lines = edited.split(QLatin1Char('\n'));
    // The end each edited line had when read, where it is a line read.
    std::vector<int> ends(std::size_t(lines.size()), -1);
    std::vector<size_t> readHashes;
    std::vector<size_t> editedHashes;
    for (const QString& line : m_lines)
        readHashes.push_back(qHash(line));
    for (const QString& line : lines)
        editedHashes.push_back(qHash(line));
    const auto kept = commonSubsequence(
        int(m_lines.size()), int(lines.size()),
        [&](int i, int j) { return readHashes[std::size_t(i)] == editedHashes[std::size_t(j)] && m_lines[i] == lines[j]; },
        kMaxLineEdits);
    const auto endOf = [&](int i) { return i < int(m_crlf.size()) ? int(m_crlf[std::size_t(i)]) : -1; };
    // Kept lines have their own end; the lines written between two kept ones take those of the lines read
    // there, one for one from the first (a line changed in place, or split in two, keeps its end).
    std::vector<std::pair<int, int>> pairs = kept ? *kept : std::vector<std::pair<int, int>>();
    pairs.emplace_back(int(m_lines.size()), int(lines.size()));
    int i0 = 0;
    int j0 = 0;
    for (const auto& [i, j] : pairs) {
        for (int k = 0; k < std::min(i - i0, j - j0); ++k)
            ends[std::size_t(j0 + k)] = endOf(i0 + k);
        if (j < lines.size())
            ends[std::size_t(j)] = endOf(i);
        i0 = i + 1;
        j0 = j + 1;
    }
    // New and changed lines take the end of the line before them, or at the start that of the line after.
    const auto firstKnown = std::find_if(ends.begin(), ends.end(), [](int end) { return end >= 0; });
    int previous = firstKnown != ends.end() ? *firstKnown : int(m_crlf.front());
    QString out;
    out.reserve(edited.size() + lines.size());
    for (int j = 0; j < lines.size(); ++j) {
        out += lines[j];
        if (j + 1 == lines.size())
            break;
        if (ends[std::size_t(j)] >= 0)
            previous = ends[std::size_t(j)];
        out += previous ? QStringLiteral("\r\n") : QStringLiteral("\n");
    }
    return out;
}

} // namespace velumo::kit
