#include "ui/SafeAreaCheck.h"

#include "platform/engine/SceneObject.h"
#include "platform/ui/SafeArea.h"
#include "platform/ui/UIRect.h"

namespace Torvik {

void SafeAreaCheck::OnStart() {
    const Engine::RectF safe = Engine::SafeArea::ScreenRect();  // origin at the bottom left
    if (safe.y <= 0) {
        return;
    }
    if (auto* rect = GetComponent<Engine::UIRect>()) {
        rect->SetOffsetMax({rect->offsetMax().x, -kTopPerBottomInset * safe.y});
    }
}

}  // namespace Torvik
