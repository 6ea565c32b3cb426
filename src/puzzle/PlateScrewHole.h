#pragma once
// A hole in a plate, a child of its plate. A screw passing through it holds the plate.
#include "platform/engine/Component.h"
#include "puzzle/IHole.h"

namespace Torvik {

class Plate;
class Screw;

class PlateScrewHole : public Engine::Component, public IHole {
public:
    Engine::Ref<Plate> plate;  // the plate this hole belongs to
    bool hasCrew = false;
    Engine::Ref<Screw> currentScrew;

    bool CanPin() const override { return !hasCrew; }
    void Pin(Screw* screw) override;
    void UnPin() override;

    // Lifts the screw out (it lets go of every hole it holds) and hides it half a second later.
    void GetBackScrew();
    // Keeps the hole's size independent of its plate's scale.
    void ResizeScale();

    // Drawn just above its plate.
    void OnStart() override;

    template <class F>
    static void DescribeFields(F& f) {
        f("plate", &PlateScrewHole::plate)("hasCrew", &PlateScrewHole::hasCrew)(
            "currentScrew", &PlateScrewHole::currentScrew);
    }
};

}  // namespace Torvik
