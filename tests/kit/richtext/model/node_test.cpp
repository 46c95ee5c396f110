/*
 * Applies operations directly to a document and checks two things nodes keep up to date: a
 * revision that changes with the node or its subtree, and the index among the siblings. Both tests
 * compare nodes before and after each change, without a transaction or undo history in between.
 */
#include "kit/richtext/model/document.h"

#include <gtest/gtest.h>

using namespace velumo::kit::richtext;

// A change anywhere in a block gives the block a new revision; its siblings keep theirs, and a clone keeps
// the revision of what it copies.
TEST(RichTextNode, RevisionChangesWithTheNodeOrAnythingBelowIt)
{
    NodeList blocks;
    blocks.push_back(Node::create("bulleted_list", {{"delta", Delta(QStringLiteral("a")).toValue()}},
                                  [] {
                                      // One child, at path {0, 0}, for the cases below to change.
                                      NodeList children;
                                      children.push_back(Node::create("bulleted_list"));
                                      return children;
                                  }()));
    blocks.push_back(Node::create("paragraph", {{"delta", Delta(QStringLiteral("b")).toValue()}}));
    Document document(std::move(blocks));
    // These references are used across all the operations, so applying one has to change the nodes
    // in place.
    const Node& list = *document.blocks()[0];
    const Node& other = *document.blocks()[1];
    EXPECT_EQ(list.clone()->revision(), list.revision());

    struct Case {
        const char* change;
        Operation op;
    };
    // The cases run in turn on the same document. The insert goes to {0, 1}, right behind the only
    // child, and the last case changes the list itself rather than something below it.
    const Case cases[] = {
        {"child attributes", UpdateAttributes{{0, 0}, {}, {{"checked", true}}}},
        {"child type", UpdateType{{0, 0}, "bulleted_list", "todo_list"}},
        {"child inserted", InsertNodes{{0, 1}, {NodeSnapshot(Node::create("bulleted_list"))}}},
        {"own text", UpdateAttributes{{0}, {}, {{"delta", Delta(QStringLiteral("c")).toValue()}}}},
    };
    for (const Case& c : cases) {
        // Read anew for each case, since the case before has already changed the list's revision.
        const quint64 before = list.revision();
        const quint64 sibling = other.revision();
        document.apply(c.op);
        EXPECT_NE(list.revision(), before) << c.change;
        EXPECT_EQ(other.revision(), sibling) << c.change;
    }
}

// A block knows its place among its siblings after nodes were inserted or deleted before or after it.
TEST(RichTextNode, IndexFollowsInsertsAndDeletes)
{
    const auto paragraph = [](const QString& text) {
        return Node::create("paragraph", {{"delta", Delta(text).toValue()}});
    };
    NodeList blocks;
    for (const QString& text : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")})
        blocks.push_back(paragraph(text));
    Document document(std::move(blocks));
    // Checks each top-level block against its real position; the first one has no previous
    // sibling.
    const auto expectPlaces = [&document](const char* after) {
        const NodeList& shown = document.blocks();
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i]->index(), int(i)) << after;
            EXPECT_EQ(shown[i]->previousSibling(), i > 0 ? shown[i - 1].get() : nullptr) << after;
        }
    };
    expectPlaces("load");
    // Gives a, x, y, b, c, d: block b moves from index 1 to 3.
    document.apply(InsertNodes{{1}, {NodeSnapshot(paragraph("x")), NodeSnapshot(paragraph("y"))}});
    expectPlaces("insert");
    const Node& first = *document.blocks()[0];
    // The operation carries a snapshot of the node it deletes, cloned while the node still exists.
    // The reference first must not be used after this.
    document.apply(DeleteNodes{{0}, {NodeSnapshot(first.clone())}});
    expectPlaces("delete at the start");
    // Five blocks are left, so index 5 is the place just past the last one.
    document.apply(InsertNodes{{5}, {NodeSnapshot(paragraph("z"))}});
    expectPlaces("insert at the end");
}
