#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "RenderFixture.h"
#include "platform/log/Log.h"
#include "platform/render/TextRenderer.h"
#include "support/TempDir.h"

namespace Engine::Testing {
namespace {

class GlyphCacheTest : public RenderFixture {
protected:
    // Latin, kerned and CJK text at two sizes, by a renderer of its own (which writes the
    // cache when it closes): the frame, and how many glyphs FreeType made for it.
    std::pair<PixelImage, int> DrawWith(const std::filesystem::path& cache) {
        TextRenderer text(*device);
        text.SetGlyphCacheFile(cache);
        renderer->BeginFrame(kBackground);
        TextStyle style;
        style.size = 48;
        text.Draw(*renderer, "Torvik 第 8关 To", style, {40, 100, 1000, 100}, Color::White());
        style.size = 30;
        text.Draw(*renderer, "邀请好友 Invite", style, {40, 300, 1000, 100}, Color::White());
        PixelImage image = Finish();
        return {std::move(image), text.GlyphsLoaded()};
    }

    static std::string Bytes(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void Put(const std::filesystem::path& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }

    TestSupport::TempDir dir;
    std::filesystem::path cache = dir.path / "glyphs.cache";
};

TEST_F(GlyphCacheTest, ARunDrawsTheGlyphsOfTheLastOneWithoutTheFontEngine) {
    auto [fresh, made] = DrawWith(cache);
    EXPECT_GT(made, 10);
    ASSERT_TRUE(std::filesystem::exists(cache));
    auto [again, remade] = DrawWith(cache);
    EXPECT_EQ(remade, 0);
    EXPECT_TRUE(fresh.rgba == again.rgba);
}

// The file stays small however much text a run meets, and what it drops are the glyphs made
// last: the start's glyphs always come back.
TEST_F(GlyphCacheTest, ALongRunKeepsTheStartsGlyphsWithinTheBound) {
    auto [fresh, made] = DrawWith(cache);
    {
        TextRenderer text(*device);
        text.SetGlyphCacheFile(cache);
        TextStyle style;
        style.size = 120;
        renderer->BeginFrame(kBackground);
        for (char32_t c = U'\u4E00'; c < U'\u4E00' + 80; ++c) {
            char utf8[4] = {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)),
                            char(0x80 | (c & 0x3F)), 0};
            text.Draw(*renderer, utf8, style, {0, 0, 200, 200}, Color::White());
        }
        renderer->EndFrame();
        EXPECT_EQ(text.GlyphsLoaded(), 80);  // the earlier run's glyphs came from the cache
    }
    EXPECT_LT(std::filesystem::file_size(cache), 300u << 10);
    auto [again, remade] = DrawWith(cache);
    EXPECT_EQ(remade, 0);
    EXPECT_TRUE(again.rgba == fresh.rgba);
}

// A cache that cannot be trusted is set aside: the glyphs are made anew, drawn the same, and
// written again for the next run. Only a damaged one is worth a log line; one for another font is
// simply old.
TEST_F(GlyphCacheTest, ADamagedOrForeignCacheIsRemadeAndReplaced) {
    auto [fresh, made] = DrawWith(cache);
    const std::string good = Bytes(cache);
    ASSERT_GT(good.size(), 100u);
    struct Case {
        const char* name;
        std::string bytes;
        bool logged;
    };
    std::string flipped = good, otherFont = good;
    flipped[good.size() / 2] = char(flipped[good.size() / 2] ^ 0x40);
    otherFont[8] = char(otherFont[8] + 1);  // the font file's size
    const Case cases[] = {
        {"truncated", good.substr(0, good.size() / 2), true},
        {"a flipped byte", flipped, true},
        {"not a cache", "plain text", true},
        {"another font", otherFont, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(cache, c.bytes);
        LogCapture log;
        auto [drawn, remade] = DrawWith(cache);
        EXPECT_EQ(remade, made);
        EXPECT_TRUE(drawn.rgba == fresh.rgba);
        EXPECT_EQ(log.ContainsSubstring("cannot be read"), c.logged);
        EXPECT_EQ(DrawWith(cache).second, 0);
    }
}

}  // namespace
}  // namespace Engine::Testing
