#pragma once
// Where the simulated host keeps what it makes: "host/" in the data directory.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/engine/Result.h"

namespace Engine {

// "host/<prefix><n><suffix>" with n one past the highest number already there, so nothing an
// earlier run made is replaced; fails when the folder cannot be made.
Result<std::filesystem::path> NextHostFile(std::string_view prefix, std::string_view suffix);

}  // namespace Engine
