/*
 * Holds JsonReader to nlohmann's parser as the reference: a shared helper feeds one text to both
 * and demands the same verdict, the same value and, on refusal, an error that gives a byte
 * position. Hand-picked edge cases, texts with NUL bytes and the shipped scene and prefab files
 * all pass through that helper. The nesting limit is tested directly, with a limit of 3 passed in.
 */
#include "platform/json/JsonReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace {

using nlohmann::json;

// The reader's value against nlohmann's: both refuse, or both give the same value and types
// (the dump tells 1 from 1.0 and -0.0 from 0.0).
void ExpectAsNlohmann(const std::string& text) {
    json mine;
    std::string error;
    const bool read = Engine::JsonReader::Read(text, mine, error);
    // The last argument turns exceptions off, so a text nlohmann refuses comes back as a discarded
    // value instead of throwing.
    const json theirs = json::parse(text, nullptr, false);
    ASSERT_EQ(read, !theirs.is_discarded()) << text << "\n" << error;
    if (read) {
        EXPECT_EQ(mine.dump(), theirs.dump()) << text;
        // The dump can't show this difference: 5 prints alike whether stored as signed or
        // unsigned. Only the outermost type is compared.
        EXPECT_EQ(mine.type(), theirs.type()) << text;
    } else {
        EXPECT_NE(error.find("at byte"), std::string::npos) << error;
    }
}

TEST(JsonReader, ReadsAndRefusesWhatNlohmannDoes) {
    const char* const cases[] = {
        // values and numbers
        "{}",
        "[]",
        " \t\r\n[1, -1, 0, -0, 1.5, -0.0, 1e3, 1E-3, 2.5e+2]\n",
        "true",
        "null",
        "18446744073709551615",
        "18446744073709551616",
        "-9223372036854775808",
        "-9223372036854775809",
        "1e-400",
        "1e400",
        "-1e400",
        "01",
        "1.",
        ".5",
        "-",
        "+1",
        "1e",
        "1e+",
        "0x10",
        "-a",
        "Infinity",
        "NaN",
        "tru",
        "nul",
        "falsey",
        // strings, escapes and UTF-8
        R"("a\"b\\c\/d\b\f\n\r\t")",
        R"("\u0041\u00e9\u4e2d\ud83d\ude00")",
        R"("\u0000")",
        R"("\ud83d")",
        R"("\ude00")",
        R"("\ud83dx")",
        R"("\ud83d\u0041")",
        R"("\u12")",
        R"("\u12G4")",
        R"("\u-123")",
        R"("\x")",
        "\"tab\there\"",
        "\"unterminated",
        "\"\xE4\xB8\xAD\xE6\x96\x87\"",
        "\"\xC3\"",
        "\"\xC0\xAF\"",
        "\"\xED\xA0\x80\"",
        "\"\xF4\x90\x80\x80\"",
        "\"\xF0\x9F\x98\x80\"",
        "\"\xE0\x9F\xBF\"",
        "\"\x80\"",
        "\"\x7F\"",
        "\xEF\xBB\xBF{\"bom\": 1}",
        // structure
        R"({"a": 1, "a": 2})",
        R"({"b": [1, {"c": null}], "a": {}})",
        R"({"a" 1})",
        R"({"a": 1,})",
        "[1, 2,]",
        "[1 2]",
        "{1: 2}",
        "[",
        "{",
        "[1]]",
        "[1] x",
        "",
        "   ",
        R"({"a": [}]})",
    };
    for (const char* text : cases) {
        ExpectAsNlohmann(text);
    }
    // A NUL byte is where nlohmann's text ends.
    using namespace std::string_view_literals;
    // The sv suffix keeps the length, so the bytes after each NUL reach the parser; a plain const
    // char* would stop there.
    for (std::string_view text : {"7\0 junk"sv, "[1\0]"sv, "\0"sv, "\"a\0\""sv, " \0"sv}) {
        ExpectAsNlohmann(std::string(text));
    }
}

TEST(JsonReader, EveryShippedSceneAndPanelReadsAsNlohmannReadsIt) {
    namespace fs = std::filesystem;
    const fs::path root = TORVIK_CONTENT_DIR;
    int files = 0;
    for (const fs::path& dir : {root / "scenes", root / "resources" / "Prefabs"}) {
        for (const auto& entry : fs::directory_iterator(dir)) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            ExpectAsNlohmann(text.str());
            ++files;
        }
    }
    // Without this count, empty directories would let the test pass with nothing compared.
    EXPECT_GE(files, 10);
}

TEST(JsonReader, NestingBeyondTheLimitIsRefused) {
    json out;
    std::string error;
    // Three arrays fit a limit of 3 and a fourth is refused.
    EXPECT_TRUE(Engine::JsonReader::Read("[[[1]]]", out, error, 3));
    EXPECT_FALSE(Engine::JsonReader::Read("[[[[1]]]]", out, error, 3));
    EXPECT_NE(error.find("nested too deep"), std::string::npos) << error;
    // Objects count like arrays: the outer one, a, b and the empty c make four levels.
    EXPECT_FALSE(Engine::JsonReader::Read(R"({"a": {"b": {"c": {}}}})", out, error, 3));
}

}  // namespace
