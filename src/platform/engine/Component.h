#pragma once
// A behaviour attached to a scene object. The engine calls the lifecycle hooks in this order:
//   OnCreate     once, when the component is created on an active object, or at its object's
//                first activation (for a loaded template: after every component of the whole
//                instance exists and every field is set); also when the component is disabled;
//   OnActivate   each time it becomes active and enabled;
//   OnStart      once, just before its first frame (queued, flushed before the frame's updates);
//   OnUpdate     every frame;  OnFixedStep  every physics step;
//   OnCollisionEnter / OnTriggerEnter  after a physics step, for contacts that began in it;
//   OnDeactivate each time it stops being active (also before destruction);
//   OnDestroyed  once, when destruction takes effect.
// A deactivated or destroyed component's routines end.
#include <string>
#include <string_view>

#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"

namespace Engine {

class SceneObject;
class Transform;
class Collider2D;
struct Collision2D;
struct ComponentType;

class Component : public Object {
public:
    ~Component() override;

    SceneObject& sceneObject() const { return *owner; }
    Transform& transform() const;
    const std::string& name() const;  // the scene object's name

    bool enabled() const { return isEnabled; }
    void SetEnabled(bool on);
    // Active in the hierarchy, enabled and not yet destroyed.
    bool IsActiveAndEnabled() const;
    bool HasStarted() const { return started; }

    // The registered type of this component (set by the registry), or null for an unregistered one.
    const ComponentType* Type() const { return type; }
    // Namespace-qualified name with dots, e.g. "Torvik.AudioManager".
    std::string FullTypeName() const;

    // Routines: run the coroutine at once up to its first wait, then resume it each frame.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    template <class T>
    T* GetComponent() const;

    virtual void OnCreate() {}
    virtual void OnActivate() {}
    virtual void OnStart() {}
    virtual void OnUpdate() {}
    virtual void OnFixedStep() {}
    virtual void OnCollisionEnter(const Collision2D&) {}
    virtual void OnTriggerEnter(Collider2D&) {}
    virtual void OnDeactivate() {}
    virtual void OnDestroyed() {}

protected:
    Component() = default;

private:
    friend class SceneObject;
    friend class World;
    friend struct ComponentRegistry;
    friend class ContentLoader;

    SceneObject* owner = nullptr;
    const ComponentType* type = nullptr;
    bool isEnabled = true;
    bool created = false;
    bool started = false;
    bool startQueued = false;
    bool activeCalled = false;  // OnActivate ran without a matching OnDeactivate yet
    bool destroyedCalled = false;
};

}  // namespace Engine
