#pragma once
// Hooks through which account flows replace the whole page stack. The root view installs them,
// since only it knows the first pages (the role gate and the welcome page).

#include <functional>

class RootReset {
public:
    // Makes the role gate the only page (after a device-limit sign-out).
    static void setToRoleGate(std::function<void()> hook);
    // Makes the welcome page the only page (after signing out or deleting the account).
    static void setToWelcome(std::function<void()> hook);

    static void toRoleGate();
    static void toWelcome();
    static void resetForTesting();
};
