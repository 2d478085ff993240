#pragma once
// Asks the system to open a link in its own application (browser or mail program).

#include <QUrl>
#include <functional>

// Whether the system took the link; false when no application handles it.
bool openExternalUrl(const QUrl &url);

class ExternalUrl {
public:
    // Tests put an opener in place of the system's; null brings the system's back.
    static void setOpenerForTesting(std::function<bool(const QUrl &)> opener);
};
