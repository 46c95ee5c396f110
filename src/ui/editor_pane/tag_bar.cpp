/*
 * Shows a page's tags as chips and turns clicks on them into calls of the actions in the config.
 * The config is the single source: setConfig stores it, rebuild derives a TagBarContent from it
 * and creates fresh chips, and a click hands a new list or one tag to an action, so a changed tag
 * list shows up only once setConfig is called with it. The pure functions near the top hold the
 * rules for filtering and cleaning tags. Adding is a coroutine: the add button spawns addTag,
 * which waits for promptTag and its dialog and then checks that the bar still exists before it
 * reports.
 */
#include "ui/editor_pane/tag_bar.h"

#include "kit/async/spawn.h"
#include "kit/text/text.h"
#include "l10n/l.h"
#include "markdown/front_matter.h"
#include "ui/editor/flow_layout.h"
#include "ui/theme/deco.h"
#include "ui/theme/palette.h"
#include "ui/theme/palette_zone.h"
#include "ui/widgets/dialog_frame_p.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/hover_row.h"
#include "ui/widgets/icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace velumo {

// Inline tags are compared case by case as written and kept once each: tags [a] with inline tags
// [a, b, b] give inlineTags [b]. The order of their first appearance stays.
TagBarContent tagBarContent(const QStringList& tags, const QStringList& inlineTags, bool hasChangeAction)
{
    TagBarContent content;
    content.tags = tags;
    for (const QString& tag : inlineTags)
        if (!tags.contains(tag) && !content.inlineTags.contains(tag))
            content.inlineTags.append(tag);
    content.editable = hasChangeAction;
    content.hidden = tags.isEmpty() && content.inlineTags.isEmpty() && !hasChangeAction;
    return content;
}

// Works on a copy, so the caller's list stays as it is. [a, b, a] without "a" gives [b, a]: a tag
// listed twice takes two removals. A tag that is not in the list gives the list back unchanged.
QStringList withoutTag(const QStringList& tags, const QString& tag)
{
    QStringList result = tags;
    result.removeOne(tag);
    return result;
}

namespace {

// Cuts only at the front: "##a#b" becomes "a#b", and "###" becomes empty.
QString stripHashes(QString text)
{
    int start = 0;
    while (start < text.size() && text.at(start) == QLatin1Char('#'))
        ++start;
    return text.mid(start);
}

} // namespace

QStringList tagMatches(const QStringList& candidates, const QString& text)
{
    static constexpr int kMaxMatches = 12;
    // Trimming comes first because a leading blank would hide the "#" from stripHashes: " #Wo"
    // becomes "wo".
    const QString filter = stripHashes(kit::trimBlank(text)).toLower();
    QStringList matches;
    for (const QString& candidate : candidates) {
        // Tested before a candidate is looked at, so the list stops at the limit and the rest of a
        // long library is not searched.
        if (matches.size() == kMaxMatches)
            break;
        if (filter.isEmpty() || candidate.toLower().contains(filter))
            matches.append(candidate);
    }
    return matches;
}

// Blanks may stand on both sides of the hashes, hence two trims: " ## work " becomes "## work",
// then " work", then "work". A lone "#" ends as none.
std::optional<QString> cleanTag(const QString& text)
{
    const QString tag = kit::trimBlank(stripHashes(kit::trimBlank(text)));
    if (tag.isEmpty())
        return std::nullopt;
    return tag;
}

namespace {

// The colours of the bar: the pill look of themes with pill tags, else paper chips in muted text.
struct ChipColors {
    // Also decides the outline in Chip::paintEvent: pill chips are filled without a pen.
    bool pill = false;
    QColor fill;
    QColor border;
    QColor text;
    QColor outline;   // inline-tag chips
    QColor icon;
    // An upper limit; painting cuts it to half the chip's height.
    double radius = 5;
};

ChipColors chipColors(const QWidget* context)
{
    const Palette& palette = *Palette::of(context);
    const Deco deco = Deco::of(context);
    ChipColors colors;
    colors.outline = palette.line;
    colors.icon = palette.muted;
    if (deco.pillTags) {
        colors.pill = true;
        colors.fill = palette.isDark ? QColor(0x1D2E47) : QColor(0xE6EFFC);
        colors.border = Qt::transparent;
        colors.text = palette.isDark ? QColor(0xAFD0FF) : QColor(0x1653A1);
        // Larger than half the height of a one-line chip, so the ends come out fully round: a chip
        // 22 px tall has a box of 21 px and is drawn with a radius of 10.5.
        colors.radius = 20;
    } else {
        colors.fill = palette.groundForMuted(palette.paper);
        colors.border = palette.line;
        colors.text = palette.muted;
        colors.radius = deco.r(5);
    }
    return colors;
}

// The small × at the end of a chip.
class ChipRemove : public IconView {
public:
    ChipRemove(std::function<void()> action, const QString& key, const QString& tip, QWidget* parent)
        : IconView(Icon::close, 11, parent), m_action(std::move(action))
    {
        setObjectName(key);
        setCursor(Qt::PointingHandCursor);
        setToolTip(plainTextToolTip(tip));
    }

protected:
    // Accepting keeps the press from travelling on to the chip and the bar behind it.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The pointer must still be over the × on release, so a press dragged off it removes
        // nothing. The queued call is bound to the chip and is dropped if a rebuild deletes the
        // chip first.
        if (event->button() == Qt::LeftButton && rect().contains(event->pos()) && m_action) {
            // The bar rebuilds (and deletes this) when the action changes the tags: run it afterwards.
            QMetaObject::invokeMethod(parentWidget(), m_action, Qt::QueuedConnection);
        }
    }

private:
    std::function<void()> m_action;
};

// One chip: "#" + tag, filled (a tag) or outlined (an inline tag), with an optional ×.
class Chip : public QWidget {
public:
    Chip(const QString& tag, bool outlined, const QString& key, QWidget* parent)
        : QWidget(parent), m_outlined(outlined)
    {
        setObjectName(key);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 2, 6, 2);
        layout->setSpacing(4);
        m_label = new QLabel(QLatin1Char('#') + tag, this);
        // Tags are free text. The label's default format guesses, and could take a tag that looks
        // like markup for rich text.
        m_label->setTextFormat(Qt::PlainText);
        QFont font = m_label->font();
        font.setPixelSize(13);   // 12.5 px, rounded to a whole pixel size
        m_label->setFont(font);
        layout->addWidget(m_label);
        restyle();
    }

    void addRemove(ChipRemove* remove)
    {
        static_cast<QHBoxLayout*>(layout())->addWidget(remove);
        // The constructor's restyle ran before this icon existed, so it has to run again to colour
        // it.
        restyle();
    }

    // Looks the colours up and keeps them in m_colors for paintEvent. A theme change does not
    // reach a living chip through here: the bar replaces its chips instead.
    void restyle()
    {
        m_colors = chipColors(this);
        QPalette palette = m_label->palette();
        palette.setColor(QPalette::WindowText, m_colors.text);
        m_label->setPalette(palette);
        for (auto* icon : findChildren<IconView*>())
            icon->setColor(m_colors.icon);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset of half a pixel puts the 1 px pen on whole pixels and keeps it inside the
        // widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (m_outlined) {
            painter.setPen(QPen(m_colors.outline, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box, 5, 5);
            return;
        }
        const double radius = std::min(m_colors.radius, box.height() / 2);
        painter.setPen(m_colors.pill ? QPen(Qt::NoPen) : QPen(m_colors.border, 1));
        painter.setBrush(m_colors.fill);
        painter.drawRoundedRect(box, radius, radius);
    }

private:
    bool m_outlined;
    QLabel* m_label;
    ChipColors m_colors;
};

} // namespace

TagBar::TagBar(Config config, QWidget* parent) : QWidget(parent), m_config(std::move(config))
{
    m_flow = new FlowLayout(this, 6, 4);
    m_flow->setContentsMargins(0, 0, 0, 0);
    // The rich-text editor shows the bar in its viewport, whose Base background role would make the labels
    // inside draw in the Text role instead of the WindowText colours the chips give them.
    setBackgroundRole(QPalette::Window);
    rebuild();
}

// Deletes and recreates the chips even when nothing differs, so it must not be called straight
// from a chip's own event handler; ChipRemove queues its action for that reason.
void TagBar::setConfig(Config config)
{
    m_config = std::move(config);
    rebuild();
}

int TagBar::heightForWidth(int width) const
{
    // isHidden is the bar's own flag, set in rebuild. isVisible would also be false while a parent
    // is not shown yet, and the layout would then reserve no height for a bar with tags.
    return isHidden() ? 0 : m_flow->heightForWidth(width);
}

QSize TagBar::sizeHint() const
{
    return m_flow->sizeHint();
}

// Chips hold colours and translated texts fixed at creation, so a new theme or language needs new
// chips.
void TagBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LanguageChange
        || event->type() == QEvent::LocaleChange)
        rebuild();
}

void TagBar::rebuild()
{
    // takeAt hands the item over, and deleting an item leaves its widget alive, so both are
    // deleted, the widget first because it is reached through the item.
    while (QLayoutItem* item = m_flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const TagBarContent content = tagBarContent(m_config.tags, m_config.inlineTags, bool(m_config.onChange));
    // Set before the early return, so that a bar hidden by an earlier config comes back when there
    // is something to show.
    setVisible(!content.hidden);
    if (content.hidden)
        return;
    const L& l = L::of(*this);
    for (const QString& tag : content.tags) {
        auto* chip = new Chip(tag, false, QStringLiteral("tag:") + tag, this);
        if (content.editable) {
            // The list is read from m_config when the action runs, while the tag is captured by
            // value because the loop's reference is gone by then.
            auto remove = [this, tag] {
                if (m_config.onChange)
                    m_config.onChange(withoutTag(m_config.tags, tag));
            };
            chip->addRemove(new ChipRemove(remove, QStringLiteral("removeTag:") + tag, l.removeTag(), chip));
        }
        m_flow->addWidget(chip);
    }
    for (const QString& tag : content.inlineTags) {
        auto* chip = new Chip(tag, true, QStringLiteral("inlineTag:") + tag, this);
        chip->setToolTip(plainTextToolTip(l.inlineTagTip()));
        // Depends on its own action and not on editable: inline tags can be removable in a bar
        // whose tag chips are read-only.
        if (m_config.onRemoveInline) {
            auto remove = [this, tag] {
                if (m_config.onRemoveInline)
                    m_config.onRemoveInline(tag);
            };
            chip->addRemove(new ChipRemove(remove, QStringLiteral("removeInlineTag:") + tag, l.inlineTagTip(), chip));
        }
        m_flow->addWidget(chip);
    }
    if (content.editable) {
        auto* label = new ElidedLabel(l.addTagButton(), 13);
        label->setTone(ElidedLabel::Tone::muted);
        auto* add = new HoverRow(label, this);
        add->setObjectName(QStringLiteral("addTag"));
        add->setPadding(QMargins(6, 2, 6, 2));
        add->setCursor(Qt::PointingHandCursor);
        // The same two blues as in chipColors, so that the button matches the text of the pill
        // chips.
        if (Deco::of(this).pillTags) {
            QPalette palette = label->palette();
            const bool dark = Palette::of(this)->isDark;
            palette.setColor(QPalette::WindowText, dark ? QColor(0xAFD0FF) : QColor(0x1653A1));
            label->setPalette(palette);
            label->setTone(ElidedLabel::Tone::text);
        }
        connect(add, &HoverRow::tapped, this, [this] { kit::spawn(addTag()); });
        m_flow->addWidget(add);
    }
    // The number of chips may have changed, so the layout around the bar has to ask for its height
    // again.
    updateGeometry();
}

QCoro::Task<> TagBar::addTag()
{
    // The bar can be deleted while the dialog is open; the pointer turns null then.
    QPointer<TagBar> self(this);
    QStringList candidates;
    for (const QString& tag : m_config.suggestions)
        if (!m_config.tags.contains(tag))
            candidates.append(tag);
    const std::optional<QString> tag = co_await promptTag(this, candidates);
    // The bar is tested first because the last test reads a member. The action is tested after the
    // wait since setConfig may have taken it away meanwhile.
    if (!self || !tag || !m_config.onChange)
        co_return;
    // Uses the tags as they are after the wait, so changes made while the dialog was open are
    // kept.
    m_config.onChange(normalizeTags(m_config.tags + QStringList{*tag}));
}

namespace {

class TagDialog : public FieldDialog {
public:
    TagDialog(QWidget* parent, QStringList candidates)
        : FieldDialog(parent, L::of(*parent).addTagTitle(), L::of(*parent).ok(), QStringLiteral("tagField")),
          m_candidates(std::move(candidates))
    {
        field()->setPlaceholderText(L::of(*parent).tagFieldHint());
        m_suggestions = new QWidget(this);
        // With a fixed width the suggestions wrap, and filtering changes only the height.
        m_suggestions->setFixedWidth(320);
        m_flow = new FlowLayout(m_suggestions, 6, 6);
        m_flow->setContentsMargins(0, 0, 0, 0);
        body()->addWidget(m_suggestions);
        connect(field(), &QLineEdit::textChanged, this, [this] { refilter(); });
        // The field is still empty, so this shows the first 12 candidates.
        refilter();
    }

    // Offers the suggestions shown at the moment, not the whole candidate list.
    QuestionInfo info() const override { return {QuestionKind::prompt, title(), QString(), m_shown}; }

protected:
    // An empty field, or one holding only "#", finishes with none, and addTag then changes
    // nothing.
    void confirm() override { finishWith(cleanTag(field()->text())); }

private:
    void refilter()
    {
        while (QLayoutItem* item = m_flow->takeAt(0)) {
            if (QWidget* widget = item->widget())
                widget->deleteLater();
            delete item;
        }
        m_shown = tagMatches(m_candidates, field()->text());
        m_suggestions->setVisible(!m_shown.isEmpty());
        for (const QString& tag : m_shown) {
            auto* label = new ElidedLabel(QLatin1Char('#') + tag, 13);
            label->setTone(ElidedLabel::Tone::secondary);
            auto* row = new HoverRow(label, m_suggestions);
            row->setObjectName(QStringLiteral("suggest:") + tag);
            row->setPadding(QMargins(6, 2, 6, 2));
            row->setCursor(Qt::PointingHandCursor);
            // The tag is captured by value because the next keystroke replaces m_shown.
            connect(row, &HoverRow::tapped, this, [this, tag] { finishWith(cleanTag(tag)); });
            m_flow->addWidget(row);
        }
        m_suggestions->updateGeometry();
        adjustSize();
    }

    QStringList m_candidates;
    QStringList m_shown;
    QWidget* m_suggestions;
    FlowLayout* m_flow;
};

} // namespace

// The context is not touched after the wait, so it may go away while the dialog is open; a caller
// that passes itself has to check, as addTag does.
QCoro::Task<std::optional<QString>> promptTag(QWidget* context, QStringList candidates)
{
    QWidget* outer = PaletteZone::outer(context);
    auto* dialog = new TagDialog(outer, std::move(candidates));
    DialogService& dialogs = DialogService::of(context);
    co_return co_await dialogs.ask(dialog, dialog);
}

} // namespace velumo
