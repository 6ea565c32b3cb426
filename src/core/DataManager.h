#pragma once
// The game progress that survives a restart, all of it in the settings store:
//
//   indexLevel_TK()   / SetIndexLevel_TK(v)    "keyIndexLevel_TK", current level (zero-based)
//   levelUnlock_TK()  / SetLevelUnlock_TK(v)   "keyLevelUnlock_TK", highest level the player may
//   pick levelConfigs()    / SetLevelConfigs(v)     "cf_level", the level list (JSON)
//   gameConfigRemote()/ SetGameConfigRemote(v) "game_configs", the game configuration (JSON)
//
// The integers are read from and written to the store on every call. The two records are parsed
// once and cached; callers share the cached record. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "core/DataLevel.h"
#include "core/GameConfigRemote.h"
#include "core/RewardPoint.h"
#include "platform/json/Json.h"

namespace Torvik {

class DataManager {
public:
    static constexpr const char* keyIndexLevel_TK = "keyIndexLevel_TK";
    static constexpr const char* keyLevelUnlock_TK = "keyLevelUnlock_TK";
    // Past the end of the list levels start over, so an index may exceed it; this bound only
    // keeps the arithmetic safe.
    static constexpr int kMaxLevelIndex = 1'000'000;

    static int indexLevel_TK();
    static void SetIndexLevel_TK(int value);
    static int levelUnlock_TK();
    static void SetLevelUnlock_TK(int value);

    // A won level: the index moves on by one and the unlock follows it when it was behind.
    static void AdvanceAfterWin();

    // The level list; built-in when nothing (or nothing readable) is stored. Reading never
    // writes the store.
    static std::shared_ptr<LevelConfigs> levelConfigs();
    static void SetLevelConfigs(std::shared_ptr<LevelConfigs> value);

    // The game configuration; every read saves the cached record, so changes made through the
    // shared record persist. A stored text that could not be read is left as it is.
    static std::shared_ptr<GameConfigRemote> gameConfigRemote();
    static void SetGameConfigRemote(std::shared_ptr<GameConfigRemote> value);

    // The saved form of a record: indented by two spaces, nulls left out, enums as integers.
    template <class T>
    static std::string ToJson(const T& record) {
        return Engine::Json::Write(record);
    }

    static const std::vector<DataRewardPoint> dataRewardProgressRescue;
    static const std::vector<DataRewardPoint> dataRewardProgressTorvik;

    // Forgets both cached records, so the next reads go to the store again (a new data
    // directory, or a test starting fresh).
    static void ClearCaches();
};

}  // namespace Torvik
