/*
 * Two nested value records with field tables for JSON: the inner one identifies a resource, the
 * outer one adds how much of it.
 */
#pragma once
// A typed resource and an amount of it.
#include <tuple>

#include "core/TypeManager.h"
#include "platform/json/Json.h"

namespace Torvik {

struct DataTypeResource {
    RES_type type = RES_type::GOLD;
    int id = 0;

    DataTypeResource() = default;
    DataTypeResource(RES_type type, int id) : type(type), id(id) {}

    static constexpr auto JsonFields() {
        using Engine::Json::Field;
        // DataManager::ToJson writes enums as integers, so renumbering RES_type would change the
        // meaning of text already written.
        return std::make_tuple(Field("type", &DataTypeResource::type),
                               Field("id", &DataTypeResource::id));
    }
};

struct DataResource {
    // A default-constructed record is therefore GOLD with id 0 and amount 0.
    DataTypeResource dataTypeResource;
    int amount = 0;

    static constexpr auto JsonFields() {
        using Engine::Json::Field;
        return std::make_tuple(Field("dataTypeResource", &DataResource::dataTypeResource),
                               Field("amount", &DataResource::amount));
    }
};

}  // namespace Torvik
