#pragma once
// Attributed text: a list of text inserts, each a run of text with an optional ordered attribute map.
// Positions and lengths count UTF-16 code units. A Delta is always compact: no empty inserts, and no two
// neighbouring inserts with equal attributes (they are merged into one).
//
// A node keeps its text under the attribute "delta" in the list form
//   [{"insert": "text", "attributes": {"bold": true}}, …]
// (toValue/fromValue); an insert without attributes has no "attributes" key.

#include "kit/richtext/model/value.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace velumo::kit::richtext {

struct TextInsert {
    QString text;
    Attributes attributes;

    bool operator==(const TextInsert& other) const
    {
        return text == other.text && attributes == other.attributes;
    }
};

class Delta {
public:
    Delta() = default;
    explicit Delta(const QString& text, const Attributes& attributes = {});
    explicit Delta(const std::vector<TextInsert>& inserts);

    // Reads the list form; elements that are not maps with a text "insert" are skipped, and an
    // "attributes" value that is not a map counts as none.
    static Delta fromValue(const Value& value);
    Value toValue() const;

    const std::vector<TextInsert>& inserts() const { return m_inserts; }
    bool isEmpty() const { return m_inserts.empty(); }
    QString plainText() const;
    int length() const;

    // The part from start to end (clamped to the text; end exclusive), keeping the attributes.
    Delta slice(int start, int end) const;
    // Adds text at the end, merged into the last run when the attributes are equal.
    void append(const QString& text, const Attributes& attributes = {});
    void append(const Delta& other);
    // Inserts text at offset (clamped).
    void insert(int offset, const QString& text, const Attributes& attributes = {});
    // Removes length units from offset (both clamped).
    void remove(int offset, int length);
    // Merges attributes into every run of the range; a null value removes that key.
    void format(int offset, int length, const Attributes& attributes);
    // The attributes of the character at index, or an empty map outside the text.
    Attributes attributesAt(int index) const;
    // The attributes that text typed at offset takes on: those of the character before it, but for the
    // run-bound attributes (kRunBoundKeys), which typing continues only inside their run, not at its end:
    // text typed after a link, after inline code or after source written back verbatim is plain.
    Attributes typingAttributesAt(int offset) const;

    // The attribute of a run whose text is source written back verbatim (inline raw Markdown or HTML).
    static const QString kVerbatimKey;
    // Attributes that end with their run: verbatim source, links ("href", and "wiki" for wiki links) and
    // inline code ("code").
    static const QStringList kRunBoundKeys;

    bool operator==(const Delta& other) const { return m_inserts == other.m_inserts; }
    bool operator!=(const Delta& other) const { return !(*this == other); }

private:
    std::vector<TextInsert> m_inserts;
};

} // namespace velumo::kit::richtext
