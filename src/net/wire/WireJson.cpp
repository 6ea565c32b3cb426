/*
 * Turns text into JSON values and back, converts single values with type and range checks, and
 * masks passwords for logs. The record templates of the header walk a member list and call the
 * ReadValue, WriteValue or DumpValue overload for each member. Failure is reported by false or
 * nullopt, so one bad member does not stop the rest of a record. DumpValue must produce the same
 * bytes as WriteValue followed by DumpJson. Masking works on raw text, except where unicode
 * escapes call for a parse first.
 */
#include "net/wire/WireJson.h"

#include <fmt/format.h>

#include "platform/json/Json.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>

namespace Torvik::Wire {

std::optional<Json> ParseJson(std::string_view text) {
    if (!Engine::Json::WithinShape(text, kMaxDepth, kMaxMembers)) {
        return std::nullopt;
    }
    // The last argument turns exceptions off: bad text yields a discarded value, which is tested
    // next.
    Json json = Json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded()) {
        return std::nullopt;
    }
    return json;
}

std::string DumpJson(const Json& json, int indent) {
    return json.dump(indent, ' ', false, Json::error_handler_t::replace);
}

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Number of backslashes directly before position pos.
size_t BackslashesBefore(std::string_view text, size_t pos) {
    size_t n = 0;
    // n is both the count and the distance walked back, and pos > n stops at the start of the
    // text. For a quote preceded by two backslashes the result is 2.
    while (pos > n && text[pos - n - 1] == '\\') {
        ++n;
    }
    return n;
}

// End (exclusive) of the value that starts at pos, or npos when the text ends first. An escaped
// value (JSON inside a JSON string) ends at the first quote escaped exactly once.
size_t ValueEnd(std::string_view text, size_t pos, bool escaped) {
    bool quoted = escaped ? text.compare(pos, 2, "\\\"") == 0 : text[pos] == '"';
    if (!quoted) {
        size_t end = pos;
        // A bare value such as 12 or true runs to a separator, a closing bracket or white space.
        // Inside an escaped string a backslash ends it too, since it begins the next escape.
        while (end < text.size() && text[end] != ',' && text[end] != '}' && text[end] != ']' &&
               !IsSpace(text[end]) && !(escaped && text[end] == '\\')) {
            ++end;
        }
        return end;
    }
    size_t start = pos + (escaped ? 2 : 1);
    for (size_t i = start; i < text.size(); ++i) {
        if (text[i] != '"') {
            continue;
        }
        size_t slashes = BackslashesBefore(text, i);
        // In plain JSON an even run of backslashes leaves the quote unescaped, so it closes the
        // value: one backslash means a quote inside the value, two mean a literal backslash and
        // then the end. In escaped JSON the closing quote carries one backslash, while a quote
        // inside the value carries three.
        if ((!escaped && slashes % 2 == 0) || (escaped && slashes == 1)) {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

}  // namespace

namespace {

bool IsSecretKey(std::string_view key) {
    return key == "password" || key == "confirmPassword";
}

// Masks secret members of a parsed value, walking it with a stack (no recursion on its depth).
void MaskParsed(Json& root) {
    // The pointers stay valid because the walk replaces values in place and never adds or removes
    // members.
    std::vector<Json*> pending{&root};
    while (!pending.empty()) {
        Json* value = pending.back();
        pending.pop_back();
        if (value->is_object()) {
            for (auto& [key, member] : value->items()) {
                // A secret is overwritten whatever its type and is not pushed, so nothing below it
                // is visited.
                if (IsSecretKey(key)) {
                    member = "***";
                } else {
                    pending.push_back(&member);
                }
            }
        } else if (value->is_array()) {
            for (Json& element : *value) {
                pending.push_back(&element);
            }
        }
    }
}

std::string MaskLiteral(std::string_view text);

}  // namespace

std::string MaskSecrets(std::string_view text) {
    // A name spelt with escapes ("pass\u0077ord") is the same member once parsed: such text is
    // masked by what it means, not by how it is written.
    if (text.find("\\u") != std::string_view::npos) {
        // Text that does not parse falls through to the literal scan, so broken input is still
        // masked.
        if (std::optional<Json> parsed = ParseJson(text)) {
            MaskParsed(*parsed);
            return DumpJson(*parsed);
        }
    }
    return MaskLiteral(text);
}

namespace {

std::string MaskLiteral(std::string_view text) {
    static constexpr std::string_view kKeys[] = {"password", "confirmPassword"};
    static constexpr std::string_view kMask = "***";
    std::string out;
    out.reserve(text.size());
    // Everything before copied is already in out, while pos is where the search for the next quote
    // resumes. With {"password":"ab","x":1} the text up to the colon is copied, the mask is added,
    // and copying resumes at the comma.
    size_t copied = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t quote = text.find('"', pos);
        if (quote == std::string_view::npos) {
            break;
        }
        pos = quote + 1;
        // An odd run of backslashes means the quote is itself escaped, so the key belongs to JSON
        // held inside a string and its closing quote must be escaped as well.
        bool escaped = BackslashesBefore(text, quote) % 2 == 1;
        std::string_view matched;
        for (std::string_view key : kKeys) {
            if (text.compare(quote + 1, key.size(), key) == 0) {
                matched = key;
            }
        }
        if (matched.empty()) {
            continue;
        }
        size_t after = quote + 1 + matched.size();
        std::string_view close = escaped ? "\\\"" : "\"";
        // The comparison above matches only a prefix; requiring the closing quote here rejects
        // longer names such as "passwords".
        if (text.compare(after, close.size(), close) != 0) {
            continue;
        }
        size_t colon = after + close.size();
        while (colon < text.size() && IsSpace(text[colon])) {
            ++colon;
        }
        if (colon >= text.size() || text[colon] != ':') {
            continue;
        }
        size_t value = colon + 1;
        while (value < text.size() && IsSpace(text[value])) {
            ++value;
        }
        if (value >= text.size()) {
            break;
        }
        size_t end = ValueEnd(text, value, escaped);
        // Nothing stands between the colon and the next separator, so there is nothing to mask.
        if (end == value) {
            continue;
        }
        // The value's own quotes are dropped and written anew in the same escaping, so a bare 12
        // also becomes a quoted mask and the surrounding string stays well formed.
        out.append(text.substr(copied, value - copied));
        out.append(close);
        out.append(kMask);
        out.append(close);
        if (end == std::string_view::npos) {
            // An unterminated value hides everything after it.
            return out;
        }
        copied = end;
        // Resuming after the value keeps quotes inside it from being taken for keys.
        pos = end;
    }
    out.append(text.substr(copied));
    return out;
}

}  // namespace

namespace {

template <class I>
bool ReadInteger(const Json& json, I& out) {
    // Unsigned values come first because the library also counts them as integers, and reading one
    // above the int64_t maximum as signed would wrap. For int32_t, 3000000000 exceeds 2147483647
    // and is refused.
    if (json.is_number_unsigned()) {
        auto v = json.get<uint64_t>();
        if (v > static_cast<uint64_t>(std::numeric_limits<I>::max())) {
            return false;
        }
        out = static_cast<I>(v);
        return true;
    }
    // Negative numbers arrive here. A number with a fraction or exponent, even 3.0, is a float to
    // the library and is refused.
    if (json.is_number_integer()) {
        auto v = json.get<int64_t>();
        if (v < std::numeric_limits<I>::min() || v > std::numeric_limits<I>::max()) {
            return false;
        }
        out = static_cast<I>(v);
        return true;
    }
    return false;
}

}  // namespace

bool ReadValue(const Json& json, int32_t& out) {
    return ReadInteger(json, out);
}
bool ReadValue(const Json& json, int64_t& out) {
    return ReadInteger(json, out);
}

bool ReadValue(const Json& json, double& out) {
    // Integers are accepted too, so a balance sent as 5 reads as 5.0.
    if (!json.is_number()) {
        return false;
    }
    double v = json.get<double>();
    if (!std::isfinite(v)) {
        return false;
    }
    out = v;
    return true;
}

bool ReadValue(const Json& json, float& out) {
    double v = 0;
    // The range is checked before narrowing, because converting an out-of-range double to float is
    // undefined. For example, 1e39 is refused.
    if (!ReadValue(json, v) || std::fabs(v) > std::numeric_limits<float>::max()) {
        return false;
    }
    out = static_cast<float>(v);
    return true;
}

bool ReadValue(const Json& json, bool& out) {
    if (!json.is_boolean()) {
        return false;
    }
    out = json.get<bool>();
    return true;
}

bool ReadValue(const Json& json, std::string& out) {
    if (!json.is_string()) {
        return false;
    }
    out = json.get<std::string>();
    return true;
}

// Accepts every value, null included, which lets a payload be kept raw.
bool ReadValue(const Json& json, Json& out) {
    out = json;
    return true;
}

Json WriteValue(int32_t value) {
    return value;
}
Json WriteValue(int64_t value) {
    return value;
}

Json WriteValue(float value) {
    // JSON has no NaN or infinity, so these go out as zero and the member stays a number.
    if (!std::isfinite(value)) {
        return 0.0;
    }
    // fmt prints a float's shortest round-trip digits; read back as double they stay short.
    std::string digits = fmt::format("{}", value);
    return std::strtod(digits.c_str(), nullptr);
}

Json WriteValue(double value) {
    return std::isfinite(value) ? value : 0.0;
}
Json WriteValue(bool value) {
    return value;
}
Json WriteValue(const std::string& value) {
    return value;
}
Json WriteValue(const Json& value) {
    return value;
}

void DumpValue(std::string& out, int32_t value) {
    fmt::format_to(std::back_inserter(out), "{}", value);
}

void DumpValue(std::string& out, int64_t value) {
    fmt::format_to(std::back_inserter(out), "{}", value);
}

void DumpValue(std::string& out, float value) {
    // Going through WriteValue keeps the digits identical to those of the tree path.
    out += DumpJson(WriteValue(value));
}

void DumpValue(std::string& out, double value) {
    out += DumpJson(WriteValue(value));
}

void DumpValue(std::string& out, bool value) {
    out += value ? "true" : "false";
}

void DumpValue(std::string& out, const std::string& value) {
    // Plain text and well-formed UTF-8 go out as they are; anything the tree's writer escapes or
    // replaces is left to it.
    for (size_t i = 0; i < value.size();) {
        const auto c = static_cast<unsigned char>(value[i]);
        if (c >= 0x80) {
            const size_t n = Engine::Json::Utf8Length(value, i);
            // Zero marks a malformed sequence; otherwise n is its length and the loop jumps over
            // it whole. Nothing has been appended to out yet, so handing the entire string to
            // DumpJson cannot duplicate text.
            if (n == 0) {
                out += DumpJson(value);
                return;
            }
            i += n;
        } else if (c < 0x20 || c == '"' || c == '\\') {
            out += DumpJson(value);
            return;
        } else {
            ++i;
        }
    }
    out.push_back('"');
    out += value;
    out.push_back('"');
}

void DumpValue(std::string& out, const Json& value) {
    out += DumpJson(value);
}

}  // namespace Torvik::Wire
