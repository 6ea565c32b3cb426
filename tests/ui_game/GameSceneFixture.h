/*
 * Plays the game from code: a test taps, lets a few frames run, then reads the scene. SetUp puts
 * the engine, the screen and the static game state into a known condition but loads no scene, so a
 * test can store progress first and call LoadScene afterwards. The tap helpers turn an element or
 * a world point into a screen point, inject the tap there and run frames before they return, so
 * its effect can be checked on the next line. Lookups search the active scene anew on each call,
 * because a restart or the next level replaces the level object.
 */
#pragma once
// The gameplay scene "TorviksScene" from the game's own content, loaded into a fresh world with
// a fresh data directory, driven frame by frame. Taps go in at the screen points of UI elements
// (by scene path) or of world points.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "core/DataManager.h"
#include "core/GameModules.h"
#include "core/MsgSystem.h"
#include "net/UserData.h"
#include "platform/Engine.h"
#include "platform/engine/ContentLoader.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/settings/ProjectSettings.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UISystem.h"
#include "platform/window/Screen.h"
#include "puzzle/ScrewPlayerInput.h"
#include "puzzle/TK_LevelController.h"
#include "puzzle/TorvikManager.h"
#include "support/ContentRoot.h"
#include "support/DataDir.h"
#include "support/HeadlessProcess.h"

namespace UIGameTest {

using Engine::Vec2;

class GameSceneFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestSupport::HeadlessProcess(); }

    void SetUp() override {
        Engine::Start(Torvik::kGameModules);
        Engine::Reset();
        Engine::Screen::SetSize(540, 960);
        Engine::Screen::SetSafeInsets({});
        Torvik::DataManager::ClearCaches();
        // canInput is static and so outlives the world; a test that ended with input switched off
        // would otherwise leave the next one without taps.
        Torvik::ScrewPlayerInput::canInput = true;
        ResetUser();
    }

    void TearDown() override {
        Engine::Reset();
        Torvik::DataManager::ClearCaches();
        ResetUser();
    }

    // These fields are static too, which is why both SetUp and TearDown put them back to their
    // empty values.
    static void ResetUser() {
        Torvik::UserData::nickname.SetValue(std::nullopt);
        Torvik::UserData::id.SetValue(0);
        Torvik::UserData::balance.SetValue(0);
        Torvik::UserData::avatar.SetValue(std::nullopt);
    }

    // Loads the gameplay scene and runs its first frames.
    void LoadScene() {
        Engine::World::Get().LoadScene("TorviksScene");
        Frame(3);
        // A failed ASSERT returns from this helper only; the calling test goes on with its next
        // line.
        ASSERT_EQ(Engine::World::Get().ActiveScene().name(), "TorviksScene");
    }

    // Game time advances in fixed steps of 1/60 s whatever the real time is, so Frame(60) is one
    // second of play.
    void Frame(int n = 1) { Engine::World::Get().RunFrames(n, 1.0 / 60.0); }

    // An object of the active scene by path from a root ("Canvas/MainPanel/Btns").
    static Engine::SceneObject* Find(const std::string& path) {
        // Inactive objects are found as well: the click-through test reads the child count of
        // obj_TorvikManager through this while it is hidden.
        return Engine::World::Get().ActiveScene().Find(path);
    }
    template <class T>
    static T* Get(const std::string& path) {
        // Null means either that the path leads nowhere or that the object has no T.
        Engine::SceneObject* o = Find(path);
        return o ? o->GetComponent<T>() : nullptr;
    }
    static bool Active(const std::string& path) {
        Engine::SceneObject* o = Find(path);
        // A missing object counts as inactive, so a false result does not prove that the path
        // exists.
        return o && o->activeInHierarchy();
    }

    // The screen point of the centre of a UI element.
    static Vec2 ScreenOf(Engine::SceneObject& o) {
        Engine::UISystem::Get().CollectNodes();  // layout groups place their children here
        auto* rect = o.GetComponent<Engine::UIRect>();
        const Engine::Canvas* canvas = Engine::Canvas::RootOf(o);
        // EXPECT, because ASSERT cannot be used in a function that returns a value; the early
        // return below then avoids the null pointers.
        EXPECT_TRUE(rect && canvas) << o.name();
        if (!rect || !canvas) {
            return {};
        }
        return canvas->CanvasToScreen(rect->CanvasRect().Center());
    }
    static Vec2 ScreenOf(const std::string& path) {
        Engine::SceneObject* o = Find(path);
        EXPECT_NE(o, nullptr) << path;
        return o ? ScreenOf(*o) : Vec2{};
    }

    void TapScreen(Vec2 screen) {
        Engine::Input::Tap(screen);
        Frame(3);
    }
    // A tap on the centre of a UI element; it must be the topmost element there.
    void Tap(Engine::SceneObject& o) {
        const Vec2 at = ScreenOf(o);
        // Used for the failure message only; the check itself is IsUnderPointer. When it fails,
        // the ASSERT leaves before TapScreen and no input is sent.
        Engine::Graphic* top = Engine::UISystem::Get().Raycast(at);
        ASSERT_TRUE(Engine::UISystem::Get().IsUnderPointer(o, at))
            << o.Path() << " is covered by " << (top ? top->sceneObject().Path() : "nothing")
            << " at " << at.x << "," << at.y;
        TapScreen(at);
    }
    void Tap(const std::string& path) {
        Engine::SceneObject* o = Find(path);
        ASSERT_NE(o, nullptr) << path;
        Tap(*o);
    }
    // Unlike Tap, this does not check what lies on top, so a UI element over the point takes the
    // tap instead of the board. Pick points that no button covers.
    void TapWorld(Vec2 world) {
        Engine::Camera* camera = Engine::Camera::main();
        ASSERT_NE(camera, nullptr);
        Engine::Input::Tap(camera->WorldToScreenPoint(Engine::Vec3(world)));
        Frame(2);
    }
    // Runs frames until `done` or the limit; returns whether it happened.
    template <class P>
    bool RunUntil(P done, int maxFrames = 600) {
        // The condition is tested before each frame and once more after the last, so no frame runs
        // if it already holds. The default of 600 frames is ten seconds of play.
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) {
                return true;
            }
            Frame();
        }
        return done();
    }

    // The first level's solution: both screws of the plate into the two free holes above it.
    void SolveLevel1() {
        // Taps go in pairs: the first lifts a screw, the second sets it into a hole. The plate has
        // yet to fall when this returns, so callers wait for the victory popup with RunUntil.
        TapWorld({-1.4f, 0.4f});
        TapWorld({-1.0f, 2.9f});
        TapWorld({1.4f, 0.4f});
        TapWorld({1.0f, 2.9f});
    }

    static Torvik::TorvikManager* Manager() {
        return Get<Torvik::TorvikManager>("obj_TorvikManager");
    }
    static Torvik::TK_LevelController* Controller() {
        return Get<Torvik::TK_LevelController>("obj_TorvikManager");
    }
    static std::string Title() {
        auto* t = Get<Engine::Text>(kTitle);
        return t ? t->text : std::string("(no title)");
    }
    // The key names the level template, while the title shows the player's progress, and the two
    // can differ: with level 3's template gone and level 2's broken, the title says 3 and the key
    // is "4". Empty when no level is loaded.
    static std::string LoadedLevelKey() {
        auto* c = Controller();
        return c && c->CurrentLevel() ? c->CurrentDataLevel().keyPrefabLevel : std::string();
    }

    // Paths start at a root object and must match the names in the scene. Full paths matter: kSkip
    // and kContinue both end in Btn_Next under different parents.
    static constexpr const char* kMain = "Canvas/MainPanel";
    static constexpr const char* kStart = "Canvas/MainPanel/Btns/Btn_GameStart";
    static constexpr const char* kChoose = "Canvas/MainPanel/Btns/Btn_LevelChose";
    static constexpr const char* kMenu = "Canvas/TK_GameplayMenu";
    static constexpr const char* kTitle = "Canvas/TK_GameplayMenu/SafeRoot/Title/LevelText";
    static constexpr const char* kBack = "Canvas/TK_GameplayMenu/SafeRoot/Btn_Setting";
    static constexpr const char* kSkip = "Canvas/TK_GameplayMenu/SafeRoot/Btn_Next";
    static constexpr const char* kRestart = "Canvas/TK_GameplayMenu/SafeRoot/Btn_Reset";
    static constexpr const char* kPopup = "Canvas/TK_VictoryPopup";
    static constexpr const char* kContinue = "Canvas/TK_VictoryPopup/Card/Btn_Next";
    static constexpr const char* kChoice = "Canvas/LevelChoicePanel";
    static constexpr const char* kItems = "Canvas/LevelChoicePanel/Scroll/Content";
    static constexpr const char* kChoiceBack = "Canvas/LevelChoicePanel/Btn_BackMenu";
    static constexpr const char* kBombButton = "Canvas/TK_GameplayMenu/ItemBar/Btn_Bomb";
    static constexpr const char* kDriverButton = "Canvas/TK_GameplayMenu/ItemBar/Btn_Screwdrivers";
    static constexpr const char* kHintButton = "Canvas/TK_GameplayMenu/ItemBar/Btn_Hint";
    static constexpr const char* kExtraHoleButton = "Canvas/TK_GameplayMenu/ItemBar/Btn_ExtraHole";
    static constexpr const char* kItemHint = "Canvas/TK_GameplayMenu/ItemBar/Hint";
    static constexpr const char* kLoadNotice = "Canvas/TK_GameplayMenu/LoadNotice/Panel";

    // n counts from 1 like the level numbers, so Item(3) is child 2. Null outside the list;
    // callers that dereference the result must have opened the level choice first.
    static Engine::SceneObject* Item(int n) {
        Engine::SceneObject* root = Find(kItems);
        if (!root || n < 1 || n > root->transform().childCount()) {
            return nullptr;
        }
        return &root->transform().GetChild(n - 1)->sceneObject();
    }

    // The request with this code as the server link sent it (logged after "sendjson:"), or null.
    static nlohmann::json SentRequest(const Engine::LogCapture& log, int code) {
        for (const auto& line : log.Lines()) {
            if (line.text.rfind("sendjson:", 0) != 0) {
                continue;
            }
            // The prefix is 9 characters long. With exceptions off, malformed text gives a
            // discarded value, which is_object rejects, so the search moves on to the next line.
            auto j = nlohmann::json::parse(line.text.substr(9), nullptr, false);
            if (j.is_object() && j.value("code", 0) == code) {
                return j;
            }
        }
        return nullptr;
    }

    TestSupport::ContentRoot content;
    // Members are built in this order before SetUp runs and destroyed after TearDown. dir refers
    // into data, so data has to be declared before it.
    TestSupport::DataDir data;
    const std::filesystem::path& dir = data.path();
};

}  // namespace UIGameTest
