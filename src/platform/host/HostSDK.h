#pragma once
// The mini-game host's SDK, simulated: the sidebar scene, sharing, the game recorder and toasts.
// Nothing works until SimulateAllModules; after that every operation answers later, on the main
// thread at the start of a frame, the way a real host answers.
//
//   HostSDK::SimulateAllModules();
//   HostSDK::CheckScene(HostScene::Sidebar, [](bool yes) {...}, [] {...}, [](int, const
//   std::string&) {...}); HostSDK::GetGameRecorder()->Start(true, 600, ...);   // see
//   GameRecorder.h
//
// What the simulation does:
// - sidebar check: answers the setting (yes by default), or the error the settings name;
// - sidebar navigation: shows the full-screen "Host/SidebarScreen" over the game, labelled as a
//   simulated host, with a back button; answers success once it is up;
// - share: writes the description to the log and to "host/share-<n>.json" in the data
//   directory, shows a toast, and answers success (or what the settings say);
// - toasts: drawn over everything for 2.5 s of real time;
// - the recorder: a real recording of the drawn frames (GameRecorder.h). The window hands the
//   drawn frames in through SetFrameSource.
//
// Settings may also come from "host/simulation.json" in the data directory, read by
// SimulateAllModules: {"sidebarAvailable": false, "sidebarCheckError": {"code": 1, "message":
// "..."}, "navigateError": {...}, "share": "success" | "failed" | "cancelled"}.
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <string>

#include "platform/host/GameRecorder.h"

namespace Engine {

enum class HostScene { Sidebar };

struct HostError {
    int code = 0;  // 0: no error
    std::string message;
};

enum class ShareOutcome { Success, Failed, Cancelled };

struct HostSimulationSettings {
    bool sidebarAvailable = true;  // the sidebar check's answer
    HostError sidebarCheckError;   // when set, the check answers this error instead
    HostError navigateError;       // when set, navigation answers this error
    ShareOutcome share = ShareOutcome::Success;
    double toastSeconds = 2.5;
};

class HostSDK {
public:
    static constexpr int kErrorNotSimulated = 10001;  // SimulateAllModules has not run
    static constexpr int kErrorScreen = 10002;        // the sidebar screen cannot be shown
    static constexpr int kErrorShare = 10003;         // the share description is unusable
    static constexpr const char* kSettingsFile = "host/simulation.json";

    using ErrorCallback = std::function<void(int code, const std::string& message)>;
    using ShareResult = std::map<std::string, std::string>;

    // Switches the simulation on (once; later calls do nothing until the world is reset).
    static void SimulateAllModules();
    static bool IsSimulating();
    // The frame hooks (answers and the recorder's frame start; the recorder's capture) and the
    // reset, bound by Engine::Start.
    static void BeginFrame();
    static void EndFrame();
    static void Reset();

    // The host's one recorder; null before SimulateAllModules.
    static GameRecorder* GetGameRecorder();

    static void CheckScene(HostScene scene, std::function<void(bool isExist)> success,
                           std::function<void()> complete, ErrorCallback error);
    static void NavigateToScene(HostScene scene, std::function<void()> success,
                                std::function<void()> complete, ErrorCallback error);
    static void ShareAppMessage(const nlohmann::ordered_json& description,
                                std::function<void(const ShareResult&)> success,
                                std::function<void(const std::string& message)> failed,
                                std::function<void()> cancelled);
    static void ShowToast(const std::string& text);

    // The drawn frames for the recorder (e.g. the window's pixels before they are presented).
    // Kept across world resets; an empty function removes it.
    static void SetFrameSource(GameRecorder::FrameSource source);

    // The simulation's settings; tests and the command line change them.
    static HostSimulationSettings& Settings();

    // What the simulation shows, for tests and tools.
    static std::string ToastText();
    static bool SidebarScreenShown();
    static void CloseSidebarScreen();
    // The file of the last share, or empty.
    static std::string LastShareFile();
};

}  // namespace Engine
