#pragma once
// A key in a level (a trigger collider): the first plate that touches it unlocks its hole, and the
// key disappears.
#include "platform/engine/Component.h"

namespace Torvik {

class BoardScrewHole;

class ItemKey : public Engine::Component {
public:
    Engine::Ref<BoardScrewHole> lockedHole;
    bool isEnable = true;

    void OnActive();

    void OnTriggerEnter(Engine::Collider2D& other) override;

    template <class F>
    static void DescribeFields(F& f) {
        f("lockedHole", &ItemKey::lockedHole)("isEnable", &ItemKey::isEnable);
    }
};

}  // namespace Torvik
