#pragma once
// A themed window showing the rich-text editor over a page's Markdown, with the keyboard focus: what the
// rich-text editor's tests type into. markdown() is what saving the page writes.
//
// Keys for press(): text is typed as it stands; a name in braces is one key: {Enter}, {S-Enter}, {Tab},
// {S-Tab}, {Up}, {Down}, {Left}, {Right}, {Home}, {End}, {BS}, {Del}, {Esc}, {C-z}; with Shift {S-Up},
// {S-Down}, {S-Left}, {S-Right}; with Ctrl {C-a}, {C-c}, {C-x}, {C-v}, {C-b}, {C-i} and {C-End}. A character
// beyond ASCII is committed as an input method does.
// A page given with the caret mark "‸" opens with the caret there (two marks select the text between
// them); the marks are not part of the page.

#include "kit/richtext/view/editor_widget.h"
#include "kit/richtext/view/text_navigation.h"
#include "l10n/l.h"
#include "markdown/links.h"
#include "markdown/wysiwyg/fidelity_document.h"
#include "ui/editor/undo_across.h"
#include "ui/theme/apply_theme.h"
#include "ui/wysiwyg/wysiwyg_document.h"
#include "ui/wysiwyg/wysiwyg_editor.h"

#include <QApplication>
#include <QHash>
#include <QInputMethodEvent>
#include <QTest>

namespace velumo::test {

struct ShownEditor {
    static constexpr QChar kCaret = QChar(0x2038);

    FidelityDocument fidelity;
    PageEditorState state;
    QWidget window;
    WysiwygEditor* editor;
    QStringList opened;
    int undoneAcross = 0;

    explicit ShownEditor(const QString& markdown, const char* locale = "en",
                         const QStringList& files = {QStringLiteral("Known.md")})
        : fidelity(BlockEditorAdapter(), markdown),
          state(std::make_unique<kit::richtext::Document>(fidelity.takeNodes()))
    {
        window.setLocale(QLocale(QString::fromLatin1(locale)));
        applyTheme(&window, buildTheme(Palette::byId(QStringLiteral("xuan"))));
        WysiwygEditorConfig config;
        config.state = &state;
        config.linkResolver = std::make_shared<LinkResolver>(files);
        config.onOpenLink = [this](const QString& target) { opened.append(target); };
        config.undoAcross = UndoAcross{[this] { ++undoneAcross; }, [] { return QStringLiteral("across"); }};
        editor = new WysiwygEditor(config, &window);
        editor->resize(600, 400);
        window.resize(600, 400);
        window.show();
        view().setFocus();
        QApplication::processEvents();
        placeCaretAtMarks();
    }
    kit::richtext::EditorWidget& view() { return *editor->view(); }
    QString text(int index) { return state.document().blocks().at(size_t(index))->delta().plainText(); }
    QString markdown()
    {
        QList<const kit::richtext::Node*> nodes;
        for (const kit::richtext::NodePtr& node : state.document().blocks())
            nodes.append(node.get());
        return fidelity.save(nodes);
    }
    QPoint pointAt(int block, int offset)
    {
        const QRectF rect = view().rangeRects(kit::richtext::Selection::single({block}, offset, offset + 1)).first();
        return rect.center().toPoint();
    }

    void press(const QString& keys)
    {
        static const QHash<QString, std::pair<Qt::Key, Qt::KeyboardModifiers>> named{
            {"Enter", {Qt::Key_Return, Qt::NoModifier}}, {"S-Enter", {Qt::Key_Return, Qt::ShiftModifier}},
            {"Tab", {Qt::Key_Tab, Qt::NoModifier}},       {"S-Tab", {Qt::Key_Backtab, Qt::ShiftModifier}},
            {"Up", {Qt::Key_Up, Qt::NoModifier}},         {"Down", {Qt::Key_Down, Qt::NoModifier}},
            {"Left", {Qt::Key_Left, Qt::NoModifier}},     {"Right", {Qt::Key_Right, Qt::NoModifier}},
            {"Home", {Qt::Key_Home, Qt::NoModifier}},     {"End", {Qt::Key_End, Qt::NoModifier}},
            {"BS", {Qt::Key_Backspace, Qt::NoModifier}},  {"Del", {Qt::Key_Delete, Qt::NoModifier}},
            {"Esc", {Qt::Key_Escape, Qt::NoModifier}},    {"C-z", {Qt::Key_Z, Qt::ControlModifier}},
            {"S-Up", {Qt::Key_Up, Qt::ShiftModifier}},    {"S-Down", {Qt::Key_Down, Qt::ShiftModifier}},
            {"S-Left", {Qt::Key_Left, Qt::ShiftModifier}}, {"S-Right", {Qt::Key_Right, Qt::ShiftModifier}},
            {"C-a", {Qt::Key_A, Qt::ControlModifier}},    {"C-c", {Qt::Key_C, Qt::ControlModifier}},
            {"C-x", {Qt::Key_X, Qt::ControlModifier}},    {"C-v", {Qt::Key_V, Qt::ControlModifier}},
            {"C-b", {Qt::Key_B, Qt::ControlModifier}},    {"C-i", {Qt::Key_I, Qt::ControlModifier}},
            {"C-End", {Qt::Key_End, Qt::ControlModifier}},
        };
        for (int i = 0; i < keys.size();) {
            const int close = keys.indexOf(QLatin1Char('}'), i);
            if (keys.at(i) == QLatin1Char('{') && close > i && named.contains(keys.mid(i + 1, close - i - 1))) {
                const auto [key, modifiers] = named.value(keys.mid(i + 1, close - i - 1));
                QTest::keyClick(QApplication::focusWidget(), key, modifiers);
                i = close + 1;
                continue;
            }
            if (keys.at(i).unicode() < 0x80) {
                QTest::keyClicks(QApplication::focusWidget(), keys.mid(i, 1));
            } else {
                // Other characters come as an input method commits them (Chinese, for one).
                QInputMethodEvent commit;
                commit.setCommitString(keys.mid(i, 1));
                QApplication::sendEvent(QApplication::focusWidget(), &commit);
            }
            ++i;
        }
    }

private:
    // Takes the caret marks out of the page (not as an edit of the writer's) and selects between them.
    void placeCaretAtMarks()
    {
        namespace rt = kit::richtext;
        std::vector<rt::Position> marks;
        for (const rt::Node* node = state.document().blocks().empty() ? nullptr : state.document().blocks().front().get();
             node; node = rt::nextInPreorder(*node)) {
            if (!node->hasDelta())
                continue;
            const QString text = node->delta().plainText();
            for (int at = text.indexOf(kCaret); at >= 0; at = text.indexOf(kCaret, at + 1))
                marks.push_back({node->path(), at});
        }
        if (marks.empty())
            return;
        rt::Transaction transaction = state.transaction();
        for (auto mark = marks.rbegin(); mark != marks.rend(); ++mark)
            transaction.deleteText(mark->path, mark->offset, 1);
        state.apply(transaction, {false});
        rt::Position end = marks.back();
        if (marks.size() > 1 && end.path == marks.front().path)
            end.offset -= 1;
        state.setSelection(rt::Selection{marks.front(), end});
    }
};

} // namespace velumo::test
