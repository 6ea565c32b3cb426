#pragma once
// Services of the device the game runs on: its identifier, the data directory and the files in
// it, the browser, the product name. Process-wide; meant for the main thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class Device {
public:
    // A random identifier (32 lowercase hex digits) made on first use and kept in "device_id" in
    // the data directory, so later runs read the same one. An unreadable or corrupt file is
    // replaced by a new identifier, with an error line in the log.
    static std::string DeviceId();

    // "$XDG_DATA_HOME/torvik", else "$HOME/.local/share/torvik", unless SetDataDirectory chose
    // another. Created on first use.
    static std::filesystem::path DataDirectory();
    // Keeps all saved state in dir (--data-dir); an empty path returns to the default. The
    // device identifier is read again from the new directory.
    static void SetDataDirectory(const std::filesystem::path& dir);

    // The path of a file inside the data directory, or nothing (with an error line) for a path
    // that could leave it: absolute, empty, with a ".." component or a NUL character.
    static std::optional<std::filesystem::path> DataPath(std::string_view relative);
    // Whole files inside the data directory; nothing when refused, missing or unreadable.
    static std::optional<std::vector<std::uint8_t>> ReadFile(std::string_view relative);
    // As ReadFile, as text, without a leading UTF-8 byte order mark.
    static std::optional<std::string> ReadTextFile(std::string_view relative);

    // Opens an http or https address in the system's browser. The opener program gets the
    // address as one argument and is started directly, never through a shell. Returns false,
    // with an error line, for any other address or when the opener cannot be started.
    static bool OpenURL(const std::string& url);
    // Receives every accepted address instead of the browser (headless runs and tests); an
    // empty function restores the browser.
    static void SetUrlOpener(std::function<void(const std::string&)> opener);
    // The program that opens the browser; "xdg-open" by default, looked up in PATH.
    static void SetUrlOpenerProgram(std::string program);
    // The last address OpenURL accepted; empty before the first.
    static std::string LastOpenedUrl();
    // True for the addresses OpenURL accepts.
    static bool IsOpenableUrl(std::string_view url);

    // The product name, a build setting ("Torvik").
    static std::string ProductName();
};

}  // namespace Engine
