#pragma once
// The text layer of a PDF written by the web engine, made to read as the document's text.
//
// A PDF names each glyph it shows with the text it stands for (the ToUnicode map of its font). Where a font
// draws a CJK radical and a unified ideograph with one glyph (Noto CJK draws ⽂ U+2F42 and 文 U+6587
// alike), the engine names that glyph by the lower code point, the radical: the PDF shows 文 but searching
// and copying find ⽂. The maps that name radicals the document does not hold, while it holds their
// ideographs, are written again with the ideographs, as an incremental update appended to the file (the
// bytes before it stay as they were). Pure; any thread.

#include <QByteArray>
#include <QString>

namespace velumo::host {

// The PDF with such maps named by the ideographs of `documentText` (the HTML it was made from). A PDF that
// needs no change, or whose form this does not read (no cross-reference table, a map it cannot parse), is
// answered unchanged.
QByteArray withDocumentTextLayer(const QByteArray& pdf, const QString& documentText);

} // namespace velumo::host
