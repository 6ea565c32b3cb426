/*
 * Replays a level's recorded winning moves through the real scene and judges whether they still
 * win. ReadLine turns a level source into a LevelLine, and Play starts the level with Begin, taps
 * each move and runs frames until the board matches the recorded counts or a timeout passes. The
 * constructor sets up global engine state, settings and a log sink that gathers errors, which the
 * destructor undoes; Play adds those errors to its verdict. All waiting is counted in frames of 1
 * / frameRate seconds, not in wall time.
 */
#include "app/LevelReplay.h"

#include <fmt/format.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "core/DataManager.h"
#include "core/GameModules.h"
#include "core/TypeManager.h"
#include "platform/Engine.h"
#include "platform/engine/ContentLoader.h"
#include "platform/engine/World.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/settings/ProjectSettings.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UISystem.h"
#include "platform/window/Screen.h"
#include "puzzle/BoardScrewHole.h"
#include "puzzle/Plate.h"
#include "puzzle/ScrewBoard.h"
#include "puzzle/ScrewPlayerInput.h"
#include "puzzle/TK_LevelController.h"
#include "puzzle/TorvikManager.h"
#include "ui/MainPanel.h"

namespace Torvik {

namespace fs = std::filesystem;
using Engine::Vec2;
using GameState = TypeManager::GameState;

namespace {

constexpr double kMoveTimeout = 12;  // seconds a move may take to play out
constexpr double kWinTimeout = 4;

}  // namespace

// The sign of each offset component picks the words, with positive y as up: {-d, d} at 60 gives
// "taps up-left at 60 fps", and a zero offset at 30 gives "30 fps".
std::string LevelReplay::Variant::Name() const {
    if (offset == Vec2{}) {
        return fmt::format("{:.0f} fps", frameRate);
    }
    return fmt::format("taps {}{} at {:.0f} fps", offset.y > 0 ? "up" : "down",
                       offset.x > 0 ? "-right" : "-left", frameRate);
}

const std::array<LevelReplay::Variant, 6>& LevelReplay::Variants() {
    // Each component is 0.03 / √2, about 0.0212, so that the diagonal shift as a whole is 0.03
    // long.
    static const float d = 0.03f / std::sqrt(2.0f);
    static const std::array<Variant, 6> variants = {
        {{{-d, d}, 60}, {{d, d}, 60}, {{-d, -d}, 60}, {{d, -d}, 60}, {{}, 30}, {{}, 120}}};
    return variants;
}

LevelReplay::LevelReplay(const std::string& contentRoot, const std::string& dir) {
    if (dir.empty()) {
        // mkdtemp replaces the trailing X characters in place, which is why it gets a writable
        // string. If it fails, dataDir stays empty, Ready() is false and none of the engine setup
        // below happens.
        std::string pattern = (fs::temp_directory_path() / "torvik-replay-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            return;
        }
        dataDir = pattern;
        ownDir = true;
    } else {
        dataDir = dir;
    }
    // The final 0 keeps a driver already set in the environment; the dummy ones are only defaults.
    // Both are set before Engine::Start.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    Engine::Log::SetQuiet(true);
    // The game's own lines stay out of the report; its errors go in.
    sink = Engine::Log::AddSink([this](Engine::LogLevel level, std::string_view text) {
        if (level == Engine::LogLevel::Error) {
            errors.push_back("logged: " + std::string(text));
        }
    });
    Engine::ContentLoader::SetContentRoot(contentRoot);
    Engine::ContentLoader::ClearCache();
    Engine::Start(kGameModules);
    Engine::ProjectSettings::Load(contentRoot + "/" + Engine::ProjectSettings::FileName);
    Engine::SettingsStore::Get().Open(dataDir);
    DataManager::ClearCaches();
}

LevelReplay::~LevelReplay() {
    // An empty dataDir means the constructor gave up before touching the engine, so there is
    // nothing to undo.
    if (dataDir.empty()) {
        return;
    }
    Engine::Reset();
    Engine::SettingsStore::Get().Close();
    DataManager::ClearCaches();
    Engine::Log::RemoveSink(sink);
    Engine::Log::SetQuiet(false);
    if (ownDir) {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(dataDir, ec);
    }
}

TorvikManager* LevelReplay::Manager() const {
    return TorvikManager::Instance();
}

// Null when the manager, its controller or the level itself is missing, so callers need only this
// one check.
Engine::SceneObject* LevelReplay::Level() const {
    TorvikManager* manager = Manager();
    auto* controller = manager ? manager->levelController.Get() : nullptr;
    return controller ? controller->CurrentLevel() : nullptr;
}

// Needs a main camera, so Begin must have succeeded first. A tap goes down before one frame and up
// in the next, hence at least two frames: 30 fps gives 2 (1 raised to the minimum), 60 gives 2 and
// 120 gives 4.
void LevelReplay::TapWorld(Vec2 at) {
    Engine::Input::Tap(Engine::Camera::main()->WorldToScreenPoint(Engine::Vec3(at)));
    const int n = std::max(2, int(std::lround(frameRate / 30)));
    Engine::World::Get().RunFrames(n, 1.0 / frameRate);
    frames += n;
}

void LevelReplay::RunSeconds(double seconds) {
    // Rounded to whole frames: 0.5 s at 60 fps is 30 frames.
    const int n = int(std::lround(seconds * frameRate));
    Engine::World::Get().RunFrames(n, 1.0 / frameRate);
    frames += n;
}

// Resets the engine, so pointers from an earlier Begin must not be kept across this call. The new
// rate also becomes the one TapWorld and RunSeconds use.
Engine::Result<> LevelReplay::Begin(int number, double rate) {
    using Begun = Engine::Result<>;
    Engine::World& world = Engine::World::Get();
    frameRate = rate;
    const double dt = 1.0 / rate;
    Engine::Reset();
    Engine::Screen::SetSize(1080, 1920);
    Engine::Screen::SetSafeInsets({});
    ScrewPlayerInput::canInput = true;
    DataManager::ClearCaches();
    // Levels are numbered from 1 but the saved index starts at 0, so level 7 is stored as 6. With
    // 0 the saved index is left alone.
    if (number > 0) {
        DataManager::SetIndexLevel_TK(number - 1);
    }
    world.LoadScene("TorviksScene");
    // The scene need not be active right after LoadScene, so it gets up to 60 frames to appear,
    // which is 1 s of game time at 60 fps.
    for (int i = 0; i < 60 && world.ActiveScene().name() != "TorviksScene"; ++i) {
        world.RunFrames(1, dt);
        ++frames;
    }
    if (world.ActiveScene().name() != "TorviksScene") {
        return Begun::Fail("the gameplay scene does not load");
    }
    world.RunFrames(2, dt);
    frames += 2;
    // The main menu's start button, tapped where it is drawn.
    MainPanel* menu = nullptr;
    if (Engine::SceneObject* o = world.ActiveScene().Find("Canvas/MainPanel")) {
        menu = o->GetComponent<MainPanel>();
    }
    Engine::Button* start = menu ? menu->btn_Start.Get() : nullptr;
    auto* rect = start ? start->sceneObject().GetComponent<Engine::UIRect>() : nullptr;
    const Engine::Canvas* canvas = start ? Engine::Canvas::RootOf(start->sceneObject()) : nullptr;
    if (!rect || !canvas) {
        return Begun::Fail("the main menu has no start button");
    }
    Engine::UISystem::Get().CollectNodes();
    Engine::Input::Tap(canvas->CanvasToScreen(rect->CanvasRect().Center()));
    world.RunFrames(3, dt);
    frames += 3;
    // A non-null Level() implies a manager, so the dereference that follows relies on this order
    // of tests.
    if (!Level() || Manager()->gameState != GameState::Playing) {
        return Begun::Fail("no level came into play from the start button");
    }
    return Begun::Ok();
}

// Errors are cleared first, so the verdict covers this run only. Any mismatch ends the replay
// through fail, with the specific problem listed before the errors logged so far.
LevelReplay::Result LevelReplay::Play(const LevelLine& line, const Variant& variant) {
    Result result;
    errors.clear();
    Engine::World& world = Engine::World::Get();
    const double dt = 1.0 / variant.frameRate;
    // Keeps two totals in step: this result's frames and the object's running count over all
    // replays.
    auto step = [&](int n) {
        world.RunFrames(n, dt);
        result.frames += n;
        frames += n;
    };
    // Runs frames until `done`, at most `seconds` of game time.
    auto until = [&](auto done, double seconds) {
        // The condition is tested before each frame, so one that already holds costs no frames. It
        // is tested again on return, so a change made by the last permitted frame still counts.
        for (int i = 0; i < int(seconds / dt) && !done(); ++i) {
            step(1);
        }
        return done();
    };
    auto fail = [&](std::string problem) {
        result.problems.push_back(std::move(problem));
        result.problems.insert(result.problems.end(), errors.begin(), errors.end());
        result.gameSeconds = result.frames * dt;
        return result;
    };

    // Begin adds only to the member count, so the difference gives the result its start-up frames.
    const long framesBefore = frames;
    if (Engine::Result<> begun = Begin(line.number, variant.frameRate); !begun) {
        return fail(std::move(begun.error));
    }
    result.frames = frames - framesBefore;
    auto* manager = Manager();
    Engine::SceneObject* level = Level();
    if (level->name() != line.name) {
        return fail(fmt::format("{} came into play in place of {}", level->name(), line.name));
    }
    auto* board = level->GetComponent<ScrewBoard>();
    if (!board) {
        return fail(fmt::format("{} has no board", line.name));
    }
    // Recounts the holes on each call, since moves can unlock them while the replay runs.
    auto lockedLeft = [&] {
        int n = 0;
        for (auto* hole : level->GetComponentsInChildren<BoardScrewHole>(true)) {
            n += hole->isLocked;
        }
        return n;
    };
    auto tap = [&](Vec2 at) {
        Engine::Camera* camera = Engine::Camera::main();
        Engine::Input::Tap(camera->WorldToScreenPoint(Engine::Vec3(at + variant.offset)));
        step(std::max(2, int(std::lround(variant.frameRate / 30))));
    };
    int n = 0;
    // Inside this loop the name step means the move and hides the frame-running lambda; tap and
    // until captured that lambda earlier and still use it.
    for (const LevelStep& step : line.steps) {
        ++n;
        tap(step.from);
        tap(step.to);
        // Keep the drop check's count fresh: it prunes the plates below the board five times a
        // second.
        const bool settled = until(
            [&] {
                // At most, not exactly: when the line says 3 plates, a board with 2 also counts as
                // settled. A further plate may have dropped between two checks, and waiting for
                // equality would then run into the timeout.
                return int(board->plates.size()) <= step.platesLeft &&
                       lockedLeft() <= step.lockedLeft;
            },
            kMoveTimeout);
        // A win is accepted here only once the line expects no plates, and it ends the moves. A
        // win with plates still expected is reported as a mismatch, just like a board that never
        // settled.
        if (!settled || manager->gameState == GameState::Win) {
            if (settled && step.platesLeft == 0) {
                break;
            }
            std::string problem = fmt::format(
                "move {} ({:.2f}, {:.2f}) -> ({:.2f}, {:.2f}): {} plates and {} locks left, the "
                "line says {} and {}",
                n, step.from.x, step.from.y, step.to.x, step.to.y, board->plates.size(),
                lockedLeft(), step.platesLeft, step.lockedLeft);
            // Entries can be null, so only live plates are listed, with their positions to show
            // what got stuck.
            for (auto& plate : board->plates) {
                if (plate) {
                    const auto at = plate->transform().position();
                    problem += fmt::format("; {} at ({:.2f}, {:.2f})", plate->sceneObject().name(),
                                           at.x, at.y);
                }
            }
            return fail(problem);
        }
    }
    // The win may come some frames after the last plate falls. The returned value is not needed,
    // because the state is tested again below.
    until([&] { return manager->gameState == GameState::Win; }, kWinTimeout);
    // Winning must also show the victory popup and advance the saved progress. Level 7 starts from
    // index 6, so after the win the zero-based index has to be 7, equal to the level's own number.
    result.won = manager->gameState == GameState::Win && manager->popupVictory &&
                 manager->popupVictory->activeInHierarchy() &&
                 DataManager::indexLevel_TK() == line.number;
    if (!result.won) {
        return fail(fmt::format("{}: the line did not win", line.name));
    }
    result.problems = errors;
    // A replay that reached the win still fails if the game logged an error on the way.
    result.won = errors.empty();
    result.gameSeconds = result.frames * dt;
    return result;
}

Engine::Result<LevelLine> LevelReplay::ReadLine(const std::string& sourceFile) {
    std::ifstream in(sourceFile);
    // With exceptions off, bad JSON yields a discarded value. An unreadable file ends the same
    // way, and both are refused below because neither is an object.
    const auto j = nlohmann::json::parse(in, nullptr, false);
    auto refuse = [&](const std::string& why) {
        return Engine::Result<LevelLine>::Fail(fmt::format("{}: {}", sourceFile, why));
    };
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string() || !j.contains("holes") ||
        !j["holes"].is_object()) {
        return refuse("not a level source");
    }
    LevelLine line;
    line.name = j["name"].get<std::string>();
    // The number is whatever follows the last blank: "Level 7" gives 7. A name with no blank, or
    // with no digits there, gives 0 and is refused.
    const auto space = line.name.rfind(' ');
    line.number = space == std::string::npos ? 0 : std::atoi(line.name.c_str() + space + 1);
    if (line.number < 1) {
        return refuse("the level's name does not end in its number");
    }
    // Looks up a hole id and writes its position. A hole is either a bare [x, y] array or an
    // object holding that array under "at"; the const reference keeps the temporary chosen by the
    // conditional alive.
    auto hole = [&](const nlohmann::json& id, Vec2* at) {
        if (!id.is_string() || !j["holes"].contains(id.get<std::string>())) {
            return false;
        }
        const auto& h = j["holes"][id.get<std::string>()];
        const auto& p = h.is_array() ? h : h.value("at", nlohmann::json());
        if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number()) {
            return false;
        }
        *at = {p[0].get<float>(), p[1].get<float>()};
        return true;
    };
    if (!j.contains("line") || !j["line"].is_array() || j["line"].empty()) {
        return refuse("no winning line committed");
    }
    for (const auto& m : j["line"]) {
        LevelStep step;
        // A missing "from" or "to" becomes a null value, which hole refuses because it is not a
        // string. "left" is required, while "locked" may be absent and then counts as 0.
        if (!m.is_object() || !hole(m.value("from", nlohmann::json()), &step.from) ||
            !hole(m.value("to", nlohmann::json()), &step.to) || !m.contains("left") ||
            !m["left"].is_number_integer()) {
            // The failing move has not been added yet, so size() + 1 is its number counted from 1.
            // The doubled braces print as single ones.
            return refuse(fmt::format("move {} of the line is not {{from, to, left}}",
                                      line.steps.size() + 1));
        }
        step.platesLeft = m["left"].get<int>();
        step.lockedLeft = m.value("locked", 0);
        line.steps.push_back(step);
    }
    return Engine::Result<LevelLine>::Ok(std::move(line));
}

std::string LevelReplay::SourcesFolder() {
    // The sources lie beside the content folder: content at /repo/content gives
    // /repo/tools/leveltool/levels.
    return (fs::path(TORVIK_CONTENT_DIR).parent_path() / "tools" / "leveltool" / "levels").string();
}

std::vector<std::string> LevelReplay::SourceFiles(const std::string& folder) {
    std::vector<std::pair<int, std::string>> found;
    std::error_code ec;
    // With the error_code a missing folder gives an empty range, and so an empty list, instead of
    // an exception.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        int number = 0;
        if (entry.path().extension() == ".json" &&
            std::sscanf(name.c_str(), "Level %d", &number) == 1) {
            found.emplace_back(number, entry.path().string());
        }
    }
    // Pairs compare by number first, so "Level 10.json" follows "Level 2.json", which sorting by
    // name would reverse.
    std::sort(found.begin(), found.end());
    std::vector<std::string> files;
    for (auto& f : found) {
        files.push_back(std::move(f.second));
    }
    return files;
}

}  // namespace Torvik
