#pragma once
// ThemeFonts: the interface, heading and body fonts each base theme comes with. An entry is a built-in
// family ("velumo-Inter"), used unchanged, or "dl:" and the id of a downloadable font of the font library,
// usable only once that font is registered. Pure data; QtCore only.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace velumo {

struct ThemeFonts {
    QStringList ui;        // the interface
    QStringList heading;   // headings of the page editors
    QStringList body;      // body text of pages

    // Tells whether a downloadable font id can be used (registered with the engine).
    using Ready = std::function<bool(const QString& fontId)>;

    // An installed family to show in place of a downloadable font id that is not ready, or none.
    using StandIn = std::function<std::optional<QString>(const QString& fontId)>;

    // The row of the theme id's base id, or three empty lists.
    static ThemeFonts of(const QString& themeId);
    // The entries as family names, in order: a "dl:" entry becomes FontLibrary::family of its id when
    // ready answers true for its id, else the family standIn gives for it, and is dropped when there is
    // none; a null ready counts as never ready, a null standIn as giving none.
    static QStringList resolve(const QStringList& entries, const Ready& ready, const StandIn& standIn = {});
    // The downloadable ids of every row in table order, each once.
    static QStringList allDownloads();

    // The downloadable ids of this row (ui, then heading, then body), each once, in the order first met.
    QStringList downloads() const;
};

} // namespace velumo
