/*
 * Gives failures their text; what() builds it on first use and keeps it in m_what, so the returned
 * pointer outlives the call.
 */
#include "kit/error.h"

namespace velumo::kit {

const char* Exception::what() const noexcept
{
    if (m_what.empty())
        m_what = toString().toStdString();
    return m_what.c_str();
}

QString describeException(const std::exception& error)
{
    if (auto* own = dynamic_cast<const Exception*>(&error))
        return own->toString();
    return QString::fromUtf8(error.what());
}

} // namespace velumo::kit
