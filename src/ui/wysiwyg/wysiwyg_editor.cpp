/*
 * Hosts the rich-text view of one page and keeps its look, shortcuts, link states and caret in
 * step with a replaceable configuration. rebuildView() makes the view for an editor state and
 * wires what lasts as long as that view; restyle() fills in what depends on theme, language or
 * configuration, and runs again on palette, font, parent or locale events. While text is laid out,
 * the run decorator asks resolves() about wiki links and the find object about its hits. The
 * answers about links stay in m_resolved, which belongs to one resolver and must be emptied when
 * another would answer differently. There is a view only while the configuration has a state, so
 * the methods test m_view before they use it.
 */
#include "ui/wysiwyg/wysiwyg_editor.h"

#include "kit/richtext/model/node_builders.h"
#include "kit/richtext/view/components/code_component.h"
#include "kit/richtext/view/components/list_components.h"
#include "kit/richtext/view/components/standard_components.h"
#include "kit/richtext/view/components/text_components.h"
#include "kit/richtext/view/editing.h"
#include "kit/richtext/view/editor_widget.h"
#include "kit/richtext/view/link_menu.h"
#include "l10n/l.h"
#include "ui/editor/text_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/body_font.h"
#include "ui/theme/deco.h"
#include "ui/theme/palette.h"
#include "ui/widgets/scroll_bars.h"
#include "ui/widgets/window_focus.h"
#include "ui/wysiwyg/body_decorations.h"
#include "ui/wysiwyg/code_copy.h"
#include "ui/wysiwyg/rich_clipboard.h"
#include "ui/wysiwyg/wysiwyg_commands.h"
#include "ui/wysiwyg/wysiwyg_document.h"
#include "ui/wysiwyg/wysiwyg_find.h"
#include "ui/wysiwyg/wysiwyg_style.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace velumo {

namespace rt = kit::richtext;

namespace {

// These type names tie together the component registry, the view's line-block types and the
// handling of Enter; a node whose type differs from them is split by Enter like ordinary text.
const QString kCode = QStringLiteral("velumo_code");
const QString kRaw = QStringLiteral("velumo_raw");

// A slash-menu icon: a short glyph drawn in the menu's colours.
std::function<QIcon(bool)> glyphIcon(const QString& glyph)
{
    // The glyph is captured by value, because the menu calls this function long after glyphIcon()
    // has returned.
    return [glyph](bool highlighted) {
        // 36 device pixels at a ratio of 2 give a canvas of 18 by 18 units, so the 16-unit box
        // placed at (1, 1) keeps a margin of one unit on each side. The ratio has to be set before
        // the painter is opened.
        QPixmap pixmap(36, 36);
        pixmap.setDevicePixelRatio(2);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = highlighted ? QColor(0x38, 0x5b, 0xf7) : QColor(0x33, 0x33, 0x33);
        painter.setPen(color);
        QFont font;
        // A glyph of several characters, such as "1." or "</>", is drawn at 10 pixels so that it
        // fits the box; a single one gets 14.
        font.setPixelSize(glyph.size() > 1 ? 10 : 14);
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        const QRectF box(1, 1, 16, 16);
        // Only a lone digit is framed: the heading levels "1" to "3" get the rounded box, while
        // the "1." of the numbered list stays bare.
        if (glyph.size() == 1 && glyph.at(0).isDigit())
            painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        painter.drawText(box, Qt::AlignCenter, glyph);
        return QIcon(pixmap);
    };
}

rt::SlashItem slashItem(const QString& label, const QString& glyph, QStringList keywords, const QString& type,
                        rt::Attributes attributes = {})
{
    // Type and attributes are copied into the action, which runs only when the item is picked. It
    // works on the state of the editor handed to it, so a list of items is not bound to one view.
    return {label, glyphIcon(glyph), std::move(keywords), [type, attributes](rt::EditorWidget& editor) {
                turnInto(editor.state(), type, attributes);
            }};
}

// The theme values of one styling pass. The paint and style callbacks hold copies of it, so they
// go on drawing with these values until restyle() registers new callbacks.
struct Look {
    PalettePtr palette;
    Deco deco;
    BodyFont body;
    QString mono;
};

// The theme's to-do checkbox, in an area as wide as the kit's; the kit's own for the standard style.
rt::CheckboxBuilder todoCheckbox(const Look& look)
{
    if (look.deco.checkStyle == CheckStyle::standard)
        return rt::standardCheckbox();
    rt::CheckboxBuilder builder;
    builder.width = 26;
    // The checked attribute is read from the node at each paint, so the builder keeps no state of
    // its own and one builder serves all to-do items.
    builder.paint = [look](QPainter& painter, const QRectF& area, const rt::Node& node, const rt::EditorStyle&) {
        paintThemedCheckbox(painter, area, node.attribute(QStringLiteral("checked")).isTrue(), *look.palette, look.deco);
    };
    return builder;
}

rt::BlockConfiguration baseConfiguration(const Deco& deco)
{
    // On ruled paper the blocks get no padding, since room between them would push the text off
    // the lines. Otherwise the padding is left unset here and the kit's default applies.
    rt::BlockConfiguration configuration;
    if (deco.ruled && deco.ruled->spacing > 0)
        configuration.padding = [](const rt::Node&) { return QMarginsF(); };
    return configuration;
}

// Lists stay apart as the page has them: more room above the first item of a list that follows another
// list (other bullets, or numbers after ")" rather than ".") and around the items of a loose list. Ruled
// paper keeps its lines.
QMarginsF listPadding(const rt::Node& node, const Deco& deco)
{
    if (deco.ruled && deco.ruled->spacing > 0)
        return QMarginsF();
    // Only "numbered or not" makes a family: a bulleted item after a to-do item is of the same
    // family, and the two are told apart by their markers alone.
    const auto family = [](const rt::Node& item) { return item.type() == QLatin1String("numbered_list"); };
    const bool loose = node.attribute(QStringLiteral("loose")).isTrue();
    // A tight item that continues its list gets 4 above and below. A loose item that follows a
    // list with another marker gets 8 + 10 = 18 above and 8 below; the extra room goes only to the
    // top, so the list before it keeps its own padding.
    QMarginsF padding(0, loose ? 8 : 4, 0, loose ? 8 : 4);
    const rt::Node* previous = node.previousSibling();
    if (previous && rt::isListType(previous->type())
        && (family(*previous) != family(node) || previous->attribute(QStringLiteral("marker")) != node.attribute(QStringLiteral("marker"))))
        padding.setTop(padding.top() + 10);
    return padding;
}

// Runs at each restyle on the view's own registry, so that every callback is made anew with the
// current theme and texts. The standard set goes in first as the base, and the page's own
// components follow it.
void configureComponents(rt::ComponentRegistry& registry, const Look& look, const L& texts)
{
    const Palette& palette = *look.palette;
    rt::registerStandardComponents(registry);

    // The helper itself borrows its surroundings and is used only during this call, but the
    // placeholder callback it makes lives on in the registry and therefore copies its text.
    const auto withPlaceholder = [&](const QString& text) {
        rt::BlockConfiguration configuration = baseConfiguration(look.deco);
        configuration.placeholder = [text](const rt::Node&) { return text; };
        return configuration;
    };
    registry.add(QStringLiteral("paragraph"),
                 std::make_shared<rt::TextBlockComponent>(withPlaceholder(texts.wysiwygBodyPlaceholder())));

    rt::BlockConfiguration heading = baseConfiguration(look.deco);
    // One component serves all heading levels, so placeholder, padding, style and alignment each
    // work out the level from the node when they are asked. The texts are held by reference and
    // must outlive the component.
    heading.placeholder = [&texts](const rt::Node& node) { return texts.wysiwygHeading(rt::headingLevel(node)); };
    heading.padding = [deco = look.deco](const rt::Node& node) { return headingPadding(rt::headingLevel(node), deco); };
    // The body style passed in is ignored: a heading's style is built whole from level and theme,
    // whereas quotes and code start from a copy of the body style and change parts of it.
    heading.textStyle = [look](const rt::Node& node, const rt::TextStyle&) {
        return headingTextStyle(rt::headingLevel(node), *look.palette, look.deco, look.body);
    };
    heading.alignment = [deco = look.deco](const rt::Node& node) { return headingAlignment(rt::headingLevel(node), deco); };
    registry.add(QStringLiteral("heading"), std::make_shared<rt::TextBlockComponent>(heading));

    const auto listItem = [&](const QString& placeholder) {
        rt::BlockConfiguration configuration = withPlaceholder(placeholder);
        configuration.padding = [deco = look.deco](const rt::Node& node) { return listPadding(node, deco); };
        return configuration;
    };
    registry.add(QStringLiteral("bulleted_list"),
                 std::make_shared<rt::ListComponent>(rt::ListComponent::Kind::bulleted,
                                                     listItem(texts.wysiwygListItemPlaceholder())));
    registry.add(QStringLiteral("numbered_list"),
                 std::make_shared<rt::ListComponent>(rt::ListComponent::Kind::numbered,
                                                     listItem(texts.wysiwygListItemPlaceholder())));
    registry.add(QStringLiteral("todo_list"),
                 std::make_shared<rt::ListComponent>(rt::ListComponent::Kind::todo,
                                                     listItem(texts.wysiwygTodoPlaceholder()), todoCheckbox(look)));

    rt::BlockConfiguration quote = withPlaceholder(texts.wysiwygQuote());
    quote.textStyle = [color = palette.textSecondary](const rt::Node&, const rt::TextStyle& body) {
        rt::TextStyle style = body;
        style.color = color;
        return style;
    };
    registry.add(QStringLiteral("quote"), std::make_shared<rt::QuoteComponent>(quote));

    // Code and raw blocks share font, size and line height; raw text differs by the secondary text
    // colour and by the flag handed to the kit's configuration and component.
    for (const bool raw : {false, true}) {
        rt::BlockConfiguration code = rt::codeConfiguration(raw);
        code.placeholder = [](const rt::Node&) { return QStringLiteral(" "); };
        code.textStyle = [raw, look](const rt::Node&, const rt::TextStyle& body) {
            rt::TextStyle style = body;
            // setFamilies() replaces the family given to the QFont constructor, so the chosen font
            // has to head this list, with the fallbacks behind it for characters it lacks.
            QStringList families{look.mono};
            families.append(Fonts::monoFallback());
            style.font = QFont(look.mono);
            style.font.setFamilies(families);
            style.font.setStyleHint(QFont::Monospace);
            style.font.setPixelSize(13);
            style.lineHeight = 1.6;
            style.color = raw ? look.palette->textSecondary : look.palette->text;
            return style;
        };
        registry.add(raw ? kRaw : kCode, std::make_shared<rt::CodeComponent>(raw, code));
    }
}

// The last node with text in document order, or null.
const rt::Node* lastTextNode(const rt::Node& node)
{
    // Descendants are tried before the child itself, because nested nodes come after their parent
    // in document order. The node passed in is never the answer, only something below it.
    for (int i = node.childCount() - 1; i >= 0; --i) {
        const rt::Node& child = *node.child(i);
        if (const rt::Node* inner = lastTextNode(child))
            return inner;
        if (child.hasDelta())
            return &child;
    }
    return nullptr;
}

// The first node with text in document order, or null.
const rt::Node* firstTextNode(const rt::Node& node)
{
    // The mirror of lastTextNode(): a child with text comes before its own descendants, so it is
    // tested first.
    for (int i = 0; i < node.childCount(); ++i) {
        const rt::Node& child = *node.child(i);
        if (child.hasDelta())
            return &child;
        if (const rt::Node* inner = firstTextNode(child))
            return inner;
    }
    return nullptr;
}

// Enter on the empty last line of a code block leaves it: the empty line goes and the caret goes to a new
// paragraph after the block. Answers whether it did.
bool leaveCodeAtEnd(rt::EditorState& state, const rt::Node& code, int offset)
{
    // Needs the caret at the very end, a text that ends with a newline, and a block directly under
    // the root. An empty block has no newline and a nested one has a grandparent, so both answer
    // false and the caller inserts a newline instead.
    const QString text = code.delta().plainText();
    if (offset != text.size() || !text.endsWith(QLatin1Char('\n')) || !code.parent() || code.parent()->parent())
        return false;
    const rt::Path path = code.path();
    const rt::Path after{path.first() + 1};
    // With the text "a\n" in block 3 and the caret at 2, the character at offset 1 is deleted, "a"
    // stays, and the caret lands at offset 0 of the new block 4. Both edits share one transaction,
    // and deleting text does not shift the block's path, so both paths can be worked out
    // beforehand.
    rt::Transaction transaction = state.transaction();
    transaction.deleteText(path, offset - 1, 1);
    transaction.insertNode(after, rt::paragraphNode());
    transaction.setAfterSelection(rt::Selection::collapsed({after, 0}));
    state.apply(transaction);
    return true;
}

// The box around the footer: a press on its empty space below the page puts the caret at the page's end.
class PageEndBox : public QWidget {
public:
    PageEndBox(std::function<void()> onPress) : m_onPress(std::move(onPress)) {}

protected:
    // Qt sends a press here when it hits the box itself or when the child under it ignores it.
    // Accepting it ends its way up through the parent widgets; other buttons are left to the base
    // class.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) {
            QWidget::mousePressEvent(event);
            return;
        }
        event->accept();
        m_onPress();
    }

private:
    std::function<void()> m_onPress;
};

} // namespace

QList<rt::SlashItem> slashItems(const L& texts)
{
    // The labels follow the language of the given texts, while the keywords are fixed and the same
    // in every language. Attributes travel with the type, so a to-do item starts unchecked and a
    // code block starts with an empty language.
    QList<rt::SlashItem> items;
    items.append(slashItem(texts.wysiwygBody(), QStringLiteral("¶"),
                           {QStringLiteral("text"), QStringLiteral("body"), QStringLiteral("zw"), QStringLiteral("正文")},
                           QStringLiteral("paragraph")));
    // Level 2, for example, gets the glyph "2", the keyword "h2" and the attribute level = 2.
    for (int level = 1; level <= 3; ++level)
        items.append(slashItem(texts.wysiwygHeading(level), QString::number(level),
                               {QStringLiteral("h%1").arg(level), QStringLiteral("heading"), QStringLiteral("bt"),
                                QStringLiteral("标题")},
                               QStringLiteral("heading"), {{QStringLiteral("level"), level}}));
    items.append(slashItem(texts.wysiwygBulletedList(), QStringLiteral("•"),
                           {QStringLiteral("list"), QStringLiteral("bullet"), QStringLiteral("lb"), QStringLiteral("列表")},
                           QStringLiteral("bulleted_list")));
    items.append(slashItem(texts.wysiwygNumberedList(), QStringLiteral("1."),
                           {QStringLiteral("number"), QStringLiteral("ordered"), QStringLiteral("lb"), QStringLiteral("列表")},
                           QStringLiteral("numbered_list")));
    items.append(slashItem(texts.wysiwygTaskList(), QStringLiteral("☐"),
                           {QStringLiteral("todo"), QStringLiteral("task"), QStringLiteral("rw"), QStringLiteral("任务")},
                           QStringLiteral("todo_list"), {{QStringLiteral("checked"), false}}));
    items.append(slashItem(texts.wysiwygQuote(), QStringLiteral("❝"),
                           {QStringLiteral("quote"), QStringLiteral("yy"), QStringLiteral("引用")}, QStringLiteral("quote")));
    items.append(slashItem(texts.wysiwygCodeBlock(), QStringLiteral("</>"),
                           {QStringLiteral("code"), QStringLiteral("dm"), QStringLiteral("代码")}, kCode,
                           {{QStringLiteral("language"), QString()}}));
    return items;
}

WysiwygEditor::WysiwygEditor(WysiwygEditorConfig config, QWidget* parent) : QWidget(parent), m_config(std::move(config))
{
    // The layout has to exist before rebuildView(), which adds the new view to it.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuildView();
    connectFind();
}

WysiwygEditor::~WysiwygEditor() = default;

void WysiwygEditor::setConfig(WysiwygEditorConfig config)
{
    // Both comparisons need the old configuration, so they come before the move. The remembered
    // link answers were given by the old resolver and are dropped with it.
    const bool newState = config.state != m_config.state;
    if (config.linkResolver != m_config.linkResolver)
        m_resolved.clear();
    m_config = std::move(config);
    // A view is bound to its state when it is made, so another state needs another view, and
    // viewChanged() tells those who hold the old one. With the same state the view stays and is
    // only styled again.
    if (newState || !m_view) {
        rebuildView();
        Q_EMIT viewChanged();
    } else
        restyle();
    // The find object may have been replaced along with the rest of the configuration, so the
    // connections are made again in either case.
    connectFind();
}

void WysiwygEditor::setLinkResolver(std::shared_ptr<const LinkResolver> resolver)
{
    // Beyond this many targets most are likely gone from the page (typed over): laying out what is shown
    // again costs less than resolving them all.
    constexpr qsizetype kMostTargets = 64;
    // Each remembered answer is put to the new resolver, and having no resolver counts as "does
    // not resolve", as in resolves(). If all agree, what is drawn and what is remembered both stay
    // valid. With 65 remembered targets the loop is skipped and the text is laid out again without
    // asking.
    bool same = m_resolved.size() <= kMostTargets;
    for (auto it = m_resolved.begin(); same && it != m_resolved.end(); ++it)
        same = (resolver && resolver->resolve(it.key())) == it.value();
    m_config.linkResolver = std::move(resolver);
    if (same || !m_view)
        return;
    m_resolved.clear();
    m_view->decorationsChanged();
}

bool WysiwygEditor::resolves(const QString& wikiTarget) const
{
    // Called for wiki runs during layout, so each target is looked up once and then answered from
    // m_resolved, negative answers included. This relies on the map being cleared whenever the
    // resolver's answers change.
    const auto known = m_resolved.constFind(wikiTarget);
    if (known != m_resolved.constEnd())
        return *known;
    const bool resolved = m_config.linkResolver && m_config.linkResolver->resolve(wikiTarget);
    m_resolved.insert(wikiTarget, resolved);
    return resolved;
}

void WysiwygEditor::connectFind()
{
    // Runs after every setConfig(); without dropping the earlier connections each signal would be
    // handled several times. Disconnecting a link that was never made does nothing.
    for (QMetaObject::Connection& link : m_findLinks)
        disconnect(link);
    WysiwygFind* find = m_config.find;
    if (!find)
        return;
    // Queued: the view first takes in the transaction that made the find search again.
    m_findLinks[0] = connect(find, &WysiwygFind::refreshed, this, [this](const QList<quint64>& blocks) {
        if (m_view)
            for (const quint64 id : blocks)
                m_view->repaintNode(id);
    }, Qt::QueuedConnection);
    // Takes the index of a block, whereas the repaint above goes by node ids. The view is tested
    // inside each slot because the connections belong to this widget and can outlast a view.
    m_findLinks[1] = connect(find, &WysiwygFind::revealRequested, this, [this](int block) {
        if (m_view)
            m_view->scrollToIndex(block);
    });
    m_findLinks[2] = connect(find, &WysiwygFind::exited, this, [this] {
        if (m_view)
            m_view->setFocus(Qt::OtherFocusReason);
    });
}

void WysiwygEditor::rebuildView()
{
    // A new state (a reload, a tidy) replaces the view: when the old one had the focus, the new one takes it.
    const bool hadFocus = holdsWindowFocus(m_view);
    delete m_view;
    // The copy layer was made on the old view, so its pointer goes too. Clearing both before the
    // test below leaves nothing stale when there is no state to show.
    m_copyLayer = nullptr;
    m_view = nullptr;
    if (!m_config.state)
        return;
    m_view = new rt::EditorWidget(m_config.state, this);
    m_view->setObjectName(QStringLiteral("wysiwyg:editor"));
    // Focus given to this widget goes on to the view, so callers need not know which view is the
    // current one.
    setFocusProxy(m_view);
    m_view->setLineBlockTypes({kCode, kRaw});
    // The callbacks look into m_config when they run, so handlers exchanged by setConfig() take
    // effect without a new view.
    m_view->setPasteReader([this](const QMimeData& data) {
        return pastedNodes(data, m_config.resolveImage, m_config.takeInImage);
    });
    m_view->setHtmlWriter(&copiedHtml);
    // Never the kit's own opener, which hands every address to the desktop as it stands.
    m_view->setLinkOpener([this](const QString& href) {
        if (m_config.onOpenHref)
            m_config.onOpenHref(href);
    });
    // The texts are handed over as a function rather than as strings, so they are looked up in the
    // language in force when the menu asks for them.
    m_view->linkMenu().setTexts([view = m_view] {
        const L& texts = L::of(*view);
        return rt::LinkMenuTexts{texts.wysiwygLinkOpen(), texts.wysiwygLinkEdit(), texts.wysiwygLinkRemove()};
    });
    // The paper behind (texture, rules, grid) is the pane's: the editor draws only the text.
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setAutoFillBackground(false);
    themeScrollBars(m_view);
    layout()->addWidget(m_view);
    m_copyLayer = new CodeCopyLayer(m_view);
    // Both are watched because a scroll area receives focus itself while mouse presses arrive at
    // its viewport; eventFilter() handles the two differently.
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    restyle();
    if (hadFocus) {
        // Visible at once: a window that becomes active gives its focus back only to a visible widget.
        m_view->show();
        takeWindowFocus(m_view);
    }
}

bool WysiwygEditor::event(QEvent* event)
{
    // The base class deals with the event first and its answer is returned unchanged; restyling is
    // only a side effect.
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::ParentChange:
    case QEvent::LocaleChange:
    case QEvent::Polish:
    // A theme put on the window again (another body font keeps the palette) restyles every widget inside.
    case QEvent::StyleChange:
    case QEvent::FontChange:
        restyle();
        break;
    default:
        break;
    }
    return handled;
}

void WysiwygEditor::restyle()
{
    // Styling the view can itself cause style, font or palette events that lead back here through
    // event(). The flag cuts that loop, so it has to be lowered again at the end of the method.
    if (!m_view || m_restyling)
        return;
    m_restyling = true;
    const L& texts = L::of(*this);
    Look look{Palette::of(this), Deco::of(this), BodyFont::of(this), Fonts::mono(this)};
    const rt::EditorStyle style = wysiwygEditorStyle(*look.palette, look.deco, look.body, look.mono);
    configureComponents(m_view->components(), look, texts);

    const QTextCharFormat link = linkFormat(*look.palette, look.deco);
    QTextCharFormat unresolved;
    unresolved.setForeground(look.palette->muted);
    unresolved.setUnderlineStyle(QTextCharFormat::DashUnderline);
    unresolved.setUnderlineColor(look.palette->muted);
    // A run's colour and links, the same in the text and in a drop cap.
    const RunLook runLook = [this, link, unresolved, palette = look.palette](const rt::Attributes& attributes,
                                                                             QTextCharFormat& format) {
        // Only the last six characters of the stored colour count: "0xff112233" becomes "#112233".
        // A shorter value, or one displayColor() gives no colour for, leaves the run's colour as
        // it is.
        const QString stored = attributes.value(QStringLiteral("font_color")).textOrEmpty();
        if (stored.size() >= 6)
            if (const auto color = displayColor(QLatin1Char('#') + stored.right(6), *palette))
                format.setForeground(*color);
        // A wiki target takes precedence over an href on the same run. The link format is merged
        // after the stored colour, so the muted colour of an unresolved link wins over it.
        const QString wiki = attributes.value(QStringLiteral("wiki")).textOrEmpty();
        if (!wiki.isEmpty())
            format.merge(resolves(wiki) ? link : unresolved);
        else if (attributes.value(QStringLiteral("href")).isText())
            format.merge(link);
    };
    const rt::RunDecorator decorator = [this, runLook, palette = look.palette](
                                           const rt::Node& node, int start, const rt::TextInsert& run,
                                           rt::RunDecoration decoration) {
        const rt::Attributes& attributes = run.attributes;
        const rt::Value& size = attributes.value(QStringLiteral("font_size"));
        // The scale applies to the size the run already has, so text in a heading grows from the
        // heading's size; without a positive size the body size is the base. A base of 20 scaled
        // by 1.5 gives 30, and a result that rounds to 0 is raised to 1, since a pixel size must
        // be positive.
        if (!size.isNull()) {
            const int base = decoration.format.intProperty(QTextFormat::FontPixelSize);
            const qreal pixels = (base > 0 ? base : kWysiwygBodySize) * displayFontScale(size);
            decoration.format.setProperty(QTextFormat::FontPixelSize, std::max(1, qRound(pixels)));
        }
        runLook(attributes, decoration.format);
        const QString wiki = attributes.value(QStringLiteral("wiki")).textOrEmpty();
        if (!wiki.isEmpty()) {
            decoration.cursor = Qt::PointingHandCursor;
            // In an editable page a plain click answers false and is not followed, so links can be
            // edited; Ctrl or Meta follows them. In a page that is not editable any click follows.
            // State and handler are read at the click, not when the run was laid out.
            decoration.onClick = [this, wiki](const rt::RunClick& click) {
                const bool follow = (click.modifiers & (Qt::ControlModifier | Qt::MetaModifier))
                    || !m_config.state->isEditable();
                if (follow && m_config.onOpenLink)
                    m_config.onOpenLink(wiki);
                return follow;
            };
        }
        // Hits are kept per node, so the run's start and length go along to find the part that
        // falls in this run. The highlight comes after colour and link formats, as it must show
        // over them.
        if (m_config.find && m_config.find->count() > 0)
            decoration = highlightFound(std::move(decoration), start, int(run.text.size()),
                                        m_config.find->rangesIn(node), *palette);
        return decoration;
    };
    // One layout of the page for the whole look: a large page is estimated block by block.
    auto wrapper = std::make_shared<BodyBlockWrapper>(look.palette, look.deco, look.body, look.mono, runLook);
    // Comes after configureComponents(), so that the layout it causes already uses the new
    // components.
    m_view->setLook(style, std::move(wrapper), decorator);
    if (m_copyLayer)
        m_copyLayer->restyle();

    QList<rt::CommandShortcut> commands;
    if (m_config.find) {
        // The shortcuts live in the view and may outlast the find object, so they hold a guarded
        // pointer and answer "ignored" once it is gone.
        const QPointer<WysiwygFind> find = m_config.find;
        const auto findCommand = [find](const char* key, const char* description, const char* mac, const char* other,
                                        std::function<bool(WysiwygFind&)> action) {
            return rt::CommandShortcut{QLatin1String(key), QLatin1String(description), QLatin1String(mac),
                                       QLatin1String(other), [find, action](rt::EditorWidget&) {
                                           return find && action(*find) ? rt::ShortcutResult::handled
                                                                        : rt::ShortcutResult::ignored;
                                       }};
        };
        commands.append(findCommand("find in page (velumo)", "find", "cmd+f", "ctrl+f",
                                    [](WysiwygFind& f) { f.activate(); return true; }));
        // escape() reports whether it did something; if not, the key counts as ignored and stays
        // free for other uses.
        commands.append(findCommand("find escape (velumo)", "clear find", "escape", "escape",
                                    [](WysiwygFind& f) { return f.escape(); }));
        commands.append(findCommand("find next (velumo)", "find next", "cmd+g", "ctrl+g",
                                    [](WysiwygFind& f) { f.next(); return true; }));
        commands.append(findCommand("find previous (velumo)", "find previous", "cmd+shift+g", "ctrl+shift+g",
                                    [](WysiwygFind& f) { f.previous(); return true; }));
    }
    if (m_config.onTidy)
        commands.append({QStringLiteral("tidy up (velumo)"), QStringLiteral("tidy up"), QStringLiteral("shift+alt+f"),
                         QString(), [this](rt::EditorWidget&) {
                             if (m_config.onTidy)
                                 m_config.onTidy();
                             return rt::ShortcutResult::handled;
                         }});
    for (rt::CommandShortcut shortcut : rt::standardCommandShortcuts()) {
        // Ctrl+E is the window's switch between Edit and Source; inline code stays on the toolbar.
        if (shortcut.key == QLatin1String("toggle code"))
            continue;
        if (shortcut.key == QLatin1String("undo")) {
            shortcut.macBindings = QStringLiteral("cmd+z");
            shortcut.otherBindings = QStringLiteral("ctrl+z");
            // The order matters: first the editable test, then the state's own undo, and only when
            // that has nothing to undo the step across. The key counts as handled in every case,
            // so it goes no further even when nothing was undone.
            shortcut.handler = [this](rt::EditorWidget& editor) {
                // A page that is not editable (read-only, locked) takes no undo, neither here nor across.
                if (editor.state().isEditable() && !editor.state().undo() && m_config.undoAcross
                    && m_config.undoAcross->action)
                    m_config.undoAcross->action();
                return rt::ShortcutResult::handled;
            };
        }
        commands.append(shortcut);
    }
    m_view->setCommandShortcuts(commands);

    QList<rt::CharacterShortcut> characters;
    for (rt::CharacterShortcut shortcut : rt::standardCharacterShortcuts(kCode)) {
        if (shortcut.key == QLatin1String("insert a new line")) {
            shortcut.key = QStringLiteral("insert a new line (velumo)");
            // In code and raw blocks Enter adds a newline, so the block stays one node. With the
            // caret after "a", the first Enter gives "a\n" and the second finds that empty last
            // line and leaves the block. A selected range, or a caret in another kind of block,
            // goes to splitBlock().
            shortcut.handler = [](rt::EditorWidget& editor) {
                rt::EditorState& state = editor.state();
                const auto& selection = state.selection();
                if (selection && selection->isCollapsed()) {
                    const rt::Node* node = state.document().nodeAt(selection->end.path);
                    if (node && (node->type() == kCode || node->type() == kRaw))
                        return leaveCodeAtEnd(state, *node, selection->end.offset)
                            || rt::editing::insertText(state, QStringLiteral("\n"));
                }
                return rt::editing::splitBlock(state);
            };
        } else if (shortcut.key == QLatin1String("show the slash menu")) {
            // The items are built each time the menu opens, so their labels follow the editor's
            // current language.
            shortcut.handler = [](rt::EditorWidget& editor) { return editor.openSlashMenu(slashItems(L::of(editor))); };
        }
        characters.append(shortcut);
    }
    m_view->setCharacterShortcuts(characters);

    // Header and footer are handed over once: adding them to the box's layout reparents them, and
    // clearing the pointer keeps the next restyle from wrapping them again. A configuration for a
    // new view has to bring its own widgets.
    if (m_config.header) {
        auto* box = new QWidget;
        (new QVBoxLayout(box))->addWidget(m_config.header);
        m_config.header = nullptr;
        m_view->setHeader(box);
    }
    if (m_config.footer) {
        auto* box = new PageEndBox([this] { placeCaretAtEnd(); });
        (new QVBoxLayout(box))->addWidget(m_config.footer);
        m_config.footer = nullptr;
        m_view->setFooter(box);
    }
    // The paddings follow the theme: the first styling may run before the editor is in the themed window.
    if (QWidget* header = m_view->header())
        header->layout()->setContentsMargins(int(style.padding.left()), 36, int(style.padding.right()), 8);
    // The sides line up with the text's padding. The 160 below the footer is empty space belonging
    // to the box, where a press puts the caret at the page's end.
    if (QWidget* footer = m_view->footer())
        footer->layout()->setContentsMargins(int(style.padding.left()), 32, int(style.padding.right()), 160);
    // Both the configuration and the state must allow editing. As this runs at each restyle, a
    // changed flag reaches an existing view through setConfig().
    m_view->setEditable(m_config.editable && m_config.state->isEditable());
    m_restyling = false;
}

bool WysiwygEditor::eventFilter(QObject* watched, QEvent* event)
{
    // Only these two events matter here. The view is not looked at for any other: a view being destroyed
    // still sends events (hide, child removed) while m_view points to what is no longer a view.
    if (event->type() != QEvent::FocusIn && event->type() != QEvent::MouseButtonPress)
        return QWidget::eventFilter(watched, event);

    // The focus handed over without a click (after a mode switch, to a new page) finds a caret: at the start
    // of the page's text when the editor has none yet, so that typing goes in.
    if (m_view && watched == m_view.data() && event->type() == QEvent::FocusIn && m_view->isEditable()
        && m_config.state && !m_config.state->selection()) {
        // A page without any text node gets no selection here.
        if (const rt::Node* node = firstTextNode(m_config.state->document().root()))
            m_view->updateSelection(rt::Selection::collapsed({node->path(), 0}));
    }

    // A press under the footer (on a page shorter than the view), or one handed to the view itself over the
    // footer's empty space, also goes to the page's end.
    if (m_view && (watched == m_view->viewport() || watched == m_view.data()) && event->type() == QEvent::MouseButtonPress) {
        auto* press = static_cast<QMouseEvent*>(event);
        const QWidget* footer = m_view->footer();
        const QPoint at = press->pos();
        // Either below the footer's bottom edge or on a part of it that no child covers. childAt()
        // expects the footer's own coordinates, hence the subtraction; a press on one of its child
        // widgets is left to that widget. Without a footer this is never true.
        const bool under = footer
            && (at.y() > footer->geometry().bottom()
                || (footer->geometry().contains(at) && !footer->childAt(at - footer->pos())));
        if (press->button() == Qt::LeftButton && under) {
            placeCaretAtEnd();
            // Stops the press here; the view would otherwise handle it too and could move the
            // caret just placed.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void WysiwygEditor::placeCaretAtEnd()
{
    if (!m_view || !m_config.state || !m_view->isEditable())
        return;
    // Focus comes before the selection: gaining it may make eventFilter() put a caret at the start
    // of the text, and the selection set below has to be the one that stays.
    m_view->setFocus(Qt::MouseFocusReason);
    // Below a page that ends with code, a table, a divider or an image, in a paragraph of its own.
    if (m_view->addParagraphAtEnd())
        return;
    // The caret goes behind the last character of the last text node, which may be nested, for
    // instance in a list. If the page has no text node, the selection is left alone.
    const rt::Node* node = lastTextNode(m_config.state->document().root());
    if (node)
        m_view->updateSelection(rt::Selection::collapsed({node->path(), node->delta().length()}));
}

void WysiwygEditor::showCaret(const rt::Selection& selection)
{
    if (!m_view) {
        // Without a view the selection is still recorded in the state, with nothing to scroll.
        if (m_config.state)
            m_config.state->setSelection(selection);
        return;
    }
    // The block first: a page is laid out lazily, and the caret's rectangle needs its block's layout.
    m_view->scrollToIndex(selection.end.path.first());
    // The scroll before this uses the first element of the path, the index of the top-level block,
    // so a nested caret brings its outermost block into view. ensureCaretVisible() then does the
    // fine adjustment, which a block taller than the view needs.
    m_view->updateSelection(selection);
    m_view->ensureCaretVisible();
}

bool WysiwygEditor::jumpToOccurrence(const QString& text, int occurrence)
{
    if (!m_config.state)
        return false;
    // The qualified name is needed: inside the class the plain one would find this method and not
    // the free function, which does the search and calls back to have the block scrolled into
    // view.
    return velumo::jumpToOccurrence(*m_config.state, text, occurrence, [this](int index) {
        if (m_view)
            m_view->scrollToIndex(index);
    });
}

} // namespace velumo
