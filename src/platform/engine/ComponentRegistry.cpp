/*
 * Holds the component types that content files can name and finds them by text or by C++ type. Add
 * files each type under its short name, its full name and its type_info, while one list owns the
 * objects the two maps point to. A component made through Create carries a pointer back to its
 * type.
 */
#include "platform/engine/ComponentRegistry.h"

#include <map>
#include <typeindex>

#include "platform/engine/TypeName.h"
#include "platform/log/Log.h"

namespace Engine {
namespace {
struct Registry {
    std::vector<std::unique_ptr<ComponentType>> types;
    std::map<std::string, const ComponentType*, std::less<>> byName;
    std::map<std::type_index, const ComponentType*> byType;
};
Registry& Reg() {
    // Never freed, so ComponentType pointers stay valid until the process ends.
    static Registry* r = new Registry();
    return *r;
}
}  // namespace

const FieldInfo* ComponentType::FindField(std::string_view field) const {
    for (const FieldInfo& f : fields) {
        if (f.name == field) {
            return &f;
        }
    }
    return nullptr;
}

std::unique_ptr<Component> ComponentType::Create() const {
    auto c = make();
    ComponentRegistry::SetType(*c, this);
    return c;
}

const ComponentType* ComponentRegistry::Find(std::string_view name) {
    auto& r = Reg();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

std::vector<const ComponentType*> ComponentRegistry::All() {
    std::vector<const ComponentType*> out;
    for (auto& t : Reg().types) {
        out.push_back(t.get());
    }
    return out;
}

const ComponentType* ComponentRegistry::Of(const std::type_info& type) {
    auto& r = Reg();
    auto it = r.byType.find(std::type_index(type));
    return it == r.byType.end() ? nullptr : it->second;
}

std::string ComponentRegistry::DottedName(std::string_view qualified) {
    std::string out;
    for (size_t i = 0; i < qualified.size(); ++i) {
        // "Torvik::Plate" becomes "Torvik.Plate". A leading "::" would leave a dot in front, which
        // is cut off below: "::Plate" ends as "Plate".
        if (qualified[i] == ':' && i + 1 < qualified.size() && qualified[i + 1] == ':') {
            out += '.';
            ++i;
        } else if (qualified[i] != ' ') {
            out += qualified[i];
        }
    }
    if (out.rfind('.', 0) == 0) {
        out.erase(0, 1);
    }
    return out;
}

std::string ComponentRegistry::DemangledName(const std::type_info& type) {
    return DottedName(TypeName(type));
}

void ComponentRegistry::Add(std::unique_ptr<ComponentType> type, const std::type_info& info) {
    auto& r = Reg();
    const ComponentType* t = type.get();
    // The first class to take a short name keeps it. Registering the same full name again is no
    // clash.
    if (r.byName.count(t->name) && r.byName.at(t->name)->fullName != t->fullName) {
        // Two classes with one short name: content must use the full names.
        Log::Error("Component name {0} is taken by {1}; use {2} in content", t->name,
                   r.byName.at(t->name)->fullName, t->fullName);
    } else {
        r.byName[t->name] = t;
    }
    r.byName[t->fullName] = t;
    r.byType[std::type_index(info)] = t;
    // Moving the unique_ptr leaves the object where it is, so the map entries made above still
    // point to it.
    r.types.push_back(std::move(type));
}

}  // namespace Engine
