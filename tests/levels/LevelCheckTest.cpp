/*
 * Checks that the level checker finds nothing wrong with the shipped templates, and that a
 * template broken in one place yields a line naming the level and the object. Templates are read
 * as JSON, edited in memory through small lookup helpers, instantiated and then checked as scene
 * objects. The engine's world is shared, so the fixture resets it around a test and the table of
 * broken cases resets it between entries. The last test takes the longer way, through the level
 * loader, and finds the complaint in the captured log.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>

#include "app/LevelReplay.h"
#include "core/GameModules.h"
#include "platform/Engine.h"
#include "platform/engine/ContentLoader.h"
#include "platform/engine/World.h"
#include "platform/log/Log.h"
#include "puzzle/LevelCheck.h"
#include "puzzle/TorvikManager.h"
#include "support/ContentRoot.h"
#include "support/TempDir.h"

namespace {

nlohmann::json ReadTemplate(const std::string& name) {
    std::ifstream in(std::string(TORVIK_CONTENT_DIR) + "/resources/ScrewNewLevelPrefab/" + name +
                     ".json");
    // With exceptions turned off, a missing or malformed file comes back as a discarded value,
    // which a caller can test with is_discarded.
    return nlohmann::json::parse(in, nullptr, false);
}

// Gives a pointer into the passed JSON, so a write through it edits the template itself. The
// broken cases chain these lookups and dereference them unchecked: the names they pass must exist
// in the template.
nlohmann::json* Child(nlohmann::json& object, const std::string& name) {
    for (auto& c : object["children"]) {
        if (c["name"] == name) {
            return &c;
        }
    }
    return nullptr;
}

// Finds the first component of the type; a second one of the same type on the object is not
// reached.
nlohmann::json* Component(nlohmann::json& object, const std::string& type) {
    for (auto& c : object["components"]) {
        if (c["type"] == type) {
            return &c;
        }
    }
    return nullptr;
}

// The level name is fixed here, which is why the expected lines start with "Level 1". When nothing
// could be instantiated, the loader's errors come back instead. The object stays in the world, so
// a caller that checks several entries has to reset in between.
std::vector<std::string> CheckEntry(const nlohmann::json& entry) {
    std::vector<std::string> errors;
    Engine::SceneObject* root =
        Engine::ContentLoader::InstantiateJson(entry, "fixture", nullptr, &errors, false);
    EXPECT_NE(root, nullptr) << (errors.empty() ? "" : errors.front());
    return root ? Torvik::LevelCheck::Check(*root, "Level 1") : errors;
}

// Matches part of a line, so an expectation may leave off the end of a message.
bool HasLine(const std::vector<std::string>& lines, const std::string& text) {
    for (const auto& l : lines) {
        if (l.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

class LevelCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Start(Torvik::kGameModules);
        Engine::Reset();
    }
    void TearDown() override { Engine::Reset(); }

    TestSupport::ContentRoot gameContent;
};

TEST_F(LevelCheckTest, ShippedLevelsKeepThePinnedScrewInvariant) {
    const auto sources = Torvik::LevelReplay::SourceFiles(Torvik::LevelReplay::SourcesFolder());
    ASSERT_FALSE(sources.empty());
    for (size_t n = 1; n <= sources.size(); ++n) {
        // The source files only give the count; names are built from the number, so a template
        // missing from the sequence fails by its name.
        const std::string name = fmt::format("Level {}", n);
        Engine::SceneObject* level =
            Engine::ContentLoader::Instantiate("ScrewNewLevelPrefab/" + name);
        ASSERT_NE(level, nullptr) << name;
        EXPECT_EQ(Torvik::LevelCheck::Check(*level, name), std::vector<std::string>{}) << name;
        // Removed at once, so the levels do not pile up in the world while the loop runs.
        Engine::World::DestroyImmediate(level);
    }
}

TEST_F(LevelCheckTest, NamesTheLevelAndObjectOfABrokenTemplate) {
    const nlohmann::json good = ReadTemplate("Level 1");
    ASSERT_FALSE(good.is_discarded());
    // The intact template must give no lines, or a line found in a case below could not be put
    // down to its break.
    ASSERT_TRUE(CheckEntry(good).empty());

    struct Case {
        const char* what;
        std::function<void(nlohmann::json&)> breakIt;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"a plate hole 0.08 off its board hole",
         [](nlohmann::json& t) {
             // Only x moves. The message gives the distance with three decimals, so a shift of
             // 0.08 reads as 0.080.
             nlohmann::json* hole = Child(*Child(*Child(t, "plateLayer1"), "Plate 1"), "Hole a");
             (*hole)["position"][0] = (*hole)["position"][0].get<float>() + 0.08f;
         },
         "Level 1: ScrewHolder/Screw 1: plate hole plateLayer1/Plate 1/Hole a lies 0.080 from the "
         "board hole"},
        {"a screw without its hinge joint",
         [](nlohmann::json& t) {
             auto& comps = (*Child(*Child(t, "ScrewHolder"), "Screw 2"))["components"];
             // Relies on the hinge joint being the last component of the screw in the template;
             // with another order this would remove something else.
             comps.erase(comps.size() - 1);
         },
         "Level 1: ScrewHolder/Screw 2: 0 hinge joints for 1 plate holes"},
        {"a board hole not marked taken",
         [](nlohmann::json& t) {
             (*Component(*Child(*Child(t, "ScrewHoleHolder"), "Hole a"),
                         "BoardScrewHole"))["hasCrew"] = false;
         },
         "Level 1: ScrewHolder/Screw 1: its board hole ScrewHoleHolder/Hole a is not marked as "
         "taken"},
        {"a free board hole marked taken",
         [](nlohmann::json& t) {
             (*Component(*Child(*Child(t, "ScrewHoleHolder"), "Hole c"),
                         "BoardScrewHole"))["hasCrew"] = true;
         },
         "Level 1: ScrewHoleHolder/Hole c: marked taken but no screw sits in it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case breaks a fresh copy, so no break carries over into the next.
        nlohmann::json broken = good;
        c.breakIt(broken);
        const auto lines = CheckEntry(broken);
        EXPECT_TRUE(HasLine(lines, c.expected)) << (lines.empty() ? "no lines" : lines.front());
        Engine::Reset();
    }
}

TEST_F(LevelCheckTest, TheLevelLoaderReportsABrokenTemplate) {
    // A content folder of its own holding a broken "Level 1".
    TestSupport::TempDir content;
    nlohmann::json broken = ReadTemplate("Level 1");
    nlohmann::json* hole = Child(*Child(*Child(broken, "plateLayer1"), "Plate 1"), "Hole b");
    (*hole)["position"][1] = (*hole)["position"][1].get<float>() - 0.2f;
    std::filesystem::create_directories(content.path / "resources" / "ScrewNewLevelPrefab");
    TestSupport::WriteFile(content.File("resources/ScrewNewLevelPrefab/Level 1.json"),
                           broken.dump());

    Engine::LogCapture log;
    {
        // The order matters: level 1 is begun from the shipped content, and only then does the
        // content root move to the temporary folder, so the reload is what reads the broken
        // template.
        Torvik::LevelReplay replay(TORVIK_CONTENT_DIR);
        const Engine::Result<> begun = replay.Begin(1, 60);
        ASSERT_TRUE(begun) << begun.error;  // the shipped level 1 first
        TestSupport::ContentRoot::Use(content.Str());
        replay.Manager()->ReloadLevel();
    }
    EXPECT_TRUE(log.ContainsSubstring(
        "Level 1: ScrewHolder/Screw 2: plate hole plateLayer1/Plate 1/Hole b lies 0.200"))
        << "the loader names the level and the object";
}

}  // namespace
