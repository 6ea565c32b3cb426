#pragma once
// The screen's safe area (the part no notch, rounded corner or system bar covers) and its
// density. As a component it keeps its object's rectangle on the safe part of its canvas:
// anchors follow the insets each frame, offsets are left to the content.
#include "platform/engine/Component.h"
#include "platform/render/Geometry2D.h"

namespace Engine {

class SafeArea : public Component {
public:
    // The safe area in screen pixels with the origin at the bottom left (x, y is its lower left
    // corner), as phone UI code expects it.
    static RectF ScreenRect();
    static float Dpi();

    void OnStart() override { Apply(); }
    void OnUpdate() override { Apply(); }

private:
    void Apply();
};

}  // namespace Engine
