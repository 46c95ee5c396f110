/*
 * Checks the share menu from its list of entries to the real clipboard. The list is compared as
 * text in two languages, then a menu opened on a window has its entries triggered against
 * recording callbacks, and last the system copy action runs and the clipboard is read back.
 * Widgets and clipboard both need a running QApplication.
 */
#include "host/share_menu.h"

#include "l10n/l.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>

using namespace velumo;
using host::ShareMenuEntry;

namespace {

// Key, title and state go into one string per entry, so a single list comparison also catches a
// wrong order or an extra entry.
QStringList describe(const QList<ShareMenuEntry>& entries)
{
    QStringList lines;
    for (const ShareMenuEntry& entry : entries)
        lines.append(entry.key + QLatin1Char(' ') + entry.title + (entry.enabled ? QString() : QStringLiteral(" (off)")));
    return lines;
}

} // namespace

TEST(ShareMenu, EntriesFollowTheLanguageTheFilesAndTheMailHelper)
{
    EXPECT_EQ(describe(host::shareMenuEntries(LEn(), true, true)),
              (QStringList{"share:copy Copy to Clipboard", "share:reveal Show in File Manager", "share:mail Send by E-mail…"}));
    // Without the mail helper its entry is left out; without files, as below, the entries stay but
    // are off.
    EXPECT_EQ(describe(host::shareMenuEntries(LZh(), true, false)),
              (QStringList{"share:copy 拷贝到剪贴板", "share:reveal 在文件管理器中显示"}));
    EXPECT_EQ(describe(host::shareMenuEntries(LEn(), false, true)),
              (QStringList{"share:copy Copy to Clipboard (off)", "share:reveal Show in File Manager (off)",
                           "share:mail Send by E-mail… (off)"}));
}

TEST(ShareMenu, OpensBelowTheAnchorAndHandsTheFilesToTheChosenEntry)
{
    QWidget window;
    window.setLocale(QLocale(QLocale::Chinese, QLocale::China));
    window.setGeometry(100, 80, 600, 400);
    window.show();
    QStringList calls;
    const auto record = [&](const char* name) {
        return [&calls, name](const QStringList& paths) { calls.append(QString::fromLatin1(name) + QLatin1Char(' ') + paths.join(u',')); };
    };
    // The empty third action is mail, hence the two entries expected below.
    const host::ShareActions actions{record("copy"), record("reveal"), {}};
    const QStringList paths{"/lib/a b.md", "/lib/c.pdf"};

    QPointer<QMenu> menu = host::showShareMenu(&window, QRectF(10, 20, 100, 40.4), paths, actions);
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->objectName(), QStringLiteral("share:menu"));
    // The rectangle's bottom is 20 + 40.4 = 60.4, expected as 60.
    EXPECT_EQ(menu->pos(), window.mapToGlobal(QPoint(10, 60)));
    const QList<QAction*> entries = menu->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[1]->text(), QStringLiteral("在文件管理器中显示"));
    // Triggered in reverse menu order, so swapped callbacks would show in `calls`.
    entries[1]->trigger();
    entries[0]->trigger();
    EXPECT_EQ(calls, (QStringList{"reveal /lib/a b.md,/lib/c.pdf", "copy /lib/a b.md,/lib/c.pdf"}));

    // Closing the menu removes it.
    menu->close();
    // No event loop runs here, so the deferred deletion must be delivered by hand before the
    // QPointer can turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(menu.isNull());
}

TEST(ShareMenu, CopiedFilesAreOnTheClipboardAsFiles)
{
    host::ShareActions::system().copy({"/lib/a b.md", "/lib/c.pdf"});
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->urls(), (QList<QUrl>{QUrl::fromLocalFile("/lib/a b.md"), QUrl::fromLocalFile("/lib/c.pdf")}));
    // The space in the first name is percent-encoded, and no line break follows the last URL.
    EXPECT_EQ(data->data(QStringLiteral("x-special/gnome-copied-files")),
              QByteArray("copy\nfile:///lib/a%20b.md\nfile:///lib/c.pdf"));
}
