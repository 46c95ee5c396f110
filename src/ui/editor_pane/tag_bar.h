#pragma once
// TagBar: a page's tags as chips, with removal and the "＋ Tag" button that asks for a new tag
// (promptTag), and the inline tags written in the page text as outlined chips whose × removes them from
// the text. Without a change action the bar is read-only (no × on tag chips, no add button); with no
// tags, no inline tags and no change action it takes no space at all.
//
// Keys: "tag:" + tag, "removeTag:" + tag, "inlineTag:" + tag, "removeInlineTag:" + tag, "addTag"; the
// dialog's field "tagField" and its suggestions "suggest:" + tag.
//
// The bar never changes the lists it is given: removal and addition hand a new list to the change action.
// UI thread only.

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

namespace velumo {

class FlowLayout;

// What the bar shows, worked out without widgets.
struct TagBarContent {
    bool hidden = false;        // nothing to show and nothing to offer
    QStringList tags;
    QStringList inlineTags;     // inline tags that are not also tags, in their order
    bool editable = false;      // removal buttons and the add button
    bool operator==(const TagBarContent&) const = default;
};
TagBarContent tagBarContent(const QStringList& tags, const QStringList& inlineTags, bool hasChangeAction);

// The tags without the first occurrence of `tag`.
QStringList withoutTag(const QStringList& tags, const QString& tag);
// The add dialog's matches: the candidates whose lower-case form contains the filter (the text trimmed,
// its leading "#" removed, lower-cased; an empty filter matches every candidate), at most 12, in order.
QStringList tagMatches(const QStringList& candidates, const QString& text);
// A typed or chosen tag: trimmed, every leading "#" removed, trimmed again; none when nothing is left.
std::optional<QString> cleanTag(const QString& text);

class TagBar : public QWidget {
    Q_OBJECT

public:
    struct Config {
        QStringList tags;
        QStringList inlineTags;
        std::function<void(const QString&)> onRemoveInline;   // none: inline chips without ×
        std::function<void(const QStringList&)> onChange;     // none: read-only
        QStringList suggestions;                              // the library's tags, in the caller's order
    };

    explicit TagBar(Config config, QWidget* parent = nullptr);

    void setConfig(Config config);
    const Config& config() const { return m_config; }

    // What the add button does: asks with promptTag, then hands normalizeTags(tags + the new one) to the
    // change action.
    QCoro::Task<> addTag();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();

    Config m_config;
    FlowLayout* m_flow;
};

// The Add tag dialog: a field with the hint and, under it, the candidates that match what is typed as
// clickable suggestions. Answers the chosen or typed tag (cleaned by cleanTag), or none. It is a prompt
// of the window's DialogService (answer() types into the field and confirms).
QCoro::Task<std::optional<QString>> promptTag(QWidget* context, QStringList candidates);

} // namespace velumo
