#pragma once
// How long a test waits for something it needs before calling it a hang. Waits end as soon as
// their event arrives, so a generous limit costs nothing on a healthy run and spares a busy one.
#include <chrono>

namespace TestSupport {

inline constexpr std::chrono::seconds kHangLimit{120};

}  // namespace TestSupport
