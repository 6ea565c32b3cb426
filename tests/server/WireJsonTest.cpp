/*
 * Checks how records and JSON text are turned into each other: reading members by name into typed
 * fields, writing them back in a fixed order, and masking passwords in text. Reading is forgiving
 * about single members but strict about the text as a whole. Writing has two paths, one through a
 * JSON tree and one straight to text, and the tree's output is the measure for the other.
 */
#include <gtest/gtest.h>

#include "net/wire/ADPleasement.h"
#include "net/wire/LoginReplyData.h"
#include "net/wire/UserJsonData.h"
#include "net/wire/WebSocketReceiveData.h"
#include "net/wire/WebSocketSendData.h"
#include "net/wire/WireJson.h"
#include "net/wire/WireRequests.h"
#include "net/wire/WithdrawalRecord.h"

using Torvik::Wire::Json;

TEST(WireJson, ReadsByNameAndToleratesEverythingElse) {
    auto user = Torvik::Wire::ParseRecord<Torvik::UserJsonData>(R"({
        "nickname": "小明", "balance": 12.5, "id": 9000000000, "unknown": [1, 2],
        "loginType": "2", "activateFlag": 3.5, "isDeleted": 99999999999, "avatar": null,
        "sex": 1, "accountState": "normal"})");
    ASSERT_TRUE(user);
    EXPECT_EQ(user->nickname, "小明");
    EXPECT_FLOAT_EQ(user->balance, 12.5f);
    EXPECT_EQ(user->id, 9000000000);  // above 32 bits, kept whole
    EXPECT_EQ(user->accountState, "normal");
    // Wrong type or out of range: treated as missing, the default stays.
    EXPECT_EQ(user->loginType, 0);
    EXPECT_EQ(user->activateFlag, 0);
    EXPECT_EQ(user->isDeleted, 0);
    EXPECT_EQ(user->avatar, "");
    EXPECT_EQ(user->sex, "");
    EXPECT_EQ(user->unionid, "");  // missing
}

TEST(WireJson, TextThatIsNotAnObjectGivesNothing) {
    // The last text is a complete object with one brace too many, so anything after the object
    // refuses the whole text.
    for (const char* text : {"", "{", "[1,2]", "\"x\"", "nul", "{\"a\":1}}"}) {
        EXPECT_FALSE(Torvik::Wire::ParseRecord<Torvik::UserJsonData>(text)) << text;
    }
    // A value that is not an object reads as all defaults.
    EXPECT_EQ(Torvik::Wire::ReadRecord<Torvik::AdReportData>(Json("text")).foreignId, 0);
}

TEST(WireJson, EnvelopesKeepOrderAndNullData) {
    Torvik::WebSocketSendData request;
    request.code = 1302;
    // Data that was never set is written as null, and the empty token is written too, rather than
    // either being left out.
    EXPECT_EQ(Torvik::Wire::DumpJson(request.ToJson()), R"({"code":1302,"token":"","data":null})");

    auto reply = Torvik::Wire::ParseRecord<Torvik::WebSocketReceiveData<Torvik::ADPleasement>>(
        R"({"code":1601,"status":200,"desc":"成功","data":{"id":5000000000,"position":3}})");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->data.id, 5000000000);
    EXPECT_EQ(reply->data.position, 3);

    Json placement = Torvik::Wire::WriteRecord(Torvik::ADPleasement{});
    std::vector<std::string> names;
    for (auto& [name, value] : placement.items()) {
        names.push_back(name);
    }
    // The order is part of the check: two alphabetical runs, the second starting at "createBy",
    // not one sorted list.
    EXPECT_EQ(names, (std::vector<std::string>{"advId", "advertisingSpace", "appid", "delay", "id",
                                               "introduction", "maxNum", "position", "title",
                                               "createBy", "createTime", "isDeleted", "sort",
                                               "updateBy", "updateTime"}));
}

TEST(WireJson, FloatsGoOutShort) {
    Torvik::UserJsonData user;
    user.balance = 0.3f;
    // Widened to a double, 0.3f would print as 0.30000001192092896. The writer has to give the
    // shortest text that still means the same float.
    EXPECT_EQ(Torvik::Wire::WriteRecord(user)["balance"].dump(), "0.3");
}

// Replies are written straight to text; the tree's text is what they must be.
TEST(WireJson, RecordsWrittenStraightToTextMatchTheTree) {
    using Torvik::Wire::DumpJson;
    using Torvik::Wire::DumpRecord;
    using Torvik::Wire::WriteRecord;
    const std::string texts[] = {
        "",
        "游客123",
        "emoji \xF0\x9F\x98\x80 and \xC2\xA9",
        "quote \" backslash \\ slash / del \x7F",
        std::string("controls \b\f\n\r\t \x01\x1F and nul \0 end", 31),
        "broken \xE6\xB8 utf-8",
        // One fault each: any of them sends the whole text to the tree's writer.
        "overlong \xC0\xAF",
        "overlong \xE0\x80\xAF",
        "surrogate \xED\xA0\x80",
        "past U+10FFFF \xF4\x90\x80\x80",
        "no such lead \xF5\x80\x80\x80",
        "lone continuation \x80",
        "lead at the end \xE6",
    };
    // Zero, a short fraction, a negative, a very small and a very large value, and 2 to the power
    // of 24, so that plain and exponent forms are both compared.
    const float amounts[] = {0, 0.3f, -1.5f, 99.5f, 1e-7f, 3.4e38f, 16777216.0f};
    for (size_t i = 0; i < std::size(texts); ++i) {
        SCOPED_TRACE(i);
        Torvik::WebSocketReceiveData<Torvik::LoginReplyData> login;
        login.code = 1201;
        login.status = i % 2 ? -1 : 200;
        // The shifts by 1, 3 and 5 wrap around, so in 13 rounds every text passes through every
        // one of these fields, next to different neighbours.
        login.desc = texts[(i + 1) % std::size(texts)];
        login.data.user.nickname = texts[i];
        login.data.user.unionid = texts[(i + 3) % std::size(texts)];
        login.data.user.balance = amounts[i % std::size(amounts)];
        login.data.user.id = i % 2 ? INT64_MAX : INT64_MIN;
        login.data.user.parentId = i % 2 ? INT32_MIN : INT32_MAX;
        login.data.sessionToken = texts[(i + 5) % std::size(texts)];
        EXPECT_EQ(DumpRecord(login), DumpJson(WriteRecord(login)));

        Torvik::WebSocketReceiveData<std::vector<Torvik::WithdrawalRecord>> history;
        // Lists of 0, 1 and 2 entries in turn, so the empty list and the comma between entries are
        // both covered.
        history.data.resize(i % 3);
        for (Torvik::WithdrawalRecord& w : history.data) {
            w.requestId = texts[i];
            w.amount = amounts[(i + 2) % std::size(amounts)];
        }
        EXPECT_EQ(DumpRecord(history), DumpJson(WriteRecord(history)));

        Torvik::WebSocketReceiveData<Json> raw;
        // Here the data is itself a tree with nested values, placed inside a record that is
        // written straight to text.
        raw.data = Json::parse(R"({"a":[1,2.5,null,true],"b":{"c":"\u00e9"}})");
        raw.desc = texts[i];
        EXPECT_EQ(DumpRecord(raw), DumpJson(WriteRecord(raw)));
    }
}

TEST(WireJson, MasksPasswordsInAnyText) {
    struct Case {
        const char* text;
        const char* masked;
    };
    const Case cases[] = {
        {R"({"loginName":"bob","password":"s3cr\"et"})", R"({"loginName":"bob","password":"***"})"},
        {"{\n  \"password\" : \"abc\",\n  \"confirmPassword\": \"abc\"\n}",
         "{\n  \"password\" : \"***\",\n  \"confirmPassword\": \"***\"\n}"},
        // Not valid JSON: cut short inside the value.
        {R"({"password":"abc)", R"({"password":"***")"},
        // JSON carried inside a string.
        {R"({"text":"{\"password\":\"abc\"}"})", R"({"text":"{\"password\":\"***\"}"})"},
        // A number, and the word as a value rather than a key.
        {R"({"password":123456,"desc":"password"})", R"({"password":"***","desc":"password"})"},
        {"no secrets here", "no secrets here"},
        // The member as parsed, whatever its spelling.
        {R"({"pass\u0077ord":"abc"})", R"({"password":"***"})"},
        {R"({"data":{"confirmPass\u0077ord":["x"],"n":"\u00e9"}})",
         R"({"data":{"confirmPassword":"***","n":"é"}})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Torvik::Wire::MaskSecrets(c.text), c.masked) << c.text;
    }
}
