// A tap script: lines that do not parse are reported, nothing crashes.
#include <string>

#include "app/TapScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Torvik::TapScript::Parse(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
