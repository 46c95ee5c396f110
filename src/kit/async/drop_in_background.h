#pragma once
// Frees a value on the thread pool: a large structure (a library's tables, the rows of 100,000 files) takes a
// while to free, and the thread that lets go of it need not wait for that.

#include <QThreadPool>
#include <memory>
#include <optional>

namespace velumo::kit {

template <typename Value>
void dropInBackground(Value value)
{
    // The pool's task empties the optional, so the value is freed there whichever reference goes last.
    auto held = std::make_shared<std::optional<Value>>(std::move(value));
    QThreadPool::globalInstance()->start([held] { held->reset(); });
}

} // namespace velumo::kit
