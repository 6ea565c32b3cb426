#pragma once
// Where the simulated host keeps what it makes: "host/" in the data directory.
#include <filesystem>
#include <string>
#include <string_view>

namespace Engine {

// "host/<prefix><n><suffix>" with n one past the highest number already there, so nothing an
// earlier run made is replaced. Empty (with `error` set) when the folder cannot be made.
std::filesystem::path NextHostFile(std::string_view prefix, std::string_view suffix,
                                   std::string& error);

}  // namespace Engine
