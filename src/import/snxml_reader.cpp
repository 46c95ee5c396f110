#include "import/snxml_reader.h"

#include "kit/async/run_in_worker.h"
#include "kit/fs/file_read.h"
#include "kit/fs/fs_error.h"
#include "kit/text/text.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <algorithm>
#include <array>
#include <cmath>

namespace velumo {
namespace {

// Dates the library can store and read back: years 1 to 9999.
constexpr qint64 kFirstMicros = -62135596800LL * 1000000;
constexpr qint64 kLastMicros = 253402300799LL * 1000000 + 999999;

// Folders nested deeper than this are refused: a path holds at most 4,096 bytes (256 levels of names of 15
// bytes), so they could not be written, and planning them would take memory growing with the square of the depth.
constexpr int kMaxFolderDepth = 256;

// Optional sign and decimal digits; anything else (or a value beyond 64 bits) is 0.
qint64 parseInteger(const std::optional<QString>& value)
{
    if (!value)
        return 0;
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    const QString text = kit::trimBlank(*value);
    if (!pattern.match(text).hasMatch())
        return 0;
    bool ok = false;
    const qint64 number = text.toLongLong(&ok, 10);
    return ok ? number : 0;
}

// Seconds since kCoreDataEpoch as a time. None for a missing text or one that is not a number; a number
// that is no representable time (not finite, or outside years 1 to 9999) is a failure, not a silent none.
std::optional<Timestamp> parseDate(const std::optional<QString>& value, const QString& id)
{
    if (!value)
        return std::nullopt;
    static const QRegularExpression number(QStringLiteral("^[+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
    static const QRegularExpression nonFinite(QStringLiteral("^[+-]?(?:NaN|Infinity)$"));
    const QString text = kit::trimBlank(*value);
    const auto unusable = [&] {
        return SnxmlException(&L::msgSnippetTime, id, text);
    };
    if (nonFinite.match(text).hasMatch())
        throw unusable();
    if (!number.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    // The text is a number, so a failed conversion is one out of a double's range: infinity for one too large,
    // 0 for one too small (1e-400), which is 0 seconds and a usable time.
    if (!ok && seconds == 0)
        ok = true;
    const double micros = seconds * 1e6;
    // The bound keeps llround within range; the exact limits are checked on the integer.
    if (!ok || !std::isfinite(micros) || std::fabs(micros) > 1e18)
        throw unusable();
    const qint64 total = kCoreDataEpoch.micros() + std::llround(micros);
    if (total < kFirstMicros || total > kLastMicros)
        throw unusable();
    return Timestamp::fromMicros(total);
}

// The deepest nesting of the export's folders, a folder whose parent is no folder of the export being at depth 1.
// Folders in a ring of parents, and those below one, are not counted: nothing from the top level reaches them.
int deepestFolder(const SnLibrary& library)
{
    QHash<QString, int> depths; // -1: in or below a ring
    int deepest = 0;
    for (const auto& [id, folder] : library.folders) {
        // Up from this folder to one whose depth is known, to the top level, or round a ring.
        QStringList chain;
        QSet<QString> onChain;
        int above = 0; // the depth of the folder above the chain's last one
        for (QString at = id;;) {
            if (const auto known = depths.constFind(at); known != depths.constEnd()) {
                above = *known;
                break;
            }
            if (onChain.contains(at)) {
                above = -1;
                break;
            }
            chain.append(at);
            onChain.insert(at);
            const std::optional<QString>& parent = library.folders.find(at)->parentId;
            if (!parent || !library.folders.contains(*parent))
                break;
            at = *parent;
        }
        for (auto it = chain.crbegin(); it != chain.crend(); ++it) {
            above = above < 0 ? -1 : above + 1;
            depths.insert(*it, above);
            deepest = std::max(deepest, above);
        }
    }
    return deepest;
}

// Decodes standard Base64 (padded, "+" and "/"), ignoring blanks, from text that arrives in pieces. Assets
// make up nearly all of an export: their text is decoded as it is read instead of being collected first.
class Base64Decoder {
public:
    void add(QStringView text)
    {
        static const auto table = [] {
            std::array<qint8, 128> values;
            values.fill(-1);
            const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
            for (int i = 0; i < 64; ++i)
                values[static_cast<unsigned char>(alphabet[i])] = static_cast<qint8>(i);
            return values;
        }();
        if (!m_valid)
            return;
        const qsizetype used = m_bytes.size();
        m_bytes.resize(used + text.size() / 4 * 3 + 3);
        // The state lives in locals while the loop runs: stores through a char pointer could alias members.
        char* out = m_bytes.data() + used;
        quint32 group = m_group;
        int inGroup = m_inGroup;
        int padding = m_padding;
        bool ended = m_ended;
        bool valid = true;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            const int value = u < 128 ? table[u] : -1;
            if (value >= 0 && padding == 0) {
                group = (group << 6) | static_cast<quint32>(value);
                if (++inGroup == 4) {
                    out[0] = static_cast<char>(group >> 16);
                    out[1] = static_cast<char>(group >> 8);
                    out[2] = static_cast<char>(group);
                    out += 3;
                    group = 0;
                    inGroup = 0;
                }
                continue;
            }
            if (kit::isBlank(u))
                continue;
            // Padding fills the third and fourth or only the fourth place of the last group, which ends the text.
            if (u != '=' || ended || inGroup < 2) {
                valid = false;
                break;
            }
            ++padding;
            group <<= 6;
            if (++inGroup == 4) {
                *out++ = static_cast<char>(group >> 16);
                if (padding == 1)
                    *out++ = static_cast<char>(group >> 8);
                ended = true;
                inGroup = 0;
            }
        }
        m_bytes.truncate(out - m_bytes.data());
        m_group = group;
        m_inGroup = inGroup;
        m_padding = padding;
        m_ended = ended;
        m_valid = valid;
    }

    // The bytes, or none when the text was not Base64.
    std::optional<QByteArray> finish()
    {
        if (!m_valid || m_inGroup != 0)
            return std::nullopt;
        m_bytes.squeeze();
        return std::move(m_bytes);
    }

private:
    QByteArray m_bytes;
    quint32 m_group = 0;
    int m_inGroup = 0;
    int m_padding = 0;
    bool m_ended = false;
    bool m_valid = true;
};

// The whitespace-separated ids of an idrefs text, none empty.
QStringList splitIds(const QString& text)
{
    QStringList ids;
    int start = -1;
    for (int i = 0; i <= text.size(); ++i) {
        const bool blank = i == text.size() || kit::isBlank(text.at(i).unicode());
        if (blank && start >= 0) {
            ids.append(text.mid(start, i - start));
            start = -1;
        } else if (!blank && start < 0) {
            start = i;
        }
    }
    return ids;
}

// A token-driven reader of the document. It can be fed in pieces: pump() reads what the XML reader has,
// and finish() ends it once everything has been given. A problem of the content (the root's name, Base64,
// a date) is kept and reported only when the whole document has proved well-formed, so that malformed XML
// is always reported as such.
class Parser {
public:
    explicit Parser(QXmlStreamReader& reader) : m_reader(reader) {}

    void pump()
    {
        while (!m_reader.atEnd()) {
            switch (m_reader.readNext()) {
            case QXmlStreamReader::DTD:
                // Only the predefined entities are ever expanded: a declared one could expand without limit.
                if (!m_reader.entityDeclarations().isEmpty())
                    m_reader.raiseError(QStringLiteral("Entity declarations are not supported."));
                break;
            case QXmlStreamReader::EntityReference:
                // Left unresolved because an external DTD would declare it; that DTD is never read.
                m_reader.raiseError(QStringLiteral("Entity '%1' not declared.").arg(m_reader.name().toString()));
                break;
            case QXmlStreamReader::StartElement:
                startElement();
                break;
            case QXmlStreamReader::EndElement:
                endElement();
                break;
            case QXmlStreamReader::Characters:
                if (m_decoding)
                    m_decoder->add(m_reader.text());
                else if (m_inAttribute)
                    m_attributeText.append(m_reader.text());
                break;
            default:
                break;
            }
        }
    }

    SnLibrary finish()
    {
        if (m_reader.hasError())
            throw SnxmlException(&L::msgNotXml, m_reader.errorString());
        if (m_failure)
            throw SnxmlException(*m_failure);
        if (deepestFolder(m_library) > kMaxFolderDepth)
            throw SnxmlException(&L::msgFoldersTooDeep, QString::number(kMaxFolderDepth));
        return std::move(m_library);
    }

    // True while the reader waits for more of the document.
    bool wantsData() const { return m_reader.error() == QXmlStreamReader::PrematureEndOfDocumentError; }

private:
    void startElement()
    {
        ++m_depth;
        const QStringRef name = m_reader.name();
        if (m_depth == 1) {
            m_rootOk = name == QLatin1String("database");
            if (!m_rootOk)
                fail(Message(&L::msgNotSnipora, name.toString()));
            return;
        }
        if (!m_rootOk || m_failure)
            return;
        const QXmlStreamAttributes attributes = m_reader.attributes();
        if (m_depth == 2 && name == QLatin1String("object")) {
            m_inObject = true;
            m_objectValid = attributes.hasAttribute(QLatin1String("id")) && attributes.hasAttribute(QLatin1String("type"));
            m_id = attributes.value(QLatin1String("id")).toString();
            m_type = attributes.value(QLatin1String("type")).toString();
            m_properties.clear();
            m_relationships.clear();
            m_content.reset();
        } else if (m_depth == 3 && m_inObject && m_objectValid && attributes.hasAttribute(QLatin1String("name"))) {
            const QString key = attributes.value(QLatin1String("name")).toString();
            if (name == QLatin1String("attribute")) {
                m_inAttribute = true;
                m_attributeName = key;
                m_attributeText.clear();
                // An asset's content is decoded as it is read; a later "content" replaces an earlier one.
                m_decoding = m_type == QLatin1String("ASSET") && key == QLatin1String("content");
                if (m_decoding)
                    m_decoder.emplace();
            } else if (name == QLatin1String("relationship")) {
                m_relationships.insert(key, splitIds(attributes.value(QLatin1String("idrefs")).toString()));
            }
        }
    }

    void endElement()
    {
        if (m_depth == 3 && m_inAttribute) {
            if (m_decoding) {
                m_content = m_decoder->finish();
                m_decoder.reset();
                m_decoding = false;
            } else {
                m_properties.insert(m_attributeName, m_attributeText);
            }
            m_inAttribute = false;
            m_attributeText.clear();
        } else if (m_depth == 2 && m_inObject) {
            m_inObject = false;
            if (m_objectValid && !m_failure) {
                try {
                    finishObject();
                } catch (const SnxmlException& error) {
                    fail(error.text());
                }
            }
        }
        --m_depth;
    }

    std::optional<QString> property(const char* name) const
    {
        const auto it = m_properties.constFind(QLatin1String(name));
        return it == m_properties.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }

    QStringList relationship(const char* name) const { return m_relationships.value(QLatin1String(name)); }

    std::optional<QString> firstOf(const char* name) const
    {
        const QStringList ids = relationship(name);
        return ids.isEmpty() ? std::nullopt : std::optional<QString>(ids.first());
    }

    void finishObject()
    {
        if (m_type == QLatin1String("FOLDER") || m_type == QLatin1String("LIST")) {
            m_library.folders.insert(m_id, SnFolder{m_id, property("name").value_or(QString()),
                                                    parseInteger(property("sort")), firstOf("parent")});
        } else if (m_type == QLatin1String("SEARCH")) {
            ++m_library.skippedSearches;
        } else if (m_type == QLatin1String("SNIPPET")) {
            const auto locked = property("locked");
            m_library.snippets.insert(m_id, SnSnippet{property("name").value_or(QString()),
                                                      parseDate(property("modified"), m_id),
                                                      locked.has_value() && kit::trimBlank(*locked) == QLatin1String("1"),
                                                      firstOf("list"), relationship("assets"), relationship("tags")});
        } else if (m_type == QLatin1String("ASSET")) {
            if (m_content && !*m_content)
                throw SnxmlException(&L::msgAssetNotBase64, m_id);
            m_library.assets.insert(m_id, SnAsset{property("path"), property("uti"), property("notes"),
                                                  parseInteger(property("sort")),
                                                  m_content ? std::move(**m_content) : QByteArray()});
        } else if (m_type == QLatin1String("TAG")) {
            m_library.tags.insert(m_id, property("name").value_or(QString()));
        }
        m_properties.clear();
    }

    void fail(const Message& message)
    {
        if (!m_failure)
            m_failure = message;
    }

    QXmlStreamReader& m_reader;
    SnLibrary m_library;
    std::optional<Message> m_failure;
    int m_depth = 0;
    bool m_rootOk = false;
    bool m_inObject = false;
    bool m_objectValid = false;
    QString m_id, m_type;
    QHash<QString, QString> m_properties;
    QHash<QString, QStringList> m_relationships;
    bool m_inAttribute = false;
    QString m_attributeName;
    QString m_attributeText;
    // The content of the current asset: none when it has none yet, else its bytes or none for invalid Base64.
    bool m_decoding = false;
    std::optional<Base64Decoder> m_decoder;
    std::optional<std::optional<QByteArray>> m_content;
};

} // namespace

SnLibrary parseSnxml(const QString& text)
{
    QXmlStreamReader reader(text);
    Parser parser(reader);
    parser.pump();
    return parser.finish();
}

SnLibrary parseSnxmlFile(const QString& path)
{
    constexpr qsizetype kPiece = 1 << 20;

    // The whole file must be UTF-8 before parsing starts. A piece may end inside a character: its last
    // bytes wait for the next piece.
    QByteArray carry;
    bool valid = true;
    kit::readRegularFileInChunks(path, kPiece, [&](const char* data, qsizetype size) {
        if (!valid)
            return;
        carry.append(data, size);
        const qsizetype good = kit::validUtf8Prefix(carry.constData(), carry.size());
        if (carry.size() - good >= 4)
            valid = false;
        carry.remove(0, good);
    });
    if (!valid || !carry.isEmpty())
        throw kit::FileSystemException(QStringLiteral("Cannot decode file as UTF-8"), path);

    // Fed in pieces, the XML reader never holds the whole text. Adding an empty text first fixes the
    // encoding to UTF-8 whatever the document's declaration says, as for a document read as text.
    QXmlStreamReader reader;
    reader.addData(QString());
    Parser parser(reader);
    kit::readRegularFileInChunks(path, kPiece, [&](const char* data, qsizetype size) {
        if (!parser.wantsData() && reader.hasError())
            return;
        reader.addData(QByteArray(data, size));
        parser.pump();
    });
    // An empty file gives no piece at all: the reader must still be asked, so that it reports the document
    // it never got as malformed instead of an empty export.
    parser.pump();
    return parser.finish();
}

QCoro::Task<SnLibrary> parseSnxmlFileInBackground(QString path)
{
    return kit::runInWorker([path] { return parseSnxmlFile(path); });
}

} // namespace velumo
