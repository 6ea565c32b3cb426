/*
 * Turns shape, line and texture calls into pixel-space triangles and sends them out in batches. A
 * shape call takes a mesh in a simple local space, often from the mesh cache, moves the gradient
 * points into that space and passes both to EmitMesh. EmitMesh multiplies by the current view and
 * appends to the shared vertex and index lists, as the texture and raw geometry calls do
 * themselves. Flush empties those lists into the rasteriser or SDL, and it must run before the
 * texture, clip or occluders change, because a batch holds just one of each. Passes only swap the
 * view, so a batch can run on from one pass into the next.
 */
#include "platform/render/Renderer2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/render/SoftwareRasterizer.h"
#include "platform/render/TextRenderer.h"

namespace Engine {
namespace {

// Appends the bytes of plain values to a cache key.
template <class T>
void KeyAppend(std::string& key, const T& value) {
    // Keys compare bit for bit, so 0.0f and -0.0f give different entries. T must be a plain value
    // without padding or pointers.
    key.append(reinterpret_cast<const char*>(&value), sizeof(T));
}
// The leading count marks where each loop ends: an outline of 4 points with a hole of 3 can't
// produce the same key as an outline of 3 with a hole of 4.
void KeyAppend(std::string& key, std::span<const Vec2> points) {
    uint32_t n = static_cast<uint32_t>(points.size());
    KeyAppend(key, n);
    key.append(reinterpret_cast<const char*>(points.data()), points.size() * sizeof(Vec2));
}

SDL_Vertex MakeVertex(Vec2 p, SDL_Color c, Vec2 uv = {}) {
    return {{p.x, p.y}, c, {uv.x, uv.y}};
}

Affine2D RectToLocal(RectF r) {
    return {r.w, 0, 0, r.h, r.x, r.y};  // unit square [0,1]^2 onto r
}

}  // namespace

// Projects the point onto the gradient axis and clamps. From (0,0) to (10,0), the point (4,3)
// gives 40 / 100 = 0.4, and points before the start or past the end take the end colours. When
// start and end coincide, t is 0, which avoids a division by zero.
Color Paint::At(Vec2 local) const {
    if (!gradient)
        return from;
    Vec2 axis = end - start;
    float len2 = Dot(axis, axis);
    float t = len2 > 0 ? std::clamp(Dot(local - start, axis) / len2, 0.0f, 1.0f) : 0.0f;
    return Color::Lerp(from, to, t);
}

Renderer2D::Renderer2D(RenderDevice& device)
    : device(device), text(std::make_unique<TextRenderer>(device)) {
    view = device.CanvasToPixels();
}

// Defined here because the header only forward-declares TextRenderer, and unique_ptr needs the
// complete type to delete it.
Renderer2D::~Renderer2D() = default;

// Occluders are not reset here; they last until DropOccluder or ClearOccluders.
void Renderer2D::BeginFrame(Color background, bool paintsEveryPixel) {
    device.BeginFrame(background, Color::Black(), paintsEveryPixel);
    stats = {};
    text->BeginFrame();
    BeginUI();
}

// Flushes before copying the counters, so the last batch is counted. The copy stays readable while
// the next frame counts afresh.
void Renderer2D::EndFrame() {
    Flush();
    lastStats = stats;
}

// World to canvas applies first, then canvas to pixels. The view must be set before PixelsPerUnit,
// which reads it. No flush is needed, since queued vertices are already in pixels.
void Renderer2D::BeginWorld(const Camera2D& camera) {
    view = device.CanvasToPixels() * camera.WorldToCanvas();
    text->SetRasterScale(PixelsPerUnit());
}

void Renderer2D::BeginUI() {
    view = device.CanvasToPixels();
    text->SetRasterScale(PixelsPerUnit());
}

// The reference points into the map and survives later inserts, but a later call may evict the
// entry, so use it at once. Callers pass keyScratch as the key, so build must not change it.
template <class Build>
const ShapeMesh& Renderer2D::Cached(const std::string& key, Build&& build) {
    auto it = meshCache.find(key);
    if (it == meshCache.end()) {
        if (meshCache.size() >= meshCapacity) {
            // Drop the older half at once so eviction stays rare and cheap per draw.
            std::vector<uint64_t> ages;
            ages.reserve(meshCache.size());
            for (auto& [k, v] : meshCache)
                ages.push_back(v.lastUse);
            // Stamps are unique, so with 2048 entries the cutoff is the one at index 1024 and 1025
            // entries go, leaving 1023.
            auto mid = ages.begin() + ages.size() / 2;
            std::nth_element(ages.begin(), mid, ages.end());
            uint64_t cutoff = *mid;
            std::erase_if(meshCache, [&](auto& kv) { return kv.second.lastUse <= cutoff; });
        }
        // Inserted after the eviction, so the temporary stamp of 0 can't get the new mesh dropped;
        // the next line stamps it.
        it = meshCache.emplace(key, CachedMesh{build(), 0}).first;
    }
    it->second.lastUse = ++useClock;
    return it->second.mesh;
}

// Counts segments from the radius in output pixels, using the larger scale when the transform is
// uneven. Callers put the count in the cache key, so a zoom that changes it gets its own mesh.
int Renderer2D::CircleSegments(const Affine2D& m, float radius) const {
    return Tessellate::SegmentsForRadius(std::fabs(radius) * (view * m).MaxScale());
}

// The flush must come before the assignment, or the queued triangles would be drawn with the new
// texture. Null is the untextured batch.
void Renderer2D::UseTexture(SDL_Texture* texture) {
    if (texture != batchTexture) {
        Flush();
        batchTexture = texture;
    }
}

void Renderer2D::Flush() {
    if (indices.empty()) {
        vertices.clear();
        return;
    }
    SoftwareRasterizer* raster = device.Rasterizer();
    const PixelImage* pixels = batchTexture ? Texture::CpuPixels(batchTexture) : nullptr;
    // The rasteriser needs pixels it can read, so a texture without a CPU copy goes through SDL
    // even when a rasteriser exists.
    if (raster && (!batchTexture || pixels)) {
        SDL_Renderer* r = device.Renderer();
        SDL_RenderFlush(r);  // SDL's queued clears and fills land first
        // The rasteriser takes its clip and filter as arguments, so SDL's current state is read
        // here; without a clip it is the whole output.
        SDL_Rect clip{0, 0, device.PixelWidth(), device.PixelHeight()};
        if (SDL_RenderIsClipEnabled(r))
            SDL_RenderGetClipRect(r, &clip);
        SDL_ScaleMode mode = SDL_ScaleModeLinear;
        if (batchTexture)
            SDL_GetTextureScaleMode(batchTexture, &mode);
        raster->Draw(clip, pixels, mode != SDL_ScaleModeNearest, vertices.data(),
                     static_cast<int>(vertices.size()), indices.data(),
                     static_cast<int>(indices.size()));
    } else {
        SDL_RenderGeometry(device.Renderer(), batchTexture, vertices.data(),
                           static_cast<int>(vertices.size()), indices.data(),
                           static_cast<int>(indices.size()));
    }
    stats.drawCalls++;
    stats.triangles += static_cast<int>(indices.size() / 3);
    stats.vertices += static_cast<int>(vertices.size());
    vertices.clear();
    indices.clear();
}

void Renderer2D::EmitMesh(const Affine2D& m, const ShapeMesh& mesh, const Paint& paint) {
    if (mesh.Empty())
        return;
    // Must come before base is taken: a texture change flushes and empties the vertex list, which
    // would leave base pointing past the end.
    UseTexture(nullptr);
    Affine2D toPixels = view * m;
    float det = toPixels.Determinant();
    // Skips transforms that flatten the shape to a line or point. Written as a negation so that a
    // NaN determinant is rejected too.
    if (!(std::fabs(det) > 1e-12f))
        return;
    int base = static_cast<int>(vertices.size());
    SDL_Color solid = ToSDL(paint.from);
    // Gradient colours are worked out at the mesh points and blended across triangles, so the
    // paint's points must be in the mesh's own space.
    for (Vec2 p : mesh.points) {
        vertices.push_back(
            MakeVertex(toPixels.Apply(p), paint.gradient ? ToSDL(paint.At(p)) : solid));
    }
    for (int i : mesh.indices)
        indices.push_back(base + i);
    if (!feather)
        return;

    // The fringe is one output pixel wide whatever the transform, so it is built here, in
    // pixels. A mirroring transform flips which side of an edge is outside.
    float side = det > 0 ? 1.0f : -1.0f;
    for (const ShapeMesh::Edge& edge : mesh.edges) {
        int ringBase = static_cast<int>(vertices.size());
        int n = edge.count;
        // Wraps both ways, so k = -1 reads the last point of the loop. It returns a copy because
        // the push_back below may move the vertex storage.
        auto pixel = [&](int k) { return vertices[base + edge.begin + (k + n) % n].position; };
        for (int k = 0; k < n; ++k) {
            SDL_FPoint a = pixel(k - 1), b = pixel(k), c = pixel(k + 1);
            Vec2 e1 = Normalized({b.x - a.x, b.y - a.y}), e2 = Normalized({c.x - b.x, c.y - b.y});
            // Turns each edge direction a quarter to face outward. The unit square's first edge
            // runs along (1,0) and gives (0,-1), away from the inside.
            Vec2 n1 = Vec2{e1.y, -e1.x} * side, n2 = Vec2{e2.y, -e2.x} * side;
            Vec2 dir = Normalized(n1 + n2);
            if (dir == Vec2{})
                dir = n1 == Vec2{} ? n2 : n1;
            // Lengthens the offset at corners so the fringe stays one pixel wide along both edges.
            // At a right angle the dot product is 0.707 and the reach 1.41; the 0.3 floor caps
            // sharp spikes at about 3.3 pixels.
            float reach = 1.0f / std::max(Dot(dir, n1 == Vec2{} ? n2 : n1), 0.3f);
            SDL_Color faded = vertices[base + edge.begin + k].color;
            faded.a = 0;
            vertices.push_back(MakeVertex(Vec2{b.x, b.y} + dir * reach, faded));
        }
        for (int k = 0; k < n; ++k) {
            // Each edge becomes two triangles between the solid loop (p) and the faded ring (q);
            // the modulo joins the last point to the first.
            int p0 = base + edge.begin + k, p1 = base + edge.begin + (k + 1) % n;
            int q0 = ringBase + k, q1 = ringBase + (k + 1) % n;
            indices.insert(indices.end(), {p0, p1, q1, p0, q1, q0});
        }
    }
}

void Renderer2D::FillRect(const Affine2D& m, RectF rect, const Paint& paint) {
    // Local unit square mapped onto rect: the cached mesh is shared by every rectangle.
    static const ShapeMesh unit =
        Tessellate::ConvexPolygon(std::vector<Vec2>{{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    Affine2D toLocal = RectToLocal(rect);
    if (!paint.gradient)
        return EmitMesh(m * toLocal, unit, paint);
    Paint p = paint;  // gradient points are given in rect's space, the mesh is in the unit square
    Affine2D inv = toLocal.Inverse();
    // For a rect at (10,20) sized 100 by 50, a gradient from (10,20) to (110,20) becomes (0,0) to
    // (1,0).
    p.start = inv.Apply(paint.start);
    p.end = inv.Apply(paint.end);
    EmitMesh(m * toLocal, unit, p);
}

void Renderer2D::FillRoundedRect(const Affine2D& m, RectF rect, float radius, const Paint& paint) {
    if (radius <= 0)
        return FillRect(m, rect, paint);
    int perCorner = CircleSegments(m, radius) / 4;
    // The position is left out of the key because the mesh is centred on the origin, so equal
    // rectangles share it wherever they stand. The gradient points shift by the centre to match.
    keyScratch.assign("rrect");
    KeyAppend(keyScratch, rect.w);
    KeyAppend(keyScratch, rect.h);
    KeyAppend(keyScratch, radius);
    KeyAppend(keyScratch, perCorner);
    const ShapeMesh& mesh = Cached(keyScratch, [&] {
        return Tessellate::RoundedRect({rect.w, rect.h}, radius, perCorner);
    });
    Affine2D toLocal = Affine2D::Translation(rect.Center());
    Paint p = paint;
    p.start = paint.start - rect.Center();
    p.end = paint.end - rect.Center();
    EmitMesh(m * toLocal, mesh, p);
}

// A ring with no hole, so circles share the ring cache under ratio 0.
void Renderer2D::FillCircle(const Affine2D& m, Vec2 centre, float radius, const Paint& paint) {
    FillRing(m, centre, radius, 0, paint);
}

void Renderer2D::FillRing(const Affine2D& m, Vec2 centre, float outerRadius, float innerRadius,
                          const Paint& paint) {
    // The negated test also drops a NaN radius.
    if (!(outerRadius > 0))
        return;
    int segments = CircleSegments(m, outerRadius);
    float ratio = std::clamp(innerRadius / outerRadius, 0.0f, 1.0f);
    if (ratio >= 1.0f)
        return;
    // The mesh has an outer radius of 1, so only the ratio and segment count matter: radii 20 and
    // 15 give 0.75, as do 40 and 30 if the segment count matches.
    keyScratch.assign("ring");
    KeyAppend(keyScratch, ratio);
    KeyAppend(keyScratch, segments);
    const ShapeMesh& mesh = Cached(keyScratch, [&] { return Tessellate::Ring(ratio, segments); });
    Affine2D toLocal{outerRadius, 0, 0, outerRadius, centre.x, centre.y};
    Paint p = paint;
    p.start = (paint.start - centre) * (1 / outerRadius);
    p.end = (paint.end - centre) * (1 / outerRadius);
    EmitMesh(m * toLocal, mesh, p);
}

void Renderer2D::FillPolygon(const Affine2D& m, std::span<const Vec2> outline,
                             std::span<const Contour> holes, const Paint& paint) {
    keyScratch.assign("poly");
    KeyAppend(keyScratch, outline);
    // The explicit span matters: a Contour passed directly would match the template and put the
    // container object's own bytes in the key instead of its points.
    for (const Contour& h : holes)
        KeyAppend(keyScratch, std::span<const Vec2>(h));
    EmitMesh(m, Cached(keyScratch, [&] { return Tessellate::Polygon(outline, holes); }), paint);
}

// Bypasses the cache; the mesh is read only during the call.
void Renderer2D::FillMesh(const Affine2D& m, const ShapeMesh& mesh, const Paint& paint) {
    EmitMesh(m, mesh, paint);
}

void Renderer2D::StrokeRect(const Affine2D& m, RectF rect, float width, const Paint& paint) {
    StrokeRoundedRect(m, rect, 0, width, paint);
}

void Renderer2D::StrokeRoundedRect(const Affine2D& m, RectF rect, float radius, float width,
                                   const Paint& paint) {
    // Square corners need no segments, so their mesh is the same at every zoom.
    int perCorner = radius > 0 ? CircleSegments(m, radius) / 4 : 0;
    keyScratch.assign("srrect");
    KeyAppend(keyScratch, rect.w);
    KeyAppend(keyScratch, rect.h);
    KeyAppend(keyScratch, radius);
    KeyAppend(keyScratch, perCorner);
    KeyAppend(keyScratch, width);
    const ShapeMesh& mesh = Cached(keyScratch, [&] {
        Contour c = Tessellate::RoundedRectContour({rect.w, rect.h}, radius, perCorner);
        return Tessellate::Stroke(std::span<const Contour>(&c, 1), width);
    });
    Paint p = paint;
    p.start = paint.start - rect.Center();
    p.end = paint.end - rect.Center();
    EmitMesh(m * Affine2D::Translation(rect.Center()), mesh, p);
}

void Renderer2D::StrokeCircle(const Affine2D& m, Vec2 centre, float radius, float width,
                              const Paint& paint) {
    // Radius 10 and width 4 give a ring from 8 to 12. Once half the width reaches the radius, the
    // inner radius stops at 0 and the result is a full disc.
    float half = std::fabs(width) * 0.5f;
    FillRing(m, centre, radius + half, std::max(0.0f, radius - half), paint);
}

void Renderer2D::StrokePolygon(const Affine2D& m, std::span<const Vec2> outline,
                               std::span<const Contour> holes, float width, const Paint& paint) {
    keyScratch.assign("spoly");
    KeyAppend(keyScratch, width);
    KeyAppend(keyScratch, outline);
    for (const Contour& h : holes)
        KeyAppend(keyScratch, std::span<const Vec2>(h));
    const ShapeMesh& mesh = Cached(keyScratch, [&] {
        std::vector<Contour> loops;
        loops.emplace_back(outline.begin(), outline.end());
        // Holes are stroked as well, with the same width as the outline.
        loops.insert(loops.end(), holes.begin(), holes.end());
        return Tessellate::Stroke(loops, width);
    });
    EmitMesh(m, mesh, paint);
}

void Renderer2D::DrawLine(const Affine2D& m, Vec2 a, Vec2 b, float width, const Paint& paint) {
    // A unit segment along x, stretched onto a..b: every line shares one mesh per width ratio.
    Vec2 d = b - a;
    float len = d.Length();
    // A line of zero length has no direction, so it draws nothing, not even a dot.
    if (len <= 0 || width <= 0)
        return;
    Vec2 dir = d * (1 / len);
    static const ShapeMesh unit =
        Tessellate::ConvexPolygon(std::vector<Vec2>{{0, -0.5f}, {1, -0.5f}, {1, 0.5f}, {0, 0.5f}});
    // The x axis maps onto a..b and the y axis onto the perpendicular, scaled by width. From (0,0)
    // to (10,0) with width 2, the corner (1, 0.5) lands on (10, 1).
    Affine2D toLocal{dir.x * len, dir.y * len, -dir.y * width, dir.x * width, a.x, a.y};
    Paint p = paint;
    if (paint.gradient) {
        Affine2D inv = toLocal.Inverse();
        p.start = inv.Apply(paint.start);
        p.end = inv.Apply(paint.end);
    }
    EmitMesh(m * toLocal, unit, p);
}

void Renderer2D::DrawPolyline(const Affine2D& m, std::span<const Vec2> points, float width,
                              const Paint& paint, bool closed) {
    // An open two-point line reuses DrawLine's shared mesh; other polylines are tessellated on
    // each call and not cached.
    if (points.size() == 2 && !closed)
        return DrawLine(m, points[0], points[1], width, paint);
    EmitMesh(m, Tessellate::Polyline(points, width, closed), paint);
}

void Renderer2D::DrawTexture(const Texture& texture, const Affine2D& m, RectF dest, Color tint,
                             const RectF* source) {
    DrawTexture(texture.Sdl(), texture.Width(), texture.Height(), m, dest, tint, source);
}

void Renderer2D::DrawTexture(SDL_Texture* texture, int texWidth, int texHeight, const Affine2D& m,
                             RectF dest, Color tint, const RectF* source) {
    if (!texture || texWidth <= 0 || texHeight <= 0)
        return;
    RectF src = source ? *source : RectF{0, 0, float(texWidth), float(texHeight)};
    // Texture pixels become fractions: in a texture 256 wide, a source at x 64 and 128 wide spans
    // 0.25 to 0.75.
    float u0 = src.x / float(texWidth), v0 = src.y / float(texHeight);
    float u1 = (src.x + src.w) / float(texWidth), v1 = (src.y + src.h) / float(texHeight);
    Affine2D toPixels = view * m;
    // The first texture row goes to the edge that is up in the pass: dest's larger y in a y-up
    // (world) pass. Decided by the pass alone, so `m` can still rotate or mirror the quad.
    if (view.Determinant() < 0)
        std::swap(v0, v1);
    SDL_Color c = ToSDL(tint);
    UseTexture(texture);
    int base = static_cast<int>(vertices.size());
    vertices.push_back(MakeVertex(toPixels.Apply(dest.Min()), c, {u0, v0}));
    vertices.push_back(MakeVertex(toPixels.Apply({dest.x + dest.w, dest.y}), c, {u1, v0}));
    vertices.push_back(MakeVertex(toPixels.Apply(dest.Max()), c, {u1, v1}));
    vertices.push_back(MakeVertex(toPixels.Apply({dest.x, dest.y + dest.h}), c, {u0, v1}));
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void Renderer2D::DrawGeometry(SDL_Texture* texture, const Affine2D& m,
                              std::span<const SDL_Vertex> in, std::span<const int> idx) {
    int n = static_cast<int>(in.size());
    // Without indices the vertices themselves are the triangles, so 6 pass and 7 drop the whole
    // call. All checks come before the batch is touched, so a rejected call leaves it unchanged.
    if (idx.empty() ? n % 3 != 0 : idx.size() % 3 != 0)
        return;
    for (int i : idx) {
        if (i < 0 || i >= n)
            return;  // one bad index would read outside the batch
    }
    UseTexture(texture);
    Affine2D toPixels = view * m;
    int base = static_cast<int>(vertices.size());
    // Copies each vertex and changes only its position; colour and texture coordinates pass
    // through.
    for (SDL_Vertex v : in) {
        Vec2 p = toPixels.Apply({v.position.x, v.position.y});
        v.position = {p.x, p.y};
        vertices.push_back(v);
    }
    if (idx.empty()) {
        for (int i = 0; i < n; ++i)
            indices.push_back(base + i);
    } else {
        for (int i : idx)
            indices.push_back(base + i);
    }
}

void Renderer2D::AddOccluder(const RectF& canvasRect, const void* owner) {
    if (!device.Rasterizer())
        return;
    // Only pixels a whole pixel inside: the occluder's own edges are blended, not painted.
    const Affine2D c = device.CanvasToPixels();
    const Vec2 a = c.Apply(canvasRect.Min()), b = c.Apply(canvasRect.Max());
    // Rounds inward: edges at 10.4 and 50.6 give 12 and 49, a width of 37 pixels. Taking min and
    // max first keeps this right under a mirroring transform.
    const int x0 = int(std::ceil(std::min(a.x, b.x) + 1)),
              y0 = int(std::ceil(std::min(a.y, b.y) + 1)),
              x1 = int(std::floor(std::max(a.x, b.x) - 1)),
              y1 = int(std::floor(std::max(a.y, b.y) - 1));
    if (x1 <= x0 || y1 <= y0)
        return;
    // An owner may hold several rectangles; DropOccluder removes them all together. The owner is
    // only compared by address, never dereferenced.
    occluders.push_back({owner, {x0, y0, x1 - x0, y1 - y0}});
    PushOccluders();
}

void Renderer2D::DropOccluder(const void* owner) {
    const size_t before = occluders.size();
    std::erase_if(occluders, [owner](const Occluder& o) { return o.owner == owner; });
    // Pushing flushes the batch, so an owner with no occluders costs no extra draw call.
    if (occluders.size() != before)
        PushOccluders();
}

void Renderer2D::ClearOccluders() {
    if (!occluders.empty()) {
        occluders.clear();
        PushOccluders();
    }
}

void Renderer2D::PushOccluders() {
    SoftwareRasterizer* raster = device.Rasterizer();
    if (!raster)
        return;
    Flush();  // what is batched was drawn under the old list
    occluderPixels.clear();
    for (const Occluder& o : occluders)
        occluderPixels.push_back(o.pixels);
    // Hands over the full list each time, so an empty list lifts all occlusion.
    raster->SetOccluders(occluderPixels);
}

void Renderer2D::SetClipRect(const RectF* canvasRect) {
    // Queued triangles belong to the old clip and must be drawn before it changes.
    Flush();
    RectF r = device.CanvasRect();
    if (canvasRect) {
        Affine2D c = device.CanvasToPixels();
        Vec2 lo = c.Apply(canvasRect->Min()), hi = c.Apply(canvasRect->Max());
        r = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    }
    // Rounds outward, so partly covered pixels stay visible: from 10.4 to 30.6 the clip starts at
    // 10 and is 21 wide.
    SDL_Rect clip{int(std::floor(r.x)), int(std::floor(r.y)),
                  int(std::ceil(r.x + r.w) - std::floor(r.x)),
                  int(std::ceil(r.y + r.h) - std::floor(r.y))};
    SDL_RenderSetClipRect(device.Renderer(), &clip);
}

}  // namespace Engine
