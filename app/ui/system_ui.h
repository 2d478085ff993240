#pragma once
// System-UI modes and bar styles. A desktop window has no system bars to hide or tint, so these record the
// request for whoever asks (tests, and a host that could act on it).

struct SystemUiOverlayStyle {
    bool statusBarTransparent = true;
    bool statusBarIconsLight = true;
    bool navigationBarTransparent = true;
    bool navigationBarIconsLight = false;
    bool operator==(const SystemUiOverlayStyle &) const = default;
};

class SystemUi {
public:
    enum class Mode { EdgeToEdge, ImmersiveSticky };

    static void setMode(Mode mode);
    static Mode mode();
    static void setOverlayStyle(const SystemUiOverlayStyle &style);
    static SystemUiOverlayStyle overlayStyle();
    static void resetForTesting();
};
