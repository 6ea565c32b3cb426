/*
 * Tests the mapping between C++ records and JSON text in both directions, plus the shape check
 * made on raw text. Two sample records list their members through JsonFields, and the tests write
 * them, read them back and compare. Reading is lenient inside a record, where an unusable member
 * leaves the default in place, but strict about the text as a whole, where a failure leaves the
 * target untouched.
 */
#include "platform/json/Json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Json = Engine::Json;

namespace {

enum class Shade : int32_t { Light = 0, Dark = 1, Deep = 2 };

struct Inner {
    int a = 1;
    std::string s = "x";
    bool operator==(const Inner&) const = default;
    // Pairs each JSON key with a member pointer; the order here is the order in the written text.
    static constexpr auto JsonFields() {
        return std::make_tuple(Json::Field("a", &Inner::a), Json::Field("s", &Inner::s));
    }
};

// The default values matter: the reading tests expect them back wherever the JSON gives nothing
// usable, and the writing test spells several out.
struct Sample {
    int i = 7;
    int64_t big = 1;
    float f = 0.5f;
    double d = 2.5;
    bool b = true;
    std::string s = "def";
    Shade shade = Shade::Dark;
    Inner inner;
    std::vector<int> list{1, 2};
    std::optional<std::string> note;
    std::vector<Inner> inners;

    bool operator==(const Sample&) const = default;
    static constexpr auto JsonFields() {
        using Json::Field;
        return std::make_tuple(Field("i", &Sample::i), Field("big", &Sample::big),
                               Field("f", &Sample::f), Field("d", &Sample::d),
                               Field("b", &Sample::b), Field("s", &Sample::s),
                               Field("shade", &Sample::shade), Field("inner", &Sample::inner),
                               Field("list", &Sample::list), Field("note", &Sample::note),
                               Field("inners", &Sample::inners));
    }
};

}  // namespace

TEST(JsonWrite, LayoutOrderNullsAndNumbers) {
    Sample v;
    v.f = 0.0f;
    v.d = 1e20;
    v.big = 5000000000;
    v.inners = {Inner{3, "q\"uote"}};
    // The optional note is empty here and leaves no trace in the text, not even a null.
    EXPECT_EQ(Json::Write(v),
              "{\n"
              "  \"i\": 7,\n"
              "  \"big\": 5000000000,\n"
              "  \"f\": 0.0,\n"
              "  \"d\": 1.0e+20,\n"
              "  \"b\": true,\n"
              "  \"s\": \"def\",\n"
              "  \"shade\": 1,\n"
              "  \"inner\": {\n"
              "    \"a\": 1,\n"
              "    \"s\": \"x\"\n"
              "  },\n"
              "  \"list\": [\n"
              "    1,\n"
              "    2\n"
              "  ],\n"
              "  \"inners\": [\n"
              "    {\n"
              "      \"a\": 3,\n"
              "      \"s\": \"q\\\"uote\"\n"
              "    }\n"
              "  ]\n"
              "}");
    v.note = "here";
    v.list.clear();
    // Once set, note appears at its place after list, and an empty list stays on one line.
    EXPECT_NE(Json::Write(v).find("  \"list\": [],\n  \"note\": \"here\",\n"), std::string::npos);
    EXPECT_TRUE(
        Json::Write(v, -1).starts_with("{\"i\":7,\"big\":5000000000,\"f\":0.0,\"d\":1.0e+20,"))
        << Json::Write(v, -1);
}

TEST(JsonWrite, FloatsKeepADecimalPointWithoutNoise) {
    struct Case {
        double value;
        bool asFloat;
        const char* text;
    };
    const Case cases[] = {
        {0.0, true, "0.0"},
        {1.5, true, "1.5"},
        {0.1, true, "0.1"},
        {-2.0, true, "-2.0"},
        {100.0, false, "100.0"},
        {1000000.0, true, "1000000.0"},
        {123456.789, true, "123456.79"},
        {0.1, false, "0.1"},
        {1e-7, false, "1.0e-07"},
        {2.5e-6, false, "2.5e-06"},
        {1e20, false, "1.0e+20"},
        {0.00001, false, "0.00001"},
    };
    for (const Case& c : cases) {
        // A float must go in as a float: its shortest text is 123456.79, while the double
        // 123456.789 needs more digits.
        Json::Value v =
            c.asFloat ? Json::ToValue(static_cast<float>(c.value)) : Json::ToValue(c.value);
        EXPECT_EQ(Json::Dump(v), c.text) << c.value;
        double back = 0;
        ASSERT_TRUE(Json::Read(Json::Dump(v), back));
        // Float cases are compared after narrowing, since 123456.79 and 123456.789 are different
        // doubles but the same float.
        EXPECT_EQ(c.asFloat ? static_cast<double>(static_cast<float>(back)) : back,
                  c.asFloat ? static_cast<double>(static_cast<float>(c.value)) : c.value);
    }
}

TEST(JsonWrite, MatchesNlohmannPrettyPrinterWithoutFloats) {
    // Floats are left out because the layouts differ there: nlohmann writes 1e+20 where this
    // writer gives 1.0e+20.
    auto v = Json::Value::parse(
        R"({"a": [1, [], {}, {"b": null, "c": [true, false]}], "名字": "玩家\n", "e": -3})");
    EXPECT_EQ(Json::Dump(v), v.dump(2));
    EXPECT_EQ(Json::Dump(v, -1), v.dump());
}

TEST(JsonRead, RoundTripAndRobustness) {
    Sample written;
    written.i = -4;
    written.f = 3.25f;
    written.note = "n";
    written.inners = {Inner{5, "y"}, Inner{}};
    Sample back;
    ASSERT_TRUE(Json::Read(Json::Write(written), back));
    EXPECT_EQ(back, written);

    struct Case {
        const char* name;
        const char* text;
        std::function<void(Sample&)> expect;  // adjusts the defaults to what should result
    };
    // Lists are all or nothing: [1, "a"] leaves the default {1, 2}, and one 7 among the inners
    // drops the valid element too. A nested record instead keeps the members that fit.
    const std::vector<Case> cases = {
        {"unknown members are ignored", R"({"zzz": {"deep": [1]}, "i": 3})",
         [](Sample& s) { s.i = 3; }},
        {"missing members keep defaults", "{}", [](Sample&) {}},
        {"wrong types count as missing",
         R"({"i": "3", "big": 1.5, "f": "x", "d": true, "b": 1, "s": 5, "shade": "Dark",
             "inner": 5, "list": [1, "a"], "note": 4, "inners": {}})",
         [](Sample&) {}},
        {"null on a plain member is missing, on an optional it clears",
         R"({"i": null, "note": null})", [](Sample&) {}},
        {"integers out of range are missing", R"({"i": 3000000000, "shade": -9999999999})",
         [](Sample&) {}},
        {"a nested record takes what it can", R"({"inner": {"a": 9, "s": 3}})",
         [](Sample& s) { s.inner.a = 9; }},
        {"integers read as floats", R"({"f": 2, "d": -1})",
         [](Sample& s) {
             s.f = 2;
             s.d = -1;
         }},
        {"a bad element spoils only its list", R"({"inners": [{"a": 2}, 7], "i": 1})",
         [](Sample& s) { s.i = 1; }},
    };
    for (const Case& c : cases) {
        Sample got;
        // Preset so that a note cleared by null can be told from one never touched.
        got.note = "preset";
        const Engine::Result<> read = Json::Read(c.text, got);
        EXPECT_TRUE(read) << c.name << ": " << read.error;
        Sample want;
        // Looks for this exact spelling, one space after the colon, so a new case that clears the
        // note must write it the same way.
        want.note = std::string(c.text).find("\"note\": null") != std::string::npos
                        ? std::nullopt
                        : std::optional<std::string>("preset");
        c.expect(want);
        EXPECT_EQ(got, want) << c.name;
    }
}

TEST(JsonRead, TextThatIsNotARecordGivesFalseAndAReason) {
    std::string deep(5000, '[');
    deep += std::string(5000, ']');
    for (std::string text : {"", "{", "nul", "{\"i\": 1} trailing", "[1, 2]", "\"text\"",
                             "{\"i\": 01}", deep.c_str()}) {
        Sample s;
        s.i = 99;
        const Engine::Result<> read = Json::Read(text, s);
        EXPECT_FALSE(read) << text.substr(0, 20);
        EXPECT_FALSE(read.error.empty()) << text.substr(0, 20);
        // The case with trailing text holds a valid i of 1, yet 99 stays: nothing of a refused
        // text reaches the record.
        EXPECT_EQ(s.i, 99);
    }
}

TEST(JsonShape, OnlyStructureOutsideStringsCounts) {
    struct Case {
        const char* text;
        int depth;
        size_t members;
        bool within;
    };
    // The member limit holds for each object alone: three objects with one member each pass a
    // limit of 1. In the last case the two backslashes form one escape, so the next quote ends the
    // key and the inner object's two members count.
    const Case cases[] = {
        {R"({"a": "[[[[{{", "b": "\"{:"})", 1, 2, true},
        {R"({"a": {"b": [1]}})", 2, 9, false},
        {R"({"a": 1, "b": 2, "c": "x:y:z"})", 1, 3, true},
        {R"({"a": 1, "b": 2, "c": "x:y:z"})", 1, 2, false},
        {R"([{"a": 1}, {"b": 2}, {"c": 3}])", 2, 1, true},
        {R"({"a\\": {"b": 1, "c": 2}})", 2, 1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Engine::Json::WithinShape(c.text, c.depth, c.members), c.within) << c.text;
    }
}

TEST(JsonShape, EveryAlignmentOfALongTextCountsAlike) {
    // Escapes, quotes and brackets fall on every position of a 16-byte block in turn.
    for (size_t pad = 0; pad < 40; ++pad) {
        const std::string spaces(pad, ' ');
        // The parts shift at different rates: the first brace sits at pad, the escape run at 7 + 2
        // * pad. With pad 5 that is 17, just inside the second block.
        const std::string text = spaces + R"({"a": ")" + std::string(pad, 'x') +
                                 R"(\\\"{{{{[::::\\", "b": {"c": [1, {"d": 2}]}, "e": ":)" +
                                 spaces + R"("})";
        // The limits are exact: b, c's array and the object in it sit at levels 2, 3 and 4, and
        // the outer object has three members.
        EXPECT_TRUE(Engine::Json::WithinShape(text, 4, 3)) << text;
        EXPECT_FALSE(Engine::Json::WithinShape(text, 3, 3)) << text;
        EXPECT_FALSE(Engine::Json::WithinShape(text, 4, 2)) << text;
    }
}

TEST(JsonWrite, InvalidUtf8IsReplacedNotThrown) {
    Inner v;
    // A lone 0xFF byte is not UTF-8, and nlohmann's dump throws on it by default. The bytes EF BF
    // BD expected below are U+FFFD, the replacement character.
    v.s = "bad \xff byte";
    std::string text = Json::Write(v);
    Inner back;
    ASSERT_TRUE(Json::Read(text, back));
    EXPECT_EQ(back.s, "bad \xEF\xBF\xBD byte");
}
