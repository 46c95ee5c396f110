#pragma once
// A workspace page over a controller with a library in a temporary folder, in a themed window, and helpers
// that click rows, parts and cards the way a user does.

#include "../widgets/widget_fixture.h"
#include "ui/widgets/hover_row.h"
#include "ui/workspace_window/folder_tree.h"
#include "ui/workspace_window/page_list.h"
#include "ui/workspace_window/page_list_model.h"
#include "ui/workspace_window/sidebar.h"
#include "ui/workspace_window/workspace_page.h"
#include "workspace/controller_fixture.h"

#include <QListView>
#include <QTest>
#include <QVBoxLayout>

namespace velumo::test {

struct WorkspaceFixture : ControllerFixture {
    std::unique_ptr<ThemedWindow> window;
    WorkspacePage* page = nullptr;
    bool awaitIndex = true;

    // Shows a workspace page for the open library in a window of the given theme, language and size.
    // Searches find every page: unless `awaitIndex` is cleared, the first index synchronisation has ended
    // first.
    void show(const char* theme = "xuan", const char* language = "en", QSize size = QSize(1200, 800))
    {
        if (awaitIndex && controller->session()) {
            EXPECT_TRUE(waitUntil([&] { return !controller->indexing(); }));
        }
        window = std::make_unique<ThemedWindow>(theme, language);
        window->get()->resize(size);
        page = new WorkspacePage(*controller, window->get());
        (new QVBoxLayout(window->get()))->setContentsMargins(0, 0, 0, 0);
        window->get()->layout()->addWidget(page);
        window->get()->activateWindow();
        QApplication::processEvents();
        page->sync();
    }

    DialogService& dialogs() const { return window->dialogs(); }
    FolderTree* tree() const { return page->sidebar()->tree(); }
    PageList* list() const { return page->pageList(); }

    // Lets queued syncs run and brings the page up to date.
    void refresh()
    {
        settle();
        page->sync();
        QApplication::processEvents();
    }

    // Clicks the folder tree's row or part with this key.
    void clickTree(const QString& key, Qt::MouseButton button = Qt::LeftButton)
    {
        const QRect rect = tree()->keyRect(key);
        ASSERT_FALSE(rect.isEmpty()) << key.toStdString();
        QTest::mouseClick(tree()->viewport(), button, {}, rect.center());
        refresh();
    }
    // Clicks the card of a page.
    void clickCard(const QString& id, Qt::KeyboardModifiers modifiers = {}, Qt::MouseButton button = Qt::LeftButton)
    {
        const QRect rect = list()->cardRect(id);
        ASSERT_FALSE(rect.isEmpty()) << id.toStdString();
        QTest::mouseClick(list()->cards()->viewport(), button, modifiers, rect.center());
        refresh();
    }
    // Clicks a widget by its key.
    void clickWidget(const QString& key)
    {
        auto* widget = page->findChild<QWidget*>(key);
        ASSERT_TRUE(widget) << key.toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        refresh();
    }
    // Presses a key on the widget that has focus (the page when nothing has).
    void press(const QKeySequence& keys)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : page;
        const int combined = keys[0];
        QTest::keyClick(target, Qt::Key(combined & ~Qt::KeyboardModifierMask), Qt::KeyboardModifiers(combined & Qt::KeyboardModifierMask));
        QApplication::processEvents();
    }

    // The page's listed titles, in order.
    QStringList listedTitles() const
    {
        QStringList titles;
        for (int row = 0; row < list()->model()->rowCount(); ++row)
            titles << list()->model()->index(row, 0).data().toString();
        return titles;
    }
    QString idOf(const QString& path) const { return idAt(path); }
};

} // namespace velumo::test
