#pragma once
// Decoding a reply's body without holding up the window: a large body is decoded on a worker thread while
// the window's thread goes on, and the caller resumes on its own thread with the result; a small one is
// decoded on the spot. Measured on a shared 8-core machine (tst_backend_http): a 4 MiB answer of 100,000
// keys held a 10 ms timer on the window's thread back by 100 to 160 ms when decoded on the spot, and by at
// most 4 ms this way.

#include "platform/on_worker.h"
#include "store/value.h"

#include <QByteArray>
#include <QCoroTask>

#include <optional>
#include <type_traits>

namespace replydecode {

// Up to this size a body decodes in a millisecond or two, no more than the hop to a worker and back.
constexpr qsizetype kOnTheSpotBytes = 64 * 1024;

// What `decode` returns, computed on a worker when the body is larger than kOnTheSpotBytes (see onWorker).
template <typename Decode>
auto offTheWindow(qsizetype bodyBytes, Decode decode) -> QCoro::Task<std::invoke_result_t<Decode &>>
{
    if (bodyBytes <= kOnTheSpotBytes) co_return decode();
    co_return co_await onWorker(decode);
}

// The body as JSON, or nullopt when it is not JSON.
QCoro::Task<std::optional<Value>> json(QByteArray body);

} // namespace replydecode
