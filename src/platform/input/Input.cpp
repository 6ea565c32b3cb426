/*
 * Collects pointer events in a queue and folds them into one static state when BeginFrame runs;
 * the queries only read that state, so they agree for the whole frame. The game's button queries
 * also hide a press that the UI has consumed.
 */
#include "platform/input/Input.h"

#include <vector>

namespace Engine {
namespace {

struct PointerEvent {
    enum Kind { Down, Up, Move } kind;
    Vec2 at;
};

struct State {
    std::vector<PointerEvent> queue;
    std::vector<PointerEvent> nextFrame;  // the up half of a tap
    bool held = false;
    bool down = false;
    bool up = false;
    Vec2 position;
    bool consumed = false;  // the press belongs to the UI
};

State& S() {
    static State s;
    return s;
}

}  // namespace

bool Input::GetMouseButtonDown(int button) {
    return button == 0 && S().down && !S().consumed;
}
bool Input::GetMouseButtonUp(int button) {
    return button == 0 && S().up && !S().consumed;
}
bool Input::GetMouseButton(int button) {
    return button == 0 && S().held && !S().consumed;
}
bool Input::PointerWentDown() {
    return S().down;
}
bool Input::PointerWentUp() {
    return S().up;
}
bool Input::PointerHeld() {
    return S().held;
}
void Input::ConsumePointer() {
    State& s = S();
    // Without a press in progress this stays false, so a hovering pointer cannot be consumed.
    s.consumed = s.down || s.held || s.up;
}
bool Input::IsPointerConsumed() {
    return S().consumed;
}
Vec2 Input::mousePosition() {
    return S().position;
}
int Input::touchCount() {
    return S().held && !S().consumed ? 1 : 0;
}

void Input::PointerDown(Vec2 screen) {
    S().queue.push_back({PointerEvent::Down, screen});
}

void Input::PointerUp(Vec2 screen) {
    S().queue.push_back({PointerEvent::Up, screen});
}

void Input::PointerMove(Vec2 screen) {
    S().queue.push_back({PointerEvent::Move, screen});
}

void Input::Tap(Vec2 screen) {
    PointerDown(screen);
    S().nextFrame.push_back({PointerEvent::Up, screen});
}

void Input::BeginFrame() {
    State& s = S();
    // held still has last frame's value here, so the flag lasts through the release frame and
    // clears in the next.
    if (!s.held) {
        s.consumed = false;  // the consumed press ended last frame
    }
    s.down = s.up = false;
    std::vector<PointerEvent> events;
    events.swap(s.queue);
    for (const PointerEvent& e : events) {
        s.position = e.at;
        if (e.kind == PointerEvent::Down) {
            // A repeated Down while held is no new press. Down and Up in one frame leave both
            // edges set and held false.
            s.down = !s.held || s.down;
            s.held = true;
        } else if (e.kind == PointerEvent::Up) {
            s.up = s.held || s.up;
            s.held = false;
        }
    }
    // The queue is empty by now, so this moves a tap's Up into the next frame and leaves nextFrame
    // empty.
    s.queue.swap(s.nextFrame);
}

void Input::Reset() {
    State& s = S();
    s = State{};
}

}  // namespace Engine
