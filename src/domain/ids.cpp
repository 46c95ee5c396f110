/*
 * Builds time-stamped random identifiers and vets identifier and path strings by their characters
 * alone, without touching the disk.
 */
#include "domain/ids.h"

#include "kit/crypto/secure_random.h"


namespace velumo {

QString newUuidV7(std::optional<Timestamp> now)
{
    const qint64 ms = (now ? *now : Timestamp::now()).millis();
    QByteArray bytes = kit::secureRandomBytes(16);
    // The low 48 bits of the time go in most significant byte first, so identifiers of different
    // milliseconds sort by time as text.
    for (int i = 0; i < 6; ++i)
        bytes[i] = static_cast<char>((ms >> (8 * (5 - i))) & 0xFF);
    // Version and variant replace the top bits of random bytes: 0xAB in byte 6 becomes 0x7B, 0xFF
    // in byte 8 becomes 0xBF.
    bytes[6] = static_cast<char>((bytes[6] & 0x0F) | 0x70);
    bytes[8] = static_cast<char>((bytes[8] & 0x3F) | 0x80);
    const QString hex = QString::fromLatin1(bytes.toHex());
    return hex.left(8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4)
           + QLatin1Char('-') + hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20);
}

bool isValidId(const QString& text)
{
    // 8-4-4-4-12 lower-case hex digits, checked by hand: it runs once per metadata file, on worker threads too.
    if (text.size() != 36)
        return false;
    for (int i = 0; i < 36; ++i) {
        const char16_t c = text.at(i).unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) {
            return false;
        }
    }
    return true;
}

bool isValidRelativePath(const QString& path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\')))
        return false;
    // split keeps empty parts, so "a//b" and "a/" both yield an empty segment and are refused.
    for (const QStringView segment : QStringView(path).split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return false;
    }
    return true;
}

} // namespace velumo
