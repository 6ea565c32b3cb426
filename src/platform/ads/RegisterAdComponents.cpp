/*
 * Registers the ad view component; the engine's Start calls this once per process.
 */
#include "platform/Engine.h"

#include "platform/ads/TestAdView.h"
#include "platform/engine/ComponentRegistry.h"

namespace Engine {

void RegisterAdComponents() {
    ComponentRegistry::Register<TestAdView>();
}

}  // namespace Engine
