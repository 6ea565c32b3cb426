#pragma once
// One registry of component types for content files. Each class lists its serialisable fields
// once, beside the class (its header needs only Component.h):
//
//   class Plate : public Engine::Component {
//   public:
//       Engine::Ref<Rigidbody2D> rigidbody2D;
//       std::vector<Engine::Ref<PlateScrewHole>> listScrewHole;
//       template <class F> static void DescribeFields(F& f) {
//           f("rigidbody2D", &Plate::rigidbody2D)("listScrewHole", &Plate::listScrewHole);
//       }
//   };
//
// and its module's one registration function names it (src/puzzle/RegisterPuzzleComponents.cpp:
// ComponentRegistry::Register<..., Plate, ...>()), which Engine::Start calls.
//
// A derived class calls its base's DescribeFields(f) first. Plain records (not components) with
// a DescribeFields are read as nested JSON objects. Field types are read by FieldCodec<T>;
// specialise it for new value types.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/ResourceRef.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/TemplateRef.h"

namespace Engine {

class LoadContext;

template <class T>
struct FieldCodec;  // Read(const json&, T&, LoadContext&) -> bool (false after ctx.Error)

// A field is read through two plain functions: one that finds it in its object (one per class
// and field type) and one that reads its value (one per field type, shared by every class). Plain
// functions instead of std::function: a type-erased closure per field costs the web module a
// vtable, its methods and two type names each.
struct FieldInfo {
    std::string name;
    void* (*locate)(void* object, const FieldInfo& field) = nullptr;
    bool (*readValue)(void* value, const nlohmann::json&, LoadContext&) = nullptr;
    alignas(std::max_align_t) unsigned char member[2 * sizeof(void*)] = {};  // F T::*, as bytes

    bool Read(void* object, const nlohmann::json& j, LoadContext& ctx) const {
        return readValue(locate(object, *this), j, ctx);
    }
};

template <class T>
class FieldList {
public:
    explicit FieldList(std::vector<FieldInfo>& out) : fields(out) {}
    template <class B, class F>
    requires std::is_base_of_v<B, T> FieldList& operator()(const char* name, F B::*member) {
        using Member = F T::*;
        static_assert(sizeof(Member) <= sizeof(FieldInfo::member));
        const Member own = member;
        FieldInfo& info = fields.emplace_back();
        info.name = name;
        std::memcpy(info.member, &own, sizeof own);
        info.locate = &Locate<F>;
        info.readValue = &ReadValue<F>;
        return *this;
    }

private:
    template <class F>
    static void* Locate(void* object, const FieldInfo& field) {
        F T::*member;
        std::memcpy(&member, field.member, sizeof member);
        return &(static_cast<T*>(object)->*member);
    }
    template <class F>
    static bool ReadValue(void* value, const nlohmann::json& j, LoadContext& ctx) {
        return FieldCodec<F>::Read(j, *static_cast<F*>(value), ctx);
    }

    std::vector<FieldInfo>& fields;
};

template <class T>
concept DescribesFields = requires(FieldList<T>& f) {
    T::DescribeFields(f);
};

struct ComponentType {
    std::string name;      // class name without namespace: "Plate"
    std::string fullName;  // with its namespace, dot separated: "Torvik.Plate"
    std::unique_ptr<Component> (*make)() = nullptr;
    void* (*cast)(Component*) = nullptr;  // to the registered class, for the field readers
    std::vector<FieldInfo> fields;
    const FieldInfo* FindField(std::string_view field) const;
    std::unique_ptr<Component> Create() const;  // a new component of this type, its type recorded
};

struct ComponentRegistry {
    // Content files name a type by its class name or its full name.
    static const ComponentType* Find(std::string_view name);
    static std::vector<const ComponentType*> All();
    static std::string DemangledName(const std::type_info& type);  // "Torvik.Plate"

    // Registers each class under its namespace-qualified name; one already registered stays.
    template <class... T>
    static void Register() {
        (Register<T>(DemangledName(typeid(T))), ...);
    }
    template <class T>
    static void Register(std::string_view qualifiedName) {
        if (Of(typeid(T))) {
            return;
        }
        auto type = std::make_unique<ComponentType>();
        type->fullName = DottedName(qualifiedName);
        const auto dot = type->fullName.rfind('.');
        type->name = dot == std::string::npos ? type->fullName : type->fullName.substr(dot + 1);
        type->make = []() -> std::unique_ptr<Component> { return std::make_unique<T>(); };
        type->cast = [](Component* c) -> void* { return static_cast<T*>(c); };
        if constexpr (DescribesFields<T>) {
            FieldList<T> list(type->fields);
            T::DescribeFields(list);
        }
        Add(std::move(type), typeid(T));
    }
    // The registered type of T, or null.
    static const ComponentType* Of(const std::type_info& type);

    // Adds a registered component to an object in code, with its type recorded.
    template <class T>
    static T* AddTo(SceneObject& object) {
        return object.AddComponent<T>();
    }

private:
    friend struct ComponentType;
    static std::string DottedName(std::string_view qualified);
    static void Add(std::unique_ptr<ComponentType> type, const std::type_info& info);
    static void SetType(Component& c, const ComponentType* t) { c.type = t; }
};

// Registration is explicit (a static initialiser in a static library may never run): the old
// macro now says where a class goes.
#define ENGINE_REGISTER_COMPONENT(T) \
    static_assert(false, #T ": list it in its module's Register...components() instead");

}  // namespace Engine

#include "platform/engine/FieldCodecs.h"  // the codecs every DescribeFields needs
