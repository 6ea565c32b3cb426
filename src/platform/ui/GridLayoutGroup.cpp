/*
 * Turns the child order into grid positions. ArrangeChildren takes the column count from Columns,
 * walks the children once and writes their UIRects. The count of placed children then gives the
 * height when the object fits its content.
 */
#include "platform/ui/GridLayoutGroup.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/ui/UIRect.h"

namespace Engine {

// The last column needs no gap after it, so one spacing is added before dividing: width 1080,
// cells 200 and spacing 20 give 1100 / 220 = 5.
int GridLayoutGroup::Columns(float width) const {
    if (constraintCount > 0) {
        return constraintCount;
    }
    const float inner = width - paddingLeft - paddingRight;
    const float step = cellSize.x + spacing.x;
    return step > 0 ? std::max(1, static_cast<int>(std::floor((inner + spacing.x) / step))) : 1;
}

void GridLayoutGroup::ArrangeChildren(const RectF& own) {
    const int columns = Columns(own.w);
    const float blockWidth = columns * cellSize.x + (columns - 1) * spacing.x;
    const float inner = own.w - paddingLeft - paddingRight;
    const float x0 =
        paddingLeft + (centerColumns ? std::max(0.0f, (inner - blockWidth) * 0.5f) : 0);
    int index = 0;
    for (Transform* child : transform().children()) {
        SceneObject& o = child->sceneObject();
        UIRect* r = o.GetComponent<UIRect>();
        if (!o.activeSelf() || !r) {
            continue;
        }
        // Skipped children do not advance the index, so they leave no holes.
        const int col = index % columns, row = index / columns;
        r->anchorMin = r->anchorMax = {0, 1};
        r->pivot = {0.5f, 0.5f};
        r->sizeDelta = cellSize;
        r->anchoredPosition = {x0 + col * (cellSize.x + spacing.x) + cellSize.x * 0.5f,
                               -(paddingTop + row * (cellSize.y + spacing.y) + cellSize.y * 0.5f)};
        ++index;
    }
    if (fitContentHeight) {
        // With no child placed, rows is 0 and only the padding remains; 11 children in 5 columns
        // make 15 / 5 = 3 rows.
        if (UIRect* self = GetComponent<UIRect>(); self && self->anchorMin.y == self->anchorMax.y) {
            const int rows = (index + columns - 1) / columns;
            self->sizeDelta.y =
                paddingTop + paddingBottom + rows * cellSize.y + std::max(0, rows - 1) * spacing.y;
        }
    }
}

}  // namespace Engine
