/*
 * Random bytes, hard links and new processes come straight from the operating system here, through
 * calls that share no state and report failure by returning false.
 */
#include "platform/device/DeviceSystem.h"

#include <spawn.h>
#include <sys/random.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/log/Log.h"

extern char** environ;

namespace Engine {

bool DeviceSystem::RandomBytes(unsigned char* bytes, std::size_t count) {
    std::size_t got = 0;
    while (got < count) {
        ssize_t n = getrandom(bytes + got, count - got, 0);
        if (n < 0 && errno != EINTR) {
            return false;
        }
        // An interrupted call adds nothing and a short one adds what arrived; the loop then asks
        // for the rest.
        got += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    return true;
}

bool DeviceSystem::PlaceNew(const char* from, const char* to) {
    // The check for an existing name and the making of the new one are a single step in link;
    // `from` stays in place.
    return ::link(from, to) == 0;
}

bool DeviceSystem::Launch(const std::string& program, const std::string& url) {
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(url.c_str()),
                            nullptr};
    pid_t pid = 0;
    int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        Log::Error("Cannot start {} to open {}: {}", program, url, std::strerror(error));
        return false;
    }
    // The opener hands the address to the browser and exits; reap it without waiting here.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    return true;
}

}  // namespace Engine
