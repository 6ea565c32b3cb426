#pragma once
// A bomb fixed to a plate (a child of it, with a trigger collider): when another plate touches it
// it blasts the first plate other than its own within distanExplodeBoom, and disappears.
#include "platform/engine/Component.h"

namespace Torvik {

class Plate;

class Bomb : public Engine::Component {
public:
    float distanExplodeBoom = 1.0f;
    Engine::Ref<Plate> plateOwner;  // the plate on the parent object, found at creation

    void Explode();

    void OnCreate() override;
    void OnTriggerEnter(Engine::Collider2D& other) override;

    template <class F>
    static void DescribeFields(F& f) {
        f("distanExplodeBoom", &Bomb::distanExplodeBoom);
    }
};

}  // namespace Torvik
