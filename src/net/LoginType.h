#pragma once
#include <cstdint>

namespace Torvik {

// How a player logs in; the value goes into the login request as a decimal string.
enum class LoginType : int32_t {
    WXLogin = 0,
    Account = 1,
    Guest = 2,
};

}  // namespace Torvik
