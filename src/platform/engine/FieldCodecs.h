/*
 * Turns JSON values into typed C++ fields, with the codec picked at compile time from the field's
 * type. Vector and optional codecs call the codec of the type they hold, so nested values are read
 * by recursion, and one LoadContext passes through every call to collect errors. Object references
 * are the exception: reading only queues them on the context, and they get their value when the
 * queue runs. A field must therefore stay at the same address from its read until RunFixups, and a
 * load's outcome is known only after both steps.
 */
#pragma once
// How content files fill fields: the load context (file, object path, errors, deferred
// references) and one FieldCodec per field type. Specialise FieldCodec for new value types.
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

// State shared by the codecs of one load. objectPath and fieldName say where reading has got to,
// so they must be current before a codec is called: Ref copies them for errors it may report much
// later.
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
    // Check Failed() after this call, not just before it. A Ref read returns true as soon as its
    // path is queued, so a path to a missing object or component becomes an error only here.
    void RunFixups();
    SceneObject* Resolve(std::string_view path) const { return resolve(path); }

    // Set while a scene file is built: its hidden template instances are built when first shown
    // (World::DeferBuild); the document is kept for them.
    std::shared_ptr<const nlohmann::json> deferHidden;

private:
    std::string fileName;
    std::function<SceneObject*(std::string_view)> resolve;
    std::vector<std::string> errors;
    std::vector<std::function<void(LoadContext&)>> fixups;
};

// ---- field codecs ----------------------------------------------------------------------------

namespace detail {
const char* JsonTypeName(const nlohmann::json& j);
bool ReadRecordFields(const nlohmann::json& j, void* object, const std::vector<FieldInfo>& fields,
                      LoadContext& ctx);
template <class T>
const std::vector<FieldInfo>& RecordFields() {
    // Built on the first use for each T and kept until the program ends, so DescribeFields runs
    // once per type however many records are read.
    static const std::vector<FieldInfo> fields = [] {
        std::vector<FieldInfo> f;
        FieldList<T> list(f);
        T::DescribeFields(list);
        return f;
    }();
    return fields;
}
// Ref's fixup simply stops on a null result and adds no message of its own, so the reason has to
// be recorded in ctx by this function.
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
requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) struct FieldCodec<T> {
    static bool Read(const nlohmann::json& j, T& v, LoadContext& ctx) {
        if (!j.is_number()) {
            return ctx.Error(std::string("expected a number, found ") + detail::JsonTypeName(j));
        }
        if constexpr (std::is_integral_v<T>) {
            // A float field accepts both 3 and 3.5, but an integer field refuses 3.0 as well as
            // 3.5, because the parser stores any number written with a fraction as floating point.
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
        // Enumerations are written as their numeric value; an enumerator's name in quotes is an
        // error.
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
            // The first bad element ends the read. Its error is already in ctx, and the elements
            // after it keep their default values.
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
        // The inner codec fills an existing object, so a default value is created first. If that
        // read then fails, the optional stays engaged; only JSON null empties it.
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
        // The target may not be built yet, so the lookup waits. The field is captured by reference
        // and must outlive the queue without moving; path, object path and field name are copied
        // because ctx will have moved on to other objects by then.
        ctx.Defer([&v, path = j.get<std::string>(), objectPath = ctx.objectPath,
                   field = ctx.fieldName](LoadContext& c) {
            // Puts back the place where the reference was read, so errors name that field and not
            // the last one read.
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
// Components are excluded even when they describe fields: a component is reached through a Ref by
// path, not written inline as a nested record.
template <class T>
requires(DescribesFields<T> && !std::is_base_of_v<Component, T>) struct FieldCodec<T> {
    static bool Read(const nlohmann::json& j, T& v, LoadContext& ctx) {
        if (!j.is_object()) {
            return ctx.Error(std::string("expected an object, found ") + detail::JsonTypeName(j));
        }
        return detail::ReadRecordFields(j, &v, detail::RecordFields<T>(), ctx);
    }
};

}  // namespace Engine
