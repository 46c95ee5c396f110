#pragma once
// Cuts a page's Markdown into its top-level source blocks so that blocks the user did not edit can be
// written back byte for byte: front matter, content blocks (modelled by the block representation) and
// opaque blocks (indented code, HTML comments, link reference and footnote definitions, shown and kept as
// raw text). Each block keeps the exact text before it, so join() gives the input back for every input.
// A fenced code block opens and ends where the Markdown parser opens and ends one (three or more backticks
// without a backtick after them on the line, or tildes; closed by a run of the same character at least as
// long, alone on its line) or runs to the end of the page, blank lines included; so does an HTML comment
// (from a line that starts with "<!--" to the first line that holds "-->").
//
// The caller hands in text without a byte-order mark and with LF line ends. Pure; any thread.

#include <QList>
#include <QString>

namespace velumo {

enum class BlockKind { content, frontmatter, opaque };

struct SourceBlock {
    BlockKind kind = BlockKind::content;
    // From the start of the block's first line to the end of its last line, without that line's LF.
    QString text;
    // The exact text between the previous block (or the start of the page) and this one.
    QString leading;

    // "SourceBlock(content, "first 20 characters")".
    QString debugText() const;
    bool operator==(const SourceBlock& other) const
    {
        return kind == other.kind && text == other.text && leading == other.leading;
    }
};

struct SplitSource {
    QList<SourceBlock> blocks;
    // The text after the last block; the whole page when there is no block.
    QString trailing;

    // Each block's leading and text, in order, then trailing.
    QString join() const;
};

SplitSource splitBlocks(const QString& source);

// How a block's first line opens it, which decides where the splitter ends it: a code fence, an ATX heading,
// a list (which goes on over blank lines), a definition, comment or indented code (opaque), or a paragraph.
enum class BlockStart { paragraph, fence, heading, list, opaque };
BlockStart blockStart(const QString& firstLine);

QString blockKindName(BlockKind kind);

} // namespace velumo
