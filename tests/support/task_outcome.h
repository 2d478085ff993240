#pragma once
// Runs a task to its end in a test and keeps either its value or the text of its failure. QCoro::waitFor
// alone would wait for ever on a task that throws.

#include <QCoroTask>
#include <QString>

#include <exception>
#include <optional>

template <typename T>
struct TaskOutcome {
    std::optional<T> value;
    QString error;
    bool failed() const { return !value.has_value(); }
};

template <typename T>
TaskOutcome<T> runTask(QCoro::Task<T> task)
{
    auto wrapper = [](QCoro::Task<T> inner) -> QCoro::Task<TaskOutcome<T>> {
        try {
            // Awaited apart from the braces: GCC 12 mishandles co_await inside an aggregate initialiser.
            T value = co_await inner;
            co_return TaskOutcome<T>{std::move(value), {}};
        } catch (const std::exception &e) {
            co_return TaskOutcome<T>{std::nullopt, QString::fromStdString(e.what())};
        }
    };
    return QCoro::waitFor(wrapper(std::move(task)));
}
