/*
 * Compares names through a derived key: lower-cased, turned into pinyin when the name holds Han
 * characters, then cut into digit and non-digit runs so that numbers compare by value.
 * compareNames takes both keys from nameSortKey, which caches them per thread, and walks the runs
 * in step until two differ. The names themselves settle a tie, so only identical names compare
 * equal.
 */
#include "domain/name_order.h"

#include "kit/pinyin/pinyin.h"
#include "kit/text/text.h"

#include <QHash>

namespace velumo {

namespace {

constexpr int kCacheLimit = 50000;

bool hasSortHan(const QString& name)
{
    for (const QChar c : name) {
        if (kit::isSortHan(c.unicode()))
            return true;
    }
    return false;
}

QString collapseBlanks(const QString& text)
{
    QString result;
    result.reserve(text.size());
    bool pendingBlank = false;
    for (const QChar c : text) {
        if (kit::isBlank(c.unicode())) {
            // Leading blanks leave this false because nothing has been written yet; trailing ones
            // are dropped because no character follows.
            pendingBlank = !result.isEmpty();
            continue;
        }
        if (pendingBlank)
            result += QLatin1Char(' ');
        pendingBlank = false;
        result += c;
    }
    return result;
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The views point into key, which must outlive them. "page10a" gives "page", "10", "a"; an empty
// key gives no runs.
QList<QStringView> runs(const QString& key)
{
    QList<QStringView> result;
    int start = 0;
    for (int i = 1; i <= key.size(); ++i) {
        if (i == key.size() || isDigit(key.at(i)) != isDigit(key.at(start))) {
            result << QStringView(key).mid(start, i - start);
            start = i;
        }
    }
    return result;
}

// Without leading zeros the longer number is the greater, so no conversion can overflow: "007"
// against "12" becomes one digit against two.
int compareNumbers(QStringView a, QStringView b)
{
    while (a.size() > 1 && a.front() == QLatin1Char('0'))
        a = a.mid(1);
    while (b.size() > 1 && b.front() == QLatin1Char('0'))
        b = b.mid(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

} // namespace

QString nameSortKey(const QString& name)
{
    thread_local QHash<QString, QString> cache;
    if (const auto it = cache.constFind(name); it != cache.constEnd())
        return *it;
    QString key = name.toLower();
    if (hasSortHan(name))
        key = collapseBlanks(kit::toPinyin(name).toLower());
    // The cache is emptied whole rather than trimmed; being thread-local, it needs no lock.
    if (cache.size() > kCacheLimit)
        cache.clear();
    cache.insert(name, key);
    return key;
}

int compareNames(const QString& a, const QString& b)
{
    if (a == b)
        return 0;
    const QString keyA = nameSortKey(a);
    const QString keyB = nameSortKey(b);
    const QList<QStringView> runsA = runs(keyA);
    const QList<QStringView> runsB = runs(keyB);
    const int common = std::min(runsA.size(), runsB.size());
    for (int i = 0; i < common; ++i) {
        const QStringView x = runsA.at(i);
        const QStringView y = runsB.at(i);
        const int result = isDigit(x.front()) && isDigit(y.front()) ? compareNumbers(x, y) : x.compare(y);
        if (result != 0)
            return result < 0 ? -1 : 1;
    }
    if (runsA.size() != runsB.size())
        return runsA.size() < runsB.size() ? -1 : 1;
    // Different names can share a key's order, such as "A" and "a" or "01" and "1".
    const int result = a.compare(b);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

} // namespace velumo
