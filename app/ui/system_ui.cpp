/*
 * Keeps the mode and overlay style in file-wide variables that are only stored and read back;
 * resetForTesting restores EdgeToEdge and a default-constructed style.
 */
#include "ui/system_ui.h"

namespace {
SystemUi::Mode g_mode = SystemUi::Mode::EdgeToEdge;
SystemUiOverlayStyle g_style;
} // namespace

void SystemUi::setMode(Mode mode)
{
    g_mode = mode;
}

SystemUi::Mode SystemUi::mode()
{
    return g_mode;
}

void SystemUi::setOverlayStyle(const SystemUiOverlayStyle &style)
{
    g_style = style;
}

SystemUiOverlayStyle SystemUi::overlayStyle()
{
    return g_style;
}

void SystemUi::resetForTesting()
{
    g_mode = Mode::EdgeToEdge;
    g_style = {};
}
