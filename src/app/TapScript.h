#pragma once
// A tap script drives the game from a file, one command per line:
//   at FRAME tap X Y         a tap at reference-resolution pixels (1080 x 1920, origin top left)
//   at FRAME tapworld X Y    a tap at a world point, through the main camera
//   at FRAME type TEXT       TEXT (the rest of the line, UTF-8) typed into the focused input
//   at FRAME shot FILE.png   a screenshot after that frame is drawn
//   at FRAME quit            stop after that frame
// Blank lines and lines starting with '#' are ignored. Commands run in frame order; several may
// share a frame.
#include <string>
#include <vector>

#include "platform/engine/Result.h"

namespace Torvik {

struct TapCommand {
    enum Kind { Tap, TapWorld, Type, Shot, Quit } kind = Tap;
    long frame = 0;
    float x = 0, y = 0;
    std::string file;  // a shot's file; the typed text
    int line = 0;
};

class TapScript {
public:
    // Parses the text; lines that do not parse are left out and reported in `errors()`, each
    // with its line number.
    static TapScript Parse(const std::string& text);
    // Fails only for a file that cannot be read.
    static Engine::Result<TapScript> Load(const std::string& path);

    const std::vector<TapCommand>& Commands() const { return commands; }
    const std::vector<std::string>& errors() const { return lineErrors; }
    // The frame after which nothing is left to do (the quit frame, else the last command).
    long LastFrame() const;
    // Commands of one frame, in file order.
    std::vector<TapCommand> At(long frame) const;

private:
    std::vector<TapCommand> commands;
    std::vector<std::string> lineErrors;
};

}  // namespace Torvik
