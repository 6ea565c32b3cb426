/*
 * Demangles a type name through the C++ ABI call, falling back to the raw name when that fails.
 */
#include "platform/engine/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>

namespace Engine {

std::string TypeName(const std::type_info& type) {
    int status = 0;
    char* raw = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && raw ? raw : type.name();
    std::free(raw);
    return name;
}

}  // namespace Engine
