#pragma once
// The options of the torvik command line.
#include <optional>
#include <string>
#include <vector>

namespace Torvik {

struct CommandLine {
    bool headless = false;
    bool validateContent = false;
    bool offline = false;  // no server: straight into the gameplay scene
    bool help = false;
    int frames = -1;       // headless: how many frames to run (-1: a few seconds)
    std::string dataDir;
    std::string logFile;
    std::string contentDir;
    std::string server;    // ws://... ; empty: the embedded server
    std::string script;    // a tap script to follow
    std::string scene;     // start in this scene instead of the usual one
    std::vector<std::string> errors;

    static CommandLine Parse(int argc, char** argv);
    static const char* Usage();
};

}  // namespace Torvik
