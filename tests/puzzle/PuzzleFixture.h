/*
 * Turns a short description of a level into a running scene that tests can inspect. LevelSpec
 * holds holes, plates and screws by name, and ToJson expands them into an object tree whose
 * components refer to each other by path from the level root. WriteLevel stores that tree as
 * content, StartScene builds the scene that loads it, and the lookup helpers then find pieces by
 * the same paths. The order is therefore fixed: describe, write, start, look up. The helpers for
 * plates need the same spec that was written.
 */
#pragma once
// Builds small screw-puzzle levels as content files in a temporary content folder, and a gameplay
// scene around them (camera, gameplay manager, level controller, tap handling), driven frame by
// frame through the real engine and physics. Taps go in at the screen point over a world point.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/DataManager.h"
#include "core/GameModules.h"
#include "platform/Engine.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/ContentLoader.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/settings/SettingsStore.h"
#include "platform/window/Screen.h"
#include "puzzle/AudioManager.h"
#include "puzzle/BoardScrewHole.h"
#include "puzzle/Plate.h"
#include "puzzle/PlateScrewHole.h"
#include "puzzle/Screw.h"
#include "puzzle/ScrewBoard.h"
#include "puzzle/ScrewPlayerInput.h"
#include "puzzle/TK_LevelController.h"
#include "puzzle/TorvikManager.h"
#include "support/ContentRoot.h"
#include "support/DataDir.h"
#include "support/HeadlessProcess.h"

namespace PuzzleTest {

using Engine::Vec2;
using nlohmann::json;

// Positions in content have three numbers; z is 0 for every piece placed through this.
inline json Pos(Vec2 p) {
    return json::array({p.x, p.y, 0});
}

// A level in the shape the level templates have:
//   Level            ScrewBoard
//     Board          the board's picture
//     ScrewHoleHolder/<hole>        layer 6: CircleCollider2D (trigger), BoardScrewHole
//     PlateLayer<n>/<plate>         layer "ScrewLayer<n>": Rigidbody2D, BoxCollider2D, Plate
//       <plate>/<hole>              layer 16: CircleCollider2D (trigger), PlateScrewHole
//     ScrewHolder/<screw>           kinematic Rigidbody2D, one HingeJoint2D per plate, Screw,
//       <screw>/Tap                 layer 15 ("InputPlayer"): the tap collider
//       <screw>/Bolt                BoltsController's trans_Bolts
struct LevelSpec {
    // A board hole. Whether it is taken is not stated here but worked out in ToJson from the
    // screws.
    struct Hole {
        std::string name;
        Vec2 pos;
        bool isLocked = false;
        bool adsLocked = false;
    };
    // A hole in a plate, placed relative to the plate: local (-0.8, 0) in a plate at (0, 3) lies
    // at (-0.8, 3) in the level.
    struct PlateHole {
        std::string name;
        Vec2 local;
    };
    struct PlateSpec {
        std::string name;
        // Decides three things in ToJson: the PlateLayer<n> parent, the object's layer (6 + n) and
        // the sorting layer Plate<n>.
        int layer = 1;  // ScrewLayer1..8
        Vec2 pos;
        Vec2 size{2, 1};
        std::vector<PlateHole> holes;
    };
    // A screw has no position of its own; it is placed on its board hole. The order of plateHoles
    // is also the order of its hinge joints, which tests rely on.
    struct ScrewSpec {
        std::string name;
        std::string hole;
        std::vector<std::string> plateHoles;  // "<plate>/<hole>"
    };
    std::vector<Hole> holes;
    std::vector<PlateSpec> plates;
    std::vector<ScrewSpec> screws;
    // Added under the level root after the screws, unchanged, so paths inside them must already
    // start from the level root.
    json extraChildren = json::array();  // keys, saws, ... as object entries

    // Returns null for an unknown name. The pointer leads into `plates`, so adding a plate can
    // invalidate it.
    const PlateSpec* FindPlate(const std::string& name) const {
        for (const auto& p : plates) {
            if (p.name == name) {
                return &p;
            }
        }
        return nullptr;
    }
    // The plate must already be in the spec, since its layer is part of the path: P2 on layer 2
    // gives PlateLayer2/P2.
    std::string PlatePath(const std::string& plate) const {
        return "PlateLayer" + std::to_string(FindPlate(plate)->layer) + "/" + plate;
    }
    // "<plate>/<hole>" -> path from the level root
    std::string PlateHolePath(const std::string& plateHole) const {
        // The name must contain a slash, which stays with the second part: P2/D becomes
        // PlateLayer2/P2 plus /D.
        const auto slash = plateHole.find('/');
        return PlatePath(plateHole.substr(0, slash)) + plateHole.substr(slash);
    }
    Vec2 HolePos(const std::string& name) const {
        for (const auto& h : holes) {
            if (h.name == name) {
                return h.pos;
            }
        }
        // An unknown hole gives a default position instead of an error, so a misspelt name in a
        // ScrewSpec shows up as a misplaced screw.
        return {};
    }

    // Builds the tree in passes: first which screw sits in which hole, then board holes, plates by
    // layer, screws and extras. The root comes last because its ScrewBoard component lists the
    // paths gathered on the way.
    json ToJson() const {
        // The spec names holes per screw, but the hole components need it the other way round. One
        // map serves both kinds because their paths begin differently. If two screws name the same
        // hole, the later one wins.
        std::map<std::string, std::string> screwOfHole;  // board or plate hole path -> screw path
        for (const auto& s : screws) {
            screwOfHole["ScrewHoleHolder/" + s.hole] = "ScrewHolder/" + s.name;
            for (const auto& ph : s.plateHoles) {
                screwOfHole[PlateHolePath(ph)] = "ScrewHolder/" + s.name;
            }
        }
        json holeHolder = {{"name", "ScrewHoleHolder"}, {"children", json::array()}};
        json boardHoles = json::array();
        for (const auto& h : holes) {
            const std::string path = "ScrewHoleHolder/" + h.name;
            boardHoles.push_back(path);
            // A board hole only records that it is taken, while a plate hole below also names its
            // screw. The Lock and AdIcon paths point to the two children made at the end of this
            // entry.
            holeHolder["children"].push_back(
                {{"name", h.name},
                 {"layer", 6},
                 {"position", Pos(h.pos)},
                 {"components",
                  {{{"type", "CircleCollider2D"}, {"radius", 0.25}, {"isTrigger", true}},
                   {{"type", "BoardScrewHole"},
                    {"hasCrew", screwOfHole.count(path) > 0},
                    {"isLocked", h.isLocked},
                    {"adsLocked", h.adsLocked},
                    {"lockObj", path + "/Lock"},
                    {"adIcon", path + "/AdIcon"}},
                   {{"type", "SpriteRenderer"},
                    {"sortingLayerName", "Board"},
                    {"shape", {{"kind", 1}, {"size", {0.5, 0.5}}}}}}},
                 {"children", {{{"name", "Lock"}}, {{"name", "AdIcon"}}}}});
        }
        // This copies holeHolder, so all its holes must have been added by now.
        json children = json::array({{{"name", "Board"}}, holeHolder});
        json plateRefs = json::array();
        json board = {{"type", "ScrewBoard"},
                      {"ScrewHoleHolder", "ScrewHoleHolder"},
                      {"ScrewHolder", "ScrewHolder"}};
        // Sorted by layer number, so the PlateLayer objects come out in rising order however the
        // plates are listed.
        std::map<int, json> layers;
        for (const auto& p : plates) {
            const std::string path = PlatePath(p.name);
            plateRefs.push_back(path);
            json plateHoles = json::array();
            json holeObjects = json::array();
            for (const auto& ph : p.holes) {
                const std::string hpath = path + "/" + ph.name;
                plateHoles.push_back(hpath);
                json hole = {{"type", "PlateScrewHole"}, {"plate", path}};
                // A free hole gets neither key, so its component keeps its own defaults.
                if (auto it = screwOfHole.find(hpath); it != screwOfHole.end()) {
                    hole["hasCrew"] = true;
                    hole["currentScrew"] = it->second;
                }
                holeObjects.push_back(
                    {{"name", ph.name},
                     {"layer", 16},
                     {"position", Pos(ph.local)},
                     {"components",
                      {{{"type", "CircleCollider2D"}, {"radius", 0.2}, {"isTrigger", true}},
                       hole,
                       {{"type", "SpriteRenderer"},
                        {"shape", {{"kind", 1}, {"size", {0.4, 0.4}}}}}}}});
            }
            const std::string sorting = "Plate" + std::to_string(p.layer);
            // The first plate of a layer finds a null entry here. That is the sign to create the
            // PlateLayer object and to name it on the board; layers without plates get neither.
            json& layer = layers[p.layer];
            if (layer.is_null()) {
                layer = {{"name", "PlateLayer" + std::to_string(p.layer)},
                         {"children", json::array()}};
                board["plateLayer" + std::to_string(p.layer)] =
                    "PlateLayer" + std::to_string(p.layer);
            }
            // Layer 1 gives object layer 7 and layer 2 gives 8. The Plate component's rigidbody2D
            // is the path of this same object, which carries the body.
            layer["children"].push_back(
                {{"name", p.name},
                 {"layer", 6 + p.layer},
                 {"position", Pos(p.pos)},
                 {"components",
                  {{{"type", "Rigidbody2D"}},
                   {{"type", "BoxCollider2D"}, {"size", {p.size.x, p.size.y}}},
                   {{"type", "SpriteRenderer"},
                    {"sortingLayerName", sorting},
                    {"shape",
                     {{"kind", 0}, {"size", {p.size.x, p.size.y}}, {"cornerRadius", 0.2}}}},
                   {{"type", "Plate"}, {"rigidbody2D", path}, {"listScrewHole", plateHoles}}}},
                 {"children", holeObjects}});
        }
        // Done only after every plate is placed, because push_back stores a copy that later plates
        // would not reach.
        for (auto& [n, layer] : layers) {
            children.push_back(layer);
        }
        json screwHolder = {{"name", "ScrewHolder"}, {"children", json::array()}};
        json screwRefs = json::array();
        for (const auto& s : screws) {
            const std::string path = "ScrewHolder/" + s.name;
            screwRefs.push_back(path);
            // Body type 1 is the kinematic one: joints do not move it, so plates hang from the
            // screw and the screw stays where it is.
            json comps =
                json::array({{{"type", "Rigidbody2D"}, {"bodyType", 1}},
                             {{"type", "CircleCollider2D"}, {"radius", 0.2}, {"isTrigger", true}}});
            json plateHoles = json::array();
            // Holes and joints are added in the same loop, so joint i always belongs to plate hole
            // i. For P2/D the joint connects to the body at PlateLayer2/P2.
            for (const auto& ph : s.plateHoles) {
                plateHoles.push_back(PlateHolePath(ph));
                comps.push_back({{"type", "HingeJoint2D"},
                                 {"connectedBody", PlatePath(ph.substr(0, ph.find('/')))}});
            }
            // The collider and the BoltsController sit on the screw object itself, so those
            // references are its own path; the parts that move and draw are on the Bolt child.
            comps.push_back({{"type", "Screw"},
                             {"boardScrewHole", "ScrewHoleHolder/" + s.hole},
                             {"plateScrewHoles", plateHoles},
                             {"circleCollider2D", path},
                             {"body", path + "/Bolt"},
                             {"screwRender", path + "/Bolt"},
                             {"boltsController", path}});
            comps.push_back({{"type", "BoltsController"}, {"trans_Bolts", path + "/Bolt"}});
            screwHolder["children"].push_back(
                {{"name", s.name},
                 {"position", Pos(HolePos(s.hole))},
                 {"components", comps},
                 {"children",
                  {{{"name", "Tap"},
                    {"layer", 15},
                    {"components",
                     {{{"type", "CircleCollider2D"}, {"radius", 0.35}, {"isTrigger", true}}}}},
                   {{"name", "Bolt"},
                    {"components",
                     {{{"type", "SpriteRenderer"},
                       {"sortingLayerName", "Effect"},
                       {"shape", {{"kind", 1}, {"size", {0.4, 0.4}}}}}}}}}}});
        }
        children.push_back(screwHolder);
        for (const auto& extra : extraChildren) {
            children.push_back(extra);
        }
        // The three lists are complete only after the loops above, and assigning them copies them.
        board["boardScrewHoles"] = boardHoles;
        board["plates"] = plateRefs;
        board["screws"] = screwRefs;
        return {{"name", "Level"}, {"components", {board}}, {"children", children}};
    }
};

// Gives each test a reset engine, its own content folder and empty caches. A test writes a level,
// calls StartScene and then uses the pointers and lookup helpers below.
class PuzzleFixture : public ::testing::Test {
protected:
    // Runs once per test suite, before the first SetUp.
    static void SetUpTestSuite() { TestSupport::HeadlessProcess(); }

    // Static state such as the caches and canInput outlives a single test, so it is set again each
    // time. Caches are cleared after the switch to the new folder, so that data from another
    // folder is not reused. A derived SetUp must call this one first.
    void SetUp() override {
        Engine::Start(Torvik::kGameModules);
        Engine::Reset();
        Engine::Screen::SetSize(1080, 1920);
        TestSupport::ContentRoot::Use(dir.string());
        Torvik::DataManager::ClearCaches();
        Torvik::ScrewPlayerInput::canInput = true;
    }

    // Runs before the members are destroyed, so the content root stops pointing at `dir` while
    // `data` still exists.
    void TearDown() override {
        Engine::Reset();
        Torvik::DataManager::ClearCaches();
        TestSupport::ContentRoot::Use(TORVIK_CONTENT_DIR);
    }

    // Can be called again for the same path: the file is overwritten and the loader's cache
    // dropped, so the next load reads the new text. The stream is a temporary that closes at the
    // end of its statement, so the file is complete by then.
    void WriteTemplate(const std::string& resourcePath, const json& entry) {
        const auto file = dir / "resources" / (resourcePath + ".json");
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << entry.dump(2);
        Engine::ContentLoader::ClearCache();
    }
    // Key 1 ends up in resources/ScrewNewLevelPrefab/Level 1.json under the content folder.
    void WriteLevel(const std::string& key, const LevelSpec& layout) {
        WriteTemplate(std::string("ScrewNewLevelPrefab/Level ") + key, layout.ToJson());
    }

    // The gameplay scene: camera, manager (which loads level indexLevel_TK + 1 as it activates),
    // level controller, tap handling and a hidden victory popup.
    void StartScene() {
        Engine::SceneObject* sound = Engine::SceneObject::Create("AudioManager");
        // Two sources on one object, told apart only by the assignments below. Tests read
        // soundSource to count effects and to watch looping sounds.
        auto* music = sound->AddComponent<Engine::AudioSource>();
        auto* effects = sound->AddComponent<Engine::AudioSource>();
        audio = sound->AddComponent<Torvik::AudioManager>();
        audio->musicSource = music;
        audio->soundSource = effects;
        Engine::SceneObject* cam = Engine::SceneObject::Create("Main Camera");
        camera = cam->AddComponent<Engine::Camera>();
        camera->orthographicSize = 8;
        Engine::SceneObject* controllerObject = Engine::SceneObject::Create("LevelController");
        controller = controllerObject->AddComponent<Torvik::TK_LevelController>();
        popup = Engine::SceneObject::Create("TK_VictoryPopup");
        popup->SetActive(false);
        Engine::SceneObject* managerObject = Engine::SceneObject::Create("obj_TorvikManager");
        // Kept inactive while its components are added and connected. Otherwise the manager would
        // activate, and load the level, before it had its controller and popup.
        managerObject->SetActive(false);
        manager = managerObject->AddComponent<Torvik::TorvikManager>();
        manager->levelController = controller;
        manager->popupVictory = popup;
        input = managerObject->AddComponent<Torvik::ScrewPlayerInput>();
        input->mainCamera = camera;
        managerObject->SetActive(true);
        // This frame runs before the test gets control, so a test's own frame counts start one
        // frame after the level was loaded.
        Frame();
    }

    // The step is fixed, so frames convert to time exactly on any machine: 30 frames are half a
    // second.
    void Frame(int n = 1) { Engine::World::Get().RunFrames(n, 1.0 / 60.0); }

    // A tap at a world point: pressed and handled in one frame, released in the next.
    void TapAt(Vec2 world) {
        // Needs the camera made by StartScene. A single frame would leave the tap pressed.
        Engine::Input::Tap(camera->WorldToScreenPoint(Engine::Vec3(world)));
        Frame(2);
    }

    // Asks the controller each time instead of keeping a pointer, so it follows a change of level.
    Engine::SceneObject* Level() const { return controller->CurrentLevel(); }
    // The path starts at the level root and the result is null if nothing is there. A level must
    // be loaded, since its transform is used directly.
    Engine::SceneObject* Find(const std::string& path) const {
        Engine::Transform* t = Level()->transform().Find(path);
        return t ? &t->sceneObject() : nullptr;
    }
    // Null both when the object is missing and when it lacks the component, so a test that is
    // unsure should check before using the result.
    template <class T>
    T* Get(const std::string& path) const {
        Engine::SceneObject* o = Find(path);
        return o ? o->GetComponent<T>() : nullptr;
    }
    Torvik::Screw* ScrewAt(const std::string& name) const {
        return Get<Torvik::Screw>("ScrewHolder/" + name);
    }
    Torvik::BoardScrewHole* HoleAt(const std::string& name) const {
        return Get<Torvik::BoardScrewHole>("ScrewHoleHolder/" + name);
    }
    // `layout` must be the spec the level was written from, because the plate's layer is looked up
    // there to form the path.
    Torvik::Plate* PlateAt(const LevelSpec& layout, const std::string& name) const {
        return Get<Torvik::Plate>(layout.PlatePath(name));
    }
    // Takes the short form used in ScrewSpec: P2/C is looked up as PlateLayer2/P2/C.
    Torvik::PlateScrewHole* PlateHoleAt(const LevelSpec& layout,
                                        const std::string& plateHole) const {
        return Get<Torvik::PlateScrewHole>(layout.PlateHolePath(plateHole));
    }

    // Must stay above `dir`, which refers into it; members are initialised in the order they are
    // declared.
    TestSupport::DataDir data;
    const std::filesystem::path& dir = data.path();
    // This pointer and the ones below are null until StartScene sets them. They do not own
    // anything: the objects belong to the engine's world.
    Engine::Camera* camera = nullptr;
    Torvik::TK_LevelController* controller = nullptr;
    Torvik::TorvikManager* manager = nullptr;
    Torvik::ScrewPlayerInput* input = nullptr;
    Engine::SceneObject* popup = nullptr;
    Torvik::AudioManager* audio = nullptr;
};

// A plate P1 on two screws (S1 in H1, S2 in H2) and a free hole H3 at (0, 3); H4 and H5 flank H3.
// Optionally P2 (layer 2) over H3 with a hole C `offset` off H3, and P3 (layer 3) over H3 without
// a hole there; both held by S4 (H4) and S5 (H5).
inline LevelSpec MoveLevel(bool withP2 = false, float offset = 0, bool withP3 = false) {
    LevelSpec s;
    s.holes = {
        {"H1", {-2, 0}}, {"H2", {2, 0}}, {"H3", {0, 3}}, {"H4", {-0.8f, 3}}, {"H5", {0.8f, 3}}};
    // P1 is centred on the origin, so its local hole positions equal the level positions of H1 and
    // H2.
    s.plates.push_back({"P1", 1, {0, 0}, {5, 1}, {{"A", {-2, 0}}, {"B", {2, 0}}}});
    s.screws = {{"S1", "H1", {"P1/A"}}, {"S2", "H2", {"P1/B"}}};
    // Built in every case but added only if a plate needs them, so without P2 and P3 the holes H4
    // and H5 stay free.
    LevelSpec::ScrewSpec s4{"S4", "H4", {}}, s5{"S5", "H5", {}};
    if (withP2) {
        // Centred on H3, so D and E land on H4 and H5. With offset 0.1 hole C lies at (0.1, 3),
        // beside H3 by 0.1.
        s.plates.push_back({"P2",
                            2,
                            {0, 3},
                            {2.2f, 0.8f},
                            {{"D", {-0.8f, 0}}, {"E", {0.8f, 0}}, {"C", {offset, 0}}}});
        s4.plateHoles.push_back("P2/D");
        s5.plateHoles.push_back("P2/E");
    }
    if (withP3) {
        // Same place and size as P2 but with solid material over H3. Its holes are appended after
        // P2's, which makes P3 the second joint of each screw when both plates are there.
        s.plates.push_back({"P3", 3, {0, 3}, {2.2f, 0.8f}, {{"F", {-0.8f, 0}}, {"G", {0.8f, 0}}}});
        s4.plateHoles.push_back("P3/F");
        s5.plateHoles.push_back("P3/G");
    }
    if (withP2 || withP3) {
        s.screws.push_back(s4);
        s.screws.push_back(s5);
    }
    return s;
}

}  // namespace PuzzleTest
