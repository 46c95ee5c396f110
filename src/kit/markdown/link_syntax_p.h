#pragma once
// The pieces of link syntax shared by block parsing (reference definitions) and inline parsing (links and
// images): labels, destinations, titles, label matching and the reference map.

#include <QHash>
#include <QString>
#include <QStringView>

namespace velumo::kit::markdown {

struct LinkReference {
    QString destination;
    QString title;
};

// Link reference definitions by normalised label; the first definition of a label wins.
using ReferenceMap = QHash<QString, LinkReference>;

// Case-folded label with inner white space collapsed to one blank and the ends trimmed.
QString normalizeLabel(QStringView label);

// A label at `pos` ("["): returns the position after "]" and sets `inner` to the text between the brackets,
// or -1. Labels hold at most 999 characters and no unescaped bracket.
int scanLinkLabel(QStringView text, int pos, QStringView& inner);

// A destination at `pos`; returns its end and sets `destination` (escapes and references resolved), or -1.
int scanLinkDestination(QStringView text, int pos, QString& destination);

// A title at `pos` (a quote or "("); returns its end and sets `title`, or -1.
int scanLinkTitle(QStringView text, int pos, QString& title);

// Skips blanks, tabs and at most one line feed; returns the new position.
int skipSpacesAndOneNewline(QStringView text, int pos);

// Percent-encodes what may not stand in a URL (keeping existing escapes), as browsers receive links.
QString normalizeUrl(const QString& url);

// Reads the link reference definitions at the start of a paragraph's text into `references`; returns how
// many characters they take.
int parseReferenceDefinitions(QStringView text, ReferenceMap& references);

} // namespace velumo::kit::markdown
