#pragma once
// Where a finger lands on a UI element: the screen point at its middle.
#include <gtest/gtest.h>

#include "platform/engine/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UIRect.h"

namespace TestSupport {

// Fails the test, and gives the origin, when the object is no UI element under a canvas.
inline Engine::Vec2 ScreenCentre(const Engine::SceneObject& object) {
    const auto* rect = object.GetComponent<Engine::UIRect>();
    const Engine::Canvas* canvas = Engine::Canvas::RootOf(object);
    EXPECT_TRUE(rect && canvas) << object.Path() << " is no UI element under a canvas";
    return rect && canvas ? canvas->CanvasToScreen(rect->CanvasRect().Center()) : Engine::Vec2{};
}

}  // namespace TestSupport
