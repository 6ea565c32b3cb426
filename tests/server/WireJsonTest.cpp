#include <gtest/gtest.h>

#include "net/wire/ADPleasement.h"
#include "net/wire/UserJsonData.h"
#include "net/wire/WebSocketReceiveData.h"
#include "net/wire/WebSocketSendData.h"
#include "net/wire/WireJson.h"
#include "net/wire/WireRequests.h"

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
    for (const char* text : {"", "{", "[1,2]", "\"x\"", "nul", "{\"a\":1}}"}) {
        EXPECT_FALSE(Torvik::Wire::ParseRecord<Torvik::UserJsonData>(text)) << text;
    }
    // A value that is not an object reads as all defaults.
    EXPECT_EQ(Torvik::Wire::ReadRecord<Torvik::AdReportData>(Json("text")).foreignId, 0);
}

TEST(WireJson, EnvelopesKeepOrderAndNullData) {
    Torvik::WebSocketSendData request;
    request.code = 1302;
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
    EXPECT_EQ(names, (std::vector<std::string>{"advId", "advertisingSpace", "appid", "delay", "id",
                                               "introduction", "maxNum", "position", "title",
                                               "createBy", "createTime", "isDeleted", "sort",
                                               "updateBy", "updateTime"}));
}

TEST(WireJson, FloatsGoOutShort) {
    Torvik::UserJsonData user;
    user.balance = 0.3f;
    EXPECT_EQ(Torvik::Wire::WriteRecord(user)["balance"].dump(), "0.3");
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
