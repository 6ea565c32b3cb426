/*
 * Turns JSON text into a bounded ServerConfig and supplies the values used where the text is
 * silent. LoadServerConfig reads a file and hands its text to ParseServerConfig, which overlays
 * the named members on the config it is given and then clamps the result. The Default functions
 * run earlier, as member initializers when a ServerConfig is constructed, so parsing starts from
 * complete tables. A config filled in by hand passes through no clamp unless its owner calls
 * ClampServerConfig. StorageWorkers and the two lookups only read a finished config.
 */
#include "server/ServerConfig.h"

#include <sched.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace TorvikServer {

// Scans in list order, so the first entry wins when a type is listed twice. Zero is a real answer:
// with the default table type 1 gives 0.0 and type 8 gives -1, so callers must test for a negative
// value, not for zero.
double ServerConfig::IncomeFor(int32_t rewardType) const {
    for (const RewardConfig& r : rewards) {
        if (r.rewardType == rewardType) {
            return r.income;
        }
    }
    return -1;
}

// The pointer refers into this config's own vector: it dangles once placements is changed or the
// config is destroyed. The first of several entries for one position wins.
const Torvik::ADPleasement* ServerConfig::PlacementFor(int32_t position) const {
    for (const Torvik::ADPleasement& p : placements) {
        if (p.position == position) {
            return &p;
        }
    }
    return nullptr;
}

AgreementConfig ServerConfig::DefaultPrivacyAgreement() {
    return {"", "隐私条款",
            "Torvik 尊重并保护您的隐私。\n"
            "我们只收集提供游戏服务所必需的信息：设备标识、账号名称与游戏内的余额记录。\n"
            "密码仅以不可逆的加密摘要保存，任何人（包括我们）都无法读取您的密码。\n"
            "我们不会向第三方出售或提供您的个人信息。\n"
            "如需删除账号或对本条款有疑问，请通过游戏内的客服渠道联系我们。"};
}

AgreementConfig ServerConfig::DefaultUserAgreement() {
    return {"", "用户隐私协议",
            "欢迎来到 Torvik。进入游戏即表示您同意本协议。\n"
            "请妥善保管您的账号与密码，不要与他人共享。\n"
            "游戏内的奖励由服务器根据实际观看的广告发放，任何作弊行为都将导致奖励无效。\n"
            "我们可能会为改进服务而更新本协议，更新后的内容将在此页面公布。"};
}

std::vector<Torvik::CashLeveData> ServerConfig::DefaultCashLevels() {
    std::vector<Torvik::CashLeveData> levels;
    const float amounts[] = {0.3f, 0.5f, 1.0f, 5.0f, 10.0f, 50.0f};
    int64_t id = 1;
    for (float amount : amounts) {
        Torvik::CashLeveData level;
        level.id = id++;
        level.amount = amount;
        level.createBy = "system";
        level.updateBy = "system";
        levels.push_back(level);
    }
    return levels;
}

// Each row is index, description, reward text, kind, target. The number in the description is
// plain text apart from the target, so the two must be changed together.
std::vector<MissionConfig> ServerConfig::DefaultMissions() {
    return {
        {1, "观看1次奖励视频", "0.3元", "adRewards", 1},
        {2, "观看5次奖励视频", "1元", "adRewards", 5},
        {3, "累计登录3次", "0.5元", "logins", 3},
        {4, "邀请1位好友注册", "2元", "invites", 1},
    };
}

std::vector<Torvik::ADPleasement> ServerConfig::DefaultPlacements() {
    struct Row {
        int32_t position;
        const char* title;
        const char* advId;
    };
    const Row rows[] = {
        {0, "开屏广告", "1000000000000000"},   {1, "横幅广告", "1000000000000001"},
        {2, "插屏广告", "1000000000000002"},   {3, "激励视频", "1000000000000003"},
        {4, "信息流广告", "1000000000000004"},
    };
    std::vector<Torvik::ADPleasement> placements;
    for (const Row& row : rows) {
        Torvik::ADPleasement p;
        p.advId = row.advId;
        p.advertisingSpace = row.position;
        p.appid = "100000001";
        // Ids start at 1 while positions start at 0: position 3 gets id 4.
        p.id = row.position + 1;
        p.introduction = "测试广告位";
        p.maxNum = 100;
        p.position = row.position;
        p.title = row.title;
        p.createBy = "system";
        p.sort = row.position;
        p.updateBy = "system";
        placements.push_back(p);
    }
    return placements;
}

std::vector<RewardConfig> ServerConfig::DefaultRewards() {
    // The helper refills (3 to 7) are worth uses, not cash.
    return {{0, 0.5}, {1, 0.0}, {2, 0.0}, {3, 0.0}, {4, 0.0}, {5, 0.0}, {6, 0.0}, {7, 0.0}};
}

void ClampServerConfig(ServerConfig& config) {
    LimitsConfig& l = config.limits;
    l.maxFrameBytes = std::clamp<int64_t>(l.maxFrameBytes, 1024, 16 << 20);
    l.idleSeconds = std::clamp(l.idleSeconds, 1, 24 * 3600);
    l.requestsPerSecond = std::clamp(l.requestsPerSecond, 0.1, 1e6);
    l.requestBurst = std::clamp(l.requestBurst, 1, 1000000);
    l.handshakeSeconds = std::clamp(l.handshakeSeconds, 1, 600);
    l.maxConnections = std::clamp(l.maxConnections, 1, 1000000);
    l.maxConnectionsPerAddress = std::clamp(l.maxConnectionsPerAddress, 1, 1000000);
    l.hashQueueLimit = std::clamp(l.hashQueueLimit, 1, 100000);
    l.storageQueueLimit = std::clamp(l.storageQueueLimit, 1, 1000000);
    l.sessionIdleSeconds = std::clamp<int64_t>(l.sessionIdleSeconds, 60, 365 * 24 * 3600);
    l.rewardMinAgeSeconds = std::clamp<int64_t>(l.rewardMinAgeSeconds, 0, 3600);
    // The daily grant limits have a floor but no ceiling; zero stays zero, and a negative value
    // becomes zero.
    l.grantsPerAccountPerDay = std::max<int64_t>(l.grantsPerAccountPerDay, 0);
    l.grantsPerDevicePerDay = std::max<int64_t>(l.grantsPerDevicePerDay, 0);
    l.openPlacementsPerAccount = std::clamp<int64_t>(l.openPlacementsPerAccount, 1, 1000);
    // Pointers, so the clamps below write into the config itself and both attempt limits get the
    // same bounds.
    for (AttemptConfig* a : {&l.guestCreations, &l.loginFailures}) {
        a->freeAttempts = std::max<int64_t>(a->freeAttempts, 1);
        a->windowSeconds = std::clamp<int64_t>(a->windowSeconds, 1, 30 * 24 * 3600);
        a->backoffSeconds = std::clamp<int64_t>(a->backoffSeconds, 0, 24 * 3600);
        // The lower bound is the backoff just clamped, so this must come after it. A backoff of 60
        // with a maximum of 10 ends with both at 60. The backoff is at most one day, which keeps
        // the lower bound below the 30-day upper one, as std::clamp requires.
        a->maxBackoffSeconds =
            std::clamp<int64_t>(a->maxBackoffSeconds, a->backoffSeconds, 30 * 24 * 3600);
    }
    // libsodium's argon2id floor: one pass, 8 KiB; the ceiling keeps one hash under 1 GiB.
    config.passwordHash.opsLimit = std::clamp<int64_t>(config.passwordHash.opsLimit, 1, 64);
    config.passwordHash.memLimitKiB =
        std::clamp<int64_t>(config.passwordHash.memLimitKiB, 8, 1024 * 1024);
    config.threads = std::clamp(config.threads, 1, 256);
    // At least one, since ServerContext casts this to size_t to size its hash pool: a negative
    // value would turn into a huge count.
    config.hashThreads = std::clamp(config.hashThreads, 1, 64);
    // Zero must survive here, because StorageWorkers takes it as the request to choose a count
    // itself.
    config.storageThreads = std::clamp(config.storageThreads, 0, 64);
    config.port = std::clamp(config.port, 0, 65535);
}

int StorageWorkers(const ServerConfig& config) {
    if (config.storageThreads > 0) {
        return config.storageThreads;
    }
    // Measured on one core: a login waits about four times as long for the database as it
    // takes of the node's core, so eight in flight keep the core busy; fewer leave it idle.
    constexpr int kPerCore = 8;
    constexpr int kMost = 32;
    cpu_set_t set;
    CPU_ZERO(&set);
    // Counts the cores in the process's affinity mask, which can be fewer than the machine has. If
    // the mask cannot be read, one core is assumed.
    const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    // One core gives 8 workers, two give 16, and four or more give 32. ServerContext may lower
    // this further to the storage's own ParallelCalls.
    return std::clamp(kPerCore * cores, kPerCore, kMost);
}

// Members the text leaves out keep whatever the caller's config already held. When the text is
// rejected, config is untouched and only error is set.
bool ParseServerConfig(std::string_view text, ServerConfig& config, std::string& error) {
    std::optional<Torvik::Wire::Json> json = Torvik::Wire::ParseJson(text);
    if (!json || !json->is_object()) {
        error = "the config is not a JSON object";
        return false;
    }
    Torvik::Wire::ReadValue(*json, config);
    // Out-of-range numbers are adjusted without an error: a port of 70000 becomes 65535 and the
    // call still succeeds.
    ClampServerConfig(config);
    return true;
}

bool LoadServerConfig(const std::string& path, ServerConfig& config, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (!ParseServerConfig(text.str(), config, error)) {
        // Puts the path before the parser's reason, which does not know where its text came from.
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace TorvikServer
