/*
 * Finds the next free number for a prefix and suffix by scanning the host folder, which it makes
 * first if needed. It only picks the name: until the caller writes the file, asking again gives
 * the same path.
 */
#include "platform/host/HostFiles.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "platform/device/Device.h"

namespace Engine {

Result<std::filesystem::path> NextHostFile(std::string_view prefix, std::string_view suffix) {
    const std::filesystem::path dir = Device::DataDirectory() / "host";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        return Result<std::filesystem::path>::Fail("cannot make " + dir.string() + ": " +
                                                   ec.message());
    }
    int highest = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        // The strict length test leaves at least one character for the number, so first stays
        // before last below.
        if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
            !name.ends_with(suffix)) {
            continue;
        }
        int n = 0;
        const char* first = name.data() + prefix.size();
        const char* last = name.data() + name.size() - suffix.size();
        auto [end, err] = std::from_chars(first, last, n);
        // The whole middle must be digits: "share-7.json" counts as 7, "share-7b.json" is skipped.
        if (err == std::errc() && end == last) {
            highest = std::max(highest, n);
        }
    }
    return Result<std::filesystem::path>::Ok(
        dir / (std::string(prefix) + std::to_string(highest + 1) + std::string(suffix)));
}

}  // namespace Engine
