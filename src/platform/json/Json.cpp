/*
 * Writes JSON values as text and reads text back within limits. Dump walks the value recursively
 * and sends floating-point numbers through FormatDouble, which picks fixed or scientific form.
 * Parse first runs WithinShape over the raw bytes, so nesting and member counts are bounded before
 * the library builds anything. The two byte scanners exist for that check and pass over plain
 * content quickly. Utf8Length stands apart and validates a single multi-byte character.
 */
#include "platform/json/Json.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Engine::Json {

// Some standard libraries (emscripten's libc++) cannot format floating point with to_chars; fmt
// gives the same shortest round-trip digits there.
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
namespace {

// FormatDouble reads the exponent back out of this text, so both builds must produce the same
// form, such as "1.5e+01".
std::string ShortestScientific(double value) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    return std::string(buf, r.ptr);
}

std::string ShortestFixed(double value) {
    char buf[400];  // enough for any double in fixed notation
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

}  // namespace

// Goes through the decimal text: 0.1f cast directly is 0.10000000149011612, while its shortest
// text "0.1" reads back as the double 0.1.
double WidenFloat(float value) {
    char buf[64];
    // to_chars writes no terminator, so one byte is held back for the one strtod needs.
    auto r = std::to_chars(buf, buf + sizeof buf - 1, value);
    *r.ptr = '\0';
    return std::strtod(buf, nullptr);
}
#else
namespace {

// The shortest digits of |value| ("15") and the exponent of the first one (1.5e+01: 1).
void ShortestDigits(double value, std::string& digits, int& exponent) {
    // The sign is dropped here and put back by the callers with signbit, which also keeps the
    // minus of -0.0.
    const std::string text = fmt::format("{}", std::fabs(value));
    const std::size_t e = text.find('e');
    const std::string mantissa = text.substr(0, e);
    const std::size_t dot = mantissa.find('.');
    digits = mantissa.substr(0, dot) + (dot == std::string::npos ? "" : mantissa.substr(dot + 1));
    // Counts the digits before the decimal point, with any exponent added. For 0.00123 the digits
    // are "000123" and point is 1; removing three zeros makes it -2, so the exponent is -3.
    int point = int(dot == std::string::npos ? mantissa.size() : dot) +
                (e == std::string::npos ? 0 : std::atoi(text.c_str() + e + 1));
    while (digits.size() > 1 && digits.front() == '0') {
        digits.erase(0, 1);
        --point;
    }
    // Trailing zeros go without touching point: 1500 becomes "15" with exponent 3.
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    exponent = digits == "0" ? 0 : point - 1;
}

std::string ShortestScientific(double value) {
    std::string digits;
    int exponent = 0;
    ShortestDigits(value, digits, exponent);
    std::string text = std::signbit(value) ? "-" : "";
    text += digits.substr(0, 1);
    if (digits.size() > 1) {
        text += "." + digits.substr(1);
    }
    // A sign and at least two exponent digits, as to_chars writes them.
    return text + fmt::format("e{}{:02}", exponent < 0 ? '-' : '+', std::abs(exponent));
}

std::string ShortestFixed(double value) {
    std::string digits;
    int exponent = 0;
    ShortestDigits(value, digits, exponent);
    std::string text = std::signbit(value) ? "-" : "";
    if (exponent < 0) {
        // Exponent -3 with digits "123" puts two zeros after the point: "0.00123".
        return text + "0." + std::string(std::size_t(-exponent - 1), '0') + digits;
    }
    // Exponent 3 means four digits before the point, so "15" is padded to "1500" and "12345"
    // splits into "1234.5".
    const std::size_t whole = std::size_t(exponent) + 1;
    if (digits.size() <= whole) {
        return text + digits + std::string(whole - digits.size(), '0');
    }
    return text + digits.substr(0, whole) + "." + digits.substr(whole);
}

}  // namespace

double WidenFloat(float value) {
    return std::strtod(fmt::format("{}", value).c_str(), nullptr);
}
#endif

std::string FormatDouble(double value) {
    if (!std::isfinite(value)) {
        return "null";  // JSON has no spelling for these
    }
    std::string text = ShortestScientific(value);
    // Read from the shortest text, so the choice below fits the digits that will be written.
    int exponent = std::atoi(text.c_str() + text.find('e') + 1);
    // Exponents -5 to 15 are written in fixed form: 1e-5 gives "0.00001", while 1e16 gives
    // "1.0e+16".
    if (exponent >= -5 && exponent < 16) {
        text = ShortestFixed(value);
        // The added ".0" makes a whole number read back as floating point and not as an integer.
        if (text.find('.') == std::string::npos) {
            text += ".0";
        }
        return text;
    }
    size_t e = text.find('e');
    if (text.find('.') == std::string::npos) {
        text.insert(e, ".0");
    }
    return text;
}

namespace {

std::string ScalarText(const Value& v) {
    if (v.is_number_float()) {
        return FormatDouble(v.get<double>());
    }
    // Invalid UTF-8 in a string is replaced rather than thrown about.
    return v.dump(-1, ' ', false, Value::error_handler_t::replace);
}

// depth is the level of this value's own brackets, and children go one deeper. An indent of 0
// still breaks lines, without spaces; a negative one puts everything on one line.
void DumpTo(const Value& v, int indent, int depth, std::string& out) {
    const bool pretty = indent >= 0;
    auto newline = [&](int level) {
        if (pretty) {
            out += '\n';
            out.append(static_cast<size_t>(indent) * static_cast<size_t>(level), ' ');
        }
    };
    if (v.is_object()) {
        if (v.empty()) {
            out += "{}";
            return;
        }
        out += '{';
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first) {
                out += ',';
            }
            first = false;
            newline(depth + 1);
            // Wrapping the key in a Value gives it the same quoting, escaping and UTF-8
            // replacement as a string value.
            out += ScalarText(Value(it.key()));
            out += pretty ? ": " : ":";
            DumpTo(it.value(), indent, depth + 1, out);
        }
        newline(depth);
        out += '}';
    } else if (v.is_array()) {
        if (v.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        bool first = true;
        for (const Value& e : v) {
            if (!first) {
                out += ',';
            }
            first = false;
            newline(depth + 1);
            DumpTo(e, indent, depth + 1, out);
        }
        newline(depth);
        out += ']';
    } else {
        out += ScalarText(v);
    }
}

}  // namespace

std::string Dump(const Value& value, int indent) {
    std::string out;
    DumpTo(value, indent, 0, out);
    return out;
}

namespace {

// Content files are mostly indentation, names and numbers: only these bytes are looked at.
constexpr auto kStructural = [] {
    std::array<bool, 256> t{};
    // The comma is left out because members are counted by their colons.
    for (unsigned char c : std::string_view("\"{}[]:")) {
        t[c] = true;
    }
    return t;
}();

// The first structural byte at or after `i` (or the end): sixteen bytes a step where the CPU
// can, since a scene of a quarter megabyte is checked at every start.
size_t NextStructural(std::string_view text, size_t i) {
    const size_t n = text.size();
#if defined(__SSE2__)
    // '{' and '[' differ only in bit 5, as do '}' and ']'.
    const __m128i bit5 = _mm_set1_epi8(0x20);
    const __m128i open = _mm_set1_epi8('{'), close = _mm_set1_epi8('}');
    const __m128i quote = _mm_set1_epi8('"'), colon = _mm_set1_epi8(':');
    // Loads only whole blocks inside the text; the plain loop below handles the remaining bytes.
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        // Folding turns '[' (0x5B) into '{' (0x7B), so one compare finds both. Quote and colon are
        // compared unfolded, since 0x02 would otherwise pass for a quote.
        const __m128i folded = _mm_or_si128(v, bit5);
        const __m128i hit =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(folded, open), _mm_cmpeq_epi8(folded, close)),
                         _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, colon)));
        // The lowest set bit is the earliest match. The mask must not be zero, as __builtin_ctz is
        // undefined there.
        if (const int mask = _mm_movemask_epi8(hit)) {
            return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        }
    }
#endif
    while (i < n && !kStructural[static_cast<unsigned char>(text[i])]) {
        ++i;
    }
    // A caller may start past the end, and the clamp gives it n.
    return std::min(i, n);
}

// The first '"' or '\\' at or after `i` (or the end).
size_t NextQuoteOrEscape(std::string_view text, size_t i) {
    const size_t n = text.size();
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"'), escape = _mm_set1_epi8('\\');
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, escape));
        if (const int mask = _mm_movemask_epi8(hit)) {
            return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        }
    }
#endif
    while (i < n && text[i] != '"' && text[i] != '\\') {
        ++i;
    }
    return std::min(i, n);
}

}  // namespace

// Keeps its own stack, so deep input costs no recursion. It checks limits, not grammar: "[}"
// passes here and is left to the parser. A repeated key counts each time it appears.
bool WithinShape(std::string_view text, int maxDepth, size_t maxMembers) {
    // Members of each open container; arrays are marked so their commas are not counted.
    constexpr size_t kArray = SIZE_MAX;
    std::vector<size_t> open;
    const size_t n = text.size();
    for (size_t i = NextStructural(text, 0); i < n; i = NextStructural(text, i + 1)) {
        const char c = text[i];
        switch (c) {
            case '"':
                // An escape takes the byte after it, whatever that is.
                for (i = NextQuoteOrEscape(text, i + 1); i < n && text[i] == '\\';
                     i = NextQuoteOrEscape(text, i + 2)) {
                }
                // i is now on the closing quote, or at n if the string never ends. Brackets and
                // colons inside strings are thus never counted.
                break;
            case '{':
            case '[':
                // Tested before the push, so exactly maxDepth open containers are allowed.
                if (open.size() >= static_cast<size_t>(maxDepth)) {
                    return false;
                }
                open.push_back(c == '[' ? kArray : 0);
                break;
            case '}':
            case ']':
                if (!open.empty()) {
                    open.pop_back();
                }
                break;
            default:  // ':', one per member at the object's own level
                // The array test must come before the increment, which would wrap the SIZE_MAX
                // mark to 0. With a limit of 2, the third colon at one level fails.
                if (!open.empty() && open.back() != kArray && ++open.back() > maxMembers) {
                    return false;
                }
                break;
        }
    }
    return true;
}

Result<> Parse(std::string_view text, Value& out) {
    if (!WithinShape(text, MaxDepth, MaxMembers)) {
        return Result<>::Fail(fmt::format(
            "nested deeper than {} levels or an object of over {} members", MaxDepth, MaxMembers));
    }
    try {
        // Assigned only when parsing succeeds, so a syntax error leaves out as it was.
        out = Value::parse(text.begin(), text.end());
        return Result<>::Ok();
    } catch (const nlohmann::json::exception& e) {
        return Result<>::Fail(e.what());
    }
}

// Gives the byte length of the multi-byte character at i, or 0 if it is malformed. ASCII also
// gives 0, so callers handle it themselves, and i must be inside the text because the first byte
// is read unchecked.
size_t Utf8Length(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char b = byte(0);
    size_t n = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        // Only the second byte has a narrower range: after 0xE0 it rules out overlong forms, after
        // 0xED surrogates. So E4 BD A0 gives 3 and ED A0 80 gives 0.
        low = b == 0xE0 ? 0xA0 : 0x80;
        high = b == 0xED ? 0x9F : 0xBF;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        // The same for four bytes: 0xF0 excludes overlong forms, 0xF4 anything above U+10FFFF.
        low = b == 0xF0 ? 0x90 : 0x80;
        high = b == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length test comes first, so a character cut off by the end is rejected before its
    // missing bytes are read.
    if (i + n > text.size() || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (size_t k = 2; k < n; ++k) {
        if (byte(k) < 0x80 || byte(k) > 0xBF) {
            return 0;
        }
    }
    return n;
}

}  // namespace Engine::Json
