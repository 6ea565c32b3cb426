/*
 * Tests the static layer, collision and sorting tables of ProjectSettings, and how Load replaces
 * them from a JSON file. Because the tables are shared by the whole process, the fixture puts the
 * built-in ones back after each test. Whole tables are compared through a snapshot read with the
 * public getters, which shows that the shipped file equals the built-in tables and that a refused
 * file changes nothing.
 */
#include "platform/settings/ProjectSettings.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/log/Log.h"
#include "support/TempDir.h"

using Engine::ProjectSettings;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;

namespace {

const std::string kShipped = std::string(TORVIK_CONTENT_DIR) + "/" + ProjectSettings::FileName;

struct Snapshot {
    std::array<std::string, 32> names;
    std::array<uint32_t, 32> masks;
    std::vector<std::string> sorting;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take() {
    Snapshot s;
    for (int i = 0; i < 32; ++i) {
        s.names[i] = ProjectSettings::LayerToName(i);
        s.masks[i] = ProjectSettings::CollisionMask(i);
    }
    s.sorting = ProjectSettings::SortingLayers();
    return s;
}

class ProjectSettingsTest : public ::testing::Test {
protected:
    // gtest runs this even after a failed ASSERT, so a half-finished test cannot leave its tables
    // to the next one.
    void TearDown() override { ProjectSettings::ResetToDefaults(); }
};

}  // namespace

TEST_F(ProjectSettingsTest, ShippedFileEqualsBuiltInTables) {
    ProjectSettings::ResetToDefaults();
    Snapshot builtIn = Take();
    ASSERT_TRUE(ProjectSettings::Load(kShipped));
    EXPECT_EQ(Take(), builtIn);
}

TEST_F(ProjectSettingsTest, PuzzleLayersAndTheirCollisions) {
    ASSERT_TRUE(ProjectSettings::Load(kShipped));
    EXPECT_EQ(ProjectSettings::NameToLayer("Default"), 0);
    EXPECT_EQ(ProjectSettings::NameToLayer("UI"), 5);
    EXPECT_EQ(ProjectSettings::NameToLayer("BoardHole"), 6);
    for (int i = 1; i <= 8; ++i) {
        EXPECT_EQ(ProjectSettings::NameToLayer("ScrewLayer" + std::to_string(i)), 6 + i);
    }
    EXPECT_EQ(ProjectSettings::NameToLayer("InputPlayer"), 15);
    EXPECT_EQ(ProjectSettings::NameToLayer("Nowhere"), -1);
    EXPECT_EQ(ProjectSettings::LayerToName(3), "");
    // An index outside 0 to 31 gives the same empty name as an unused layer.
    EXPECT_EQ(ProjectSettings::LayerToName(32), "");
    // BoardHole is layer 6, so its mask is 1 << 6 = 64; an unknown name adds no bit to the mask.
    EXPECT_EQ(ProjectSettings::GetMask({"BoardHole"}), 64);
    EXPECT_EQ(ProjectSettings::GetMask({"InputPlayer", "Nowhere"}), 1 << 15);

    // A plate meets only plates of its own layer.
    for (int a = 7; a <= 14; ++a) {
        EXPECT_EQ(ProjectSettings::CollisionMask(a), 1u << a);
    }
    // Board, holes and tap colliders meet nothing.
    for (const char* quiet : {"Board", "BoardHole", "InputPlayer"}) {
        int layer = ProjectSettings::NameToLayer(quiet);
        // Needed before the mask check: a missing name gives -1, whose mask is also 0, and the
        // check below would pass for a layer that does not exist.
        ASSERT_GE(layer, 0);
        EXPECT_EQ(ProjectSettings::CollisionMask(layer), 0u) << quiet;
    }
    EXPECT_TRUE(ProjectSettings::LayersCollide(0, 0));
    EXPECT_FALSE(ProjectSettings::LayersCollide(0, 7));

    EXPECT_LT(ProjectSettings::SortingLayerIndex("Background"),
              ProjectSettings::SortingLayerIndex("Board"));
    EXPECT_LT(ProjectSettings::SortingLayerIndex("Plate1"),
              ProjectSettings::SortingLayerIndex("Plate8"));
    EXPECT_LT(ProjectSettings::SortingLayerIndex("Plate8"),
              ProjectSettings::SortingLayerIndex("UI"));
    EXPECT_EQ(ProjectSettings::SortingLayerIndex("Nowhere"), -1);
}

TEST_F(ProjectSettingsTest, DroppedLayerNameLeavesItsBitOut) {
    std::string text = ReadFile(kShipped);
    // Must match the shipped file character by character, indentation and line end included; a
    // reformatted file stops the test at the ASSERT below.
    const std::string entry = "    { \"index\": 9, \"name\": \"ScrewLayer3\" },\n";
    ASSERT_NE(text.find(entry), std::string::npos);
    text.erase(text.find(entry), entry.size());
    // The collision row has to go too, since a row naming an unknown layer makes Load refuse the
    // file.
    const std::string collision =
        "    { \"layer\": \"ScrewLayer3\", \"collidesWith\": [\"ScrewLayer3\"] },\n";
    ASSERT_NE(text.find(collision), std::string::npos);
    text.erase(text.find(collision), collision.size());
    TempDir dir;
    WriteFile(dir.File("project.json"), text);

    ASSERT_TRUE(ProjectSettings::Load(dir.File("project.json")));
    EXPECT_EQ(ProjectSettings::NameToLayer("ScrewLayer3"), -1);
    int mask =
        ProjectSettings::GetMask({"ScrewLayer1", "ScrewLayer2", "ScrewLayer3", "ScrewLayer4",
                                  "ScrewLayer5", "ScrewLayer6", "ScrewLayer7", "ScrewLayer8"});
    // 0x7F80 is bits 7 to 14, the eight screw layers; without bit 9 the mask is 0x7D80.
    EXPECT_EQ(mask, 0x7F80 & ~(1 << 9));
}

TEST_F(ProjectSettingsTest, BrokenFileKeepsTheTablesAndNamesTheFile) {
    const Snapshot before = Take();
    // In order: broken syntax, a root that is no object, no layers, an index above 31, a repeated
    // layer name, a repeated sorting layer and a collision with an undeclared layer.
    const std::vector<std::string> texts = {
        "{ not json",
        "[]",
        R"({"sortingLayers": [], "layerCollisions": []})",
        R"({"layers": [{"index": 40, "name": "Far"}], "sortingLayers": [], "layerCollisions": []})",
        R"({"layers": [{"index": 1, "name": "A"}, {"index": 2, "name": "A"}],
            "sortingLayers": [], "layerCollisions": []})",
        R"({"layers": [{"index": 1, "name": "A"}], "sortingLayers": ["S", "S"],
            "layerCollisions": []})",
        R"({"layers": [{"index": 1, "name": "A"}], "sortingLayers": [],
            "layerCollisions": [{"layer": "A", "collidesWith": ["B"]}]})",
    };
    TempDir dir;
    for (const std::string& text : texts) {
        const std::string path = dir.File("broken.json");
        WriteFile(path, text);
        // A new capture per text, because all of them use the same path and an earlier message
        // would satisfy the check.
        Engine::LogCapture log;
        EXPECT_FALSE(ProjectSettings::Load(path)) << text;
        EXPECT_TRUE(log.ContainsSubstring(path)) << text;
        EXPECT_EQ(Take(), before) << text;
    }
    Engine::LogCapture log;
    EXPECT_FALSE(ProjectSettings::Load(dir.File("absent.json")));
    EXPECT_TRUE(log.ContainsSubstring(dir.File("absent.json")));
}

TEST_F(ProjectSettingsTest, CollisionsChangeBothWays) {
    ProjectSettings::SetLayersCollide(7, 8, true);
    EXPECT_TRUE(ProjectSettings::LayersCollide(8, 7));
    // The built-in mask of layer 7 holds only its own bit, so 128 becomes 128 + 256 = 384.
    EXPECT_EQ(ProjectSettings::CollisionMask(7), (1u << 7) | (1u << 8));
    // The order of the two layers does not matter.
    ProjectSettings::SetLayersCollide(8, 7, false);
    EXPECT_FALSE(ProjectSettings::LayersCollide(7, 8));
    ProjectSettings::SetLayersCollide(-1, 40, true);  // ignored
    EXPECT_EQ(ProjectSettings::CollisionMask(-1), 0u);
    EXPECT_FALSE(ProjectSettings::LayersCollide(31, 40));
}
