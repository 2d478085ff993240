/*
 * Builds the headers of a signed-in backend call and keeps one device identifier per installation.
 * The identifier is read from the store once, or made from 16 system-random bytes and stored, then
 * cached in memory for the rest of the process. build() pairs it with a bearer token, and gives
 * nothing when the root endpoint may not carry credentials or no token comes back.
 */
#include "services/auth_headers.h"

#include "helpers/student_identity.h"
#include "services/api_config.h"
#include "services/auth_service.h"
#include "store/store.h"

#include <QRandomGenerator>

namespace {
QString g_cachedId;
}

QString DeviceIdentity::id()
{
    // The memory cache wins, so a later change in the store is not seen until resetForTesting
    // clears it.
    if (!g_cachedId.isEmpty()) return g_cachedId;
    const QString key = QString::fromLatin1(StoreKeys::kDeviceIdentityId);
    const Value stored = Store::get(key);
    if (stored.isText() && !stored.toText().isEmpty()) {
        g_cachedId = stored.toText();
        return g_cachedId;
    }
    const QString made = generate();
    Store::put(key, made);
    g_cachedId = made;
    return g_cachedId;
}

QString DeviceIdentity::generate()
{
    QByteArray bytes(16, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    // 16 bytes become 32 lower-case hex characters, all ASCII, so the Latin-1 conversion keeps
    // them unchanged.
    return QString::fromLatin1(bytes.toHex());
}

void DeviceIdentity::resetForTesting() { g_cachedId.clear(); }

QCoro::Task<std::optional<HeaderList>> AuthHeaders::build()
{
    // Only the root endpoint is checked, and the check comes before any token is fetched.
    if (!BackendHttp::mayCarryCredentials(ApiConfig::endpoint(QStringLiteral("/")))) co_return std::nullopt;
    const auto token = co_await AuthService::idToken();
    if (!token) co_return std::nullopt;
    co_return HeaderList{{"Content-Type", "application/json"},
                         {"Accept", "application/json"},
                         {"Authorization", "Bearer " + token->toUtf8()},
                         {"X-Device-Id", DeviceIdentity::id().toLatin1()}};
}
