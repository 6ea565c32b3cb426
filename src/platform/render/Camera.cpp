/*
 * Converts between screen pixels and world points through a -1..1 range scaled by the camera's
 * half extents, and picks the main camera. The two conversions mirror each other, so a change to
 * one needs the same change in the other.
 */
#include "platform/render/Camera.h"

#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/input/Input.h"
#include "platform/window/Screen.h"

namespace Engine {

float Camera::halfWidth() const {
    return orthographicSize * static_cast<float>(Screen::width()) /
           static_cast<float>(Screen::height());
}

Vec3 Camera::ScreenToWorldPoint(Vec2 screen) const {
    const float nx = screen.x / static_cast<float>(Screen::width()) * 2 - 1;
    // Screen y grows downwards, so pixel row 0 maps to +1, the top edge.
    const float ny = 1 - screen.y / static_cast<float>(Screen::height()) * 2;
    const Vec3 local{nx * halfWidth(), ny * orthographicSize, 0};
    Affine m = transform().LocalToWorld();
    Vec3 w = m.Apply(local);
    w.z = 0;
    return w;
}

Vec2 Camera::WorldToScreenPoint(Vec3 world) const {
    const Vec3 local = transform().LocalToWorld().Inverse().Apply(world);
    const float nx = local.x / halfWidth();
    const float ny = local.y / orthographicSize;
    return {(nx + 1) * 0.5f * static_cast<float>(Screen::width()),
            (1 - ny) * 0.5f * static_cast<float>(Screen::height())};
}

Camera* Camera::main() {
    Camera* best = nullptr;
    for (Camera* c : World::FindAllOfType<Camera>()) {
        // The strict comparison keeps the first camera found among equal depths; with no camera
        // the result is null.
        if (!best || c->depth < best->depth) {
            best = c;
        }
    }
    return best;
}

}  // namespace Engine
