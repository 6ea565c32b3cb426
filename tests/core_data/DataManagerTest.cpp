/*
 * Tests the game's saved data: the level list, the game configuration, the level progress and some
 * integer flags, kept under keys in a settings store. The two JSON records are parsed once and
 * then served from a cache, so a test that changes their stored text must call ClearCaches before
 * the new text counts. The plain integers are read from the store each time and brought into their
 * valid range on the way. The fixture gives each of its tests an empty store in a temporary
 * folder.
 */
#include "core/DataManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include <string>

#include "core/Config.h"
#include "core/LevelRescue.h"
#include "platform/log/Log.h"
#include "platform/settings/SettingsStore.h"
#include "support/TempDir.h"

using namespace Torvik;
using Engine::LogCapture;
using Engine::SettingsStore;
using TestSupport::TempDir;

namespace {

// The exact text, spaces and line breaks included, that a configuration with default values is
// saved as.
constexpr const char* kDefaultGameConfigs =
    "{\n"
    "  \"level_StartShowCollapse\": 5,\n"
    "  \"configTutorial\": 1,\n"
    "  \"level_ShowModeRescue\": 5,\n"
    "  \"activeModeRescue\": true\n"
    "}";

// Every test starts on a fresh install.
class DataManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal check: if the store cannot be opened, the test body does not run.
        ASSERT_TRUE(store.Open(dir.Str()));
        // The caches are static, so a record read by an earlier test would otherwise be served
        // from memory in this one.
        DataManager::ClearCaches();
    }
    void TearDown() override {
        DataManager::ClearCaches();
        store.Close();
    }

    // Each test has its own folder, while the store is one shared object, which is why TearDown
    // closes it again.
    TempDir dir;
    SettingsStore& store = SettingsStore::Get();
};

}  // namespace

TEST_F(DataManagerTest, FreshInstallDefaults) {
    EXPECT_EQ(DataManager::indexLevel_TK(), 0);
    EXPECT_EQ(DataManager::levelUnlock_TK(), 0);

    auto levels = DataManager::levelConfigs();
    ASSERT_EQ(levels->dataLevels.size(), 100u);
    for (int i = 1; i <= 100; ++i) {
        // Keys count from 1 and positions from 0: key "5" is at position 4 and is the first
        // SPECIAL level.
        const DataLevel& level = levels->dataLevels[static_cast<size_t>(i - 1)];
        EXPECT_EQ(level.keyPrefabLevel, std::to_string(i));
        EXPECT_EQ(level.levelType,
                  i % 5 == 0 ? TypeManager::LevelType::SPECIAL : TypeManager::LevelType::NORMAL);
        EXPECT_EQ(level.time, 0.0f);
    }
    EXPECT_FALSE(store.HasKey("cf_level"));  // reading the list never writes it

    EXPECT_FALSE(store.HasKey("game_configs"));
    // Unlike the level list, the configuration is saved by reading it: the key is absent before
    // this call and holds the default text after it.
    auto config = DataManager::gameConfigRemote();
    EXPECT_EQ(config->level_StartShowCollapse, 5);
    EXPECT_TRUE(config->activeModeRescue);
    EXPECT_EQ(store.GetString("game_configs"), kDefaultGameConfigs);
}

TEST_F(DataManagerTest, SavedTextsByteForByte) {
    EXPECT_EQ(DataManager::ToJson(GameConfigRemote{}), kDefaultGameConfigs);

    LevelConfigs two;
    two.dataLevels = {DataLevel("1", TypeManager::LevelType::NORMAL, 0.0f),
                      DataLevel("5", TypeManager::LevelType::SPECIAL, 12.5f)};
    DataManager::SetLevelConfigs(std::make_shared<LevelConfigs>(two));
    // Enums are saved as numbers, and a whole time keeps its decimal, so 0 becomes 0.0.
    EXPECT_EQ(store.GetString("cf_level"),
              "{\n"
              "  \"dataLevels\": [\n"
              "    {\n"
              "      \"keyPrefabLevel\": \"1\",\n"
              "      \"levelType\": 0,\n"
              "      \"time\": 0.0\n"
              "    },\n"
              "    {\n"
              "      \"keyPrefabLevel\": \"5\",\n"
              "      \"levelType\": 1,\n"
              "      \"time\": 12.5\n"
              "    }\n"
              "  ]\n"
              "}");

    // The constructor takes the item first, but the text starts with the status: VIP is saved as 2
    // and Bed as 8.
    EXPECT_EQ(DataManager::ToJson(DataSaveLevelRescue(TypeManager::ECutSceneItem::Bed,
                                                      TypeManager::EStatusElement::VIP)),
              "{\n  \"statusItem\": 2,\n  \"typeItem\": 8\n}");
    EXPECT_EQ(DataManager::ToJson(ConfigRewardPoint{}), "{\n  \"dataRewardPoints\": []\n}");
}

TEST_F(DataManagerTest, LevelListIsParsedOnceAndCached) {
    // The unknown field "extra" is ignored, and the whole number 3 is accepted as the time 3.0f.
    store.SetString("cf_level",
                    R"({"dataLevels": [{"keyPrefabLevel": "7", "levelType": 1, "time": 3}],
                        "extra": true})");
    auto first = DataManager::levelConfigs();
    ASSERT_EQ(first->dataLevels.size(), 1u);
    EXPECT_EQ(first->dataLevels[0], DataLevel("7", TypeManager::LevelType::SPECIAL, 3.0f));

    store.SetString("cf_level", R"({"dataLevels": []})");
    auto second = DataManager::levelConfigs();
    // Compares the pointers, so this is the very same record and not an equal copy.
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->dataLevels.size(), 1u);

    DataManager::ClearCaches();
    // An empty stored list is a valid one and is not replaced by the 100 default levels.
    EXPECT_TRUE(DataManager::levelConfigs()->dataLevels.empty());
}

TEST_F(DataManagerTest, UnreadableStoredRecordsFallBackAndStayStored) {
    // One text breaks off in the middle; the other is valid JSON, but an array where an object is
    // expected.
    const std::string badLevels = "{\"dataLevels\": [";
    const std::string badConfig = "[1, 2]";
    store.SetString("cf_level", badLevels);
    store.SetString("game_configs", badConfig);

    LogCapture log;
    EXPECT_EQ(DataManager::levelConfigs()->dataLevels.size(), 100u);
    EXPECT_EQ(DataManager::gameConfigRemote()->configTutorial, 1);
    // A second read must not warn again: the log below holds one line for each record.
    DataManager::gameConfigRemote();
    EXPECT_TRUE(log.ContainsSubstring("Saved \"cf_level\" cannot be read"));
    EXPECT_TRUE(log.ContainsSubstring("Saved \"game_configs\" cannot be read"));
    EXPECT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(store.GetString("cf_level"), badLevels);
    // Reading the configuration normally saves it. After a failed read it must not, or the
    // defaults would overwrite the stored text.
    EXPECT_EQ(store.GetString("game_configs"), badConfig);

    // An explicit write replaces the unreadable text.
    DataManager::SetGameConfigRemote(std::make_shared<GameConfigRemote>());
    EXPECT_EQ(store.GetString("game_configs"), kDefaultGameConfigs);
}

TEST_F(DataManagerTest, GameConfigChangesThroughTheSharedRecordPersistOnRead) {
    store.SetString("game_configs", R"({"configTutorial": 0, "activeModeRescue": "yes"})");
    auto config = DataManager::gameConfigRemote();
    EXPECT_EQ(config->configTutorial, 0);
    EXPECT_TRUE(config->activeModeRescue);  // wrong type: default kept
    // The caller shares the cached record, so this changes the cache directly. The next read
    // writes the cache to the store, and the read after ClearCaches proves it by parsing the
    // stored text again.
    config->level_ShowModeRescue = 9;
    DataManager::gameConfigRemote();

    DataManager::ClearCaches();
    EXPECT_EQ(DataManager::gameConfigRemote()->level_ShowModeRescue, 9);
}

TEST_F(DataManagerTest, WinAdvancesIndexAndUnlockFollows) {
    struct Case {
        int index, unlock, wantIndex, wantUnlock;
    };
    // With index 3 and unlock 7 only the index moves on. With both at 3 the new index 4 passes the
    // unlock, which is raised to 4 too.
    for (Case c : {Case{3, 7, 4, 7}, Case{3, 3, 4, 4}, Case{0, 0, 1, 1}}) {
        DataManager::SetIndexLevel_TK(c.index);
        DataManager::SetLevelUnlock_TK(c.unlock);
        DataManager::AdvanceAfterWin();
        EXPECT_EQ(DataManager::indexLevel_TK(), c.wantIndex);
        EXPECT_EQ(DataManager::levelUnlock_TK(), c.wantUnlock);
    }
    // Left by the last case, which went from 0 to 1; -1 would mean that nothing was stored under
    // the key.
    EXPECT_EQ(store.GetInt("keyIndexLevel_TK", -1), 1);
    EXPECT_EQ(store.GetInt("keyLevelUnlock_TK", -1), 1);

    store.SetInt("keyIndexLevel_TK", 42);  // no cache in between
    EXPECT_EQ(DataManager::indexLevel_TK(), 42);
}

TEST_F(DataManagerTest, StoredLevelIndexesAreClampedAndAWinCannotOverflow) {
    struct Case {
        int stored, want;
    };
    const int top = DataManager::kMaxLevelIndex;
    // Negative values become 0 and INT_MAX becomes the top index. 150 is kept, although the
    // default list has just 100 levels.
    for (Case c : {Case{-1, 0}, Case{INT_MIN, 0}, Case{INT_MAX, top}, Case{150, 150}}) {
        store.SetInt("keyIndexLevel_TK", c.stored);
        store.SetInt("keyLevelUnlock_TK", c.stored);
        EXPECT_EQ(DataManager::indexLevel_TK(), c.want) << c.stored;
        EXPECT_EQ(DataManager::levelUnlock_TK(), c.want) << c.stored;
        DataManager::AdvanceAfterWin();  // UBSan would catch an overflow here
        // A win at the top index leaves it there, while 150 becomes 151. The sum here needs
        // kMaxLevelIndex to be below INT_MAX, or the test itself would overflow.
        EXPECT_EQ(DataManager::indexLevel_TK(), std::min(c.want + 1, top)) << c.stored;
        EXPECT_EQ(DataManager::levelUnlock_TK(), DataManager::indexLevel_TK()) << c.stored;
    }
}

TEST_F(DataManagerTest, StoredFlagsAreClampedOnEveryRead) {
    struct Case {
        const char* key;
        int (*getter)();
        // False means the key is deleted first, so the getter has to give its default; value then
        // shows up only in the failure message.
        bool stored;
        int value;
        int want;
    };
    // Stored values end up as 0 or 1: -3 gives 0, while 5 and 7 give 1. With no key, the quest
    // progress flag is 1 and the other two are 0.
    const Case cases[] = {
        {"cf_banner_position", Config::ConfigBannerPosition, true, 5, 1},
        {"cf_banner_position", Config::ConfigBannerPosition, true, -3, 0},
        {"cf_banner_position", Config::ConfigBannerPosition, false, 0, 0},
        {"cf_banner_position", Config::ConfigBannerPosition, true, 1, 1},
        {"cf_show_quest_progress", Config::ConfigShowQuestProgress, false, 0, 1},
        {"cf_show_quest_progress", Config::ConfigShowQuestProgress, true, 0, 0},
        {"cf_show_screen_order", Config::ConfigShowScreenOrder, false, 0, 0},
        {"cf_show_screen_order", Config::ConfigShowScreenOrder, true, 7, 1},
    };
    for (const Case& c : cases) {
        if (c.stored) {
            store.SetInt(c.key, c.value);
        } else {
            store.DeleteKey(c.key);
        }
        EXPECT_EQ(c.getter(), c.want) << c.key << " " << c.value;
    }
}

// Needs no store, so it does without the fixture. The order of the steps counts as well as their
// amounts.
TEST(DataManagerTables, RewardProgressTables) {
    const std::vector<DataRewardPoint> rescue = {{RES_type::GOLD, 50},
                                                 {RES_type::GOLD, 100},
                                                 {RES_type::GOLD, 200},
                                                 {RES_type::GOLD, 400},
                                                 {RES_type::GOLD, 1000}};
    const std::vector<DataRewardPoint> torvik = {{RES_type::GOLD, 100},
                                                 {RES_type::GOLD, 150},
                                                 {RES_type::GOLD, 200},
                                                 {RES_type::GOLD, 250},
                                                 {RES_type::BACKGROUND, 0}};
    EXPECT_EQ(DataManager::dataRewardProgressRescue, rescue);
    EXPECT_EQ(DataManager::dataRewardProgressTorvik, torvik);
}
