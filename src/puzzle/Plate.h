#pragma once
// A plate: a dynamic body held by the hinge joints of the screws through its holes. Held by two or
// more screws it stays, by one it swings, by none it falls.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/SceneObject.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"

namespace Torvik {

class PlateScrewHole;

class Plate : public Engine::Component {
public:
    static constexpr float gravityScale = 0.75f;
    static constexpr float angularDrag = 0.125f;

    Engine::Ref<Engine::Rigidbody2D> rigidbody2D;  // the plate's own body when not set
    Engine::Ref<Engine::Collider2D> collider;      // found on the plate's object at creation
    std::vector<Engine::Ref<PlateScrewHole>> listScrewHole;

    Engine::Rigidbody2D* Rigidbody2D() const { return rigidbody2D.Get(); }

    void FixHoleSize();
    void ResizeScale();
    // Sets `myTransform`'s local scale so that, under this plate, it comes out as `newScale`
    // times the plate's parent scale.
    void SetGlobalScale(Engine::Vec3 newScale, Engine::Transform& myTransform);
    // Lets go of every screw, spins for ten seconds and drops through everything.
    void GetBomb();

    void OnCreate() override;
    void OnCollisionEnter(const Engine::Collision2D& collision) override;

    template <class F>
    static void DescribeFields(F& f) {
        f("rigidbody2D", &Plate::rigidbody2D)("listScrewHole", &Plate::listScrewHole);
    }
};

}  // namespace Torvik
