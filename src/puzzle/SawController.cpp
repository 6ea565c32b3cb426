/*
 * Waits until a saw is uncovered, then moves it along its rope and releases the joint at the end.
 * CoverCheck calls StartSawing once; from there two chained tweens carry the work, the second
 * ending in StopSawing. canCheck guards the waiting phase and canRotate the cutting phase, while
 * loopSounding records whether this saw has a sound to stop. The rope line is redrawn on each
 * fixed step, apart from these phases.
 */
#include "puzzle/SawController.h"

#include <cmath>

#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/tween/Tween.h"
#include "puzzle/AudioManager.h"
#include "puzzle/PieceGhost.h"
#include "puzzle/Plate.h"

namespace Torvik {
namespace {

constexpr float kPi = 3.1415927f;
constexpr float kBladeTurnSeconds = 0.25f;
constexpr int kSawSortingOrder = 4;

}  // namespace

// Gives null both past the end of the list and for an empty reference, so callers need one test
// for a missing end point.
Engine::Transform* SawController::Point(int i) const {
    return i < static_cast<int>(points.size()) ? points[i].Get() : nullptr;
}

Engine::Transform* SawController::Blade() const {
    return saw && saw->childCount() > 0 ? saw->GetChild(0) : nullptr;
}

// The result lies between -180 and 180: from (0, 0) to (1, 1) it is 45, and the opposite way -135.
float SawController::GetAngle2Points(Engine::Vec2 a, Engine::Vec2 b) {
    return std::atan2(b.y - a.y, b.x - a.x) * 180.0f / kPi;
}

void SawController::GetPoints() {
    Engine::Transform* line = lineRenderer ? &lineRenderer->transform() : nullptr;
    // With fewer than two children, the points already set are kept.
    if (!line || line->childCount() < 2) {
        return;
    }
    points = {line->GetChild(1), line->GetChild(0)};
}

void SawController::OnUpdate() {
    CoverCheck();
    SawRotate();
}

void SawController::CoverCheck() {
    if (!canCheck) {
        return;
    }
    timeCheckUpdate += Engine::Time::deltaTime();
    if (!(timeCheckUpdate > coverCheckInterval)) {
        return;
    }
    // The timer restarts from zero rather than keeping the excess, so checks are at least half a
    // second apart and the first one also waits that long.
    timeCheckUpdate = 0;
    if (IsCover()) {
        return;
    }
    StartSawing();
    // Cleared even when StartSawing returns early, so the start is attempted just once.
    canCheck = false;
}

bool SawController::IsCover() const {
    const int sawLayer = saw ? saw->sceneObject().layer() : sceneObject().layer();
    // The spot tested is this component's own position, while the layer compared is the saw's when
    // one is set. With the saw on layer 10, plates on 10 or 12 cover it and a plate on 9 does not.
    for (Engine::Collider2D* c : Engine::Physics2D::OverlapPointAll(transform().position().xy())) {
        if (Plate* plate = c->sceneObject().GetComponent<Plate>()) {
            if (plate->sceneObject().layer() >= sawLayer) {
                return true;
            }
        }
    }
    return false;
}

void SawController::StartSawing() {
    Engine::Transform* blade = Blade();
    auto* sprite = blade ? blade->sceneObject().GetComponent<Engine::SpriteRenderer>() : nullptr;
    auto* plateSprite = targetPlate ? targetPlate->GetComponent<Engine::SpriteRenderer>() : nullptr;
    if (sprite) {
        if (plateSprite) {
            sprite->sortingLayerName = plateSprite->sortingLayerName;
        }
        sprite->sortingOrder = kSawSortingOrder;
    }
    Engine::Transform* start = Point(0);
    if (!saw || !start || !Point(1)) {
        return;
    }
    // The callbacks run later, when this component may be gone, so they hold a reference and test
    // it instead of capturing this.
    Engine::Ref<SawController> self = this;
    Engine::Tween::Move(saw, start->position(), approachDuration).OnComplete([self] {
        SawController* c = self.Get();
        Engine::Transform* end = c ? c->Point(1) : nullptr;
        if (!c || !end) {
            return;
        }
        AudioManager::Instance()->PlaySound(Audio::Sawing, AudioManager::Loop::On);
        // Set along with the loop, so that EndLoopSound knows there is something to stop if the
        // cut is interrupted.
        c->loopSounding = true;
        c->canRotate = true;
        c->SpinBlade(true);
        Engine::Tween::Move(c->saw, end->position(), sawDuration).OnComplete([self] {
            if (SawController* s = self.Get()) {
                s->StopSawing();
            }
        });
    });
}

void SawController::EndLoopSound() {
    // Deactivation and destruction both come here. The flag makes the second call do nothing and
    // keeps a silent saw from stopping a sound that it did not start.
    if (!loopSounding) {
        return;
    }
    loopSounding = false;
    if (AudioManager::Exists()) {
        AudioManager::Instance()->StopSound();
    }
}

void SawController::StopSawing() {
    // Cleared first, so a deactivation that follows from the steps below does not stop the sound a
    // second time.
    loopSounding = false;
    AudioManager::Instance()->StopSound();
    SpinBlade(false);
    canRotate = false;
    if (fixedJoint2D) {
        fixedJoint2D->SetEnabled(false);
    }
    if (lineRenderer) {
        lineRenderer->sceneObject().SetActive(false);
    }
    if (saw) {
        if (saw->sceneObject().activeInHierarchy()) {
            // The copy is taken before the saw is switched off, since Spawn copies what the source
            // shows.
            PieceGhost::Spawn(saw->sceneObject(), 0.4f, 0.3f, {0, -0.3f, 0});
        }
        saw->sceneObject().SetActive(false);
    }
}

// The blade's "Sawing" animation; a saw without one turns its blade a full turn every quarter
// second while it runs.
void SawController::SpinBlade(bool on) {
    if (Engine::NamedAnimation* anim = sawAnim.Get()) {
        if (on) {
            anim->Play("Sawing");
        } else {
            anim->Stop();
        }
        return;
    }
    Engine::Transform* blade = Blade();
    if (!blade) {
        return;
    }
    // Ends the endless turn when switching off, and keeps a second start from stacking another
    // turn on the first.
    Engine::Tween::Kill(blade);
    if (on) {
        Engine::Tween::LocalRotateBy(blade, {0, 0, -360}, kBladeTurnSeconds)
            .SetLoops(-1, Engine::LoopType::Restart)
            .SetEase(Engine::Ease::Linear);
    }
}

void SawController::SawRotate() {
    if (!canRotate || !saw || !Point(0) || !Point(1)) {
        return;
    }
    // The saw points against the cutting direction: for a rope running straight right the angle is
    // 0 and the saw is set to 180.
    const float angle =
        GetAngle2Points(Point(0)->position().xy(), Point(1)->position().xy()) + 180.0f;
    const Engine::Vec3 e = saw->localEulerAngles();
    // Removes any tilt about x and y before the world angle is set, leaving the saw flat.
    saw->SetLocalEulerAngles({0, 0, e.z});
    saw->SetWorldAngleZ(angle);
}

void SawController::SetLine() {
    Engine::Transform* a = Point(0);
    Engine::Transform* b = Point(1);
    if (!lineRenderer || !a || !b) {
        return;
    }
    // Both ends are read afresh each time, so the line follows end points that move.
    lineRenderer->SetPositionCount(2);
    lineRenderer->SetPosition(0, a->position());
    lineRenderer->SetPosition(1, b->position());
}

}  // namespace Torvik
