#pragma once
// Command line and run modes of the game client.
namespace Torvik {

class App {
public:
    static int Main(int argc, char** argv);
};

}  // namespace Torvik
