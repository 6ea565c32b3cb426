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

size_t NextChar(std::string_view s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    return std::min(i + len, s.size());
}

uint32_t CodePoint(std::string_view s, size_t i) {
    size_t end = NextChar(s, i);
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = end - i;
    if (len == 1)
        return c;
    uint32_t cp = c & (0xFF >> (len + 1));
    for (size_t k = i + 1; k < end; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[k]) & 0x3F);
    return cp;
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
    if (ttfStarted)
        TTF_Quit();
}

void TextRenderer::CloseAll() {
    if (face)
        TTF_CloseFont(face);
    face = nullptr;
    facePixels = 0;
    fontFile.reset();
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
    fontMissing = false;
}

void TextRenderer::SetRasterScale(float scale) {
    if (std::isfinite(scale) && scale > 0)
        rasterScale = scale;
}

void TextRenderer::SetCacheCapacity(size_t maxLineCount, size_t bytes) {
    maxLines = std::max<size_t>(maxLineCount, 1);
    maxBytes = bytes;
    Evict();
}

bool TextRenderer::Available() {
    return FontForPixels(PixelSize(40)) != nullptr;
}

int TextRenderer::PixelSize(float size) const {
    float px = size * rasterScale;
    if (!std::isfinite(px))
        return 1;
    return std::clamp(static_cast<int>(std::lround(px)), 1, 512);
}

TTF_Font* TextRenderer::FontForPixels(int pixels) {
    if (fontMissing)
        return nullptr;
    if (face) {
        // One face for every size: FreeType's hinter measures a face's glyph coverage once (for
        // the CJK font, milliseconds), not once per size.
        if (pixels != facePixels) {
            if (TTF_SetFontSize(face, pixels) != 0) {
                Log::Error("Cannot size font {0} to {1} px: {2}", fontPath, pixels, TTF_GetError());
                return nullptr;
            }
            facePixels = pixels;
        }
        return face;
    }
    if (!ttfStarted) {
        if (TTF_Init() != 0) {
            Log::Error("Cannot start font rendering: {0}", TTF_GetError());
            fontMissing = true;
            return nullptr;
        }
        ttfStarted = true;
    }
    if (!fontFile) {
        fontFile = FontFile::Open(fontPath);
    }
    SDL_RWops* bytes =
        fontFile ? SDL_RWFromConstMem(fontFile->Data(), int(fontFile->Size())) : nullptr;
    face = bytes ? TTF_OpenFontIndexRW(bytes, 1, pixels, 0) : nullptr;
    if (!face) {
        Log::Error("Cannot open font {0}: {1}; text is not drawn", fontPath, TTF_GetError());
        fontMissing = true;
        return nullptr;
    }
    TTF_SetFontHinting(face, TTF_HINTING_LIGHT);
    facePixels = pixels;
    return face;
}

int TextRenderer::WidthOf(TTF_Font* font, std::string_view text) {
    if (text.empty())
        return 0;
    scratch.assign(text);
    int w = 0, h = 0;
    if (TTF_SizeUTF8(font, scratch.c_str(), &w, &h) != 0)
        return 0;
    return w;
}

TextLayout TextRenderer::Layout(std::string_view text, const TextStyle& style, RectF box) {
    TextLayout layout;
    layout.text.assign(text);
    layout.style = style;
    layout.box = box;
    layout.rasterScale = rasterScale;
    layout.pixelSize = PixelSize(style.size);
    TTF_Font* font = FontForPixels(layout.pixelSize);
    if (!font)
        return layout;

    const std::string_view s = layout.text;
    const float inv = 1.0f / rasterScale;
    const int maxPixels = style.wrap && box.w > 0 ? std::max(1, int(box.w * rasterScale)) : 0;

    // Break into lines: '\n' always, else greedily at the last allowed point that fits.
    std::vector<std::pair<size_t, size_t>> ranges;
    size_t paragraph = 0;
    while (paragraph <= s.size()) {
        size_t pe = s.find('\n', paragraph);
        if (pe == std::string_view::npos)
            pe = s.size();
        size_t start = paragraph;
        if (maxPixels == 0 || start == pe)
            ranges.emplace_back(start, pe);
        while (maxPixels > 0 && start < pe) {
            scratch.assign(s.substr(start, pe - start));
            int extent = 0, count = 0;
            TTF_MeasureUTF8(font, scratch.c_str(), maxPixels, &extent, &count);
            size_t fit = start;
            for (int k = 0; k < count && fit < pe; ++k)
                fit = NextChar(s, fit);
            if (fit >= pe) {
                ranges.emplace_back(start, pe);
                break;
            }
            if (fit == start)
                fit = NextChar(s, start);  // one glyph wider than the box
            size_t cut = fit;  // no allowed break inside: cut the word where it overflows
            for (size_t pos = NextChar(s, start), prev = start; pos <= fit && pos < pe;
                 prev = pos, pos = NextChar(s, pos)) {
                if (BreakAllowed(CodePoint(s, prev), CodePoint(s, pos)))
                    cut = pos;
                if (pos == fit)
                    break;
            }
            size_t lineEnd = cut;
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

    const float height = float(TTF_FontHeight(font)) * inv;
    const float advance = float(TTF_FontLineSkip(font)) * inv * style.lineSpacing;
    const float total = ranges.empty() ? 0 : advance * float(ranges.size() - 1) + height;
    float y = box.y;
    if (style.vAlign == TextVAlign::Middle)
        y = box.y + (box.h - total) * 0.5f;
    if (style.vAlign == TextVAlign::Bottom)
        y = box.y + box.h - total;

    bool first = true;
    for (auto [b, e] : ranges) {
        float w = float(WidthOf(font, s.substr(b, e - b))) * inv;
        float x = box.x;
        if (style.align == TextAlign::Center)
            x = box.x + (box.w - w) * 0.5f;
        if (style.align == TextAlign::Right)
            x = box.x + box.w - w;
        TextLayout::Line line{b, e, {x, y, w, height}};
        layout.lines.push_back(line);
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
    TTF_Font* font = FontForPixels(layout.pixelSize);
    if (!font || begin >= end)
        return rects;
    std::string_view s = layout.text;
    for (const TextLayout::Line& line : layout.lines) {
        size_t b = std::max(begin, line.begin), e = std::min(end, line.end);
        if (b >= e)
            continue;
        float x0 = float(WidthOf(font, s.substr(line.begin, b - line.begin))) / scale;
        float x1 = float(WidthOf(font, s.substr(line.begin, e - line.begin))) / scale;
        rects.push_back({line.rect.x + x0, line.rect.y, x1 - x0, line.rect.h});
    }
    return rects;
}

const TextRenderer::CachedLine* TextRenderer::LineTexture(TTF_Font* font, int pixels,
                                                          std::string_view text) {
    std::string key = std::to_string(pixels);
    key.push_back('\0');
    key.append(text);
    auto it = lines.find(key);
    if (it == lines.end()) {
        Evict();
        scratch.assign(text);
        SDL_Surface* surface =
            TTF_RenderUTF8_Blended(font, scratch.c_str(), SDL_Color{255, 255, 255, 255});
        if (!surface)
            return nullptr;
        SDL_Texture* texture = SDL_CreateTextureFromSurface(device.Renderer(), surface);
        CachedLine line{texture, nullptr, surface->w, surface->h};
        if (texture && device.Rasterizer()) {
            if (SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0)) {
                line.pixels = std::make_unique<PixelImage>(rgba->w, rgba->h);
                for (int y = 0; y < rgba->h; ++y) {
                    std::memcpy(&line.pixels->rgba[size_t(y) * rgba->w * 4],
                                static_cast<const uint8_t*>(rgba->pixels) + size_t(y) * rgba->pitch,
                                size_t(rgba->w) * 4);
                }
                SDL_FreeSurface(rgba);
                line.pixels->FindInk();
                SDL_SetTextureUserData(texture, line.pixels.get());
            }
        }
        SDL_FreeSurface(surface);
        if (!texture)
            return nullptr;
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        cacheBytes += size_t(line.width) * line.height * 4;
        ++linesRendered;
        it = lines.emplace(std::move(key), std::move(line)).first;
    }
    it->second.lastFrame = frame;
    it->second.lastUse = ++useClock;
    return &it->second;
}

void TextRenderer::Evict() {
    // Oldest first, never a line drawn this frame (its texture may still be in the batch).
    while (!lines.empty() && (lines.size() >= maxLines || cacheBytes > maxBytes)) {
        auto oldest = lines.end();
        for (auto it = lines.begin(); it != lines.end(); ++it) {
            if (it->second.lastFrame < frame &&
                (oldest == lines.end() || it->second.lastUse < oldest->second.lastUse)) {
                oldest = it;
            }
        }
        if (oldest == lines.end())
            return;
        cacheBytes -= size_t(oldest->second.width) * oldest->second.height * 4;
        SDL_DestroyTexture(oldest->second.texture);
        lines.erase(oldest);
    }
}

void TextRenderer::Draw(Renderer2D& renderer, const TextLayout& layout, Color color,
                        const Affine2D& m) {
    TTF_Font* font = FontForPixels(layout.pixelSize);
    if (!font)
        return;
    float inv = 1.0f / (layout.rasterScale > 0 ? layout.rasterScale : 1);
    std::string_view s = layout.text;
    const bool yUp = renderer.View().Determinant() < 0;
    for (const TextLayout::Line& line : layout.lines) {
        if (line.end <= line.begin)
            continue;
        const CachedLine* tex =
            LineTexture(font, layout.pixelSize, s.substr(line.begin, line.end - line.begin));
        if (!tex)
            continue;
        RectF dest{line.rect.x, line.rect.y, float(tex->width) * inv, float(tex->height) * inv};
        if (yUp)
            dest.y = -(line.rect.y + dest.h);
        renderer.DrawTexture(tex->texture, tex->width, tex->height, m, dest, color, nullptr);
    }
}

void TextRenderer::Draw(Renderer2D& renderer, std::string_view text, const TextStyle& style,
                        RectF box, Color color) {
    Draw(renderer, Layout(text, style, box), color);
}

}  // namespace Engine
