#pragma once
// Enumerations shared by the level data, the puzzle and the ads. Their integer values are what the
// saved records hold; ECutSceneItem is also stored by member name.
#include <cstdint>
#include <optional>
#include <string_view>

namespace Torvik {

struct TypeManager {
    enum class LevelType : int32_t { NORMAL = 0, SPECIAL = 1, TIME_COUNT = 2 };
    enum class MiniGameType : int32_t { Torvik = 0, Rescue = 1 };
    enum class GameState : int32_t { Ready = 0, Playing = 1, Win = 2, Lose = 3 };
    enum class ECutSceneItem : int32_t {
        None = 0,
        Door = 1,
        Heater = 2,
        Window = 3,
        Ceiling = 4,
        Food4Human = 5,
        Food4Cat = 6,
        DrinkingWater = 7,
        Bed = 8,
        Blankets = 9,
        Clothes = 10,
        Wall = 11,
        Floor = 12,
    };
    enum class EStatusElement : int32_t { DAMAGED = 0, NORMAL = 1, VIP = 2 };
};

enum class RES_type : int32_t {
    GOLD = 0,
    CRYSTAL = 1,
    HEART = 2,
    SUGGEST = 3,
    BACKGROUND = 4,
    PLANK = 5,
    NAIL = 6,
    SCREWDRIVE = 7,
    BOMB = 8,
};

enum class AD_BANNER_POS : int32_t { TOP = 0, BOTTOM = 1 };

// Member names, exact and case-sensitive; "" for a value outside the enumeration.
std::string_view ToString(TypeManager::ECutSceneItem item);
std::string_view ToString(RES_type type);
std::string_view ToString(AD_BANNER_POS position);

std::optional<TypeManager::ECutSceneItem> ParseECutSceneItem(std::string_view name);
std::optional<RES_type> ParseRES_type(std::string_view name);
std::optional<AD_BANNER_POS> ParseAD_BANNER_POS(std::string_view name);

}  // namespace Torvik
