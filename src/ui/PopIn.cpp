#include "ui/PopIn.h"

#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/tween/Tween.h"

namespace Torvik {

void PopIn::OnActivate() {
    Engine::Ref<Engine::Transform> t = &transform();
    Engine::Tween::Kill(t);
    t->SetLocalScale({fromScale, fromScale, 1});
    Engine::Tween::Scale(t, {1, 1, 1}, seconds).SetEase(Engine::Ease::OutBack).SetUnscaled();
}

}  // namespace Torvik
