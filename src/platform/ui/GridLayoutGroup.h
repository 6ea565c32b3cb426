#pragma once
// Places the active children of its object in a grid of equal cells, row by row from the top
// left, in sibling order: what a list of instantiated items needs. Children's anchors, pivot,
// position and size are set each frame; with fitContentHeight the object's own height grows to
// hold every row (for the content of a scrolling list; its anchors must then be level in y).
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/ui/RectMask2D.h"

namespace Engine {

class GridLayoutGroup : public Component, public ILayoutGroup {
public:
    Vec2 cellSize{200, 200};
    Vec2 spacing{0, 0};
    float paddingLeft = 0;
    float paddingRight = 0;
    float paddingTop = 0;
    float paddingBottom = 0;
    int constraintCount = 0;    // columns; 0 fits as many as the width allows
    bool centerColumns = true;  // centre the block of columns in the width
    bool fitContentHeight = false;

    void ArrangeChildren(const RectF& ownRect) override;
    // Columns for a given width.
    int Columns(float width) const;

    template <class F>
    static void DescribeFields(F& f) {
        f("cellSize", &GridLayoutGroup::cellSize)("spacing", &GridLayoutGroup::spacing)(
            "paddingLeft", &GridLayoutGroup::paddingLeft)(
            "paddingRight", &GridLayoutGroup::paddingRight)("paddingTop",
                                                            &GridLayoutGroup::paddingTop)(
            "paddingBottom", &GridLayoutGroup::paddingBottom)("constraintCount",
                                                              &GridLayoutGroup::constraintCount)(
            "centerColumns", &GridLayoutGroup::centerColumns)("fitContentHeight",
                                                              &GridLayoutGroup::fitContentHeight);
    }
};

}  // namespace Engine
