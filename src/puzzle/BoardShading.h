#pragma once
// Gives the loaded level depth: every plate and every screw head casts a soft shadow onto what
// lies beneath, so layers read as stacked pieces rather than flat paint.
#include "platform/engine/Component.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Object.h"

namespace Torvik {

class BoardShading : public Engine::Component {
public:
    // Sets the shadows on the level under `root`.
    static void Shade(Engine::SceneObject& root);

    // Looks once per level load.
    void OnUpdate() override;

private:
    Engine::Ref<Engine::Object> shaded;
};

}  // namespace Torvik
