// Links followed from the rich-text editor in a real session, with a stand-in for the desktop's opener (an
// `xdg-open` first on the program's PATH that writes down what it is given): a Ctrl+click while editing and a
// plain click under the lock send web and mail addresses to it and nothing else; a relative link opens the
// library's page, or says that it is missing.

#include "kit/json/json.h"
#include "support/real_session.h"
#include "support/test_files.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velumo;
using namespace velumo::test;

namespace {

const char* const kPage = "# Links\n\n"
                          "[web](https://example.com/a) one\n\n"
                          "[mail](mailto:a@example.com) two\n\n"
                          "[script](javascript:alert(1)) three\n\n"
                          "[file](file:///etc/passwd) four\n\n"
                          "[shell](ssh://host) five\n\n"
                          "[gone](Gone.md) six\n\n"
                          "[other](Other%20Page.md) seven\n";

// The links in the page's order, one paragraph each after the heading.
enum Link { web, mail, script, file, shell, gone, other, linkCount };

QPoint topLeftOf(const kit::Json& rect)
{
    return {rect[0].get<int>(), rect[1].get<int>()};
}

class FollowedLinks : public ::testing::Test {
protected:
    FollowedLinks()
    {
        const QString opener = m_bin.filePath(QStringLiteral("xdg-open"));
        writeFile(opener, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(openedLog()).toUtf8());
        QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    RealSession::Options options() const
    {
        RealSession::Options options;
        options.environment = {{QStringLiteral("PATH"), m_bin.path() + QLatin1Char(':') + qEnvironmentVariable("PATH")}};
        return options;
    }

    QString openedLog() const { return m_bin.filePath(QStringLiteral("opened.txt")); }

    // What the stand-in opener was given, in order.
    QStringList opened() const
    {
        QFile log(openedLog());
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                             : QStringList();
    }

    // Where each link's first character lies, from the editor's top-left corner: the caret at the start of
    // each paragraph, brought there with the keys (the lock hides the tag bar, so it is measured for each).
    QList<QPoint> linkOffsets(RealSession& session)
    {
        const QPoint editor = session.waitForShown(QStringLiteral("wysiwyg:editor")).topLeft();
        session.key(QStringLiteral("ctrl+Home"));
        QList<QPoint> offsets;
        for (int link = 0; link < linkCount; ++link) {
            session.key(QStringLiteral("Down"));
            kit::Json caret;
            session.waitUntil(QStringLiteral("the caret in paragraph %1").arg(link + 1), [&] {
                caret = session.status()["caret"];
                return caret.is_array() && (offsets.isEmpty() || topLeftOf(caret).y() > offsets.last().y() + editor.y());
            });
            offsets.append(topLeftOf(caret) + QPoint(6, caret[3].get<int>() / 2) - editor);
        }
        return offsets;
    }

    // Follows every link as the editor lets the user: `held` down during a click on it.
    void followAll(RealSession& session, const QList<QPoint>& offsets, const QStringList& held, int openedBefore)
    {
        const auto clickOn = [&](Link link) {
            session.clickAt(session.waitForShown(QStringLiteral("wysiwyg:editor")).topLeft() + offsets[link], held);
        };
        for (const Link link : {script, file, shell, mail, web})
            clickOn(link);
        // The opener is started without waiting for it: the web link, clicked last, is its last address.
        session.waitUntil(QStringLiteral("the web address at the opener"), [&] {
            return opened().size() >= openedBefore + 2 && opened().contains(QStringLiteral("https://example.com/a"));
        });
        QStringList given = opened().mid(openedBefore);
        given.sort();
        EXPECT_EQ(given, (QStringList{"https://example.com/a", "mailto:a@example.com"}));

        clickOn(gone);
        session.waitUntil(QStringLiteral("the missing page told"), [&] {
            return session.text(QStringLiteral("snackBar:text")) == QStringLiteral("The page does not exist: Gone");
        });
        clickOn(other);
    }

    // The page the editor shows is Other Page: what is typed there lands in its file.
    void typeIntoOtherPage(RealSession& session, const QString& root, const QString& text)
    {
        session.click(QStringLiteral("wysiwyg:editor"));
        session.type(text);
        session.waitForFile(root + QStringLiteral("/Other Page.md"), [&](const QByteArray& bytes) { return bytes.contains(text.toUtf8()); });
    }

    QTemporaryDir m_bin;
};

TEST_F(FollowedLinks, OnlyWebAndMailAddressesReachTheDesktopAndRelativeLinksOpenTheirPage)
{
    RealSession session(options());
    const QString root = session.library({{QStringLiteral("links.md"), kPage}, {QStringLiteral("Other Page.md"), "# Other\n\nThe other page.\n"}});
    session.launchOnPage(QStringLiteral("links.md"));
    followAll(session, linkOffsets(session), {QStringLiteral("ctrl")}, 0);
    typeIntoOtherPage(session, root, QStringLiteral("edited"));

    // Under the lock a plain click follows a link.
    session.click(QStringLiteral("page:links.md"));
    session.click(QStringLiteral("lockButton"));
    session.waitForGone(QStringLiteral("wysiwyg:toolbar"));
    session.waitForGone(QStringLiteral("snackBar:text"));
    session.click(QStringLiteral("wysiwyg:editor"));
    followAll(session, linkOffsets(session), {}, 2);
    session.click(QStringLiteral("lockButton"));
    session.waitForShown(QStringLiteral("wysiwyg:toolbar"));
    typeIntoOtherPage(session, root, QStringLiteral("unlocked"));

    EXPECT_EQ(opened().size(), 4) << opened().join(QLatin1Char(' ')).toStdString();
    session.quit();
}

} // namespace
