#pragma once
// Every setting of the game server, with built-in defaults; a JSON config file overrides any of
// them by member name (members it does not name keep their defaults).
#include <cstdint>
#include <string>
#include <vector>

#include "net/wire/ADPleasement.h"
#include "net/wire/CashLeveData.h"
#include "net/wire/WireJson.h"

namespace TorvikServer {

// Attempts of one kind from one address; see AttemptLimit.
struct AttemptConfig {
    int64_t freeAttempts = 0;
    int64_t windowSeconds = 3600;
    int64_t backoffSeconds = 1;
    int64_t maxBackoffSeconds = 900;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("freeAttempts", self.freeAttempts);
        v("windowSeconds", self.windowSeconds);
        v("backoffSeconds", self.backoffSeconds);
        v("maxBackoffSeconds", self.maxBackoffSeconds);
    }
};

struct LimitsConfig {
    int64_t maxFrameBytes = 1 << 20;  // larger frames close the connection
    // A connection from which nothing, not even the answer to a ping, arrives this long is
    // closed; pings go out after half of it without traffic.
    int32_t idleSeconds = 60;
    double requestsPerSecond = 20;   // sustained rate per connection
    int32_t requestBurst = 40;       // requests allowed at once above the sustained rate
    int32_t handshakeSeconds = 10;   // time to send the HTTP request or WebSocket upgrade
    int32_t maxConnections = 50000;  // lowered to what the descriptor limit allows
    int32_t maxConnectionsPerAddress = 64;
    int32_t hashQueueLimit = 64;       // password hashes waiting; further ones are refused as busy
    int32_t storageQueueLimit = 4096;  // requests waiting for the database; more are refused
    int64_t sessionIdleSeconds = 7 * 24 * 3600;  // an unused resume token lapses
    // A rewarded placement is granted once it is older than its ad can play.
    int64_t rewardMinAgeSeconds = 5;
    int64_t grantsPerAccountPerDay = 100;
    int64_t grantsPerDevicePerDay = 100;
    // Rewarded placements an account holds unreported; a request beyond them reuses the oldest.
    int64_t openPlacementsPerAccount = 8;
    AttemptConfig guestCreations{20, 3600, 60, 3600};
    AttemptConfig loginFailures{5, 3600, 2, 900};

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("maxFrameBytes", self.maxFrameBytes);
        v("idleSeconds", self.idleSeconds);
        v("requestsPerSecond", self.requestsPerSecond);
        v("requestBurst", self.requestBurst);
        v("handshakeSeconds", self.handshakeSeconds);
        v("maxConnections", self.maxConnections);
        v("maxConnectionsPerAddress", self.maxConnectionsPerAddress);
        v("hashQueueLimit", self.hashQueueLimit);
        v("storageQueueLimit", self.storageQueueLimit);
        v("sessionIdleSeconds", self.sessionIdleSeconds);
        v("rewardMinAgeSeconds", self.rewardMinAgeSeconds);
        v("grantsPerAccountPerDay", self.grantsPerAccountPerDay);
        v("grantsPerDevicePerDay", self.grantsPerDevicePerDay);
        v("openPlacementsPerAccount", self.openPlacementsPerAccount);
        v("guestCreations", self.guestCreations);
        v("loginFailures", self.loginFailures);
    }
};

// argon2id cost; the defaults are libsodium's interactive limits.
struct PasswordHashConfig {
    int64_t opsLimit = 2;
    int64_t memLimitKiB = 64 * 1024;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("opsLimit", self.opsLimit);
        v("memLimitKiB", self.memLimitKiB);
    }
};

// One agreement: an outside link, or (when "url" is empty) a page this server serves.
struct AgreementConfig {
    std::string url;
    std::string title;
    std::string text;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("url", self.url);
        v("title", self.title);
        v("text", self.text);
    }
};

// A mission is finished once the player's count of "kind" reaches "target". Kinds:
// "adRewards" (rewarded videos granted), "logins", "invites" (accounts registered with the
// player's invitation code).
struct MissionConfig {
    int32_t mMissionIndex = 0;
    std::string mMissionDes;
    std::string mReward;
    std::string kind;
    int64_t target = 1;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("mMissionIndex", self.mMissionIndex);
        v("mMissionDes", self.mMissionDes);
        v("mReward", self.mReward);
        v("kind", self.kind);
        v("target", self.target);
    }
};

// The cash a grant of one reward type adds to the balance.
struct RewardConfig {
    int32_t rewardType = 0;
    double income = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("rewardType", self.rewardType);
        v("income", self.income);
    }
};

struct ServerConfig {
    std::string bindAddress = "127.0.0.1";
    int32_t port = 0;  // 0: any free port
    std::string dbPath = "torvik-server.sqlite";
    // Base of the addresses handed to clients (pages, QR codes, avatars); empty: derived from
    // the bound address and port.
    std::string publicBaseUrl;
    int32_t threads = 2;      // network threads
    int32_t hashThreads = 2;  // password hashing runs here, off the network threads
    // Database calls run here, off the network threads (one for SQLite, its one writer). On
    // PostgreSQL a worker mostly waits for its answer: 0 chooses eight for each core the server
    // may run on, at most 32 (StorageWorkers).
    int32_t storageThreads = 0;
    bool logRequests = false;  // log every request and reply (passwords masked)
    // A WeChat login carries no credentials that could be checked; it is refused unless this
    // development setting lets it in, as one shared development account.
    bool allowWeChatLogin = false;
    // Balancers in front of the server: only from these addresses is a PROXY protocol header
    // (v1) or an "X-Forwarded-For" header taken as the client's address.
    std::vector<std::string> trustedProxies;

    LimitsConfig limits;
    PasswordHashConfig passwordHash;
    AgreementConfig privacyAgreement = DefaultPrivacyAgreement();
    AgreementConfig userAgreement = DefaultUserAgreement();
    std::string downloadLink;  // empty: the download page this server serves
    std::vector<Torvik::CashLeveData> cashLevels = DefaultCashLevels();
    std::vector<MissionConfig> missions = DefaultMissions();
    std::vector<Torvik::ADPleasement> placements = DefaultPlacements();
    std::vector<RewardConfig> rewards = DefaultRewards();
    double sidebarReward = 0.3;  // cash for the first return from the host's sidebar; 0: none

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("bindAddress", self.bindAddress);
        v("port", self.port);
        v("dbPath", self.dbPath);
        v("publicBaseUrl", self.publicBaseUrl);
        v("threads", self.threads);
        v("hashThreads", self.hashThreads);
        v("storageThreads", self.storageThreads);
        v("logRequests", self.logRequests);
        v("allowWeChatLogin", self.allowWeChatLogin);
        v("trustedProxies", self.trustedProxies);
        v("limits", self.limits);
        v("passwordHash", self.passwordHash);
        v("privacyAgreement", self.privacyAgreement);
        v("userAgreement", self.userAgreement);
        v("downloadLink", self.downloadLink);
        v("cashLevels", self.cashLevels);
        v("missions", self.missions);
        v("placements", self.placements);
        v("rewards", self.rewards);
        v("sidebarReward", self.sidebarReward);
    }

    // The income of a reward type, or a negative value when the type earns no grant.
    double IncomeFor(int32_t rewardType) const;
    // The placement handed out for an ad position, or null.
    const Torvik::ADPleasement* PlacementFor(int32_t position) const;

    static AgreementConfig DefaultPrivacyAgreement();
    static AgreementConfig DefaultUserAgreement();
    static std::vector<Torvik::CashLeveData> DefaultCashLevels();
    static std::vector<MissionConfig> DefaultMissions();
    static std::vector<Torvik::ADPleasement> DefaultPlacements();
    static std::vector<RewardConfig> DefaultRewards();
};

// Reads a config file over the built-in defaults. False (with the reason in error) when the file
// cannot be read or is not a JSON object; out-of-range limits are pulled into range.
// The storage workers to run: `storageThreads`, or when 0 as many as the cores this process may
// run on keep busy.
int StorageWorkers(const ServerConfig& config);

bool LoadServerConfig(const std::string& path, ServerConfig& config, std::string& error);
// The same for config text already in memory.
bool ParseServerConfig(std::string_view text, ServerConfig& config, std::string& error);
// Pulls every numeric setting into its sane range.
void ClampServerConfig(ServerConfig& config);

}  // namespace TorvikServer
