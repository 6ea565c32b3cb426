/*
 * Feeds script text to TapScript::Parse and checks the two lists it yields: commands ordered by
 * frame, and errors for the lines it could not use. A bad line is reported and skipped, and
 * parsing goes on after it.
 */
#include <gtest/gtest.h>

#include "app/TapScript.h"

using Torvik::TapCommand;
using Torvik::TapScript;

TEST(TapScript, ParsesCommandsInFrameOrderAndReportsBadLines) {
    const TapScript s = TapScript::Parse(
        "# menu\n"
        "at 30 tap 540 1600\n"
        "at 10 tapworld -1.5 2\r\n"
        "\n"
        "at 40 shot out/menu.png\n"
        "at 41 tap 540\n"
        "at x tap 1 2\n"
        "at 45 jump\n"
        "at 60 quit\n");
    // Frames 10, 30, 40 and 60 remain, so the first command is the tapworld written after the tap.
    ASSERT_EQ(s.Commands().size(), 4u);
    EXPECT_EQ(s.Commands()[0].kind, TapCommand::TapWorld);
    EXPECT_FLOAT_EQ(s.Commands()[0].x, -1.5f);
    EXPECT_EQ(s.Commands()[1].frame, 30);
    EXPECT_EQ(s.Commands()[2].file, "out/menu.png");
    EXPECT_EQ(s.LastFrame(), 60);
    EXPECT_EQ(s.At(30).size(), 1u);
    const std::vector<std::string>& errors = s.errors();
    ASSERT_EQ(errors.size(), 3u);
    // Line numbers start at 1 and count comments and blank lines too.
    EXPECT_EQ(errors[0].rfind("line 6:", 0), 0u) << errors[0];
    EXPECT_EQ(errors[1].rfind("line 7:", 0), 0u) << errors[1];
    EXPECT_NE(errors[2].find("unknown command \"jump\""), std::string::npos) << errors[2];
}

TEST(TapScript, TypeTakesTheRestOfTheLineWithItsBlanks) {
    const TapScript s = TapScript::Parse(
        "at 5 type player_01\n"
        "at 6  type  密码 one two\n"
        "at 7 type\n");
    ASSERT_EQ(s.Commands().size(), 2u);
    EXPECT_EQ(s.Commands()[0].kind, TapCommand::Type);
    EXPECT_EQ(s.Commands()[0].file, "player_01");
    // One blank after "type" separates; the second belongs to the text.
    EXPECT_EQ(s.Commands()[1].file, " 密码 one two");
    const std::vector<std::string>& errors = s.errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("line 3:", 0), 0u) << errors[0];
}
