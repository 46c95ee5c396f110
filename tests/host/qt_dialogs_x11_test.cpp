// Qt's own dialogs in a Chinese window under openbox (tests/support/real_session.h): New Library asks for a
// name, then for a folder in Qt's folder dialog, made the moment the name prompt has closed, before the
// window manager has made any window active again. Every text of that dialog is Chinese, and the name's "&"
// shows on its confirm button.

#include "support/real_session.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace velumo::test;
using velumo::kit::Json;

namespace {

// The texts of the tree's QFileDialog and everything in it; none when no such dialog shows.
std::optional<QStringList> fileDialogTexts(const Json& nodes)
{
    for (const Json& node : nodes) {
        if (node["class"] == "QFileDialog") {
            QStringList texts;
            const std::function<void(const Json&)> collect = [&](const Json& at) {
                for (const char* field : {"text", "placeholder"})
                    if (at.contains(field) && at[field].is_string())
                        texts << QString::fromStdString(at[field].get<std::string>());
                if (at.contains("children"))
                    for (const Json& child : at["children"])
                        collect(child);
            };
            collect(node);
            return texts;
        }
        if (node.contains("children"))
            if (auto found = fileDialogTexts(node["children"]))
                return found;
    }
    return std::nullopt;
}

} // namespace

TEST(QtDialogs, TheFolderDialogAfterTheNamePromptIsChineseThroughout)
{
    RealSession::Options options;
    options.language = QStringLiteral("zh");
    RealSession session(options);
    session.launch();
    session.click(QStringLiteral("newLibrary"));
    session.waitForFocus(QStringLiteral("promptName:field"));
    session.type(QStringLiteral("R&D 笔记"));
    session.key(QStringLiteral("Return"));
    std::optional<QStringList> texts;
    session.waitUntil(QStringLiteral("Qt's folder dialog"), [&] { return bool(texts = fileDialogTexts(session.tree())); });
    session.screenshot(session.home() + QStringLiteral("/folder-dialog.png"));

    // Paths are the user's; every other word is Chinese.
    static const QRegularExpression path(QStringLiteral("(^|\\s)/\\S*"));
    static const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{2,}"));
    ASSERT_TRUE(texts->contains(QStringLiteral("取消"))) << texts->join(QStringLiteral(" | ")).toStdString();
    // The confirm button names the library with its "&" (doubled, so that it is not taken for a mnemonic).
    EXPECT_TRUE(texts->contains(QStringLiteral("在这里新建“R&&D 笔记”"))) << texts->join(QStringLiteral(" | ")).toStdString();
    for (const QString& text : *texts)
        EXPECT_FALSE(QString(text).remove(path).contains(latinWord)) << text.toStdString();
    session.key(QStringLiteral("Escape"));
    session.waitUntil(QStringLiteral("the dialog to close"), [&] { return !fileDialogTexts(session.tree()); });
    session.quit();
}
