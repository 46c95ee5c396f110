// In the real program, a word typed in Edit mode at the end of a line changes the page file by that word
// alone: each page is opened, the caret brought to its place with real keys, the word typed, and the file
// waited for.

#include "markdown/wysiwyg/one_word_rows.h"
#include "support/real_session.h"

#include <gtest/gtest.h>

using namespace velumo::test;

TEST(RealSession, AWordTypedAtTheEndOfALineChangesThePageFileByThatWordAlone)
{
    const QString word = QStringLiteral(" velumo");
    const QList<OneWordRow> rows = oneWordRows();
    QList<std::pair<QString, QByteArray>> files;
    for (int i = 0; i < rows.size(); ++i)
        files.append({QStringLiteral("row%1.md").arg(i, 2, 10, QLatin1Char('0')), rows[i].before().toUtf8()});
    RealSession session;
    const QString root = session.library(files);
    session.launch();
    for (int i = 0; i < rows.size(); ++i) {
        const QString name = files[i].first;
        session.click(QStringLiteral("page:") + name);
        session.click(QStringLiteral("wysiwyg:editor"));
        for (const QString& key : rows[i].keys)
            session.key(key);
        session.type(word);
        session.waitForFile(root + QLatin1Char('/') + name, rows[i].after(word).toUtf8());
    }
    session.quit();
}
