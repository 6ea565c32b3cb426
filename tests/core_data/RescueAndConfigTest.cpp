/*
 * Checks the level rescue table, its JSON form, the saved status of items and the constants in
 * Config and SceneConfig. A level lookup goes from index to entry, and for items on from the
 * stored member name to the enum value. When it fails it answers with a fallback and logs an
 * error, which the tests read back through LogCapture. The layer constants are compared with the
 * names in ProjectSettings, so that table is put back to its defaults first.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/Config.h"
#include "core/DataManager.h"
#include "core/LevelRescue.h"
#include "core/SceneConfig.h"
#include "core/TypeManager.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/settings/ProjectSettings.h"

using namespace Torvik;
using Engine::LogCapture;
using Item = TypeManager::ECutSceneItem;

TEST(LevelRescue, LookupsPastEitherEndLogAndAnswerForTheNearestEntry) {
    LevelRescueConfigs configs;
    ASSERT_EQ(configs.dataLevels.size(), 12u);
    EXPECT_EQ(configs.dataLevels[0].typeItemLevelRescue, "Door");
    EXPECT_EQ(configs.dataLevels[6].typeItemLevelRescue, "DrinkingWater");

    {
        LogCapture log;
        EXPECT_EQ(configs.GetItemLevelConfigByIndex(0), Item::Door);
        EXPECT_EQ(configs.Get_KeyLevelConfig_ByIndex(11), "12");
        EXPECT_TRUE(log.Lines().empty());
    }
    struct Case {
        int index;
        Item item;
        const char* key;
    };
    // With 12 entries, 12 is the first index past the end and 500 lies far beyond it; both give
    // the last entry, Floor with key "12". An index of -1 gives the first entry, Door with key
    // "1".
    for (Case c :
         {Case{12, Item::Floor, "12"}, Case{500, Item::Floor, "12"}, Case{-1, Item::Door, "1"}}) {
        LogCapture log;
        EXPECT_EQ(configs.GetItemLevelConfigByIndex(c.index), c.item);
        EXPECT_EQ(configs.Get_KeyLevelConfig_ByIndex(c.index), c.key);
        const std::string line =
            "Miss cutScene index: " + std::to_string(c.index) + " in chapter: 1";
        // Both getters log the same text, one line per call, and it carries the index asked for,
        // not the one answered with.
        EXPECT_EQ(log.Count(line), 2) << line;
        EXPECT_EQ(log.Lines().at(0).level, Engine::LogLevel::Error);
    }

    LevelRescueConfigs empty;
    empty.dataLevels.clear();
    LogCapture log;
    // With no entry to fall back on, the answers are None and an empty key, and the miss is still
    // logged.
    EXPECT_EQ(empty.GetItemLevelConfigByIndex(0), Item::None);
    EXPECT_EQ(empty.Get_KeyLevelConfig_ByIndex(0), "");
    EXPECT_EQ(log.Count("Miss cutScene index: 0 in chapter: 1"), 2);
}

TEST(LevelRescue, CutSceneItemsTravelByMemberName) {
    // The constructor stores the member name and GetTypeItemLevel parses it back, so a value whose
    // two conversions disagree fails here.
    for (int i = 0; i <= 12; ++i) {
        auto item = static_cast<Item>(i);
        DataLevelRescue level(item, "k");
        EXPECT_EQ(level.GetTypeItemLevel(), item) << level.typeItemLevelRescue;
    }
    EXPECT_EQ(ParseECutSceneItem("door"), std::nullopt);  // case matters
    EXPECT_EQ(ToString(static_cast<Item>(13)), "");

    DataLevelRescue read;
    ASSERT_TRUE(
        Engine::Json::Read(R"({"typeItemLevelRescue": "Food4Cat", "keyPrefabLevel": "6"})", read));
    EXPECT_EQ(read.GetTypeItemLevel(), Item::Food4Cat);
    EXPECT_EQ(DataManager::ToJson(DataLevelRescue(Item::Wall, "11")),
              "{\n  \"typeItemLevelRescue\": \"Wall\",\n  \"keyPrefabLevel\": \"11\"\n}");

    DataLevelRescue unknown;
    unknown.typeItemLevelRescue = "Garage";
    LogCapture log;
    EXPECT_EQ(unknown.GetTypeItemLevel(), Item::None);
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST(LevelRescue, SavedStatusOfAnItem) {
    EXPECT_EQ(DatasSaveRescue().GetStatusElementByTypeItem(Item::Door),
              TypeManager::EStatusElement::DAMAGED);
    // Bed is listed twice to pin that the first match wins: VIP, not the later NORMAL. An item
    // without an entry, such as Wall, counts as DAMAGED.
    DatasSaveRescue saves({{Item::Bed, TypeManager::EStatusElement::VIP},
                           {Item::Door, TypeManager::EStatusElement::NORMAL},
                           {Item::Bed, TypeManager::EStatusElement::NORMAL}});
    EXPECT_EQ(saves.GetStatusElementByTypeItem(Item::Bed), TypeManager::EStatusElement::VIP);
    EXPECT_EQ(saves.GetStatusElementByTypeItem(Item::Door), TypeManager::EStatusElement::NORMAL);
    EXPECT_EQ(saves.GetStatusElementByTypeItem(Item::Wall), TypeManager::EStatusElement::DAMAGED);
    EXPECT_EQ(saves.dataSaves[0].typeItem, Item::Bed);  // (item, status) order of construction
}

TEST(ConfigTables, LayerMasksFollowTheLayerTable) {
    Engine::ProjectSettings::ResetToDefaults();
    const int expected = Engine::ProjectSettings::GetMask(
        {"ScrewLayer1", "ScrewLayer2", "ScrewLayer3", "ScrewLayer4", "ScrewLayer5", "ScrewLayer6",
         "ScrewLayer7", "ScrewLayer8"});
    EXPECT_EQ(Config::Screw::ScrewLayerMask(), expected);
    // Eight layers give one bit each, from 1 << 7 = 0x80 up to 1 << 14 = 0x4000, which add up to
    // 0x7F80.
    EXPECT_EQ(Config::Screw::ScrewLayerMask(), 0x7F80);  // layers 7..14
    // HoleLayerMask holds a bit, while InputPlayer and the PlateLayer constants hold plain layer
    // numbers, hence the shift here and none below.
    EXPECT_EQ(Config::Screw::HoleLayerMask, 1 << Engine::ProjectSettings::NameToLayer("BoardHole"));
    EXPECT_EQ(Config::Screw::InputPlayer, Engine::ProjectSettings::NameToLayer("InputPlayer"));
    EXPECT_EQ(Config::Screw::PlateLayer1, Engine::ProjectSettings::NameToLayer("ScrewLayer1"));
    EXPECT_EQ(Config::Screw::PlateLayer8, Engine::ProjectSettings::NameToLayer("ScrewLayer8"));
    EXPECT_STREQ(SceneConfig::Torvik, "TorviksScene");
    EXPECT_STREQ(Config::Popup::PopupShopTheme, "Popup/ShopTheme");
}
