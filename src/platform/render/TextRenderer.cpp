/*
 * Turns UTF-8 strings into positioned lines and draws them as tinted white textures. Layout splits
 * the text into byte ranges, measuring each candidate with PlaceLine, and records the pixel size
 * and scale it used. Draw and SpanRects work from that record, so a later SetRasterScale does not
 * disturb an existing layout. Draw asks LineTexture for each line, which composes it from the
 * glyphs PlaceLine left in `placed` or finds it in the cache. The font opens lazily in MetricsFor,
 * and BeginFrame must run once per frame because eviction depends on the frame counter.
 */
#include "platform/render/TextRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/log/Log.h"
#include "platform/render/FontFile.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/Renderer2D.h"

namespace Engine {
namespace {

// Stray continuation bytes and invalid leads count as one byte, so a scan over malformed text
// still moves forward. For example 0xE4 >> 4 is 14, which gives three bytes.
size_t SequenceLength(unsigned char lead) {
    return lead < 0x80         ? 1
           : (lead >> 5) == 6  ? 2
           : (lead >> 4) == 14 ? 3
           : (lead >> 3) == 30 ? 4
                               : 1;
}

// Needs i < s.size(). The clamp keeps a sequence cut off by the end of the text from stepping past
// it; Decode then notices the short length.
size_t NextChar(std::string_view s, size_t i) {
    return std::min(i + SequenceLength(static_cast<unsigned char>(s[i])), s.size());
}

// The code point of the bytes [i, end) that NextChar spans; a malformed or cut sequence reads
// as the replacement character.
uint32_t Decode(std::string_view s, size_t i, size_t end) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const size_t len = end - i;
    if (len == 1)
        return c < 0x80 ? c : 0xFFFD;
    if (len != SequenceLength(c))
        return 0xFFFD;
    // The shift strips the length marker from the lead byte: for three bytes the mask is 0x0F. E4
    // B8 AD gives 4, then 0x138, then 0x4E2D as each continuation byte adds six bits.
    uint32_t cp = c & (0xFF >> (len + 1));
    for (size_t k = i + 1; k < end; ++k) {
        const unsigned char b = static_cast<unsigned char>(s[k]);
        if ((b & 0xC0) != 0x80)
            return 0xFFFD;
        cp = (cp << 6) | (b & 0x3F);
    }
    return cp;
}

uint32_t CodePoint(std::string_view s, size_t i) {
    return Decode(s, i, NextChar(s, i));
}

// Clearing the low six bits rounds towards minus infinity, so the division is exact. A pen at -1
// lands on pixel -1, where a plain -1 / 64 would give 0 and shift glyphs left of the origin.
int FloorPixels(int v26_6) {
    return (v26_6 & -64) / 64;
}

bool IsWide(uint32_t cp) {
    return (cp >= 0x2E80 && cp < 0xA000) || (cp >= 0xAC00 && cp < 0xD7B0) ||
           (cp >= 0xF900 && cp < 0xFB00) || (cp >= 0xFE30 && cp < 0xFE50) ||
           (cp >= 0xFF00 && cp < 0xFFF0) || cp >= 0x20000;
}

bool IsSpace(uint32_t cp) {
    return cp == ' ' || cp == '\t' || cp == 0x3000;
}

// Closing punctuation must not start a line, opening punctuation must not end one.
bool NoBreakBefore(uint32_t cp) {
    static constexpr std::u32string_view closing =
        U",.!?;:)]}%\u3001\u3002\uFF0C\uFF0E\uFF01\uFF1F\uFF1B\uFF1A\uFF09\u300D\u300F\u300B"
        U"\u3011\u2026\u201D\u2019\u30FC";
    return closing.find(static_cast<char32_t>(cp)) != std::u32string_view::npos;
}
bool NoBreakAfter(uint32_t cp) {
    static constexpr std::u32string_view opening = U"([{\uFF08\u300C\u300E\u300A\u3010\u201C\u2018";
    return opening.find(static_cast<char32_t>(cp)) != std::u32string_view::npos;
}

// Tests whether a line may end between two neighbouring code points. Spaces are handled first: a
// run of them breaks only after its last one, even if closing punctuation follows. Otherwise one
// side must be wide, so two Latin letters stay together while a Latin letter next to a CJK one may
// be split.
bool BreakAllowed(uint32_t before, uint32_t after) {
    if (IsSpace(before))
        return !IsSpace(after);
    if (NoBreakBefore(after) || NoBreakAfter(before))
        return false;
    return IsWide(before) || IsWide(after);
}

}  // namespace

TextRenderer::TextRenderer(RenderDevice& device) : device(device), fontPath(TORVIK_FONT_PATH) {}

TextRenderer::~TextRenderer() {
    CloseAll();
}

// The order matters: the glyph cache is saved while the face still exists, and `placed` is emptied
// because it points at the face's glyphs. Map entries hold raw texture pointers, so the textures
// are destroyed before the map is cleared; the SDL renderer that made them must still be alive.
void TextRenderer::CloseAll() {
    if (face)
        face->SaveCache();
    face.reset();
    placed.clear();
    for (auto& [key, line] : lines)
        SDL_DestroyTexture(line.texture);
    lines.clear();
    cacheBytes = 0;
}

void TextRenderer::SetFontPath(const std::string& path) {
    if (path == fontPath)
        return;
    CloseAll();
    fontPath = path;
    // Lets MetricsFor try to open a font again after an earlier failure. Setting the same path
    // returns above and does not retry.
    fontMissing = false;
}

void TextRenderer::SetRasterScale(float scale) {
    // Layout divides by this scale, so zero, negative and non-finite values are ignored and the
    // last good one stays.
    if (std::isfinite(scale) && scale > 0)
        rasterScale = scale;
}

void TextRenderer::SetCacheCapacity(size_t maxLineCount, size_t bytes) {
    maxLines = std::max<size_t>(maxLineCount, 1);
    maxBytes = bytes;
    Evict();
}

bool TextRenderer::Available() {
    return MetricsFor(PixelSize(40)) != nullptr;
}

void TextRenderer::BeginFrame() {
    // About a second in, the first screens' glyphs are made: keep them for the next start even
    // if this run never closes cleanly.
    constexpr uint64_t kSaveFrame = 60;
    // The equality makes this save happen once. If no font is open at that frame, the glyphs are
    // saved only when the font closes. Advancing `frame` also makes the previous frame's lines
    // evictable.
    if (++frame == kSaveFrame && face)
        face->SaveCache();
}

int TextRenderer::GlyphsLoaded() const {
    return face ? face->GlyphsLoaded() : 0;
}

int TextRenderer::PixelSize(float size) const {
    float px = size * rasterScale;
    // Checked before rounding, since lround has no meaningful result for NaN or infinity.
    if (!std::isfinite(px))
        return 1;
    return std::clamp(static_cast<int>(std::lround(px)), 1, 512);
}

const FontFace::SizeMetrics* TextRenderer::MetricsFor(int pixels) {
    if (fontMissing)
        return nullptr;
    std::string error;
    if (!face) {
        face = FontFace::Open(FontFile::Open(fontPath), fontPath, glyphCacheFile, error);
        if (!face) {
            Log::Error("Cannot open font {0}: {1}; text is not drawn", fontPath, error);
            // Remembered so that later calls return at once instead of reopening the file and
            // logging again for each string.
            fontMissing = true;
            return nullptr;
        }
    }
    const FontFace::SizeMetrics* metrics = face->Metrics(pixels, error);
    if (!metrics)
        Log::Error("Cannot size font {0} to {1} px: {2}", fontPath, pixels, error);
    return metrics;
}

// Works in two passes: the first collects glyphs and kerning, the second moves the pen and grows
// the box. The result stays in `placed` only until the next call, which any Layout, SpanRects or
// WidthOf makes, so LineTexture must read it straight away.
TextRenderer::LineBox TextRenderer::PlaceLine(int pixels, std::string_view text, int maxWidth) {
    LineBox box;
    placed.clear();
    const FontFace::SizeMetrics* metrics = MetricsFor(pixels);
    if (!metrics)
        return box;
    // Pens advance in 26.6 by hinted advances and pair kerning; each glyph sits at its pen's
    // whole pixel.
    int chars = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t next = NextChar(text, i);
        const uint32_t cp = Decode(text, i, next);
        i = next;
        // Code points without a glyph are still counted and credited to the next glyph, so
        // `fitted` can be turned back into a position in the text.
        ++chars;
        const FontFace::Glyph* glyph =
            cp == 0xFEFF || cp == 0xFFFE ? nullptr : face->GlyphOf(pixels, cp);
        if (!glyph)
            continue;
        if (!placed.empty()) {
            PlacedGlyph& previous = placed.back();
            // Kerning goes into the previous glyph's advance, so it is already included when that
            // glyph's extent is compared with the width limit.
            previous.advance += face->Kerning(pixels, previous.glyph->index, glyph->index);
        }
        placed.push_back({glyph, 0, glyph->advance, chars});
        chars = 0;
    }
    // The box starts with the pen origin and the font's full height, so ink can only enlarge it
    // and a line of low letters is as tall as any ordinary one.
    int x = 0, minX = 0, maxX = 0, minY = 0, maxY = metrics->height;
    size_t count = 0;
    for (PlacedGlyph& p : placed) {
        p.x = x;
        x += p.advance;
        const int left = FloorPixels(p.x) + p.glyph->boxLeft;
        const int top = metrics->ascent - p.glyph->boxTop;
        minX = std::min(minX, left);
        maxX = std::max(maxX, left + p.glyph->boxWidth);
        minY = std::min(minY, top);
        maxY = std::max(maxY, top + p.glyph->boxRows);
        ++count;
        if (maxWidth > 0) {
            // The extent includes ink left of the origin and the last advance. With a limit of 100
            // and three glyphs of 40 pixels each, the extents are 40, 80 and 120: two glyphs fit
            // and the third ends the loop. Reaching the limit exactly still counts the glyph.
            const int extent = std::max(maxX, FloorPixels(x)) - minX;
            if (extent <= maxWidth)
                box.fitted += p.chars;
            if (extent >= maxWidth)
                break;
        }
    }
    if (count == placed.size())
        box.fitted += chars;  // code points after the last glyph with none of their own
    placed.resize(count);
    maxX = std::max(maxX, FloorPixels(x));  // a lone space still has a width
    // Ink reaching two pixels left of the origin gives minX = -2, so the pen starts at column 2
    // and that ink falls in column 0.
    box.xStart = -minX;
    box.yStart = -minY;
    box.width = maxX - minX;
    box.height = maxY - minY;
    return box;
}

TextLayout TextRenderer::Layout(std::string_view text, const TextStyle& style, RectF box) {
    TextLayout layout;
    layout.text.assign(text);
    layout.style = style;
    layout.box = box;
    layout.rasterScale = rasterScale;
    layout.pixelSize = PixelSize(style.size);
    const FontFace::SizeMetrics* metrics = MetricsFor(layout.pixelSize);
    if (!metrics)
        return layout;

    // Views the layout's own copy of the text. Lines are stored as byte offsets into it, not as
    // views, so they stay valid when the layout is moved or copied.
    const std::string_view s = layout.text;
    const float inv = 1.0f / rasterScale;
    // Zero means no wrapping. A box narrower than one pixel is raised to 1 so that it isn't
    // mistaken for that.
    const int maxPixels = style.wrap && box.w > 0 ? std::max(1, int(box.w * rasterScale)) : 0;

    // Break into lines: '\n' always, else greedily at the last allowed point that fits.
    std::vector<std::pair<size_t, size_t>> ranges;
    size_t paragraph = 0;
    // The comparison includes s.size() so that a trailing break yields an empty last line: "a\n"
    // gives the ranges 0-1 and 2-2. Empty text likewise gets one empty line, which keeps its
    // height.
    while (paragraph <= s.size()) {
        size_t pe = s.find('\n', paragraph);
        if (pe == std::string_view::npos)
            pe = s.size();
        size_t start = paragraph;
        if (maxPixels == 0 || start == pe)
            ranges.emplace_back(start, pe);
        while (maxPixels > 0 && start < pe) {
            const int count =
                PlaceLine(layout.pixelSize, s.substr(start, pe - start), maxPixels).fitted;
            // `fitted` counts code points while ranges are in bytes, so walk forward that many
            // characters.
            size_t fit = start;
            for (int k = 0; k < count && fit < pe; ++k)
                fit = NextChar(s, fit);
            if (fit >= pe) {
                ranges.emplace_back(start, pe);
                break;
            }
            // Each line must take at least one character, or `start` would never advance and the
            // loop would not end.
            if (fit == start)
                fit = NextChar(s, start);  // one glyph wider than the box
            size_t cut = fit;  // no allowed break inside: cut the word where it overflows
            // The last allowed break up to and including `fit` wins. In "ab cd" with four
            // characters fitting, only the pair of space and "c" allows one, so cut = 3; trimming
            // then ends the line at byte 2 and the next starts at 3. The `pos < pe` test keeps
            // CodePoint from reading beyond the paragraph.
            for (size_t pos = NextChar(s, start), prev = start; pos <= fit && pos < pe;
                 prev = pos, pos = NextChar(s, pos)) {
                if (BreakAllowed(CodePoint(s, prev), CodePoint(s, pos)))
                    cut = pos;
                if (pos == fit)
                    break;
            }
            size_t lineEnd = cut;
            // Spaces at the break are dropped from both lines so they affect neither alignment nor
            // the next line's start. Going byte by byte works because space and tab values never
            // occur inside a multi-byte UTF-8 sequence.
            while (lineEnd > start && IsSpace(static_cast<unsigned char>(s[lineEnd - 1])))
                --lineEnd;
            ranges.emplace_back(start, lineEnd);
            start = cut;
            while (start < pe && IsSpace(static_cast<unsigned char>(s[start])))
                ++start;
        }
        if (pe >= s.size())
            break;
        paragraph = pe + 1;
    }

    const float height = float(metrics->height) * inv;
    const float advance = float(metrics->lineSkip) * inv * style.lineSpacing;
    // The last line adds its height, not a full advance: three lines of height 50 and advance 60
    // total 170. Text taller than the box makes the offsets below negative, so middle alignment
    // overflows equally at both ends.
    const float total = ranges.empty() ? 0 : advance * float(ranges.size() - 1) + height;
    float y = box.y;
    if (style.vAlign == TextVAlign::Middle)
        y = box.y + (box.h - total) * 0.5f;
    if (style.vAlign == TextVAlign::Bottom)
        y = box.y + box.h - total;

    bool first = true;
    for (auto [b, e] : ranges) {
        float w = float(WidthOf(layout.pixelSize, s.substr(b, e - b))) * inv;
        float x = box.x;
        if (style.align == TextAlign::Center)
            x = box.x + (box.w - w) * 0.5f;
        if (style.align == TextAlign::Right)
            x = box.x + box.w - w;
        TextLayout::Line line{b, e, {x, y, w, height}};
        layout.lines.push_back(line);
        // The first rectangle replaces the empty bounds; a union with the default one would
        // stretch them to the origin.
        if (first) {
            layout.bounds = line.rect;
            first = false;
        } else {
            float x0 = std::min(layout.bounds.x, x),
                  x1 = std::max(layout.bounds.x + layout.bounds.w, x + w);
            layout.bounds = {x0, layout.bounds.y, x1 - x0, y + height - layout.bounds.y};
        }
        y += advance;
    }
    return layout;
}

Vec2 TextRenderer::MeasureText(std::string_view text, float size) {
    TextStyle style;
    style.size = size;
    style.wrap = false;
    TextLayout layout = Layout(text, style, {});
    return {layout.bounds.w, layout.bounds.h};
}

std::vector<RectF> TextRenderer::SpanRects(const TextLayout& layout, size_t begin, size_t end) {
    std::vector<RectF> rects;
    float scale = layout.rasterScale > 0 ? layout.rasterScale : 1;
    if (!MetricsFor(layout.pixelSize) || begin >= end)
        return rects;
    std::string_view s = layout.text;
    for (const TextLayout::Line& line : layout.lines) {
        // Clips the span to this line. Spaces and breaks dropped between lines belong to no range,
        // so they get no rectangle.
        size_t b = std::max(begin, line.begin), e = std::min(end, line.end);
        if (b >= e)
            continue;
        // Both edges are widths of prefixes measured from the line's start, so the pen rounds as
        // it does when the whole line is drawn. Measuring the span alone would start it at a fresh
        // whole pixel. `begin` and `end` should fall on character boundaries.
        float x0 = float(WidthOf(layout.pixelSize, s.substr(line.begin, b - line.begin))) / scale;
        float x1 = float(WidthOf(layout.pixelSize, s.substr(line.begin, e - line.begin))) / scale;
        rects.push_back({line.rect.x + x0, line.rect.y, x1 - x0, line.rect.h});
    }
    return rects;
}

const TextRenderer::CachedLine* TextRenderer::LineTexture(int pixels, std::string_view text) {
    std::string key = std::to_string(pixels);
    // The separator keeps keys distinct: size 4 with "0x" and size 40 with "x" would otherwise
    // both be "40x". Colour is not part of the key because the white texture is tinted when drawn.
    key.push_back('\0');
    key.append(text);
    auto it = lines.find(key);
    if (it == lines.end()) {
        // Room is made before the new line is added, so the line about to be returned cannot be
        // the one removed.
        Evict();
        const FontFace::SizeMetrics* metrics = MetricsFor(pixels);
        const LineBox box = metrics ? PlaceLine(pixels, text) : LineBox{};
        if (box.width <= 0 || box.height <= 0)
            return nullptr;
        // Where glyphs overlap their coverage is or-ed.
        alpha.assign(size_t(box.width) * box.height, 0);
        for (const PlacedGlyph& p : placed) {
            const FontFace::Glyph& g = *p.glyph;
            // Moves the glyph's bitmap from pen and baseline to box coordinates. With yStart 0, an
            // ascent of 30 and a top of 22, its first row is row 8.
            const int gx = box.xStart + FloorPixels(p.x) + g.left;
            const int gy = box.yStart + metrics->ascent - g.top;
            // The box was measured from boxLeft and boxWidth, while the bitmap has its own left
            // and width, so columns outside the box are clipped. With gx = -2, copying starts at
            // the bitmap's column 2.
            const int x0 = std::max(0, -gx), x1 = std::min(g.width, box.width - gx);
            if (x0 >= x1)
                continue;  // a space, or wholly outside
            for (int y = std::max(0, -gy); y < g.rows && gy + y < box.height; ++y) {
                const uint8_t* src = &g.coverage[size_t(y) * g.width];
                uint8_t* dst = &alpha[size_t(gy + y) * box.width + gx];
                for (int x = x0; x < x1; ++x)
                    dst[x] |= src[x];
            }
        }
        // White with the coverage as alpha. The engine's rasteriser reads the line's own pixels,
        // so its SDL texture is only a handle; SDL's renderer gets them uploaded.
        CachedLine line{nullptr, nullptr, box.width, box.height};
        if (device.Rasterizer()) {
            line.pixels = std::make_unique<PixelImage>(box.width, box.height);
            uint8_t* out = line.pixels->rgba.data();
            for (uint8_t a : alpha) {
                out[0] = out[1] = out[2] = 255;
                out[3] = a;
                out += 4;
            }
            line.pixels->FindInk();
            line.texture = SDL_CreateTexture(device.Renderer(), SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STATIC, box.width, box.height);
            // The image lives on the heap, so this pointer still holds after `line` is moved into
            // the map. The map entry owns the image and must outlive the texture's use.
            if (line.texture)
                SDL_SetTextureUserData(line.texture, line.pixels.get());
        } else if (SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(
                       0, box.width, box.height, 32, SDL_PIXELFORMAT_ARGB8888)) {
            for (int y = 0; y < box.height; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                        size_t(y) * surface->pitch);
                // Rows are reached through the surface's pitch, which may exceed width * 4.
                // Coverage 0x80 becomes 0x80FFFFFF.
                for (int x = 0; x < box.width; ++x)
                    row[x] = uint32_t(alpha[size_t(y) * box.width + x]) << 24 | 0xFFFFFFu;
            }
            line.texture = SDL_CreateTextureFromSurface(device.Renderer(), surface);
            SDL_FreeSurface(surface);
        }
        // A failed line is not cached, so the next draw tries again.
        if (!line.texture)
            return nullptr;
        SDL_Texture* texture = line.texture;
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        // Evict subtracts this same expression; change both together or the unsigned total drifts
        // and may wrap.
        cacheBytes += size_t(line.width) * line.height * 4;
        ++linesRendered;
        it = lines.emplace(std::move(key), std::move(line)).first;
    }
    // Stamped on hits as well as new lines. The frame protects the line from eviction until the
    // next BeginFrame, and the clock orders lines used within one frame. The returned pointer
    // survives later insertions, since unordered_map does not move its elements.
    it->second.lastFrame = frame;
    it->second.lastUse = ++useClock;
    return &it->second;
}

void TextRenderer::Evict() {
    // Oldest first, never a line drawn this frame (its texture may still be in the batch).
    while (!lines.empty() && (lines.size() >= maxLines || cacheBytes > maxBytes)) {
        // Each removal scans the whole map for the smallest lastUse. The count test uses >=,
        // leaving a slot for the line about to be added.
        auto oldest = lines.end();
        for (auto it = lines.begin(); it != lines.end(); ++it) {
            if (it->second.lastFrame < frame &&
                (oldest == lines.end() || it->second.lastUse < oldest->second.lastUse)) {
                oldest = it;
            }
        }
        // Everything left was used this frame, so the cache may stay over its limits until a later
        // call.
        if (oldest == lines.end())
            return;
        cacheBytes -= size_t(oldest->second.width) * oldest->second.height * 4;
        SDL_DestroyTexture(oldest->second.texture);
        lines.erase(oldest);
    }
}

void TextRenderer::Draw(Renderer2D& renderer, const TextLayout& layout, Color color,
                        const Affine2D& m) {
    if (!MetricsFor(layout.pixelSize))
        return;
    float inv = 1.0f / (layout.rasterScale > 0 ? layout.rasterScale : 1);
    std::string_view s = layout.text;
    // A negative determinant means the view flips y, which marks a y-up pass.
    const bool yUp = renderer.View().Determinant() < 0;
    for (const TextLayout::Line& line : layout.lines) {
        if (line.end <= line.begin)
            continue;
        const CachedLine* tex =
            LineTexture(layout.pixelSize, s.substr(line.begin, line.end - line.begin));
        if (!tex)
            continue;
        RectF dest{line.rect.x, line.rect.y, float(tex->width) * inv, float(tex->height) * inv};
        // In a y-up pass dest.y is the lower edge. A line at y 10 with height 50 spans -60 to -10,
        // and one at y 70 spans -120 to -70, so later lines still come out lower.
        if (yUp)
            dest.y = -(line.rect.y + dest.h);
        renderer.DrawTexture(tex->texture, tex->width, tex->height, m, dest, color, nullptr);
    }
}

void TextRenderer::Draw(Renderer2D& renderer, std::string_view text, const TextStyle& style,
                        RectF box, Color color) {
    // Lays the text out anew on each call at the current raster scale; only the line textures are
    // reused. Keep a TextLayout for text that is drawn repeatedly.
    Draw(renderer, Layout(text, style, box), color);
}

}  // namespace Engine
