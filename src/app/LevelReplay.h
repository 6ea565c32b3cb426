#pragma once
// Plays a level's committed winning line through the shipped gameplay scene "TorviksScene", as
// a player would from its main menu: the start button, then each move as two taps at the screen
// points over its board holes, waiting after each move until the board shows what the line says
// (plates left, key locks left). The world runs frame by frame on fixed deltas, so a replay is
// deterministic and costs only CPU time. Used by the level tool's verifier, the level tests and
// the levels benchmark.
#include <array>
#include <string>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Result.h"

namespace Engine {
class SceneObject;
}

namespace Torvik {

class TorvikManager;

struct LevelStep {
    Engine::Vec2 from, to;  // world points of the two board holes
    int platesLeft = 0;     // plates still on the board once it has settled
    int lockedLeft = 0;     // key-locked holes still locked then
};

struct LevelLine {
    std::string name;  // "Level 7"
    int number = 0;
    std::vector<LevelStep> steps;
};

class LevelReplay {
public:
    struct Variant {
        Engine::Vec2 offset;  // every tap moved by this
        double frameRate = 60;
        std::string Name() const;
    };
    // Taps moved 0.03 toward each diagonal at 60 frames per second, then unmoved taps at 30 and
    // at 120.
    static const std::array<Variant, 6>& Variants();

    struct Result {
        bool won = false;
        long frames = 0;
        double gameSeconds = 0;
        std::vector<std::string> problems;
    };

    // Readies the engine: content from `contentRoot`, progress in `dataDir` (kept), or when that
    // is empty in a fresh temporary folder (removed at the end).
    explicit LevelReplay(const std::string& contentRoot, const std::string& dataDir = "");
    ~LevelReplay();
    LevelReplay(const LevelReplay&) = delete;
    LevelReplay& operator=(const LevelReplay&) = delete;

    bool Ready() const { return !dataDir.empty(); }
    Result Play(const LevelLine& line, const Variant& variant);

    // A fresh gameplay scene at `frameRate`, started from its main menu's start button on level
    // `number` (0: the saved one). Fails, saying why, when it does not come into play.
    Engine::Result<> Begin(int number, double frameRate);
    // What Begin started; none before.
    TorvikManager* Manager() const;
    Engine::SceneObject* Level() const;
    // A tap at the screen point over a world point, and the frames that see it.
    void TapWorld(Engine::Vec2 at);
    void RunSeconds(double seconds);
    long Frames() const { return frames; }

    // The committed line of a level source file ("holes" and "line").
    static Engine::Result<LevelLine> ReadLine(const std::string& sourceFile);
    // The level sources of the repository the game was built from.
    static std::string SourcesFolder();
    // Every "Level N.json" of the folder, by number.
    static std::vector<std::string> SourceFiles(const std::string& folder);

private:
    std::string dataDir;
    bool ownDir = false;
    int sink = 0;
    double frameRate = 60;
    long frames = 0;
    std::vector<std::string> errors;
};

}  // namespace Torvik
