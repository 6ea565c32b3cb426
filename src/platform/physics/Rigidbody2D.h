#pragma once
// A 2D body for the object it sits on. Dynamic bodies move under physics and write their pose
// back to the transform after each step; kinematic and static ones follow their transform: moved
// in code, the body is put exactly there before the next step.
#include "platform/engine/Component.h"
#include "platform/physics/PhysicsTypes.h"

namespace Engine {

enum class RigidbodyType2D { Dynamic = 0, Kinematic = 1, Static = 2 };

class Rigidbody2D : public Component {
public:
    RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;
    void SetBodyType(RigidbodyType2D type);

    float gravityScale() const { return gravity; }
    void SetGravityScale(float s);
    float angularDrag() const { return angularDamping; }
    void SetAngularDrag(float d);
    float linearDrag() const { return linearDamping; }
    void SetLinearDrag(float d);
    Vec2 velocity() const;
    void SetVelocity(Vec2 v);
    float angularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);
    void WakeUp();

    // The physics body, made on first need while active; none while inactive.
    BodyId Body() const { return body; }
    BodyId EnsureBody();
    // Puts the body where the transform is now (used before joints are made).
    void SyncToBody();

    template <class F>
    static void DescribeFields(F& f) {
        f("bodyType", &Rigidbody2D::bodyType)("gravityScale", &Rigidbody2D::gravity)(
            "angularDrag", &Rigidbody2D::angularDamping)("linearDrag", &Rigidbody2D::linearDamping);
    }

    void OnActivate() override;
    void OnDeactivate() override;

private:
    friend class PhysicsSystem;
    float gravity = 1;
    float angularDamping = 0.05f;
    float linearDamping = 0;
    BodyId body;
    Vec2 lastPosition;  // the pose last exchanged with the body
    float lastAngle = 0;
};

}  // namespace Engine
