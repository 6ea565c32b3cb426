/*
 * Registers the graphics components and the camera with ComponentRegistry in a single call, whose
 * template argument list names each type to register.
 */
#include "platform/Engine.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/graphics/NamedAnimation.h"
#include "platform/graphics/ParticleBurst.h"
#include "platform/graphics/SpriteRenderer.h"
#include "platform/input/Camera.h"

namespace Engine {

void RegisterEngineComponents() {
    ComponentRegistry::Register<SpriteRenderer, LineRenderer, ParticleBurst, NamedAnimation,
                                Camera>();
}

}  // namespace Engine
