#include "services/device_eviction.h"

#include "platform/backend_http_decode.h"
#include "services/auth_service.h"
#include "services/root_reset.h"
#include "store/json_codec.h"
#include "ui/async.h"

namespace {
bool g_handling = false;
std::function<QCoro::Task<>(QString)> g_presenter;
} // namespace

bool DeviceEviction::checkResponse(const HttpResponse &response)
{
    if (response.status != 401) return false;
    // The sign-out answer is a few words: a body of pages is no such answer, and reading it here would
    // hold up the window.
    if (response.body.size() > replydecode::kOnTheSpotBytes) return false;
    const auto parsed = store::parseJson(response.body);
    if (!parsed || !parsed->isMap()) return false;
    const ValueMap body = parsed->toMap();
    const Value error = body.value("error");
    if (!error.isText() || error.toText() != u"device_signed_out") return false;
    const Value *message = body.find("message");
    if (message && !message->isNull() && !message->isText()) return false;
    // A given text, even an empty one, replaces the built-in one; null stands for none.
    QString text;
    if (message && message->isText()) {
        text = message->toText();
        if (text.isNull()) text = QStringLiteral("");
    }
    runWithoutWaiting(handle(text));
    return true;
}

QCoro::Task<> DeviceEviction::handle(QString message)
{
    if (g_handling) co_return;
    g_handling = true;
    co_await AuthService::signOut();
    // Kept in a local: GCC 12 mishandles temporaries inside a co_await expression.
    const QString text = message.isNull() ? QString::fromUtf8(kDefaultMessage) : message;
    if (g_presenter) {
        auto dialog = g_presenter(text);
        co_await dialog;
    }
    RootReset::toRoleGate();
    g_handling = false;
}

void DeviceEviction::setDialogPresenter(std::function<QCoro::Task<>(QString)> presenter)
{
    g_presenter = std::move(presenter);
}

void DeviceEviction::resetForTesting()
{
    g_handling = false;
    g_presenter = {};
}
