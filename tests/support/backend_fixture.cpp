/*
 * Sets up and undoes the global test hooks a backend client runs under: shortened deadlines, an
 * optional signed-in user and the fake backend's address, each reset again on destruction.
 */
#include "support/backend_fixture.h"

#include "services/api_config.h"
#include "services/auth_headers.h"
#include "services/device_eviction.h"
#include "services/root_reset.h"

BackendWorld::BackendWorld(bool signedIn)
{
    BackendHttp::setDeadlineScaleForTesting(kDeadlineScale);
    if (signedIn) signIn();
}

BackendWorld::~BackendWorld()
{
    HostedAuthClient::resetForTesting();
    ApiConfig::resetForTesting();
    BackendHttp::resetForTesting();
    DeviceIdentity::resetForTesting();
    DeviceEviction::resetForTesting();
    RootReset::resetForTesting();
}

void BackendWorld::signIn(const QString &uid, const QString &email)
{
    // The token follows the uid: the default user gets "token-uid-1".
    HostedAuthClient::setSignedInForTesting(AuthUser{uid, email, QString()}, QStringLiteral("token-") + uid);
}

BackendFixture::BackendFixture(bool signedIn) : BackendWorld(signedIn)
{
    ApiConfig::setBaseUrlForTesting(backend.baseUrl());
}

void BackendFixture::unconfigure()
{
    // The placeholder becomes a path segment, so requests still reach the fake.
    ApiConfig::setBaseUrlForTesting(backend.baseUrl() + u'/' + QString::fromLatin1(ApiConfig::kPlaceholder));
}
