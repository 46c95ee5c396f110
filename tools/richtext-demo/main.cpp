// velumo-richtext-demo [--ruled] [--screenshot FILE] [MARKDOWN-FILE]
//
// Shows the rich-text editor kit on a Markdown page loaded as the program loads one: cut into source
// blocks by the fidelity document, each block turned into editor nodes by the block editor adapter. Without
// a file a built-in sample page with every kind of block is shown. --ruled turns on a fixed line pitch with
// rules painted by the block wrapper; --screenshot saves the window to FILE and quits.
#include "kit/richtext/model/node_builders.h"
#include "kit/richtext/view/components/code_component.h"
#include "kit/richtext/view/editor_widget.h"
#include "kit/richtext/view/text_navigation.h"
#include "markdown/wysiwyg/fidelity_document.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QUrl>

using namespace velumo::kit::richtext;
using velumo::BlockEditorAdapter;
using velumo::FidelityDocument;

namespace {

// A small picture for the sample's image block, written to a temporary file; answers its path.
QString writeSampleImage()
{
    QImage image(480, 200, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 480, 200);
    gradient.setColorAt(0, QColor(0xf6, 0xe7, 0xc1));
    gradient.setColorAt(1, QColor(0x9c, 0xc4, 0xb2));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QColor(0x33, 0x33, 0x33));
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 20));
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("image block (drag the corner)"));
    painter.end();
    const QString path = QDir::temp().filePath(QStringLiteral("velumo-richtext-demo.png"));
    image.save(path);
    return path;
}

QString samplePage(const QString& imagePath)
{
    return QStringLiteral(R"(# Rich-text editor kit

Type anywhere. Marks: **bold**, *italic*, `inline code`, ~~struck~~, <u>underlined</u>, <span style="color:#d9480f">coloured</span>, <span style="font-size:1.4em">larger</span>, a [link](https://example.org) and a wiki link [[Another page]]. Press / for the slash menu, Shift+Enter for a soft break.

## Lists

- bulleted item
  - nested item (Tab nests, Shift+Tab moves out)
- another one

1. first
2. second

- [x] a done task
- [ ] an open task (click the box)

> A quote block: words worth keeping.

```cpp
int main()
{
    return 0;
}
```

---

![sample](%1)

| Column 1 | Column 2 | Column 3 |
|:---------|:--------:|---------:|
| Tab      | walks    | cells    |

<!-- An HTML comment is kept as raw Markdown. -->

The end.
)")
        .arg(QString::fromUtf8(QUrl::toPercentEncoding(imagePath, "/")));
}

// A page file's text as the editor loads it: UTF-8 without a byte-order mark, LF line ends. None when the
// file cannot be read (the reason is printed).
std::optional<QString> readPage(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCritical("cannot read %s: %s", qPrintable(path), qPrintable(file.errorString()));
        return std::nullopt;
    }
    QString source = QString::fromUtf8(file.readAll());
    if (source.startsWith(QChar(0xfeff)))
        source.remove(0, 1);
    return source.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// Image sources as local files: relative ones against the page's folder; addresses are left to the kit,
// which fetches nothing.
BlockEditorAdapter::ImageResolver imageResolver(const QDir& pageFolder)
{
    return [pageFolder](const QString& source) -> std::optional<QString> {
        const QUrl url(source);
        if (url.isLocalFile())
            return url.toLocalFile();
        if (!url.isRelative())
            return source;
        return QDir::cleanPath(pageFolder.absoluteFilePath(source));
    };
}

// The adapter's own run attributes: colours ("0xff" and six hex digits), font sizes and wiki links.
RunDecoration decorateRun(const Node&, int, const TextInsert& run, RunDecoration decoration)
{
    const Attributes& attributes = run.attributes;
    if (const auto color = attributes.value(QStringLiteral("font_color")).text(); color && color->size() == 10)
        decoration.format.setForeground(QColor(QLatin1Char('#') + color->right(6)));
    if (const auto size = attributes.value(QStringLiteral("font_size")).number(); size && *size > 0)
        decoration.format.setProperty(QTextFormat::FontPixelSize, qRound(*size));
    if (attributes.value(QStringLiteral("wiki")).isText()) {
        decoration.format.setForeground(QColor(0x2f, 0x7d, 0x5a));
        decoration.format.setFontUnderline(true);
    }
    return decoration;
}

// Rules on the line pitch behind every text block, reaching across the page.
class RuledWrapper : public BlockWrapper {
public:
    explicit RuledWrapper(qreal pitch) : m_pitch(pitch) {}
    void paintBehind(QPainter& painter, const WrapContext& context) const override
    {
        const QString& type = context.node.type();
        if (type == QLatin1String("velumo_code") || type == QLatin1String("velumo_raw") || !context.node.hasDelta())
            return;
        for (qreal y = m_pitch - 1; y < context.rect.height(); y += m_pitch)
            painter.fillRect(QRectF(0, context.rect.top() + y, context.pageWidth, 1), QColor(0xc8, 0xd8, 0xe8));
    }

private:
    qreal m_pitch;
};

QLabel* chromeLabel(const QString& text, const QMargins& margins)
{
    auto* label = new QLabel(text);
    label->setContentsMargins(margins);
    label->setStyleSheet(QStringLiteral("color: #888;"));
    return label;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("ruled"), QStringLiteral("Fixed line pitch with painted rules.")});
    parser.addOption({QStringLiteral("screenshot"), QStringLiteral("Save the window to FILE and quit."),
                      QStringLiteral("FILE")});
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("A Markdown file to open."));
    parser.process(app);

    const QStringList files = parser.positionalArguments();
    const std::optional<QString> source = files.isEmpty() ? samplePage(writeSampleImage()) : readPage(files.first());
    if (!source)
        return 1;
    const QDir pageFolder = files.isEmpty() ? QDir::temp() : QFileInfo(files.first()).absoluteDir();
    FidelityDocument page(BlockEditorAdapter({}, imageResolver(pageFolder)), *source);
    NodeList nodes = page.takeNodes();
    if (nodes.empty())
        nodes.push_back(paragraphNode());
    EditorState state(std::make_unique<Document>(std::move(nodes)));
    if (const auto start = firstTextPosition(state.document()))
        state.setSelection(Selection::collapsed(*start));

    EditorWidget editor(&state);
    editor.setWindowTitle(files.isEmpty() ? QStringLiteral("Velumo rich-text demo") : files.first());
    // The adapter's code and raw blocks are the kit's code and raw components under the adapter's names.
    editor.components().add(QStringLiteral("velumo_code"),
                            std::make_shared<CodeComponent>(false, codeConfiguration(false)));
    editor.components().add(QStringLiteral("velumo_raw"), std::make_shared<CodeComponent>(true, codeConfiguration(true)));
    editor.setLineBlockTypes({QStringLiteral("velumo_code"), QStringLiteral("velumo_raw")});
    editor.setRunDecorator(decorateRun);
    QPalette palette = editor.palette();
    palette.setColor(QPalette::Base, QColor(0xfd, 0xfc, 0xf8));
    editor.setPalette(palette);
    EditorStyle style = editor.editorStyle();
    style.padding = QMarginsF(48, 0, 48, 0);
    if (parser.isSet(QStringLiteral("ruled"))) {
        style.fixedLinePitch = 26;
        editor.setBlockWrapper(std::make_shared<RuledWrapper>(26));
        // Without padding every text line of every block falls on the rules.
        for (const char* type : {"paragraph", "heading", "bulleted_list", "numbered_list", "todo_list", "quote"}) {
            BlockComponent* component = editor.components().find(QString::fromLatin1(type));
            BlockConfiguration configuration = component->configuration();
            configuration.padding = [](const Node&) { return QMarginsF(); };
            component->setConfiguration(configuration);
        }
    }
    editor.setEditorStyle(style);
    editor.setHeader(chromeLabel(QStringLiteral("header widget: tags would go here"), QMargins(48, 24, 48, 8)));
    editor.setFooter(chromeLabel(QStringLiteral("footer widget: backlinks would go here"), QMargins(48, 32, 48, 80)));
    editor.resize(820, 1100);
    editor.show();
    editor.setFocus();

    if (parser.isSet(QStringLiteral("screenshot"))) {
        const QString target = parser.value(QStringLiteral("screenshot"));
        QTimer::singleShot(200, &app, [&] {
            if (!editor.grab().save(target))
                qWarning("cannot write %s", qPrintable(target));
            app.quit();
        });
    }
    return app.exec();
}
