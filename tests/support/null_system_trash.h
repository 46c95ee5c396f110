#pragma once
// A system trash that deletes nothing and answers no new location, for controllers and editors in tests.

#include "platform/system_trash.h"

#include <optional>

namespace velumo::test {

class NullSystemTrash : public SystemTrash {
public:
    NullSystemTrash() : SystemTrash(nullptr) {}
    QCoro::Task<std::optional<QString>> moveToTrash(const QString&) const override { co_return std::nullopt; }
};

} // namespace velumo::test
