#pragma once
// The readable name of a type from its type_info ("Torvik::Plate").
#include <string>
#include <typeinfo>

namespace Engine {

std::string TypeName(const std::type_info& type);

}  // namespace Engine
