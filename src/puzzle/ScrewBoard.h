#pragma once
// The board of one level: watches its plates fall and declares the win once the last one is below
// the board (y < -6), checking five times a second. It also reveals extra board holes one by one.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/SceneObject.h"
#include "platform/render/SpriteRenderer.h"

namespace Torvik {

class BoardScrewHole;
class Plate;
class Screw;

class ScrewBoard : public Engine::Component {
public:
    static constexpr float dropCheckInterval = 0.2f;
    static constexpr float dropLineY = -6.0f;

    Engine::Ref<Engine::SpriteRenderer> boardRender;
    std::vector<Engine::Ref<BoardScrewHole>> boardScrewHoles;
    std::vector<Engine::Ref<Screw>> screws;
    std::vector<Engine::Ref<Plate>> plates;                 // the plates still in play
    std::vector<Engine::Ref<BoardScrewHole>> adScrewHoles;  // hidden until revealed, in order
    Engine::Ref<Engine::Transform> ScrewHoleHolder;
    Engine::Ref<Engine::Transform> ScrewHolder;
    Engine::Ref<Engine::Transform> plateLayer1, plateLayer2, plateLayer3, plateLayer4, plateLayer5,
        plateLayer6, plateLayer7, plateLayer8;
    Engine::Ref<Engine::SpriteRenderer> crBackground;
    float timeToCheckDrop = 0;
    int indexAdUnlock = 0;

    void CheckPlatesDrop();
    void UnlockNewScrewHole();
    bool HasAdScrewSlot() const;
    void ResizeHoleInPlates();

    void OnStart() override;
    void OnUpdate() override { CheckPlatesDrop(); }

    template <class F>
    static void DescribeFields(F& f) {
        f("boardRender", &ScrewBoard::boardRender)("boardScrewHoles", &ScrewBoard::boardScrewHoles)(
            "screws", &ScrewBoard::screws)("plates", &ScrewBoard::plates)(
            "adScrewHoles", &ScrewBoard::adScrewHoles)("ScrewHoleHolder",
                                                       &ScrewBoard::ScrewHoleHolder)(
            "ScrewHolder", &ScrewBoard::ScrewHolder)("plateLayer1", &ScrewBoard::plateLayer1)(
            "plateLayer2", &ScrewBoard::plateLayer2)("plateLayer3", &ScrewBoard::plateLayer3)(
            "plateLayer4", &ScrewBoard::plateLayer4)("plateLayer5", &ScrewBoard::plateLayer5)(
            "plateLayer6", &ScrewBoard::plateLayer6)("plateLayer7", &ScrewBoard::plateLayer7)(
            "plateLayer8", &ScrewBoard::plateLayer8)("crBackground", &ScrewBoard::crBackground);
    }
};

}  // namespace Torvik
