#pragma once
// Recognition of raw HTML: inline tags, comments, processing instructions, declarations and CDATA, and the
// start and end conditions of HTML blocks.

#include <QStringView>
#include <array>

namespace velumo::kit::markdown {

// Remembers, per terminator ("-->", "?>", "]]>", ">", quotes), the earliest position from which a search
// already failed, so that scanning many unterminated constructs stays linear.
class HtmlScanCache {
public:
    enum Terminator { comment, instruction, cdata, angle, doubleQuote, singleQuote, terminatorCount };
    // The position of `needle` at or after `from`, or -1.
    int find(QStringView text, int from, Terminator which, QStringView needle);

private:
    std::array<int, terminatorCount> m_failedFrom{{-1, -1, -1, -1, -1, -1}};
};

// Raw inline HTML at `pos` ("<"): returns its end, or -1.
int scanInlineHtml(QStringView text, int pos, HtmlScanCache& cache);

// A complete open or closing tag at `pos` (HTML block start condition 7): returns its end, or -1.
int scanOpenOrClosingTag(QStringView text, int pos);

// The kind (1–7) of HTML block that the line starts at `pos`, or 0. Kind 7 is reported only when
// `allowKind7` (it cannot interrupt a paragraph).
int htmlBlockStart(QStringView line, int pos, bool allowKind7);

// Whether `line` ends an HTML block of `kind` 1–5.
bool htmlBlockEnds(int kind, QStringView line);

} // namespace velumo::kit::markdown
