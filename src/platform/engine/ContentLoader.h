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
#include "platform/engine/SceneObject.h"

namespace Engine {

class Scene;

class LoadContext {
public:
    LoadContext(std::string file, std::function<SceneObject*(std::string_view)> resolver)
        : fileName(std::move(file)), resolve(std::move(resolver)) {}

    const std::string& file() const { return fileName; }
    std::string objectPath;  // of the object being read
    std::string fieldName;   // of the field being read, when there is one

    bool Error(std::string_view message);  // records the error; always returns false
    const std::vector<std::string>& Errors() const { return errors; }
    bool Failed() const { return !errors.empty(); }

    // References are fixed up once every object of the file exists.
    void Defer(std::function<void(LoadContext&)> fixup);
    void RunFixups();
    SceneObject* Resolve(std::string_view path) const { return resolve(path); }

private:
    std::string fileName;
    std::function<SceneObject*(std::string_view)> resolve;
    std::vector<std::string> errors;
    std::vector<std::function<void(LoadContext&)>> fixups;
};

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

    // A builder for the scene, or none with `error` set when its file cannot be read.
    static std::function<bool(Scene&)> PrepareScene(const std::string& name, std::string* error);

private:
    static std::shared_ptr<const nlohmann::json> ReadJsonFile(const std::string& file,
                                                              std::string* error);
    static SceneObject* NewBatchObject(const std::string& name, Transform* parent);
    static void SettleActive(SceneObject* o, bool parentActive);
    static SceneObject* BuildObject(const nlohmann::json& entry, Transform* parent,
                                    const std::string& parentPath, LoadContext& ctx, int depth);
};

// ---- field codecs ----------------------------------------------------------------------------

namespace detail {
const char* JsonTypeName(const nlohmann::json& j);
bool ReadRecordFields(const nlohmann::json& j, void* object, const std::vector<FieldInfo>& fields,
                      LoadContext& ctx);
template <class T>
const std::vector<FieldInfo>& RecordFields() {
    static const std::vector<FieldInfo> fields = [] {
        std::vector<FieldInfo> f;
        FieldList<T> list(f);
        T::DescribeFields(list);
        return f;
    }();
    return fields;
}
SceneObject* ResolveOrError(const std::string& path, LoadContext& ctx);
}  // namespace detail

template <>
struct FieldCodec<bool> {
    static bool Read(const nlohmann::json& j, bool& v, LoadContext& ctx);
};
template <>
struct FieldCodec<std::string> {
    static bool Read(const nlohmann::json& j, std::string& v, LoadContext& ctx);
};
template <class T>
    requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
struct FieldCodec<T> {
    static bool Read(const nlohmann::json& j, T& v, LoadContext& ctx) {
        if (!j.is_number()) {
            return ctx.Error(std::string("expected a number, found ") + detail::JsonTypeName(j));
        }
        if constexpr (std::is_integral_v<T>) {
            if (!j.is_number_integer() && !j.is_number_unsigned()) {
                return ctx.Error("expected an integer");
            }
        }
        v = j.get<T>();
        return true;
    }
};
template <class T>
    requires std::is_enum_v<T>
struct FieldCodec<T> {
    static bool Read(const nlohmann::json& j, T& v, LoadContext& ctx) {
        if (!j.is_number_integer()) {
            return ctx.Error(std::string("expected an integer (enumeration), found ") +
                             detail::JsonTypeName(j));
        }
        v = static_cast<T>(j.get<std::underlying_type_t<T>>());
        return true;
    }
};
template <>
struct FieldCodec<Vec2> {
    static bool Read(const nlohmann::json& j, Vec2& v, LoadContext& ctx);
};
template <>
struct FieldCodec<Vec3> {
    static bool Read(const nlohmann::json& j, Vec3& v, LoadContext& ctx);
};
template <>
struct FieldCodec<Color> {
    // "#rrggbb", "#rrggbbaa" or [r, g, b, a] in 0..1
    static bool Read(const nlohmann::json& j, Color& v, LoadContext& ctx);
};
template <>
struct FieldCodec<TemplateRef> {
    static bool Read(const nlohmann::json& j, TemplateRef& v, LoadContext& ctx);
};
template <>
struct FieldCodec<ResourceRef> {
    static bool Read(const nlohmann::json& j, ResourceRef& v, LoadContext& ctx);
};
template <class T>
struct FieldCodec<std::vector<T>> {
    static bool Read(const nlohmann::json& j, std::vector<T>& v, LoadContext& ctx) {
        if (!j.is_array()) {
            return ctx.Error(std::string("expected an array, found ") + detail::JsonTypeName(j));
        }
        v.clear();
        v.resize(j.size());  // sized once: deferred references keep pointing at the elements
        for (size_t i = 0; i < j.size(); ++i) {
            if (!FieldCodec<T>::Read(j[i], v[i], ctx)) {
                return false;
            }
        }
        return true;
    }
};
template <class T>
struct FieldCodec<std::optional<T>> {
    static bool Read(const nlohmann::json& j, std::optional<T>& v, LoadContext& ctx) {
        if (j.is_null()) {
            v.reset();
            return true;
        }
        v.emplace();
        return FieldCodec<T>::Read(j, *v, ctx);
    }
};
template <class T>
struct FieldCodec<Ref<T>> {
    static bool Read(const nlohmann::json& j, Ref<T>& v, LoadContext& ctx) {
        if (j.is_null()) {
            v.Reset();
            return true;
        }
        if (!j.is_string()) {
            return ctx.Error(std::string("expected an object path, found ") +
                             detail::JsonTypeName(j));
        }
        ctx.Defer([&v, path = j.get<std::string>(), objectPath = ctx.objectPath,
                   field = ctx.fieldName](LoadContext& c) {
            c.objectPath = objectPath;
            c.fieldName = field;
            SceneObject* o = detail::ResolveOrError(path, c);
            if (!o) {
                return;
            }
            if constexpr (std::is_same_v<T, SceneObject>) {
                v = o;
            } else if constexpr (std::is_same_v<T, Transform>) {
                v = &o->transform();
            } else {
                T* target = o->GetComponent<T>();
                if (!target) {
                    c.Error("the object at \"" + path + "\" has no component of the field's type");
                    return;
                }
                v = target;
            }
        });
        return true;
    }
};
template <class T>
    requires(DescribesFields<T> && !std::is_base_of_v<Component, T>)
struct FieldCodec<T> {
    static bool Read(const nlohmann::json& j, T& v, LoadContext& ctx) {
        if (!j.is_object()) {
            return ctx.Error(std::string("expected an object, found ") + detail::JsonTypeName(j));
        }
        return detail::ReadRecordFields(j, &v, detail::RecordFields<T>(), ctx);
    }
};

}  // namespace Engine
