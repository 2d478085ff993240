/*
 * Registers this device with the backend by posting its id and a fixed label; it returns quietly
 * when the API is unconfigured or no auth headers are available, and the reply is not inspected.
 */
#include "services/device_api.h"

#include "services/api_config.h"
#include "services/auth_headers.h"
#include "services/backend_reply.h"
#include "store/json_codec.h"

QCoro::Task<> DeviceApi::registerLogin()
{
    if (!ApiConfig::isConfigured()) co_return;
    const auto headers = co_await AuthHeaders::build();
    if (!headers) co_return;
    ValueMap body;
    body.insert(QStringLiteral("device_id"), DeviceIdentity::id());
    body.insert(QStringLiteral("label"), QString::fromLatin1(kLabel));
    co_await BackendHttp::send("POST", ApiConfig::endpoint(QStringLiteral("/api/me/devices/register")), *headers,
                               store::toJson(Value(body)), kDeadline, backendreply::kMaxBytes);
}
