#pragma once
// What the device services ask of the operating system (or, in a browser, of the page).
#include <cstddef>
#include <string>

namespace Engine {

class DeviceSystem {
public:
    // Fills `bytes` from the system's random generator; false when it cannot.
    static bool RandomBytes(unsigned char* bytes, std::size_t count);
    // Hands an address to the browser through `program` (ignored where the game runs in one),
    // started directly, never through a shell. False, with an error line, on failure.
    static bool Launch(const std::string& program, const std::string& url);
    // Gives the file at `from` the name `to` as well, unless `to` exists: at most one of several
    // racing writers wins. False when `to` exists or the name cannot be made.
    static bool PlaceNew(const char* from, const char* to);
};

}  // namespace Engine
