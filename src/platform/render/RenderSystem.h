#pragma once
// Draws the scene: for every active camera (lowest depth first) its world — sprites, lines and
// particle bursts in the project's sorting layer order, then by order within the layer, then in
// hierarchy order — and then the UI canvases on top.
//
// The world view covers the whole output, exactly as Camera::ScreenToWorldPoint maps screen
// pixels, so taps land where things are drawn; the first camera paints a calm background over
// all of it (bars included). The UI canvas stays letterboxed at its reference resolution.
//
// Per sprite the tessellated shape (holes cut, outline inside the edge) is built once and kept
// until the shape or its on-screen detail changes; textures load once per resource path.
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/render/Camera2D.h"
#include "platform/render/ImageTextures.h"
#include "platform/render/Renderer2D.h"
#include "platform/render/ShapeGeometry.h"
#include "platform/ui/UISystem.h"

namespace Engine {

class Camera;
class Component;
class Graphic;
class LineRenderer;
class ParticleBurst;
class SpriteRenderer;

class RenderSystem {
public:
    // Where the shadow of a sprite falls, in world units, and how dark it is.
    static constexpr Vec2 kShadowOffset{0.05f, -0.08f};
    static constexpr float kShadowAlpha = 0.22f;

    explicit RenderSystem(Renderer2D& renderer);
    ~RenderSystem();
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    // Makes this the system that draws every world frame; Uninstall (or destruction) stops it.
    void Install();
    void Uninstall();
    // The draw hook of the frame: the installed system's frame, if there is one.
    static void DrawInstalled();

    // The whole frame: clears, draws the worlds and the UI, and ends the frame, so the pixels
    // can be read back before presenting.
    void DrawFrame();
    void SetDrawUI(bool on) { drawUI = on; }
    void SetShadows(bool on) { shadows = on; }

    // The world view of a camera on this output.
    Camera2D ViewOf(const Camera& camera) const;
    // The texture of a resource path, loaded once; null (one error line) when missing or bad.
    const Texture* TextureFor(const std::string& resourcePath);

    struct Stats {
        int sprites = 0;
        int lines = 0;
        int particles = 0;
        double drawMs = 0;  // the whole of DrawFrame
    };
    const Stats& LastFrame() const { return stats; }
    size_t CachedShapes() const { return shapes.size(); }

    Renderer2D& Renderer() { return renderer; }

private:
    enum class Kind : uint8_t { Sprite, Line, Particles };
    struct Item {
        int layer;
        int order;
        uint32_t sequence;  // hierarchy order
        Kind kind;
        Component* component;
    };
    struct ShapeEntry {
        std::shared_ptr<detail::Token> owner;  // tells a reused address from the same sprite
        Shape shape;
        ShapeDetail detail;
        ShapeGeometry geometry;
        long lastFrame = 0;
    };

    void Collect();
    // What a component is to the drawing, found once per class: a dynamic_cast across the
    // engine's libraries compares type names, and Collect asks of every component every frame.
    enum class Role : uint8_t { None, Sprite, Line, Particles, Camera };
    Role RoleOf(Component& component);
    // Sets what g's core covers, big enough to pay, as occluders of `owner`; false if none.
    bool OccludeCore(const ShapeGeometry& g, const Affine2D& toPixels, const void* owner);
    // The cores of world shapes the view will draw opaque, as occluders of &items.
    bool OccludeUnderWorld(const Camera2D& view);
    static Affine2D SpriteMatrix(SpriteRenderer& sprite);
    int LayerIndex(const std::string& sortingLayerName);
    // Whether an opaque UI image hides the whole output, else the opaque cores (device canvas
    // units) of the larger ones, the largest first.
    struct UICover {
        bool whole = false;
        struct Card {
            const Graphic* image;
            RectF core;  // inside the output and its clip
            float area;
        };
        std::vector<Card> cards;
    };
    UICover FindUICover(const RectF& output, const std::vector<UISystem::Node>& nodes) const;
    void PaintBackground(const RectF& viewport, Color color);
    void DrawWorld(const Camera2D& view);
    void DrawSprite(SpriteRenderer& sprite);
    void DrawLine(LineRenderer& line);
    void DrawParticles(ParticleBurst& burst);
    const ShapeGeometry& GeometryFor(SpriteRenderer& sprite, float pixelsPerUnit);
    void SweepShapes();
    // The output in canvas units: what a world view and the background cover.
    RectF OutputInCanvas() const;

    Renderer2D& renderer;
    static inline RenderSystem* installed = nullptr;
    bool drawUI = true;
    bool shadows = true;
    long frame = 0;

    std::vector<Item> items;
    std::vector<Camera*> cameras;
    std::unordered_map<const std::type_info*, Role> roles;
    std::unordered_map<const SpriteRenderer*, ShapeEntry> shapes;
    ImageTextures textures;
    std::unordered_set<std::string> unknownLayers;
    Stats stats;
};

}  // namespace Engine
