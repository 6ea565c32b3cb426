#pragma once
// Routines: C++20 coroutines owned by a component and resumed by the frame loop.
//
//   Engine::Routine Blink() {
//       co_await Engine::WaitForSeconds(0.5f);      // scaled time
//       co_await Engine::WaitForRealSeconds(0.5f);  // real time, ignores the time scale
//       co_await Engine::NextFrame();
//       co_await Engine::WaitForEndOfFrame();
//       co_await Engine::WaitUntil([&] { return ready; });
//       co_await Other();                            // runs a nested routine to its end
//   }
//   StartRoutine(Blink());
//
// A routine ends when its body returns, when it is stopped, or when its owner is deactivated or
// destroyed; its coroutine frame (and every local in it) is destroyed then.
#include <cstdint>
#include <functional>
#include <utility>
#include "platform/engine/Coroutine.h"

namespace Engine {

enum class WaitKind { None, NextFrame, Seconds, RealSeconds, EndOfFrame, Until, Child };

class Routine {
public:
    struct promise_type;
    using Handle = coro::coroutine_handle<promise_type>;

    struct promise_type {
        WaitKind wait = WaitKind::None;
        double until = 0;
        std::function<bool()> predicate;
        Handle child;  // the nested routine this one waits for (owned by the awaiting Routine)

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Routine() = default;
    explicit Routine(Handle h) : handle(h) {}
    Routine(Routine&& o) noexcept : handle(std::exchange(o.handle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Destroy();
            handle = std::exchange(o.handle, {});
        }
        return *this;
    }
    ~Routine() { Destroy(); }

    bool Valid() const { return static_cast<bool>(handle); }
    bool Done() const { return !handle || handle.done(); }
    // Resumes the routine if what it waits for has come; returns true when it has finished.
    bool Tick(bool endOfFrame);

private:
    static bool TickHandle(Handle h, bool endOfFrame);

public:
    // Awaiting a routine runs it as a nested step of the awaiting one.
    struct ChildAwaiter;
    ChildAwaiter operator co_await() &&;

private:
    void Destroy() {
        if (handle) {
            handle.destroy();
            handle = {};
        }
    }
    Handle handle;
};

struct Routine::ChildAwaiter {
    Routine child;
    bool await_ready() { return child.Done(); }
    // The nested routine starts at once; the parent goes on at once if it finished.
    bool await_suspend(Handle parent) {
        if (child.Tick(false)) {
            return false;
        }
        parent.promise().wait = WaitKind::Child;
        parent.promise().child = child.handle;
        return true;
    }
    void await_resume() { child.Destroy(); }
};
inline Routine::ChildAwaiter Routine::operator co_await() && {
    return ChildAwaiter{std::move(*this)};
}

namespace detail {
double RoutineClock(bool real);
template <WaitKind K>
struct TimedWait {
    double seconds;
    bool await_ready() const { return seconds <= 0 && K != WaitKind::NextFrame; }
    void await_suspend(Routine::Handle h) const {
        h.promise().wait = K;
        h.promise().until = RoutineClock(K == WaitKind::RealSeconds) + seconds;
    }
    void await_resume() const {}
};
}  // namespace detail

struct WaitForSeconds : detail::TimedWait<WaitKind::Seconds> {
    explicit WaitForSeconds(double s) : TimedWait{s} {}
};
struct WaitForRealSeconds : detail::TimedWait<WaitKind::RealSeconds> {
    explicit WaitForRealSeconds(double s) : TimedWait{s} {}
};
struct NextFrame {
    bool await_ready() const { return false; }
    void await_suspend(Routine::Handle h) const { h.promise().wait = WaitKind::NextFrame; }
    void await_resume() const {}
};
struct WaitForEndOfFrame {
    bool await_ready() const { return false; }
    void await_suspend(Routine::Handle h) const { h.promise().wait = WaitKind::EndOfFrame; }
    void await_resume() const {}
};
struct WaitUntil {
    explicit WaitUntil(std::function<bool()> until) : predicate(std::move(until)) {}
    std::function<bool()> predicate;
    bool await_ready() const { return predicate(); }
    void await_suspend(Routine::Handle h) {
        h.promise().wait = WaitKind::Until;
        h.promise().predicate = std::move(predicate);
    }
    void await_resume() const {}
};

// Names a started routine so it can be stopped; 0 is none.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

}  // namespace Engine
