/*
 * Lays out, measures and draws text, then checks the layout's numbers against the pixels that
 * reach the image. The usual path is Layout, Draw between BeginFrame and Finish or EndFrame, and
 * then a look at the image or at the renderer's counters. Those counters run on through a whole
 * test, so an expected count depends on the calls made before it. The last two tests look past the
 * picture: one at the log when the font path is bad, the other at the process's descriptors and
 * mappings under /proc, which needs Linux.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "RenderFixture.h"
#include "platform/log/Log.h"
#include "platform/render/TextRenderer.h"

namespace Engine::Testing {
namespace {

class TextRendererTest : public RenderFixture {
protected:
    TextRenderer& text() { return renderer->Text(); }

    // Pixels clearly off the background inside and outside a canvas rectangle.
    std::pair<int, int> InkInsideOutside(const PixelImage& image, RectF canvasRect) {
        // The layout rectangle is in canvas units and the image in pixels, so both corners go
        // through the device's transform first. The comparisons below need lo to remain the
        // smaller corner, which holds while the transform only shifts and scales by a positive
        // factor.
        Affine2D toPixels = device->CanvasToPixels();
        Vec2 lo = toPixels.Apply(canvasRect.Min()), hi = toPixels.Apply(canvasRect.Max());
        int inside = 0, outside = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                if (Near(image.At(x, y), kBackground, 30))
                    continue;
                // One pixel of slack on each side allows for the fraction that int() drops and for
                // soft glyph edges. With lo.x = 150.6 and hi.x = 420.3, columns 149 to 421 count
                // as inside.
                bool in = x >= int(lo.x) - 1 && x <= int(hi.x) + 1 && y >= int(lo.y) - 1 &&
                          y <= int(hi.y) + 1;
                (in ? inside : outside)++;
            }
        }
        return {inside, outside};
    }
};

TEST_F(TextRendererTest, ChineseTitleDrawsInkOnlyWithinItsMeasuredRectangle) {
    renderer->BeginFrame(kBackground);
    TextStyle style;
    style.size = 80;
    TextLayout layout = text().Layout("第 1关", style, {200, 300, 700, 200});
    ASSERT_EQ(layout.lines.size(), 1u);
    EXPECT_GT(layout.bounds.w, 150);
    EXPECT_GT(layout.bounds.h, 60);
    text().Draw(*renderer, layout, Color::White());
    PixelImage image = Finish();
    auto [inside, outside] = InkInsideOutside(image, layout.bounds);
    // The lower limit on ink inside gives the next check its meaning: a frame with nothing drawn
    // would also have no ink outside.
    EXPECT_GT(inside, 300);
    EXPECT_EQ(outside, 0);
}

TEST_F(TextRendererTest, AlignsInTheBox) {
    RectF box{100, 100, 800, 400};
    TextStyle style;
    style.size = 50;
    style.align = TextAlign::Center;
    style.vAlign = TextVAlign::Middle;
    TextLayout centred = text().Layout("开始游戏", style, box);
    EXPECT_NEAR(centred.bounds.Center().x, box.Center().x, 1);
    EXPECT_NEAR(centred.bounds.Center().y, box.Center().y, 1);
    style.align = TextAlign::Right;
    style.vAlign = TextVAlign::Bottom;
    TextLayout corner = text().Layout("开始游戏", style, box);
    EXPECT_NEAR(corner.bounds.x + corner.bounds.w, box.x + box.w, 0.5f);
    EXPECT_NEAR(corner.bounds.y + corner.bounds.h, box.y + box.h, 0.5f);
    EXPECT_NEAR(corner.bounds.w, centred.bounds.w, 0.01f);
}

TEST_F(TextRendererTest, WrapsAtWordsAndBetweenChineseCharacters) {
    TextStyle style;
    style.size = 40;
    RectF box{0, 0, 300, 1000};
    TextLayout latin = text().Layout("the quick brown fox jumps over the lazy dog", style, box);
    ASSERT_GT(latin.lines.size(), 1u);
    for (const TextLayout::Line& line : latin.lines) {
        EXPECT_LE(line.rect.w, box.w);
        // begin and end are byte offsets into the layout's own text, with end exclusive. The space
        // at a break belongs to neither line, and front() and back() need each line to hold at
        // least one byte.
        std::string_view part =
            std::string_view(latin.text).substr(line.begin, line.end - line.begin);
        EXPECT_NE(part.front(), ' ');
        EXPECT_NE(part.back(), ' ');
        // Whole words only: every line ends at a space or the end of the text.
        EXPECT_TRUE(line.end == latin.text.size() || latin.text[line.end] == ' ') << part;
    }
    TextLayout chinese = text().Layout("请先同意隐私协议条款，然后登录游戏。", style, box);
    ASSERT_GT(chinese.lines.size(), 1u);
    for (size_t i = 1; i < chinese.lines.size(); ++i) {
        EXPECT_GT(chinese.lines[i].rect.y, chinese.lines[i - 1].rect.y);
        // No line starts with closing punctuation.
        std::string_view rest = std::string_view(chinese.text).substr(chinese.lines[i].begin);
        EXPECT_NE(rest.substr(0, 3), "，");
        EXPECT_NE(rest.substr(0, 3), "。");
    }
    style.wrap = false;
    EXPECT_EQ(text().Layout("one line\nand another", style, box).lines.size(), 2u);
}

TEST_F(TextRendererTest, SpanRectsLocateALinkInsideTheText) {
    TextStyle style;
    style.size = 40;
    std::string s = "阅读并同意《用户协议》和《隐私政策》";
    // Spans are byte ranges, not character counts. Twelve three-byte characters come before the
    // link and it has six itself, so b is 36 and e is 54, one past its last byte.
    size_t b = s.find("《隐私政策》"), e = b + std::string("《隐私政策》").size();
    TextLayout one = text().Layout(s, style, {0, 0, 2000, 200});
    auto rects = text().SpanRects(one, b, e);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_NEAR(rects[0].x + rects[0].w, one.bounds.x + one.bounds.w, 0.5f);
    EXPECT_NEAR(rects[0].w, text().MeasureText("《隐私政策》", 40).x, 3);
    // Wrapped across two lines, the span gives one rectangle per line.
    TextLayout wrapped = text().Layout(s, style, {0, 0, one.bounds.w - rects[0].w * 0.5f, 400});
    // The box lacks half the link's width, so the break falls inside the link. If each of the 18
    // characters took 40 units, the text would be 720 wide, the link 240 and the box 600: 15
    // characters fit and three of the link's six move down.
    ASSERT_EQ(wrapped.lines.size(), 2u);
    EXPECT_EQ(text().SpanRects(wrapped, b, e).size(), 2u);
    EXPECT_TRUE(text().SpanRects(wrapped, e, e).empty());
}

TEST_F(TextRendererTest, EachDistinctLineIsRenderedOnce) {
    TextStyle style;
    for (int frame = 0; frame < 3; ++frame) {
        renderer->BeginFrame(kBackground);
        text().Draw(*renderer, "余额 12.5", style, {0, 0, 1000, 100}, Color::White());
        text().Draw(*renderer, "余额 12.5", style, {0, 200, 1000, 100}, Color::Rgba8(255, 0, 0));
        renderer->EndFrame();
    }
    // Six draws over three frames share one rendered line, so neither position nor colour may be
    // part of what tells cached lines apart.
    EXPECT_EQ(text().LinesRenderedTotal(), 1);
    text().SetCacheCapacity(4, 1u << 24);
    for (int i = 0; i < 20; ++i) {
        renderer->BeginFrame(kBackground);
        text().Draw(*renderer, "第 " + std::to_string(i) + "关", style, {0, 0, 1000, 100},
                    Color::White());
        renderer->EndFrame();
    }
    EXPECT_LE(text().CachedLines(), 4u);
}

// Layout's widths are what the drawn lines cover, whatever the script; glyphs the font lacks
// (an emoji, a cut UTF-8 sequence) still take their room.
TEST_F(TextRendererTest, DrawnInkSpansTheMeasuredWidthInEveryScript) {
    struct Case {
        const char* name;
        std::string text;
        std::string known;  // the part the font has glyphs for
    };
    const Case cases[] = {
        {"latin", "Invite friends, earn 12.50", "Invite friends, earn 12.50"},
        {"chinese", "邀请好友赚现金", "邀请好友赚现金"},
        {"mixed", "邀请 3 位好友 Invite", "邀请 3 位好友 Invite"},
        {"emoji and a cut sequence", "奖励\U0001F381\xE4\xB8", "奖励"},
    };
    TextStyle style;
    style.size = 60;
    style.wrap = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer->BeginFrame(kBackground);
        TextLayout layout = text().Layout(c.text, style, {100, 400, 0, 100});
        ASSERT_EQ(layout.lines.size(), 1u);
        EXPECT_FLOAT_EQ(layout.bounds.w, text().MeasureText(c.text, style.size).x);
        text().Draw(*renderer, layout, Color::White());
        PixelImage image = Finish();
        auto [inside, outside] = InkInsideOutside(image, layout.bounds);
        EXPECT_EQ(outside, 0);
        // The range starts inverted, so a frame without ink leaves x1 below x0 and the assertion
        // after the loops stops the test.
        int x0 = image.width, x1 = -1;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                if (!Near(image.At(x, y), kBackground, 30)) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                }
            }
        }
        ASSERT_GE(x1, x0);
        // Subtracting two mapped points cancels the transform's shift and leaves its scale: if 0
        // maps to 20 and 1 to 20.5, a canvas unit is half a pixel.
        const float pixelsPerUnit =
            device->CanvasToPixels().Apply({1, 0}).x - device->CanvasToPixels().Apply({0, 0}).x;
        const float knownWidth = text().MeasureText(c.known, style.size).x;
        EXPECT_GT(float(x1 - x0 + 1), 0.85f * knownWidth * pixelsPerUnit);
        if (c.known != c.text) {
            EXPECT_GT(layout.bounds.w, knownWidth + style.size * 0.5f);
        }
    }
}

// Greedy wrapping: every line but the last is as long as fits, so the next word (or CJK
// character) would have overflowed it.
TEST_F(TextRendererTest, EachWrappedLineTakesAllThatFits) {
    TextStyle style;
    style.size = 40;
    for (const std::string s : {"every day a new mission brings cash and friends to play with",
                                "今天的任务是邀请三位好友一起来玩这个游戏吧"}) {
        SCOPED_TRACE(s);
        const RectF box{0, 0, 330, 1000};
        TextLayout layout = text().Layout(s, style, box);
        ASSERT_GT(layout.lines.size(), 2u);
        for (size_t i = 0; i + 1 < layout.lines.size(); ++i) {
            const size_t next = layout.lines[i + 1].begin;
            // Finds where the next word ends; at the last word find returns npos, which min()
            // below cuts to the text's length. If the second line began with "new" at byte 12,
            // nextEnd would be 15 and longer would be "every day a new". The offsets are applied
            // to s, which counts on Layout keeping the text byte for byte.
            size_t nextEnd = s.find(' ', next);
            if (static_cast<unsigned char>(s[next]) >= 0x80)
                nextEnd = next + 3;  // one CJK character
            const std::string longer = s.substr(
                layout.lines[i].begin, std::min(nextEnd, s.size()) - layout.lines[i].begin);
            EXPECT_LE(layout.lines[i].rect.w, box.w);
            EXPECT_GT(text().MeasureText(longer, style.size).x, box.w) << longer;
        }
    }
}

// A glyph is loaded and rasterised once per pixel size, however many lines use it and whether
// they were measured, laid out or drawn.
TEST_F(TextRendererTest, EachGlyphIsLoadedOncePerSize) {
    TextStyle style;
    style.size = 40;
    renderer->BeginFrame(kBackground);
    text().Draw(*renderer, "好好 好好", style, {0, 0, 1000, 100}, Color::White());
    // Two glyphs, the character and the space, though the string has five characters.
    EXPECT_EQ(text().GlyphsLoaded(), 2);
    text().MeasureText("好 好", style.size);
    text().Draw(*renderer, "好 好好", style, {0, 200, 1000, 100}, Color::White());
    EXPECT_EQ(text().GlyphsLoaded(), 2);
    style.size = 64;
    text().Draw(*renderer, "好好", style, {0, 400, 1000, 100}, Color::White());
    // Only the character is loaded at the new size, as this string has no space: 2 + 1 = 3.
    EXPECT_EQ(text().GlyphsLoaded(), 3);
    renderer->EndFrame();
    EXPECT_EQ(text().LinesRenderedTotal(), 3);
}

TEST_F(TextRendererTest, TextInAWorldPassReadsUpright) {
    Camera2D camera;
    renderer->BeginFrame(kBackground);
    renderer->BeginWorld(camera);
    TextStyle style;
    style.size = 0.8f;  // world units
    // Layout's y runs down from the box's top while world y runs up, so a line at rect.y = 1 with
    // height 1 appears between world y = -1 and -2. The calls to inkRows negate the layout values
    // for this reason.
    TextLayout layout = text().Layout("第一\n第二", style, {-2, 0, 4, 2});
    ASSERT_EQ(layout.lines.size(), 2u);
    text().Draw(*renderer, layout, Color::White());
    PixelImage image = Finish();
    // The first line sits just below y = 0, the second below it.
    auto inkRows = [&](float worldTop, float worldBottom) {
        int ink = 0;
        for (float y = worldBottom; y < worldTop; y += 0.02f) {
            for (float x = -2; x < 2; x += 0.02f)
                ink += !Near(AtWorld(image, camera, {x, y}), kBackground, 30);
        }
        return ink;
    };
    EXPECT_GT(inkRows(0, -layout.lines[0].rect.h), 50);
    EXPECT_GT(inkRows(-layout.lines[1].rect.y, -layout.lines[1].rect.y - layout.lines[1].rect.h),
              50);
    // Text drawn upside down would rise above y = 0 and leave ink in this band.
    EXPECT_EQ(inkRows(2, 0.05f), 0);
}

using TextRendererFontTest = RenderFixture;

TEST_F(TextRendererFontTest, MissingFontLogsOnceAndDrawsNothing) {
    // The capture has to exist before the bad path is set, or an error logged on the way would be
    // missed.
    LogCapture log;
    renderer->Text().SetFontPath("no/such/font.ttf");
    renderer->BeginFrame(kBackground);
    TextStyle style;
    TextLayout layout = renderer->Text().Layout("第 1关", style, {0, 0, 500, 100});
    EXPECT_TRUE(layout.lines.empty());
    renderer->Text().Draw(*renderer, "第 1关", style, {0, 0, 500, 100}, Color::White());
    EXPECT_EQ(renderer->Text().MeasureText("abc", 40).x, 0);
    renderer->EndFrame();
    EXPECT_FALSE(renderer->Text().Available());
    int errors = 0;
    for (const auto& line : log.Lines())
        errors += line.level == LogLevel::Error;
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(log.ContainsSubstring("no/such/font.ttf"));
    PixelImage image;
    ASSERT_TRUE(device->ReadPixels(image));
    for (int y = 0; y < image.height; y += 7) {
        for (int x = 0; x < image.width; x += 7)
            ASSERT_TRUE(Near(image.At(x, y), kBackground));
    }
}

// Every size is a face of the one mapped file: no descriptor stays open per size, and the
// file is mapped once however many sizes and renderers use it.
TEST_F(TextRendererTest, TheFontFileIsOpenedOnceForEverySize) {
    TextStyle style;
    for (float size : {24.0f, 40.0f, 64.0f}) {
        style.size = size;
        ASSERT_FALSE(text().Layout("关卡 8", style, {0, 0, 800, 200}).lines.empty());
    }
    TextRenderer second(*device);
    style.size = 52;
    ASSERT_FALSE(second.Layout("继续", style, {0, 0, 800, 200}).lines.empty());

    const std::filesystem::path font = std::filesystem::canonical(text().FontPath());
    int descriptors = 0;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        descriptors += std::filesystem::read_symlink(fd.path(), ec) == font;
    }
    EXPECT_EQ(descriptors, 0);
    std::ifstream maps("/proc/self/maps");
    std::set<std::string> mappings;  // by address range
    for (std::string line; std::getline(maps, line);) {
        // The path is the last column, so the line is compared by its ending. The length test
        // comes first because the unsigned subtraction would wrap around on a shorter line.
        if (line.size() > font.string().size() &&
            line.compare(line.size() - font.string().size(), std::string::npos, font.string()) ==
                0) {
            // The text up to the first space is the address range, so a second mapping of the same
            // file would add a second entry.
            mappings.insert(line.substr(0, line.find(' ')));
        }
    }
    EXPECT_EQ(mappings.size(), 1u);
}

}  // namespace
}  // namespace Engine::Testing
