#pragma once
// A fresh world with a portrait screen and helpers that build UI trees in code.
#include <gtest/gtest.h>

#include <string>

#include "platform/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UISystem.h"
#include "platform/window/Screen.h"

namespace Engine::Testing {

class UIFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Start();
        Engine::Reset();
        Screen::SetSize(540, 960);  // half the reference canvas: 0.5 pixels per canvas unit
        Screen::SetSafeInsets({});
        Screen::SetDpi(160);
        canvasObject = SceneObject::Create("Canvas");
        canvas = canvasObject->AddComponent<Canvas>();
    }
    void TearDown() override {
        UISystem::Get().DetachRenderer();
        Engine::Reset();
    }

    // An element of `size` centred at a canvas point given from the canvas's top left, y down.
    UIRect* Place(SceneObject& o, Vec2 centreFromTopLeft, Vec2 size) {
        auto* r = o.GetComponent<UIRect>() ? o.GetComponent<UIRect>() : o.AddComponent<UIRect>();
        r->anchorMin = r->anchorMax = {0, 1};
        r->pivot = {0.5f, 0.5f};
        r->sizeDelta = size;
        r->anchoredPosition = {centreFromTopLeft.x, -centreFromTopLeft.y};
        return r;
    }
    SceneObject* Panel(const std::string& name, Vec2 centre, Vec2 size,
                       Transform* parent = nullptr) {
        SceneObject* o = SceneObject::Create(name, parent ? parent : &canvasObject->transform());
        Place(*o, centre, size);
        return o;
    }
    Button* MakeButton(const std::string& name, Vec2 centre, Vec2 size, Color color,
                       Transform* parent = nullptr) {
        SceneObject* o = Panel(name, centre, size, parent);
        o->AddComponent<Image>()->color = color;
        return o->AddComponent<Button>();
    }
    // Screen pixels of a canvas point.
    Vec2 Screen(Vec2 canvasPoint) const { return canvas->CanvasToScreen(canvasPoint); }

    void TapAt(Vec2 canvasPoint) {
        Input::Tap(Screen(canvasPoint));
        World::Get().RunFrames(3);
    }

    SceneObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
};

}  // namespace Engine::Testing
