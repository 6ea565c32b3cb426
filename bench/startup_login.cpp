// Start-up and login against the embedded server, headless: from process start to the
// interactive login screen, and from the guest-login tap to the user record of the main menu.
// A plain program: prints the first (cold) run and the median of warm runs in this process. With
// `--cold-line` it runs the cold start only and writes one line the moment the login screen is
// interactive: bench_startup_first_frame times that from the spawn.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/CommandLine.h"
#include "core/MsgSystem.h"
#include "net/LoginPanel.h"
#include "net/UserData.h"
#include "platform/engine/World.h"
#include "platform/log/Log.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// How long the process had been running when main() began (10 ms resolution of /proc).
double ProcessAgeMs() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    std::vector<std::string> fields;
    size_t pos = close + 2;
    while (pos < text.size()) {
        const size_t next = text.find(' ', pos);
        fields.push_back(text.substr(pos, next - pos));
        if (next == std::string::npos) {
            break;
        }
        pos = next + 1;
    }
    double uptime = 0;
    std::ifstream("/proc/uptime") >> uptime;
    const double startTicks = fields.size() > 19 ? std::stod(fields[19]) : 0;
    return (uptime - startTicks / double(sysconf(_SC_CLK_TCK))) * 1000.0;
}

bool Step(const std::function<bool()>& done, double seconds = 10) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > end) {
            return false;
        }
        Engine::World::Get().Frame(1.0 / 60.0);
    }
    return true;
}

Torvik::LoginPanel* ReadyLoginPanel() {
    auto* panel = Engine::World::FindFirstOfType<Torvik::LoginPanel>();
    if (!panel || !panel->HasStarted() || !panel->mSelftext) {
        return nullptr;
    }
    return panel->mSelftext->text.find("<link=") != std::string::npos ? panel : nullptr;
}

struct Run {
    double toLoginScreen = 0;  // MainScene up, the agreement links in
    double toUserRecord = 0;   // guest tap to the user record in UserData
    double toGameScene = 0;    // guest tap to the gameplay scene switched in
};

bool coldLine = false;

bool OneRun(Clock::time_point start, Run& out) {
    std::string pattern = (fs::temp_directory_path() / "torvik-bench-XXXXXX").string();
    const fs::path dir = mkdtemp(pattern.data());
    Torvik::CommandLine cl;
    cl.headless = true;
    cl.dataDir = dir.string();
    bool ok = Torvik::App::Boot(cl);
    Torvik::LoginPanel* panel = nullptr;
    ok = ok && Step([&] { return (panel = ReadyLoginPanel()) != nullptr; });
    const auto ready = Clock::now();
    if (ok && coldLine) {
        std::printf("startup_login: the login screen is interactive\n");
        std::fflush(stdout);
        coldLine = false;
    }
    if (ok) {
        out.toLoginScreen = Ms(start, ready);
        panel->AcceptTerms();
        const auto tap = Clock::now();
        panel->mBtn_GuestLogin->Press();
        ok = Step([] { return Torvik::UserData::id.Value() != 0; });
        out.toUserRecord = Ms(tap, Clock::now());
        ok = ok && Step([] {
                 return Engine::World::Get().ActiveScene().name() == "TorviksScene" ||
                        !Engine::World::Get().IsSceneLoadPending();
             });
        out.toGameScene = Ms(tap, Clock::now());
    }
    Torvik::App::Shutdown();
    Torvik::MsgSystem::RemoveAllListener();
    Torvik::UserData::id.SetValue(0);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return ok;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const auto start = Clock::now();
    const bool coldOnly = argc == 2 && std::string(argv[1]) == "--cold-line";
    coldLine = coldOnly;
    const double age = ProcessAgeMs();
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Engine::Log::SetQuiet(true);

    Run cold;
    if (!OneRun(start, cold)) {
        std::fprintf(stderr, "startup_login: the login screen or the login did not come\n");
        return 1;
    }
    if (coldOnly) {
        return 0;
    }
    std::vector<double> login, record, scene;
    for (int i = 0; i < 15; ++i) {
        Run warm;
        if (!OneRun(Clock::now(), warm)) {
            std::fprintf(stderr, "startup_login: warm run %d failed\n", i);
            return 1;
        }
        login.push_back(warm.toLoginScreen);
        record.push_back(warm.toUserRecord);
        scene.push_back(warm.toGameScene);
    }
    std::printf("process age at main():               %7.1f ms (10 ms resolution)\n", age);
    std::printf(
        "start to interactive login screen:   %7.1f ms cold, %7.1f ms warm median "
        "(target < 300 ms)\n",
        cold.toLoginScreen + age, Median(login));
    std::printf(
        "guest tap to user record:            %7.1f ms cold, %7.1f ms warm median "
        "(target < 50 ms)\n",
        cold.toUserRecord, Median(record));
    std::printf("guest tap to gameplay scene loaded:  %7.1f ms cold, %7.1f ms warm median\n",
                cold.toGameScene, Median(scene));
    return 0;
}
