/*
 * Simulates the host's calls over one static state. The sidebar check, navigation and share each
 * queue their answer, refusals included, and BeginFrame runs the queue, so a callback never runs
 * inside the call that asked. The work itself happens at different times: a share writes its file
 * during the call, while navigation opens its screen only when the answer runs. A toast has no
 * answer and is drawn at once.
 */
#include "platform/host/HostSDK.h"

#include <fstream>
#include <memory>
#include <vector>

#include "platform/device/Device.h"
#include "platform/engine/Time.h"
#include "platform/host/HostFiles.h"
#include "platform/host/HostOverlay.h"
#include "platform/log/Log.h"

namespace Engine {

namespace {

// Reset clears most of this but keeps the recorder and frameSource. frameSource is held here as
// well as in the recorder because it may be set before a recorder exists.
struct HostState {
    bool simulating = false;
    HostSimulationSettings settings;
    std::vector<std::function<void()>> answers;
    std::unique_ptr<GameRecorder> recorder;
    HostOverlay overlay;
    std::string lastShareFile;
    GameRecorder::FrameSource frameSource;
};

HostState& State() {
    static HostState state;
    return state;
}

// Answers flow from the first one on, simulated or not (a refusal is an answer too).
void Post(std::function<void()> answer) {
    // Nothing locks the queue, so posting and BeginFrame belong on one thread.
    State().answers.push_back(std::move(answer));
}

// Anything but an object, or an object without a code, gives code 0 and so means no error, even
// when it carries a message.
HostError ReadError(const nlohmann::json& j) {
    HostError e;
    if (j.is_object()) {
        e.code = j.value("code", 0);
        e.message = j.value("message", std::string());
    }
    return e;
}

// A missing file is the usual case; a broken one is logged and changes nothing.
void LoadSettingsFile(HostSimulationSettings& settings) {
    const auto text = Device::ReadTextFile(HostSDK::kSettingsFile);
    if (!text) {
        return;
    }
    // With exceptions turned off, bad text comes back as a discarded value, which the next test
    // catches.
    const nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Log::Error("Simulated host: {0} is not a JSON object; default settings kept",
                   HostSDK::kSettingsFile);
        return;
    }
    // Only keys found in the file are written, so values set earlier through Settings() stay
    // unless the file names them.
    if (auto it = j.find("sidebarAvailable"); it != j.end() && it->is_boolean()) {
        settings.sidebarAvailable = it->get<bool>();
    }
    if (auto it = j.find("sidebarCheckError"); it != j.end()) {
        settings.sidebarCheckError = ReadError(*it);
    }
    if (auto it = j.find("navigateError"); it != j.end()) {
        settings.navigateError = ReadError(*it);
    }
    if (auto it = j.find("share"); it != j.end() && it->is_string()) {
        const std::string v = it->get<std::string>();
        // Any string other than "failed" and "cancelled" selects success.
        settings.share = v == "failed"      ? ShareOutcome::Failed
                         : v == "cancelled" ? ShareOutcome::Cancelled
                                            : ShareOutcome::Success;
    }
    Log::Info("Simulated host: settings read from {0}", HostSDK::kSettingsFile);
}

// Before SimulateAllModules every operation answers this.
bool RefuseUnlessSimulating(const char* operation, const HostSDK::ErrorCallback& error) {
    // A true result means the refusal is already queued and the caller must return without doing
    // its work.
    if (State().simulating) {
        return false;
    }
    Log::Info("Simulated host: {0} asked before the host modules are simulated", operation);
    // The callback is captured by value, since the caller's reference may be gone when the answer
    // runs.
    Post([error] {
        if (error) {
            error(HostSDK::kErrorNotSimulated, "the host modules are not simulated");
        }
    });
    return true;
}

}  // namespace

void HostSDK::SimulateAllModules() {
    HostState& s = State();
    if (s.simulating) {
        return;
    }
    s.simulating = true;
    // After a Reset the old recorder is used again. It gets Post as its way to answer, so its
    // answers join the same queue.
    if (!s.recorder) {
        s.recorder = std::make_unique<GameRecorder>(Post);
    }
    // Hands over a source that was set before the recorder was made.
    s.recorder->SetFrameSource(s.frameSource);
    LoadSettingsFile(s.settings);
    Log::Info("Simulated host: all host modules are simulated");
}

// The recorder goes first, so what it posts here is answered in this same frame. The overlay goes
// last, so a toast shown by one of the answers already loses this frame's time.
void HostSDK::BeginFrame() {
    HostState& s = State();
    if (s.recorder) {
        s.recorder->BeginFrame();
    }
    // Answers posted while these run (a callback asking the host again) wait for the next frame.
    auto due = std::move(s.answers);
    // A moved-from vector has no promised content, so it is emptied before callbacks push to it.
    // Running from due also matters: a push into the vector being looped over could invalidate the
    // loop.
    s.answers.clear();
    for (auto& answer : due) {
        answer();
    }
    s.overlay.Tick(Time::unscaledDeltaTime());
}

void HostSDK::EndFrame() {
    // Tests for the recorder, not the simulating flag, so the recorder is still called after a
    // Reset.
    if (State().recorder) {
        State().recorder->EndFrame(Time::unscaledDeltaTime());
    }
}

// The host's state belongs to one world: a reset (tests, a new run) starts it afresh.
void HostSDK::Reset() {
    HostState& s = State();
    if (s.recorder) {
        // Abandon comes before the queue is cleared, so anything it may post is dropped too.
        s.recorder->Abandon();
    }
    s.answers.clear();
    s.overlay.Reset();
    s.settings = HostSimulationSettings{};
    s.lastShareFile.clear();
    s.simulating = false;
}

bool HostSDK::IsSimulating() {
    return State().simulating;
}

GameRecorder* HostSDK::GetGameRecorder() {
    // The recorder outlives a Reset, so the flag decides whether callers may see it.
    return State().simulating ? State().recorder.get() : nullptr;
}

void HostSDK::CheckScene(HostScene, std::function<void(bool)> success,
                         std::function<void()> complete, ErrorCallback error) {
    if (RefuseUnlessSimulating("the sidebar check", error)) {
        return;
    }
    const HostSimulationSettings& settings = State().settings;
    // Fault and availability are copied now: changing the settings before the next frame does not
    // alter an answer already queued.
    const HostError fault = settings.sidebarCheckError;
    const bool available = settings.sidebarAvailable;
    Log::Info("Simulated host: sidebar check");
    Post([=] {
        if (fault.code != 0) {
            if (error) {
                error(fault.code, fault.message);
            }
        } else if (success) {
            success(available);
        }
        // Runs after success and error alike, but a refusal before simulation calls only the error
        // callback.
        if (complete) {
            complete();
        }
    });
}

void HostSDK::NavigateToScene(HostScene, std::function<void()> success,
                              std::function<void()> complete, ErrorCallback error) {
    if (RefuseUnlessSimulating("the sidebar navigation", error)) {
        return;
    }
    const HostError fault = State().settings.navigateError;
    Log::Info("Simulated host: navigate to the sidebar");
    Post([=] {
        HostError result = fault;
        if (result.code == 0) {
            // Opening the screen inside the answer means success is reported only once it is up. A
            // configured fault skips this step, so no screen appears.
            const Result<> shown = State().overlay.ShowSidebar(Device::ProductName());
            if (!shown) {
                Log::Error("Simulated host: {0}", shown.error);
                // A screen that cannot be made turns a planned success into an error with code
                // 10002.
                result = {kErrorScreen, shown.error};
            }
        }
        if (result.code != 0) {
            if (error) {
                error(result.code, result.message);
            }
        } else if (success) {
            success();
        }
        if (complete) {
            complete();
        }
    });
}

void HostSDK::ShareAppMessage(const nlohmann::ordered_json& description,
                              std::function<void(const ShareResult&)> success,
                              std::function<void(const std::string&)> failed,
                              std::function<void()> cancelled) {
    // Adapts the message-only failure callback to the two-argument error form; the code is
    // dropped.
    if (RefuseUnlessSimulating("a share", [failed](int, const std::string& message) {
            if (failed) {
                failed(message);
            }
        })) {
        return;
    }
    Log::Info("Simulated host: share {0}", description.dump());
    // Queues one answer that calls at most one of the three callbacks. The inner lambda copies
    // them all, as this function has returned by the time it runs.
    auto answer = [=](ShareOutcome outcome, std::string message, ShareResult result) {
        Post([=] {
            if (outcome == ShareOutcome::Success) {
                if (success) {
                    success(result);
                }
            } else if (outcome == ShareOutcome::Cancelled) {
                if (cancelled) {
                    cancelled();
                }
            } else if (failed) {
                failed(message);
            }
        });
    };
    const ShareOutcome outcome = State().settings.share;
    // Tested before the chosen outcome, so a description that is not an object fails even when the
    // settings say cancelled.
    if (!description.is_object()) {
        answer(ShareOutcome::Failed, "the share description is not an object", {});
        return;
    }
    if (outcome == ShareOutcome::Cancelled) {
        answer(outcome, {}, {});
        return;
    }
    if (outcome == ShareOutcome::Failed) {
        answer(outcome, "the share failed (simulated)", {});
        return;
    }
    const Result<std::filesystem::path> next = NextHostFile("share-", ".json");
    // Carries a failure of either step, naming or writing, to the single check below.
    Result<> written = next ? Result<>::Ok() : Result<>::Fail(next.error);
    const std::filesystem::path file = next ? *next.value : std::filesystem::path();
    if (next) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << description.dump(2) << '\n';
        // Closing flushes the buffer, so a write that fails only then still shows in the test of
        // the stream.
        out.close();
        if (!out) {
            written = Result<>::Fail("cannot write " + file.string());
        }
    }
    if (!written) {
        const std::string& problem = written.error;
        Log::Error("Simulated host: {0}", problem);
        answer(ShareOutcome::Failed, problem, {});
        return;
    }
    // Set only after a complete write; a failed or cancelled share leaves the previous path in
    // place.
    State().lastShareFile = file.string();
    State().overlay.ShowToast("已分享（模拟）：" + file.filename().string(),
                              State().settings.toastSeconds);
    answer(ShareOutcome::Success, {}, {{"errMsg", "shareAppMessage:ok"}, {"file", file.string()}});
}

void HostSDK::ShowToast(const std::string& text) {
    if (!State().simulating) {
        Log::Info("Simulated host: toast before the host modules are simulated: {0}", text);
        return;
    }
    Log::Info("Simulated host: toast {0}", text);
    State().overlay.ShowToast(text, State().settings.toastSeconds);
}

void HostSDK::SetFrameSource(GameRecorder::FrameSource source) {
    HostState& s = State();
    // Kept even without a recorder, for SimulateAllModules to pass on.
    s.frameSource = std::move(source);
    if (s.recorder) {
        s.recorder->SetFrameSource(s.frameSource);
    }
}

HostSimulationSettings& HostSDK::Settings() {
    // A live reference: edits count from the next call, and Reset puts the defaults back into the
    // same object.
    return State().settings;
}

std::string HostSDK::ToastText() {
    return State().overlay.ToastText();
}

bool HostSDK::SidebarScreenShown() {
    return State().overlay.SidebarShown();
}

void HostSDK::CloseSidebarScreen() {
    State().overlay.CloseSidebar();
}

std::string HostSDK::LastShareFile() {
    return State().lastShareFile;
}

}  // namespace Engine
