#include <filesystem>

#include "PuzzleFixture.h"
#include "puzzle/LevelCheck.h"

using namespace PuzzleTest;

namespace {

class LevelContent : public PuzzleFixture {};

// The example level in tests/puzzle/data is the content form the level templates take.
TEST_F(LevelContent, ExampleTemplateLoadsCleanAndPlays) {
    const auto data = std::filesystem::path(__FILE__).parent_path() / "data";
    ASSERT_TRUE(std::filesystem::exists(data / "resources/ScrewNewLevelPrefab/Level 1.json"));
    TestSupport::ContentRoot::Use(data.string());
    Engine::LogCapture log;
    StartScene();
    ASSERT_NE(Level(), nullptr);
    for (const auto& line : log.Lines()) {
        // This content folder holds the level only, not the sounds.
        if (line.text.rfind("Audio clip not found", 0) != 0) {
            EXPECT_NE(line.level, Engine::LogLevel::Error) << line.text;
        }
    }
    EXPECT_TRUE(Torvik::LevelCheck::Check(*Level(), "example").empty());
    TapAt({-2, 0});
    TapAt({0, 3});
    EXPECT_EQ(ScrewAt("S1")->boardScrewHole.Get(), HoleAt("H3"));
}

TEST_F(LevelContent, CheckNamesTheLevelAndTheScrewOfEveryBrokenPinning) {
    struct Case {
        const char* name;
        void (*breakIt)(json& level);
        const char* expected;
    };
    auto screwComponents = [](json& level, const char* screw) -> json& {
        for (auto& child : level["children"]) {
            if (child["name"] == "ScrewHolder") {
                for (auto& s : child["children"]) {
                    if (s["name"] == screw) {
                        return s["components"];
                    }
                }
            }
        }
        throw std::runtime_error("no screw");
    };
    static decltype(screwComponents)* find = &screwComponents;
    const Case cases[] = {
        {"a plate hole 0.06 off",
         [](json& l) {
             for (auto& c : l["children"]) {
                 if (c["name"] == "PlateLayer2") {
                     c["children"][0]["children"][0]["position"] = {-0.74, 0, 0};
                 }
             }
         },
         "plate hole"},
        {"a board hole not marked taken",
         [](json& l) { l["children"][1]["children"][0]["components"][1]["hasCrew"] = false; },
         "not marked as taken"},
        {"a missing joint",
         [](json& l) {
             json& comps = (*find)(l, "S4");
             comps.erase(comps.begin() + 3);
         },
         "1 hinge joints for 2 plate holes"},
        {"a dynamic screw body", [](json& l) { (*find)(l, "S1")[0]["bodyType"] = 0; }, "kinematic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json level = MoveLevel(true, 0, true).ToJson();
        c.breakIt(level);
        WriteTemplate("ScrewNewLevelPrefab/Level 1", level);
        Engine::LogCapture log;
        StartScene();
        ASSERT_NE(Level(), nullptr);
        bool found = false;
        for (const auto& line : log.Lines()) {
            found = found || (line.level == Engine::LogLevel::Error &&
                              line.text.find("ScrewNewLevelPrefab/Level 1") != std::string::npos &&
                              line.text.find("ScrewHolder/S") != std::string::npos &&
                              line.text.find(c.expected) != std::string::npos);
        }
        EXPECT_TRUE(found);
        TearDown();
        SetUp();
    }
}

}  // namespace
