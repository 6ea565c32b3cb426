/*
 * Holds one process-wide set of tables: layer names, sorting layer order and a collision bit
 * matrix. The set starts as the built-in one on first use, and Load or ResetToDefaults swaps in a
 * whole new one. A file is parsed into a separate set that replaces the live one only after its
 * checks have passed. The public queries read the live set, while SetLayersCollide edits its
 * matrix in place, so such edits last only until the next swap.
 */
#include "platform/settings/ProjectSettings.h"

#include <nlohmann/json.hpp>

#include <array>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/json/JsonReader.h"
#include "platform/log/Log.h"

namespace Engine {
namespace {

using json = nlohmann::json;

struct Tables {
    std::array<std::string, ProjectSettings::LayerCount> layerNames;
    std::vector<std::string> sortingLayers;
    // One row per layer; bit b of row a means that layers a and b collide.
    std::array<uint32_t, ProjectSettings::LayerCount> collides{};

    // Writes both halves of the matrix, which keeps it symmetric; with a == b the same bit is
    // written twice. Neither index is checked here, so callers must pass 0..31.
    void SetCollide(int a, int b, bool on) {
        auto set = [on](uint32_t& row, int bit) {
            row = on ? (row | (1u << bit)) : (row & ~(1u << bit));
        };
        set(collides[a], b);
        set(collides[b], a);
    }
    int Find(std::string_view name) const {
        for (int i = 0; i < ProjectSettings::LayerCount; ++i) {
            // Unused slots hold "", so without the empty test a search for "" would return the
            // first free slot instead of -1.
            if (!layerNames[i].empty() && layerNames[i] == name) {
                return i;
            }
        }
        return -1;
    }
};

// Keep in step with content/project.json; a test compares the two.
Tables Defaults() {
    Tables t;
    t.layerNames[0] = "Default";
    t.layerNames[1] = "TransparentFX";
    t.layerNames[2] = "Ignore Raycast";
    t.layerNames[4] = "Water";
    t.layerNames[5] = "UI";
    t.layerNames[6] = "BoardHole";
    // Fills slots 7..14, so ScrewLayer1 is layer 7. Slot 3 and slots 17..31 stay unnamed.
    for (int i = 1; i <= 8; ++i) {
        t.layerNames[6 + i] = "ScrewLayer" + std::to_string(i);
    }
    t.layerNames[15] = "InputPlayer";
    t.layerNames[16] = "Board";

    t.sortingLayers = {"Background", "Default", "Board"};
    // Plate1 lands at index 3 and Plate8 at 10, which puts Effect at 11 and UI at 12.
    for (int i = 1; i <= 8; ++i) {
        t.sortingLayers.push_back("Plate" + std::to_string(i));
    }
    t.sortingLayers.push_back("Effect");
    t.sortingLayers.push_back("UI");

    // The general layers meet each other; a plate meets only the plates of its own layer; the
    // board, its holes and the tap colliders meet nothing (holes and taps are found by queries).
    const int general[] = {0, 1, 2, 4, 5};
    // Each of these five rows ends up with bits 0, 1, 2, 4 and 5 set, which is 55.
    for (int a : general) {
        for (int b : general) {
            t.SetCollide(a, b, true);
        }
    }
    for (int i = 7; i <= 14; ++i) {
        t.SetCollide(i, i, true);
    }
    return t;
}

Tables& Current() {
    static Tables tables = Defaults();
    return tables;
}

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    // An empty file gives "" rather than nullopt, so Load hands it to the JSON reader instead of
    // reporting it as unreadable.
    text << in.rdbuf();
    return text.str();
}

// Builds the tables of a parsed file; returns a description of the first problem, or "".
std::string FromJson(const json& j, Tables& t) {
    if (!j.is_object()) {
        return "the top level is not an object";
    }
    auto layers = j.find("layers");
    if (layers == j.end() || !layers->is_array()) {
        return "\"layers\" is missing or not an array";
    }
    for (const json& e : *layers) {
        // For a non-object both iterators become e.end(), so the test below rejects the entry
        // before anything is dereferenced.
        auto index = e.is_object() ? e.find("index") : e.end();
        auto name = e.is_object() ? e.find("name") : e.end();
        if (index == e.end() || !index->is_number_integer() || name == e.end() ||
            !name->is_string()) {
            return "a layer entry needs an integer \"index\" and a string \"name\": " + e.dump();
        }
        auto i = index->get<int64_t>();
        auto n = name->get<std::string>();
        if (i < 0 || i >= ProjectSettings::LayerCount) {
            return "layer index " + std::to_string(i) + " is outside 0..31";
        }
        // The slot test catches a repeated index, and Find catches a name that an earlier entry
        // put in another slot.
        if (n.empty() || !t.layerNames[i].empty() || t.Find(n) >= 0) {
            return "layer " + std::to_string(i) + " \"" + n + "\" is empty or given twice";
        }
        t.layerNames[i] = n;
    }

    auto sorting = j.find("sortingLayers");
    if (sorting == j.end() || !sorting->is_array()) {
        return "\"sortingLayers\" is missing or not an array";
    }
    for (const json& e : *sorting) {
        if (!e.is_string() || e.get<std::string>().empty()) {
            return "a sorting layer is not a name: " + e.dump();
        }
        for (const std::string& s : t.sortingLayers) {
            if (s == e.get<std::string>()) {
                return "sorting layer \"" + s + "\" is given twice";
            }
        }
        t.sortingLayers.push_back(e.get<std::string>());
    }

    auto collisions = j.find("layerCollisions");
    if (collisions == j.end() || !collisions->is_array()) {
        return "\"layerCollisions\" is missing or not an array";
    }
    // Names are looked up in t, so the layers must be read before the collisions. A value that is
    // not a string counts as an unknown layer.
    auto layerOf = [&](const json& name, int& out) -> std::string {
        out = name.is_string() ? t.Find(name.get<std::string>()) : -1;
        return out < 0 ? "layerCollisions names " + name.dump() + ", which is no layer" : "";
    };
    for (const json& e : *collisions) {
        auto layer = e.is_object() ? e.find("layer") : e.end();
        auto with = e.is_object() ? e.find("collidesWith") : e.end();
        if (layer == e.end() || with == e.end() || !with->is_array()) {
            return "a collision entry needs \"layer\" and a \"collidesWith\" list: " + e.dump();
        }
        int a = -1;
        if (std::string problem = layerOf(*layer, a); !problem.empty()) {
            return problem;
        }
        for (const json& other : *with) {
            int b = -1;
            if (std::string problem = layerOf(other, b); !problem.empty()) {
                return problem;
            }
            // Entries only add pairs: naming a pair from one side is enough, repeats change
            // nothing, and pairs that are not listed stay apart.
            t.SetCollide(a, b, true);
        }
    }
    return "";
}

bool InRange(int layer) {
    return layer >= 0 && layer < ProjectSettings::LayerCount;
}

}  // namespace

bool ProjectSettings::Load(const std::string& path) {
    std::optional<std::string> text = ReadFile(path);
    if (!text) {
        Log::Error("Project settings {0} cannot be read; using the built-in settings", path);
        return false;
    }
    json j;
    std::string error;
    if (!JsonReader::Read(*text, j, error)) {
        Log::Error("Project settings {0} is not valid JSON ({1}); using the built-in settings",
                   path, error);
        return false;
    }
    // A fresh set, because FromJson can stop halfway and leave its target partly filled.
    Tables loaded;
    if (std::string problem = FromJson(j, loaded); !problem.empty()) {
        Log::Error("Project settings {0}: {1}; using the built-in settings", path, problem);
        return false;
    }
    Current() = std::move(loaded);
    return true;
}

void ProjectSettings::ResetToDefaults() {
    Current() = Defaults();
}

int ProjectSettings::NameToLayer(std::string_view name) {
    return Current().Find(name);
}

std::string ProjectSettings::LayerToName(int layer) {
    return InRange(layer) ? Current().layerNames[layer] : std::string();
}

int ProjectSettings::GetMask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    for (std::string_view name : names) {
        int layer = NameToLayer(name);
        if (layer >= 0) {
            mask |= 1u << layer;
        }
    }
    // With the built-in tables, "Default" and "UI" give 1 | 32 = 33. Layer 31 sets the top bit, so
    // a mask that includes it is negative as an int.
    return static_cast<int>(mask);
}

int ProjectSettings::SortingLayerIndex(std::string_view name) {
    const auto& layers = Current().sortingLayers;
    for (size_t i = 0; i < layers.size(); ++i) {
        if (layers[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The reference itself outlives a swap, but Load and ResetToDefaults replace the contents behind
// it, so iterators and references to single names must not be kept across those calls.
const std::vector<std::string>& ProjectSettings::SortingLayers() {
    return Current().sortingLayers;
}

bool ProjectSettings::LayersCollide(int a, int b) {
    // The range tests must come first: a bad a would index outside the array, and a bad b would
    // shift by an invalid amount.
    return InRange(a) && InRange(b) && (Current().collides[a] & (1u << b)) != 0;
}

uint32_t ProjectSettings::CollisionMask(int layer) {
    return InRange(layer) ? Current().collides[layer] : 0u;
}

void ProjectSettings::SetLayersCollide(int a, int b, bool collide) {
    if (InRange(a) && InRange(b)) {
        Current().SetCollide(a, b, collide);
    }
}

}  // namespace Engine
