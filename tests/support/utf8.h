#pragma once
// Text from UTF-8 string literals in tests: q("中文").

#include <QString>

inline QString q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}
