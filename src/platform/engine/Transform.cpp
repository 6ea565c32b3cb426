/*
 * Computes world poses from local ones and edits the hierarchy. World matrices are cached per
 * transform and dropped down the subtree by Moved, then rebuilt on demand by LocalToWorld. The
 * parent's childList and its object's ownedChildren run in parallel, one holding raw links and the
 * other ownership, so reordering and reparenting change both at the same index.
 */
#include "platform/engine/Transform.h"

#include <algorithm>

#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"

namespace Engine {

Affine Transform::LocalToWorld() const {
    if (!worldKept) {
        world = parentTransform ? parentTransform->LocalToWorld() * LocalMatrix() : LocalMatrix();
        worldKept = true;
    }
    return world;
}

void Transform::Moved() {
    // Building a matrix builds the parent's first, so a kept matrix implies kept ones above it. If
    // this one is already dropped, no descendant has one to drop and the walk can stop.
    if (!worldKept) {
        return;
    }
    worldKept = false;
    for (Transform* c : childList) {
        c->Moved();
    }
}

void Transform::SetPosition(Vec3 position) {
    // The parent's inverse turns the world point into a local one: under an unrotated, unscaled
    // parent at x = 10, world x = 12 is stored as 2.
    localPos =
        parentTransform ? parentTransform->LocalToWorld().Inverse().Apply(position) : position;
    Moved();
}

void Transform::SetWorldAngleZ(float degrees) {
    const float parentAngle = parentTransform ? parentTransform->worldAngleZ() : 0.0f;
    localEuler.z = degrees - parentAngle;
    Moved();
}

Vec3 Transform::lossyScale() const {
    Vec3 s = localScl;
    for (const Transform* p = parentTransform; p; p = p->parentTransform) {
        // Multiplies scales axis by axis and ignores rotation: 2 under a parent of 3 gives 6.
        s = Vec3::Scale(s, p->localScl);
    }
    return s;
}

int Transform::GetSiblingIndex() const {
    const auto& list = parentTransform ? parentTransform->childList : std::vector<Transform*>{};
    if (!parentTransform) {
        const Scene* scene = sceneObject().scene();
        if (!scene) {
            return 0;
        }
        for (size_t i = 0; i < scene->roots().size(); ++i) {
            if (scene->roots()[i].get() == &sceneObject()) {
                return static_cast<int>(i);
            }
        }
        return 0;
    }
    auto it = std::find(list.begin(), list.end(), this);
    return static_cast<int>(it - list.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parentTransform) {
        return;  // root order follows creation; nothing depends on it
    }
    auto& kids = parentTransform->childList;
    auto& owned = parentTransform->sceneObject().ownedChildren;
    const int from = GetSiblingIndex();
    // The target is the position in the final order. Moving A to 2 in A B C D first leaves B C D,
    // then gives B C A D.
    index = std::clamp(index, 0, static_cast<int>(kids.size()) - 1);
    if (from == index) {
        return;
    }
    Transform* t = kids[from];
    auto o = std::move(owned[from]);
    kids.erase(kids.begin() + from);
    owned.erase(owned.begin() + from);
    kids.insert(kids.begin() + index, t);
    owned.insert(owned.begin() + index, std::move(o));
}

// Counts the transform as a child of itself; a null argument gives false.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* p = this; p; p = p->parentTransform) {
        if (p == other) {
            return true;
        }
    }
    return false;
}

// Empty steps and "." are skipped, so "A//B" equals "A/B", and an empty path gives this transform.
// The first living child with a matching name is taken without backtracking: if two are named A
// and only the second has B, "A/B" finds nothing.
Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty() && at) {
        const size_t slash = path.find('/');
        const std::string_view step = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (step.empty() || step == ".") {
            continue;
        }
        const Transform* next = nullptr;
        for (Transform* c : at->childList) {
            if (c->IsAlive() && c->sceneObject().name() == step) {
                next = c;
                break;
            }
        }
        at = next;
    }
    return const_cast<Transform*>(at);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    // Refuses a parent from its own subtree, which would close a loop and make the upward walks
    // endless.
    if (newParent == parentTransform || newParent == this ||
        (newParent && newParent->IsChildOf(this))) {
        return;
    }
    SceneObject& self = sceneObject();
    // World pose and scale are read before the links change, as both are derived through the
    // current parent.
    const Affine worldBefore = LocalToWorld();
    const Vec3 lossyBefore = lossyScale();

    // Take ownership out of the old place.
    std::unique_ptr<SceneObject> owned;
    if (parentTransform) {
        auto& kids = parentTransform->childList;
        auto& ownedKids = parentTransform->sceneObject().ownedChildren;
        const auto i = std::find(kids.begin(), kids.end(), this) - kids.begin();
        owned = std::move(ownedKids[i]);
        ownedKids.erase(ownedKids.begin() + i);
        kids.erase(kids.begin() + i);
    } else if (Scene* scene = self.scene()) {
        auto& roots = scene->rootList;
        for (auto it = roots.begin(); it != roots.end(); ++it) {
            if (it->get() == &self) {
                owned = std::move(*it);
                roots.erase(it);
                break;
            }
        }
    }
    // Without ownership in hand nothing has been changed yet, so the call can still end here.
    if (!owned) {
        return;
    }

    parentTransform = newParent;
    // Follows the new parent link, so the next matrix is built through it.
    Moved();
    Scene* targetScene;
    bool parentActive = true;
    if (newParent) {
        newParent->childList.push_back(this);
        newParent->sceneObject().ownedChildren.push_back(std::move(owned));
        targetScene = newParent->sceneObject().scene();
        parentActive = newParent->sceneObject().activeInHierarchy();
    } else {
        // A detached object joins the active scene, which may differ from the one it left.
        targetScene = &World::Get().ActiveScene();
        targetScene->rootList.push_back(std::move(owned));
    }
    self.SetSceneRecursive(targetScene);

    if (worldPositionStays) {
        SetPosition(worldBefore.t);
        SetWorldAngleZ(worldBefore.AngleZ());
        const Vec3 parentScale = newParent ? newParent->lossyScale() : Vec3::One();
        auto safeDiv = [](float a, float b) { return b == 0 ? a : a / b; };
        // A world scale of 6 under a parent scale of 2 is stored as 3; a parent scale of 0 leaves
        // the 6 undivided.
        localScl = {safeDiv(lossyBefore.x, parentScale.x), safeDiv(lossyBefore.y, parentScale.y),
                    safeDiv(lossyBefore.z, parentScale.z)};
        Moved();
    }
    // Runs last, so activation hooks see the new parent, scene and pose.
    self.ComputeHierarchyActive(parentActive, true);
}

}  // namespace Engine
