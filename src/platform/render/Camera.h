#pragma once
// An orthographic camera looking down -z at the xy plane. `orthographicSize` is half the visible
// height in world units; the width follows the screen's aspect ratio.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace Engine {

class Camera : public Component {
public:
    float orthographicSize = 5;
    Color backgroundColor = Color::Rgba8(40, 44, 60);
    int depth = 0;

    // Screen pixels (origin top left) to the world point under them (z of the camera plane 0).
    Vec3 ScreenToWorldPoint(Vec2 screen) const;
    Vec2 WorldToScreenPoint(Vec3 world) const;
    float halfWidth() const;

    // The camera that draws the world: the first active one with the lowest depth.
    static Camera* main();

    template <class F>
    static void DescribeFields(F& f) {
        f("orthographicSize", &Camera::orthographicSize)(
            "backgroundColor", &Camera::backgroundColor)("depth", &Camera::depth);
    }
};

}  // namespace Engine
