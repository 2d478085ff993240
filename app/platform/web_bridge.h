#pragma once
// The app's end of the page's handler calls. The page's shim calls a named handler with a list of
// arguments and gets a promise; the handler's reply resolves it. Each document introduces itself with
// a fresh token: calls and replies of any other document than the current one are dropped, so a late
// reply can never resolve a call of the page that replaced it.

#include "store/value.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <stdexcept>

// Thrown by a handler to refuse a call: the page's promise is rejected with this message.
class BridgeRefusal : public std::runtime_error {
public:
    explicit BridgeRefusal(const QString &message) : std::runtime_error(message.toStdString()) {}
};

struct BridgeCall {
    QString document;   // the token of the document that made the call
    ValueList args;
};

class WebBridge : public QObject {
    Q_OBJECT
public:
    // Far above what any handler takes (a game result, a sentence to speak); a larger call is refused
    // before its arguments are read.
    static constexpr qsizetype kMaxArgumentsLength = 16 * 1024;

    // The reply is null or a map. A handler that throws rejects the page's promise.
    using Handler = std::function<QCoro::Task<Value>(BridgeCall call)>;

    explicit WebBridge(QObject *parent = nullptr);

    void addHandler(const QString &name, Handler handler);
    bool isCurrent(const QString &document) const { return !document.isEmpty() && document == m_document; }
    QString currentDocument() const { return m_document; }
    // The shown document is going away: nothing it sends or awaits counts any more.
    void forgetDocument() { m_document.clear(); }

    // Called by the page's shim over the web channel.
    Q_INVOKABLE void hello(const QString &document);
    Q_INVOKABLE void call(const QString &document, int callId, const QString &name, const QString &argsJson);

signals:
    // On failure replyJson is the refusal's message as a JSON text, or empty.
    void replied(const QString &document, int callId, bool ok, const QString &replyJson);
    // A call the current document made, before its handler runs (tests watch the traffic).
    void called(const QString &name, const QString &argsJson);

private:
    QCoro::Task<> answer(QString document, int callId, Handler handler, ValueList args);

    QHash<QString, Handler> m_handlers;
    QString m_document;
};
