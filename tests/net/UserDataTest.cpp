// The user record: observable fields, empty before a login, filled in order without secrets.
#include <gtest/gtest.h>

#include "NetFixture.h"
#include "net/wire/UserJsonData.h"

namespace NetTest {
namespace {

using Torvik::UserData;

TEST(UserDataTest, StartsEmptyAndNotifiesOnlyOnChange) {
    // UserData's fields are static and outlive each test, so whatever an earlier test left is
    // cleared before the empty state is checked.
    ClearUserData();
    EXPECT_EQ(UserData::id.Value(), 0);
    EXPECT_FALSE(UserData::nickname.Value().has_value());
    UserData::balance = 12.5f;
    std::vector<float> seen;
    auto token = UserData::balance.AddListener([&](float b) { seen.push_back(b); });
    UserData::balance = 12.5f;
    EXPECT_TRUE(seen.empty());
    UserData::balance = 7.5f;
    EXPECT_EQ(seen, std::vector<float>{7.5f});
    // The listener writes to the local seen, so it has to go before seen is destroyed while the
    // field lives on.
    UserData::balance.RemoveListener(token);
}

TEST(UserDataTest, CopyKeepsNoPasswordNorProxyFlagAndNotifiesChangedFields) {
    ClearUserData();
    Torvik::UserJsonData r;
    r.accountState = "normal";
    r.balance = 3;
    r.id = 42;
    r.nickname = "游客42";
    // Password and proxy flag are given values here, so finding them empty after the copy shows
    // that CopyFrom skips them, not that the record lacked them.
    r.password = "hash-or-secret";
    r.proxyFlag = std::string("1");
    r.unionid = "dev";
    int balanceCalls = 0;
    UserData::balance.AddListener([&](float) { ++balanceCalls; });
    UserData::CopyFrom(r);
    EXPECT_EQ(UserData::TextOf(UserData::nickname), "游客42");
    EXPECT_EQ(UserData::id.Value(), 42);
    EXPECT_EQ(UserData::TextOf(UserData::unionid), "dev");
    EXPECT_FALSE(UserData::password.Value().has_value());
    EXPECT_FALSE(UserData::proxyFlag.Value().has_value());
    EXPECT_EQ(balanceCalls, 1);
    UserData::CopyFrom(r);  // the same balance again: no call
    EXPECT_EQ(balanceCalls, 1);
    // Going from 3 to 4 is a change, so the count moves from 1 to 2.
    r.balance = 4;
    UserData::CopyFrom(r);
    EXPECT_EQ(balanceCalls, 2);
    EXPECT_EQ(UserData::Describe().find("hash-or-secret"), std::string::npos);
    ClearUserData();
}

}  // namespace
}  // namespace NetTest
