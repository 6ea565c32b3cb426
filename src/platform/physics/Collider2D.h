#pragma once
// Colliders of the 2D physics. A collider joins the body of the nearest Rigidbody2D on its object
// or a parent; without one it gets a static body of its own that follows its transform. Its
// physics layer is its object's layer. Shapes are in the object's local space (scaled by it).
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/physics/PhysicsTypes.h"

namespace Engine {

class Rigidbody2D;

class Collider2D : public Component {
public:
    bool isTrigger() const { return trigger; }
    void SetIsTrigger(bool on);
    Vec2 offset;
    float density = 1;
    float friction = 0.4f;
    float bounciness = 0;

    Rigidbody2D* attachedRigidbody() const;
    ColliderId Id() const { return id; }
    // Rebuilds the shape (after the transform's scale or the shape fields changed).
    void Rebuild();

    template <class F>
    static void DescribeFields(F& f) {
        f("isTrigger", &Collider2D::trigger)("offset", &Collider2D::offset)(
            "density", &Collider2D::density)("friction", &Collider2D::friction)(
            "bounciness", &Collider2D::bounciness);
    }

    void OnActivate() override;
    void OnDeactivate() override;

protected:
    // The shape in the given frame: `toBody` maps the object's local space into the body.
    virtual ColliderShape MakeShape(const Affine& toBody) const = 0;

private:
    friend class PhysicsSystem;
    friend class Rigidbody2D;
    void Attach();
    void Detach();
    bool trigger = false;
    ColliderId id;
    BodyId ownBody;  // the static body of a collider without a Rigidbody2D
    Ref<Rigidbody2D> body;
};

class CircleCollider2D : public Collider2D {
public:
    float radius = 0.5f;
    template <class F>
    static void DescribeFields(F& f) {
        Collider2D::DescribeFields(f);
        f("radius", &CircleCollider2D::radius);
    }

protected:
    ColliderShape MakeShape(const Affine& toBody) const override;
};

class BoxCollider2D : public Collider2D {
public:
    Vec2 size{1, 1};
    template <class F>
    static void DescribeFields(F& f) {
        Collider2D::DescribeFields(f);
        f("size", &BoxCollider2D::size);
    }

protected:
    ColliderShape MakeShape(const Affine& toBody) const override;
};

// A closed outline, convex or concave.
class PolygonCollider2D : public Collider2D {
public:
    std::vector<Vec2> points;
    template <class F>
    static void DescribeFields(F& f) {
        Collider2D::DescribeFields(f);
        f("points", &PolygonCollider2D::points);
    }

protected:
    ColliderShape MakeShape(const Affine& toBody) const override;
};

// Handed to OnCollisionEnter: `collider` is the other one, `otherCollider` the receiver's own.
struct Collision2D {
    Collider2D* collider = nullptr;
    Collider2D* otherCollider = nullptr;
    Rigidbody2D* rigidbody = nullptr;  // the other collider's body, when it has one
    Vec2 relativeVelocity;             // the other body's velocity minus the receiver's
    Vec2 point;
};

}  // namespace Engine
