#include "support/backend_fixture.h"

#include "services/api_config.h"
#include "services/auth_headers.h"
#include "services/device_eviction.h"
#include "services/root_reset.h"

BackendFixture::BackendFixture(bool signedIn)
{
    ApiConfig::setBaseUrlForTesting(backend.baseUrl());
    BackendHttp::setDeadlineScaleForTesting(kDeadlineScale);
    if (signedIn) signIn();
}

BackendFixture::~BackendFixture()
{
    HostedAuthClient::resetForTesting();
    ApiConfig::resetForTesting();
    BackendHttp::resetForTesting();
    DeviceIdentity::resetForTesting();
    DeviceEviction::resetForTesting();
    RootReset::resetForTesting();
}

void BackendFixture::signIn(const QString &uid, const QString &email)
{
    HostedAuthClient::setSignedInForTesting(AuthUser{uid, email, QString()}, QStringLiteral("token-") + uid);
}

void BackendFixture::unconfigure()
{
    ApiConfig::setBaseUrlForTesting(backend.baseUrl() + u'/' + QString::fromLatin1(ApiConfig::kPlaceholder));
}
