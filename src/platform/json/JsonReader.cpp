/*
 * Turns JSON text into a nlohmann value by recursive descent, in one forward pass over a borrowed
 * view. The static entry point makes a reader for the call, and its methods share the byte
 * position `at` and the first failure message. Value looks at one character and hands over to the
 * method for that kind; Object and Array call back into Value for what they hold. A false result
 * travels straight up, so nothing more is parsed after a failure. Whitespace is skipped before
 * Value is called, not by it.
 */
#include "platform/json/JsonReader.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/json/Json.h"

namespace Engine {

using json = nlohmann::json;

// `error` is written only on failure. The text need only live for this call, since strings are
// copied into `out`. Byte positions in messages count from the start of `text`, a skipped
// byte-order mark included.
bool JsonReader::Read(std::string_view text, json& out, std::string& error, int maxDepth) {
    JsonReader reader(text, maxDepth);
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        reader.at = 3;  // a byte-order mark, as nlohmann skips it
    }
    reader.SkipSpace();
    bool ok = reader.Value(out, 0);
    if (ok) {
        reader.SkipSpace();
        // nlohmann takes a NUL byte for the end of the text.
        ok = reader.at == text.size() || text[reader.at] == '\0' ||
             reader.Fail("text after the value");
    }
    if (!ok) {
        error = std::move(reader.failure);
    }
    return ok;
}

// The result is false in every case, so callers can return it directly or end a chain of
// conditions with it. The first message wins.
bool JsonReader::Fail(std::string_view what) {
    if (failure.empty()) {
        failure = fmt::format("{} at byte {}", what, at);
    }
    return false;
}

void JsonReader::SkipSpace() {
    // Content files are mostly indentation: long runs of spaces go eight bytes at a time.
    constexpr uint64_t kEightSpaces = 0x2020202020202020u;
    // The eight-byte test comes round again after each single step: a newline and twelve spaces
    // before a quote take one single step, one of eight and four single ones.
    while (at < text.size()) {
        if (text.size() - at >= 8) {
            uint64_t word;
            std::memcpy(&word, text.data() + at, 8);
            if (word == kEightSpaces) {
                at += 8;
                continue;
            }
        }
        const char c = text[at];
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
            return;
        }
        ++at;
    }
}

// Expects `at` on the first character of the value. `depth` counts the containers already open
// around it.
bool JsonReader::Value(json& out, int depth) {
    if (at >= text.size()) {
        return Fail("a value expected");
    }
    switch (text[at]) {
        case '{':
            return Object(out, depth + 1);
        case '[':
            return Array(out, depth + 1);
        case '"': {
            std::string s;
            if (!String(s)) {
                return false;
            }
            out = std::move(s);
            return true;
        }
        case 't':
            out = true;
            return Literal("true");
        case 'f':
            out = false;
            return Literal("false");
        case 'n':
            out = nullptr;
            return Literal("null");
        // Characters that start no value land here too: the ']' in "[1,]" is reported by Number as
        // "a value expected".
        default:
            return Number(out);
    }
}

// Compares a prefix only. "truex" passes here and is refused at the 'x' by Separator or by the end
// check in Read.
bool JsonReader::Literal(std::string_view word) {
    if (text.substr(at, word.size()) != word) {
        return Fail("an unknown word");
    }
    at += word.size();
    return true;
}

bool JsonReader::Object(json& out, int depth) {
    bool empty = false;
    out = json::object();
    // One return serves two cases: a failed Open leaves `empty` false, and an empty container sets
    // it to true.
    if (!Open('}', depth, empty) || empty) {
        return empty;
    }
    json::object_t& members = out.get_ref<json::object_t&>();
    std::string key;
    // A ',' obliges another round, so the '}' in {"a":1,} fails as a missing member name.
    for (bool more = true; more;) {
        if (at >= text.size() || text[at] != '"') {
            return Fail("a member name expected");
        }
        // String appends, and the key may have been moved from in the last round, so it must be
        // cleared first.
        key.clear();
        if (!String(key)) {
            return false;
        }
        SkipSpace();
        if (at >= text.size() || text[at] != ':') {
            return Fail("':' expected");
        }
        ++at;
        SkipSpace();
        // A repeated name keeps its last value, as nlohmann does.
        json& slot = members.try_emplace(members.end(), std::move(key))->second;
        if (!Value(slot, depth) || !Separator('}', more)) {
            return false;
        }
    }
    return true;
}

bool JsonReader::Array(json& out, int depth) {
    bool empty = false;
    out = json::array();
    if (!Open(']', depth, empty) || empty) {
        return empty;
    }
    json::array_t& items = out.get_ref<json::array_t&>();
    for (bool more = true; more;) {
        // The new null item is filled in place. Its reference stays valid because nested calls add
        // to their own containers, not to this one.
        if (!Value(items.emplace_back(), depth) || !Separator(']', more)) {
            return false;
        }
    }
    return true;
}

// Past an opening bracket, bounded in depth; `empty` when `close` follows at once (and is passed).
bool JsonReader::Open(char close, int depth, bool& empty) {
    // Checked before going deeper, which bounds the recursion. With a maxDepth of 2, "[[1]]" is
    // read and "[[[1]]]" fails at byte 2, the third bracket.
    if (depth > maxDepth) {
        return Fail("nested too deep");
    }
    ++at;
    SkipSpace();
    empty = at < text.size() && text[at] == close;
    at += empty ? 1 : 0;
    return true;
}

// After a member or an item: `more` at a ',', not at `close`; anything else fails.
bool JsonReader::Separator(char close, bool& more) {
    SkipSpace();
    if (at < text.size() && (text[at] == ',' || text[at] == close)) {
        more = text[at++] == ',';
        SkipSpace();
        return true;
    }
    return Fail(close == '}' ? "',' or '}' expected" : "',' or ']' expected");
}

// Appends the decoded text to `out`; `at` goes from the opening quote to just past the closing
// one.
bool JsonReader::String(std::string& out) {
    ++at;  // the opening quote
    while (true) {
        // Plain printable ASCII is copied a run at a time.
        const size_t start = at;
        while (at < text.size()) {
            const auto c = static_cast<unsigned char>(text[at]);
            if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') {
                break;
            }
            ++at;
        }
        out.append(text.data() + start, at - start);
        if (at >= text.size()) {
            return Fail("an unterminated string");
        }
        const auto c = static_cast<unsigned char>(text[at]);
        if (c == '"') {
            ++at;
            return true;
        }
        if (c == '\\') {
            if (!Escape(out)) {
                return false;
            }
        } else if (c < 0x20) {
            return Fail("a control character in a string");
        } else if (!Utf8Sequence(out)) {
            return false;
        }
    }
}

bool JsonReader::Escape(std::string& out) {
    ++at;  // the backslash
    if (at >= text.size()) {
        return Fail("an unterminated string");
    }
    const char c = text[at++];
    switch (c) {
        case '"':
        case '\\':
        case '/':
            out += c;
            return true;
        case 'b':
            out += '\b';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'n':
            out += '\n';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 't':
            out += '\t';
            return true;
        case 'u':
            break;
        default:
            return Fail("an unknown escape");
    }
    // Moves `at` only on success. from_chars stops at the first character that is no hex digit, so
    // "12G4" is caught by the comparison of `p` with the expected end.
    auto hex4 = [this](uint32_t& unit) {
        if (at + 4 > text.size()) {
            return false;
        }
        auto [p, ec] = std::from_chars(text.data() + at, text.data() + at + 4, unit, 16);
        if (ec != std::errc() || p != text.data() + at + 4 || text[at] == '-' || text[at] == '+') {
            return false;
        }
        at += 4;
        return true;
    };
    uint32_t code = 0;
    if (!hex4(code)) {
        return Fail("four hex digits expected after \\u");
    }
    if (code >= 0xDC00 && code <= 0xDFFF) {
        return Fail("a low surrogate without a high one");
    }
    if (code >= 0xD800 && code <= 0xDBFF) {
        uint32_t low = 0;
        if (text.substr(at, 2) != "\\u" || (at += 2, !hex4(low)) || low < 0xDC00 || low > 0xDFFF) {
            return Fail("a high surrogate without a low one");
        }
        // Each half carries ten bits. For D83D and DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
        // written below as F0 9F 98 80.
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    // The code point becomes one to four UTF-8 bytes, six bits in each byte after the first: 0xE9
    // gives C3 A9. An escaped zero is stored as a NUL byte inside the string.
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return true;
}

// One well-formed UTF-8 character (RFC 3629: no overlong forms, surrogates or code points past
// U+10FFFF), copied.
bool JsonReader::Utf8Sequence(std::string& out) {
    const size_t n = Json::Utf8Length(text, at);
    if (n == 0) {
        return Fail("ill-formed UTF-8");
    }
    out.append(text.data() + at, n);
    at += n;
    return true;
}

// Checks the JSON grammar by hand before converting, because strtod alone would also take forms
// such as "inf", ".5" or hexadecimal.
bool JsonReader::Number(json& out) {
    const size_t start = at;
    auto digits = [this] {
        const size_t from = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            ++at;
        }
        return at > from;
    };
    const bool negative = at < text.size() && text[at] == '-';
    at += negative ? 1 : 0;
    if (at >= text.size() || text[at] < '0' || text[at] > '9') {
        return Fail("a value expected");
    }
    if (text[at] == '0') {
        ++at;  // no more digits after a leading zero: "01" is refused after the value
    } else {
        digits();
    }
    // A fraction or an exponent makes the value a double even when it is whole, as in 1.0 or 1e3.
    bool integer = true;
    if (at < text.size() && text[at] == '.') {
        ++at;
        integer = false;
        if (!digits()) {
            return Fail("digits expected after '.'");
        }
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        integer = false;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            ++at;
        }
        if (!digits()) {
            return Fail("digits expected in the exponent");
        }
    }
    const char* first = text.data() + start;
    const char* last = text.data() + at;
    if (integer) {
        // As nlohmann: unsigned when not negative, and a float when out of the integer's range.
        if (negative) {
            // The token is known to be well formed, so range is the only error left.
            // -9223372036854775809 is one too low and goes on to strtod.
            int64_t v = 0;
            if (std::from_chars(first, last, v).ec == std::errc()) {
                out = v;
                return true;
            }
        } else {
            uint64_t v = 0;
            if (std::from_chars(first, last, v).ec == std::errc()) {
                out = v;
                return true;
            }
        }
    }
    // strtod wants a terminated text; numbers are short.
    const std::string token(first, last);
    char* end = nullptr;
    const double v = std::strtod(token.c_str(), &end);
    if (end != token.c_str() + token.size()) {
        return Fail("a number that cannot be read");
    }
    // 1e400 becomes infinity and is refused, while a number too close to zero, such as 1e-400, is
    // accepted as strtod rounds it.
    if (!std::isfinite(v)) {
        return Fail("a number out of range");
    }
    out = v;
    return true;
}

}  // namespace Engine
