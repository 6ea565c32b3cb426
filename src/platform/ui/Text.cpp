/*
 * Turns markup into plain text with link and colour ranges, lays that text out and draws it, in
 * pieces where colours differ. Parsed() and EnsureLayout() cache their results in mutable members
 * and rebuild them when their inputs change, so drawing and link lookup share one layout. Links
 * and colour runs are byte ranges in the plain text, and linkRects follows the order of the parsed
 * links. Code that borrows the TextRenderer changes its raster scale for the work and restores it
 * afterwards.
 */
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/SceneObject.h"
#include "platform/render/Renderer2D.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UISystem.h"

namespace Engine {
namespace {

// Decides whether a cached layout may be reused. A setting added to Style() must be compared here
// too, or changing it would leave the old layout in place.
bool SameStyle(const TextStyle& a, const TextStyle& b) {
    return a.size == b.size && a.align == b.align && a.vAlign == b.vAlign && a.wrap == b.wrap &&
           a.lineSpacing == b.lineSpacing;
}

// The longest start of `plain` (whole code points) that fits `width` with "…" after it.
std::string Shortened(TextRenderer& renderer, const std::string& plain, const TextStyle& style,
                      float width) {
    static const std::string kEllipsis = "…";
    std::vector<size_t> cuts;  // byte offsets of code point starts
    for (size_t i = 0; i < plain.size(); ++i) {
        // UTF-8 continuation bytes have the form 10xxxxxx, so any other byte starts a code point.
        // Cutting only at these offsets never splits a character's encoding.
        if ((static_cast<unsigned char>(plain[i]) & 0xC0) != 0x80) {
            cuts.push_back(i);
        }
    }
    auto prefix = [&](size_t codePoints) {
        return plain.substr(0, codePoints < cuts.size() ? cuts[codePoints] : plain.size());
    };
    // A binary search that relies on longer prefixes being wider. If not even one code point fits,
    // lo stays 0 and the result is the ellipsis alone.
    size_t lo = 0, hi = cuts.size();  // the first `lo` code points fit
    while (lo < hi) {
        // Rounding up makes `lo = mid` advance: with lo 3 and hi 4, rounding down would try 3
        // forever.
        const size_t mid = (lo + hi + 1) / 2;
        if (renderer.MeasureText(prefix(mid) + kEllipsis, style.size).x <= width) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return prefix(lo) + kEllipsis;
}

}  // namespace

// The returned reference points at the cache, so its contents are replaced by the first call after
// `text` or `richText` changes.
const RichText& Text::Parsed() const {
    if (!parsedOnce || parsedSource != text || parsedRich != richText) {
        parsedSource = text;
        parsedRich = richText;
        parsedOnce = true;
        if (richText) {
            parsed = RichText::Parse(text);
        } else {
            parsed = RichText{text, {}, {}};
        }
    }
    return parsed;
}

TextStyle Text::Style() const {
    TextStyle s;
    s.size = fontSize;
    // The enum counts across rows of three: MiddleRight is 5, giving column 2 and row 1. A number
    // outside 0 to 8 falls back to the upper left.
    const int a = static_cast<int>(alignment);
    const int column = a >= 0 && a <= 8 ? a % 3 : 0;
    const int row = a >= 0 && a <= 8 ? a / 3 : 0;
    s.align = column == 0 ? TextAlign::Left : column == 1 ? TextAlign::Center : TextAlign::Right;
    s.vAlign = row == 0 ? TextVAlign::Top : row == 1 ? TextVAlign::Middle : TextVAlign::Bottom;
    s.wrap = wrap;
    s.lineSpacing = lineSpacing;
    return s;
}

// The returned pointer refers to the cached layout, which a later rebuild overwrites. Box and
// raster scale belong to the cache key along with text and style.
const TextLayout* Text::EnsureLayout(TextRenderer& renderer, const RectF& rect) const {
    const RichText& rich = Parsed();
    const TextStyle style = Style();
    if (layout && layoutSource == text && layoutRich == richText && layoutEllipsis == ellipsis &&
        layout->box == rect && layout->rasterScale == renderer.RasterScale() &&
        SameStyle(layout->style, style)) {
        return &*layout;
    }
    layoutSource = text;
    layoutRich = richText;
    layoutEllipsis = ellipsis;
    layout = renderer.Layout(rich.plain, style, rect);
    if (ellipsis && !wrap && layout->bounds.w > rect.w) {
        // The shortened text is a prefix of the plain text plus the ellipsis, so byte offsets
        // before the cut still mean the same characters.
        layout = renderer.Layout(Shortened(renderer, rich.plain, style, rect.w), style, rect);
    }
    // One entry is added per link, even if it has no rectangles, because LinkAt uses the same
    // index for linkRects and the parsed links.
    linkRects.clear();
    for (const RichText::Link& link : rich.links) {
        linkRects.push_back(renderer.SpanRects(*layout, link.begin, link.end));
    }
    return &*layout;
}

void Text::Draw(UIDrawContext& ctx) {
    const RichText& rich = Parsed();
    if (rich.plain.empty() || DrawColor().a <= 0) {
        return;
    }
    TextRenderer& tr = ctx.renderer.Text();
    const float previousScale = tr.RasterScale();
    // The renderer is shared with other callers, so both later exits restore the previous scale.
    tr.SetRasterScale(ctx.pixelsPerUnit);
    const TextLayout* laid = EnsureLayout(tr, ctx.rect);
    const Color base = DrawColor();
    if (rich.links.empty() && rich.colors.empty()) {
        tr.Draw(ctx.renderer, *laid, base, ctx.matrix);
        tr.SetRasterScale(previousScale);
        return;
    }
    // Split each line where a link or colour run starts or ends; draw each piece in its colour.
    auto colourAt = [&](size_t pos, bool& isLink) {
        isLink = std::any_of(rich.links.begin(), rich.links.end(), [&](const RichText::Link& l) {
            return pos >= l.begin && pos < l.end;
        });
        const RichText::ColorRun* inner = nullptr;
        for (const RichText::ColorRun& run : rich.colors) {
            if (pos >= run.begin && pos < run.end && (!inner || run.begin >= inner->begin)) {
                inner = &run;
            }
        }
        Color c = isLink ? linkColor : inner ? inner->color : color;
        // Link and run colours do not come from DrawColor(), so the tint is multiplied in here to
        // let them darken and fade too.
        return Color{c.r * tint().r, c.g * tint().g, c.b * tint().b, c.a * tint().a};
    };
    std::vector<size_t> cuts;
    for (const RichText::Link& l : rich.links) {
        cuts.insert(cuts.end(), {l.begin, l.end});
    }
    for (const RichText::ColorRun& r : rich.colors) {
        cuts.insert(cuts.end(), {r.begin, r.end});
    }
    std::sort(cuts.begin(), cuts.end());
    // Copied to keep the layout's other settings; only its lines are replaced for each piece.
    TextLayout piece = *laid;
    for (const TextLayout::Line& line : laid->lines) {
        size_t start = line.begin;
        while (start < line.end) {
            // upper_bound finds a cut strictly after start, so each pass advances even with
            // duplicate cuts. A line from 0 to 20 with a link from 5 to 9 is drawn as 0 to 5, 5 to
            // 9 and 9 to 20.
            auto next = std::upper_bound(cuts.begin(), cuts.end(), start);
            const size_t end = next == cuts.end() ? line.end : std::min(*next, line.end);
            bool isLink = false;
            const Color c = colourAt(start, isLink);
            const std::vector<RectF> rects = tr.SpanRects(*laid, start, end);
            if (!rects.empty()) {
                // The span lies within one line, so its first rectangle is used.
                piece.lines = {TextLayout::Line{start, end, rects.front()}};
                tr.Draw(ctx.renderer, piece, c, ctx.matrix);
                if (isLink && underlineLinks) {
                    const RectF& r = rects.front();
                    // A font size of 40 gives a thickness of 2.4; at 20 the minimum of 2 applies.
                    const float thick = std::max(2.0f, fontSize * 0.06f);
                    ctx.renderer.FillRect(ctx.matrix, {r.x, r.y + r.h * 0.9f, r.w, thick}, c);
                }
            }
            start = end;
        }
    }
    tr.SetRasterScale(previousScale);
}

std::vector<std::vector<RectF>> Text::LinkRects() const {
    std::vector<std::vector<RectF>> out;
    const UIRect* rect = GetComponent<UIRect>();
    TextRenderer* tr = UISystem::Get().TextLayoutRenderer();
    if (!rect) {
        return out;
    }
    const RectF box = rect->CanvasRect();
    if (tr) {
        // Lay out at the scale it was drawn with, so the rectangles match what shows.
        const float keep = tr->RasterScale();
        if (layout) {
            // Raster scale is part of the cache key, so a different one would force a new layout.
            tr->SetRasterScale(layout->rasterScale);
        }
        EnsureLayout(*tr, box);
        tr->SetRasterScale(keep);
    }
    // Without a renderer the cached layout may belong to an earlier rectangle, and its positions
    // would then be out of place.
    if (!layout || layout->box != box) {
        return out;
    }
    const Affine2D m = rect->CanvasMatrix();
    for (const auto& rects : linkRects) {
        std::vector<RectF> canvasRects;
        for (const RectF& r : rects) {
            // Under rotation this is the upright box around the link, which can be larger than the
            // link itself.
            canvasRects.push_back(m.Bounds(r));
        }
        out.push_back(std::move(canvasRects));
    }
    return out;
}

std::optional<std::string> Text::LinkAt(Vec2 screenPoint) const {
    const UIRect* rect = GetComponent<UIRect>();
    const Canvas* canvas = Canvas::RootOf(sceneObject());
    if (!rect || !canvas) {
        return std::nullopt;
    }
    const RichText& rich = Parsed();
    // This call also brings layout and linkRects up to date for the test below.
    const std::vector<std::vector<RectF>> rects = LinkRects();
    const Vec2 local = rect->CanvasMatrix().Inverse().Apply(canvas->ScreenToCanvas(screenPoint));
    if (!layout) {
        return std::nullopt;
    }
    // Tests the local rectangles rather than the canvas boxes, so rotated text is hit precisely.
    // Where links overlap, the first in order wins.
    for (size_t i = 0; i < linkRects.size() && i < rich.links.size(); ++i) {
        for (const RectF& r : linkRects[i]) {
            if (r.Contains(local)) {
                return rich.links[i].id;
            }
        }
    }
    return std::nullopt;
}

}  // namespace Engine
