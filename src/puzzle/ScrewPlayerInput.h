#pragma once
// Turns taps into moves: a first tap on a screw lifts it, a tap on a board hole moves it there when
// the hole is free and unlocked and every plate over the spot has its own hole there, lined up
// within 0.05. Taps count only while the game is Playing and no item is selected. A tap on a locked
// or ad-locked hole also waits on the bus ("120101") for the reward that unlocks it; a tap on an
// ad-locked one asks for that rewarded video.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/render/Camera.h"

namespace Torvik {

class BoardScrewHole;
class PlateScrewHole;
class Screw;

class ScrewPlayerInput : public Engine::Component {
public:
    static constexpr float alignDistance = 0.05f;
    // Taps are handled only while true.
    static inline bool canInput = true;

    // The scene's main camera when not set (a level template cannot name the scene's camera).
    Engine::Ref<Engine::Camera> mainCamera;
    Engine::Ref<Screw> currentScrew;  // the selected screw

    // Whether the screw may move into the hole now, by the rule above (no side effects).
    static bool CanMoveTo(const Screw& screw, const BoardScrewHole& hole);

    void OnUpdate() override;

    template <class F>
    static void DescribeFields(F& f) {
        f("mainCamera", &ScrewPlayerInput::mainCamera);
    }

private:
    // One pin attempt.
    struct PendingPin {
        Engine::Ref<BoardScrewHole> holeC;           // the tapped hole
        Engine::Ref<BoardScrewHole> boardScrewHole;  // the target found around it
        std::vector<Engine::Ref<PlateScrewHole>> plateScrewHoles;
    };

    // What a pin attempt at a tapped hole comes to.
    struct MoveProbe {
        enum class Outcome { Refused, PutBack, Occupied, Allowed };
        Outcome outcome = Outcome::Refused;
        Engine::Ref<BoardScrewHole> target;
        std::vector<Engine::Ref<PlateScrewHole>> plateScrewHoles;
    };
    static MoveProbe Probe(const Screw& screw, const BoardScrewHole& tapped);

    void InputHandle();
    void OnTap(Engine::Vec2 point);
    void GetAdLocked(Engine::Vec2 point);
    void Pick(Engine::Vec2 point);
    void Pin(Engine::Vec2 point);
    void RePick(Screw* lastPickScrew, Engine::Vec2 point);
    void OnPin(PendingPin& pending);
    static void WaitForUnlockReward(BoardScrewHole& hole);
    // The rewarded video whose grant (120101) opens ad-locked holes.
    static void AskForUnlockVideo();
};

}  // namespace Torvik
