#pragma once
// Inline markup of UI texts: <link="id">title</link> marks a link (its id may also be written
// without quotes, <link=id>), <color=#rrggbb> or <color=#rrggbbaa> ... </color> colours a run.
// Anything else that looks like a tag is kept as plain text, so a stray '<' shows as typed.
// An unclosed link or colour runs to the end of the text.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"

namespace Engine {

struct RichText {
    struct Link {
        size_t begin = 0;  // byte range in `plain`
        size_t end = 0;
        std::string id;
    };
    struct ColorRun {
        size_t begin = 0;
        size_t end = 0;
        Color color;
    };

    std::string plain;  // the text as shown, tags removed
    std::vector<Link> links;
    std::vector<ColorRun> colors;

    static RichText Parse(std::string_view markup);
};

// "#rrggbb" or "#rrggbbaa" (the '#' optional); none when malformed.
std::optional<Color> ParseHexColor(std::string_view text);

}  // namespace Engine
