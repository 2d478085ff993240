/*
 * Receives the page's calls and answers them. call checks the document token, then the argument
 * size and JSON shape, and refuses bad arguments at once through replied. Otherwise it starts
 * answer without waiting. answer awaits the handler, turns its value or refusal into JSON, and
 * emits the reply only if the caller is still the current document.
 */
#include "platform/web_bridge.h"

#include "store/json_codec.h"
#include "ui/async.h"

#include <QPointer>

namespace {
QString refusalJson(const QString &message)
{
    return store::toJsonText(Value(message));
}
} // namespace

WebBridge::WebBridge(QObject *parent) : QObject(parent) {}

void WebBridge::addHandler(const QString &name, Handler handler)
{
    m_handlers.insert(name, std::move(handler));
}

void WebBridge::hello(const QString &document)
{
    m_document = document;
}

void WebBridge::call(const QString &document, int callId, const QString &name, const QString &argsJson)
{
    // A call from any document other than the one that last said hello is dropped unreported,
    // without even a called signal.
    if (!isCurrent(document)) return;
    emit called(name, argsJson);
    const auto handler = m_handlers.constFind(name);
    // A handler nobody registered gets no answer: the page's promise stays pending.
    if (handler == m_handlers.cend()) return;
    // The size is checked before parsing: an argument text of 20000 characters exceeds 16 * 1024 =
    // 16384 and is refused unread.
    if (argsJson.size() > kMaxArgumentsLength) {
        emit replied(document, callId, false, refusalJson(QStringLiteral("Arguments too large: at most %1 characters").arg(kMaxArgumentsLength)));
        return;
    }
    const std::optional<Value> parsed = store::parseJson(argsJson);
    if (!parsed || !parsed->isList()) {
        emit replied(document, callId, false, refusalJson(QStringLiteral("Arguments are not a JSON list")));
        return;
    }
    ValueList args = parsed->toList();
    runWithoutWaiting(answer(document, callId, *handler, std::move(args)));
}

QCoro::Task<> WebBridge::answer(QString document, int callId, Handler handler, ValueList args)
{
    // The bridge may be destroyed while the handler is suspended, and the pointer turns null then.
    QPointer<WebBridge> self(this);
    bool ok = true;
    QString reply;
    BridgeCall call;
    call.document = document;
    call.args = std::move(args);
    try {
        // The task is made in its own statement: GCC 12 mishandles co_await on an expression with a braced temporary.
        QCoro::Task<Value> task = handler(std::move(call));
        const Value value = co_await std::move(task);
        reply = store::toJsonText(value);
    } catch (const BridgeRefusal &refusal) {
        ok = false;
        reply = refusalJson(QString::fromUtf8(refusal.what()));
    } catch (...) {
        ok = false;
    }
    // A document replaced while the handler ran gets no reply.
    if (!self || !self->isCurrent(document)) co_return;
    emit self->replied(document, callId, ok, reply);
}
