#pragma once
// Content files: scenes (content/scenes/<Name>.json) and templates by resource path
// (content/resources/<path>.json). An object entry:
//
//   { "name": "Plate 1", "active": true, "layer": 7,
//     "position": [0, 1, 0], "rotation": [0, 0, 30], "scale": [1, 1, 1],
//     "components": [ { "type": "Plate", "rigidbody2D": ".", "listScrewHole": ["Hole A"] } ],
//     "children": [ ... ],
//     "template": "Prefabs/ItemMission" }      // optional: this node is an instance of it
//
// A scene file is { "objects": [ root entries ] }. Component members other than "type" and
// "enabled" are fields of the component. References are object paths: inside a template they
// are relative to its root ("." is the root itself), inside a scene they start with a root's
// name. A reference field of a component type takes that component of the object at the path.
// Any error (unreadable file, unknown type or field, wrong value type, broken reference) names
// the file and the object path, fails that load and creates nothing.
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Result.h"
#include "platform/engine/SceneObject.h"

namespace Engine {

class Scene;

class ContentLoader {
public:
    // The folder holding scenes/ and resources/ (default: the build's content folder).
    static void SetContentRoot(std::string dir);
    static const std::string& ContentRoot();

    // Creates an instance of the template under `parent` (the active scene's root when null),
    // running the lifecycle of the whole instance. Errors are logged; null on failure.
    static SceneObject* Instantiate(std::string_view resourcePath, Transform* parent = nullptr);
    // Builds from an object entry in memory; errors go to `errors` (and the log when null).
    static SceneObject* InstantiateJson(const nlohmann::json& entry, const std::string& fileLabel,
                                        Transform* parent, std::vector<std::string>* errors,
                                        bool runLifecycle = true);
    // Content text as JSON; fails for text that is not JSON or nests deeper than the loader may
    // build.
    static Result<nlohmann::json> ParseContent(std::string_view text, const std::string& label);
    static bool TemplateExists(std::string_view resourcePath);
    // The file of a resource path with any of the given extensions ("" when missing).
    static std::string ResourceFile(std::string_view resourcePath,
                                    std::initializer_list<std::string_view> extensions);
    static bool ResourceExists(std::string_view resourcePath);
    static void ClearCache();

    // Installs the scene builder of the world: scenes load from content/scenes/<name>.json.
    static void InstallSceneLoader();
    static bool SceneExists(std::string_view name);

    // Loads every scene and template under the content root without running any game code;
    // returns one line per error.
    static std::vector<std::string> ValidateAll();
    // A check the validator runs on each template whose resource path starts with `prefix`
    // (the game's rules for its levels, say); it returns one line per problem.
    using TemplateCheck =
        std::function<std::vector<std::string>(const SceneObject& root, const std::string& path)>;
    static void AddTemplateCheck(std::string prefix, TemplateCheck check);

    // A builder for the scene; fails when its file cannot be read.
    static Result<std::function<bool(Scene&)>> PrepareScene(const std::string& name);

private:
    using Document = std::shared_ptr<const nlohmann::json>;
    static Result<Document> ReadJsonFile(const std::string& file);
    static SceneObject* NewBatchObject(const std::string& name, Transform* parent);
    static void SettleActive(SceneObject* o, bool parentActive);
    // `into`, when given, is an existing empty object that takes the entry's content.
    static SceneObject* BuildObject(const nlohmann::json& entry, Transform* parent,
                                    const std::string& parentPath, LoadContext& ctx, int depth,
                                    SceneObject* into = nullptr);
    static void BuildHidden(const nlohmann::json& entry, const std::string& file,
                            const std::string& parentPath, int depth, SceneObject& o);
};

}  // namespace Engine
