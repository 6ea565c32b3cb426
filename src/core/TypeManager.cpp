/*
 * Converts enum values to member names and back through one table per enum, in which a name's
 * index is its value. Both directions read the same table, so a name from ToString parses back to
 * the value it came from. A new enum member needs its name at the matching index, or the later
 * names shift.
 */
#include "core/TypeManager.h"

#include <array>
#include <utility>

namespace Torvik {
namespace {

using Item = TypeManager::ECutSceneItem;

// Names in value order, values 0..N-1.
constexpr std::array<std::string_view, 13> kCutSceneItemNames = {
    "None",          "Door", "Heater",   "Window",  "Ceiling", "Food4Human", "Food4Cat",
    "DrinkingWater", "Bed",  "Blankets", "Clothes", "Wall",    "Floor"};
constexpr std::array<std::string_view, 9> kResTypeNames = {
    "GOLD", "CRYSTAL", "HEART", "SUGGEST", "BACKGROUND", "PLANK", "NAIL", "SCREWDRIVE", "BOMB"};
constexpr std::array<std::string_view, 2> kBannerPosNames = {"TOP", "BOTTOM"};

template <class E, size_t N>
std::string_view NameOf(const std::array<std::string_view, N>& names, E value) {
    // The sign is tested before the cast to size_t. For RES_type, 8 gives "BOMB", while -1 and 9
    // give an empty view.
    auto i = static_cast<int32_t>(value);
    return i >= 0 && static_cast<size_t>(i) < N ? names[static_cast<size_t>(i)]
                                                : std::string_view();
}

template <class E, size_t N>
std::optional<E> ValueOf(const std::array<std::string_view, N>& names, std::string_view name) {
    // Exact match by linear scan: "NAIL" stops at i = 6, "nail" falls through to nullopt.
    for (size_t i = 0; i < N; ++i) {
        if (names[i] == name) {
            return static_cast<E>(i);
        }
    }
    return std::nullopt;
}

}  // namespace

std::string_view ToString(Item item) {
    return NameOf(kCutSceneItemNames, item);
}
std::string_view ToString(RES_type type) {
    return NameOf(kResTypeNames, type);
}
std::string_view ToString(AD_BANNER_POS position) {
    return NameOf(kBannerPosNames, position);
}

std::optional<Item> ParseECutSceneItem(std::string_view name) {
    return ValueOf<Item>(kCutSceneItemNames, name);
}
std::optional<RES_type> ParseRES_type(std::string_view name) {
    return ValueOf<RES_type>(kResTypeNames, name);
}
std::optional<AD_BANNER_POS> ParseAD_BANNER_POS(std::string_view name) {
    return ValueOf<AD_BANNER_POS>(kBannerPosNames, name);
}

}  // namespace Torvik
