/*
 * Sends one authenticated DELETE for the account and returns true only for a 2xx status; any
 * earlier failure returns false without sending anything.
 */
#include "services/account_api.h"

#include "services/api_config.h"
#include "services/auth_headers.h"
#include "services/backend_reply.h"
#include "services/auth_service.h"
#include "services/device_eviction.h"

QCoro::Task<bool> AccountApi::deleteAccount()
{
    if (!ApiConfig::isConfigured() || !AuthService::currentUser()) co_return false;
    const auto headers = co_await AuthHeaders::build();
    if (!headers) co_return false;
    const HttpResponse response =
        co_await BackendHttp::send("DELETE", ApiConfig::endpoint(QStringLiteral("/api/me/account")), *headers, {}, kDeadline,
                                   backendreply::kMaxBytes);
    // Whenever DeviceEviction::checkResponse returns true, the result is false whatever the status
    // was.
    if (DeviceEviction::checkResponse(response)) co_return false;
    co_return response.status >= 200 && response.status <= 299;
}
