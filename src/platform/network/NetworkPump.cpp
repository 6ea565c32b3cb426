/*
 * Holds a mutex-guarded queue of functions that Post fills and PollAll empties. Post also signals
 * the condition variable on which WaitForWork sleeps; waiting takes nothing out of the queue.
 * PollAll runs its batch after releasing the lock, so a callback may itself call Post or Pending
 * without a deadlock.
 */
#include "platform/network/NetworkPump.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

#include "platform/log/Log.h"

namespace Engine {
namespace {

struct PumpQueue {
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<std::function<void()>> items;
};

PumpQueue& Queue() {
    static PumpQueue* queue = new PumpQueue();  // background threads may post during exit
    return *queue;
}

}  // namespace

std::size_t NetworkPump::PollAll() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(Queue().mutex);
        batch.swap(Queue().items);
    }
    for (auto& work : batch) {
        // One faulty callback must not swallow the events queued behind it.
        try {
            work();
        } catch (const std::exception& e) {
            Log::Error("Network callback failed: {}", e.what());
        } catch (...) {
            Log::Error("Network callback failed with an unknown exception");
        }
    }
    // Items that threw are counted as well.
    return batch.size();
}

void NetworkPump::Post(std::function<void()> work) {
    {
        std::lock_guard lock(Queue().mutex);
        Queue().items.push_back(std::move(work));
    }
    Queue().posted.notify_all();
}

std::size_t NetworkPump::Pending() {
    std::lock_guard lock(Queue().mutex);
    return Queue().items.size();
}

bool NetworkPump::WaitForWork(std::chrono::milliseconds limit) {
    std::unique_lock lock(Queue().mutex);
    // The condition is tested before sleeping and after each wake-up, so work already queued
    // returns at once and a spurious wake-up does not count as news.
    return Queue().posted.wait_for(lock, limit, [] { return !Queue().items.empty(); });
}

}  // namespace Engine
