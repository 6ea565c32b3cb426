#include "LevelVerifier.h"

#include <fmt/format.h>

#include <bit>
#include <filesystem>
#include <fstream>

#include "LevelBuilder.h"
#include "platform/Engine.h"
#include "platform/engine/ContentLoader.h"
#include "platform/engine/World.h"
#include "puzzle/LevelCheck.h"

namespace LevelTool {

LevelLine LineOf(const LevelDef& level, const LevelSolver::Result& solution) {
    LevelLine line;
    line.name = level.name;
    const auto space = level.name.rfind(' ');
    line.number = space == std::string::npos ? 0 : std::atoi(level.name.c_str() + space + 1);
    int locked = 0;
    for (const HoleDef& h : level.holes) {
        locked += h.lock == HoleLock::Key;
    }
    for (const LevelSolver::Move& m : solution.moves) {
        locked -= std::popcount(m.opened);
        line.steps.push_back({level.holes[m.from].at, level.holes[m.to].at, m.platesLeft, locked});
    }
    return line;
}

VerifyReport Verify(const LevelDef& level, const LevelLine& line, const std::string& contentRoot,
                    LevelReplay& replay, int variants) {
    VerifyReport report;
    const std::string resource = "ScrewNewLevelPrefab/" + level.name;
    const std::filesystem::path file =
        std::filesystem::path(contentRoot) / "resources" / (resource + ".json");
    {
        std::ifstream in(file);
        const auto onDisk = nlohmann::ordered_json::parse(in, nullptr, false);
        if (onDisk.is_discarded()) {
            report.problems.push_back(fmt::format("{} cannot be read", file.string()));
            return report;
        }
        if (onDisk != BuildTemplate(level)) {
            report.problems.push_back(
                fmt::format("{} is out of date with its source: build it again", file.string()));
        }
    }
    if (!replay.Ready()) {
        report.problems.push_back("no temporary folder for the replays");
        return report;
    }
    // The invariant, on an instance of its own, before anything has moved.
    Engine::Reset();
    Engine::ContentLoader::ClearCache();
    if (Engine::SceneObject* probe = Engine::ContentLoader::Instantiate(resource)) {
        for (const std::string& e : Torvik::LevelCheck::Check(*probe, level.name)) {
            report.problems.push_back(e);
        }
        Engine::World::DestroyImmediate(probe);
    } else {
        report.problems.push_back(fmt::format("{} cannot be instantiated", resource));
    }
    for (int v = 0; v < variants && v < int(LevelReplay::Variants().size()); ++v) {
        const LevelReplay::Variant& variant = LevelReplay::Variants()[v];
        const LevelReplay::Result r = replay.Play(line, variant);
        report.seconds += r.gameSeconds;
        report.frames += r.frames;
        for (const std::string& p : r.problems) {
            report.problems.push_back(fmt::format("{}: {}", variant.Name(), p));
        }
    }
    return report;
}

}  // namespace LevelTool
