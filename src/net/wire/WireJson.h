#pragma once
// Tolerant JSON reading and writing for the wire records shared by client and server.
//
// A record lists its members once:
//     template <class Self, class V> static void Fields(Self& self, V& v) {
//         v("loginName", self.loginName); ...
//     }
// Reading goes by member name: unknown members are ignored, missing ones keep their defaults, a
// member of the wrong type counts as missing. Nothing here throws. Writing keeps the listed order.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Torvik::Wire {

using Json = nlohmann::ordered_json;

struct FieldReader;
struct FieldWriter;
struct FieldDumper;

template <class T>
concept WireRecord = requires(T& t, FieldReader& r) {
    T::Fields(t, r);
};

// Bounds on what ParseJson accepts: the protocol nests a few levels and names few members, and a
// capped object keeps the ordered object's linear key search cheap.
inline constexpr int kMaxDepth = 64;
inline constexpr size_t kMaxMembers = 256;

// Nullopt for text that is not valid JSON or exceeds the bounds above (never throws). The bounds
// are checked first, in one linear pass, so the parse after it is linear too.
std::optional<Json> ParseJson(std::string_view text);
// indent < 0 gives compact text; invalid UTF-8 is replaced instead of throwing.
std::string DumpJson(const Json& json, int indent = -1);

// The text with the values of "password" and "confirmPassword" masked, for log lines. Works on any
// text, also on text that is not valid JSON or that carries JSON inside a string.
std::string MaskSecrets(std::string_view text);

// Each returns false (and leaves out untouched) when the value has the wrong type or range.
bool ReadValue(const Json& json, int32_t& out);
bool ReadValue(const Json& json, int64_t& out);
bool ReadValue(const Json& json, float& out);
bool ReadValue(const Json& json, double& out);
bool ReadValue(const Json& json, bool& out);
bool ReadValue(const Json& json, std::string& out);
bool ReadValue(const Json& json, Json& out);
template <WireRecord T>
bool ReadValue(const Json& json, T& out);
// Elements of the wrong type are skipped.
template <class T>
bool ReadValue(const Json& json, std::vector<T>& out);

Json WriteValue(int32_t value);
Json WriteValue(int64_t value);
// Floats go out as their shortest decimal form (0.3f as 0.3, not 0.30000001192092896).
Json WriteValue(float value);
Json WriteValue(double value);
Json WriteValue(bool value);
Json WriteValue(const std::string& value);
Json WriteValue(const Json& value);
template <WireRecord T>
Json WriteValue(const T& value);
template <class T>
Json WriteValue(const std::vector<T>& values);

struct FieldReader {
    const Json* object;
    template <class T>
    void operator()(const char* name, T& field) {
        auto it = object->find(name);
        if (it == object->end()) {
            return;
        }
        T value{};
        if (ReadValue(*it, value)) {
            field = std::move(value);
        }
    }
};

struct FieldWriter {
    Json* object;
    template <class T>
    void operator()(const char* name, const T& field) {
        (*object)[name] = WriteValue(field);
    }
};

// The compact text of a value as DumpJson(WriteValue(value)) gives it, appended to out without
// building the tree: what a server writes for every reply.
void DumpValue(std::string& out, int32_t value);
void DumpValue(std::string& out, int64_t value);
void DumpValue(std::string& out, float value);
void DumpValue(std::string& out, double value);
void DumpValue(std::string& out, bool value);
void DumpValue(std::string& out, const std::string& value);
void DumpValue(std::string& out, const Json& value);
template <WireRecord T>
void DumpValue(std::string& out, const T& value);
template <class T>
void DumpValue(std::string& out, const std::vector<T>& values);

struct FieldDumper {
    std::string* out;
    bool first = true;
    template <class T>
    void operator()(const char* name, const T& field) {
        out->append(first ? "\"" : ",\"");
        out->append(name);  // member names are plain identifiers
        out->append("\":");
        first = false;
        DumpValue(*out, field);
    }
};

template <WireRecord T>
void DumpValue(std::string& out, const T& value) {
    out.push_back('{');
    FieldDumper dumper{&out};
    T::Fields(value, dumper);
    out.push_back('}');
}

template <class T>
void DumpValue(std::string& out, const std::vector<T>& values) {
    out.push_back('[');
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            out.push_back(',');
        }
        DumpValue(out, values[i]);
    }
    out.push_back(']');
}

// DumpJson(WriteRecord(record)), byte for byte.
template <WireRecord T>
std::string DumpRecord(const T& record) {
    std::string out;
    out.reserve(512);
    DumpValue(out, record);
    return out;
}

template <WireRecord T>
bool ReadValue(const Json& json, T& out) {
    if (!json.is_object()) {
        return false;
    }
    FieldReader reader{&json};
    T::Fields(out, reader);
    return true;
}

template <class T>
bool ReadValue(const Json& json, std::vector<T>& out) {
    if (!json.is_array()) {
        return false;
    }
    out.clear();
    for (const Json& element : json) {
        T value{};
        if (ReadValue(element, value)) {
            out.push_back(std::move(value));
        }
    }
    return true;
}

template <WireRecord T>
Json WriteValue(const T& value) {
    Json object = Json::object();
    FieldWriter writer{&object};
    T::Fields(value, writer);
    return object;
}

template <class T>
Json WriteValue(const std::vector<T>& values) {
    Json array = Json::array();
    for (const T& value : values) {
        array.push_back(WriteValue(value));
    }
    return array;
}

// A record read from a value: all defaults when the value is not an object.
template <WireRecord T>
T ReadRecord(const Json& json) {
    T record{};
    ReadValue(json, record);
    return record;
}

// A record read from text: nullopt when the text is not a JSON object.
template <WireRecord T>
std::optional<T> ParseRecord(std::string_view text) {
    std::optional<Json> json = ParseJson(text);
    if (!json || !json->is_object()) {
        return std::nullopt;
    }
    return ReadRecord<T>(*json);
}

template <WireRecord T>
Json WriteRecord(const T& record) {
    return WriteValue(record);
}

// One member of an object, when present with the right type.
template <class T>
std::optional<T> ReadMember(const Json& object, const char* name) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    auto it = object.find(name);
    T value{};
    if (it == object.end() || !ReadValue(*it, value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace Torvik::Wire
