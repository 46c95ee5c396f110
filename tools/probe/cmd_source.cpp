// velumo-probe source-shot PAGE OUT.png [--theme ID] [--paper ruled|well|tray] [--lang en|zh] [--size WxH]
//                                      [--find QUERY] [--select LINE:COLUMN:LENGTH] [--wrap] [--toolbar]
// shows a page file in the source editor (its format from the file name) inside the theme's page texture,
// waits for its highlighting and writes a screenshot of the window. With --find the query is typed into
// find in page (the matches painted, the first one selected); with --toolbar the page's toolbar (format
// toolbar for Markdown, plain toolbar otherwise) is shown above the editor.

#include "probe.h"

#include "kit/codeedit/code_editor.h"
#include "kit/text/text.h"
#include "ui/editor/editor_controller.h"
#include "ui/editor/source_editor.h"
#include "ui/editor/source_find.h"
#include "ui/editor/source_text_style.h"
#include "ui/editor/source_toolbars.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/deco.h"
#include "ui/theme/textured_paper.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QVBoxLayout>

namespace velumo::probe {
namespace {

// Builds a real window around the source editor, lets it settle and saves a picture of it. The
// options are taken out of the arguments first, which leaves the page and the output path. The
// editor, the find object and the toolbar all work on one EditorController holding the file's
// text, so a selection or a search made through it shows up in the editor. The order counts: the
// window is shown, the selection made, the highlighting awaited, the search run, and then the
// picture is taken.
const char* const kUsage = "usage: velumo-probe source-shot PAGE OUT.png [--theme ID] [--paper ruled|well|tray] "
                           "[--lang en|zh] [--size WxH] [--find QUERY] [--select LINE:COLUMN:LENGTH] [--wrap] [--toolbar]";

int sourceShot(QStringList args)
{
    const QString theme = takeOption(args, QStringLiteral("--theme")).value_or(QStringLiteral("xuan"));
    const QString paper = takeOption(args, QStringLiteral("--paper")).value_or(QStringLiteral("tray"));
    const QString lang = takeOption(args, QStringLiteral("--lang")).value_or(QStringLiteral("en"));
    const QString size = takeOption(args, QStringLiteral("--size")).value_or(QStringLiteral("900x640"));
    const std::optional<QString> query = takeOption(args, QStringLiteral("--find"));
    const std::optional<QString> select = takeOption(args, QStringLiteral("--select"));
    const bool wrap = takeFlag(args, QStringLiteral("--wrap"));
    const bool toolbar = takeFlag(args, QStringLiteral("--toolbar"));
    // Whatever was not recognised above is still in the list, so a misspelt option makes the count
    // wrong and ends in the usage text.
    if (args.size() != 2)
        throw ProbeError(QString::fromLatin1(kUsage));
    const std::optional<PageFormat> format = formatForFileName(args.at(0));
    if (!format)
        throw ProbeError(QStringLiteral("not a page file: ") + args.at(0));
    QFile file(args.at(0));
    if (!file.open(QIODevice::ReadOnly))
        throw ProbeError(QStringLiteral("cannot read ") + args.at(0));
    const QStringList dimensions = size.split(QLatin1Char('x'));
    // toInt() gives 0 for text that is no number, so "ax640" fails the same test as "0x640"; "900"
    // and "900x640x2" fail on the number of parts.
    if (dimensions.size() != 2 || dimensions.at(0).toInt() <= 0 || dimensions.at(1).toInt() <= 0)
        throw ProbeError(QStringLiteral("not a size WIDTHxHEIGHT: ") + size);

    QWidget window;
    // Any language other than zh is shown in English.
    window.setLocale(QLocale(lang == QLatin1String("zh") ? QLocale::Chinese : QLocale::English));
    applyTheme(&window, buildTheme(Palette::byId(theme)));
    auto controller = EditorController::fromText(QString::fromUtf8(file.readAll()));
    SourceFind find(controller->codeController());
    SourceEditor::Config config;
    config.controller = controller.get();
    config.format = *format;
    config.paper = sourcePaperOf(paper);
    config.wrap = wrap;
    config.find = &find;
    auto* editor = new SourceEditor(config);
    // Toolbar and editor share this column, which is then put inside the textured paper, so the
    // texture surrounds both of them.
    auto* column = new QWidget;
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    if (toolbar && format->isMarkdown()) {
        columnLayout->addWidget(new FormatToolbar(controller.get(), &find, std::nullopt, {}, &window));
    } else if (toolbar) {
        // A text page passes no wrap state and a callback that does nothing; other formats pass
        // the wrap flag and an empty function. The explicit optional and std::function types give
        // both arms of each choice a common type.
        const bool text = format->kind() == PageFormat::Kind::text;
        columnLayout->addWidget(new PlainToolbar(&find, controller.get(), std::nullopt, *format,
                                                 text ? std::nullopt : std::optional<bool>(wrap), [] {},
                                                 text ? std::function<void()>([] {}) : nullptr, &window));
    }
    // The stretch of 1 gives the editor the height the toolbar leaves over.
    columnLayout->addWidget(editor, 1);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new TexturedPaper(Deco::forPalette(*Palette::byId(theme)).pageTexture, column));
    window.resize(dimensions.at(0).toInt(), dimensions.at(1).toInt());
    window.show();
    // Keyboard focus takes effect in the active window, so the window is activated before the
    // editor asks for it.
    QApplication::setActiveWindow(&window);
    editor->codeEditor()->setFocus();
    if (select) {
        // "3:0:5" becomes selectAt(3, 0, 5). A value that does not split into three parts selects
        // nothing.
        const QStringList parts = select->split(QLatin1Char(':'));
        if (parts.size() == 3)
            controller->selectAt(parts.at(0).toInt(), parts.at(1).toInt(), parts.at(2).toInt());
    }
    QElapsedTimer waiting;
    waiting.start();
    // Loops while highlighting has not started or is still pending. A format without a highlight
    // language ends the loop at once, since its highlighting would never start, and after 5
    // seconds the picture is taken as it is. The 50 caps one round of event handling; a round
    // returns sooner when no events are left.
    while ((!editor->codeEditor()->isHighlighting() || editor->codeEditor()->isHighlightPending()) &&
           waiting.elapsed() < 5000 && highlightLanguage(*format))
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (query) {
        // Runs after the wait and after --select, so the search has the last word on the
        // selection. The focus leaves the editor first, then the search goes one step forward and
        // one back.
        find.start();
        find.input().setText(*query);
        editor->codeEditor()->clearFocus();
        find.next();
        find.previous();
    }
    // Lets events queued by the steps above, such as repaints and layout changes, be handled
    // before the window is grabbed.
    QApplication::processEvents();
    // No format is passed, so Qt chooses it from the suffix of the path; an unknown suffix fails
    // here like an unwritable path.
    if (!window.grab().save(args.at(1)))
        throw ProbeError(QStringLiteral("cannot write ") + args.at(1));
    return 0;
}

const Registration registration([] { registerCommand(QStringLiteral("source-shot"), sourceShot); });

} // namespace
} // namespace velumo::probe
