#pragma once
// Whether the player is with the game: the window has the focus and the app is in the
// foreground. The window reports changes; services that must rest meanwhile (sound, the frame
// clock) listen.
#include <functional>

namespace Engine {

class AppFocus {
public:
    static bool Focused();
    // Listeners run on a change only, in the order they were added.
    static void Set(bool focused);
    static int AddListener(std::function<void(bool focused)> listener);
    static void RemoveListener(int id);
    // Focused again, no listeners (a fresh run).
    static void Reset();
};

}  // namespace Engine
