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
                                      NodeList children;
                                      children.push_back(Node::create("bulleted_list"));
                                      return children;
                                  }()));
    blocks.push_back(Node::create("paragraph", {{"delta", Delta(QStringLiteral("b")).toValue()}}));
    Document document(std::move(blocks));
    const Node& list = *document.blocks()[0];
    const Node& other = *document.blocks()[1];
    EXPECT_EQ(list.clone()->revision(), list.revision());

    struct Case {
        const char* change;
        Operation op;
    };
    const Case cases[] = {
        {"child attributes", UpdateAttributes{{0, 0}, {}, {{"checked", true}}}},
        {"child type", UpdateType{{0, 0}, "bulleted_list", "todo_list"}},
        {"child inserted", InsertNodes{{0, 1}, {NodeSnapshot(Node::create("bulleted_list"))}}},
        {"own text", UpdateAttributes{{0}, {}, {{"delta", Delta(QStringLiteral("c")).toValue()}}}},
    };
    for (const Case& c : cases) {
        const quint64 before = list.revision();
        const quint64 sibling = other.revision();
        document.apply(c.op);
        EXPECT_NE(list.revision(), before) << c.change;
        EXPECT_EQ(other.revision(), sibling) << c.change;
    }
}
