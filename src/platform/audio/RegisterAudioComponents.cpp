/*
 * Registers the audio source component with the component registry by its type.
 */
#include "platform/Engine.h"

#include "platform/audio/AudioSource.h"
#include "platform/engine/ComponentRegistry.h"

namespace Engine {

void RegisterAudioComponents() {
    ComponentRegistry::Register<AudioSource>();
}

}  // namespace Engine
