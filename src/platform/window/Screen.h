#pragma once
namespace Engine {

// Insets of the safe area in pixels (a setting; zero on desktop).
struct ScreenInsets {
    float left = 0, top = 0, right = 0, bottom = 0;
};

// The screen the game draws on, in pixels (the window's drawable size, or the headless target).
class Screen {
public:
    static int width() { return w; }
    static int height() { return h; }
    static float dpi() { return dotsPerInch; }
    static void SetSize(int width, int height) {
        w = width > 0 ? width : 1;
        h = height > 0 ? height : 1;
    }
    static void SetDpi(float d) { dotsPerInch = d; }
    using Insets = ScreenInsets;
    static Insets safeInsets() { return insets; }
    static void SetSafeInsets(Insets i) { insets = i; }

private:
    static inline int w = 1080;
    static inline int h = 1920;
    static inline float dotsPerInch = 160;
    static inline Insets insets;
};

}  // namespace Engine
