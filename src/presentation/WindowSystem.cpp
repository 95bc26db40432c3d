/*
 * Answers whether the Wayland rules apply: a value set through pretendWayland wins, otherwise the
 * platform plugin's name decides.
 */
#include "presentation/WindowSystem.h"

#include <QGuiApplication>

#include <optional>

namespace WindowSystem {

namespace {
std::optional<bool>& pretended()
{
    static std::optional<bool> wayland;
    return wayland;
}
}  // namespace

bool isWayland()
{
    // Empty until a test sets it.
    if (pretended())
        return *pretended();
    // "wayland", "wayland-egl", "wayland-brcm"...
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void pretendWayland(bool wayland)
{
    pretended() = wayland;
}

}  // namespace WindowSystem
