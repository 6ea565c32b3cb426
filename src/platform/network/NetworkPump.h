#pragma once
// The hand-over point between background network threads and the main thread.
//
// WebSocket and HTTP work runs on background threads; everything it reports (socket events,
// finished downloads) is queued here and runs on the main thread when the frame loop calls
// PollAll(), in the order it was queued. Callbacks therefore never need locks.
#include <chrono>
#include <cstddef>
#include <functional>

namespace Engine {

class NetworkPump {
public:
    // Runs everything queued before the call, in order, on the calling (main) thread. Work queued
    // while it runs waits for the next call, so a callback that causes new events cannot starve
    // the frame. Returns how many queued items ran.
    static std::size_t PollAll();

    // Queues work for the next PollAll(). Any thread.
    static void Post(std::function<void()> work);

    // Items waiting for the next PollAll().
    static std::size_t Pending();

    // Blocks until something is queued or `limit` passes; true when something is queued. Lets a
    // loop with nothing to draw sleep until the network has news instead of spinning.
    static bool WaitForWork(std::chrono::milliseconds limit);
};

}  // namespace Engine
