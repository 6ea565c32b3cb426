#pragma once
// Position, rotation (Euler degrees) and scale relative to the parent; the parent-child tree of
// scene objects lives here. The world matrix is computed from the chain of parents when asked
// and kept until this transform or one above it changes.
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace Engine {

class Transform final : public Component {
public:
    Vec3 localPosition() const { return localPos; }
    void SetLocalPosition(Vec3 p) {
        localPos = p;
        Moved();
    }
    Vec3 localEulerAngles() const { return localEuler; }
    void SetLocalEulerAngles(Vec3 e) {
        localEuler = e;
        Moved();
    }
    Vec3 localScale() const { return localScl; }
    void SetLocalScale(Vec3 s) {
        localScl = s;
        Moved();
    }

    Vec3 position() const { return LocalToWorld().t; }
    void SetPosition(Vec3 position);
    // The rotation about the world z axis, degrees (the angle of a flat 2D transform).
    float worldAngleZ() const { return LocalToWorld().AngleZ(); }
    void SetWorldAngleZ(float degrees);
    // Scale along each axis in world space, ignoring rotation and shear.
    Vec3 lossyScale() const;

    Affine LocalMatrix() const { return Affine::TRS(localPos, localEuler, localScl); }
    Affine LocalToWorld() const;
    Vec3 TransformPoint(Vec3 local) const { return LocalToWorld().Apply(local); }
    Vec3 InverseTransformPoint(Vec3 world) const { return LocalToWorld().Inverse().Apply(world); }

    Transform* parent() const { return parentTransform; }
    int childCount() const { return static_cast<int>(childList.size()); }
    Transform* GetChild(int i) const { return childList.at(i); }
    const std::vector<Transform*>& children() const { return childList; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    // Keeps the world position when asked, else the local values stay as they are.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    bool IsChildOf(const Transform* other) const;
    // Child by path, names joined with '/' ("Btns/Btn_GameStart"); null when a step is missing.
    Transform* Find(std::string_view path) const;

private:
    friend class SceneObject;
    friend class World;
    // Drops the kept world matrix of this transform and everything below it. A transform
    // without one has none below it either, so the walk stops there.
    void Moved();
    Vec3 localPos;
    Vec3 localEuler;
    Vec3 localScl = Vec3::One();
    Transform* parentTransform = nullptr;
    std::vector<Transform*> childList;
    mutable Affine world;
    mutable bool worldKept = false;
};

}  // namespace Engine
