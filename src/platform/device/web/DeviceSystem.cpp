// The game runs inside the browser: addresses open in a new tab, random bytes come from the
// page's crypto (emscripten's getentropy).
#include "platform/device/DeviceSystem.h"

#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/log/Log.h"

namespace Engine {

namespace {
EM_JS(int, OpenInTab, (const char* url),
      { return window.open(UTF8ToString(url), "_blank", "noopener") ? 1 : 0; });
}  // namespace

bool DeviceSystem::RandomBytes(unsigned char* bytes, std::size_t count) {
    for (std::size_t got = 0; got < count; got += 256) {
        if (getentropy(bytes + got, std::min<std::size_t>(256, count - got)) != 0) {
            return false;
        }
    }
    return true;
}

// The browser's file system has no hard links; one page runs on one thread, so nothing races.
bool DeviceSystem::PlaceNew(const char* from, const char* to) {
    struct stat existing;
    if (::stat(to, &existing) == 0) {
        return false;
    }
    return ::rename(from, to) == 0;
}

bool DeviceSystem::Launch(const std::string&, const std::string& url) {
    OpenInTab(url.c_str());
    return true;  // a blocked pop-up is the browser's choice, not a failure of the game
}

}  // namespace Engine
