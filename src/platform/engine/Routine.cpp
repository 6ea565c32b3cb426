/*
 * Decides on each tick whether a suspended coroutine may go on. Awaiters leave the kind of wait in
 * the promise, TickHandle tests it against the clock, a predicate or a nested routine, and resumes
 * the body only once that wait is over.
 */
#include "platform/engine/Routine.h"

#include <exception>

#include "platform/engine/Time.h"
#include "platform/log/Log.h"

namespace Engine {

void Routine::promise_type::unhandled_exception() {
    // The game does not use exceptions for control; a stray one ends this routine only.
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error("Routine ended by an exception: {0}", e.what());
    } catch (...) {
        Log::Error("Routine ended by an exception");
    }
}

bool Routine::Tick(bool endOfFrame) {
    return TickHandle(handle, endOfFrame);
}

bool Routine::TickHandle(Handle h, bool endOfFrame) {
    if (!h || h.done()) {
        return true;
    }
    promise_type& p = h.promise();
    switch (p.wait) {
        case WaitKind::None:
            break;
        case WaitKind::NextFrame:
            if (endOfFrame) {
                return false;
            }
            break;
        case WaitKind::Seconds:
        case WaitKind::RealSeconds:
            // A wait of 0.5 begun at clock 2.0 has until = 2.5: a tick at 2.4 returns false, one
            // at 2.5 resumes.
            if (endOfFrame || detail::RoutineClock(p.wait == WaitKind::RealSeconds) < p.until) {
                return false;
            }
            break;
        case WaitKind::EndOfFrame:
            if (!endOfFrame) {
                return false;
            }
            break;
        case WaitKind::Until:
            if (endOfFrame || !p.predicate()) {
                return false;
            }
            break;
        case WaitKind::Child:
            // A child that finishes in this tick lets its parent resume in the same tick.
            if (!TickHandle(p.child, endOfFrame)) {
                return false;
            }
            break;
    }
    // Cleared before resume(), because the body may reach its next co_await in there and store a
    // new wait.
    p.wait = WaitKind::None;
    p.predicate = nullptr;
    p.child = {};
    h.resume();
    return h.done();
}

double detail::RoutineClock(bool real) {
    return real ? Time::realtimeSinceStartup() : Time::time();
}

}  // namespace Engine
