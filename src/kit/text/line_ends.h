#pragma once
// The line ends of a text read from a file, kept for a text edited with LF line ends: each line the edit
// left alone gets its own end back (LF or CR LF), so does a line changed in place, and a new line takes
// the end of the line before it (at the start, of the line after it). A text with CR LF after every line
// gets it after every line again, one without any stays as it is. Pure; any thread.

#include <QString>
#include <QStringList>
#include <vector>

namespace velumo::kit {

class LineEnds {
public:
    // `text` as read, CR LF and LF mixed as they come.
    explicit LineEnds(const QString& text);

    // The text with LF line ends.
    const QString& text() const { return m_text; }
    // Whether any line ended with CR LF.
    bool anyCrlf() const { return m_any; }
    // `edited` (LF line ends) with CR LF where its lines take it.
    QString restore(const QString& edited) const;

private:
    QString m_text;
    QStringList m_lines;
    // For each line but the last: it ended with CR LF.
    std::vector<bool> m_crlf;
    bool m_any = false;
    bool m_all = false;
};

} // namespace velumo::kit
