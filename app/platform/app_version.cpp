/*
 * Reads the version text built into the program, or a test override, and splits it at the first
 * '+' into the installed version and the build number.
 */
#include "platform/app_version.h"

namespace {
std::optional<QString> g_override;
}

QString AppVersion::productVersion()
{
    // The same text the build writes into the host program's version block.
    return g_override.value_or(QStringLiteral(KORVANI_VERSION_TEXT));
}

QString AppVersion::installed() { return productVersion().section(QLatin1Char('+'), 0, 0); }

QString AppVersion::buildNumber()
{
    const QString product = productVersion();
    const qsizetype plus = product.indexOf(QLatin1Char('+'));
    // Without a '+' there is no build number.
    return plus < 0 ? QString() : product.mid(plus + 1);
}

void AppVersion::setProductVersionForTesting(std::optional<QString> version) { g_override = std::move(version); }
