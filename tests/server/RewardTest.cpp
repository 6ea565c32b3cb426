#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "ServerTestFixture.h"
#include "server/Storage.h"

using namespace TorvikTest;

namespace {

class RewardTest : public ServerTest {
protected:
    // A logged-in client and its account id.
    int64_t Login(TestClient& client, const std::string& device) {
        Json reply = client.GuestLogin(device);
        EXPECT_EQ(Status(reply), 200);
        return reply["data"].value("id", int64_t{0});
    }
    // A placement whose ad has then played to its end.
    int64_t Placement(TestClient& client, int position) {
        Json reply = client.Request(1601, {{"position", position}});
        EXPECT_EQ(Status(reply), 200);
        EXPECT_EQ(reply["data"]["position"], position);
        now += config.limits.rewardMinAgeSeconds;
        return reply["data"].value("id", int64_t{0});
    }
    static Json Report(int64_t placement, int64_t user, int rewardType = 0, int income = 0) {
        return {{"income", income},        {"loadingFlag", true},    {"source", 0},
                {"transId", ""},           {"foreignId", placement}, {"userId", user},
                {"rewardType", rewardType}};
    }
    int64_t BalanceMilli(int64_t account) {
        auto storage = TorvikServer::Storage::ForAddress(config.dbPath);
        std::string error;
        EXPECT_TRUE(storage->Open(config.dbPath, error)) << error;
        auto record = storage->FindById(account);
        return record ? record->balanceMilli : -1;
    }
    // The rewarded placements stored, read beside the server.
    int64_t PlacementRows() { return CountRows("issued_placements"); }
};

}  // namespace

TEST_F(RewardTest, AWatchedVideoIsGrantedOnceWithTheServersIncome) {
    StartServer();
    TestClient client(port);
    int64_t me = Login(client, "device-a");
    int64_t video = Placement(client, 3);

    // The income the client claims is ignored.
    Json ack = client.Request(1602, Report(video, me, 0, 1000));
    EXPECT_EQ(Code(ack), 1602);
    ASSERT_EQ(Status(ack), 200) << ack.dump();
    std::optional<Json> grant = client.ReadJson();
    ASSERT_TRUE(grant);
    EXPECT_EQ(Code(*grant), 1603);
    EXPECT_EQ(Status(*grant), 200);
    EXPECT_EQ((*grant)["data"]["income"], 0.5);
    EXPECT_EQ((*grant)["data"]["rewardType"], 0);
    EXPECT_EQ((*grant)["data"]["transId"], ack["data"]["transId"]);
    EXPECT_EQ((*grant)["data"]["transId"].get<std::string>().size(), 32u);

    Json twice = client.Request(1602, Report(video, me));
    EXPECT_NE(Status(twice), 200);

    // The next login shows the server's balance; the ledger holds the one grant.
    TestClient later(port);
    EXPECT_EQ(later.GuestLogin("device-a")["data"]["balance"], 0.5);
    server.Stop();
    EXPECT_EQ(BalanceMilli(me), 500);
    auto storage = TorvikServer::Storage::ForAddress(config.dbPath);
    std::string error;
    ASSERT_TRUE(storage->Open(config.dbPath, error));
    auto ledger = storage->Ledger(me);
    ASSERT_EQ(ledger.size(), 1u);
    EXPECT_EQ(ledger[0].placementId, video);
    EXPECT_EQ(ledger[0].deltaMilli, 500);
    EXPECT_EQ(ledger[0].transId, ack["data"]["transId"]);
}

TEST_F(RewardTest, OnlyPlacementsIssuedToThisAccountAndUnrewardedAreGranted) {
    StartServer();
    TestClient first(port), second(port);
    int64_t me = Login(first, "device-a");
    int64_t them = Login(second, "device-b");
    int64_t mine = Placement(first, 3);
    int64_t banner = Placement(first, 1);

    struct Case {
        const char* what;
        TestClient* client;
        Json report;
    };
    const Case cases[] = {
        {"never issued", &first, Report(mine + 1000, me)},
        {"issued to another account", &second, Report(mine, them)},
        {"not a rewarded video", &first, Report(banner, me)},
        {"no such reward type", &first, Report(mine, me, 42)},
        {"reward type none", &first, Report(mine, me, -1)},
    };
    for (const Case& c : cases) {
        Json reply = c.client->Request(1602, c.report);
        EXPECT_EQ(Code(reply), 1602) << c.what;
        EXPECT_EQ(Status(reply), 511) << c.what;
        EXPECT_FALSE(Desc(reply).empty()) << c.what;
    }
    // A link that dropped while the ad played reports it from its new connection, once.
    TestClient reconnected(port);
    Login(reconnected, "device-a");
    EXPECT_EQ(Status(reconnected.Request(1602, Report(mine, me, 1))), 200);
    std::optional<Json> grant = reconnected.ReadJson();
    ASSERT_TRUE(grant);
    EXPECT_EQ((*grant)["data"]["rewardType"], 1);
    EXPECT_EQ((*grant)["data"]["income"], 0.0);
    EXPECT_EQ(Status(first.Request(1602, Report(mine, me, 1))), 500);
    server.Stop();
    EXPECT_EQ(BalanceMilli(them), 0);
}

TEST_F(RewardTest, AbuseLimitsRefuseWithAReason) {
    config.limits.rewardMinAgeSeconds = 20;
    config.limits.grantsPerAccountPerDay = 2;
    StartServer();
    TestClient anonymous(port);
    // Banners and interstitials before a login; a rewarded video needs one, and none is stored.
    EXPECT_EQ(Status(anonymous.Request(1601, {{"position", 1}})), 200);
    Json refused = anonymous.Request(1601, {{"position", 3}});
    EXPECT_EQ(Status(refused), 511);
    EXPECT_FALSE(Desc(refused).empty());

    TestClient client(port);
    int64_t me = Login(client, "device-a");
    Json early = client.Request(1601, {{"position", 3}});
    int64_t id = early["data"].value("id", int64_t{0});
    now += 19;  // the ad could not have played yet
    Json tooSoon = client.Request(1602, Report(id, me));
    EXPECT_EQ(Status(tooSoon), 511);
    EXPECT_FALSE(Desc(tooSoon).empty());
    now += 1;
    EXPECT_EQ(Status(client.Request(1602, Report(id, me))), 200);
    client.ReadJson();
    EXPECT_EQ(Status(client.Request(1602, Report(Placement(client, 3), me))), 200);
    client.ReadJson();
    Json capped = client.Request(1602, Report(Placement(client, 3), me));
    EXPECT_EQ(Status(capped), 500);
    EXPECT_FALSE(Desc(capped).empty());
    server.Stop();
    EXPECT_EQ(BalanceMilli(me), 1000);
    // The player's three hand-outs are stored; the anonymous ones left no row behind.
    EXPECT_EQ(PlacementRows(), 3);
}

TEST_F(RewardTest, AFloodOfRewardedRequestsReusesTheOldestOpenPlacement) {
    config.limits.openPlacementsPerAccount = 3;
    config.limits.rewardMinAgeSeconds = 10;
    StartServer();
    TestClient client(port);
    int64_t me = Login(client, "device-a");
    std::vector<int64_t> ids;
    for (int i = 0; i < 40; ++i) {
        Json reply = client.Request(1601, {{"position", 3}});
        ASSERT_EQ(Status(reply), 200);
        ids.push_back(reply["data"].value("id", int64_t{0}));
        ++now;
    }
    // Three rows, handed out in turn, oldest first.
    EXPECT_EQ(std::set<int64_t>(ids.begin(), ids.end()).size(), 3u);
    EXPECT_EQ(ids[3], ids[0]);
    EXPECT_EQ(ids[4], ids[1]);
    // A reused placement's age starts again: the flood earns nothing early.
    EXPECT_EQ(Status(client.Request(1602, Report(ids.back(), me))), 511);
    now += 10;
    EXPECT_EQ(Status(client.Request(1602, Report(ids.back(), me))), 200);
    client.ReadJson();
    // A granted one frees its place for a new row.
    Json next = client.Request(1601, {{"position", 3}});
    EXPECT_EQ(Status(next), 200);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), next["data"].value("id", int64_t{0})), 0);
    server.Stop();
    EXPECT_EQ(PlacementRows(), 4);
}

TEST_F(RewardTest, IncomeComesFromTheConfig) {
    config.rewards = {{0, 1.25}, {2, 0.1}};
    StartServer();
    TestClient client(port);
    int64_t me = Login(client, "device-a");
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(Status(client.Request(1602, Report(Placement(client, 3), me, 0))), 200);
        EXPECT_EQ(client.ReadJson().value_or(Json())["data"]["income"], 1.25);
    }
    ASSERT_EQ(Status(client.Request(1602, Report(Placement(client, 3), me, 2))), 200);
    EXPECT_EQ(client.ReadJson().value_or(Json())["data"]["income"], 0.1);
    // A type the config leaves out earns nothing.
    EXPECT_EQ(Status(client.Request(1602, Report(Placement(client, 3), me, 1))), 511);
    server.Stop();
    EXPECT_EQ(BalanceMilli(me), 2600);
}

TEST_F(RewardTest, HelperRefillsAreGrantedByDefaultAndAddNoCash) {
    StartServer();
    TestClient client(port);
    int64_t me = Login(client, "device-a");
    for (int type = 3; type <= 7; ++type) {  // undo, bomb, screwdrivers, hint, extra hole
        ASSERT_EQ(Status(client.Request(1602, Report(Placement(client, 3), me, type))), 200)
            << type;
        std::optional<Json> grant = client.ReadJson();
        ASSERT_TRUE(grant) << type;
        EXPECT_EQ((*grant)["data"]["rewardType"], type);
        EXPECT_EQ((*grant)["data"]["income"], 0.0);
    }
    server.Stop();
    EXPECT_EQ(BalanceMilli(me), 0);
}

TEST_F(RewardTest, PlacementsCashLevelsAndMissionsComeFromTheConfig) {
    StartServer();
    TestClient client(port);
    Login(client, "device-a");
    for (int position : {0, 1, 2, 3, 4}) {
        Json reply = client.Request(1601, {{"position", position}});
        ASSERT_EQ(Status(reply), 200) << position;
        EXPECT_EQ(reply["data"]["advId"], config.PlacementFor(position)->advId);
    }
    Json none = client.Request(1601, {{"position", 9}});
    EXPECT_EQ(Status(none), 500);

    Json cash = client.Request(1302);
    ASSERT_EQ(Status(cash), 200);
    ASSERT_TRUE(cash["data"].is_array());
    ASSERT_EQ(cash["data"].size(), config.cashLevels.size());
    EXPECT_EQ(cash["data"][0]["amount"], 0.3);

    int64_t me = Login(client, "device-a");
    auto finished = [&client] {
        Json missions = client.Request(1400, nullptr);
        EXPECT_EQ(Status(missions), 200);
        std::vector<bool> done;
        for (const Json& m : missions["data"]) {
            done.push_back(m.value("isFinsh", false));
        }
        return done;
    };
    EXPECT_EQ(finished(), (std::vector<bool>{false, false, false, false}));
    ASSERT_EQ(Status(client.Request(1602, Report(Placement(client, 3), me))), 200);
    client.ReadJson();
    EXPECT_EQ(finished(), (std::vector<bool>{true, false, false, false}));
}

TEST_F(RewardTest, InvitationCarriesTheDownloadLinkAndAQrCode) {
    config.downloadLink = "https://example.com/get";
    StartServer();
    TestClient client(port);
    int64_t me = Login(client, "device-a");
    Json reply = client.Request(1500, {{"userId", me}});
    ASSERT_EQ(Status(reply), 200);
    std::string link = reply["data"]["downloadLink"];
    std::string qr = reply["data"]["qrCode"];
    EXPECT_EQ(link.rfind("https://example.com/get?invitationCode=", 0), 0u) << link;
    EXPECT_EQ(qr.rfind(server.HttpUrl() + "/qr/", 0), 0u) << qr;
}

TEST_F(RewardTest, AWithdrawalIsRecordedOnceAndListedWithItsState) {
    StartServer();
    TestClient client(port);
    int64_t me = Login(client, "device-w");
    ASSERT_EQ(Status(client.Request(1602, Report(Placement(client, 3), me))), 200);
    ASSERT_TRUE(client.ReadJson());  // the 1603 grant of 0.5

    auto withdraw = [&](const std::string& id, double amount, int64_t user) {
        return client.Request(1306, {{"userId", user}, {"requestId", id}, {"amount", amount}});
    };
    Json done = withdraw("req-1", 0.3, me);
    ASSERT_EQ(Status(done), 200) << done.dump();
    EXPECT_EQ(Code(done), 1306);
    EXPECT_EQ(done["data"]["requestId"], "req-1");
    EXPECT_FLOAT_EQ(done["data"]["balance"].get<float>(), 0.2f);
    EXPECT_EQ(done["data"]["state"], "pending");
    // A repeat after a lost reply gets the same answer and pays nothing more.
    EXPECT_EQ(withdraw("req-1", 0.3, me)["data"], done["data"]);

    struct Refused {
        Json data;
        int status;
        const char* desc;
    };
    for (const Refused& r : std::vector<Refused>{
             {{{"userId", me}, {"requestId", "req-2"}, {"amount", 0.3}}, 500, "余额不足"},
             {{{"userId", me}, {"requestId", "req-3"}, {"amount", -1}}, 511, "提现金额无效"},
             {{{"userId", me}, {"requestId", "req-4"}, {"amount", 0}}, 511, "提现金额无效"},
             {{{"userId", me}, {"requestId", "a b;'"}, {"amount", 0.1}}, 511, "提现请求无效"},
             {{{"userId", me}, {"amount", 0.1}}, 511, "提现请求无效"},
             {{{"userId", me + 1}, {"requestId", "req-5"}, {"amount", 0.1}}, 511, "用户信息不匹配"},
         }) {
        Json reply = client.Request(1306, r.data);
        EXPECT_EQ(Status(reply), r.status) << r.data.dump();
        EXPECT_EQ(reply.value("desc", ""), r.desc) << r.data.dump();
    }
    TestClient stranger(port);
    EXPECT_EQ(Status(stranger.Request(1306, {{"requestId", "x"}, {"amount", 0.1}})), 511);

    Json history = client.Request(1305, {{"userId", me}});
    ASSERT_EQ(Status(history), 200);
    ASSERT_EQ(history["data"].size(), 1u);
    EXPECT_EQ(history["data"][0]["requestId"], "req-1");
    EXPECT_EQ(history["data"][0]["state"], "pending");
    // The next login carries the balance the withdrawal left.
    TestClient later(port);
    EXPECT_FLOAT_EQ(later.GuestLogin("device-w")["data"]["balance"].get<float>(), 0.2f);
    server.Stop();
    EXPECT_EQ(BalanceMilli(me), 200);
}

TEST_F(RewardTest, TheSidebarRewardIsGrantedOncePerAccount) {
    config.sidebarReward = 0.3;
    StartServer();
    TestClient client(port);
    int64_t me = Login(client, "device-s");
    Json ack = client.Request(1504, {{"userId", me}});
    ASSERT_EQ(Status(ack), 200) << ack.dump();
    std::optional<Json> grant = client.ReadJson();
    ASSERT_TRUE(grant);
    EXPECT_EQ(Code(*grant), 1603);
    EXPECT_FLOAT_EQ((*grant)["data"]["income"].get<float>(), 0.3f);
    EXPECT_EQ((*grant)["data"]["rewardType"], 0);
    // Again, also from another connection of the same account: refused with the reason.
    Json again = client.Request(1504, {{"userId", me}});
    EXPECT_EQ(Status(again), 500);
    EXPECT_EQ(again.value("desc", ""), "侧边栏奖励已领取");
    TestClient other(port);
    Login(other, "device-s");
    EXPECT_EQ(Status(other.Request(1504, {{"userId", me}})), 500);
    TestClient stranger(port);
    EXPECT_EQ(Status(stranger.Request(1504, nullptr)), 511);
    server.Stop();
    EXPECT_EQ(BalanceMilli(me), 300);
}
