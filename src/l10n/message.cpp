/*
 * Builds messages from plain text or from a member's name.
 */
#include "l10n/message.h"

#include "l10n/text_by_name.h"

namespace velumo {

Message Message::verbatim(QString text)
{
    return Message([text = std::move(text)](const L&) { return text; });
}

Message Message::byName(QString member, QStringList arguments)
{
    // A trial call: a wrong name or argument throws here, not later in in().
    textByName(L::forLanguage(QStringLiteral("en")), member, arguments);
    return Message([member = std::move(member), arguments = std::move(arguments)](const L& l) {
        return textByName(l, member, arguments);
    });
}

} // namespace velumo
