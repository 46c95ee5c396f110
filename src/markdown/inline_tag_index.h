#pragma once
// The inline tags of a page body (extractInlineTags), kept line by line so that a new version of the body
// is scanned again only where it differs from the last one: the changed lines, and the lines after them
// whose fenced-code state the change flipped, until that state is again what it was. The tags are always
// exactly extractInlineTags of the body last given.
//
// Pure; one thread at a time.

#include <QString>
#include <QStringList>
#include <vector>

namespace velumo {

class InlineTagIndex {
public:
    explicit InlineTagIndex(const QString& body = {});

    // The body is now `body`.
    void update(const QString& body);
    // The distinct tags in order of first appearance.
    const QStringList& tags() const { return m_tags; }

private:
    struct Line {
        qsizetype start = 0;
        // The fence character open after the line (null outside fenced code).
        QChar fenceAfter;
        QStringList names;
    };

    // The lines of the body from the line start `from` up to the line start `to` (to the last line when
    // `to` is negative), reading on from the fence state `fence`.
    void scan(qsizetype from, qsizetype to, QChar fence, std::vector<Line>& out) const;
    void rescan(Line& line, QChar& fence) const;
    void collect();

    QString m_body;
    std::vector<Line> m_lines;
    QStringList m_tags;
};

} // namespace velumo
