#pragma once
// The inline phase: turns the raw text of a paragraph, heading or table cell into nodes.

#include "kit/markdown/link_syntax_p.h"
#include "kit/markdown/markdown.h"

namespace velumo::kit::markdown {

struct InlineContext {
    const InlineSyntaxList& syntaxes;
    const ReferenceMap& references;
};

// Parses inline text (lines joined with "\n"; the caller has trimmed its ends).
NodeList parseInlines(const QString& text, const InlineContext& context);

} // namespace velumo::kit::markdown
