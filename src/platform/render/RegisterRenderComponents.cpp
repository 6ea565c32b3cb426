/*
 * Registers the five rendering component types with the component registry in a single call; a new
 * type joins them by being added to the template list.
 */
#include "platform/Engine.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/NamedAnimation.h"
#include "platform/render/ParticleBurst.h"
#include "platform/render/SpriteRenderer.h"

namespace Engine {

void RegisterRenderComponents() {
    ComponentRegistry::Register<SpriteRenderer, LineRenderer, ParticleBurst, NamedAnimation,
                                Camera>();
}

}  // namespace Engine
