#pragma once
// Text in one font covering Latin and CJK (UTF-8 only), through FreeType. Lines are composed
// once per distinct string and pixel size from cached glyphs into a white texture, kept in an
// LRU cache, and tinted when drawn. Layout works in the current pass's units (canvas units in the
// UI pass) while glyphs are rasterised at the output's pixel size, so text stays crisp at any
// window size.
//
// Without a usable font there is one error log line; text is then measured as empty and not
// drawn.
#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/render/Color.h"
#include "platform/render/FontFace.h"
#include "platform/render/Geometry2D.h"
#include "platform/render/PixelImage.h"

namespace Engine {

class RenderDevice;
class Renderer2D;

enum class TextAlign { Left, Center, Right };
enum class TextVAlign { Top, Middle, Bottom };

struct TextStyle {
    float size = 40;  // font size in layout units
    TextAlign align = TextAlign::Left;
    TextVAlign vAlign = TextVAlign::Top;
    bool wrap = true;  // at the box width; '\n' always breaks
    float lineSpacing = 1.0f;
};

struct TextLayout {
    struct Line {
        size_t begin = 0;  // byte range of the line in `text`, without the break itself
        size_t end = 0;
        RectF rect;  // where the line's glyphs are drawn, in layout units
    };
    std::string text;
    TextStyle style;
    RectF box;
    std::vector<Line> lines;
    RectF bounds;  // union of the line rectangles
    int pixelSize = 0;
    float rasterScale = 1;  // output pixels per layout unit when laid out
};

class TextRenderer {
public:
    explicit TextRenderer(RenderDevice& device);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // Defaults to TORVIK_FONT_PATH. A new path drops the open fonts and the line cache.
    void SetFontPath(const std::string& path);
    const std::string& FontPath() const { return fontPath; }
    // Opens the font on first use; false (after one error line) when it cannot be opened.
    bool Available();

    // Output pixels per layout unit; the renderer sets it for each pass.
    void SetRasterScale(float scale);
    float RasterScale() const { return rasterScale; }

    TextLayout Layout(std::string_view text, const TextStyle& style, RectF box);
    // Size of one unwrapped line (or of several '\n'-separated ones).
    Vec2 MeasureText(std::string_view text, float size);
    // Rectangles covering bytes [begin, end) of the laid out text, one per line it spans: what
    // a hit test of inline links needs.
    std::vector<RectF> SpanRects(const TextLayout& layout, size_t begin, size_t end);

    // Draws through the renderer's current pass; `m` maps layout units into the pass. Layout
    // runs down the page; in a y-up (world) pass it is mirrored in y so lines still read top to
    // bottom below the box's origin.
    void Draw(Renderer2D& renderer, const TextLayout& layout, Color color,
              const Affine2D& m = Affine2D::Identity());
    void Draw(Renderer2D& renderer, std::string_view text, const TextStyle& style, RectF box,
              Color color);

    // Glyphs made in one run are kept in `file` for the next (written a second into the run and
    // when the font closes). Set before the first text.
    void SetGlyphCacheFile(const std::filesystem::path& file) { glyphCacheFile = file; }

    // Marks a new frame: lines drawn this frame are never evicted before it ends.
    void BeginFrame();
    void SetCacheCapacity(size_t lines, size_t bytes);
    size_t CachedLines() const { return lines.size(); }
    int LinesRenderedTotal() const { return linesRendered; }
    // Glyphs FreeType loaded and rasterised since the font was opened (each once per pixel size;
    // those read from the glyph cache are not counted).
    int GlyphsLoaded() const;

private:
    struct CachedLine {
        SDL_Texture* texture = nullptr;
        std::unique_ptr<PixelImage> pixels;  // for the engine's rasteriser
        int width = 0;
        int height = 0;
        uint64_t lastFrame = 0;
        uint64_t lastUse = 0;
    };

    // One line's glyphs placed from its left edge: pen positions in 26.6 and the box the ink
    // and the advances span, in whole pixels.
    struct PlacedGlyph {
        const FontFace::Glyph* glyph = nullptr;
        int x = 0;
        int advance = 0;  // 26.6, with the kerning towards the next glyph
        int chars = 1;    // code points it stands for (with any before it that have no glyph)
    };
    struct LineBox {
        int width = 0;
        int height = 0;
        int xStart = 0;  // where the pen starts, so that no ink falls left of the box
        int yStart = 0;  // likewise above it
        int fitted = 0;  // code points that fit within the measured width
    };

    // Sized to `pixels`, or null after one error line.
    const FontFace::SizeMetrics* MetricsFor(int pixels);
    int PixelSize(float size) const;
    // With `maxWidth` > 0, stops where the line reaches it and counts what fits.
    LineBox PlaceLine(int pixels, std::string_view text, int maxWidth = 0);
    int WidthOf(int pixels, std::string_view text) { return PlaceLine(pixels, text).width; }
    const CachedLine* LineTexture(int pixels, std::string_view text);
    void Evict();
    void CloseAll();

    RenderDevice& device;
    std::string fontPath;
    std::filesystem::path glyphCacheFile;
    bool fontMissing = false;
    float rasterScale = 1;
    std::unique_ptr<FontFace> face;
    std::vector<PlacedGlyph> placed;  // of the last PlaceLine
    std::vector<uint8_t> alpha;       // a line being composed
    std::unordered_map<std::string, CachedLine> lines;
    size_t cacheBytes = 0;
    size_t maxLines = 512;
    size_t maxBytes = 32u << 20;
    uint64_t frame = 1;
    uint64_t useClock = 0;
    int linesRendered = 0;
};

}  // namespace Engine
