#pragma once
// Update checks: the update feed (an appcast: RSS items with the version in sparkle attributes) is read
// over https, and a newer version than this build is reported with its page. Nothing is downloaded or
// run: the user is only told (ui/actions/app_actions.h shows it). UI thread only.

#include "kit/error.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <optional>

namespace velumo {

// The feed could not be read: refused address, HTTP failure, time-out, too large, or not a feed.
VELUMO_EXCEPTION(UpdateCheckError);

struct UpdateInfo {
    QString version;   // "1.4.2"
    QUrl page;         // the release's page (https), or empty when the feed names none

    bool operator==(const UpdateInfo&) const = default;
};

// The newest version the feed lists (the highest among its items) with its page: the item's <link>, or
// the channel's <link>; only https pages are kept. None for a feed without versions. Throws
// UpdateCheckError for text that is not an RSS feed.
std::optional<UpdateInfo> parseAppcast(const QByteArray& xml);

// Compares dotted version numbers part by part as numbers ("1.10" > "1.9", "1.0" == "1"); a part that is
// not a number counts as 0. Negative, zero or positive.
int compareVersions(const QString& a, const QString& b);

// Reads the feed at `feed` (https; plain http only for a loopback host; no redirects; at most 1 MB; 30 s)
// and answers the newest update when it is newer than `current`, else none. Throws UpdateCheckError.
QCoro::Task<std::optional<UpdateInfo>> checkForUpdate(QUrl feed, QString current);

} // namespace velumo
