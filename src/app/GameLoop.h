#pragma once
// The client's run loops, on a window or headless:
// - interactive: until the window closes, with real frame times;
// - frames: a given number of frames at a fixed 1/60 s;
// - script: a tap script (see TapScript.h) frame by frame at a fixed 1/60 s. Frames count from
//   0, the first frame of the run. A command "at N" acts in frame N: a tap goes down before it
//   runs (and up in the next), a shot is taken once it is drawn, a quit ends the run after it.
//   The run ends after the last command's frame. Lines that do not parse are logged with their
//   line number and skipped; the rest still runs, and the exit code is then 1.
#include <string>

namespace Engine {
class Window;
}

namespace Torvik {

struct CommandLine;
class TapScript;

class GameLoop {
public:
    static constexpr double kFixedDelta = 1.0 / 60.0;
    static constexpr int kDefaultHeadlessFrames = 180;
    static constexpr int kAwayFrameMs = 100;  // frame spacing while the app is in the background

    // Opens the window (or the headless target) and runs the loop the command line asks for.
    // Returns the process's exit code.
    static int Run(const CommandLine& cl);

    static int RunInteractive(Engine::Window& window);
    static int RunFrames(Engine::Window& window, int frames);
    // 0 when every line parsed and every shot was written; 1 otherwise; 2 when the file cannot
    // be read.
    static int RunScriptFile(Engine::Window& window, const std::string& path);
    static int RunScript(Engine::Window& window, const TapScript& script);
};

}  // namespace Torvik
