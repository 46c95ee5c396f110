// A writer's long session with real X input (tests/support/real_session.h): one step after another —
// dialogs answered or cancelled, the quick panel shown, dismissed or opening a page, the view mode switched
// by key and by button, another page chosen, a menu of the menu bar or a popup opened and closed while the
// autosave lands, find right after typing — each taken at once after typing a numbered word and followed at
// once by the next. In the end every word is on disk, each in the page it was typed in and in the order it
// was typed.
//
// The suite runs 24 steps; VELUMO_TRANSITIONS=300 runs more by hand. The counts of lost and misplaced words
// are printed.

#include "support/real_session.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QProcessEnvironment>
#include <algorithm>
#include <iostream>

using namespace velumo::test;

namespace {

const QStringList kPages{QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")};

QString word(int n)
{
    return QStringLiteral("w%1").arg(n, 3, 10, QLatin1Char('0'));
}

// The length of the longest increasing run (not necessarily adjacent) of `values`.
int longestIncreasing(const QList<int>& values)
{
    QList<int> tails;
    for (const int value : values) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), value);
        if (at == tails.end())
            tails.append(value);
        else
            *at = value;
    }
    return int(tails.size());
}

class Writer {
public:
    Writer(RealSession& session, QString root) : m_session(session), m_root(std::move(root)) {}

    void open(const QString& page)
    {
        m_session.click(QStringLiteral("page:") + page + QStringLiteral(".md"));
        m_page = page;
        m_session.waitForFocus(editor());
        m_session.key(QStringLiteral("ctrl+End"));
    }

    // One step of kind `kind`, numbered n.
    void step(int kind, int n)
    {
        // 0 new page cancelled, 1 Ctrl+E, 2 panel dismissed with Esc, 3 a link from the toolbar (in Source a new
        // folder cancelled), 4 the mode buttons, 5 another page chosen in the list, 6 the panel's hotkey twice,
        // 7 a tag added (in Source the folder dialog cancelled), 8 another page opened from the panel, 9 a menu
        // of the menu bar open while the save lands, 10 a popup open while the save lands, 11 find right
        // after typing, the search typed once the save has landed.
        switch (kind) {
        case 0:
            m_session.key(QStringLiteral("ctrl+n"));
            cancelPrompt();
            return;
        case 1:
            m_session.key(QStringLiteral("ctrl+e"));
            m_source = !m_source;
            m_session.waitForShown(editor());
            return;
        case 2:
            showPanel();
            m_session.key(QStringLiteral("Escape"));
            waitForMainWindow();
            return;
        case 3:
            if (m_source) {
                m_session.key(QStringLiteral("ctrl+shift+n"));
                cancelPrompt();
                return;
            }
            m_session.clickToolbarItem(QStringLiteral("fmt:link"));
            m_session.waitForFocus(QStringLiteral("promptName:field"));
            m_session.type(QStringLiteral("Lk") + QString::number(n));
            m_session.key(QStringLiteral("Return"));
            m_session.waitForGone(QStringLiteral("promptName"));
            return;
        case 4: {
            const QRect toggle = m_session.waitForShown(QStringLiteral("mode"));
            m_source = !m_source;
            m_session.clickAt({toggle.left() + toggle.width() * (m_source ? 3 : 1) / 4, toggle.center().y()});
            m_session.waitForShown(editor());
            m_session.hover(editor());
            return;
        }
        case 5:
            open(kPages.at((kPages.indexOf(m_page) + 1) % kPages.size()));
            return;
        case 6:
            showPanel();
            m_session.key(QStringLiteral("ctrl+alt+space"));
            waitForMainWindow();
            return;
        case 7:
            if (m_source) {
                m_session.key(QStringLiteral("ctrl+o"));
                m_session.waitUntil(QStringLiteral("the folder dialog"), [&] { return m_session.status()["window"] != "mainWindow"; });
                m_session.key(QStringLiteral("Escape"));
                waitForMainWindow();
                return;
            }
            m_session.click(QStringLiteral("addTag"));
            m_session.waitForFocus(QStringLiteral("tagField"));
            m_session.type(QStringLiteral("tg") + QString::number(n));
            m_session.key(QStringLiteral("Return"));
            m_session.waitForShown(QStringLiteral("tag:tg") + QString::number(n));
            return;
        case 9: {
            // Alt+F, Alt+V or a click on File; closed with Esc, Esc.
            const int way = n % 3;
            if (way == 2)
                m_session.click(QStringLiteral("menu:file"));
            else
                m_session.key(way == 0 ? QStringLiteral("alt+f") : QStringLiteral("alt+v"));
            const char* menu = way == 1 ? "menu:view" : "menu:file";
            m_session.waitUntil(QStringLiteral("the menu open"), [&] { return m_session.status()["popup"] == menu; });
            waitForLastWordSaved();
            m_session.key(QStringLiteral("Escape Escape"));
            waitForNoPopup();
            return;
        }
        case 10: {
            // A picker, the share menu or the page card's menu; closed with Esc.
            const QStringList popups{QStringLiteral("themeButton"), QStringLiteral("bodyFontButton"),
                                     QStringLiteral("languageButton"), QStringLiteral("shareButton"), QStringLiteral("page:")};
            const QString popup = popups.at(n % popups.size());
            if (popup == QLatin1String("page:"))
                m_session.rightClick(popup + m_page + QStringLiteral(".md"));
            else
                m_session.click(popup);
            m_session.waitUntil(QStringLiteral("the popup open"), [&] { return !m_session.status()["popup"].is_null(); });
            waitForLastWordSaved();
            m_session.key(QStringLiteral("Escape"));
            waitForNoPopup();
            m_session.hover(editor());
            return;
        }
        case 11:
            // A search text the pages do not hold: leaving the find selects nothing, the caret stays.
            m_session.key(QStringLiteral("ctrl+f"));
            waitForLastWordSaved();
            m_session.type(QStringLiteral("zq"));
            m_session.waitForFocus(QStringLiteral("findField"));
            m_session.waitUntil(QStringLiteral("the search run"),
                                [&] { return m_session.text(QStringLiteral("findCount")) == QLatin1String("No results"); });
            m_session.key(QStringLiteral("Escape Escape"));
            m_session.waitForFocus(editor());
            return;
        default: {
            const QString next = kPages.at((kPages.indexOf(m_page) + 2) % kPages.size());
            showPanel();
            m_session.type(next);
            m_session.waitUntil(QStringLiteral("the page found by its name"),
                                [&] { return m_session.text(QStringLiteral("panelHit:0")).compare(next, Qt::CaseInsensitive) == 0; });
            m_session.key(QStringLiteral("Return"));
            waitForMainWindow();
            m_page = next;
            m_session.waitForFocus(editor());
            m_session.key(QStringLiteral("ctrl+End"));
            return;
        }
        }
    }

    void type(int n)
    {
        m_session.type(QLatin1Char(' ') + word(n));
        m_typed.append({n, m_page});
    }

    // Waits for the words to reach the disk, then counts those missing and those out of place.
    std::pair<int, int> lostAndMisplaced()
    {
        int lost = 0;
        int misplaced = 0;
        const auto count = [&] {
            QMap<QString, QByteArray> files;
            for (const QString& page : kPages)
                files[page] = m_session.waitForFile(m_root + QLatin1Char('/') + page + QStringLiteral(".md"),
                                                    [](const QByteArray&) { return true; });
            lost = 0;
            misplaced = 0;
            QMap<QString, QList<int>> places;
            for (const auto& [n, page] : m_typed) {
                const QByteArray needle = word(n).toUtf8();
                const int at = int(files[page].indexOf(needle));
                if (at >= 0) {
                    places[page].append(at);
                    continue;
                }
                bool elsewhere = false;
                for (const QString& other : kPages)
                    elsewhere = elsewhere || files[other].contains(needle);
                (elsewhere ? misplaced : lost) += 1;
            }
            for (const QList<int>& inPage : places)
                misplaced += int(inPage.size()) - longestIncreasing(inPage);
            return lost == 0 && misplaced == 0;
        };
        try {
            m_session.waitUntil(QStringLiteral("every word on disk in order"), count);
        } catch (const SessionFailure&) {
        }
        return {lost, misplaced};
    }

private:
    QString editor() const { return m_source ? QStringLiteral("sourceEditor") : QStringLiteral("wysiwyg:editor"); }

    void cancelPrompt()
    {
        m_session.waitForFocus(QStringLiteral("promptName:field"));
        m_session.key(QStringLiteral("Escape"));
        m_session.waitForGone(QStringLiteral("promptName"));
    }

    void showPanel()
    {
        m_session.key(QStringLiteral("ctrl+alt+space"));
        m_session.waitForFocus(QStringLiteral("panelSearch"));
        m_session.key(QStringLiteral("ctrl+a BackSpace"));
    }

    // The word typed last is on disk (the autosave has landed) and the program has taken in the save.
    void waitForLastWordSaved()
    {
        if (m_typed.isEmpty())
            return;
        const auto& [n, page] = m_typed.last();
        m_session.waitForFile(m_root + QLatin1Char('/') + page + QStringLiteral(".md"),
                              [needle = word(n).toUtf8()](const QByteArray& bytes) { return bytes.contains(needle); });
        m_session.waitForIdle();
    }

    void waitForNoPopup()
    {
        m_session.waitUntil(QStringLiteral("the popup closed"), [&] { return m_session.status()["popup"].is_null(); });
    }

    void waitForMainWindow()
    {
        m_session.waitUntil(QStringLiteral("the main window active"), [&] { return m_session.status()["window"] == "mainWindow"; });
    }

    RealSession& m_session;
    QString m_root;
    QString m_page;
    bool m_source = false;
    QList<std::pair<int, QString>> m_typed;
};

} // namespace

TEST(Transitions, EveryWordTypedAfterEachStepIsOnDiskInOrder)
{
    const int steps = QProcessEnvironment::systemEnvironment().value(QStringLiteral("VELUMO_TRANSITIONS"), QStringLiteral("24")).toInt();
    RealSession session;
    QList<std::pair<QString, QByteArray>> files;
    for (const QString& page : kPages)
        files.append({page + QStringLiteral(".md"), "# " + page.toUpper().toUtf8() + "\n\nStart.\n"});
    const QString root = session.library(files);
    session.launch();
    Writer writer(session, root);
    writer.open(kPages.first());
    // A menu, a popup and find right after a mode switch, where the save after the switch lands while they are
    // up; the order shifted by one every round, so that each kind meets both view modes.
    const QList<int> order{0, 1, 9, 2, 3, 4, 10, 5, 6, 1, 11, 7, 8, 4};
    for (int n = 1; n <= steps; ++n) {
        const int kind = order.at((n - 1 + (n - 1) / int(order.size())) % int(order.size()));
        try {
            writer.step(kind, n);
            writer.type(n);
        } catch (const SessionFailure& failure) {
            FAIL() << "step " << n << " (kind " << kind << "): " << failure.what();
        }
    }
    const auto [lost, misplaced] = writer.lostAndMisplaced();
    std::cout << steps << " steps: " << lost << " words lost, " << misplaced << " misplaced" << std::endl;
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(misplaced, 0);
    session.quit();
}
