/*
 * Finds the application's data folder, keeps a lasting device identifier in it, reads files from
 * it and opens web addresses. One process-wide state holds the folder, the cached identifier and
 * the opener settings, guarded by a mutex. Public methods that use the state take the lock
 * themselves; the mutex is not recursive, so they must not be called with it held. Reads go
 * through DataPath, which turns down paths that lead out of the folder before a file is touched.
 */
#include "platform/device/Device.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>

#include "platform/device/DeviceSystem.h"
#include "platform/log/Log.h"

#ifndef TORVIK_PRODUCT_NAME
#define TORVIK_PRODUCT_NAME "Torvik"
#endif

namespace Engine {
namespace fs = std::filesystem;

namespace {

constexpr const char* kDeviceIdFile = "device_id";
// Counted in hex digits, so an identifier is 16 random bytes.
constexpr std::size_t kDeviceIdLength = 32;

struct DeviceState {
    std::mutex mutex;
    fs::path overrideDir;
    fs::path createdDir;  // the directory last made sure of, so it is created once
    std::string deviceId;
    // When empty, OpenURL launches openerProgram instead.
    std::function<void(const std::string&)> opener;
    std::string openerProgram = "xdg-open";
    std::string lastOpenedUrl;
};

DeviceState& State() {
    static DeviceState state;
    return state;
}

// Tries XDG_DATA_HOME, then HOME, then the home folder in the user's account entry, and last a
// folder under the current directory.
fs::path DefaultDataDirectory() {
    // Relative values are ignored, as the base directory rules ask.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        return fs::path(xdg) / "torvik";
    }
    const char* home = std::getenv("HOME");
    if (!home || home[0] == '\0') {
        if (const passwd* entry = getpwuid(getuid())) {
            home = entry->pw_dir;
        }
    }
    if (!home || home[0] == '\0') {
        return fs::current_path() / ".torvik";
    }
    return fs::path(home) / ".local" / "share" / "torvik";
}

// The caller must hold the state's mutex. The path is returned even if the folder cannot be made;
// that failure is not remembered, so the next call tries again.
fs::path DataDirectoryLocked(DeviceState& s) {
    fs::path dir = s.overrideDir.empty() ? DefaultDataDirectory() : s.overrideDir;
    if (dir != s.createdDir) {
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec) {
            Log::Error("Cannot create the data directory {}: {}", dir.string(), ec.message());
        } else {
            s.createdDir = dir;
        }
    }
    return dir;
}

// Accepts lower-case hex only, the form NewDeviceId produces.
bool IsDeviceId(std::string_view text) {
    if (text.size() != kDeviceIdLength) {
        return false;
    }
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

std::string NewDeviceId() {
    unsigned char bytes[kDeviceIdLength / 2];
    if (!DeviceSystem::RandomBytes(bytes, sizeof bytes)) {
        // Without the system's generator fall back to the library's; still unpredictable
        // enough for an identifier that is not a secret.
        std::random_device fallback;
        for (unsigned char& b : bytes) {
            b = static_cast<unsigned char>(fallback());
        }
    }
    static const char* digits = "0123456789abcdef";
    std::string id;
    for (unsigned char b : bytes) {
        // High half first, so the byte 0xA7 becomes "a7".
        id += digits[b >> 4];
        id += digits[b & 0xf];
    }
    return id;
}

std::string Trimmed(std::string text) {
    const char* space = " \t\r\n";
    std::size_t end = text.find_last_not_of(space);
    std::size_t begin = text.find_first_not_of(space);
    // Blank text has no last character to find and gives an empty string.
    return end == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

// Writes the identifier next to its final place and moves it there in one step, so a reader
// never sees half a file. With replace false an identifier another process stored first wins.
bool StoreDeviceId(const fs::path& file, const std::string& id, bool replace) {
    fs::path temp = file;
    // The process id in the name keeps two processes from writing the same temporary file.
    temp += fmt::format(".{}.tmp", getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    std::string line = id + "\n";
    // A short write counts as a failure. The data is synced before the move, so the final name
    // does not come to stand for content that has not reached the disk.
    bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
                   ::fsync(fd) == 0;
    ::close(fd);
    bool stored = false;
    if (written) {
        stored = replace ? ::rename(temp.c_str(), file.c_str()) == 0
                         : DeviceSystem::PlaceNew(temp.c_str(), file.c_str());
    }
    ::unlink(temp.c_str());
    return stored;
}

// An empty file gives an empty string, while a missing, unreadable or non-regular one gives
// nothing, so callers can tell them apart.
std::optional<std::string> ReadWhole(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return std::nullopt;
    }
    return data;
}

std::string LoadDeviceId(const fs::path& dir) {
    fs::path file = dir / kDeviceIdFile;
    std::error_code ec;
    bool exists = fs::exists(file, ec);
    if (exists) {
        std::optional<std::string> stored = ReadWhole(file);
        if (stored && IsDeviceId(Trimmed(*stored))) {
            return Trimmed(*stored);
        }
        Log::Error("The device id file {} is unreadable or corrupt; made a new device id",
                   file.string());
    }
    std::string id = NewDeviceId();
    // A corrupt file is replaced. If there was none, the new one must not overwrite a file that
    // has appeared since the check.
    if (StoreDeviceId(file, id, exists)) {
        return id;
    }
    // Another process may have stored its identifier first; theirs is the device's.
    if (std::optional<std::string> stored = ReadWhole(file);
        stored && IsDeviceId(Trimmed(*stored))) {
        return Trimmed(*stored);
    }
    Log::Error("Cannot store the device id in {}; it lasts for this run only", file.string());
    return id;
}

// Judges the text alone, part by part: "saves/a..b" passes, while "/a", "../a" and even "a/../b"
// do not. A null character is refused because file calls would end the path there.
bool IsConfined(std::string_view relative) {
    if (relative.empty() || relative.find('\0') != std::string_view::npos) {
        return false;
    }
    fs::path path{std::string(relative)};
    if (path.is_absolute() || path.has_root_name() || path.has_root_directory()) {
        return false;
    }
    for (const fs::path& part : path) {
        if (part == "..") {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string Device::DeviceId() {
    DeviceState& s = State();
    std::lock_guard lock(s.mutex);
    // Loaded under the lock, so two threads asking at once get the same identifier.
    if (s.deviceId.empty()) {
        s.deviceId = LoadDeviceId(DataDirectoryLocked(s));
    }
    return s.deviceId;
}

fs::path Device::DataDirectory() {
    DeviceState& s = State();
    std::lock_guard lock(s.mutex);
    return DataDirectoryLocked(s);
}

void Device::SetDataDirectory(const fs::path& dir) {
    DeviceState& s = State();
    std::lock_guard lock(s.mutex);
    // Made absolute so that a later change of working directory does not move it; an empty path
    // goes back to the default folder.
    s.overrideDir = dir.empty() ? fs::path() : fs::absolute(dir);
    // Makes the next DeviceId call read or create the identifier in the new folder.
    s.deviceId.clear();
}

std::optional<fs::path> Device::DataPath(std::string_view relative) {
    if (!IsConfined(relative)) {
        Log::Error("Refused a data file path outside the data directory: \"{}\"",
                   std::string(relative.substr(0, relative.find('\0'))));
        return std::nullopt;
    }
    // DataDirectory takes the lock and makes the folder if needed, but the file itself may not
    // exist.
    return DataDirectory() / fs::path(std::string(relative));
}

std::optional<std::vector<std::uint8_t>> Device::ReadFile(std::string_view relative) {
    std::optional<fs::path> path = DataPath(relative);
    if (!path) {
        return std::nullopt;
    }
    std::optional<std::string> data = ReadWhole(*path);
    if (!data) {
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(data->begin(), data->end());
}

std::optional<std::string> Device::ReadTextFile(std::string_view relative) {
    std::optional<fs::path> path = DataPath(relative);
    if (!path) {
        return std::nullopt;
    }
    std::optional<std::string> text = ReadWhole(*path);
    // Searching backwards from position 0 tests only the start of the text, where a UTF-8 byte
    // order mark would be.
    if (text && text->rfind("\xEF\xBB\xBF", 0) == 0) {
        text->erase(0, 3);
    }
    return text;
}

bool Device::IsOpenableUrl(std::string_view url) {
    // Unsigned, so bytes above 0x7F are not taken for negative values and refused as control
    // characters.
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7f) {
            return false;
        }
    }
    std::size_t colon = url.find("://");
    if (colon == std::string_view::npos) {
        return false;
    }
    std::string scheme(url.substr(0, colon));
    for (char& c : scheme) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    if (scheme != "http" && scheme != "https") {
        return false;
    }
    std::string_view rest = url.substr(colon + 3);
    return !rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#';
}

bool Device::OpenURL(const std::string& url) {
    if (!IsOpenableUrl(url)) {
        Log::Error("Refused to open \"{}\": only http and https addresses open", url);
        return false;
    }
    // Copied under the lock but run after it is released, so an opener may call back into Device
    // without a deadlock.
    std::function<void(const std::string&)> opener;
    std::string program;
    {
        DeviceState& s = State();
        std::lock_guard lock(s.mutex);
        // Recorded before the attempt, so it is kept even if the launch fails; refused addresses
        // do not get this far.
        s.lastOpenedUrl = url;
        opener = s.opener;
        program = s.openerProgram;
    }
    Log::Info("Opening {}", url);
    if (opener) {
        opener(url);
        // The opener returns nothing, so its outcome is not known here.
        return true;
    }
    return DeviceSystem::Launch(program, url);
}

void Device::SetUrlOpener(std::function<void(const std::string&)> opener) {
    DeviceState& s = State();
    std::lock_guard lock(s.mutex);
    s.opener = std::move(opener);
}

void Device::SetUrlOpenerProgram(std::string program) {
    DeviceState& s = State();
    std::lock_guard lock(s.mutex);
    s.openerProgram = std::move(program);
}

std::string Device::LastOpenedUrl() {
    DeviceState& s = State();
    std::lock_guard lock(s.mutex);
    return s.lastOpenedUrl;
}

std::string Device::ProductName() {
    return TORVIK_PRODUCT_NAME;
}

}  // namespace Engine
