#include "core/DataManager.h"

#include <algorithm>

#include "core/Config.h"
#include "platform/log/Log.h"
#include "platform/settings/SettingsStore.h"

namespace Torvik {
namespace {

struct Caches {
    std::shared_ptr<LevelConfigs> levelConfigs;
    std::shared_ptr<GameConfigRemote> gameConfigRemote;
    // The stored "game_configs" could not be read: keep it for inspection instead of saving over
    // it.
    bool keepStoredGameConfigs = false;
};

Caches& State() {
    static Caches caches;
    return caches;
}

Engine::SettingsStore& Store() {
    return Engine::SettingsStore::Get();
}

// Reads the record stored under key, with the JSON of a default record as the store's default.
// Returns false when the stored text was unreadable; `out` then stays the default record.
template <class T>
bool LoadStored(const char* key, T& out) {
    std::string text = Store().GetString(key, DataManager::ToJson(out));
    T parsed;
    if (const Engine::Result<> read = Engine::Json::Read(text, parsed); !read) {
        Engine::Log::Error("Saved \"{0}\" cannot be read ({1}); using the built-in default", key,
                           read.error);
        return false;
    }
    out = std::move(parsed);
    return true;
}

}  // namespace

const std::vector<DataRewardPoint> DataManager::dataRewardProgressRescue = {
    {RES_type::GOLD, 50},  {RES_type::GOLD, 100},  {RES_type::GOLD, 200},
    {RES_type::GOLD, 400}, {RES_type::GOLD, 1000},
};

const std::vector<DataRewardPoint> DataManager::dataRewardProgressTorvik = {
    {RES_type::GOLD, 100}, {RES_type::GOLD, 150},     {RES_type::GOLD, 200},
    {RES_type::GOLD, 250}, {RES_type::BACKGROUND, 0},
};

namespace {
// Stored values from an older build or an edited file are pulled into range: a negative index
// would wrap to the end of the list, and the largest one would overflow when a win adds one.
int ClampLevel(int stored) {
    return std::clamp(stored, 0, DataManager::kMaxLevelIndex);
}
}  // namespace

int DataManager::indexLevel_TK() {
    return ClampLevel(Store().GetInt(keyIndexLevel_TK, 0));
}
void DataManager::SetIndexLevel_TK(int value) {
    Store().SetInt(keyIndexLevel_TK, value);
}
int DataManager::levelUnlock_TK() {
    return ClampLevel(Store().GetInt(keyLevelUnlock_TK, 0));
}
void DataManager::SetLevelUnlock_TK(int value) {
    Store().SetInt(keyLevelUnlock_TK, value);
}

void DataManager::AdvanceAfterWin() {
    const int next = std::min(indexLevel_TK() + 1, kMaxLevelIndex);
    // One transaction: a kill in between cannot leave the unlock behind the index.
    Store().SetInts(
        {{keyIndexLevel_TK, next}, {keyLevelUnlock_TK, std::max(levelUnlock_TK(), next)}});
}

std::shared_ptr<LevelConfigs> DataManager::levelConfigs() {
    Caches& s = State();
    if (!s.levelConfigs) {
        auto configs = std::make_shared<LevelConfigs>();
        LoadStored(Config::KeyRemoteConfig::configLevel, *configs);
        s.levelConfigs = std::move(configs);
    }
    return s.levelConfigs;
}

void DataManager::SetLevelConfigs(std::shared_ptr<LevelConfigs> value) {
    if (!value) {
        value = std::make_shared<LevelConfigs>();
    }
    State().levelConfigs = value;
    Store().SetString(Config::KeyRemoteConfig::configLevel, ToJson(*value));
}

std::shared_ptr<GameConfigRemote> DataManager::gameConfigRemote() {
    Caches& s = State();
    const char* key = Config::KeyRemoteConfig::gameConfigs;
    if (!s.gameConfigRemote) {
        auto config = std::make_shared<GameConfigRemote>();
        s.keepStoredGameConfigs = !LoadStored(key, *config);
        s.gameConfigRemote = std::move(config);
    }
    if (!s.keepStoredGameConfigs) {
        // Saving is a durable write; skip it when the store already holds this very text.
        std::string text = ToJson(*s.gameConfigRemote);
        if (!Store().HasKey(key) || Store().GetString(key) != text) {
            Store().SetString(key, text);
        }
    }
    return s.gameConfigRemote;
}

void DataManager::SetGameConfigRemote(std::shared_ptr<GameConfigRemote> value) {
    if (!value) {
        value = std::make_shared<GameConfigRemote>();
    }
    Caches& s = State();
    s.gameConfigRemote = value;
    s.keepStoredGameConfigs = false;
    Store().SetString(Config::KeyRemoteConfig::gameConfigs, ToJson(*value));
}

void DataManager::ClearCaches() {
    State() = Caches{};
}

}  // namespace Torvik
