/*
 * One static State holds the focus flag and its listeners, and Set is what tells them of a change.
 */
#include "platform/engine/AppFocus.h"

#include <utility>
#include <vector>

namespace Engine {

namespace {
struct State {
    bool focused = true;
    int nextId = 1;
    std::vector<std::pair<int, std::function<void(bool)>>> listeners;
};
State& Get() {
    static State state;
    return state;
}
}  // namespace

bool AppFocus::Focused() {
    return Get().focused;
}

void AppFocus::Set(bool focused) {
    State& s = Get();
    if (s.focused == focused) {
        return;
    }
    // The flag changes before the calls, so a listener that asks Focused() sees the new value.
    s.focused = focused;
    const auto listeners = s.listeners;  // a listener may remove itself
    // A listener removed by an earlier one in this round is still called, because the loop runs
    // over the copy.
    for (const auto& [id, listener] : listeners) {
        listener(focused);
    }
}

int AppFocus::AddListener(std::function<void(bool)> listener) {
    State& s = Get();
    s.listeners.emplace_back(s.nextId, std::move(listener));
    return s.nextId++;
}

void AppFocus::RemoveListener(int id) {
    auto& l = Get().listeners;
    std::erase_if(l, [id](const auto& entry) { return entry.first == id; });
}

void AppFocus::Reset() {
    Get() = State{};
}

}  // namespace Engine
