#pragma once
// The game client's start: command line, services, the server link, first scene, and the run
// loop.
#include <string>

namespace Torvik {

struct CommandLine;

class App {
public:
    static int Main(int argc, char** argv);

    // Everything before the first frame: services, frame hooks, the server (the embedded one
    // unless --server names another or --offline) and the start-up scene. False when the run
    // cannot go on.
    static bool Boot(const CommandLine& cl);
    // Ends the run: the scenes go (closing the server link), then the embedded server stops.
    static void Shutdown();
    // The embedded server's WebSocket address; empty when none runs.
    static std::string EmbeddedServerUrl();

private:
    static bool Init(const CommandLine& cl);
    static void StartServerLink(const CommandLine& cl, const std::string& dataDir);
};

}  // namespace Torvik
