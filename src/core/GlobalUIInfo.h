/*
 * Compile-time strings without behaviour; compare them by content, since each is only a pointer to
 * a literal.
 */
#pragma once
// Resource paths of UI templates.

namespace Torvik {

struct GlobalUIInfo {
    // A prefix ending in a slash; the paths below do not include it.
    static constexpr const char* UIDefaultPath = "UI/";
    static constexpr const char* SplMenu = "MainUI/SplMenu";
    static constexpr const char* TK_GameplayMenu = "MainUI/TK_GameplayMenu";
    static constexpr const char* TK_VictoryPopup = "Popups/TK_VictoryPopup";
    static constexpr const char* FaildPopup = "Popups/FaildPopup";
    static constexpr const char* SelectLevelPopup = "Popups/SelectLevelPopup";
};

}  // namespace Torvik
