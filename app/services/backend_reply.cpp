/*
 * Turns a backend answer's body into a JSON object only when the body is at most kMaxBytes and
 * nests at most kMaxNesting deep. Both limits are checked before any parsing. The depth scan
 * counts brackets outside strings and honours backslash escapes. readObject runs the same decoding
 * through offTheWindow, passing the body's size.
 */
#include "services/backend_reply.h"

#include "platform/backend_http_decode.h"
#include "store/json_codec.h"

namespace {

// How deep arrays and objects nest in JSON text, counted without parsing it (strings are skipped).
bool nestingWithin(const QByteArray &json, int limit)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : json) {
        if (inString) {
            // Inside a string, a backslash makes the next character inert, so \" does not end the
            // string.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') {
            // Checked at each opening bracket: "[[1]]" with a limit of 1 fails at the second "[".
            if (++depth > limit) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

} // namespace

namespace backendreply {

std::optional<ValueMap> decodeObject(const QByteArray &body)
{
    if (body.size() > kMaxBytes || !nestingWithin(body, kMaxNesting)) return std::nullopt;
    const std::optional<Value> parsed = store::parseJson(body);
    if (!parsed || !parsed->isMap()) return std::nullopt;
    return parsed->toMap();
}

QCoro::Task<std::optional<ValueMap>> readObject(QByteArray body)
{
    // The lambda holds its own copy of the body.
    const auto decode = [body] { return decodeObject(body); };   // named: see offTheWindow
    std::optional<ValueMap> object = co_await replydecode::offTheWindow(body.size(), decode);
    co_return object;
}

} // namespace backendreply
