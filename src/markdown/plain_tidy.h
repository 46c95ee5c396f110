#pragma once
// The tidy command of plain (non-Markdown) pages.
//
// A pure function; it never fails. The result uses CRLF when the text holds a CRLF anywhere, else LF,
// and ends with exactly one line break (an all-blank text becomes empty).

#include "domain/page_format.h"

#include <QString>

namespace velumo {

// JSON pages that hold valid JSON are re-indented with two spaces per level, every value copied as
// written. Other pages (and invalid JSON, or JSON nested too deep to indent: kit::kReindentMaxDepth) lose trailing white space on each line and blank lines at the
// start and end, and each run of blank lines between other lines becomes one empty line.
QString tidyPlain(const QString& text, const PageFormat& format);

} // namespace velumo
