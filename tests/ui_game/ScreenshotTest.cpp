// The screens as a player sees them: drawn headless by the real renderer, saved as PNG files
// under the build folder (screenshots/ next to this test program) and checked for content.
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>

#include "GameSceneFixture.h"
#include "platform/render/PixelImage.h"
#include "platform/render/RenderDevice.h"
#include "platform/window/Window.h"
#include "puzzle/BoardScrewHole.h"
#include "puzzle/ItemKey.h"
#include "puzzle/LayerMarks.h"
#include "puzzle/LevelFrame.h"
#include "puzzle/MoveFeedback.h"
#include "puzzle/PieceGhost.h"
#include "puzzle/Plate.h"
#include "puzzle/Screw.h"
#include "puzzle/ScrewBoard.h"
#include "support/HeadlessWindow.h"
#include "ui/CoinFlight.h"
#include "ui/HintButton.h"
#include "ui/StuckOffer.h"

using namespace UIGameTest;

namespace {

struct Rgb {
    int r, g, b;
};

Rgb Hex(const char* hex) {
    unsigned v = std::stoul(std::string(hex).substr(1, 6), nullptr, 16);
    return {int(v >> 16), int((v >> 8) & 0xff), int(v & 0xff)};
}

bool Near(SDL_Color c, Rgb want, int tolerance) {
    return std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance &&
           std::abs(c.b - want.b) <= tolerance;
}

class Screenshots : public GameSceneFixture {
protected:
    void SetUp() override {
        GameSceneFixture::SetUp();
        OpenWindow(540, 960);
        char self[4096] = {};
        const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
        outDir = n > 0 ? std::filesystem::path(std::string(self, n)).parent_path() / "screenshots"
                       : std::filesystem::temp_directory_path() / "torvik-screenshots";
        std::filesystem::create_directories(outDir);
    }
    void TearDown() override {
        window.reset();
        GameSceneFixture::TearDown();
    }

    void OpenWindow(int width, int height) {
        window.reset();
        ASSERT_NO_FATAL_FAILURE(TestSupport::OpenHeadlessWindow(window, width, height));
    }

    // Saves the frame drawn last and returns its pixels.
    Engine::PixelImage Shot(const std::string& name) {
        Frame();
        const std::string file = (outDir / (name + ".png")).string();
        EXPECT_TRUE(window->SaveScreenshot(file)) << file;
        Engine::PixelImage image;
        EXPECT_TRUE(window->Device().ReadPixels(image));
        return image;
    }

    // The pixel under a canvas point (canvas units, y down).
    SDL_Color AtCanvas(const Engine::PixelImage& image, Vec2 canvas) const {
        const Vec2 p = window->Device().CanvasToPixels().Apply(canvas);
        return image.At(int(p.x), int(p.y));
    }
    SDL_Color AtWorld(const Engine::PixelImage& image, Vec2 world) const {
        const Vec2 p = Engine::Camera::main()->WorldToScreenPoint(Engine::Vec3(world));
        return image.At(int(p.x), int(p.y));
    }
    static Engine::RectF RectOf(const std::string& path) {
        Engine::UISystem::Get().CollectNodes();
        Engine::SceneObject* o = Find(path);
        EXPECT_NE(o, nullptr) << path;
        return o ? o->GetComponent<Engine::UIRect>()->CanvasRect() : Engine::RectF{};
    }
    // A point of an element: (0, 0) its top left, (1, 1) its bottom right.
    static Vec2 PointIn(const Engine::RectF& r, float u, float v) {
        return {r.x + r.w * u, r.y + r.h * v};
    }
    // Pixels inside the element's rectangle near a colour: how text shows up.
    int CountNear(const Engine::PixelImage& image, const Engine::RectF& canvasRect, Rgb want,
                  int tolerance) const {
        const Engine::Affine2D toPixels = window->Device().CanvasToPixels();
        const Vec2 lo = toPixels.Apply(canvasRect.Min()), hi = toPixels.Apply(canvasRect.Max());
        int count = 0;
        for (int y = int(lo.y); y < int(hi.y); ++y) {
            for (int x = int(lo.x); x < int(hi.x); ++x) {
                count += Near(image.At(x, y), want, tolerance) ? 1 : 0;
            }
        }
        return count;
    }
    void ExpectButton(const Engine::PixelImage& image, const std::string& path, Rgb colour,
                      Rgb ink) {
        SCOPED_TRACE(path);
        const Engine::RectF r = RectOf(path);
        // The left end is plain button colour (a gradient from top to bottom: the middle row).
        EXPECT_TRUE(Near(AtCanvas(image, PointIn(r, 0.12f, 0.5f)), colour, 40));
        // The caption in the middle.
        EXPECT_GT(CountNear(image, {r.x + r.w * 0.2f, r.y, r.w * 0.6f, r.h}, ink, 40), 40);
    }

    std::unique_ptr<Engine::Window> window;
    std::filesystem::path outDir;
};

const Rgb kOrange = {255, 160, 74};  // halfway down the orange gradient
const Rgb kTeal = {86, 196, 178};
const Rgb kWhite = {255, 255, 255};
const Rgb kInk = Hex("#2E3A4D");
const Rgb kBoard = Hex("#9a7452");

TEST_F(Screenshots, MainMenuLevelChoiceLevelAndVictoryPopup) {
    Torvik::UserData::nickname.SetValue(std::string("小明"));
    Torvik::UserData::balance.SetValue(12.5f);
    LoadScene();

    const Engine::PixelImage menu = Shot("main_menu");
    ExpectButton(menu, kStart, kOrange, kWhite);
    ExpectButton(menu, kChoose, kTeal, kWhite);
    EXPECT_GT(CountNear(menu, RectOf("Canvas/MainPanel/SafeRoot/Hero/Title"), Hex("#35507A"), 30),
              300);
    EXPECT_GT(CountNear(menu, RectOf("Canvas/MainPanel/SafeRoot/Profile/Nickname"), kInk, 40), 40);
    // The calm background around the picture.
    EXPECT_TRUE(Near(AtCanvas(menu, {540, 960}), Hex("#DCEAF8"), 24));

    Tap(kChoose);
    const Engine::PixelImage choice = Shot("level_choice");
    EXPECT_GT(CountNear(choice, RectOf("Canvas/LevelChoicePanel/Title"), kInk, 40), 200);
    const Engine::RectF first = Item(1)->GetComponent<Engine::UIRect>()->CanvasRect();
    const Engine::RectF third = Item(3)->GetComponent<Engine::UIRect>()->CanvasRect();
    EXPECT_TRUE(Near(AtCanvas(choice, PointIn(first, 0.15f, 0.5f)), kWhite, 24));
    EXPECT_GT(CountNear(choice, first, kInk, 40), 30);  // the number 1
    EXPECT_EQ(CountNear(choice, third, kInk, 30), 0);   // no number on a lock
    EXPECT_TRUE(Near(AtCanvas(choice, PointIn(third, 0.62f, 0.6f)), Hex("#A9B4C3"), 24));
    // The level being played is ringed; a lock is small beside the tile it sits on.
    EXPECT_TRUE(Near(AtCanvas(choice, PointIn(first, 0.5f, -0.02f)), Hex("#FF8A3D"), 40));
    EXPECT_TRUE(Near(AtCanvas(choice, PointIn(third, 0.2f, 0.2f)), Hex("#E6ECF3"), 24));

    Tap(kChoiceBack);
    Tap(kStart);
    TapWorld({-1.4f, 0.4f});
    TapWorld({-1.0f, 2.9f});
    Frame(20);
    const Engine::PixelImage play = Shot("level_mid_play");
    EXPECT_TRUE(Near(AtWorld(play, {-2.2f, -3.2f}), Hex("#9a7452"), 24)) << "the board";
    EXPECT_FALSE(Near(AtWorld(play, {-1.0f, 2.9f}), Hex("#9a7452"), 24)) << "the moved screw";
    // The level title is a heading in the menu's title colour, not a pill like the buttons.
    EXPECT_GT(CountNear(play, RectOf("Canvas/TK_GameplayMenu/SafeRoot/Title"), Hex("#35507A"), 30),
              200);
    ExpectButton(play, kRestart, kTeal, kWhite);
    ExpectButton(play, kSkip, kOrange, kWhite);

    Tap(kSkip);
    Frame(30);  // the card has popped in
    const Engine::PixelImage won = Shot("victory_popup");
    ExpectButton(won, kContinue, kOrange, kWhite);
    EXPECT_GT(CountNear(won, RectOf("Canvas/TK_VictoryPopup/Card/Ribbon"), kWhite, 30), 300);
    EXPECT_TRUE(Near(AtCanvas(won, PointIn(RectOf("Canvas/TK_VictoryPopup/Card"), 0.08f, 0.5f)),
                     kWhite, 24));
    // What lies behind the popup is dimmed.
    const SDL_Color before = AtCanvas(play, {60, 1500}), after = AtCanvas(won, {60, 1500});
    EXPECT_LT(after.r + after.g + after.b + 150, before.r + before.g + before.b);

    for (const char* name : {"main_menu", "level_choice", "level_mid_play", "victory_popup"}) {
        EXPECT_TRUE(std::filesystem::exists(outDir / (std::string(name) + ".png"))) << name;
    }
}

// Screen pixels (y down) of the top and bottom edges of a UI element.
std::pair<float, float> ScreenSpan(const std::string& path) {
    Engine::SceneObject* o = Engine::World::Get().ActiveScene().Find(path);
    EXPECT_NE(o, nullptr) << path;
    if (!o) {
        return {0, 0};
    }
    const Engine::RectF r = o->GetComponent<Engine::UIRect>()->CanvasRect();
    const Engine::Canvas* canvas = Engine::Canvas::RootOf(*o);
    return {canvas->CanvasToScreen(r.Min()).y, canvas->CanvasToScreen(r.Max()).y};
}

TEST_F(Screenshots, BoardFillsTheSpaceBetweenTheBarsOnEveryPortraitScreen) {
    struct Case {
        const char* name;
        int width, height;
    };
    const Case cases[] = {{"board_3x4", 720, 960},
                          {"board_9x16", 540, 960},
                          {"board_9x19_5", 540, 1170},
                          {"board_9x21", 540, 1260}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWindow(c.width, c.height);
        LoadScene();
        const Engine::PixelImage menu = Shot(std::string(c.name) + "_menu");
        // The menu fills the screen too: its calm background reaches the corners.
        EXPECT_TRUE(Near(menu.At(2, 2), Hex("#E4EEF9"), 30));
        EXPECT_TRUE(Near(menu.At(c.width - 3, c.height - 3), Hex("#D3E3F4"), 30));
        Tap(kStart);
        Frame(2);
        const Engine::PixelImage shot = Shot(c.name);

        const float top = ScreenSpan("Canvas/TK_GameplayMenu/SafeRoot/Title").second;
        const float bottom = ScreenSpan("Canvas/TK_GameplayMenu/ItemBar/Btn_Bomb").first;
        const Vec2 half = Torvik::LevelFrame::boardSize * 0.5f;
        const Vec2 centre = Torvik::LevelFrame::boardCenter;
        Engine::Camera* camera = Engine::Camera::main();
        const Vec2 topLeft =
            camera->WorldToScreenPoint(Engine::Vec3(centre + Vec2{-half.x, half.y}));
        const Vec2 lowRight =
            camera->WorldToScreenPoint(Engine::Vec3(centre + Vec2{half.x, -half.y}));
        EXPECT_GE(topLeft.y, top - 1) << "under the title";
        EXPECT_LE(lowRight.y, bottom + 1) << "above the item buttons";
        EXPECT_GE(topLeft.x, -1);
        EXPECT_LE(lowRight.x, float(c.width) + 1);
        // As large as the space allows: the board meets the sides or both bars.
        const float fill = std::max((lowRight.x - topLeft.x) / float(c.width),
                                    (lowRight.y - topLeft.y) / (bottom - top));
        EXPECT_GT(fill, 0.93f);
        // Inside each corner; the top right one lower, clear of the recording button.
        for (const Vec2 inside :
             {Vec2{-2.3f, 4.0f}, Vec2{2.3f, 2.8f}, Vec2{-2.3f, -3.4f}, Vec2{2.3f, -3.4f}}) {
            EXPECT_TRUE(Near(AtWorld(shot, inside), kBoard, 24)) << inside.x << "," << inside.y;
        }
    }
}

TEST_F(Screenshots, PickedScrewGlowsItsTargetsAreMarkedAndAMoveArcs) {
    LoadScene();
    Tap(kStart);
    auto* feedback = Get<Torvik::MoveFeedback>("obj_TorvikManager");
    ASSERT_NE(feedback, nullptr);
    EXPECT_EQ(feedback->Glow(), nullptr);

    TapWorld({-1.4f, 0.4f});
    Frame(8);
    const Engine::PixelImage picked = Shot("picked_screw_targets");
    ASSERT_NE(feedback->Glow(), nullptr);
    std::vector<Vec2> marked;
    for (Torvik::BoardScrewHole* h : feedback->MarkedHoles()) {
        marked.push_back(h->transform().position().xy());
    }
    std::sort(marked.begin(), marked.end(), [](Vec2 a, Vec2 b) { return a.x < b.x; });
    ASSERT_EQ(marked.size(), 2u) << "the two free holes above the plate";
    EXPECT_NEAR(marked[0].x, -1.0f, 1e-4f);
    EXPECT_NEAR(marked[1].x, 1.0f, 1e-4f);
    const Rgb green = {38, 196, 120}, gold = {255, 206, 64};
    for (Vec2 m : marked) {
        EXPECT_TRUE(Near(AtWorld(picked, m + Vec2{0.21f, 0}), green, 40)) << m.x;
    }
    EXPECT_TRUE(Near(AtWorld(picked, {-1.4f - 0.3f, 0.46f}), gold, 40)) << "the glow";
    // The other screw, not picked, has neither.
    EXPECT_FALSE(Near(AtWorld(picked, {1.4f - 0.3f, 0.46f}), gold, 60));

    TapWorld({1.0f, 2.9f});  // two frames into the move
    EXPECT_EQ(feedback->Glow(), nullptr) << "the glow goes with the move";
    EXPECT_TRUE(feedback->MarkedHoles().empty());
    Torvik::ScrewBoard* board = nullptr;
    for (auto* b : Engine::World::FindAllOfType<Torvik::ScrewBoard>()) {
        board = b;
    }
    ASSERT_NE(board, nullptr);
    Torvik::Screw* moved = nullptr;
    for (auto& s : board->screws) {
        if (s && Engine::Vec2::Distance(s->transform().position().xy(), {1.0f, 2.9f}) < 1e-3f) {
            moved = s.Get();
        }
    }
    ASSERT_NE(moved, nullptr);
    const Vec2 bolt = moved->body->position().xy();
    const Vec2 from{-1.4f, 0.4f}, to{1.0f, 2.9f};
    EXPECT_GT(Engine::Vec2::Distance(bolt, to), 0.3f) << "still on its way";
    // Above the straight line from the old hole to the new one: an arc.
    const Vec2 d = to - from, p = bolt - from;
    EXPECT_GT(d.x * p.y - d.y * p.x, 0.05f);
    Frame(30);
    EXPECT_LT(Engine::Vec2::Distance(moved->body->position().xy(), to), 1e-4f);
}

TEST_F(Screenshots, ARefusedHoleShakesAndKeepsTheScrewPicked) {
    // The first level with a free, unlocked hole a screw may not go to at the start: a plate
    // lies over it without a hole of its own there.
    Torvik::Screw* screw = nullptr;
    Torvik::BoardScrewHole* covered = nullptr;
    for (int index = 1; index < 20 && !covered; ++index) {
        Torvik::DataManager::SetIndexLevel_TK(index);
        LoadScene();
        Tap(kStart);
        auto* board = Controller()->CurrentLevel()->GetComponent<Torvik::ScrewBoard>();
        for (auto& s : board->screws) {
            for (auto& h : board->boardScrewHoles) {
                if (!covered && s && h && !h->hasCrew && !h->isLocked && !h->adsLocked &&
                    !s->boardScrewHole->isLocked && !Torvik::ScrewPlayerInput::CanMoveTo(*s, *h)) {
                    screw = s.Get();
                    covered = h.Get();
                }
            }
        }
    }
    ASSERT_NE(covered, nullptr) << "no level with a covered free hole";
    const Vec2 spot = covered->transform().position().xy();
    auto* feedback = Get<Torvik::MoveFeedback>("obj_TorvikManager");
    ASSERT_NE(feedback, nullptr);
    TapWorld(screw->transform().position().xy());
    ASSERT_EQ(Get<Torvik::ScrewPlayerInput>("obj_TorvikManager")->currentScrew.Get(), screw);
    for (Torvik::BoardScrewHole* h : feedback->MarkedHoles()) {
        EXPECT_NE(h, covered) << "a covered hole is not offered";
    }
    TapWorld(spot);
    Engine::Transform* refused = covered->transform().Find("Refused");
    ASSERT_NE(refused, nullptr);
    Engine::SceneObject* ring = &refused->sceneObject();
    const float x0 = ring->transform().localPosition().x;
    Frame(3);
    EXPECT_NE(ring->transform().localPosition().x, x0) << "it shakes";
    Shot("refused_hole");
    EXPECT_NE(Get<Torvik::ScrewPlayerInput>("obj_TorvikManager")->currentScrew.Get(), nullptr)
        << "the screw stays picked";
    Engine::Ref<Engine::SceneObject> gone = ring;
    EXPECT_TRUE(RunUntil([&] { return !gone; }, 60)) << "the ring goes once it has shaken";
}

// Eight plates, one on each layer, in the layers' own colours, with the aid on: seen in grey,
// every layer's badge still differs from every other one.
TEST_F(Screenshots, ColourBlindAidTellsTheEightLayersApartInGreyscale) {
    Torvik::LayerMarks::SetEnabled(true);
    LoadScene();
    Tap(kStart);
    Engine::SceneObject* level = Controller()->CurrentLevel();
    ASSERT_NE(level, nullptr);
    const char* colours[8] = {"#e8574dd9", "#f2a93bd9", "#3fb8afd9", "#7a6ff0d9",
                              "#ec4899d9", "#84cc16d9", "#0ea5e9d9", "#a855f7d9"};
    std::vector<Engine::SceneObject*> plates;
    for (int layer = 1; layer <= 8; ++layer) {
        const float x = layer % 2 ? -1.25f : 1.25f;
        const float y = std::array<float, 4>{-3.3f, -2.2f, -1.1f, 1.7f}[(layer - 1) / 2];
        const nlohmann::json entry = {
            {"name", "Plate " + std::to_string(layer)},
            {"layer", 6 + layer},
            {"position", {x, y, 0}},
            {"components",
             {{{"type", "Rigidbody2D"}, {"bodyType", 2}},
              {{"type", "BoxCollider2D"}, {"isTrigger", true}, {"size", {2.2, 0.9}}},
              {{"type", "SpriteRenderer"},
               {"sortingLayerName", "Plate" + std::to_string(layer)},
               {"color", colours[layer - 1]},
               {"shape", {{"kind", 0}, {"size", {2.2, 0.9}}, {"cornerRadius", 0.3}}}},
              {{"type", "Plate"}}}}};
        plates.push_back(Engine::ContentLoader::InstantiateJson(entry, "eight layers",
                                                                &level->transform(), nullptr));
        ASSERT_NE(plates.back(), nullptr);
    }
    // The aid looks again when the level or the setting changes.
    Torvik::LayerMarks::SetEnabled(true);
    Frame(2);
    Engine::PixelImage shot = Shot("layers_colour_blind");
    for (size_t i = 0; i < shot.rgba.size(); i += 4) {
        const auto grey = uint8_t(0.299 * shot.rgba[i] + 0.587 * shot.rgba[i + 1] +
                                  0.114 * shot.rgba[i + 2] + 0.5);
        shot.rgba[i] = shot.rgba[i + 1] = shot.rgba[i + 2] = grey;
    }
    EXPECT_TRUE(Engine::SavePNG(shot, (outDir / "layers_greyscale.png").string()));

    // Each badge as a 16 x 16 grid of dark and light, read from the grey picture.
    constexpr int kGrid = 16;
    std::vector<std::vector<bool>> looks;
    for (Engine::SceneObject* plate : plates) {
        Engine::Transform* mark = plate->transform().Find(Torvik::LayerMarks::markName);
        ASSERT_NE(mark, nullptr) << plate->name();
        const Vec2 centre = mark->position().xy();
        std::vector<bool> look;
        for (int gy = 0; gy < kGrid; ++gy) {
            for (int gx = 0; gx < kGrid; ++gx) {
                const Vec2 at =
                    centre + Vec2{(gx + 0.5f) / kGrid - 0.5f, 0.5f - (gy + 0.5f) / kGrid} * 0.5f;
                look.push_back(AtWorld(shot, at).r > 150);
            }
        }
        looks.push_back(look);
    }
    for (size_t a = 0; a < looks.size(); ++a) {
        for (size_t b = a + 1; b < looks.size(); ++b) {
            int differ = 0;
            for (size_t k = 0; k < looks[a].size(); ++k) {
                differ += looks[a][k] != looks[b][k] ? 1 : 0;
            }
            EXPECT_GE(differ, 10) << "layers " << a + 1 << " and " << b + 1
                                  << " look alike in grey";
        }
    }

    // Off again: the badges go, and the choice is kept in the store.
    Torvik::LayerMarks::SetEnabled(false);
    Frame(2);
    for (Engine::SceneObject* plate : plates) {
        EXPECT_EQ(plate->transform().Find(Torvik::LayerMarks::markName), nullptr);
    }
    EXPECT_EQ(Engine::SettingsStore::Get().GetInt(Torvik::LayerMarks::settingKey, -1), 0);
}

TEST_F(Screenshots, ColourBlindRowOfTheSettingsPanelTurnsTheAidOnInPlay) {
    LoadScene();
    Tap(kStart);
    Tap("Canvas/TK_GameplayMenu/SafeRoot/Btn_Options");
    const std::string row = "Canvas/SettingsPanel/Card/Rows/ColorBlind/Switch";
    EXPECT_GE(RectOf(row).h, 88.0f);
    Tap(row);
    EXPECT_TRUE(Torvik::LayerMarks::Enabled());
    EXPECT_EQ(Engine::SettingsStore::Get().GetInt(Torvik::LayerMarks::settingKey, -1), 1);
    Shot("settings_colour_blind_on");
    Tap("Canvas/SettingsPanel/Card/Btn_Close");
    Frame();
    auto* level = Controller()->CurrentLevel();
    ASSERT_NE(level, nullptr);
    for (auto* plate : level->GetComponentsInChildren<Torvik::Plate>()) {
        EXPECT_NE(plate->transform().Find(Torvik::LayerMarks::markName), nullptr);
    }
    Shot("colour_blind_switch_on");
}

// A key that fires flies into its lock, and the padlock springs open, instead of both vanishing:
// the pieces go at once as the rules want, copies of them play out on the "Effect" layer.
TEST_F(Screenshots, AFiredKeyFliesIntoItsLockAndThePadlockSpringsOpen) {
    Torvik::DataManager::SetIndexLevel_TK(4);  // level 5 has a key
    LoadScene();
    Tap(kStart);
    auto keys = Controller()->CurrentLevel()->GetComponentsInChildren<Torvik::ItemKey>();
    ASSERT_FALSE(keys.empty());
    Torvik::ItemKey* key = keys.front();
    Torvik::BoardScrewHole* hole = key->lockedHole.Get();
    ASSERT_NE(hole, nullptr);
    const Vec2 from = key->transform().position().xy(), to = hole->transform().position().xy();
    key->OnActive();
    EXPECT_FALSE(key->sceneObject().activeSelf());
    EXPECT_FALSE(hole->lockObj->activeSelf());
    auto ghosts = [] { return Engine::World::FindAllOfType<Torvik::PieceGhost>(); };
    ASSERT_EQ(ghosts().size(), 2u) << "the key and the padlock";
    Frame(12);
    Shot("key_flies_padlock_opens");
    Torvik::PieceGhost* keyGhost = nullptr;
    for (auto* g : ghosts()) {
        if (g->sceneObject().name().rfind(key->sceneObject().name(), 0) == 0) {
            keyGhost = g;
        }
    }
    ASSERT_NE(keyGhost, nullptr);
    const Vec2 now = keyGhost->transform().position().xy();
    EXPECT_LT(Vec2::Distance(now, to), Vec2::Distance(from, to) - 0.2f) << "on its way";
    Frame(30);
    EXPECT_TRUE(ghosts().empty()) << "the copies remove themselves";
}

// A reward that raises the balance is seen: coins fly into the pill and the number counts up.
TEST_F(Screenshots, ARaisedBalanceFliesInAsCoinsAndCountsUp) {
    Torvik::UserData::balance.SetValue(2.0f);
    LoadScene();
    auto* flight = Get<Torvik::CoinFlight>("Canvas/MainPanel/SafeRoot/Profile/Balance");
    ASSERT_NE(flight, nullptr);
    auto* number = Get<Engine::Text>("Canvas/MainPanel/SafeRoot/Profile/Balance/GoldNum");
    ASSERT_NE(number, nullptr);
    EXPECT_FALSE(flight->Flying()) << "the balance at start is not a reward";

    Torvik::UserData::balance.SetValue(3.5f);
    Frame(24);
    EXPECT_TRUE(flight->Flying());
    const auto coins = [] {
        int n = 0;
        for (auto* r : Engine::World::FindAllOfType<Engine::UIRect>()) {
            n += r->sceneObject().name() == "FlyingCoin" ? 1 : 0;
        }
        return n;
    };
    EXPECT_GT(coins(), 0);
    Shot("coins_fly_to_balance");
    const float midway = std::stof(number->text);
    EXPECT_GE(midway, 2.0f);
    EXPECT_LT(midway, 3.5f) << "still counting";
    ASSERT_TRUE(RunUntil([&] { return !flight->Flying(); }, 120));
    EXPECT_EQ(number->text, "3.5");
    Frame(2);
    EXPECT_EQ(coins(), 0);

    // A fall (a cash-out) shows at once, also in the middle of a flight.
    Torvik::UserData::balance.SetValue(1.0f);
    Frame();
    EXPECT_FALSE(flight->Flying());
    EXPECT_EQ(number->text, "1");
    Torvik::UserData::balance.SetValue(4.0f);
    Frame(10);
    ASSERT_TRUE(flight->Flying());
    Torvik::UserData::balance.SetValue(0.5f);
    Frame();
    EXPECT_FALSE(flight->Flying());
    EXPECT_EQ(number->text, "0.5");
    Frame(2);
    EXPECT_EQ(coins(), 0);
}

// The item buttons wear the in-level menu's white pills and dark ink, each with an orange
// count badge; the selected one gets an orange ring and the hint line shows above the board.
TEST_F(Screenshots, ItemButtonsInTheMenuStyleAndTheirSelection) {
    LoadScene();
    Tap(kStart);
    const Engine::PixelImage idle = Shot("level_items");
    for (const char* button : {kBombButton, kDriverButton, kHintButton, kExtraHoleButton}) {
        SCOPED_TRACE(button);
        // Four pills in a row: the icon at the left end, the caption beside it.
        const Engine::RectF r = RectOf(button);
        EXPECT_TRUE(Near(AtCanvas(idle, PointIn(r, 0.6f, 0.2f)), kWhite, 40));
        EXPECT_GT(CountNear(idle, {r.x + r.w * 0.45f, r.y, r.w * 0.5f, r.h}, kInk, 40), 40);
        const Engine::RectF badge = RectOf(std::string(button) + "/Count");
        EXPECT_GT(CountNear(idle, badge, kOrange, 50), 100) << button;
        EXPECT_GT(CountNear(idle, badge, kWhite, 20), 20) << button << ": its number";
    }

    Tap(kBombButton);
    const Engine::PixelImage selected = Shot("item_selected");
    Engine::RectF ring = RectOf(std::string(kBombButton) + "/Selected");
    ring.w *= 0.5f;  // the left half: no badge there
    EXPECT_GT(CountNear(selected, ring, Hex("#FF8A3D"), 40), 300);
    EXPECT_LT(CountNear(idle, ring, Hex("#FF8A3D"), 40), 100);  // the spark of the bomb
    const Engine::RectF hint = RectOf(kItemHint);
    EXPECT_TRUE(Near(AtCanvas(selected, PointIn(hint, 0.05f, 0.5f)), kWhite, 24));
    EXPECT_GT(CountNear(selected, hint, kInk, 40), 200);
}

TEST_F(Screenshots, HintRingsTheScrewThenItsHole) {
    LoadScene();
    Tap(kStart);
    auto* hint = Get<Torvik::HintButton>(kHintButton);
    ASSERT_NE(hint, nullptr);
    Tap(kHintButton);
    ASSERT_TRUE(RunUntil([&] { return hint->Shown().has_value(); }, 1800));
    const Vec2 screw = hint->Shown()->screw->transform().position().xy();
    const Vec2 hole = hint->Shown()->hole->transform().position().xy();
    const Rgb gold = {255, 206, 64};
    // The rings pulse: somewhere along the ray out of the centre the ring's gold shows.
    auto ringAbout = [&](const Engine::PixelImage& image, Vec2 centre) {
        for (float r = 0.26f; r <= 0.46f; r += 0.02f) {
            if (Near(AtWorld(image, centre + Vec2{r, 0}), gold, 50)) {
                return true;
            }
        }
        return false;
    };
    const Engine::PixelImage shown = Shot("hint_screw");
    EXPECT_TRUE(ringAbout(shown, screw)) << "a ring about the screw";
    EXPECT_FALSE(ringAbout(shown, hole)) << "not yet about the hole";

    TapWorld(screw);
    Frame(10);
    const Engine::PixelImage picked = Shot("hint_hole");
    EXPECT_TRUE(ringAbout(picked, hole)) << "then about its hole";
}

TEST_F(Screenshots, ADeadEndShowsAnOpaquePanelWithItsThreeWaysOn) {
    Torvik::DataManager::SetIndexLevel_TK(2);
    Torvik::DataManager::SetLevelUnlock_TK(2);
    LoadScene();
    Tap(kStart);
    ASSERT_EQ(LoadedLevelKey(), "3");
    TapWorld({-1.0f, -1.6f});  // a screw into the hole above: no move is left after it
    TapWorld({-1.0f, -0.6f});
    auto* stuck = Get<Torvik::StuckOffer>("Canvas/TK_GameplayMenu/Stuck");
    ASSERT_NE(stuck, nullptr);
    ASSERT_TRUE(RunUntil([&] { return stuck->Showing(); }, 1800));
    Frame(30);  // popped in
    const Engine::PixelImage panel = Shot("stuck_panel");
    const Engine::RectF card = RectOf("Canvas/TK_GameplayMenu/Stuck/Panel/Card");
    EXPECT_TRUE(Near(AtCanvas(panel, PointIn(card, 0.08f, 0.4f)), kWhite, 8)) << "opaque";
    EXPECT_GT(CountNear(panel, RectOf("Canvas/TK_GameplayMenu/Stuck/Panel/Card/Title"), kInk, 40),
              200)
        << "its title reads";
    for (const char* b : {"Btn_ExtraHole", "Btn_Undo", "Btn_Restart"}) {
        const Engine::RectF r = RectOf(std::string("Canvas/TK_GameplayMenu/Stuck/Panel/Card/") + b);
        EXPECT_GT(CountNear(panel, r, kWhite, 30), 100) << b << ": its caption";
    }
}

}  // namespace
