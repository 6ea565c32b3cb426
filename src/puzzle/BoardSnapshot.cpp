/*
 * Copies the changeable state of a level's pieces into plain records and later writes it back onto
 * the same objects. Capture reads the board and the item counts without changing them. Restore
 * works in a fixed order: it frees the screws, poses the plates, sets the board holes, pins the
 * screws again, and then overwrites whatever flags and lists the pinning may have touched. Pieces
 * are held by reference, so one that has gone since the capture reads as null and is passed over.
 */
#include "puzzle/BoardSnapshot.h"

#include "platform/engine/Transform.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/tween/Tween.h"
#include "puzzle/BoardScrewHole.h"
#include "puzzle/Bomb.h"
#include "puzzle/ItemKey.h"
#include "puzzle/ItemManager.h"
#include "puzzle/Plate.h"
#include "puzzle/PlateScrewHole.h"
#include "puzzle/Screw.h"
#include "puzzle/ScrewBoard.h"

namespace Torvik {
namespace {

// Capture fills `itemAmounts` in this order and Restore reads it back by the same index, so both
// must keep using this one list.
constexpr Item::ItemType kItemTypes[] = {Item::ItemType::Bomb, Item::ItemType::Screwdrivers};

// Prefers the body the plate already refers to and searches the object only when that reference is
// empty.
Engine::Rigidbody2D* BodyOf(Plate& plate) {
    return plate.rigidbody2D ? plate.rigidbody2D.Get() : plate.GetComponent<Engine::Rigidbody2D>();
}

}  // namespace

BoardSnapshot BoardSnapshot::Capture(ScrewBoard& board) {
    BoardSnapshot s;
    s.board = &board;
    const Engine::SceneObject& level = board.sceneObject();
    for (Screw* screw : level.GetComponentsInChildren<Screw>(true)) {
        s.screws.push_back({screw, screw->sceneObject().activeSelf(), screw->boardScrewHole,
                            screw->plateScrewHoles});
    }
    for (BoardScrewHole* hole : level.GetComponentsInChildren<BoardScrewHole>(true)) {
        s.holes.push_back({hole, hole->sceneObject().activeSelf(), hole->hasCrew, hole->isLocked,
                           hole->adsLocked});
    }
    for (Plate* plate : level.GetComponentsInChildren<Plate>(true)) {
        PlateState p{plate, plate->sceneObject().activeSelf()};
        // A plate without a collider records false, and Restore leaves its trigger setting alone.
        p.trigger = plate->collider && plate->collider->isTrigger();
        p.position = plate->transform().position();
        // Position and angle are taken in world space but scale in local space; Restore writes
        // each back with the setter of the same space.
        p.angle = plate->transform().LocalToWorld().AngleZ();
        p.localScale = plate->transform().localScale();
        // Velocities are read only when the component has a live physics body; otherwise the
        // record keeps its default values.
        if (Engine::Rigidbody2D* body = BodyOf(*plate); body && body->Body()) {
            p.velocity = body->velocity();
            p.angularVelocity = body->angularVelocity();
        }
        s.plates.push_back(p);
    }
    for (PlateScrewHole* hole : level.GetComponentsInChildren<PlateScrewHole>(true)) {
        s.plateHoles.push_back({hole, hole->hasCrew, hole->currentScrew});
    }
    for (ItemKey* key : level.GetComponentsInChildren<ItemKey>(true)) {
        s.keys.push_back({&key->sceneObject(), key->sceneObject().activeSelf(), key->isEnable});
    }
    for (Bomb* bomb : level.GetComponentsInChildren<Bomb>(true)) {
        s.bombs.push_back({&bomb->sceneObject(), bomb->sceneObject().activeSelf()});
    }
    // Copies the list itself, so plates dropped from the board's list later are still in this one.
    s.inPlay = board.plates;
    s.indexAdUnlock = board.indexAdUnlock;
    s.timeToCheckDrop = board.timeToCheckDrop;
    for (Item::ItemType type : kItemTypes) {
        s.itemAmounts.push_back(ItemManager::ItemCount(type));
    }
    return s;
}

void BoardSnapshot::Restore() const {
    ScrewBoard* level = board.Get();
    if (!level) {
        return;
    }
    // Every joint goes at once, so the plates can be put back before the screws hold them again.
    for (const ScrewState& st : screws) {
        if (Screw* screw = st.screw.Get()) {
            // A pin or unpin movement still running would go on moving the bolt after its pose is
            // reset below.
            Engine::Tween::Kill(screw->body);
            screw->UnPin(true);
        }
    }
    for (const PlateState& st : plates) {
        Plate* plate = st.plate.Get();
        if (!plate) {
            continue;
        }
        Engine::Transform& t = plate->transform();
        Engine::Tween::Kill(&t);  // a bombed plate's spin
        plate->sceneObject().SetActive(st.active);
        t.SetLocalScale(st.localScale);
        t.SetPosition(st.position);
        t.SetWorldAngleZ(st.angle);
        if (plate->collider && plate->collider->isTrigger() != st.trigger) {
            plate->collider->SetIsTrigger(st.trigger);
        }
        // The transform has its final pose by now, so the body is synchronised to the restored
        // place and not to the old one. The velocities follow, and the body is woken so that it
        // acts on them. Plates captured as inactive skip this.
        if (Engine::Rigidbody2D* body = BodyOf(*plate); body && st.active) {
            body->SyncToBody();
            body->SetVelocity(st.velocity);
            body->SetAngularVelocity(st.angularVelocity);
            body->WakeUp();
        }
    }
    // Board holes are set after the screws let go and before they are pinned again, so the
    // captured flags replace what the release left behind.
    for (const HoleState& st : holes) {
        if (BoardScrewHole* hole = st.hole.Get()) {
            hole->sceneObject().SetActive(st.active);
            hole->hasCrew = st.hasCrew;
            hole->isLocked = st.isLocked;
            hole->adsLocked = st.adsLocked;
            if (hole->lockObj) {
                hole->lockObj->SetActive(st.isLocked);
            }
            if (hole->adIcon) {
                hole->adIcon->SetActive(st.adsLocked);
            }
        }
    }
    for (const ScrewState& st : screws) {
        Screw* screw = st.screw.Get();
        if (!screw) {
            continue;
        }
        screw->sceneObject().SetActive(st.active);
        if (screw->body) {
            // Puts the bolt back to its seated pose at once, without the lowering animation.
            screw->body->SetLocalPosition({0, 0, 0});
            screw->body->SetLocalEulerAngles({0, 0, 0});
        }
        // A screw that had no board hole when captured stays unpinned.
        if (BoardScrewHole* hole = st.boardScrewHole.Get()) {
            screw->Pin(hole, st.plateScrewHoles);
        }
    }
    // Written after the pinning so that the captured occupancy has the last word over anything Pin
    // stored in these holes.
    for (const PlateHoleState& st : plateHoles) {
        if (PlateScrewHole* hole = st.hole.Get()) {
            hole->hasCrew = st.hasCrew;
            hole->currentScrew = st.currentScrew;
        }
    }
    for (const ActiveState& st : keys) {
        if (Engine::SceneObject* o = st.object.Get()) {
            o->SetActive(st.active);
            // Touching a plate clears `isEnable`, so a used key made visible again would not react
            // without this.
            if (auto* key = o->GetComponent<ItemKey>()) {
                key->isEnable = st.isEnable;
            }
        }
    }
    for (const ActiveState& st : bombs) {
        if (Engine::SceneObject* o = st.object.Get()) {
            o->SetActive(st.active);
        }
    }
    // Set once all pieces are back, so changes made to the board's list along the way are
    // discarded.
    level->plates = inPlay;
    level->indexAdUnlock = indexAdUnlock;
    level->timeToCheckDrop = timeToCheckDrop;
    for (size_t i = 0; i < itemAmounts.size(); ++i) {
        // Writes the absolute amount to the settings store: captured at 3 and spent down to 2, the
        // item returns to 3.
        ItemManager::SetItemAmount(kItemTypes[i], itemAmounts[i]);
    }
}

}  // namespace Torvik
