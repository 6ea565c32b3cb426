/*
 * Turns the active canvases into one flat list of graphics and uses it in both directions: drawing
 * runs through it forward, hit tests run through it backward, so what is seen on top is also hit
 * first. Pointer routing keeps a Press from frame to frame, with the handlers chosen when it
 * began, and feeds it movement and release. Text and keys go to the one focused field, and
 * SetFocus is where focus moves with its notifications. Textures made for sprites belong to the
 * attached device and are dropped when it changes or is detached.
 */
#include "platform/ui/UISystem.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/ContentLoader.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/render/Renderer2D.h"
#include "platform/render/ResourceImages.h"
#include "platform/render/TextRenderer.h"
#include "platform/render/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UIRect.h"
#include "platform/window/Screen.h"

namespace Engine {
namespace {

RectF Intersect(const RectF& a, const RectF& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    // Rectangles that do not meet give size 0, not a negative one: spans 0..10 and 20..30 give x0
    // = 20, x1 = 10 and width 0.
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// The nearest active, enabled component implementing I, from `object` up to its canvas root.
template <class I>
Component* FindHandler(SceneObject* object) {
    for (Transform* t = object ? &object->transform() : nullptr; t; t = t->parent()) {
        for (const auto& c : t->sceneObject().components()) {
            if (c->IsAlive() && c->IsActiveAndEnabled() && dynamic_cast<I*>(c.get())) {
                return c.get();
            }
        }
    }
    return nullptr;
}

// Handlers are stored as components for the length of a press, so each use checks again that the
// component is still there and enabled before casting it to the interface.
template <class I>
I* As(const Ref<Component>& ref) {
    Component* c = ref.Get();
    return c && c->IsActiveAndEnabled() ? dynamic_cast<I*>(c) : nullptr;
}

}  // namespace

UISystem& UISystem::Get() {
    static UISystem system;
    return system;
}

void UISystem::Reset() {
    // Press and focus are dropped silently here: no pointer up, no onEndEdit and no call to the
    // text input handler.
    press = Press{};
    focused.Reset();
    // The content root may change between worlds; device textures stay until DetachRenderer,
    // since the device may still be drawing.
    ResourceImages::Clear();
}

// ---- layout walk --------------------------------------------------------------------------

std::vector<UISystem::Node> UISystem::CollectNodes() {
    std::vector<Node> nodes;
    std::vector<Canvas*> roots;
    for (Canvas* c : World::FindAllOfType<Canvas>()) {
        if (c->IsRoot()) {
            roots.push_back(c);
        }
    }
    // Stable, so canvases with equal sortingOrder keep the order in which they were found.
    std::stable_sort(roots.begin(), roots.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (Canvas* c : roots) {
        const Vec2 size = c->ReferenceSize();
        Walk(c->sceneObject(), {0, 0, size.x, size.y}, Affine2D::Identity(), c, false, {}, nodes);
    }
    return nodes;
}

const UISystem::WalkRoles& UISystem::RolesOf(Component& c) {
    // Keyed by the object's actual class. A class whose type_info exists at two addresses just
    // gets two equal entries, and references into the map survive later insertions.
    const auto [at, added] = walkRoles.try_emplace(&typeid(c));
    if (added) {
        // Filled by position: the order of the casts must match the order of the fields in
        // WalkRoles.
        at->second = {
            dynamic_cast<UIRect*>(&c) != nullptr, dynamic_cast<Selectable*>(&c) != nullptr,
            dynamic_cast<Graphic*>(&c) != nullptr, dynamic_cast<RectMask2D*>(&c) != nullptr,
            dynamic_cast<ILayoutGroup*>(&c) != nullptr};
    }
    return at->second;
}

void UISystem::Walk(SceneObject& o, const RectF& parentRect, const Affine2D& parentMatrix,
                    Canvas* canvas, bool clipped, RectF clip, std::vector<Node>& out) {
    // An inactive object ends the walk for its whole subtree.
    if (!o.activeInHierarchy()) {
        return;
    }
    const auto& components = o.components();
    UIRect* uiRect = nullptr;
    RectMask2D* mask = nullptr;
    for (const auto& c : components) {
        if (c->IsAlive()) {
            const WalkRoles& roles = RolesOf(*c);
            if (roles.rect && !uiRect) {
                // The static_cast relies on the role found by dynamic_cast for this same class.
                // The first live UIRect on the object wins, as does the first mask.
                uiRect = static_cast<UIRect*>(c.get());
            }
            if (roles.mask && !mask) {
                mask = static_cast<RectMask2D*>(c.get());
            }
        }
    }
    RectF rect = parentRect;
    Affine2D m = parentMatrix;
    const bool isRoot = &canvas->sceneObject() == &o;
    // The root canvas's object keeps the reference rectangle it was given; its own UIRect is not
    // applied. An object without a UIRect hands its parent's rectangle and matrix on unchanged.
    if (uiRect && !isRoot) {
        rect = uiRect->LayoutIn(parentRect);
        m = parentMatrix * uiRect->LocalMatrix(rect);
    }
    for (const auto& c : components) {
        if (c->IsAlive() && RolesOf(*c).selectable && c->IsActiveAndEnabled()) {
            // Joined to m before any graphic is recorded, so it affects the object's graphics, its
            // mask, its children and hit tests alike. UIRect::CanvasMatrix does not include it.
            m = m * static_cast<Selectable*>(c.get())->PressMatrix(rect);
        }
    }
    for (const auto& c : components) {
        if (RolesOf(*c).graphic) {
            auto* g = static_cast<Graphic*>(c.get());
            if (g->IsAlive() && g->IsActiveAndEnabled()) {
                // Recorded before the children are walked, which puts them on top, and before this
                // object's own mask is applied, so that mask clips only the children.
                out.push_back({&o, g, canvas, rect, m, clipped, clip});
            }
        }
    }
    if (mask && mask->IsActiveAndEnabled()) {
        // The clip is an upright box in canvas units, so a rotated mask clips to its bounds.
        // Nested masks narrow the clip to their overlap; as clip is passed by value, siblings are
        // not affected.
        const RectF own = m.Bounds(rect);
        clip = clipped ? Intersect(clip, own) : own;
        clipped = true;
    }
    // Groups arrange before the children are visited, so the new places count in this same walk.
    // This also means that a hit test, which collects nodes, runs the layout. The interface is
    // unrelated to Component, so a static_cast cannot reach it.
    for (const auto& c : components) {
        if (RolesOf(*c).layout && c->IsActiveAndEnabled()) {
            dynamic_cast<ILayoutGroup*>(c.get())->ArrangeChildren(rect);
        }
    }
    // Copied: a layout group or a drawn widget must not invalidate the walk.
    const std::vector<Transform*> children = o.transform().children();
    for (Transform* child : children) {
        Walk(child->sceneObject(), rect, m, canvas, clipped, clip, out);
    }
}

// ---- hit tests ----------------------------------------------------------------------------

std::vector<Graphic*> UISystem::RaycastAll(Vec2 screen) {
    std::vector<Graphic*> hits;
    const std::vector<Node> nodes = CollectNodes();
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        if (!it->graphic->raycastTarget) {
            continue;
        }
        // Converted per node, since each canvas has its own mapping from the screen. The clip is
        // in canvas units too, so it is tested before the point goes into the element's space.
        const Vec2 p = it->canvas->ScreenToCanvas(screen);
        if (it->clipped && !it->clip.Contains(p)) {
            continue;
        }
        // The inverse matrix takes the point back to where the rectangle is upright and unscaled,
        // so HitLocal can ignore rotation and scale.
        if (it->graphic->HitLocal(it->matrix.Inverse().Apply(p), it->rect)) {
            hits.push_back(it->graphic);
        }
    }
    return hits;
}

Graphic* UISystem::Raycast(Vec2 screen) {
    const std::vector<Graphic*> hits = RaycastAll(screen);
    return hits.empty() ? nullptr : hits.front();
}

SceneObject* UISystem::HitObject(Vec2 screen) {
    Graphic* g = Raycast(screen);
    return g ? &g->sceneObject() : nullptr;
}

bool UISystem::IsUnderPointer(const SceneObject& object, Vec2 screen) {
    SceneObject* hit = HitObject(screen);
    return hit && (hit == &object || hit->transform().IsChildOf(&object.transform()));
}

// ---- pointer routing ----------------------------------------------------------------------

PointerEventData UISystem::EventAt(Vec2 screen, SceneObject* hit) const {
    PointerEventData e;
    e.position = screen;
    e.pressPosition = press.pressPosition;
    // Measured from the last handled position, so UpdateDrag must move lastPosition only after its
    // handlers have run.
    e.delta = screen - press.lastPosition;
    e.pointerPress = press.pressed;
    e.hitObject = hit;
    e.canvas = press.canvas;
    e.dragging = press.dragging;
    return e;
}

void UISystem::ProcessPointer() {
    const bool down = Input::PointerWentDown();
    const bool up = Input::PointerWentUp();
    const Vec2 pos = Input::mousePosition();
    if (down && up && Input::PointerHeld()) {
        // A release and a new press in one frame: the release ends the old press.
        if (press.active) {
            EndPress(pos);
        }
        BeginPress(pos);
    } else {
        if (down) {
            // A press still active here has had no release; it is closed with a pointer up but no
            // click before the new one starts.
            CancelPress();
            BeginPress(pos);
        }
        // Movement comes before release, so a drag handler gets the final position before
        // OnEndDrag. A press and release within one frame pass through all three steps here.
        if (press.active) {
            UpdateDrag(pos);
        }
        if (up && press.active) {
            EndPress(pos);
        }
    }
    // EndPress has already cleared press.active on the release frame; the second test keeps a
    // pointer that was consumed before consumed through that frame.
    if (press.active || (up && Input::IsPointerConsumed())) {
        Input::ConsumePointer();
    }
    if (InputField* f = focused.Get(); f && !f->IsActiveAndEnabled()) {
        SetFocus(nullptr);
    }
}

void UISystem::BeginPress(Vec2 screen) {
    SceneObject* hit = HitObject(screen);
    InputField* field = focused.Get();
    // A press on the field or on one of its children keeps the focus. This stands before the
    // return for no hit, so a press on empty space ends editing too.
    if (field && !(hit && (hit == &field->sceneObject() ||
                           hit->transform().IsChildOf(&field->transform())))) {
        SetFocus(nullptr);  // a press anywhere else ends editing
    }
    if (!hit) {
        return;
    }
    // EndPress clears only the active flag, so the old handlers and dragging flag are wiped here.
    press = Press{};
    press.active = true;
    press.pressed = hit;
    press.pressPosition = press.lastPosition = screen;
    press.canvas = Canvas::RootOf(*hit);
    // The three searches are separate and may end on different objects: in a button inside a
    // scrolling list, the button can take the click and the list the drag. The choice holds until
    // release, even if the pointer leaves the element.
    press.down = FindHandler<IPointerDownHandler>(hit);
    press.click = FindHandler<IPointerClickHandler>(hit);
    press.drag = FindHandler<IDragHandler>(hit);
    Input::ConsumePointer();
    if (auto* h = As<IPointerDownHandler>(press.down)) {
        h->OnPointerDown(EventAt(screen, hit));
    }
}

void UISystem::UpdateDrag(Vec2 screen) {
    IDragHandler* drag = As<IDragHandler>(press.drag);
    if (!drag) {
        press.lastPosition = screen;
        return;
    }
    if (!press.dragging) {
        // The threshold grows with pixel density above 160 dpi: at 320 dpi a threshold of 10
        // becomes 20, while at 96 dpi it stays 10.
        const float scale = std::max(1.0f, Screen::dpi() / 160.0f);
        if (Vec2::Distance(screen, press.pressPosition) <= drag->DragThreshold() * scale ||
            screen == press.lastPosition) {
            // lastPosition is left alone while the drag is pending, so the first delta includes
            // the movement made below the threshold.
            return;
        }
        press.dragging = true;
        drag->OnBeginDrag(EventAt(screen, press.pressed.Get()));
    }
    if (screen != press.lastPosition) {
        drag->OnDrag(EventAt(screen, press.pressed.Get()));
    }
    press.lastPosition = screen;
}

void UISystem::EndPress(Vec2 screen) {
    SceneObject* hit = HitObject(screen);
    const PointerEventData e = EventAt(screen, hit);
    // The component that took the pointer down gets the up if it also implements that interface,
    // wherever the release happens.
    if (auto* h = As<IPointerUpHandler>(press.down)) {
        h->OnPointerUp(e);
    }
    if (press.dragging) {
        if (auto* d = As<IDragHandler>(press.drag)) {
            d->OnEndDrag(e);
        }
    } else if (auto* c = As<IPointerClickHandler>(press.click)) {
        // Compares the nearest click handlers, not the hit objects, so pressing a button's label
        // and releasing on its background still clicks.
        if (hit && FindHandler<IPointerClickHandler>(hit) == press.click.Get()) {
            c->OnPointerClick(e);
        }
    }
    press.active = false;
}

void UISystem::CancelPress() {
    if (!press.active) {
        return;
    }
    if (auto* h = As<IPointerUpHandler>(press.down)) {
        // Sent with no hit object, at the last known position, as there is no real release to
        // report.
        h->OnPointerUp(EventAt(press.lastPosition, nullptr));
    }
    press = Press{};
}

// ---- drawing ------------------------------------------------------------------------------

void UISystem::AttachRenderer(Renderer2D* r) {
    if (r && device && &r->Device() != device) {
        imageTextures.Clear();  // the old device is still alive while its renderer is attached
    }
    renderer = r;
    device = r ? &r->Device() : nullptr;
}

void UISystem::DetachRenderer() {
    imageTextures.Clear();
    renderer = nullptr;
    device = nullptr;
}

TextRenderer* UISystem::TextLayoutRenderer() {
    return renderer ? &renderer->Text() : nullptr;
}

const Texture* UISystem::TextureOf(const Sprite& sprite) {
    if (sprite.texture()) {
        return sprite.texture().get();
    }
    return device ? imageTextures.Get(*device, sprite.image()) : nullptr;
}

Sprite::Ptr UISystem::SpriteFromResource(const std::string& path) {
    ResourceImages::ImagePtr image = ResourceImages::Get(path, "UI sprite");
    if (!image) {
        return nullptr;
    }
    // Read before the next line moves the image away.
    const RectF whole{0, 0, float(image->width), float(image->height)};
    return Sprite::Create(std::move(image), whole);
}

Affine2D UISystem::FitOf(const Canvas& canvas, const RectF& output, Vec2 deviceCanvas) {
    return FitCentred(canvas.ReferenceSize(),
                      canvas.expand ? output : RectF{0, 0, deviceCanvas.x, deviceCanvas.y});
}

void UISystem::Draw(Renderer2D& r) {
    // Attached before the walk, so that code asking for TextLayoutRenderer during layout finds
    // one.
    AttachRenderer(&r);
    Draw(r, CollectNodes());
}

void UISystem::Draw(Renderer2D& r, const std::vector<Node>& nodes) {
    AttachRenderer(&r);
    if (nodes.empty()) {
        return;
    }
    r.BeginUI();
    const Vec2 deviceCanvas = r.Device().CanvasSize();
    // An expanding canvas covers the whole output, bars included.
    const Affine2D pixelsToDevice = r.Device().CanvasToPixels().Inverse();
    // The output's corners in device units may lie outside the device canvas: with a scale of 2
    // and a bar of 100 pixels on the left, pixel 0 becomes x = -50.
    const Vec2 outLo = pixelsToDevice.Apply({0, 0});
    const Vec2 outHi =
        pixelsToDevice.Apply({float(r.Device().PixelWidth()), float(r.Device().PixelHeight())});
    const RectF output{outLo.x, outLo.y, outHi.x - outLo.x, outHi.y - outLo.y};
    r.SetClipRect(&output);
    const float pixelsPerDeviceUnit = r.PixelsPerUnit();
    bool clipOn = false;
    RectF clipNow;
    Canvas* fitFor = nullptr;
    Affine2D fit;
    for (const Node& n : nodes) {
        // CollectNodes keeps each canvas's nodes together, so the fit is computed once per canvas.
        if (n.canvas != fitFor) {
            fitFor = n.canvas;
            fit = FitOf(*n.canvas, output, deviceCanvas);
        }
        if (n.clipped != clipOn || (n.clipped && !(n.clip == clipNow))) {
            clipOn = n.clipped;
            clipNow = n.clip;
            if (clipOn) {
                const RectF deviceClip = fit.Bounds(clipNow);
                r.SetClipRect(&deviceClip);
            } else {
                r.SetClipRect(&output);
            }
        }
        // Must come before the skip below, or a picture that is not drawn would leave its occluder
        // in the renderer's list.
        r.DropOccluder(n.graphic);
        // A picture draws inside its rectangle and its soft edge: outside the clip, nothing.
        if (n.clipped && dynamic_cast<const Image*>(n.graphic)) {
            const RectF box = (fit * n.matrix).Bounds(n.rect), shown = fit.Bounds(n.clip);
            // Two pixels in device units, 0.5 at 4 pixels per unit; the lower bound prevents a
            // division by zero.
            const float edge = 2 / std::max(pixelsPerDeviceUnit, 1e-3f);
            if (box.x > shown.x + shown.w + edge || box.y > shown.y + shown.h + edge ||
                box.x + box.w < shown.x - edge || box.y + box.h < shown.y - edge) {
                continue;
            }
        }
        UIDrawContext ctx{r, *this, fit * n.matrix, n.rect, pixelsPerDeviceUnit * fit.a};
        n.graphic->Draw(ctx);
    }
    r.SetClipRect(nullptr);
}

// ---- text input ---------------------------------------------------------------------------

InputField* UISystem::FocusedInput() const {
    return focused.Get();
}

void UISystem::SetFocus(InputField* field) {
    InputField* old = focused.Get();
    if (old == field) {
        return;
    }
    // Changed before the callbacks, so an onEndEdit listener that asks for FocusedInput sees the
    // new field.
    focused = field;
    if (old) {
        // Unfinished composition text is discarded, not added to the value.
        old->composition.clear();
        old->Refresh();
        old->onEndEdit.Invoke(old->value);
    }
    if (field) {
        field->Refresh();
    }
    if (textInputHandler) {
        RectF screenRect;
        if (field) {
            if (const UIRect* r = field->GetComponent<UIRect>()) {
                if (const Canvas* c = Canvas::RootOf(field->sceneObject())) {
                    // CanvasRect leaves out scale and rotation, so the matrix is applied to get
                    // the box as shown. Without a UIRect or root canvas the handler gets a default
                    // rectangle.
                    const RectF cr = r->CanvasMatrix().Bounds(r->CanvasRect());
                    const Vec2 a = c->CanvasToScreen(cr.Min()), b = c->CanvasToScreen(cr.Max());
                    screenRect = {a.x, a.y, b.x - a.x, b.y - a.y};
                }
            }
        }
        // Moving straight from one field to another makes a single call with true and the new
        // rectangle; no false comes between.
        textInputHandler(field != nullptr, screenRect);
    }
}

void UISystem::OnTextInput(std::string_view utf8) {
    if (InputField* f = focused.Get(); f && f->interactable && f->IsActiveAndEnabled()) {
        f->AppendText(utf8);
    }
}

void UISystem::OnTextEditing(std::string_view composition) {
    if (InputField* f = focused.Get(); f && f->interactable && f->IsActiveAndEnabled()) {
        f->SetComposition(composition);
    }
}

void UISystem::OnKey(UIKey key) {
    InputField* f = focused.Get();
    if (!f || !f->interactable || !f->IsActiveAndEnabled()) {
        return;
    }
    switch (key) {
        case UIKey::Backspace:
            f->Backspace();
            break;
        case UIKey::Enter:
            f->Submit();
            break;
        case UIKey::Escape:
            // Escape keeps what was typed: SetFocus reports the current value through onEndEdit.
            SetFocus(nullptr);
            break;
    }
}

}  // namespace Engine
