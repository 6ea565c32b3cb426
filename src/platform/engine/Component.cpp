/*
 * Keeps a component's enabled flag and passes the rest on: names and transform to its object,
 * activation and routines to the World.
 */
#include "platform/engine/Component.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"

namespace Engine {

Component::~Component() = default;

Transform& Component::transform() const {
    return owner->transform();
}

const std::string& Component::name() const {
    return owner->name();
}

void Component::SetEnabled(bool on) {
    if (isEnabled == on) {
        return;
    }
    isEnabled = on;
    // Here only the flag changes. There is nothing to announce before creation, after destruction
    // or under an inactive object, and IsAlive is tested before owner is read.
    if (!created || !IsAlive() || !owner->activeInHierarchy()) {
        return;
    }
    if (on) {
        World::Get().NotifyActivated(this);
    } else {
        World::Get().NotifyDeactivated(this);
    }
}

bool Component::IsActiveAndEnabled() const {
    return IsAlive() && created && isEnabled && owner->activeInHierarchy();
}

std::string Component::FullTypeName() const {
    if (type) {
        return type->fullName;
    }
    // An unregistered component has no recorded type, so the name comes from its dynamic C++ type.
    return ComponentRegistry::DemangledName(typeid(*this));
}

RoutineHandle Component::StartRoutine(Routine routine) {
    return World::Get().StartRoutine(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
    World::Get().StopRoutine(handle);
}

void Component::StopAllRoutines() {
    World::Get().StopAllRoutines(this);
}

}  // namespace Engine
