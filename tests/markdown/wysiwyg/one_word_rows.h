#pragma once
// Pages on which typing one word at the end of a line must change that line alone, and by the word alone:
// lists with paragraphs and code in their items, lists of different kinds or markers side by side, loose
// lists, sub-items indented with a tab, an item that begins with a nested list, colour
// spans with a colour name, link titles, brackets that start no link, Chinese text beside a link and
// emphasis, and the writer's own forms of autolinks, emphasis, tables, bullets, numbers, headings,
// entities and rules. Each row gives the page with "‸" where the word goes, the keys that bring the caret
// there in the rich-text editor, and where that is in the editor's nodes.
//
// Used by the fidelity document tests (through the adapter) and by the window's tests (through the keys).

#include "markdown/wysiwyg/one_word_edits.h"

#include <QString>
#include <QStringList>

namespace velumo::test {

struct OneWordRow {
    const char* name;
    // The page, "‸" standing where the word is typed.
    QString page;
    // From anywhere in the page to that place.
    QStringList keys;
    // The node whose text is edited (a top-level node, or a child path), and the line of its text at whose
    // end the word goes. A table cell is given by its row and column, -1 for any other node.
    kit::richtext::Path path;
    int line = 0;
    int cellRow = -1;
    int cellColumn = -1;

    QString before() const { return QString(page).remove(QChar(0x2038)); }
    QString after(const QString& word) const { return QString(page).replace(QChar(0x2038), word); }
};

inline QList<OneWordRow> oneWordRows()
{
    const QStringList first{"ctrl+Home", "End"};
    const QStringList second{"ctrl+Home", "Down", "End"};
    return {
        {"paragraph of a list item", "- item one\n\n  its second paragraph\u2038\n- item two\n",
         {"ctrl+Home", "Down", "Down", "End"}, {0}, 2},
        {"code fence in a numbered item", "1. Step one:\u2038\n\n   ```\n   make\n   ```\n2. Step two\n", first, {0}, 0},
        {"task list before a numbered list", "- [ ] task\u2038\n\n1. first step\n2. second step\n", first, {0}, 0},
        {"numbered list around a bullet list", "Intro.\n\n1. a\u2038\n\n- x\n- y\n\n2. b\n", second, {1}, 0},
        {"loose list with nested items", "- one\u2038\n\n- two\n    - nested\n\n- three\n", first, {0}, 0},
        {"colour span with a colour name", "Text <span style=\"color:red;\">red</span> here.\u2038\n", first, {0}, 0},
        {"link with a title", "See [the guide](https://example.com/guide \"The guide\") for more.\u2038\n", first, {0}, 0},
        {"alert in a quote", "> [!NOTE]\u2038\n> Useful info.\n", first, {0}, 0},
        {"Chinese beside a bold link", "本期周刊很高兴得到了[**开课吧**](https://example.com/)的支持。\u2038\n", first, {0}, 0},
        {"second paragraph of an item", "- a\u2038\n\n  para2\n", first, {0}, 0},
        {"autolinks", "More: <https://example.com/page>.\u2038\nSee <https://example.com/other>.\n", first, {0}, 0},
        {"emphasis with underscores", "An _emphasised_ word.\u2038\nAnd __strong__ too.\n", first, {0}, 0},
        {"aligned table", "| Name  | Count |\n|:------|------:|\n| one\u2038   |     1 |\n| two   |    22 |\n", second, {0}, 0, 1, 0},
        {"asterisk bullets", "* one\u2038\n* two\n", first, {0}, 0},
        {"plus bullets", "+ one\u2038\n+ two\n", first, {0}, 0},
        {"ones for every number", "1. one\u2038\n1. two\n1. three\n", first, {0}, 0},
        {"setext heading", "Title\u2038\n=====\n\nText.\n", first, {0}, 0},
        {"entity", "&copy; 2024 The authors.\u2038\n", first, {0}, 0},
        {"rule of asterisks", "Before.\u2038\n***\nAfter.\n", first, {0}, 0},
        {"sub-items indented with a tab", "- fruit\n\t- apples\u2038\n\t- pears\n- bread\n", second, {0, 0}, 0},
        {"lists side by side with other markers", "- a\u2038\n- b\n\n+ c\n\n* d\n\n* e\n\n1) f\n", first, {0}, 0},
        {"an item that begins with a list", "* alpha item\u2038\n    * * beta nested\n* gamma\n", first, {0}, 0},
    };
}

// Where a row's word is typed in the document loaded from its page.
inline TextPlace rowPlace(const kit::richtext::Document& document, const OneWordRow& row)
{
    kit::richtext::Path path = row.path;
    if (row.cellRow >= 0) {
        const kit::richtext::Node* table = document.nodeAt(path);
        for (int i = 0; table && i < table->childCount(); ++i) {
            const kit::richtext::Node& cell = *table->child(i);
            if (cell.attribute(QStringLiteral("rowPosition")).integer() == row.cellRow
                && cell.attribute(QStringLiteral("colPosition")).integer() == row.cellColumn)
                path = path + kit::richtext::Path{i, 0};
        }
    }
    const kit::richtext::Node* node = document.nodeAt(path);
    const QStringList lines = node ? node->delta().plainText().split(QLatin1Char('\n')) : QStringList();
    int offset = 0;
    for (int i = 0; i <= row.line && i < lines.size(); ++i)
        offset += int(lines[i].size()) + (i < row.line ? 1 : 0);
    return {path, offset};
}

} // namespace velumo::test
