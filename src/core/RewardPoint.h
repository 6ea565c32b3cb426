/*
 * A reward track is an ordered list of steps, each pairing a resource type with an amount. Both
 * records list their members in JsonFields, which ties a JSON key to a member pointer, so renaming
 * a key there changes the stored format.
 */
#pragma once
// Steps of a reward-progress track.
#include <tuple>
#include <vector>

#include "core/TypeManager.h"
#include "platform/json/Json.h"

namespace Torvik {

struct DataRewardPoint {
    RES_type typeReward = RES_type::GOLD;
    int value = 0;

    DataRewardPoint() = default;
    DataRewardPoint(RES_type typeReward, int value) : typeReward(typeReward), value(value) {}

    // Memberwise: two steps are equal when type and amount both match.
    bool operator==(const DataRewardPoint&) const = default;

    static constexpr auto JsonFields() {
        using Engine::Json::Field;
        return std::make_tuple(Field("typeReward", &DataRewardPoint::typeReward),
                               Field("value", &DataRewardPoint::value));
    }
};

struct ConfigRewardPoint {
    std::vector<DataRewardPoint> dataRewardPoints;

    static constexpr auto JsonFields() {
        return std::make_tuple(
            Engine::Json::Field("dataRewardPoints", &ConfigRewardPoint::dataRewardPoints));
    }
};

}  // namespace Torvik
