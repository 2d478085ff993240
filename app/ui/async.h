#pragma once
// Small pieces for the app's asynchronous steps on the UI thread.

#include <QCoroTask>
#include <QVariant>
#include <coroutine>
#include <optional>
#include <vector>

// A result that arrives once; any number of coroutines can co_await it. Later completions are ignored.
class OneShot {
public:
    OneShot() = default;
    OneShot(const OneShot &) = delete;
    OneShot &operator=(const OneShot &) = delete;

    void complete(const QVariant &value = {});
    bool isComplete() const { return m_result.has_value(); }

    struct Awaiter {
        OneShot *shot;
        bool await_ready() const noexcept { return shot->m_result.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) { shot->m_waiters.push_back(handle); }
        QVariant await_resume() const { return *shot->m_result; }
    };
    Awaiter operator co_await() { return Awaiter{this}; }

private:
    std::optional<QVariant> m_result;
    std::vector<std::coroutine_handle<>> m_waiters;
};

namespace detail {
template<typename T>
QCoro::Task<> swallowFailure(QCoro::Task<T> task)
{
    try {
        co_await task;
    } catch (...) {
    }
}
} // namespace detail

// Starting work "without waiting": the task runs on, and a failure it ends in is dropped here, never
// left to surface in an unrelated place.
template<typename T>
void runWithoutWaiting(QCoro::Task<T> &&task)
{
    detail::swallowFailure(std::move(task));
}
