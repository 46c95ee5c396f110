/*
 * Holds a fixed table of fonts per base theme and answers questions about it. A lookup reduces the
 * theme id to its base id and copies the matching row; resolving then turns a row's entries into
 * family names, asking the caller's functions about the downloadable ones. The listing of download
 * ids walks the same table, so a new row is picked up by both.
 */
#include "workspace/theme_fonts.h"

#include "domain/theme_ids.h"
#include "platform/font_library.h"

#include <QList>
#include <utility>

namespace velumo {

namespace {

const QLatin1String kDownloadPrefix("dl:");

QStringList entry(const char* text)
{
    return text ? QStringList{QString::fromUtf8(text)} : QStringList{};
}

// Every list holds at most one entry; nullptr stands for an empty list.
const QList<std::pair<QString, ThemeFonts>>& rows()
{
    // Built once, on the first call, and then shared by reference; initialisation of a local
    // static is thread-safe in C++.
    static const QList<std::pair<QString, ThemeFonts>> table = [] {
        struct Row {
            const char* base;
            const char* ui;
            const char* heading;
            const char* body;
        };
        // The columns are base id, interface, heading and body. Row order matters, as allDownloads
        // answers in it.
        const Row raw[] = {
            {"xuan", nullptr, "dl:noto-serif-sc", "dl:noto-serif-sc"},
            {"sujian", nullptr, "dl:noto-serif-sc", "dl:noto-serif-sc"},
            {"paper3d", nullptr, nullptr, "dl:noto-serif-sc"},
            {"gaozhi", nullptr, "dl:noto-serif-tc", "dl:lxgw-wenkai-tc"},
            {"studio", "velumo-Inter", "velumo-Inter", "velumo-Inter"},
            {"washi", "dl:zen-kaku-gothic-new", "dl:shippori-mincho", "dl:shippori-mincho"},
            {"hanji", "dl:gowun-dodum", "dl:gowun-batang", "dl:gowun-batang"},
            {"nordic", "velumo-DM Sans", "velumo-DM Sans", "velumo-DM Sans"},
            {"bauhaus", "velumo-Jost", "velumo-Jost", "velumo-Jost"},
            {"typo", "velumo-EB Garamond", "velumo-Cormorant Garamond", "velumo-EB Garamond"},
            {"azulejo", "velumo-Bricolage Grotesque", "velumo-Lora", "velumo-Lora"},
            {"legal", "velumo-Courier Prime", "velumo-Kalam", "velumo-Kalam"},
            {"leather", "velumo-Libre Baskerville", "velumo-Libre Baskerville", "velumo-Libre Baskerville"},
        };
        QList<std::pair<QString, ThemeFonts>> result;
        for (const Row& row : raw)
            result.append({QString::fromLatin1(row.base), ThemeFonts{entry(row.ui), entry(row.heading), entry(row.body)}});
        return result;
    }();
    return table;
}

} // namespace

ThemeFonts ThemeFonts::of(const QString& themeId)
{
    // The table is keyed by base id, so the id must be reduced before comparing.
    const QString base = themeBaseId(themeId);
    for (const auto& [rowBase, fonts] : rows()) {
        if (rowBase == base)
            return fonts;
    }
    return {};
}

QStringList ThemeFonts::resolve(const QStringList& entries, const Ready& ready, const StandIn& standIn)
{
    QStringList families;
    for (const QString& item : entries) {
        // Built-in families pass through without either function being asked.
        if (!item.startsWith(kDownloadPrefix)) {
            families << item;
            continue;
        }
        // Removes the three characters of the prefix: "dl:gowun-batang" becomes "gowun-batang",
        // the form that both functions and FontLibrary take.
        const QString id = item.mid(kDownloadPrefix.size());
        // Calling an empty std::function throws, hence the test before each call. When neither
        // function yields a family nothing is added, so the result can be shorter than `entries`,
        // or empty.
        if (ready && ready(id))
            families << FontLibrary::family(id);
        else if (const std::optional<QString> family = standIn ? standIn(id) : std::nullopt)
            families << *family;
    }
    return families;
}

QStringList ThemeFonts::downloads() const
{
    QStringList ids;
    // For the "xuan" row, ui is empty and heading and body name the same font, so the answer is
    // the single id "noto-serif-sc".
    for (const QStringList* list : {&ui, &heading, &body}) {
        for (const QString& item : *list) {
            if (item.startsWith(kDownloadPrefix) && !ids.contains(item.mid(kDownloadPrefix.size())))
                ids << item.mid(kDownloadPrefix.size());
        }
    }
    return ids;
}

QStringList ThemeFonts::allDownloads()
{
    QStringList ids;
    for (const auto& row : rows()) {
        for (const QString& id : row.second.downloads()) {
            // downloads() removes repeats only within one row, while rows share fonts: "sujian"
            // and "paper3d" add nothing after "xuan", and "gaozhi" then adds two ids.
            if (!ids.contains(id))
                ids << id;
        }
    }
    return ids;
}

} // namespace velumo
