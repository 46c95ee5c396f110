#pragma once
// The block phase: turns lines into a tree of container and leaf blocks (CommonMark's two-phase algorithm,
// with GitHub's tables and task list items) and collects the link reference definitions on the way.
// Inline content stays raw text here; the document turns it into nodes afterwards.

#include "kit/markdown/link_syntax_p.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace velumo::kit::markdown {

enum class BlockType { document, blockQuote, list, item, paragraph, heading, thematicBreak, codeBlock, htmlBlock, table };

enum class TableAlign { none, left, center, right };

struct Block {
    BlockType type = BlockType::document;
    Block* parent = nullptr;
    std::vector<std::unique_ptr<Block>> children;
    bool open = true;
    bool lastLineBlank = false;
    int startLine = 0;

    // Paragraph, heading and code text; the HTML block's lines.
    QString content;

    // Lists and items.
    bool ordered = false;
    QChar marker;          // bullet character, or "." / ")" after an ordered number
    int start = 1;
    int markerOffset = 0;
    int padding = 0;
    bool tight = true;

    int level = 0;         // heading
    bool fenced = false;   // code block
    QChar fenceChar;
    int fenceLength = 0;
    int fenceOffset = 0;
    QString info;
    int htmlKind = 0;

    // Tables: the header row and the body rows, each a list of raw cell texts.
    std::vector<TableAlign> aligns;
    std::vector<QStringList> rows;

    Block* lastChild() const { return children.empty() ? nullptr : children.back().get(); }
};

// Parses the lines (without line terminators) into a document block; definitions go into `references`.
std::unique_ptr<Block> parseBlocks(const QStringList& lines, ReferenceMap& references);

// Splits a table row into its raw cell texts ("\|" becomes "|").
QStringList splitTableRow(QStringView line);

} // namespace velumo::kit::markdown
