/*
 * Opens a valid link through the system's handler, or through an opener set for tests; an invalid
 * link returns false untried.
 */
#include "platform/external_url.h"

#include <QDesktopServices>

namespace {
std::function<bool(const QUrl &)> g_opener;
}

bool openExternalUrl(const QUrl &url)
{
    if (!url.isValid()) return false;
    if (g_opener) return g_opener(url);
    return QDesktopServices::openUrl(url);
}

void ExternalUrl::setOpenerForTesting(std::function<bool(const QUrl &)> opener) { g_opener = std::move(opener); }
