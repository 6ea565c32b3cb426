#pragma once
// Joints between the Rigidbody2D on the joint's own object and a connected body. A joint exists
// in the physics while it is active and enabled; destroying or disabling it frees the bodies.
// Changes made during a step's callbacks take effect right after the solver, never inside it.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/physics/PhysicsTypes.h"

namespace Engine {

class Rigidbody2D;

class Joint2D : public Component {
public:
    Ref<Rigidbody2D> connectedBody;
    bool enableCollision = false;
    JointId Id() const { return id; }
    // Re-made when the connected body changes in code.
    void SetConnectedBody(Rigidbody2D* body);

    template <class F>
    static void DescribeFields(F& f) {
        f("connectedBody", &Joint2D::connectedBody)("enableCollision", &Joint2D::enableCollision);
    }

    void OnActivate() override { Make(); }
    void OnDeactivate() override { Remove(); }

protected:
    virtual JointId Create(Rigidbody2D& own, Rigidbody2D& other) = 0;
    void Make();
    void Remove();

private:
    JointId id;
};

// Turns freely about `anchor` (in the joint object's local space); the connected body's anchor
// is wherever that point lies on it when the joint is made.
class HingeJoint2D : public Joint2D {
public:
    Vec2 anchor;
    template <class F>
    static void DescribeFields(F& f) {
        Joint2D::DescribeFields(f);
        f("anchor", &HingeJoint2D::anchor);
    }

protected:
    JointId Create(Rigidbody2D& own, Rigidbody2D& other) override;
};

// Holds the connected body in the pose it has relative to this one when made.
class FixedJoint2D : public Joint2D {
protected:
    JointId Create(Rigidbody2D& own, Rigidbody2D& other) override;
};

}  // namespace Engine
