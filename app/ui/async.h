#pragma once
// Starting work "without waiting": the task runs on, and a failure it ends in is dropped here, never
// left to surface in an unrelated place.

#include <QCoroTask>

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

template<typename T>
void runWithoutWaiting(QCoro::Task<T> &&task)
{
    detail::swallowFailure(std::move(task));
}
