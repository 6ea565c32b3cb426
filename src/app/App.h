#pragma once
// The game client's start: command line, services, first scene, and the run loop.
namespace Torvik {

struct CommandLine;

class App {
public:
    static int Main(int argc, char** argv);

private:
    static bool Init(const CommandLine& cl);
    static int RunHeadless(const CommandLine& cl);
};

}  // namespace Torvik
