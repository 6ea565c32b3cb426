#pragma once
// What a player sees answer a tap: the picked screw glows and every hole it may go to now is
// marked (kept fresh while plates swing); a move carries the bolt along a short arc from its old
// hole to its new one; a refused hole flashes a red ring that shakes, with its own sound. It sits
// beside ScrewPlayerInput, which tells it of moves and refusals; it changes no rule of play.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Math.h"
#include "platform/engine/SceneObject.h"

namespace Torvik {

class BoardScrewHole;
class Screw;

class MoveFeedback : public Engine::Component {
public:
    static constexpr float flightSeconds = 0.24f;
    static constexpr float refuseSeconds = 0.36f;
    static constexpr float targetRefreshSeconds = 0.1f;

    // A ring drawn on `parent`: the look of the pick glow and the target marks.
    static Engine::SceneObject* Ring(const char* name, Engine::Transform& parent, float diameter,
                                     float inner, Engine::Color color, const char* layer,
                                     int order);

    static Engine::Color GlowColor();
    static Engine::Color TargetColor();

    void Moved(Screw& screw, Engine::Vec3 from);
    void Refused(BoardScrewHole& hole);

    // The holes marked for the picked screw, and its glow (none when nothing is picked).
    std::vector<BoardScrewHole*> MarkedHoles() const;
    Engine::SceneObject* Glow() const { return glow.Get(); }

    void OnActivate() override;
    void OnDeactivate() override;

private:
    struct Flight {
        Engine::Ref<Engine::Transform> bolt;
        Engine::Vec3 offset;  // from the new hole back to the old one, in world units
        float elapsed = 0;
    };
    struct Marker {
        Engine::Ref<BoardScrewHole> hole;
        Engine::Ref<Engine::SceneObject> ring;
    };
    struct Refusal {
        Engine::Ref<Engine::SceneObject> ring;
        float elapsed = 0;
    };

    void LateFrame();
    void FollowSelection();
    void RefreshTargets(const Screw& screw);
    void ClearSelection();
    void Animate(float dt);

    int hookId = 0;
    Engine::Ref<Screw> shown;  // the screw the glow and markers are for
    Engine::Ref<Engine::SceneObject> glow;
    std::vector<Marker> markers;
    std::vector<Flight> flights;
    std::vector<Refusal> refusals;
    float sinceRefresh = 0;
    float pulse = 0;
};

}  // namespace Torvik
