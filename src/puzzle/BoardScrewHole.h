#pragma once
// A hole in the board. Its collider lies on the board-hole layer (6), where the taps look for it.
// Locks only ever open during a level.
#include "platform/engine/Component.h"
#include "platform/engine/SceneObject.h"
#include "puzzle/IHole.h"

namespace Torvik {

class BoardScrewHole : public Engine::Component, public IHole {
public:
    static constexpr bool lockScrewOnly = false;

    Engine::Ref<Engine::SceneObject> adIcon;   // drawn over the hole while ad-locked
    Engine::Ref<Engine::SceneObject> lockObj;  // drawn over the hole while locked
    bool hasCrew = false;                      // a screw sits in the hole
    bool isLocked = false;   // no screw may be put in, and the one in it cannot be picked up
    bool adsLocked = false;  // locked behind an advertisement: no screw may be put in

    // Closed: its screw cannot be picked up, nothing goes in and taps on it are ignored.
    bool isLockAll() const { return lockAll; }
    void SetIsLockAll(bool on) { lockAll = on; }

    bool CanPin() const override { return !hasCrew; }
    // The screw is not recorded: the screw knows its hole, the hole only that it is taken.
    void Pin(Screw* screw) override;
    void UnPin() override { hasCrew = false; }

    void Unlock();
    void UnlockAds();

    void OnActivate() override;

    template <class F>
    static void DescribeFields(F& f) {
        f("adIcon", &BoardScrewHole::adIcon)("lockObj", &BoardScrewHole::lockObj)(
            "hasCrew", &BoardScrewHole::hasCrew)("isLocked", &BoardScrewHole::isLocked)(
            "adsLocked", &BoardScrewHole::adsLocked);
    }

private:
    bool lockAll = false;
};

}  // namespace Torvik
