#include "platform/render/RenderSystem.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/engine/ContentLoader.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"
#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/ParticleBurst.h"
#include "platform/render/ResourceImages.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/settings/ProjectSettings.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/UISystem.h"

namespace Engine {

namespace {

// The object's transform as seen by an orthographic camera looking down z: a tilt about x or
// y shows as a squash, which is how a bolt lifting out of its hole reads on screen.
Affine2D Flatten(const Affine& m) {
    return {m.m[0][0], m.m[1][0], m.m[0][1], m.m[1][1], m.t.x, m.t.y};
}

Color Faded(Color c, float alpha) {
    c.a *= alpha;
    return c;
}

Color Lighter(Color c, float t) {
    return Color::Lerp(c, Color::White(), t);
}

Color Darker(Color c, float t) {
    Color d = Color::Lerp(c, Color::Black(), t);
    d.a = c.a;
    return d;
}

constexpr long kSweepInterval = 300;  // frames between drops of shapes nobody drew
constexpr float kBackgroundBandPixels = 12;
constexpr Color kNoCameraBackground = Color::Rgba8(40, 44, 60);

}  // namespace

RenderSystem::RenderSystem(Renderer2D& r) : renderer(r) {
    items.reserve(512);
    cameras.reserve(4);
}

RenderSystem::~RenderSystem() {
    Uninstall();
}

void RenderSystem::Install() {
    installed = this;
}

void RenderSystem::Uninstall() {
    if (installed == this) {
        installed = nullptr;
    }
}

void RenderSystem::DrawInstalled() {
    if (installed) {
        installed->DrawFrame();
    }
}

RectF RenderSystem::OutputInCanvas() const {
    RenderDevice& device = renderer.Device();
    const Affine2D toCanvas = device.CanvasToPixels().Inverse();
    const Vec2 lo = toCanvas.Apply({0, 0});
    const Vec2 hi = toCanvas.Apply({float(device.PixelWidth()), float(device.PixelHeight())});
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

Camera2D RenderSystem::ViewOf(const Camera& camera) const {
    Camera2D view;
    view.centre = camera.transform().position().xy();
    view.orthoHalfHeight = camera.orthographicSize > 0 ? camera.orthographicSize : 1;
    view.viewport = OutputInCanvas();
    return view;
}

const Texture* RenderSystem::TextureFor(const std::string& path) {
    return textures.Get(renderer.Device(), ResourceImages::Get(path, "Sprite texture"));
}

int RenderSystem::LayerIndex(const std::string& name) {
    const int index = ProjectSettings::SortingLayerIndex(name);
    if (index >= 0) {
        return index;
    }
    if (unknownLayers.insert(name).second) {
        Log::Error("Unknown sorting layer \"{0}\"; drawn in \"Default\"", name);
    }
    return std::max(0, ProjectSettings::SortingLayerIndex("Default"));
}

RenderSystem::Role RenderSystem::RoleOf(Component& c) {
    const auto [at, added] = roles.try_emplace(&typeid(c), Role::None);
    if (added) {
        at->second = dynamic_cast<SpriteRenderer*>(&c)  ? Role::Sprite
                     : dynamic_cast<LineRenderer*>(&c)  ? Role::Line
                     : dynamic_cast<ParticleBurst*>(&c) ? Role::Particles
                     : dynamic_cast<Camera*>(&c)        ? Role::Camera
                                                        : Role::None;
    }
    return at->second;
}

void RenderSystem::Collect() {
    items.clear();
    cameras.clear();
    uint32_t sequence = 0;
    World::Get().VisitActiveComponents([this, &sequence](Component* c) {
        switch (RoleOf(*c)) {
            case Role::Sprite: {
                const auto* s = static_cast<SpriteRenderer*>(c);
                items.push_back({LayerIndex(s->sortingLayerName), s->sortingOrder, sequence++,
                                 Kind::Sprite, c});
                break;
            }
            case Role::Line: {
                const auto* l = static_cast<LineRenderer*>(c);
                items.push_back(
                    {LayerIndex(l->sortingLayerName), l->sortingOrder, sequence++, Kind::Line, c});
                break;
            }
            case Role::Particles: {
                const auto* p = static_cast<ParticleBurst*>(c);
                if (p->isPlaying()) {
                    items.push_back({LayerIndex(p->sortingLayerName), p->sortingOrder, sequence++,
                                     Kind::Particles, c});
                }
                break;
            }
            case Role::Camera:
                cameras.push_back(static_cast<Camera*>(c));
                break;
            case Role::None:
                break;
        }
        return true;
    });
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.layer != b.layer) {
            return a.layer < b.layer;
        }
        if (a.order != b.order) {
            return a.order < b.order;
        }
        return a.sequence < b.sequence;
    });
    // Equal depths keep scene order, as Camera::main() picks the first of them.
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
}

void RenderSystem::DrawFrame() {
    const auto start = std::chrono::steady_clock::now();
    ++frame;
    Collect();
    stats = {};
    const Color background =
        cameras.empty() ? kNoCameraBackground : cameras.front()->backgroundColor;
    // Every output pixel is painted opaque, by the background or by the menu that covers it,
    // unless the background is see-through: then the last frame must not show under it.
    renderer.BeginFrame(background, background.a >= 1.0f);
    const RectF output = OutputInCanvas();
    renderer.SetClipRect(&output);  // the world reaches into the bars
    // A full-screen menu hides the world: drawn, it would only be painted over. So does an
    // opaque card what lies under it, until the card itself is drawn.
    // One walk of the UI serves the cover and the drawing: the world's drawing leaves it be.
    const std::vector<UISystem::Node> uiNodes =
        drawUI ? UISystem::Get().CollectNodes() : std::vector<UISystem::Node>{};
    const UICover cover = drawUI ? FindUICover(output, uiNodes) : UICover{};
    if (!cover.whole) {
        for (const UICover::Card& card : cover.cards) {
            renderer.AddOccluder(card.core, card.image);
        }
        // Nor need the background be painted where a world shape's solid core goes over it.
        const bool underWorld = cameras.size() == 1 && OccludeUnderWorld(ViewOf(*cameras[0]));
        PaintBackground(output, background);
        if (underWorld) {
            renderer.DropOccluder(&items);
        }
        for (Camera* camera : cameras) {
            DrawWorld(ViewOf(*camera));
        }
    }
    if (drawUI) {
        renderer.SetClipRect(nullptr);
        UISystem::Get().Draw(renderer, uiNodes);
    }
    renderer.ClearOccluders();
    renderer.EndFrame();
    if (frame % kSweepInterval == 0) {
        SweepShapes();
    }
    stats.drawMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

RenderSystem::UICover RenderSystem::FindUICover(const RectF& output,
                                                const std::vector<UISystem::Node>& nodes) const {
    // Smaller cards hide too little to pay for the test every triangle makes.
    constexpr float kLeastArea = 96 * 96;
    const Vec2 deviceCanvas = renderer.Device().CanvasSize();
    UICover cover;
    for (const UISystem::Node& n : nodes) {
        const auto* image = dynamic_cast<const Image*>(n.graphic);
        if (!image) {
            continue;
        }
        const Affine2D fit = UISystem::FitOf(*n.canvas, output, deviceCanvas);
        const Affine2D toPass = fit * n.matrix;
        if (!n.clipped && image->CoversOpaque(toPass, n.rect, output)) {
            return {true, {}};
        }
        // A clipped image paints only inside its clip.
        const RectF shown = n.clipped ? fit.Bounds(n.clip) : output;
        const RectF core = image->OpaqueCore(toPass, n.rect);
        const float x0 = std::max({core.x, shown.x, output.x}),
                    y0 = std::max({core.y, shown.y, output.y});
        const float x1 = std::min({core.x + core.w, shown.x + shown.w, output.x + output.w}),
                    y1 = std::min({core.y + core.h, shown.y + shown.h, output.y + output.h});
        const float area = (x1 - x0) * (y1 - y0);
        if (x1 > x0 && y1 > y0 && area >= kLeastArea) {
            cover.cards.push_back({image, {x0, y0, x1 - x0, y1 - y0}, area});
        }
    }
    std::stable_sort(cover.cards.begin(), cover.cards.end(),
                     [](const auto& a, const auto& b) { return a.area > b.area; });
    return cover;
}

void RenderSystem::PaintBackground(const RectF& r, Color color) {
    // A soft vertical wash of the camera's colour, lighter at the top. Flat opaque bands a few
    // pixels tall fill many times faster than a gradient in the software renderer; each step is
    // under one colour level, so no band shows.
    renderer.BeginUI();
    renderer.SetFeather(false);  // band edges must meet without a seam
    const Affine2D pixelsToCanvas = renderer.View().Inverse();
    const Vec2 lo = renderer.View().Apply(r.Min()), hi = renderer.View().Apply(r.Max());
    const Color top = Lighter(color, 0.10f), bottom = Darker(color, 0.16f);
    const float height = hi.y - lo.y;
    const int bands = std::max(1, int(std::ceil(height / kBackgroundBandPixels)));
    for (int i = 0; i < bands; ++i) {
        const float y0 = lo.y + height * float(i) / float(bands);
        const float y1 = lo.y + height * float(i + 1) / float(bands);
        const float t = (float(i) + 0.5f) / float(bands);
        renderer.FillRect(pixelsToCanvas, {lo.x, y0, hi.x - lo.x, y1 - y0},
                          Color::Lerp(top, bottom, t));
    }
    renderer.SetFeather(true);
}

void RenderSystem::DrawWorld(const Camera2D& view) {
    renderer.BeginWorld(view);
    for (const Item& item : items) {
        switch (item.kind) {
            case Kind::Sprite:
                DrawSprite(*static_cast<SpriteRenderer*>(item.component));
                break;
            case Kind::Line:
                DrawLine(*static_cast<LineRenderer*>(item.component));
                break;
            case Kind::Particles:
                DrawParticles(*static_cast<ParticleBurst*>(item.component));
                break;
        }
    }
}

const ShapeGeometry& RenderSystem::GeometryFor(SpriteRenderer& sprite, float ppu) {
    const ShapeDetail detail = DetailFor(sprite.shape, ppu);
    ShapeEntry& e = shapes[&sprite];
    if (e.owner != sprite.Token() || e.detail != detail || !SameShape(e.shape, sprite.shape)) {
        e.owner = sprite.Token();
        e.shape = sprite.shape;
        e.detail = detail;
        e.geometry = BuildShapeGeometry(sprite.shape, detail);
    }
    e.lastFrame = frame;
    return e.geometry;
}

void RenderSystem::SweepShapes() {
    std::erase_if(shapes, [this](const auto& kv) {
        return !kv.second.owner->object || frame - kv.second.lastFrame > kSweepInterval;
    });
}

Affine2D RenderSystem::SpriteMatrix(SpriteRenderer& sprite) {
    return Flatten(sprite.transform().LocalToWorld()) * Affine2D::Translation(sprite.pivotOffset);
}

bool RenderSystem::OccludeUnderWorld(const Camera2D& view) {
    // Only shapes that surely paint their core opaque: a solid colour over an opaque outline,
    // no outline, or one not shown.
    const Affine2D worldToPixels = renderer.Device().CanvasToPixels() * view.WorldToCanvas();
    bool any = false;
    for (const Item& item : items) {
        if (item.kind != Kind::Sprite) {
            continue;
        }
        auto& sprite = *static_cast<SpriteRenderer*>(item.component);
        const float outlineAlpha = sprite.shape.outlineColor.a * sprite.color.a;
        if (!sprite.sprite.empty() || sprite.color.a < 1 ||
            (sprite.shape.outlineWidth > 0 && outlineAlpha > 0 && outlineAlpha < 1)) {
            continue;
        }
        const Affine2D toPixels = worldToPixels * SpriteMatrix(sprite);
        if (!(std::fabs(toPixels.Determinant()) > 1e-9f)) {
            continue;
        }
        any |= OccludeCore(GeometryFor(sprite, toPixels.MaxScale()), toPixels, &items);
    }
    return any;
}

void RenderSystem::DrawSprite(SpriteRenderer& sprite) {
    const Affine2D m = SpriteMatrix(sprite);
    const Affine2D toPixels = renderer.View() * m;
    if (!(std::fabs(toPixels.Determinant()) > 1e-9f) || sprite.color.a <= 0) {
        return;
    }
    ++stats.sprites;
    const Vec2 size = sprite.shape.size;
    const RectF box{-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
    if (!sprite.sprite.empty()) {
        if (const Texture* t = TextureFor(sprite.sprite.path)) {
            if (shadows && sprite.castShadow) {
                renderer.DrawTexture(*t, Affine2D::Translation(kShadowOffset) * m, box,
                                     Color{0, 0, 0, kShadowAlpha * sprite.color.a});
            }
            renderer.DrawTexture(*t, m, box, sprite.color);
        }
        return;
    }
    const ShapeGeometry& g = GeometryFor(sprite, toPixels.MaxScale());
    if (shadows && sprite.castShadow) {
        renderer.FillMesh(Affine2D::Translation(kShadowOffset) * m, g.fill,
                          Color{0, 0, 0, kShadowAlpha * sprite.color.a});
    }
    const Color outline = Faded(sprite.shape.outlineColor, sprite.color.a);
    if (g.outline.Empty() || outline.a <= 0) {
        renderer.FillMesh(m, g.fill, sprite.color);
    } else if (sprite.color.a >= 1 && outline.a >= 1) {
        // The opaque inset paints over the middle of the outline-colour fill, so that is left out.
        const bool occluded = OccludeCore(g, toPixels, &g);
        renderer.FillMesh(m, g.fill, outline);
        if (occluded) {
            renderer.DropOccluder(&g);
        }
        renderer.FillMesh(m, g.inset, sprite.color);
    } else {
        renderer.FillMesh(m, g.fill, sprite.color);
        renderer.FillMesh(m, g.outline, outline);
    }
}

bool RenderSystem::OccludeCore(const ShapeGeometry& g, const Affine2D& toPixels,
                               const void* owner) {
    // Too small a core saves less than the flushes that setting an occluder costs.
    constexpr float kLeastPixels = 64 * 64;
    if (g.core.empty() || !renderer.Device().Rasterizer()) {
        return false;
    }
    // Only where local axes stay pixel axes: a turned rectangle is not a pixel rectangle.
    const float scale = toPixels.MaxScale();
    if (std::fabs(toPixels.b) > 1e-5f * scale || std::fabs(toPixels.c) > 1e-5f * scale) {
        return false;
    }
    const Affine2D pixelsToCanvas = renderer.Device().CanvasToPixels().Inverse();
    bool any = false;
    for (const RectF& r : g.core) {
        const Vec2 a = toPixels.Apply(r.Min()), b = toPixels.Apply(r.Max());
        if (std::fabs((b.x - a.x) * (b.y - a.y)) < kLeastPixels) {
            continue;
        }
        const Vec2 ca = pixelsToCanvas.Apply(a), cb = pixelsToCanvas.Apply(b);
        renderer.AddOccluder({std::min(ca.x, cb.x), std::min(ca.y, cb.y), std::fabs(cb.x - ca.x),
                              std::fabs(cb.y - ca.y)},
                             owner);
        any = true;
    }
    return any;
}

void RenderSystem::DrawLine(LineRenderer& line) {
    const size_t n = line.positions.size();
    if (n < 2 || line.width <= 0 || line.color.a <= 0) {
        return;
    }
    ++stats.lines;
    const Affine2D m =
        line.useWorldSpace ? Affine2D::Identity() : Flatten(line.transform().LocalToWorld());
    const float half = line.width * 0.5f;
    if (n == 2) {
        const Vec2 a = line.positions[0].xy(), b = line.positions[1].xy();
        renderer.DrawLine(m, a, b, line.width, line.color);
    } else {
        std::vector<Vec2> points;  // rare: ropes are two points
        points.reserve(n);
        for (const Vec3& p : line.positions) {
            points.push_back(p.xy());
        }
        renderer.DrawPolyline(m, points, line.width, line.color);
    }
    // Round ends read as a rope rather than a cut strip.
    renderer.FillCircle(m, line.positions.front().xy(), half, line.color);
    renderer.FillCircle(m, line.positions.back().xy(), half, line.color);
}

void RenderSystem::DrawParticles(ParticleBurst& burst) {
    for (const ParticleBurst::Particle& p : burst.Particles()) {
        const Color c = burst.ColorOf(p);
        const float size = burst.SizeOf(p);
        if (c.a > 0 && size > 0) {
            renderer.FillCircle(Affine2D::Identity(), p.position, size * 0.5f, c);
            ++stats.particles;
        }
    }
}

}  // namespace Engine
