// velumo-richtext-demo [--ruled] [--screenshot FILE] [MARKDOWN-FILE]
//
// Shows the rich-text editor kit: a built-in sample page with every standard block, or a Markdown file
// cut into its top-level source blocks, each shown as a raw block. --ruled turns on a fixed line pitch with
// rules painted by the block wrapper; --screenshot saves the window to FILE and quits.
#include "kit/richtext/model/node_builders.h"
#include "kit/richtext/view/editor_widget.h"
#include "markdown/wysiwyg/source_split.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QStandardPaths>
#include <QTimer>

using namespace velumo::kit::richtext;

namespace {

NodePtr block(const char* type, const Delta& delta, Attributes attributes = {}, NodeList children = {})
{
    attributes.set(QStringLiteral("delta"), delta.toValue());
    return Node::create(QString::fromLatin1(type), attributes, std::move(children));
}

NodePtr text(const char* type, const char* content, Attributes attributes = {}, NodeList children = {})
{
    return block(type, Delta(QString::fromUtf8(content)), std::move(attributes), std::move(children));
}

// A small picture for the image block, written to a temporary file.
QString sampleImage()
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

NodeList samplePage()
{
    NodeList page;
    page.push_back(text("heading", "Rich-text editor kit", {{"level", 1}}));
    Delta intro(QStringLiteral("Type anywhere. Marks: "));
    intro.append(QStringLiteral("bold"), {{QStringLiteral("bold"), true}});
    intro.append(QStringLiteral(", "));
    intro.append(QStringLiteral("italic"), {{QStringLiteral("italic"), true}});
    intro.append(QStringLiteral(", "));
    intro.append(QStringLiteral("inline code"), {{QStringLiteral("code"), true}});
    intro.append(QStringLiteral(" and a "));
    intro.append(QStringLiteral("link"), {{QStringLiteral("href"), QStringLiteral("https://example.org")}});
    intro.append(QStringLiteral(". Press / for the slash menu, Shift+Enter for a soft break."));
    page.push_back(block("paragraph", intro));
    page.push_back(text("heading", "Lists", {{"level", 2}}));
    NodeList nested;
    nested.push_back(text("bulleted_list", "nested item (Tab nests, Shift+Tab moves out)"));
    page.push_back(text("bulleted_list", "bulleted item", {}, std::move(nested)));
    page.push_back(text("bulleted_list", "another one"));
    page.push_back(text("numbered_list", "first"));
    page.push_back(text("numbered_list", "second"));
    page.push_back(text("todo_list", "a done task", {{"checked", true}}));
    page.push_back(text("todo_list", "an open task (click the box)", {{"checked", false}}));
    page.push_back(text("quote", "A quote block: words worth keeping."));
    page.push_back(text("code", "int main()\n{\n    return 0;\n}"));
    page.push_back(Node::create(QStringLiteral("divider")));
    page.push_back(Node::create(QStringLiteral("image"), {{QStringLiteral("url"), sampleImage()},
                                                         {QStringLiteral("alt"), QStringLiteral("sample")}}));
    std::vector<NodeList> columns(3);
    const char* cells[3][2] = {{"Column 1", "Tab"}, {"Column 2", "walks"}, {"Column 3", "cells"}};
    for (int c = 0; c < 3; ++c) {
        for (const char* cell : cells[c])
            columns[std::size_t(c)].push_back(paragraphNode(Delta(QString::fromLatin1(cell))));
    }
    page.push_back(tableNode(std::move(columns)));
    page.push_back(text("paragraph", ""));
    return page;
}

// Each top-level source block of the file as a raw block.
NodeList markdownPage(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s: %s", qPrintable(path), qPrintable(file.errorString()));
    QString source = QString::fromUtf8(file.readAll());
    if (source.startsWith(QChar(0xfeff)))
        source.remove(0, 1);
    source.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    NodeList page;
    for (const velumo::SourceBlock& sourceBlock : velumo::splitBlocks(source).blocks)
        page.push_back(block("raw", Delta(sourceBlock.text)));
    if (page.empty())
        page.push_back(paragraphNode());
    return page;
}

// Rules on the line pitch behind every text block, reaching across the page.
class RuledWrapper : public BlockWrapper {
public:
    explicit RuledWrapper(qreal pitch) : m_pitch(pitch) {}
    void paintBehind(QPainter& painter, const WrapContext& context) const override
    {
        const QString& type = context.node.type();
        if (type == QLatin1String("code") || type == QLatin1String("raw") || !context.node.hasDelta())
            return;
        for (qreal y = m_pitch - 1; y < context.rect.height(); y += m_pitch)
            painter.fillRect(QRectF(0, context.rect.top() + y, context.pageWidth, 1), QColor(0xc8, 0xd8, 0xe8));
    }

private:
    qreal m_pitch;
};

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
    EditorState state(std::make_unique<Document>(files.isEmpty() ? samplePage() : markdownPage(files.first())));
    state.setSelection(Selection::collapsed({{1}, 0}));
    EditorWidget editor(&state);
    editor.setWindowTitle(QStringLiteral("Velumo rich-text demo"));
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
    auto* header = new QLabel(QStringLiteral("header widget: tags would go here"));
    header->setContentsMargins(48, 24, 48, 8);
    header->setStyleSheet(QStringLiteral("color: #888;"));
    editor.setHeader(header);
    auto* footer = new QLabel(QStringLiteral("footer widget: backlinks would go here"));
    footer->setContentsMargins(48, 32, 48, 80);
    footer->setStyleSheet(QStringLiteral("color: #888;"));
    editor.setFooter(footer);
    editor.resize(820, 1100);
    editor.show();
    editor.setFocus();

    if (parser.isSet(QStringLiteral("screenshot"))) {
        const QString target = parser.value(QStringLiteral("screenshot"));
        QTimer::singleShot(200, &app, [&] {
            editor.grab().save(target);
            app.quit();
        });
    }
    return app.exec();
}
