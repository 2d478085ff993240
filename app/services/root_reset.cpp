/*
 * Holds one hook for each reset target in file-level state; each to-call runs its hook only when
 * one is installed, and resetForTesting empties both.
 */
#include "services/root_reset.h"

namespace {
std::function<void()> g_toRoleGate;
std::function<void()> g_toWelcome;
}

void RootReset::setToRoleGate(std::function<void()> hook) { g_toRoleGate = std::move(hook); }
void RootReset::setToWelcome(std::function<void()> hook) { g_toWelcome = std::move(hook); }

void RootReset::toRoleGate()
{
    if (g_toRoleGate) g_toRoleGate();
}

void RootReset::toWelcome()
{
    if (g_toWelcome) g_toWelcome();
}

void RootReset::resetForTesting()
{
    g_toRoleGate = {};
    g_toWelcome = {};
}
