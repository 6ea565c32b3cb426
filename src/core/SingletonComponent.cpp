/*
 * Names a C++ type for SingletonComponent, preferring the registered full name and falling back to
 * demangling for unregistered types.
 */
#include "core/SingletonComponent.h"

#include "platform/engine/ComponentRegistry.h"

namespace Torvik::detail {

std::string SingletonTypeName(const std::type_info& type) {
    if (const Engine::ComponentType* registered = Engine::ComponentRegistry::Of(type)) {
        return registered->fullName;
    }
    return Engine::ComponentRegistry::DemangledName(type);
}

}  // namespace Torvik::detail
