#pragma once
// The moment a piece acts, a short-lived copy of its picture plays out where it was, so nothing
// vanishes in one frame: an opened padlock or ad badge swells and fades, a used key flies to the
// hole it opens, a bomb flashes outward, a cut saw fades. The piece itself is hidden at once as
// the rules want; only the copy moves. A copy draws on the "Effect" layer and removes itself.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Math.h"
#include "platform/engine/SceneObject.h"

namespace Torvik {

class PieceGhost : public Engine::Component {
public:
    float seconds = 0.4f;
    float grow = 0.6f;   // extra scale reached at the end
    Engine::Vec3 drift;  // world offset reached at the end

    // Copies the sprites of `source` and its active children. Returns the copy (or none when
    // the source shows nothing).
    static Engine::SceneObject* Spawn(const Engine::SceneObject& source, float seconds, float grow,
                                      Engine::Vec3 drift = {});

    void OnUpdate() override;

private:
    float elapsed = 0;
    Engine::Vec3 start, startScale;
    std::vector<float> alphas;  // each copied sprite's own alpha
};

}  // namespace Torvik
