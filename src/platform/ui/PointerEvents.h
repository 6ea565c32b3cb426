#pragma once
// Pointer events of the UI. A component receives them by implementing one of these interfaces
// on a UI object (or on an ancestor of the element that was hit: events go to the nearest
// object, from the hit element up, that handles them).
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"

namespace Engine {

class SceneObject;
class Canvas;

struct PointerEventData {
    Vec2 position;                  // screen pixels, origin top left
    Vec2 pressPosition;             // where the press began
    Vec2 delta;                     // movement since the last event, screen pixels
    Ref<SceneObject> pointerPress;  // the object that took the press
    Ref<SceneObject> hitObject;     // the element under the pointer when the event was made
    Ref<Canvas> canvas;             // the canvas of the pressed element
    bool dragging = false;
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& event) = 0;
};

class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& event) = 0;
};

// A press and release on the same handler, without a drag in between.
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& event) = 0;
};

class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    // Screen pixels the pointer must travel before a press becomes a drag (and no click fires).
    virtual float DragThreshold() const { return 12; }
    virtual void OnBeginDrag(const PointerEventData&) {}
    virtual void OnDrag(const PointerEventData& event) = 0;
    virtual void OnEndDrag(const PointerEventData&) {}
};

}  // namespace Engine
