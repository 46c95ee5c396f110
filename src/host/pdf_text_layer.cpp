#include "host/pdf_text_layer.h"

#include "host/radical_equivalents.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QVector>
#include <optional>

namespace velumo::host {

namespace {

// The newest cross-reference table: where each object starts, the table's own place and the trailer's
// entries (between "<<" and ">>").
struct CrossReference {
    int offset = 0;
    QHash<int, int> objects;
    QByteArray trailer;
};

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

int skipSpace(const QByteArray& bytes, int at)
{
    while (at < bytes.size() && isSpace(bytes[at]))
        ++at;
    return at;
}

// The token at `at` (after white space): a run of characters up to the next white space.
QByteArray tokenAt(const QByteArray& bytes, int& at)
{
    at = skipSpace(bytes, at);
    const int start = at;
    while (at < bytes.size() && !isSpace(bytes[at]))
        ++at;
    return bytes.mid(start, at - start);
}

// The dictionary beginning at `at` ("<<"), nested ones included; `at` ends after its ">>".
std::optional<QByteArray> dictionaryAt(const QByteArray& bytes, int& at)
{
    at = skipSpace(bytes, at);
    if (!bytes.mid(at, 2).startsWith("<<"))
        return std::nullopt;
    int depth = 0;
    for (int i = at; i + 1 < bytes.size(); ++i) {
        if (bytes[i] == '<' && bytes[i + 1] == '<') {
            ++depth;
            ++i;
        } else if (bytes[i] == '>' && bytes[i + 1] == '>') {
            ++i;
            if (--depth == 0) {
                const QByteArray inside = bytes.mid(at + 2, i - 1 - (at + 2));
                at = i + 1;
                return inside;
            }
        }
    }
    return std::nullopt;
}

std::optional<CrossReference> crossReference(const QByteArray& pdf)
{
    int at = pdf.lastIndexOf("startxref");
    if (at < 0)
        return std::nullopt;
    at += 9;
    bool ok = false;
    CrossReference table;
    table.offset = tokenAt(pdf, at).toInt(&ok);
    if (!ok || table.offset <= 0 || table.offset >= pdf.size())
        return std::nullopt;
    at = table.offset;
    if (tokenAt(pdf, at) != "xref")
        return std::nullopt; // a cross-reference stream: not a form the web engine writes
    for (;;) {
        const QByteArray first = tokenAt(pdf, at);
        if (first == "trailer")
            break;
        const int start = first.toInt(&ok);
        const int count = ok ? tokenAt(pdf, at).toInt(&ok) : 0;
        if (!ok || count < 0)
            return std::nullopt;
        for (int i = 0; i < count; ++i) {
            const int offset = tokenAt(pdf, at).toInt(&ok);
            tokenAt(pdf, at); // generation
            const QByteArray kind = tokenAt(pdf, at);
            if (!ok || (kind != "n" && kind != "f"))
                return std::nullopt;
            if (kind == "n")
                table.objects.insert(start + i, offset);
        }
    }
    const std::optional<QByteArray> trailer = dictionaryAt(pdf, at);
    if (!trailer)
        return std::nullopt;
    table.trailer = *trailer;
    return table;
}

struct Stream {
    QByteArray dictionary;
    QByteArray data;
};

// The body of object `number` after "N 0 obj": its bytes up to "endobj".
std::optional<int> objectStart(const QByteArray& pdf, const CrossReference& table, int number)
{
    const auto found = table.objects.constFind(number);
    if (found == table.objects.constEnd())
        return std::nullopt;
    int at = *found;
    if (tokenAt(pdf, at) != QByteArray::number(number) || tokenAt(pdf, at) != "0" || tokenAt(pdf, at) != "obj")
        return std::nullopt;
    return at;
}

std::optional<Stream> streamObject(const QByteArray& pdf, const CrossReference& table, int number)
{
    std::optional<int> at = objectStart(pdf, table, number);
    if (!at)
        return std::nullopt;
    Stream stream;
    const std::optional<QByteArray> dictionary = dictionaryAt(pdf, *at);
    if (!dictionary)
        return std::nullopt;
    stream.dictionary = *dictionary;
    int dataAt = *at;
    if (tokenAt(pdf, dataAt) != "stream")
        return std::nullopt;
    if (pdf.mid(dataAt, 2) == "\r\n")
        dataAt += 2;
    else if (dataAt < pdf.size() && pdf[dataAt] == '\n')
        dataAt += 1;
    else
        return std::nullopt;

    static const QRegularExpression lengthEntry(QStringLiteral(R"(/Length\s+(\d+)(?:\s+(\d+)\s+R)?)"));
    const QRegularExpressionMatch length = lengthEntry.match(QString::fromLatin1(stream.dictionary));
    if (!length.hasMatch())
        return std::nullopt;
    int size = length.captured(1).toInt();
    if (length.capturedLength(2) > 0) {
        std::optional<int> valueAt = objectStart(pdf, table, int(size));
        bool ok = false;
        size = valueAt ? tokenAt(pdf, *valueAt).toInt(&ok) : -1;
        if (!ok)
            return std::nullopt;
    }
    if (size < 0 || dataAt + size > pdf.size())
        return std::nullopt;
    stream.data = pdf.mid(dataAt, size);
    return stream;
}

std::optional<QByteArray> decoded(const Stream& stream)
{
    static const QRegularExpression filterEntry(QStringLiteral(R"(/Filter\s*(/\w+|\[))"));
    const QRegularExpressionMatch filter = filterEntry.match(QString::fromLatin1(stream.dictionary));
    if (!filter.hasMatch())
        return stream.data;
    if (filter.captured(1) != QLatin1String("/FlateDecode"))
        return std::nullopt;
    // qUncompress reads the expected size in front of zlib's stream and grows its buffer when it is short.
    const quint32 guess = quint32(std::min(stream.data.size() * 8 + 64, 1 << 24));
    QByteArray framed(4, '\0');
    framed[0] = char(guess >> 24);
    framed[1] = char(guess >> 16);
    framed[2] = char(guess >> 8);
    framed[3] = char(guess);
    const QByteArray plain = qUncompress(framed + stream.data);
    if (plain.isEmpty() && !stream.data.isEmpty())
        return std::nullopt;
    return plain;
}

// One entry of a ToUnicode map: a character code (as written, in hex) and the text it stands for.
using CodeTexts = QList<std::pair<QByteArray, QString>>;

QString textOfHex(const QByteArray& hex)
{
    QString text;
    for (int i = 0; i + 4 <= hex.size(); i += 4)
        text.append(QChar(ushort(hex.mid(i, 4).toUInt(nullptr, 16))));
    return text;
}

QByteArray hexOfText(const QString& text)
{
    QByteArray hex;
    for (const QChar unit : text)
        hex += QByteArray::number(unit.unicode(), 16).toUpper().rightJustified(4, '0');
    return hex;
}

QByteArray hexOfCode(int code, int digits)
{
    return QByteArray::number(code, 16).toUpper().rightJustified(digits, '0');
}

// The entries of the map's "beginbfchar" and "beginbfrange" blocks, with where the first block starts and
// the last one ends; none when the map holds something this does not read.
struct ParsedMap {
    CodeTexts entries;
    int blocksStart = -1;
    int blocksEnd = -1;
};

std::optional<ParsedMap> parseMap(const QByteArray& map)
{
    static const QRegularExpression block(QStringLiteral(R"((\d+)\s+begin(bfchar|bfrange)(.*?)endbf(?:char|range))"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression token(QStringLiteral(R"(<([0-9A-Fa-f]*)>|\[|\])"));
    ParsedMap parsed;
    const QString text = QString::fromLatin1(map);
    QRegularExpressionMatchIterator blocks = block.globalMatch(text);
    while (blocks.hasNext()) {
        const QRegularExpressionMatch match = blocks.next();
        if (parsed.blocksStart < 0)
            parsed.blocksStart = match.capturedStart();
        parsed.blocksEnd = match.capturedEnd();
        const bool range = match.captured(2) == QLatin1String("bfrange");
        QList<QByteArray> hexes;   // the block's hex strings in order; an array is one entry of them
        QList<QList<QByteArray>> arrays;
        QList<int> arrayAt;        // for each array, the index in hexes it stands after
        bool inArray = false;
        QRegularExpressionMatchIterator tokens = token.globalMatch(match.captured(3));
        while (tokens.hasNext()) {
            const QRegularExpressionMatch part = tokens.next();
            if (part.captured(0) == QLatin1String("[")) {
                inArray = true;
                arrays.append(QList<QByteArray>());
                arrayAt.append(hexes.size());
                hexes.append(QByteArray()); // stands for the array
            } else if (part.captured(0) == QLatin1String("]")) {
                inArray = false;
            } else if (inArray) {
                arrays.last().append(part.captured(1).toLatin1());
            } else {
                hexes.append(part.captured(1).toLatin1());
            }
        }
        const int step = range ? 3 : 2;
        if (hexes.size() % step != 0)
            return std::nullopt;
        for (int i = 0; i < hexes.size(); i += step) {
            const QByteArray low = hexes[i];
            if (!range) {
                parsed.entries.append({low, textOfHex(hexes[i + 1])});
                continue;
            }
            bool ok = false;
            const int first = low.toInt(&ok, 16);
            const int last = ok ? hexes[i + 1].toInt(&ok, 16) : 0;
            if (!ok || last < first || last - first > 0xFFFF)
                return std::nullopt;
            const int array = arrayAt.indexOf(i + 2);
            for (int code = first; code <= last; ++code) {
                QString target;
                if (array >= 0) {
                    target = textOfHex(arrays[array].value(int(code - first)));
                } else {
                    // The destination's last unit counts up with the code.
                    target = textOfHex(hexes[i + 2]);
                    if (target.isEmpty())
                        return std::nullopt;
                    target.back() = QChar(ushort(target.back().unicode() + (code - first)));
                }
                parsed.entries.append({hexOfCode(code, low.size()), target});
            }
        }
    }
    if (parsed.blocksStart < 0)
        return std::nullopt;
    return parsed;
}

// The map with the entries, all as "bfchar" blocks of at most 100 entries, in place of its blocks.
QByteArray rewrittenMap(const QByteArray& map, const ParsedMap& parsed, const CodeTexts& entries)
{
    QByteArray blocks;
    for (int i = 0; i < entries.size(); i += 100) {
        const int count = std::min<int>(100, entries.size() - i);
        blocks += QByteArray::number(count) + " beginbfchar\n";
        for (int j = i; j < i + count; ++j)
            blocks += '<' + entries[j].first + "> <" + hexOfText(entries[j].second) + ">\n";
        blocks += "endbfchar\n";
    }
    return map.left(parsed.blocksStart) + blocks + map.mid(parsed.blocksEnd);
}

// The entries whose text is one radical the document lacks while it holds its ideograph, named by the
// ideograph; answers whether any changed.
bool nameByIdeographs(CodeTexts& entries, const QSet<char32_t>& documentCharacters)
{
    bool changed = false;
    for (auto& [code, text] : entries) {
        const QVector<uint> characters = text.toUcs4();
        if (characters.size() != 1)
            continue;
        const char32_t radical = characters.first();
        const std::optional<char32_t> ideograph = equivalentIdeograph(radical);
        if (!ideograph || documentCharacters.contains(radical) || !documentCharacters.contains(*ideograph))
            continue;
        const char32_t replacement = *ideograph;
        text = QString::fromUcs4(&replacement, 1);
        changed = true;
    }
    return changed;
}

} // namespace

QByteArray withDocumentTextLayer(const QByteArray& pdf, const QString& documentText)
{
    const std::optional<CrossReference> table = crossReference(pdf);
    if (!table)
        return pdf;
    QSet<char32_t> documentCharacters;
    for (const uint character : documentText.toUcs4())
        documentCharacters.insert(character);

    // Every font's map, once.
    static const QRegularExpression toUnicode(QStringLiteral(R"(/ToUnicode\s+(\d+)\s+0\s+R)"));
    QMap<int, QByteArray> replaced; // object number → its new stream object
    // The size given: the bytes hold zeros, at which fromLatin1 of a byte array would stop.
    QRegularExpressionMatchIterator references = toUnicode.globalMatch(QString::fromLatin1(pdf.constData(), pdf.size()));
    while (references.hasNext()) {
        const int number = references.next().captured(1).toInt();
        if (replaced.contains(number))
            continue;
        const std::optional<Stream> stream = streamObject(pdf, *table, number);
        const std::optional<QByteArray> map = stream ? decoded(*stream) : std::nullopt;
        std::optional<ParsedMap> parsed = map ? parseMap(*map) : std::nullopt;
        if (!parsed || !nameByIdeographs(parsed->entries, documentCharacters))
            continue;
        const QByteArray data = qCompress(rewrittenMap(*map, *parsed, parsed->entries)).mid(4); // zlib's stream alone
        replaced.insert(number, "<</Filter /FlateDecode /Length " + QByteArray::number(data.size()) + ">> stream\n" + data
                                    + "\nendstream\n");
    }
    if (replaced.isEmpty())
        return pdf;

    // The incremental update: the new objects, a table of their places and a trailer that leads back to
    // the first table.
    QByteArray result = pdf;
    if (!result.endsWith('\n'))
        result += '\n';
    QMap<int, int> offsets;
    for (auto it = replaced.constBegin(); it != replaced.constEnd(); ++it) {
        offsets.insert(it.key(), result.size());
        result += QByteArray::number(it.key()) + " 0 obj\n" + it.value() + "endobj\n";
    }
    const int xref = result.size();
    result += "xref\n";
    for (auto it = offsets.constBegin(); it != offsets.constEnd(); ++it)
        result += QByteArray::number(it.key()) + " 1\n" + QByteArray::number(it.value()).rightJustified(10, '0') + " 00000 n \n";
    QByteArray trailer = table->trailer;
    static const QRegularExpression previous(QStringLiteral(R"(/Prev\s+\d+)"));
    trailer = QString::fromLatin1(trailer).remove(previous).toLatin1();
    result += "trailer\n<<" + trailer + " /Prev " + QByteArray::number(table->offset) + ">>\nstartxref\n"
              + QByteArray::number(xref) + "\n%%EOF\n";
    return result;
}

} // namespace velumo::host
