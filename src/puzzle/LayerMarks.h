#pragma once
// The colour-blind aid: while it is on (a setting kept in the store), every plate of the loaded
// level carries a badge telling its layer apart without colour: a shape of its own per layer
// (circle, square, triangle, diamond, pentagon, hexagon, star, cross) with the layer's number in
// it. The badge sits where the plate is farthest from its holes and moves with the plate.
#include "platform/engine/Component.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Object.h"

namespace Torvik {

class Plate;

class LayerMarks : public Engine::Component {
public:
    static constexpr const char* settingKey = "colorBlindAid";
    static constexpr const char* markName = "LayerMark";

    static bool Enabled();
    static void SetEnabled(bool on);
    // The plate's layer, 1 to 8, from its physics layer "ScrewLayerN"; 0 when it has none.
    static int LayerOf(const Plate& plate);

    // Adds or removes the badges of the loaded level to match the setting.
    void Apply();
    // Only when the level or the setting has changed since the last look.
    void OnUpdate() override;

private:
    static inline int settingChanges = 0;
    Engine::Ref<Engine::Object> appliedTo;
    int appliedChanges = -1;
};

}  // namespace Torvik
