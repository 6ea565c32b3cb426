#include <gtest/gtest.h>

#include <string>

#include "platform/log/PrintableText.h"

namespace {

TEST(PrintableText, KeepsTextAndReplacesWhatIsNot) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string bytes;
        std::size_t limit;
        std::string text;
    } cases[] = {
        {"plain ascii\n\ttab", 100, "plain ascii\n\ttab"},
        {"头像", 100, "头像"},
        {std::string("\x89PNG\r\n\x1A\n", 8), 100, r + "PNG\r\n" + r + "\n"},
        {"a\xC3", 100, "a" + r},          // a sequence cut off by the end
        {"\xE4\xB8x", 100, r + r + "x"},  // a sequence broken in the middle
        {std::string("a\0b", 3), 100, "a" + r + "b"},
        {"abcdef", 3, "abc..."},
        {"头", 2, r + r + "..."},  // the limit cuts a character: never half of one
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Engine::PrintableText(c.bytes, c.limit), c.text) << c.bytes;
    }
}

}  // namespace
