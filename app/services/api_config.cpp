#include "services/api_config.h"

#include <QHostAddress>
#include <optional>

namespace {
std::optional<QString> g_override;
}

QString ApiConfig::baseUrl()
{
    if (g_override) return *g_override;
    const QString setting = qEnvironmentVariable(kBaseUrlSetting);
    return setting.isEmpty() ? QString::fromLatin1(kDefaultBaseUrl) : setting;
}

QUrl ApiConfig::endpoint(const QString &path)
{
    return QUrl(baseUrl() + path);
}

bool ApiConfig::isConfigured()
{
    return !baseUrl().contains(QLatin1String(kPlaceholder));
}

bool ApiConfig::mayCarryCredentials(const QUrl &url)
{
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https") return true;
    if (scheme != u"http") return false;
    const QString host = url.host();
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

void ApiConfig::setBaseUrlForTesting(const QString &baseUrl) { g_override = baseUrl; }
void ApiConfig::resetForTesting() { g_override.reset(); }
