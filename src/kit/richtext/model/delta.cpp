/*
 * Keeps attributed text as a compact list of runs and edits it by position. The constructors,
 * fromValue() and the editing methods all build their runs through append(), which drops empty
 * text and merges equal neighbours, so compactness is kept in one place. Edits in the middle cut
 * the text with slice(), join the pieces in a new Delta and then replace the old one.
 */
#include "kit/richtext/model/delta.h"

#include <algorithm>

namespace velumo::kit::richtext {

namespace {

const QString kInsert = QStringLiteral("insert");
const QString kAttributes = QStringLiteral("attributes");

} // namespace

Delta::Delta(const QString& text, const Attributes& attributes)
{
    append(text, attributes);
}

Delta::Delta(const std::vector<TextInsert>& inserts)
{
    for (const TextInsert& insert : inserts)
        append(insert.text, insert.attributes);
}

// Going through append() also compacts the stored list: two neighbouring elements with equal
// attributes come back as one run.
Delta Delta::fromValue(const Value& value)
{
    Delta delta;
    for (const Value& element : value.list()) {
        const auto text = element.map().value(kInsert).text();
        if (!text)
            continue;
        delta.append(*text, element.map().value(kAttributes).map());
    }
    return delta;
}

Value Delta::toValue() const
{
    ValueList list;
    list.reserve(m_inserts.size());
    for (const TextInsert& insert : m_inserts) {
        Attributes element{{kInsert, insert.text}};
        if (!insert.attributes.isEmpty())
            element.set(kAttributes, insert.attributes);
        list.push_back(Value(std::move(element)));
    }
    return Value(std::move(list));
}

QString Delta::plainText() const
{
    QString text;
    for (const TextInsert& insert : m_inserts)
        text += insert.text;
    return text;
}

int Delta::length() const
{
    int length = 0;
    for (const TextInsert& insert : m_inserts)
        length += int(insert.text.size());
    return length;
}

Delta Delta::slice(int start, int end) const
{
    Delta result;
    int position = 0;
    for (const TextInsert& insert : m_inserts) {
        const int runEnd = position + int(insert.text.size());
        // The overlap of the run with the wanted range, in positions of the whole text. With runs
        // "abc" and "def", slice(2, 5) takes "c" (2 to 3) and "de" (3 to 5); subtracting position
        // turns these into offsets inside the run.
        const int from = std::max(start, position);
        const int to = std::min(end, runEnd);
        if (from < to)
            result.append(insert.text.mid(from - position, to - from), insert.attributes);
        position = runEnd;
        if (position >= end)
            break;
    }
    return result;
}

void Delta::append(const QString& text, const Attributes& attributes)
{
    if (text.isEmpty())
        return;
    if (!m_inserts.empty() && m_inserts.back().attributes == attributes)
        m_inserts.back().text += text;
    else
        m_inserts.push_back({text, attributes});
}

void Delta::append(const Delta& other)
{
    for (const TextInsert& insert : other.m_inserts)
        append(insert.text, insert.attributes);
}

// Text with the same attributes as the run it lands in melts into it, since both seams pass
// through append().
void Delta::insert(int offset, const QString& text, const Attributes& attributes)
{
    const int total = length();
    offset = std::clamp(offset, 0, total);
    Delta result = slice(0, offset);
    result.append(text, attributes);
    result.append(slice(offset, total));
    *this = std::move(result);
}

void Delta::remove(int offset, int length)
{
    const int total = this->length();
    offset = std::clamp(offset, 0, total);
    // A negative length counts as zero. In a text of 10 units, offset 8 and length 5 give end 10,
    // so only two units go.
    const int end = std::clamp(offset + std::max(length, 0), offset, total);
    Delta result = slice(0, offset);
    result.append(slice(end, total));
    *this = std::move(result);
}

void Delta::format(int offset, int length, const Attributes& attributes)
{
    const int total = this->length();
    offset = std::clamp(offset, 0, total);
    const int end = std::clamp(offset + std::max(length, 0), offset, total);
    Delta result = slice(0, offset);
    // Runs that become equal through the new attributes are merged again by append().
    for (const TextInsert& insert : slice(offset, end).m_inserts)
        result.append(insert.text, insert.attributes.merged(attributes));
    result.append(slice(end, total));
    *this = std::move(result);
}

const QString Delta::kVerbatimKey = QStringLiteral("raw_md");

// Must stay below kVerbatimKey, which it copies during static initialisation.
const QStringList Delta::kRunBoundKeys{kVerbatimKey, QStringLiteral("href"), QStringLiteral("wiki"),
                                       QStringLiteral("code")};

Attributes Delta::typingAttributesAt(int offset) const
{
    Attributes attributes = offset > 0 ? attributesAt(offset - 1) : Attributes();
    const Attributes after = attributesAt(offset);
    for (const QString& key : kRunBoundKeys) {
        // The key survives only if the characters on both sides carry the same value. With a link
        // on units 0 to 4, offset 2 keeps "href" and offset 4 drops it; between two different
        // links it is dropped too.
        if (attributes.contains(key) && after.value(key) != attributes.value(key))
            attributes.remove(key);
    }
    return attributes;
}

Attributes Delta::attributesAt(int index) const
{
    int position = 0;
    for (const TextInsert& insert : m_inserts) {
        position += int(insert.text.size());
        // A negative index also stops here, at the first run, and yields an empty map.
        if (index < position)
            return index >= 0 ? insert.attributes : Attributes();
    }
    return {};
}

} // namespace velumo::kit::richtext
