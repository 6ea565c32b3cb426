#include "PuzzleFixture.h"
#include "platform/physics/Collider2D.h"
#include "platform/render/ParticleBurst.h"
#include "platform/settings/SettingsStore.h"
#include "puzzle/AudioManager.h"
#include "puzzle/Bomb.h"
#include "puzzle/BombStorage.h"
#include "puzzle/ItemBomb.h"
#include "puzzle/ItemKey.h"
#include "puzzle/ItemManager.h"
#include "puzzle/ItemScrewdrivers.h"

using namespace PuzzleTest;
using Torvik::Item;
using Torvik::ItemManager;

namespace {

class Items : public PuzzleFixture {
protected:
    void SetUp() override {
        PuzzleFixture::SetUp();
        WriteTemplate("Effects/Explosion",
                      {{"name", "Explosion"}, {"components", {{{"type", "ParticleBurst"}}}}});
    }

    // The scene's item controls: the manager, one item of each kind and the effect pool.
    void AddItems() {
        Engine::SceneObject* pool = Engine::SceneObject::Create("BombStorage");
        pool->SetActive(false);
        storage = pool->AddComponent<Torvik::BombStorage>();
        storage->bombPref.path = "Effects/Explosion";
        pool->SetActive(true);
        Engine::SceneObject* bombObject = Engine::SceneObject::Create("Item Bomb");
        bombObject->transform().SetPosition({3, -5, 0});
        bomb = bombObject->AddComponent<Torvik::ItemBomb>();
        bomb->itemType = Item::ItemType::Bomb;
        driver = Engine::SceneObject::Create("Item Screwdrivers")
                     ->AddComponent<Torvik::ItemScrewdrivers>();
        driver->itemType = Item::ItemType::Screwdrivers;
        items = Engine::SceneObject::Create("ItemManager")->AddComponent<ItemManager>();
        items->listItem = {bomb, driver};
    }

    void Hold(Vec2 world, int frames) {
        Engine::Input::PointerDown(camera->WorldToScreenPoint(Engine::Vec3(world)));
        Frame(frames);
        Engine::Input::PointerUp(camera->WorldToScreenPoint(Engine::Vec3(world)));
        Frame();
    }

    Torvik::BombStorage* storage = nullptr;
    Torvik::ItemBomb* bomb = nullptr;
    Torvik::ItemScrewdrivers* driver = nullptr;
    ItemManager* items = nullptr;
};

TEST_F(Items, AmountsLiveInTheSettingsStore) {
    EXPECT_EQ(ItemManager::ItemCount(Item::ItemType::Bomb), 0);
    AddItems();
    EXPECT_FALSE(bomb->HasItem());
    ItemManager::AddItem(Item::ItemType::Bomb, 3);
    EXPECT_EQ(Engine::SettingsStore::Get().GetInt("item_bomb"), 3);
    EXPECT_TRUE(bomb->HasItem());
    ItemManager::SetItemAmount(Item::ItemType::Screwdrivers, 0);
    driver->Used();  // no floor
    EXPECT_EQ(Engine::SettingsStore::Get().GetInt("item_screwdrivers", 99), -1);
}

TEST_F(Items, BombItemBlastsThePlateUnderTheHeldPointerAndSpendsOne) {
    const LevelSpec layout = MoveLevel();
    WriteLevel("1", layout);
    StartScene();
    AddItems();
    ItemManager::AddItem(Item::ItemType::Bomb, 3);
    items->SelectItem(Item::ItemType::Bomb);
    EXPECT_TRUE(bomb->active && items->isActiveItem);
    Torvik::Plate* p1 = PlateAt(layout, "P1");

    Engine::Input::PointerMove(camera->WorldToScreenPoint({0, 0.3f, 0}));
    Frame(5);          // over the plate, not pressed
    Hold({0, -5}, 5);  // pressed over empty board
    EXPECT_TRUE(bomb->active);
    EXPECT_FALSE(p1->collider->isTrigger());

    const int sounds = audio->soundSource->oneShotsStarted();
    Engine::Input::PointerDown(camera->WorldToScreenPoint({0, 0.3f, 0}));
    Frame();
    EXPECT_TRUE(p1->collider->isTrigger());
    EXPECT_FALSE(HoleAt("H1")->hasCrew);
    EXPECT_EQ(ItemManager::ItemCount(Item::ItemType::Bomb), 2);
    EXPECT_FALSE(bomb->active);
    EXPECT_FALSE(items->isActiveItem);
    EXPECT_EQ(audio->soundSource->oneShotsStarted(), sounds + 3);  // two screws and the blast
    ASSERT_EQ(storage->activeBombs.size(), 1u);
    Engine::SceneObject* effect = storage->activeBombs[0].Get();
    EXPECT_TRUE(effect->activeSelf());
    // At the spot tapped: the item moved there.
    EXPECT_NEAR(effect->transform().position().x, 0, 1e-4);
    EXPECT_NEAR(effect->transform().position().y, 0.3f, 1e-4);
    EXPECT_TRUE(effect->GetComponent<Engine::ParticleBurst>()->isPlaying());
    Frame(10);  // the loop has ended: holding on blasts nothing more
    EXPECT_EQ(ItemManager::ItemCount(Item::ItemType::Bomb), 2);
    Engine::Input::PointerUp({0, 0});
    Frame(60);
    EXPECT_TRUE(storage->activeBombs.empty());
    ASSERT_EQ(storage->deactiveBombs.size(), 1u);
    EXPECT_FALSE(effect->activeSelf());
}

TEST_F(Items, ScrewdriverSpendsOneThenRemovesTheScrewUnderThePointer) {
    const LevelSpec layout = MoveLevel();
    WriteLevel("1", layout);
    StartScene();
    AddItems();
    ItemManager::SetItemAmount(Item::ItemType::Screwdrivers, 2);
    items->SelectItem(Item::ItemType::Screwdrivers);
    Hold({0, 0.3f}, 5);  // a plate, not a screw
    EXPECT_TRUE(driver->active);
    EXPECT_EQ(ItemManager::ItemCount(Item::ItemType::Screwdrivers), 2);

    Engine::Ref<Torvik::Screw> s1 = ScrewAt("S1");
    Hold({-2, 0}, 1);
    EXPECT_EQ(ItemManager::ItemCount(Item::ItemType::Screwdrivers), 1);
    EXPECT_FALSE(s1);
    EXPECT_FALSE(HoleAt("H1")->hasCrew);
    EXPECT_FALSE(PlateHoleAt(layout, "P1/A")->hasCrew);
    EXPECT_FALSE(driver->active);
}

TEST_F(Items, UnselectAllStopsEveryItemAndAmbiguousLookupsFail) {
    AddItems();
    items->SelectItem(Item::ItemType::Bomb);
    items->SelectItem(Item::ItemType::Screwdrivers);
    items->UnSelectAllItem();
    EXPECT_FALSE(bomb->active || driver->active || items->isActiveItem);

    items->listItem = {bomb, bomb};
    Engine::LogCapture log;
    EXPECT_EQ(items->GetItem(Item::ItemType::Bomb), nullptr);
    items->SelectItem(Item::ItemType::Screwdrivers);  // none of that type
    EXPECT_FALSE(driver->active);
    EXPECT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0].level, Engine::LogLevel::Error);
}

TEST_F(Items, EffectPoolGrowsWhenAllAreInUseAndReusesTheFirstReturned) {
    AddItems();
    Engine::SceneObject* a = storage->GetBomb();
    Engine::SceneObject* b = storage->GetBomb();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->transform().parent(), &storage->transform());
    storage->ReturnBomb(a, 1.0f);
    storage->ReturnBomb(b, 1.5f);
    Frame(61);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_TRUE(b->activeSelf());
    Frame(30);
    EXPECT_EQ(storage->GetBomb(), a);
    EXPECT_EQ(storage->GetBomb(), b);
    EXPECT_EQ(storage->activeBombs.size(), 2u);
}

// P1 (layer 1) carries a bomb whose trigger lies on ScrewLayer2, where P2 overlaps it.
TEST_F(Items, BoardBombBlastsTheFirstOtherPlateAndDisappears) {
    LevelSpec layout = MoveLevel();
    layout.holes.push_back({"H8", {-1, 1.3f}});
    layout.holes.push_back({"H9", {1, 1.3f}});
    layout.plates.push_back({"P2", 2, {0, 1.3f}, {3, 0.8f}, {{"D", {-1, 0}}, {"E", {1, 0}}}});
    layout.screws.push_back({"S8", "H8", {"P2/D"}});
    layout.screws.push_back({"S9", "H9", {"P2/E"}});
    json level = layout.ToJson();
    for (auto& layer : level["children"]) {
        if (layer["name"] == "PlateLayer1") {
            layer["children"][0]["children"].push_back(
                {{"name", "Bomb"},
                 {"layer", 8},
                 {"position", {0, 0.8, 0}},
                 {"components",
                  {{{"type", "CircleCollider2D"}, {"radius", 0.3}, {"isTrigger", true}},
                   {{"type", "Bomb"}, {"distanExplodeBoom", 1.5}}}}});
        }
    }
    WriteTemplate("ScrewNewLevelPrefab/Level 1", level);
    StartScene();
    auto* boardBomb = Get<Torvik::Bomb>("PlateLayer1/P1/Bomb");
    ASSERT_NE(boardBomb, nullptr);
    EXPECT_EQ(boardBomb->plateOwner.Get(), PlateAt(layout, "P1"));

    Frame();  // P2 overlaps the trigger from the first step on
    EXPECT_FALSE(boardBomb->sceneObject().activeSelf());
    EXPECT_TRUE(PlateAt(layout, "P2")->collider->isTrigger());
    EXPECT_FALSE(PlateAt(layout, "P1")->collider->isTrigger());
    EXPECT_FALSE(HoleAt("H8")->hasCrew);
}

TEST_F(Items, BoardBombIgnoresItsOwnPlateAndStillGoesWhenNoOtherIsInReach) {
    LevelSpec layout = MoveLevel(true);
    json level = layout.ToJson();
    for (auto& layer : level["children"]) {
        if (layer["name"] == "PlateLayer2") {
            layer["children"][0]["children"].push_back(
                {{"name", "Bomb"},
                 {"layer", 16},  // meets nothing: the contacts below are handed in
                 {"components",
                  {{{"type", "CircleCollider2D"}, {"radius", 0.2}, {"isTrigger", true}},
                   {{"type", "Bomb"}, {"distanExplodeBoom", 0.3}}}}});
        }
    }
    WriteTemplate("ScrewNewLevelPrefab/Level 1", level);
    StartScene();
    auto* boardBomb = Get<Torvik::Bomb>("PlateLayer2/P2/Bomb");
    ASSERT_EQ(boardBomb->plateOwner.Get(), PlateAt(layout, "P2"));
    boardBomb->OnTriggerEnter(*PlateAt(layout, "P2")->collider);
    EXPECT_TRUE(boardBomb->sceneObject().activeSelf());
    boardBomb->OnTriggerEnter(*PlateAt(layout, "P1")->collider);
    EXPECT_FALSE(boardBomb->sceneObject().activeSelf());
    EXPECT_FALSE(PlateAt(layout, "P1")->collider->isTrigger());
    EXPECT_FALSE(PlateAt(layout, "P2")->collider->isTrigger());
}

TEST_F(Items, KeyTouchedByAFallingPlateUnlocksItsHoleOnce) {
    LevelSpec layout = MoveLevel();
    layout.holes[2].isLocked = true;  // H3
    json level = layout.ToJson();
    level["children"].push_back(
        {{"name", "Key"},
         {"layer", 7},
         {"position", {0, -2.5, 0}},
         {"components",
          {{{"type", "CircleCollider2D"}, {"radius", 0.4}, {"isTrigger", true}},
           {{"type", "ItemKey"}, {"lockedHole", "ScrewHoleHolder/H3"}}}}});
    WriteTemplate("ScrewNewLevelPrefab/Level 1", level);
    StartScene();
    auto* key = Get<Torvik::ItemKey>("Key");
    Frame(30);
    EXPECT_TRUE(HoleAt("H3")->isLocked);
    ScrewAt("S1")->UnPin(false);
    ScrewAt("S2")->UnPin(false);
    Frame(60);
    EXPECT_FALSE(HoleAt("H3")->isLocked);
    EXPECT_FALSE(Find("ScrewHoleHolder/H3/Lock")->activeSelf());
    EXPECT_FALSE(key->isEnable);
    EXPECT_FALSE(key->sceneObject().activeSelf());
}

}  // namespace
