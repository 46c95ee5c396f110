#pragma once
// SourceEditor: a page shown as text in the code editor control, on paper. Markdown and plain-text pages
// are prose (wrapped, more room around the text); every other format is code, highlighted by its grammar
// and wrapped only when the code-wrap setting is on. Line numbers always; ruled lines behind the text on
// ruled and tray paper; the paper switcher at the right of a band under the text (it never covers a line).
//
// Construction (the editor pane builds one per editing document and keeps it while the document stays):
//
//     SourceEditor::Config config;
//     config.controller = document->controller();   // the page's EditorController (not owned, outlives this)
//     config.format = page format;                  // markdown and text are prose
//     config.readOnly = document->readOnly() || lock;
//     config.wrap = controller.codeWrap();          // code pages; prose always wraps
//     config.paper = sourcePaperOf(settings.sourcePaper());
//     config.onPaper = [](SourcePaper p) { controller.setSourcePaper(sourcePaperName(p)); };
//     config.undoAcross = …;                        // optional: the undo across the Edit/Source switch
//     config.find = sourceFind;                     // optional: the pane's SourceFind for this controller
//     auto* editor = new SourceEditor(config, parent);
//
// On every rebuild the pane calls setConfig with the new values (same controller). Keys: Ctrl+Z undoes
// (or runs the undo across when nothing is left), Ctrl+Shift+Z redoes, both nothing when read-only;
// Ctrl+F starts find with a one-line selection as the query; Esc clears the find box, else leaves find,
// else collapses the selection. Colours follow the theme of the context (Palette::of); highlighting a page
// longer than 4,194,304 characters, or with a line longer than 1,048,576, is left out. A grammar read for
// the first time in the process is read on a worker: the page shows at once and is highlighted when it
// arrives.
//
// UI thread only.

#include "domain/page_format.h"
#include "ui/editor/source_paper.h"
#include "ui/editor/undo_across.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace velumo {

class EditorController;
class PaperFrame;
class PaperSwitcher;
class SourceFind;

namespace kit::codeedit {
class CodeEditor;
class LineHighlighter;
} // namespace kit::codeedit

class SourceEditor : public QWidget {
    Q_OBJECT

public:
    struct Config {
        EditorController* controller = nullptr;
        PageFormat format = PageFormat::markdown();
        bool readOnly = false;
        bool wrap = false;
        SourcePaper paper = SourcePaper::tray;
        std::function<void(SourcePaper)> onPaper;
        std::optional<UndoAcross> undoAcross;
        SourceFind* find = nullptr;
    };

    explicit SourceEditor(Config config, QWidget* parent = nullptr);
    ~SourceEditor() override;

    const Config& config() const { return m_config; }
    // Takes the pane's new configuration (the controller stays the same).
    void setConfig(Config config);

    kit::codeedit::CodeEditor* codeEditor() const { return m_editor; }
    PaperFrame* frame() const { return m_frame; }
    PaperSwitcher* paperSwitcher() const { return m_switcher; }
    bool isProse() const;

    // The editor's commands (also what its keys run).
    bool undo();
    bool redo();
    bool startFind();
    bool escape();
    // Tab and Shift+Tab: EditorController::indent and outdent; false (the key moves on) when read-only.
    bool indentLines(bool backward);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restyle();
    void highlightWith(const QString& language);
    void rebuildSwitcher();
    void placeSwitcher();
    void watchFind();

    Config m_config;
    PaperFrame* m_frame = nullptr;
    QWidget* m_area = nullptr;
    kit::codeedit::CodeEditor* m_editor = nullptr;
    PaperSwitcher* m_switcher = nullptr;
    std::unique_ptr<kit::codeedit::LineHighlighter> m_highlighter;
    QString m_highlightKey;
    QPointer<SourceFind> m_watchedFind;
    QMetaObject::Connection m_findConnection;
    QMetaObject::Connection m_findGoneConnection;
};

} // namespace velumo
