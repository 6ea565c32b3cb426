#pragma once
// A UI text: UTF-8, laid out in its rectangle with a font size (canvas units), alignment and
// word wrapping (CJK breaks anywhere a line may break). With rich text on it reads the inline
// markup of RichText.h: links are drawn in `linkColor`, underlined, and LinkAt finds the link
// under a screen point.
#include <optional>
#include <string>

#include "platform/render/TextRenderer.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RichText.h"

namespace Engine {

enum class TextAnchor {
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};

class Text : public Graphic {
public:
    std::string text;
    float fontSize = 40;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;
    float lineSpacing = 1;
    bool richText = true;
    Color linkColor = Color::Rgba8(58, 123, 255);
    bool underlineLinks = true;
    // A single line too wide for its rectangle ends in "…" at the last character that fits.
    bool ellipsis = false;

    // The text as shown (markup removed) and its links.
    const RichText& Parsed() const;
    // The id of the link under a screen point (pixels, origin top left), or none. Needs the
    // text to have been laid out, which drawing does (or a renderer attached to the UI system).
    std::optional<std::string> LinkAt(Vec2 screenPoint) const;
    // Canvas-space rectangles of each link, in link order: one per line a link spans.
    std::vector<std::vector<RectF>> LinkRects() const;

    void Draw(UIDrawContext& context) override;

    template <class F>
    static void DescribeFields(F& f) {
        Graphic::DescribeFields(f);
        f("text", &Text::text)("fontSize", &Text::fontSize)("alignment", &Text::alignment)(
            "wrap", &Text::wrap)("lineSpacing", &Text::lineSpacing)("richText", &Text::richText)(
            "linkColor", &Text::linkColor)("underlineLinks", &Text::underlineLinks)(
            "ellipsis", &Text::ellipsis);
    }

private:
    TextStyle Style() const;
    // The layout of the current text in `rect` (local units), made again when anything changed.
    const TextLayout* EnsureLayout(TextRenderer& renderer, const RectF& rect) const;

    mutable std::string parsedSource;
    mutable bool parsedRich = true;
    mutable bool parsedOnce = false;
    mutable RichText parsed;

    mutable std::optional<TextLayout> layout;
    // What the layout was made from: the markup counts, not only the plain text, since the same
    // plain text may carry different links.
    mutable std::string layoutSource;
    mutable bool layoutRich = true;
    mutable bool layoutEllipsis = false;
    mutable std::vector<std::vector<RectF>> linkRects;  // local units, per link
};

}  // namespace Engine
