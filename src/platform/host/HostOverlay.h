#pragma once
// What the simulated host draws over the game: its toasts and its sidebar screen, on a canvas of
// its own above every game canvas, kept across scene loads. Both say plainly that they come
// from a simulated host.
#include <string>

#include "platform/engine/Object.h"
#include "platform/engine/Result.h"

namespace Engine {

class Button;
class SceneObject;
class Text;

class HostOverlay {
public:
    static constexpr int kSortingOrder = 30000;
    static constexpr const char* kSidebarTemplate = "Host/SidebarScreen";
    // The sidebar screen's way back to the game, from its root.
    static constexpr const char* kSidebarBackPath = "TopBar/Btn_Back";
    static constexpr const char* kSidebarProductPath = "Card/Entry/Name";

    // Replaces any toast on screen; it goes after `seconds` of real time.
    void ShowToast(const std::string& text, double seconds);
    // The text of the toast on screen, or empty.
    std::string ToastText() const;
    void Tick(double realDeltaSeconds);

    // Opens the sidebar screen (one at most). False with `error` set when its template cannot
    // be made or has no way back.
    Result<> ShowSidebar(const std::string& productName);
    bool SidebarShown() const;
    void CloseSidebar();

    // Forgets the objects (the world is being reset and takes them).
    void Reset();

private:
    SceneObject& Root();

    Ref<SceneObject> root;
    Ref<SceneObject> toast;
    Ref<Text> toastText;
    double toastLeft = 0;
    Ref<SceneObject> sidebar;
};

}  // namespace Engine
