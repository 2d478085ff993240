#pragma once
// The running program's version: its product version (as in the Windows version block, "1.0.3+4"), the
// installed version before the first "+" and the build number after it.

#include <QString>
#include <optional>

class AppVersion {
public:
    static QString productVersion();
    // "1.0.3" of "1.0.3+4"; empty when the program carries no product version.
    static QString installed();
    static QString buildNumber();

    // Tests stand in a product version of their own; nullopt brings the program's back.
    static void setProductVersionForTesting(std::optional<QString> version);
};
