#pragma once
// Immediate-mode 2D drawing on a RenderDevice, tessellated into SDL_RenderGeometry triangles.
//
// A frame is BeginFrame, then passes: BeginWorld(camera) for world units (y up) and BeginUI()
// for canvas units (1080 x 1920, y down); then EndFrame before reading pixels or presenting.
// Every call takes `m`, a local-to-pass affine matrix (position, rotation, scale, or any 3x2
// matrix such as a squash for a tilted bolt). Draws are not sorted: call them back to front.
// Consecutive draws with the same texture share one batch: one SDL_RenderGeometry call in a
// window, or one pass of the engine's rasteriser headless (see RenderDevice::Rasterizer).
//
// Shape edges get a 1 px fringe that fades to transparent, which reads as antialiasing.
// Meshes of parametric shapes and of polygons are cached by their parameters.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/Camera2D.h"
#include "platform/render/Color.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/ShapeMesh.h"
#include "platform/render/Texture.h"

namespace Engine {

class TextRenderer;

// A solid colour or a linear gradient between two points of the shape's local space.
struct Paint {
    Color from = Color::White();
    Color to = Color::White();
    Vec2 start;
    Vec2 end;
    bool gradient = false;

    Paint() = default;
    Paint(Color c) : from(c), to(c) {}  // implicit: a colour is the usual paint
    static Paint Linear(Vec2 start, Color from, Vec2 end, Color to) {
        Paint p(from);
        p.to = to;
        p.start = start;
        p.end = end;
        p.gradient = true;
        return p;
    }
    Color At(Vec2 local) const;
};

class Renderer2D {
public:
    explicit Renderer2D(RenderDevice& device);
    ~Renderer2D();
    Renderer2D(const Renderer2D&) = delete;
    Renderer2D& operator=(const Renderer2D&) = delete;

    RenderDevice& Device() { return device; }
    TextRenderer& Text() { return *text; }

    // Clears to `background` (bars stay black) and starts a UI pass. `paintsEveryPixel`: the
    // frame's draws will cover the whole output opaque, so the clear may be left out.
    void BeginFrame(Color background, bool paintsEveryPixel = false);
    // Sends what is batched. Call before ReadPixels, SaveScreenshotPNG and Present.
    void EndFrame();

    void BeginWorld(const Camera2D& camera);
    void BeginUI();
    // Pass units to output pixels, and output pixels per pass unit.
    const Affine2D& View() const { return view; }
    float PixelsPerUnit() const { return view.MaxScale(); }

    void FillRect(const Affine2D& m, RectF rect, const Paint& paint);
    void FillRoundedRect(const Affine2D& m, RectF rect, float radius, const Paint& paint);
    void FillCircle(const Affine2D& m, Vec2 centre, float radius, const Paint& paint);
    void FillRing(const Affine2D& m, Vec2 centre, float outerRadius, float innerRadius,
                  const Paint& paint);
    // Convex or concave, with optional holes.
    void FillPolygon(const Affine2D& m, std::span<const Vec2> outline,
                     std::span<const Contour> holes, const Paint& paint);
    // A mesh the caller tessellated and keeps (see Tessellate::).
    void FillMesh(const Affine2D& m, const ShapeMesh& mesh, const Paint& paint);

    // Outlines centred on the shape's edge, `width` in local units.
    void StrokeRect(const Affine2D& m, RectF rect, float width, const Paint& paint);
    void StrokeRoundedRect(const Affine2D& m, RectF rect, float radius, float width,
                           const Paint& paint);
    void StrokeCircle(const Affine2D& m, Vec2 centre, float radius, float width,
                      const Paint& paint);
    void StrokePolygon(const Affine2D& m, std::span<const Vec2> outline,
                       std::span<const Contour> holes, float width, const Paint& paint);

    void DrawLine(const Affine2D& m, Vec2 a, Vec2 b, float width, const Paint& paint);
    void DrawPolyline(const Affine2D& m, std::span<const Vec2> points, float width,
                      const Paint& paint, bool closed = false);

    // `dest` in local units; `source` in texture pixels (whole texture when null). In a world
    // pass the texture shows upright (its first row at dest's larger y).
    void DrawTexture(const Texture& texture, const Affine2D& m, RectF dest,
                     Color tint = Color::White(), const RectF* source = nullptr);
    void DrawTexture(SDL_Texture* texture, int texWidth, int texHeight, const Affine2D& m,
                     RectF dest, Color tint, const RectF* source);
    // Raw triangles with positions in pass units, after `m`; texture may be null.
    void DrawGeometry(SDL_Texture* texture, const Affine2D& m, std::span<const SDL_Vertex> vertices,
                      std::span<const int> indices);

    // Clips later draws to a canvas rectangle (null: the whole canvas).
    void SetClipRect(const RectF* canvasRect);
    // A canvas rectangle that the later opaque draw of `owner` paints over whatever lies under
    // it: draws leave it alone until DropOccluder(owner). Only the engine's rasteriser uses it.
    void AddOccluder(const RectF& canvasRect, const void* owner);
    void DropOccluder(const void* owner);
    void ClearOccluders();
    // The soft edge can be turned off, e.g. for pixel-exact tests or speed.
    void SetFeather(bool on) { feather = on; }

    void Flush();

    struct Stats {
        int drawCalls = 0;
        int triangles = 0;
        int vertices = 0;
    };
    Stats LastFrameStats() const { return lastStats; }
    size_t CachedMeshes() const { return meshCache.size(); }
    void SetMeshCacheCapacity(size_t entries) { meshCapacity = entries; }

private:
    void PushOccluders();
    struct Occluder {
        const void* owner;
        SDL_Rect pixels;
    };
    std::vector<Occluder> occluders;
    std::vector<SDL_Rect> occluderPixels;

    struct CachedMesh {
        ShapeMesh mesh;
        uint64_t lastUse = 0;
    };

    template <class Build>
    const ShapeMesh& Cached(const std::string& key, Build&& build);
    int CircleSegments(const Affine2D& m, float radius) const;
    void EmitMesh(const Affine2D& m, const ShapeMesh& mesh, const Paint& paint);
    void UseTexture(SDL_Texture* texture);

    RenderDevice& device;
    std::unique_ptr<TextRenderer> text;
    Affine2D view;
    bool feather = true;

    SDL_Texture* batchTexture = nullptr;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;

    std::unordered_map<std::string, CachedMesh> meshCache;
    size_t meshCapacity = 2048;
    uint64_t useClock = 0;
    std::string keyScratch;

    Stats stats;
    Stats lastStats;
};

}  // namespace Engine
