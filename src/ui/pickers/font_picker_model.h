#pragma once
// The font picker as plain data: the list of headings, rows and the offline notice read from the settings
// and the font library, and what a row's click does. The view (font_picker.h) shows this; tests drive it
// without widgets. UI thread only.

#include <QCoroTask>
#include <QList>
#include <QString>

namespace velumo {

class AppSettings;
class FontLibrary;
class L;
class WorkspaceController;

// "500 KB" below 1048576 bytes (KiB rounded to a whole number), else "5.0 MB" (MiB with one decimal).
QString fontSizeText(qint64 bytes);

struct FontPickerItem {
    enum class Kind {
        heading,  // a group heading: text
        row,      // a choosable row
        offline,  // the notice shown without a catalogue, with its Retry button (key "fontRetry")
    };
    // Which setting a row's click changes.
    enum class Target { none, body, source };
    enum class Tone { muted, accent };

    Kind kind = Kind::heading;
    QString key;        // the row's objectName ("fontRow:theme", "fontRow:<id>", "sourceFontRow:<id>", …)
    QString text;       // heading text, row name (plain text; font names come from the server) or notice
    QString family;     // the family to draw the name in; empty for the interface font
    QString status;     // "", "42%", "Download failed, click to retry", "Download 1.2 MB", "Built in"
    Tone statusTone = Tone::muted;
    bool selected = false;
    bool deletable = false;   // shows the delete button (key: the row's key and ":delete")
    Target target = Target::none;
    QString value;            // the setting value a click stores
    QString fontId;           // the manifest font of the row, or empty
    QString sizeText;         // of the font's files, for the delete confirmation

    bool operator==(const FontPickerItem&) const = default;
};

// The list above the footer: "Body font", "Match theme", the system font, the catalogue's Chinese and
// Latin groups (each left out when it has no font), "Code font", the built-in code font, then the
// catalogue's code fonts, or the offline notice when there is no catalogue. Names take the language of
// `l`. A font row's status is its progress while it installs, else the failure, else nothing once
// installed, else its download size; it can be deleted when installed, not selected and not installing.
QList<FontPickerItem> fontPickerItems(const AppSettings& settings, const FontLibrary& fonts, const L& l);

// A row's click: stores the row's value through the controller, which installs a downloadable font first
// (a failed install leaves the setting as it was and marks the font failed; a click then retries).
QCoro::Task<void> chooseFontItem(WorkspaceController& controller, FontPickerItem item);

} // namespace velumo
