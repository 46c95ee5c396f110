/*
 * Words failures from their stored Message: in Chinese for the exception's own text, in the
 * requested language for describeIn().
 */
#include "l10n/failure.h"

namespace velumo {

// The base is initialised before m_text, so text is read here before it is moved from.
Failure::Failure(Message text)
    : kit::Exception(text.in(L::forLanguage(QStringLiteral("zh")))), m_text(std::move(text))
{
}

QString describeIn(const std::exception& error, const L& l)
{
    if (auto* failure = dynamic_cast<const Failure*>(&error))
        return failure->typeName() + QStringLiteral(": ") + failure->text().in(l);
    return kit::describeException(error);
}

} // namespace velumo
