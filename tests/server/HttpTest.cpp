/*
 * Checks what the server offers over plain HTTP on its WebSocket port, and how it starts, stops
 * and reads its configuration. The HttpTest cases use the fixture's server: they fetch pages with
 * HttpGet, often by links taken from WebSocket replies, and decode images to look at their pixels.
 * The lifecycle test drives Server objects itself, because it needs restarts and failing starts.
 * The configuration tests need no server at all.
 */
#include <gtest/gtest.h>
#include <sched.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_SIMD  // its SSE2 paths do not compile unoptimised
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "ServerTestFixture.h"

using namespace TorvikTest;

namespace {

class HttpTest : public ServerTest {};

// Holds one byte per pixel, row after row, so the pixel at (x, y) is grey[y * width + x]; 0 is
// black and 255 white.
struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> grey;
};

// Returns nullopt when the bytes cannot be decoded. The final argument 1 makes stb_image convert
// to a single grey channel, while channels receives the count stored in the file and says nothing
// about the buffer's layout.
std::optional<Image> DecodePng(const std::string& bytes) {
    Image image;
    int channels = 0;
    unsigned char* pixels = stbi_load_from_memory(
        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()),
        &image.width, &image.height, &channels, 1);
    if (!pixels) {
        return std::nullopt;
    }
    // The pixel buffer belongs to stb_image, so it is copied before being handed back to
    // stbi_image_free.
    image.grey.assign(pixels, pixels + image.width * image.height);
    stbi_image_free(pixels);
    return image;
}

}  // namespace

TEST_F(HttpTest, TheQrCodeIsAPngServedFromTheSamePort) {
    StartServer();
    TestClient client(port);
    Json login = client.GuestLogin("device-a");
    Json reply = client.Request(1500, {{"userId", login["data"]["id"]}});
    ASSERT_EQ(Status(reply), 200);

    HttpResult qr = HttpGet(port, reply["data"]["qrCode"]);
    ASSERT_EQ(qr.status, 200u);
    EXPECT_EQ(qr.contentType, "image/png");
    std::optional<Image> image = DecodePng(qr.body);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, image->height);
    // The smallest QR symbol is 21 modules wide, and a module is taken to be at least 8 pixels,
    // hence 168 pixels even before the quiet zone.
    EXPECT_GE(image->width, 21 * 8);
    // A quiet zone of white around dark finder modules.
    EXPECT_EQ(image->grey[0], 255);
    // Four quiet modules of 8 pixels end at 32, so pixel (33, 33) lies inside the first module of
    // the top left finder, which is dark.
    EXPECT_EQ(image->grey[(4 * 8 + 1) * image->width + 4 * 8 + 1], 0);

    EXPECT_EQ(HttpGet(port, "/qr/NOSUCH22.png").status, 404u);
    EXPECT_EQ(HttpGet(port, "/qr/../../etc/passwd.png").status, 404u);
}

TEST_F(HttpTest, AgreementPagesDownloadPageAndAvatars) {
    StartServer();
    TestClient client(port);
    Json links = client.Request(1202)["data"];
    HttpResult privacy = HttpGet(port, links["privacyAgreement"]);
    EXPECT_EQ(privacy.status, 200u);
    EXPECT_EQ(privacy.contentType, "text/html; charset=utf-8");
    EXPECT_NE(privacy.body.find("隐私条款"), std::string::npos);
    HttpResult user = HttpGet(port, links["userAgreement"]);
    EXPECT_EQ(user.status, 200u);
    EXPECT_NE(user.body.find("用户隐私协议"), std::string::npos);
    EXPECT_EQ(HttpGet(port, "/download").status, 200u);

    Json login = client.GuestLogin("device-a");
    HttpResult avatar = HttpGet(port, login["data"]["avatar"]);
    ASSERT_EQ(avatar.status, 200u);
    std::optional<Image> image = DecodePng(avatar.body);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 128);
    // An id no account has looks the same: avatars tell no one which ids exist.
    EXPECT_EQ(HttpGet(port, "/avatar/999999.png").status, 200u);
    // An id that is not a number is no avatar path at all, unlike the unknown number above.
    EXPECT_EQ(HttpGet(port, "/avatar/x.png").status, 404u);
    EXPECT_EQ(HttpGet(port, "/nothing").status, 404u);
}

TEST_F(HttpTest, ConfiguredPagesAreEscaped) {
    config.privacyAgreement.text = "<script>alert(1)</script>";
    StartServer();
    HttpResult page = HttpGet(port, "/agreement/privacy");
    EXPECT_EQ(page.body.find("<script>"), std::string::npos);
    // The escaped form must be present too: a page that dropped the configured text would pass the
    // check above.
    EXPECT_NE(page.body.find("&lt;script&gt;"), std::string::npos);
}

TEST(ServerLifecycle, StartsOnAFreePortStopsAndStartsAgain) {
    TempDir dir;
    TorvikServer::ServerConfig config;
    config.dbPath = (dir.path / "server.sqlite").string();
    TorvikServer::Server server;
    // Start returns the port it listens on, or 0 when it fails, which the failing starts at the
    // end rely on.
    uint16_t first = server.Start(config);
    ASSERT_NE(first, 0);
    EXPECT_EQ(server.WebSocketUrl(), "ws://127.0.0.1:" + std::to_string(first));
    {
        // The client must still be connected when Stop runs, so that its read can show the
        // connection ending.
        TestClient client(first);
        EXPECT_EQ(Status(client.GuestLogin("device-a")), 200);
        server.Stop();
        EXPECT_FALSE(client.ReadText());  // the connection ends with the server
    }
    EXPECT_FALSE(server.Running());
    ASSERT_NE(server.Start(config), 0);
    TestClient again(server.Port());
    EXPECT_EQ(Status(again.GuestLogin("device-a")), 200);

    TorvikServer::Server blocked;
    TorvikServer::ServerConfig clash = config;
    clash.port = server.Port();
    // The first server is still running and holds this port, so a second one cannot listen there.
    EXPECT_EQ(blocked.Start(clash), 0);
    TorvikServer::ServerConfig badDb = config;
    // Copied from config rather than clash, so the taken port cannot be the reason this start
    // fails.
    badDb.dbPath = dir.path.string();  // a directory
    EXPECT_EQ(blocked.Start(badDb), 0);
}

TEST(ServerConfigFile, OverridesByNameAndKeepsDefaults) {
    TorvikServer::ServerConfig config;
    std::string error;
    // Parsing changes only what the text names. A member of the wrong type, such as the number for
    // downloadLink, or an unknown one is passed over without failing the parse.
    ASSERT_TRUE(TorvikServer::ParseServerConfig(R"({
        "allowWeChatLogin": true,
        "limits": {"idleSeconds": 30, "maxFrameBytes": 1},
        "rewards": [{"rewardType": 0, "income": 2}],
        "downloadLink": 7,
        "unknown": {}
    })",
                                                config, error));
    EXPECT_TRUE(config.allowWeChatLogin);
    EXPECT_EQ(config.limits.idleSeconds, 30);
    EXPECT_EQ(config.limits.maxFrameBytes, 1024);  // pulled into range
    EXPECT_EQ(config.limits.requestBurst, 40);     // default kept
    EXPECT_EQ(config.IncomeFor(0), 2.0);
    // A negative income means the reward type is not in the list; the configured list holds type 0
    // alone.
    EXPECT_LT(config.IncomeFor(1), 0);
    EXPECT_EQ(config.downloadLink, "");
    EXPECT_EQ(config.placements.size(), 5u);
    // Text whose top level is not an object is refused, as is a file that cannot be read.
    EXPECT_FALSE(TorvikServer::ParseServerConfig("[1]", config, error));
    EXPECT_FALSE(TorvikServer::LoadServerConfig("/nonexistent/config.json", config, error));
}

TEST(ServerConfigFile, StorageWorkersFollowTheCoresUnlessSet) {
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    TorvikServer::ServerConfig config;
    // Affinity is per thread: this one alone is narrowed to some of its cores, then widened again.
    for (int cores : {1, 2, 8}) {
        cpu_set_t set;
        CPU_ZERO(&set);
        // Picks the lowest numbered cores this thread may use, since asking for a forbidden one
        // could fail or leave fewer than intended.
        for (int c = 0; c < CPU_SETSIZE && CPU_COUNT(&set) < cores; ++c) {
            if (CPU_ISSET(c, &allowed)) {
                CPU_SET(c, &set);
            }
        }
        // A machine with too few allowed cores skips this size instead of failing.
        if (CPU_COUNT(&set) < cores) {
            continue;
        }
        ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
        // Eight workers per core, at most 32: 1 core gives 8, 2 give 16, and 8 would give 64 but
        // are held to 32.
        EXPECT_EQ(TorvikServer::StorageWorkers(config), std::min(8 * cores, 32)) << cores;
    }
    // Later tests may run on this thread, and threads it starts inherit its mask, so the full set
    // is put back.
    ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
    config.storageThreads = 3;
    EXPECT_EQ(TorvikServer::StorageWorkers(config), 3);
}

TEST_F(HttpTest, TheHealthCheckAnswersWhileTheDatabaseDoes) {
    StartServer();
    HttpResult healthy = HttpGet(port, "/health");
    EXPECT_EQ(healthy.status, 200u);
    EXPECT_EQ(healthy.body, "ok\n");
    if (!OnPostgres()) {
        return;  // an open SQLite file cannot be taken away from the server
    }
    // The database refuses this node: its connections are cut and no new one is let in.
    const auto& postgres = TestSupport::PostgresServer::Shared();
    // New connections are barred before the old ones are cut; in the other order the server could
    // reconnect in between. The statements run from the postgres database, so they do not depend
    // on the one being closed.
    ASSERT_EQ(postgres.Exec("postgres",
                            "ALTER DATABASE " + database->Name() + " ALLOW_CONNECTIONS false"),
              "");
    ASSERT_EQ(postgres.Exec("postgres",
                            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                            "WHERE datname = '" +
                                database->Name() + "'"),
              "");
    // The server itself still answers HTTP; 503 reports only that its database is out of reach.
    EXPECT_EQ(HttpGet(port, "/health").status, 503u);
    ASSERT_EQ(
        postgres.Exec("postgres", "ALTER DATABASE " + database->Name() + " ALLOW_CONNECTIONS true"),
        "");
    // The same server process recovers by connecting anew, without a restart.
    EXPECT_EQ(HttpGet(port, "/health").status, 200u);
}
