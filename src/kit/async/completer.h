#pragma once
// A one-shot result that a coroutine can co_await and that other code completes later, with a value or a
// failure. Completing resumes the waiting coroutine directly, inside complete()/fail(); callers that must
// not re-enter deliver through a queued call first. Single-threaded: use it on one event loop.

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>

namespace velumo::kit {

template <typename T>
class Completer {
public:
    Completer() : m_state(std::make_shared<State>()) {}

    void complete(T value)
    {
        if (m_state->done)
            return;
        m_state->value = std::move(value);
        finish();
    }

    void fail(std::exception_ptr error)
    {
        if (m_state->done)
            return;
        m_state->error = std::move(error);
        finish();
    }

    bool isDone() const { return m_state->done; }

    struct Awaiter {
        std::shared_ptr<typename Completer::State> state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { state->waiter = waiter; }
        T await_resume()
        {
            if (state->error)
                std::rethrow_exception(state->error);
            return std::move(*state->value);
        }
    };

    Awaiter operator co_await() const noexcept { return Awaiter{m_state}; }

private:
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        std::coroutine_handle<> waiter;
        bool done = false;
    };

    void finish()
    {
        m_state->done = true;
        if (auto waiter = std::exchange(m_state->waiter, nullptr))
            waiter.resume();
    }

    std::shared_ptr<State> m_state;
};

} // namespace velumo::kit
