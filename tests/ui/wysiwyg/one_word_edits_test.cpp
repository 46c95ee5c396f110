// A word typed in Edit mode at the end of a line changes the page file by that word alone, whatever forms
// the page was written in: each page is opened in the window's rich-text editor, the caret is brought to its
// place with keys, the word is typed, and the saved file is compared.

#include "../widgets/widget_fixture.h"
#include "kit/async/manual_scheduler.h"
#include "kit/richtext/view/editor_widget.h"
#include "markdown/wysiwyg/one_word_rows.h"
#include "ui/editor_pane/editor_pane.h"
#include "ui/editor_pane/rich_editor_slot.h"
#include "ui/widgets/snack_bar.h"
#include "ui/wysiwyg/rich_editor_area.h"
#include "ui/wysiwyg/wysiwyg_document.h"
#include "ui/wysiwyg/wysiwyg_editor.h"
#include "workspace/controller_fixture.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QTest>

namespace velumo {
namespace {

struct OneWordFixture : test::ControllerFixture {
    test::ThemedWindow window;
    kit::ManualScheduler scheduler;
    EditorPane* pane = nullptr;

    OneWordFixture()
    {
        richEditorSlot() = richEditorFunctions();
        QList<std::pair<QString, QByteArray>> files;
        const QList<test::OneWordRow> rows = test::oneWordRows();
        for (int i = 0; i < rows.size(); ++i)
            files.append({pageName(i), rows[i].before().toUtf8()});
        openWith(QStringLiteral("Lib"), files);
        pane = new EditorPane(*controller);
        pane->setScheduler(&scheduler);
        (new QHBoxLayout(window.get()))->addWidget(new SnackBarHost(pane));
        controller->setMode(ViewMode::edit);
        QApplication::processEvents();
    }

    ~OneWordFixture() override
    {
        window.window.reset();
        richEditorSlot() = {};
    }

    static QString pageName(int row) { return QStringLiteral("row%1.md").arg(row); }

    RichEditorArea* area() const
    {
        auto* document = pane->currentDocument();
        return document && document->loaded() ? pane->findChild<RichEditorArea*>() : nullptr;
    }

    kit::richtext::EditorWidget& view() const { return *area()->editor()->view(); }

    void show(const QString& path)
    {
        controller->selectPage(idAt(path));
        ASSERT_TRUE(waitUntil([&] { return area() && pane->currentDocument()->pageId() == idAt(path); }));
    }

    void press(const QString& keys)
    {
        const QKeySequence sequence(keys);
        const int key = sequence[0];
        QTest::keyClick(&view(), Qt::Key(key & ~Qt::KeyboardModifierMask),
                        Qt::KeyboardModifiers(key & Qt::KeyboardModifierMask));
    }
};

TEST_F(OneWordFixture, AWordTypedAtTheEndOfALineChangesThePageFileByThatWordAlone)
{
    const QString word = QStringLiteral(" velumo");
    const QList<test::OneWordRow> rows = test::oneWordRows();
    for (int i = 0; i < rows.size(); ++i) {
        const test::OneWordRow& row = rows[i];
        show(pageName(i));
        view().setFocus();
        for (const QString& key : row.keys)
            press(key);
        QTest::keyClicks(&view(), word);
        scheduler.advanceBy(600);
        QApplication::processEvents();
        EXPECT_EQ(QString::fromUtf8(test::readFile(file(pageName(i)))), row.after(word)) << row.name;
    }
}

} // namespace
} // namespace velumo
