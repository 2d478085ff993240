/*
 * Resolves the backend base address from a test override first, then the environment setting when
 * it is not empty, else the built-in default; isConfigured is false while that address still holds
 * the placeholder.
 */
#include "services/api_config.h"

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

void ApiConfig::setBaseUrlForTesting(const QString &baseUrl) { g_override = baseUrl; }
void ApiConfig::resetForTesting() { g_override.reset(); }
