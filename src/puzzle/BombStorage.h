#pragma once
// A pool of explosion effects made from bombPref under this object. It grows by one whenever every
// effect is in use and never shrinks.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/TemplateRef.h"

namespace Torvik {

class BombStorage : public Engine::Component {
public:
    // The pool created last.
    static inline Engine::Ref<BombStorage> Instance;

    Engine::TemplateRef bombPref;
    std::vector<Engine::Ref<Engine::SceneObject>> activeBombs;    // in order of taking
    std::vector<Engine::Ref<Engine::SceneObject>> deactiveBombs;  // in order of return

    // An active effect: the first idle one, or a new one; none when the template cannot be made.
    Engine::SceneObject* GetBomb();
    Engine::SceneObject* ReturnBomb(Engine::SceneObject* effect);
    void ReturnBomb(Engine::SceneObject* effect, float time);
    Engine::Routine IEReturnBomb(Engine::Ref<Engine::SceneObject> effect, float time);

    void OnCreate() override { Instance = this; }

    template <class F>
    static void DescribeFields(F& f) {
        f("bombPref", &BombStorage::bombPref);
    }
};

}  // namespace Torvik
