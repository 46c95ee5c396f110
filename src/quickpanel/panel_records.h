#pragma once
// The records that cross the "velumo/panel" channel between the main engine and the quick panel's engine:
// one row of the panel's results (PanelHit) and what the panel needs to look like the main window
// (PanelAppearance). Each is sent as a map; reading fills what is missing with the field's default.
// PanelMatch, the matching line of a page, is in page_matches.h. QtCore only.

#include <QString>
#include <QVariant>
#include <optional>

namespace velumo {

// The name of the channel between the two engines.
inline const QString kPanelChannel = QStringLiteral("velumo/panel");

struct PanelHit {
    std::optional<QString> pageId; // none marks the row that creates a new page
    QString title;                  // file name without extension; the query for the new-page row
    QString folder;                 // library-relative folder, empty for the root
    bool byName = false;            // found by its name, not only by its content
    bool rendered = false;          // a Markdown page shown in the rich-text editor

    bool operator==(const PanelHit&) const = default;
    bool isNewPage() const { return !pageId; }

    QVariantMap toMap() const;
    // Missing keys take their defaults; anything but true reads false for the flags.
    static PanelHit fromMap(const QVariant& value);
};

struct PanelAppearance {
    QString sourcePaper = QStringLiteral("tray");
    QString theme = QStringLiteral("system");
    QString lightTheme = QStringLiteral("xuan");
    QString darkTheme = QStringLiteral("moye");
    QString language = QStringLiteral("system");
    // The open library's name; none when no library is open.
    std::optional<QString> library;

    bool operator==(const PanelAppearance&) const = default;

    QVariantMap toMap() const;
    // A missing or null value takes the default.
    static PanelAppearance fromMap(const QVariant& value);
};

} // namespace velumo
