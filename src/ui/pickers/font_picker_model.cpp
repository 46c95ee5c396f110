/*
 * Computes the font picker's content from the settings and the font library, without widgets.
 * fontPickerItems lists the body fonts first and the code fonts second, building plain rows with
 * fixedRow and catalogue rows with fontRow, which adds family, size, status and deletability. Each
 * row carries its target and value, and chooseFontItem needs only these two to store a choice. The
 * list is a snapshot and has to be computed again after a change.
 */
#include "ui/pickers/font_picker_model.h"

#include "l10n/l.h"
#include "platform/app_settings.h"
#include "platform/font_library.h"
#include "ui/theme/body_font.h"
#include "workspace/workspace_controller.h"

#include <cmath>

namespace velumo {

namespace {

constexpr qint64 kMiB = 1048576;

using Item = FontPickerItem;

Item heading(const QString& text)
{
    Item item;
    item.kind = Item::Kind::heading;
    item.text = text;
    return item;
}

// Leaves fontId, family and status empty and deletable false, which suits rows that are not backed
// by the catalogue.
Item fixedRow(const QString& key, const QString& text, Item::Target target, const QString& value, bool selected)
{
    Item item;
    item.kind = Item::Kind::row;
    item.key = key;
    item.text = text;
    item.target = target;
    item.value = value;
    item.selected = selected;
    return item;
}

Item fontRow(const FontInfo& info, const QString& prefix, Item::Target target, const QString& setting,
             const FontLibrary& fonts, const L& l)
{
    // The prefix keeps the keys of body and code rows apart: the id "abc" gives "fontRow:abc" or
    // "sourceFontRow:abc".
    Item item = fixedRow(prefix + QLatin1Char(':') + info.id, info.name(l.isChinese() ? QStringLiteral("zh") : QStringLiteral("en")),
                         target, info.id, setting == info.id);
    item.fontId = info.id;
    // Until the font itself is registered, the name is drawn in the family of its preview.
    item.family = fonts.isRegistered(info.id) ? FontLibrary::family(info.id) : FontLibrary::previewFamily(info.id);
    item.sizeText = fontSizeText(info.totalSize());
    const bool installed = fonts.isInstalled(info);
    const auto running = fonts.progress().constFind(info.id);
    // Progress is tested before failure, so a retry under way shows its percentage even if the id
    // is still listed as failed. A progress of 0.424 reads "42%".
    if (running != fonts.progress().constEnd()) {
        item.status = QString::number(std::lround(*running * 100)) + QLatin1Char('%');
        item.statusTone = Item::Tone::accent;
    } else if (fonts.failed().contains(info.id)) {
        item.status = l.fontDownloadFailed();
        item.statusTone = Item::Tone::accent;
    } else if (!installed) {
        item.status = l.fontDownload(item.sizeText);
    }
    // The font in use and one still being installed cannot be deleted. Only the setting passed in
    // counts as use here.
    item.deletable = installed && !item.selected && running == fonts.progress().constEnd();
    return item;
}

} // namespace

QString fontSizeText(qint64 bytes)
{
    // 512000 bytes read "500 KB" and 5242880 read "5.0 MB". The unit is chosen before rounding, so
    // 1048575 bytes read "1024 KB".
    if (bytes < kMiB)
        return QString::number(std::lround(double(bytes) / 1024)) + QStringLiteral(" KB");
    return QString::number(double(bytes) / kMiB, 'f', 1) + QStringLiteral(" MB");
}

QList<FontPickerItem> fontPickerItems(const AppSettings& settings, const FontLibrary& fonts, const L& l)
{
    const QString body = settings.bodyFont();
    const QString source = settings.sourceFont();
    QList<Item> items;
    items << heading(l.fontPickerBodyHeading());
    items << fixedRow(QStringLiteral("fontRow:theme"), l.matchTheme(), Item::Target::body, QStringLiteral("theme"),
                      body == QLatin1String("theme"));
    items << fixedRow(QStringLiteral("fontRow:system"), l.systemFontRow(BodyFont::platformFamily()), Item::Target::body,
                      QStringLiteral("system"), body == QLatin1String("system"));
    if (fonts.manifest()) {
        const std::pair<QString, QString> groups[] = {{l.fontGroupChinese(), QStringLiteral("zh-Hans")},
                                                      {l.fontGroupLatin(), QStringLiteral("en")}};
        for (const auto& [title, language] : groups) {
            const QList<FontInfo> members = fonts.forLanguages({language});
            // Leaves out the heading together with its rows.
            if (members.isEmpty())
                continue;
            items << heading(title);
            for (const FontInfo& info : members)
                items << fontRow(info, QStringLiteral("fontRow"), Item::Target::body, body, fonts, l);
        }
    }
    items << heading(l.fontPickerCodeHeading());
    // Added whether or not there is a manifest, so a code font can be chosen offline too. With no
    // fontId it gets no preview and no delete button.
    Item mono = fixedRow(QStringLiteral("sourceFontRow:jetbrains-mono"), l.jetBrainsMono(), Item::Target::source,
                         QStringLiteral("jetbrains-mono"), source == QLatin1String("jetbrains-mono"));
    mono.family = QStringLiteral("JetBrains Mono");
    mono.status = l.fontBuiltIn();
    items << mono;
    if (fonts.manifest()) {
        for (const FontInfo& info : fonts.forLanguages({QStringLiteral("code")}))
            items << fontRow(info, QStringLiteral("sourceFontRow"), Item::Target::source, source, fonts, l);
    } else {
        // One notice at the end of the list stands for the whole missing catalogue, the body
        // groups included.
        Item offline;
        offline.kind = Item::Kind::offline;
        offline.key = QStringLiteral("fontRetry");
        offline.text = l.fontListUnavailable();
        items << offline;
    }
    return items;
}

QCoro::Task<void> chooseFontItem(WorkspaceController& controller, FontPickerItem item)
{
    // The item is taken by value because storing may wait while the picker rebuilds its rows.
    // Target none, which headings and the notice keep, changes nothing.
    if (item.target == FontPickerItem::Target::body)
        co_await controller.setBodyFont(item.value);
    else if (item.target == FontPickerItem::Target::source)
        co_await controller.setSourceFont(item.value);
}

} // namespace velumo
