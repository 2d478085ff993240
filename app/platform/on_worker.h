#pragma once
// Work that would hold the window for longer than a frame (a large reply's decoding, a slow hash), done on a
// worker thread while the window's thread goes on; the caller resumes on its own thread with the result.

#include <QCoroFuture>
#include <QCoroTask>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <type_traits>

// What `work` returns, computed on a worker thread; a failure it throws is thrown here. `work` must hold its
// own copy of whatever it reads, and be a named local at the co_await: GCC 12 destroys a lambda made inside
// a co_await expression twice.
template <typename Work>
auto onWorker(Work work) -> QCoro::Task<std::invoke_result_t<Work &>>
{
    using Result = std::invoke_result_t<Work &>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work]() mutable {
        try {
            promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    co_return co_await future;
}
