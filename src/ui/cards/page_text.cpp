/*
 * Turns a page's format, time and file content into the short strings shown in the interface. An
 * excerpt goes the longest way: excerptOf looks the path up in a cache, and on a miss readExcerpt
 * reads a bounded prefix of the file, decodePrefix makes text of it, and excerptFromText picks the
 * lines and has cleanLine strip their markup. The cache lives as long as the process and has no
 * lock, so the calls that use it must stay on one thread.
 */
#include "ui/cards/page_text.h"

#include "kit/fs/file_read.h"
#include "kit/fs/fs_error.h"
#include "kit/text/text.h"
#include "l10n/l.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace velumo {

QString formatName(const PageFormat& format, const L& texts)
{
    switch (format.kind()) {
    case PageFormat::Kind::markdown:
        return QStringLiteral("Markdown");
    case PageFormat::Kind::text:
        return texts.plainText();
    case PageFormat::Kind::json:
        return QStringLiteral("JSON");
    case PageFormat::Kind::yaml:
        return QStringLiteral("YAML");
    case PageFormat::Kind::code:
        return format.language();
    }
    // The switch has no default, so a compiler can warn when a new kind lacks a case; only a value
    // outside the listed kinds gets here.
    return {};
}

QString formatBadge(const PageFormat& format)
{
    switch (format.kind()) {
    case PageFormat::Kind::markdown:
        return QStringLiteral("MD");
    case PageFormat::Kind::text:
        return QStringLiteral("TXT");
    case PageFormat::Kind::json:
        return QStringLiteral("JSON");
    case PageFormat::Kind::yaml:
        return QStringLiteral("YAML");
    case PageFormat::Kind::code:
        return format.language().toUpper();
    }
    return {};
}

QString formatTime(Timestamp time, const QDateTime& now, const L& texts)
{
    // The conversion to local time must come before the date is taken: 23:30 UTC is already the
    // next day at UTC+1.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(time.millis(), Qt::UTC).toLocalTime();
    const QDate date = local.date();
    const QDate today = now.toLocalTime().date();
    // Calendar days, not 24-hour periods: across a daylight-saving change two midnights lie 23 or 25 hours
    // apart, and dividing by 24 hours would call yesterday "today".
    const qint64 days = date.daysTo(today);
    if (days == 0)
        return texts.cardToday(local.toString(QStringLiteral("HH:mm")));
    if (days == 1)
        return texts.cardYesterday();
    const QString month = QString::number(date.month());
    // A future time has negative `days` (-1 for tomorrow), passes both tests above and is shown as
    // a date here.
    if (date.year() == today.year())
        return texts.monthDay(month, date.day());
    return texts.yearMonthDay(date.year(), month, date.day());
}

namespace {

// Expects a trimmed line, since the markers are matched at its very start. The list marker goes
// before the quote marker, so "- > a" becomes "a" but "> - a" keeps "- a". Example: "- [x]
// **Call** [[notes/a|Ann]]" loses "- [x] ", the link becomes its target, the stars go, and "Call
// notes/a" is left.
QString cleanLine(QString line)
{
    // One arg() fills both places, as it replaces every occurrence of %1.
    static const QRegularExpression listMarker(QStringLiteral("^([-*+]|[0-9]+\\.)%1+(\\[[ xX]\\]%1+)?")
                                                   .arg(QLatin1String(kit::kSpaceClass)));
    static const QRegularExpression quoteMarker(QStringLiteral("^>%1*").arg(QLatin1String(kit::kSpaceClass)));
    static const QRegularExpression wikiLink(QStringLiteral("\\[\\[([^\\]|]+)(\\|[^\\]]*)?\\]\\]"));

    const QRegularExpressionMatch list = listMarker.match(line);
    if (list.hasMatch())
        line.remove(0, list.capturedLength());
    const QRegularExpressionMatch quote = quoteMarker.match(line);
    if (quote.hasMatch())
        line.remove(0, quote.capturedLength());
    line.replace(wikiLink, QStringLiteral("\\1"));
    line.remove(QLatin1Char('*'));
    line.remove(QLatin1Char('_'));
    line.remove(QLatin1Char('`'));
    return line;
}

} // namespace

QString excerptFromText(const QString& text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);

    // Front matter only when it is closed by a second "---".
    if (!lines.isEmpty() && kit::trimJs(lines.first()) == QLatin1String("---")) {
        for (qsizetype i = 1; i < lines.size(); ++i) {
            if (kit::trimJs(lines.at(i)) == QLatin1String("---")) {
                // Removes the block with both its fences: for "---", "a: 1", "---", "Text", i is 2
                // and three lines go. The loop must end here, since the indexes have shifted.
                // Without a closing fence nothing is erased and the first "---" counts as text.
                lines.erase(lines.begin(), lines.begin() + i + 1);
                break;
            }
        }
    }

    QStringList collected;
    qsizetype length = 0;
    for (const QString& raw : std::as_const(lines)) {
        const QString line = kit::trimJs(raw);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1String("```")))
            continue;
        const QString clean = cleanLine(line);
        collected << clean;
        length += clean.size();
        // The line that passes the limit is kept whole, so the joined text can be longer than the
        // excerpt: lines of 100 and 90 units stop the loop at 190, join to 191 with the blank, and
        // are cut to 160 below.
        if (length > 120)
            break;
    }
    QString excerpt = collected.join(QLatin1Char(' '));
    if (excerpt.size() > kExcerptLength) {
        qsizetype cut = kExcerptLength;
        // at(cut) exists because the text is longer than the cut. Ending one unit earlier drops
        // the whole pair.
        if (excerpt.at(cut - 1).isHighSurrogate() && excerpt.at(cut).isLowSurrogate())
            --cut;
        excerpt.truncate(cut);
    }
    return excerpt;
}

namespace {

struct CachedExcerpt {
    // The content hash the excerpt was made for; a lookup with another hash counts as a miss.
    QString hash;
    QString excerpt;
};

// Path -> excerpt of the run; never pruned (an entry is replaced when its file's hash changes).
QHash<QString, CachedExcerpt>& excerptCache()
{
    static QHash<QString, CachedExcerpt> cache;
    return cache;
}

} // namespace

// Qt would make one replacement character per byte of a cut character.
QString decodePrefix(QByteArray bytes)
{
    // Walks back over at most four continuation bytes (10xxxxxx), so that bytes[lead - 1] is the
    // byte that may start the last character. For a prefix ending in E2 82, the start of a
    // three-byte character, it stops at E2: two bytes are there, three are needed, so both are cut
    // off and one replacement character is added.
    qsizetype lead = bytes.size();
    while (lead > 0 && bytes.size() - lead < 4 && (uchar(bytes.at(lead - 1)) & 0xC0) == 0x80)
        --lead;
    // The input is empty or consists of continuation bytes alone, so there is no start byte to
    // look at.
    if (lead == 0)
        return kit::decodeUtf8Lenient(bytes);
    const uchar first = uchar(bytes.at(lead - 1));
    const qsizetype length = first >= 0xF0 && first < 0xF8 ? 4 : first >= 0xE0 ? 3 : first >= 0xC2 ? 2 : 1;
    // Nothing was cut when the byte is ASCII or cannot start a sequence, or when its sequence has
    // its full length; the decoder then gets all bytes.
    if (first < 0xC2 || first >= 0xF8 || bytes.size() - (lead - 1) >= length)
        return kit::decodeUtf8Lenient(bytes);
    bytes.truncate(lead - 1);
    return kit::decodeUtf8Lenient(bytes) + QChar(QChar::ReplacementCharacter);
}

QString readExcerpt(const QString& file)
{
    QString text;
    // Only file system errors are caught, and `text` then stays empty; other exceptions go on to
    // the caller.
    try {
        text = decodePrefix(kit::readRegularFilePrefix(file, kExcerptBytes));
    } catch (const kit::FileSystemException&) {
        // An unreadable file has an empty excerpt.
    }
    return excerptFromText(text);
}

QString excerptOf(const QString& root, const QString& path, const QString& hash)
{
    QHash<QString, CachedExcerpt>& cache = excerptCache();
    const auto found = cache.constFind(path);
    if (found != cache.constEnd() && found->hash == hash)
        return found->excerpt;
    const QString excerpt = readExcerpt(root + QLatin1Char('/') + path);
    cache.insert(path, CachedExcerpt{hash, excerpt});
    return excerpt;
}

} // namespace velumo
