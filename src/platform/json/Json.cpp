#include "platform/json/Json.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace Engine::Json {

std::string FormatDouble(double value) {
    if (!std::isfinite(value)) {
        return "null";  // JSON has no spelling for these
    }
    char buf[400];  // enough for any double in fixed notation
    auto sci = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string text(buf, sci.ptr);
    int exponent = std::atoi(text.c_str() + text.find('e') + 1);
    if (exponent >= -5 && exponent < 16) {
        auto fixed = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
        text.assign(buf, fixed.ptr);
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

double WidenFloat(float value) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf - 1, value);
    *r.ptr = '\0';
    return std::strtod(buf, nullptr);
}

namespace {

std::string ScalarText(const Value& v) {
    if (v.is_number_float()) {
        return FormatDouble(v.get<double>());
    }
    // Invalid UTF-8 in a string is replaced rather than thrown about.
    return v.dump(-1, ' ', false, Value::error_handler_t::replace);
}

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

bool WithinShape(std::string_view text, int maxDepth, size_t maxMembers) {
    // Members of each open container; arrays are marked so their commas are not counted.
    constexpr size_t kArray = SIZE_MAX;
    std::vector<size_t> open;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '{':
            case '[':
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
            case ':':
                // One colon per member at the object's own level.
                if (!open.empty() && open.back() != kArray && ++open.back() > maxMembers) {
                    return false;
                }
                break;
            default:
                break;
        }
    }
    return true;
}

bool Parse(std::string_view text, Value& out, std::string* error) {
    if (!WithinShape(text, MaxDepth, MaxMembers)) {
        if (error) {
            *error = "nested deeper than " + std::to_string(MaxDepth) +
                     " levels or an object of over " + std::to_string(MaxMembers) + " members";
        }
        return false;
    }
    try {
        out = Value::parse(text.begin(), text.end());
        return true;
    } catch (const nlohmann::json::exception& e) {
        if (error) {
            *error = e.what();
        }
    }
    return false;
}

}  // namespace Engine::Json
