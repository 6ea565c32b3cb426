#pragma once
// The project's fixed engine settings, read from content "project.json": the 32 physics layers by
// name, the drawing order of the sorting layers, and which physics layers collide. The built-in
// tables equal the shipped file, so a missing or broken file still leaves a playable game.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class ProjectSettings {
public:
    static constexpr int LayerCount = 32;
    static constexpr const char* FileName = "project.json";

    // Replaces the tables with the file's; on any problem logs it with the file name and keeps
    // the tables as they were.
    static bool Load(const std::string& path);
    static void ResetToDefaults();

    // Physics layers. NameToLayer gives -1 and LayerToName "" for what the table lacks.
    static int NameToLayer(std::string_view name);
    static std::string LayerToName(int layer);
    // Bit mask of the named layers; names without a layer add nothing.
    static int GetMask(std::initializer_list<std::string_view> names);

    // Drawing order of a sorting layer (drawn later when greater); -1 for an unknown name.
    static int SortingLayerIndex(std::string_view name);
    static const std::vector<std::string>& SortingLayers();

    // The collision matrix; symmetric. Out-of-range layers collide with nothing.
    static bool LayersCollide(int a, int b);
    static uint32_t CollisionMask(int layer);
    static void SetLayersCollide(int a, int b, bool collide);
};

}  // namespace Engine
