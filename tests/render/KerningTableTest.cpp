#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "RenderFixture.h"
#include "platform/render/KerningTable.h"
#include "platform/render/TextRenderer.h"

namespace Engine::Testing {
namespace {

// A GPOS table with one "kern" feature: glyph 5 followed by 7 moves -100 units, by 9 +50.
std::vector<uint8_t> PairTable() {
    std::vector<uint8_t> t;
    auto u16 = [&](int v) {
        t.push_back(uint8_t(uint16_t(v) >> 8));
        t.push_back(uint8_t(v));
    };
    u16(1), u16(0), u16(0), u16(10), u16(24);  // version 1.0; script, feature, lookup lists
    u16(1), t.insert(t.end(), {'k', 'e', 'r', 'n'}), u16(8);  // feature list
    u16(0), u16(1), u16(0);                                   // the feature: lookup 0
    u16(1), u16(4);                                           // lookup list
    u16(2), u16(0), u16(1), u16(8);                           // pair adjustment, one subtable
    u16(1), u16(12), u16(4), u16(0), u16(1), u16(18);         // glyph pairs, x advance only
    u16(1), u16(1), u16(5);                                   // coverage: glyph 5
    u16(2), u16(7), u16(-100), u16(9), u16(50);               // its pair set
    return t;
}

TEST(KerningTable, ReadsPairsAndSurvivesATruncatedTable) {
    const std::vector<uint8_t> table = PairTable();
    KerningTable kerning(table);
    EXPECT_EQ(kerning.Adjustment(5, 7), -100);
    EXPECT_EQ(kerning.Adjustment(5, 9), 50);
    EXPECT_EQ(kerning.Adjustment(5, 8), 0);
    EXPECT_EQ(kerning.Adjustment(7, 5), 0);
    for (size_t size = 0; size < table.size(); ++size) {
        const std::vector<uint8_t> prefix(table.begin(), table.begin() + ptrdiff_t(size));
        KerningTable cut(prefix);
        const int value = cut.Adjustment(5, 7);
        EXPECT_TRUE(value == 0 || value == -100) << size;
    }
}

using KerningTextTest = RenderFixture;

// The shipped font kerns in its GPOS table only: "To" sits tighter than its letters apart.
TEST_F(KerningTextTest, TheFontsPairKerningNarrowsALine) {
    TextRenderer& text = renderer->Text();
    const float apart = text.MeasureText("T", 80).x + text.MeasureText("o", 80).x;
    EXPECT_LT(text.MeasureText("To", 80).x, apart - 2);
    EXPECT_NEAR(text.MeasureText("oo", 80).x, 2 * text.MeasureText("o", 80).x, 1);
}

}  // namespace
}  // namespace Engine::Testing
