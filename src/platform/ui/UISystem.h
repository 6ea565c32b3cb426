#pragma once
// The UI's share of the frame: pointer routing at the start of each frame, drawing of every
// active canvas after the world, and the text input of focused fields.
//
// Pointer routing (BeginFrame, just after input settles): a press goes to the topmost raycast
// target under it (canvases by sorting order, then hierarchy order: later siblings on top;
// inactive objects, disabled graphics and non-raycast graphics take nothing). When one takes it,
// the pointer is consumed, so game code does not see the press at all. Handlers are found from
// the hit element upward: pointer down and up go to the nearest IPointerDownHandler / Up; a
// click goes to the nearest IPointerClickHandler when the release is over the same handler and
// the press did not turn into a drag (IDragHandler, e.g. a slider or scrolling list).
//
// Drawing: the window calls Draw(renderer) after the world pass. Textures it makes for sprites
// belong to that renderer's device: call DetachRenderer() before the device goes away.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/render/Geometry2D.h"
#include "platform/render/ImageTextures.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/Sprite.h"

namespace Engine {

class Canvas;
class Component;
class Graphic;
class InputField;
class Renderer2D;
class RenderDevice;
class SceneObject;
class Texture;
class TextRenderer;

enum class UIKey { Backspace, Enter, Escape };

class UISystem {
public:
    static UISystem& Get();

    // ---- hit tests -----------------------------------------------------------------------
    // Raycast targets under a screen point, topmost first.
    std::vector<Graphic*> RaycastAll(Vec2 screen);
    Graphic* Raycast(Vec2 screen);
    bool IsPointerOverUI(Vec2 screen) { return Raycast(screen) != nullptr; }
    // Whether the topmost target under the point is `object` or inside it.
    bool IsUnderPointer(const SceneObject& object, Vec2 screen);

    // ---- drawing -------------------------------------------------------------------------
    // Each graphic the renderer was told will occlude (Renderer2D::AddOccluder with the
    // graphic as owner) is dropped from its list as it is drawn.
    void Draw(Renderer2D& renderer);
    // Canvas units of `canvas` to the device canvas, as drawn into `output` (device units).
    static Affine2D FitOf(const Canvas& canvas, const RectF& output, Vec2 deviceCanvas);
    // The renderer whose text layout answers Text::LinkAt before the first draw.
    void AttachRenderer(Renderer2D* renderer);
    // Drops the textures made for the attached renderer's device, and the renderer.
    void DetachRenderer();
    TextRenderer* TextLayoutRenderer();
    // The texture of a sprite on the attached device (made on first use), or null.
    const Texture* TextureOf(const Sprite& sprite);
    // A sprite of a PNG/JPEG resource, loaded once; null (one error line) when missing or bad.
    Sprite::Ptr SpriteFromResource(const std::string& resourcePath);

    // ---- text input ----------------------------------------------------------------------
    // Typed (committed) text, IME composition text, and editing keys, from the window.
    void OnTextInput(std::string_view utf8);
    void OnTextEditing(std::string_view composition);
    void OnKey(UIKey key);
    InputField* FocusedInput() const;
    void SetFocus(InputField* field);
    // Called with true and the field's screen rectangle when a field takes focus (the window
    // starts text input and places the IME there), with false when focus is lost.
    void SetTextInputHandler(std::function<void(bool active, RectF screenRect)> handler) {
        textInputHandler = std::move(handler);
    }

    // ---- internals, public for tests and tools --------------------------------------------
    struct Node {
        SceneObject* object = nullptr;
        Graphic* graphic = nullptr;
        Canvas* canvas = nullptr;
        RectF rect;       // in the element's rectangle space
        Affine2D matrix;  // rectangle space to canvas units
        bool clipped = false;
        RectF clip;  // canvas units
    };
    // Every enabled graphic of every active canvas, in draw order (bottom first).
    std::vector<Node> CollectNodes();
    // Draw with the nodes CollectNodes gave earlier in this frame, the UI unchanged since.
    void Draw(Renderer2D& renderer, const std::vector<Node>& nodes);
    // Runs the pointer routing of this frame (the frame hook calls it).
    void ProcessPointer();
    void Reset();

private:
    UISystem() = default;
    void Walk(SceneObject& object, const RectF& parentRect, const Affine2D& parentMatrix,
              Canvas* canvas, bool clipped, RectF clip, std::vector<Node>& out);
    // What a component is to the walk, found once per class: a dynamic_cast across the
    // engine's libraries compares type names, and the walk asks five times of each component
    // every frame.
    struct WalkRoles {
        bool rect = false, selectable = false, graphic = false, mask = false, layout = false;
    };
    const WalkRoles& RolesOf(Component& component);
    SceneObject* HitObject(Vec2 screen);
    void BeginPress(Vec2 screen);
    void UpdateDrag(Vec2 screen);
    void EndPress(Vec2 screen);
    void CancelPress();
    PointerEventData EventAt(Vec2 screen, SceneObject* hit) const;

    struct Press {
        bool active = false;
        Ref<SceneObject> pressed;
        Ref<Component> down;
        Ref<Component> click;
        Ref<Component> drag;
        Ref<Canvas> canvas;
        Vec2 pressPosition;
        Vec2 lastPosition;
        bool dragging = false;
    } press;

    Ref<InputField> focused;
    std::function<void(bool, RectF)> textInputHandler;

    Renderer2D* renderer = nullptr;
    RenderDevice* device = nullptr;
    ImageTextures imageTextures;
    std::unordered_map<const std::type_info*, WalkRoles> walkRoles;
};

}  // namespace Engine
