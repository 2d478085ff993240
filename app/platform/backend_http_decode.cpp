#include "platform/backend_http_decode.h"

#include "store/json_codec.h"

namespace replydecode {

QCoro::Task<std::optional<Value>> json(QByteArray body)
{
    // Named: GCC 12 destroys a lambda made inside a co_await expression twice.
    const auto parse = [body] { return store::parseJson(body); };
    std::optional<Value> parsed = co_await offTheWindow(body.size(), parse);
    co_return parsed;
}

} // namespace replydecode
