/*
 * Turns a tap into a screw move in two steps: the first tap selects a screw, the next one names
 * its destination. OnTap filters out taps that are not for screws, handles locked holes, then goes
 * to Pick or Pin depending on currentScrew. Pin has Probe judge the destination and acts on the
 * outcome, and OnPin carries out an allowed move. Probe changes nothing in the scene, so CanMoveTo
 * can ask the same question without a tap.
 */
#include "puzzle/ScrewPlayerInput.h"

#include <string>

#include "ads/ADTYPE.h"
#include "ads/AdsManager.h"
#include "ads/RewardType.h"
#include "core/Config.h"
#include "core/EventConst.h"
#include "core/MsgSystem.h"
#include "core/TypeManager.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "puzzle/BoardScrewHole.h"
#include "puzzle/ItemManager.h"
#include "puzzle/MoveFeedback.h"
#include "puzzle/MoveHistory.h"
#include "puzzle/Plate.h"
#include "puzzle/PlateScrewHole.h"
#include "puzzle/Screw.h"
#include "puzzle/ScrewBoard.h"
#include "puzzle/TorvikManager.h"

namespace Torvik {
namespace {

// Positions reach the rule through chains of transforms; this absorbs their float noise.
constexpr float kAlignSlack = 1e-5f;

BoardScrewHole* BoardHoleOf(Engine::Collider2D* c) {
    return c ? c->sceneObject().GetComponent<BoardScrewHole>() : nullptr;
}

// The tap collider sits on a child of the screw's object, so the Screw is looked up on the parent.
Screw* ScrewOfTapCollider(Engine::Collider2D* c) {
    if (!c) {
        return nullptr;
    }
    Engine::Transform* parent = c->transform().parent();
    return parent ? parent->sceneObject().GetComponent<Screw>() : nullptr;
}

}  // namespace

void ScrewPlayerInput::OnUpdate() {
    InputHandle();
}

void ScrewPlayerInput::InputHandle() {
    if (!Engine::Input::GetMouseButtonDown(0) || !canInput) {
        return;
    }
    // The camera set on this component comes first, and the main one stands in when none is set.
    Engine::Camera* camera = mainCamera ? mainCamera.Get() : Engine::Camera::main();
    if (!camera) {
        return;
    }
    OnTap(camera->ScreenToWorldPoint(Engine::Input::mousePosition()).xy());
}

void ScrewPlayerInput::OnTap(Engine::Vec2 point) {
    if (TorvikManager::Instance()->gameState != TypeManager::GameState::Playing) {
        return;
    }
    // A selected item takes the tap; it must not also move a screw.
    if (ItemManager* items = ItemManager::Instance.Get(); items && items->isActiveItem) {
        return;
    }
    // Done before the choice between Pick and Pin, so tapping a locked hole asks for its unlock
    // even with no screw selected.
    GetAdLocked(point);
    if (!currentScrew) {
        Pick(point);
    } else {
        Pin(point);
    }
}

void ScrewPlayerInput::WaitForUnlockReward(BoardScrewHole& hole) {
    static const std::string key = std::to_string(EventConst::LOCALEVENT_SETREWARD_UNLOCKSCREWHOLE);
    Engine::Ref<BoardScrewHole> ref = &hole;
    // Owned by the hole: once the hole is gone the listener does nothing. One listener a hole,
    // however often it is tapped, so a grant opens it once. (It cannot take itself off during
    // the grant's dispatch: the next hole's listener would be skipped.)
    auto unlock = [ref]() {
        // The grant may arrive long after the tap, when the level and its hole are gone.
        if (BoardScrewHole* h = ref.Get()) {
            h->UnlockAds();
            h->Unlock();
        }
    };
    // Removing first with the same owner and name is what keeps repeated taps down to one
    // listener.
    MsgSystem::RemoveListener(key, MsgListener::Lambda(&hole, "UnlockScrewHole", unlock));
    MsgSystem::AddListener(key, MsgListener::Lambda(&hole, "UnlockScrewHole", unlock));
}

void ScrewPlayerInput::AskForUnlockVideo() {
    if (AdsManager::Exists() && AdsManager::Instance()->RewardedFlowOpen()) {
        return;  // one video at a time
    }
    MsgSystem::Dispatch(std::to_string(EventConst::LOCALEVENT_INITAD),
                        static_cast<int32_t>(ADTYPE::REWORD),
                        static_cast<int32_t>(RewardType::UnLockScrewHoleAD));
}

void ScrewPlayerInput::GetAdLocked(Engine::Vec2 point) {
    Engine::Log::Info("GetAdLocked");
    BoardScrewHole* hole = nullptr;
    for (Engine::Collider2D* c :
         Engine::Physics2D::OverlapPointAll(point, Config::Screw::HoleLayerMask)) {
        // The assignment is intended: the search stops at the first collider that carries a board
        // hole, and hole stays null if none does.
        if ((hole = BoardHoleOf(c))) {
            break;
        }
    }
    // A hole under the full lock is left alone, and one with neither other lock has nothing to
    // open.
    if (!hole || hole->isLockAll() || (!hole->adsLocked && !hole->isLocked)) {
        return;
    }
    Engine::Log::Info("start request ad");
    WaitForUnlockReward(*hole);
    // A hole that is locked but not ad-locked gets the listener without a video being requested.
    if (hole->adsLocked && AdsManager::RewardedVideoCanBeHad()) {
        AskForUnlockVideo();
    }
}

void ScrewPlayerInput::Pick(Engine::Vec2 point) {
    Engine::Collider2D* tapped =
        Engine::Physics2D::OverlapPoint(point, Engine::Physics2D::GetMask({"InputPlayer"}));
    Screw* screw = ScrewOfTapCollider(tapped);
    if (!screw) {
        return;
    }
    BoardScrewHole* hole = screw->boardScrewHole.Get();
    // A screw in a locked hole cannot be selected, while a screw with no board hole passes this
    // test.
    if (hole && (hole->isLocked || hole->isLockAll())) {
        return;
    }
    // Selecting changes no holes or joints; the screw goes on holding its plates until OnPin moves
    // it.
    currentScrew = screw;
    screw->PlayAnimUnPin();
}

void ScrewPlayerInput::Pin(Engine::Vec2 point) {
    Engine::Log::Info("Pin");
    PendingPin pending;
    for (Engine::Collider2D* c :
         Engine::Physics2D::OverlapPointAll(point, Config::Screw::HoleLayerMask)) {
        Engine::Log::Info("foreach Click item has BoardScrewHole {0}", c->sceneObject().name());
        if (BoardScrewHole* hole = BoardHoleOf(c)) {
            pending.holeC = hole;
            break;
        }
    }
    BoardScrewHole* tapped = pending.holeC.Get();
    if (!tapped) {
        return;
    }
    Engine::Log::Info("Click item has BoardScrewHole");
    if (tapped->isLockAll()) {
        return;
    }
    // An ad-locked hole opens with the video's reward (asked for above); where no video can be
    // had it opens at once, so the level stays playable offline.
    if (tapped->adsLocked || tapped->isLocked) {
        // Opened before the probe below, so the same tap can already place the screw there.
        if (tapped->adsLocked && !AdsManager::RewardedVideoCanBeHad()) {
            tapped->UnlockAds();
        }
        WaitForUnlockReward(*tapped);
    }

    Screw* screw = currentScrew.Get();
    MoveProbe probe = Probe(*screw, *tapped);
    // The probe reports the board hole it found by position, and the steps from here use that one
    // rather than the tapped hole.
    pending.boardScrewHole = probe.target;
    pending.plateScrewHoles = std::move(probe.plateScrewHoles);
    switch (probe.outcome) {
        case MoveProbe::Outcome::PutBack:
            // Probe sets the target before it returns PutBack, so it can be used here without a
            // null test. Under a full lock the screw stays selected.
            if (!probe.target->isLockAll()) {
                screw->PlayAnimPin();
                currentScrew.Reset();
            }
            return;
        case MoveProbe::Outcome::Occupied:
            // A tap on another screw's hole counts as choosing that screw instead.
            RePick(screw, point);
            return;
        case MoveProbe::Outcome::Allowed:
            OnPin(pending);
            return;
        case MoveProbe::Outcome::Refused:
            break;
    }
    if (MoveFeedback* feedback = GetComponent<MoveFeedback>()) {
        feedback->Refused(*tapped);
    }
}

// Collects the colliders around the tapped hole's centre and decides whether the screw fits.
// Returning early without setting an outcome leaves the initial one, so Allowed is reached only
// after all the tests pass.
ScrewPlayerInput::MoveProbe ScrewPlayerInput::Probe(const Screw& screw,
                                                    const BoardScrewHole& tapped) {
    MoveProbe probe;
    const Engine::Vec2 center = tapped.transform().position().xy();
    // The search circle grows with the hole: at a world scale of 2 the radius is 0.25.
    const float radius = 0.125f * tapped.transform().lossyScale().x;
    int holeCount = 0;
    int plateCount = 0;
    for (Engine::Collider2D* c : Engine::Physics2D::OverlapCircleAll(center, radius)) {
        Engine::SceneObject& o = c->sceneObject();
        if (IHole* anyHole = o.GetComponent<IHole>()) {
            if (auto* boardHole = dynamic_cast<BoardScrewHole*>(anyHole)) {
                probe.target = boardHole;
                // Tested before hasCrew, because the screw's own hole is taken as well and would
                // otherwise be reported as Occupied.
                if (screw.boardScrewHole == boardHole) {
                    probe.outcome = MoveProbe::Outcome::PutBack;
                    return probe;
                }
                if (boardHole->hasCrew) {
                    probe.outcome = MoveProbe::Outcome::Occupied;
                    return probe;
                }
            } else {
                // This cast relies on BoardScrewHole and PlateScrewHole being the two kinds of
                // IHole; a third kind would need its own branch.
                probe.plateScrewHoles.emplace_back(static_cast<PlateScrewHole*>(anyHole));
            }
            ++holeCount;
        } else if (o.GetComponent<Plate>()) {
            ++plateCount;
        }
    }

    BoardScrewHole* target = probe.target.Get();
    // Besides the board hole, every plate at the spot must bring exactly one hole of its own.
    if (!target || holeCount != plateCount + 1) {
        return probe;
    }
    const Engine::Vec2 targetPos = target->transform().position().xy();
    for (auto& plateHole : probe.plateScrewHoles) {
        // Overlapping the circle is not enough: each plate hole's centre must also lie within
        // alignDistance of the board hole's centre, the limit itself included.
        const float off = Engine::Vec2::Distance(plateHole->transform().position().xy(), targetPos);
        if (off > alignDistance + kAlignSlack) {
            return probe;
        }
    }
    if (target->hasCrew || target->isLockAll() || target->adsLocked || target->isLocked) {
        return probe;
    }
    probe.outcome = MoveProbe::Outcome::Allowed;
    return probe;
}

bool ScrewPlayerInput::CanMoveTo(const Screw& screw, const BoardScrewHole& hole) {
    // The two cheap tests spare the physics query for hidden or occupied holes. They also rule out
    // the hole the screw already sits in.
    return hole.sceneObject().activeInHierarchy() && !hole.hasCrew &&
           Probe(screw, hole).outcome == MoveProbe::Outcome::Allowed;
}

void ScrewPlayerInput::OnPin(PendingPin& pending) {
    Screw* screw = currentScrew.Get();
    BoardScrewHole* target = pending.boardScrewHole.Get();
    // Read before Pin moves the screw, since the feedback needs the place it came from.
    const Engine::Vec3 from = screw->transform().position();
    if (MoveHistory* history = GetComponent<MoveHistory>()) {
        if (ScrewBoard* board = ScrewBoard::Of(*screw)) {
            // Recorded while the screw still holds its old holes, so the board is passed on as it
            // was before the move.
            history->Record(*board);
        }
    }
    // The old holes and joints must go first, because Pin overwrites the lists that UnPin works
    // from.
    screw->UnPin(false);
    // The hole list is passed as a copy, which leaves it filled for the loop below.
    screw->Pin(target, pending.plateScrewHoles);
    screw->PlayAnimPin();
    // Screw::Pin does not mark the board hole as taken, so it is done here.
    target->Pin(screw);
    for (auto& plateHole : pending.plateScrewHoles) {
        if (plateHole) {
            plateHole->Pin(screw);
        }
    }
    currentScrew.Reset();
    if (MoveFeedback* feedback = GetComponent<MoveFeedback>()) {
        feedback->Moved(*screw, from);
    }
}

void ScrewPlayerInput::RePick(Screw* lastPickScrew, Engine::Vec2 point) {
    Engine::Ref<Screw> last = lastPickScrew;
    // Pick leaves currentScrew alone when it finds nothing, so it is emptied first; a value
    // afterwards means a new screw was selected, and the previous one can play its way back in.
    currentScrew.Reset();
    Pick(point);
    if (currentScrew && last) {
        last->PlayAnimPin();
    }
}

}  // namespace Torvik
