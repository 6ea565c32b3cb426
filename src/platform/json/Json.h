#pragma once
// Records to and from JSON, by member name.
//
// A record lists its fields once, in declaration order:
//
//     struct DataLevel {
//         std::string keyPrefabLevel;
//         float time = 0;
//         static constexpr auto JsonFields() {
//             return std::make_tuple(Engine::Json::Field("keyPrefabLevel",
//             &DataLevel::keyPrefabLevel),
//                                    Engine::Json::Field("time", &DataLevel::time));
//         }
//     };
//
// Field types: bool, integers, float, double, std::string, enumerations (as integers), records,
// std::vector and std::optional of any of these, and Json::Value (kept as it is).
//
// Reading never throws: unknown members are ignored, missing ones keep the record's defaults, and a
// member of the wrong type counts as missing. Writing leaves null members out and always gives
// floats a decimal point. Shared by the client and the server; depends on nothing of the engine.
#include <nlohmann/json.hpp>

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/Result.h"

namespace Engine::Json {

using Value = nlohmann::ordered_json;

template <class R, class M>
struct FieldDef {
    const char* name;
    M R::*member;
};

template <class R, class M>
constexpr FieldDef<R, M> Field(const char* name, M R::*member) {
    return {name, member};
}

template <class T>
concept Record = requires {
    T::JsonFields();
};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// The text of a number as the writer puts it: shortest round trip, always with a decimal point,
// fixed notation for everyday magnitudes.
std::string FormatDouble(double value);
// A float widened so that the double prints as the float's own shortest form (0.1f as 0.1).
double WidenFloat(float value);

// Text output: indent < 0 gives one line; otherwise one member or element per line, as
// nlohmann's pretty printer lays it out, with numbers formatted by FormatDouble.
std::string Dump(const Value& value, int indent = 2);

// Deepest nesting and largest object Parse accepts (an object's key search is linear).
inline constexpr int MaxDepth = 200;
inline constexpr size_t MaxMembers = 4096;

// Whether text keeps within a nesting depth and a member count per object, checked in one pass
// without recursion and without building anything, so that outside text can be refused before
// a parser spends time on it. Text that is not JSON may pass: the parser refuses it.
bool WithinShape(std::string_view text, int maxDepth, size_t maxMembers);

// The length of the well-formed UTF-8 sequence at text[i] (RFC 3629: no overlong forms, no
// surrogates, nothing past U+10FFFF), 0 when there is none.
size_t Utf8Length(std::string_view text, size_t i);

// Parses text into `out`; fails with the problem described.
Result<> Parse(std::string_view text, Value& out);

// ---- writing

template <class T>
Value ToValue(const T& v);

template <class R>
Value RecordToValue(const R& record) {
    Value obj = Value::object();
    std::apply(
        [&](const auto&... field) {
            auto put = [&](const auto& f) {
                Value member = ToValue(record.*(f.member));
                if (!member.is_null()) {
                    obj[f.name] = std::move(member);
                }
            };
            (put(field), ...);
        },
        R::JsonFields());
    return obj;
}

template <class T>
Value ToValue(const T& v) {
    if constexpr (std::is_same_v<T, Value>) {
        return v;
    } else if constexpr (std::is_same_v<T, bool>) {
        return Value(v);
    } else if constexpr (std::is_enum_v<T>) {
        return Value(static_cast<std::underlying_type_t<T>>(v));
    } else if constexpr (std::is_integral_v<T>) {
        return Value(v);
    } else if constexpr (std::is_same_v<T, float>) {
        return std::isfinite(v) ? Value(WidenFloat(v)) : Value();
    } else if constexpr (std::is_same_v<T, double>) {
        return std::isfinite(v) ? Value(v) : Value();
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return Value(std::string(std::string_view(v)));
    } else if constexpr (IsOptional<T>::value) {
        return v ? ToValue(*v) : Value();
    } else if constexpr (IsVector<T>::value) {
        Value arr = Value::array();
        for (const auto& e : v) {
            arr.push_back(ToValue(e));
        }
        return arr;
    } else if constexpr (Record<T>) {
        return RecordToValue(v);
    } else {
        static_assert(sizeof(T) == 0, "type has no JSON form");
    }
}

template <class T>
std::string Write(const T& v, int indent = 2) {
    return Dump(ToValue(v), indent);
}

// ---- reading

// Reads `j` into `out`. Returns false, leaving `out` as it was, when `j` has the wrong type; the
// members of a record are read one by one under the same rule.
template <class T>
bool FromValue(const Value& j, T& out);

template <class R>
bool RecordFromValue(const Value& j, R& record) {
    if (!j.is_object()) {
        return false;
    }
    std::apply(
        [&](const auto&... field) {
            auto take = [&](const auto& f) {
                auto it = j.find(f.name);
                if (it == j.end()) {
                    return;
                }
                auto value = record.*(f.member);  // a copy, so a wrong type changes nothing
                if (FromValue(*it, value)) {
                    record.*(f.member) = std::move(value);
                }
            };
            (take(field), ...);
        },
        R::JsonFields());
    return true;
}

template <class I>
bool IntegerFromValue(const Value& j, I& out) {
    if (j.is_number_unsigned()) {
        auto v = j.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
            return false;
        }
        out = static_cast<I>(v);
        return true;
    }
    if (j.is_number_integer()) {
        auto v = j.get<std::int64_t>();
        if constexpr (std::is_unsigned_v<I>) {
            if (v < 0 || static_cast<std::uint64_t>(v) > std::numeric_limits<I>::max()) {
                return false;
            }
        } else {
            if (v < std::numeric_limits<I>::min() || v > std::numeric_limits<I>::max()) {
                return false;
            }
        }
        out = static_cast<I>(v);
        return true;
    }
    return false;
}

template <class T>
bool FromValue(const Value& j, T& out) {
    if constexpr (std::is_same_v<T, Value>) {
        out = j;
        return true;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean()) {
            return false;
        }
        out = j.get<bool>();
        return true;
    } else if constexpr (std::is_enum_v<T>) {
        std::underlying_type_t<T> raw{};
        if (!IntegerFromValue(j, raw)) {
            return false;
        }
        out = static_cast<T>(raw);
        return true;
    } else if constexpr (std::is_integral_v<T>) {
        return IntegerFromValue(j, out);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!j.is_number()) {
            return false;
        }
        double v = j.get<double>();
        if (std::isfinite(v) && std::abs(v) > static_cast<double>(std::numeric_limits<T>::max())) {
            return false;
        }
        out = static_cast<T>(v);
        return true;
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!j.is_string()) {
            return false;
        }
        out = j.get<std::string>();
        return true;
    } else if constexpr (IsOptional<T>::value) {
        if (j.is_null()) {
            out.reset();
            return true;
        }
        typename T::value_type inner = out ? *out : typename T::value_type{};
        if (!FromValue(j, inner)) {
            return false;
        }
        out = std::move(inner);
        return true;
    } else if constexpr (IsVector<T>::value) {
        if (!j.is_array()) {
            return false;
        }
        T items;
        items.reserve(j.size());
        for (const Value& e : j) {
            typename T::value_type item{};
            if (!FromValue(e, item)) {
                return false;  // one bad element spoils the list: keep the old one whole
            }
            items.push_back(std::move(item));
        }
        out = std::move(items);
        return true;
    } else if constexpr (Record<T>) {
        return RecordFromValue(j, out);
    } else {
        static_assert(sizeof(T) == 0, "type has no JSON form");
    }
}

// Name of the JSON kind a C++ type expects, for error texts.
template <class T>
constexpr const char* KindName() {
    if constexpr (IsVector<T>::value) {
        return "an array";
    } else if constexpr (Record<T>) {
        return "an object";
    } else if constexpr (std::is_same_v<T, std::string>) {
        return "a string";
    } else if constexpr (std::is_same_v<T, bool>) {
        return "a boolean";
    } else {
        return "a number";
    }
}

// Parses text into `out`. Fails when the text is not JSON or its top level has the wrong kind;
// then `out` is unchanged.
template <class T>
Result<> Read(std::string_view text, T& out) {
    Value j;
    if (Result<> parsed = Parse(text, j); !parsed) {
        return parsed;
    }
    if (!FromValue(j, out)) {
        return Result<>::Fail(std::string("expected ") + KindName<T>() + " at the top level");
    }
    return Result<>::Ok();
}

}  // namespace Engine::Json
