#pragma once
// Clips the element's children (drawing and pointer hits) to the element's rectangle: the
// viewport of a scrolling list. Under rotation the clip is the rectangle's bounding box.
#include "platform/engine/Component.h"
#include "platform/render/Geometry2D.h"

namespace Engine {

class RectMask2D : public Component {};

// A component that places its object's children each frame, before they are laid out.
class ILayoutGroup {
public:
    virtual ~ILayoutGroup() = default;
    virtual void ArrangeChildren(const RectF& ownRect) = 0;
};

}  // namespace Engine
