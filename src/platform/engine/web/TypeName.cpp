// The web build reads the plain class names the game's types have (namespaces and classes, no
// templates) itself: the library's full demangler weighs 45 KB of the module. Any other name
// stays mangled, as the desktop leaves a name it cannot read.
#include "platform/engine/TypeName.h"

#include <cctype>
#include <string_view>

namespace Engine {
namespace {

// <length><identifier>, appended to `out` after a "::" when it holds a scope already.
bool ReadSourceName(std::string_view& s, std::string& out) {
    std::size_t length = 0, digits = 0;
    while (digits < s.size() && std::isdigit(static_cast<unsigned char>(s[digits]))) {
        length = length * 10 + std::size_t(s[digits] - '0');
        ++digits;
    }
    if (digits == 0 || length == 0 || s.size() - digits < length) {
        return false;
    }
    const std::string_view name = s.substr(digits, length);
    if (!out.empty()) {
        out += "::";
    }
    out += name.starts_with("_GLOBAL__N") ? std::string_view("(anonymous namespace)") : name;
    s.remove_prefix(digits + length);
    return true;
}

bool ReadName(std::string_view s, std::string& out) {
    const bool nested = s.starts_with('N');
    if (nested) {
        s.remove_prefix(1);
    }
    if (s.starts_with("St")) {
        out = "std";
        s.remove_prefix(2);
    }
    do {
        if (!ReadSourceName(s, out)) {
            return false;
        }
    } while (nested && !s.empty() && s.front() != 'E');
    return nested ? s == "E" : s.empty();
}

}  // namespace

std::string TypeName(const std::type_info& type) {
    std::string name;
    return ReadName(type.name(), name) ? name : std::string(type.name());
}

}  // namespace Engine
