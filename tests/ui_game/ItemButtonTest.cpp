// The bomb and the screwdriver, used by taps through the shipped gameplay scene.
#include <cmath>

#include "GameSceneFixture.h"
#include "platform/physics/Collider2D.h"
#include "platform/render/ParticleBurst.h"
#include "puzzle/BombStorage.h"
#include "puzzle/ItemManager.h"
#include "puzzle/Plate.h"
#include "puzzle/Screw.h"

using namespace UIGameTest;
using ItemType = Torvik::Item::ItemType;
using Torvik::ItemManager;

namespace {

class ItemButtons : public GameSceneFixture {
protected:
    static std::string Count(const char* button) {
        auto* t = Get<Engine::Text>(std::string(button) + "/Count/Text");
        return t ? t->text : std::string("(no count)");
    }
    static bool Selected(const char* button) { return Active(std::string(button) + "/Selected"); }
    static std::string Hint() {
        auto* t = Get<Engine::Text>(std::string(kItemHint) + "/Text");
        return Active(kItemHint) && t ? t->text : std::string();
    }
    static int ScrewsLeft() {
        return static_cast<int>(
            Controller()->CurrentLevel()->GetComponentsInChildren<Torvik::Screw>().size());
    }
    static Torvik::Plate* OnlyPlate() {
        return Controller()->CurrentLevel()->GetComponentInChildren<Torvik::Plate>();
    }
    static Torvik::Item* ItemOf(ItemType type) { return ItemManager::Instance->GetItem(type); }
};

TEST_F(ItemButtons, BombAndScrewdriverWorkByTapsFromThreeFreeUsesKeptOnTheDevice) {
    LoadScene();
    Tap(kStart);
    EXPECT_EQ(Count(kBombButton), "3");
    EXPECT_EQ(Count(kDriverButton), "3");
    EXPECT_EQ(Engine::SettingsStore::Get().GetInt("item_bomb"), 3);
    EXPECT_EQ(Engine::SettingsStore::Get().GetInt("item_screwdrivers"), 3);
    EXPECT_EQ(Hint(), "");
    auto* input = Get<Torvik::ScrewPlayerInput>("obj_TorvikManager");

    // The screwdriver takes the screw tapped, and only that tap: nothing is lifted.
    Tap(kDriverButton);
    EXPECT_TRUE(Selected(kDriverButton));
    EXPECT_EQ(Hint(), "点一颗螺丝，把它拆掉");
    ASSERT_EQ(ScrewsLeft(), 2);
    TapWorld({-1.4f, 0.4f});
    EXPECT_EQ(ScrewsLeft(), 1);
    EXPECT_FALSE(input->currentScrew);
    EXPECT_EQ(Engine::SettingsStore::Get().GetInt("item_screwdrivers"), 2);
    EXPECT_EQ(Count(kDriverButton), "2");
    EXPECT_FALSE(Selected(kDriverButton));
    EXPECT_EQ(Hint(), "");

    // While an item waits, a tap on the board is the item's, never a move: the lifted screw
    // stays where it is when the bomb finds no plate at a free hole.
    TapWorld({1.4f, 0.4f});
    Engine::Ref<Torvik::Screw> lifted = input->currentScrew;
    ASSERT_TRUE(lifted);
    Tap(kBombButton);
    EXPECT_TRUE(ItemOf(ItemType::Bomb)->active);
    TapWorld({1.0f, 2.9f});
    EXPECT_LT(Engine::Vec2::Distance(lifted->transform().position().xy(), {1.4f, 0.4f}), 0.01f);
    EXPECT_TRUE(ItemOf(ItemType::Bomb)->active);

    // One item at a time, and a second tap puts an item away.
    Tap(kDriverButton);
    EXPECT_FALSE(ItemOf(ItemType::Bomb)->active);
    EXPECT_FALSE(Selected(kBombButton));
    EXPECT_EQ(Hint(), "点一颗螺丝，把它拆掉");
    Tap(kDriverButton);
    EXPECT_FALSE(ItemManager::Instance->isActiveItem);
    EXPECT_EQ(Hint(), "");
    TapWorld({0, 0.4f});
    EXPECT_FALSE(OnlyPlate()->collider->isTrigger());
    EXPECT_EQ(Engine::SettingsStore::Get().GetInt("item_bomb"), 3);
    EXPECT_EQ(Engine::SettingsStore::Get().GetInt("item_screwdrivers"), 2);

    // A restart puts a selected item away too.
    Tap(kBombButton);
    Tap(kRestart);
    EXPECT_FALSE(ItemOf(ItemType::Bomb)->active);
    EXPECT_FALSE(Selected(kBombButton));
    EXPECT_EQ(Hint(), "");

    // The bomb blasts the plate tapped, with its effect there, and the plate's fall wins.
    Tap(kBombButton);
    EXPECT_EQ(Hint(), "点一块板子，把它炸掉");
    TapWorld({0.3f, 0.4f});
    EXPECT_TRUE(OnlyPlate()->collider->isTrigger());
    EXPECT_EQ(Engine::SettingsStore::Get().GetInt("item_bomb"), 2);
    EXPECT_EQ(Count(kBombButton), "2");
    auto* storage = Torvik::BombStorage::Instance.Get();
    ASSERT_EQ(storage->activeBombs.size(), 1u);
    Engine::SceneObject* effect = storage->activeBombs[0].Get();
    EXPECT_LT(std::abs(effect->transform().position().x - 0.3f), 0.01f);
    EXPECT_LT(std::abs(effect->transform().position().y - 0.4f), 0.01f);
    int playing = 0;
    for (auto* burst : effect->GetComponentsInChildren<Engine::ParticleBurst>()) {
        playing += burst->isPlaying() ? 1 : 0;
    }
    EXPECT_GE(playing, 2);
    ASSERT_TRUE(RunUntil([] { return Active(kPopup); })) << "the blasted plate did not fall";
    EXPECT_TRUE(storage->activeBombs.empty()) << "the effect goes back after a second";

    // With none left a tap says so and selects nothing.
    ItemManager::SetItemAmount(ItemType::Screwdrivers, 0);
    Tap(kContinue);
    EXPECT_EQ(Count(kDriverButton), "0");
    Tap(kDriverButton);
    EXPECT_FALSE(ItemOf(ItemType::Screwdrivers)->active);
    EXPECT_EQ(Hint(), "螺丝刀用完了");
    ASSERT_TRUE(RunUntil([] { return Hint().empty(); }, 240));

    // What is left is what the next visit shows: the free uses are given once.
    LoadScene();
    Tap(kStart);
    EXPECT_EQ(Count(kBombButton), "2");
    EXPECT_EQ(Count(kDriverButton), "0");
}

}  // namespace
