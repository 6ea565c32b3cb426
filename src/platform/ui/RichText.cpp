/*
 * Splits marked-up text into plain text and the ranges of its links and colours. Parse makes one
 * pass, copying characters and consuming the tags it understands, while open tags wait for their
 * closing ones. Range ends are byte offsets into the plain text, with the end exclusive, so they
 * can be taken from its current size. Anything malformed or unknown stays visible as text.
 */
#include "platform/ui/RichText.h"

namespace Engine {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Only the text is lowered, and only for ASCII, so the prefix must be given in lower case.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        char a = s[i];
        if (a >= 'A' && a <= 'Z') {
            a = static_cast<char>(a - 'A' + 'a');
        }
        if (a != prefix[i]) {
            return false;
        }
    }
    return true;
}

// The value of `<name=value>` with optional quotes; none when the tag is malformed.
std::optional<std::string> TagValue(std::string_view tag) {
    const size_t eq = tag.find('=');
    if (eq == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view v = tag.substr(eq + 1);
    // Quotes must match: \"id\" in quotes loses them, while an opening quote without its partner
    // makes the tag malformed. The size test keeps a lone quote from counting as both.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        v = v.substr(1, v.size() - 2);
    } else if (!v.empty() && (v.front() == '"' || v.front() == '\'')) {
        return std::nullopt;
    }
    return std::string(v);
}

}  // namespace

std::optional<Color> ParseHexColor(std::string_view t) {
    if (!t.empty() && t.front() == '#') {
        t.remove_prefix(1);
    }
    if (t.size() != 6 && t.size() != 8) {
        return std::nullopt;
    }
    // Six digits leave alpha at 255: #FF8000 gives 255, 128, 0, 255. The length is even here, so
    // reading t[i + 1] stays in range.
    int bytes[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < t.size(); i += 2) {
        const int hi = HexDigit(t[i]), lo = HexDigit(t[i + 1]);
        if (hi < 0 || lo < 0) {
            return std::nullopt;
        }
        bytes[i / 2] = hi * 16 + lo;
    }
    return Color::Rgba8(static_cast<uint8_t>(bytes[0]), static_cast<uint8_t>(bytes[1]),
                        static_cast<uint8_t>(bytes[2]), static_cast<uint8_t>(bytes[3]));
}

RichText RichText::Parse(std::string_view s) {
    RichText out;
    out.plain.reserve(s.size());
    std::optional<Link> openLink;
    std::vector<ColorRun> openColors;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '<') {
            const size_t close = s.find('>', i + 1);
            if (close != std::string_view::npos) {
                const std::string_view tag = s.substr(i + 1, close - i - 1);
                bool consumed = true;
                // Links do not nest: a second opening tag inside an open link fails this test and
                // ends up as text.
                if (StartsWithNoCase(tag, "link=") && !openLink) {
                    if (auto id = TagValue(tag)) {
                        openLink = Link{out.plain.size(), out.plain.size(), *id};
                    } else {
                        consumed = false;
                    }
                } else if (StartsWithNoCase(tag, "/link") && tag.size() == 5 && openLink) {
                    openLink->end = out.plain.size();
                    out.links.push_back(*openLink);
                    openLink.reset();
                } else if (StartsWithNoCase(tag, "color=")) {
                    auto value = TagValue(tag);
                    auto c = value ? ParseHexColor(*value) : std::nullopt;
                    if (c) {
                        openColors.push_back({out.plain.size(), out.plain.size(), *c});
                    } else {
                        consumed = false;
                    }
                } else if (StartsWithNoCase(tag, "/color") && tag.size() == 6 &&
                           !openColors.empty()) {
                    // Colours nest, and the innermost closes first, so inner runs come before
                    // outer ones in the list. Red around \"abc\" with green around \"b\" gives
                    // green 1 to 2, then red 0 to 3.
                    ColorRun run = openColors.back();
                    openColors.pop_back();
                    run.end = out.plain.size();
                    out.colors.push_back(run);
                } else {
                    consumed = false;
                }
                if (consumed) {
                    i = close + 1;
                    continue;
                }
            }
        }
        // For a rejected tag only the '<' is copied here; the scan goes on right after it, so the
        // rest is read as ordinary text.
        out.plain.push_back(s[i]);
        ++i;
    }
    // A link left open runs to the end of the text, as do the colours below.
    if (openLink) {
        openLink->end = out.plain.size();
        out.links.push_back(*openLink);
    }
    while (!openColors.empty()) {
        ColorRun run = openColors.back();
        openColors.pop_back();
        run.end = out.plain.size();
        out.colors.push_back(run);
    }
    // A link around nothing has no characters to press, so it is dropped; empty colour runs stay.
    std::erase_if(out.links, [](const Link& l) { return l.begin == l.end; });
    return out;
}

}  // namespace Engine
