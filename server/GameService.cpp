/*
 * Answers one client frame at a time: Parse turns the text into a Request, Handle picks the
 * handler by code, and the result is one or two reply texts. What the server knows of a client
 * between frames lives in its ConnectionState, where a login sets the account id and device that
 * later handlers act on. Accounts, sessions, attempt counts and money are kept by Storage, which
 * settles a grant or a withdrawal in one call. Balances are whole thousandths there and become
 * floats for the replies.
 */
#include "server/GameService.h"

#include <sodium.h>

#include <algorithm>
#include <cmath>

#include "net/wire/ItemMissionData.h"
#include "net/wire/LoginReplyData.h"
#include "net/wire/QRURL.h"
#include "net/wire/RewardData.h"
#include "net/wire/SelfAgreement.h"
#include "net/wire/WebSocketReceiveData.h"
#include "net/wire/WireRequests.h"
#include "net/wire/WithdrawalRecord.h"
#include "platform/log/Log.h"
#include "server/Protocol.h"

namespace TorvikServer {

using Torvik::Wire::Json;

namespace {

// What a player reads when a request fails.
constexpr const char* kDescOk = "成功";
constexpr const char* kDescInvalidCode = "无效的请求";
constexpr const char* kDescNeedLogin = "请先登录";
constexpr const char* kDescWrongUser = "用户信息不匹配";
constexpr const char* kDescWeChatOff = "暂不支持微信登录，请使用游客或账号登录";
constexpr const char* kDescBadDevice = "设备信息无效";
constexpr const char* kDescBadLoginType = "登录方式无效";
constexpr const char* kDescWrongPassword = "账号或密码错误";
constexpr const char* kDescNameRule = "账号需为4-16位字母、数字或下划线，并以字母开头";
constexpr const char* kDescPasswordRule = "密码需为6-32位字符";
constexpr const char* kDescPasswordMismatch = "两次输入的密码不一致";
constexpr const char* kDescNameTaken = "该账号已被注册";
constexpr const char* kDescBadInvitation = "邀请码无效";
constexpr const char* kDescNoPlacement = "没有该广告位";
constexpr const char* kDescBadRewardType = "奖励类型无效";
constexpr const char* kDescNotIssued = "该广告未发放给当前连接";
constexpr const char* kDescRewarded = "该奖励已发放";
constexpr const char* kDescTooSoon = "广告尚未播放完毕";
constexpr const char* kDescCapReached = "今日奖励已达上限，请明天再来";
constexpr const char* kDescSessionLapsed = "登录已过期，请重新登录";
// WaitRefusal fills {0} with the seconds left; it passes no other argument, so a further
// placeholder such as {1} would make fmt throw.
constexpr const char* kDescTooManyAttempts = "尝试次数过多，请{0}秒后再试";

// Kinds of the per-address attempt counters.
constexpr const char* kGuestCreation = "guest_create";
// Password logins and session resumes both count their failures under this kind, so the two add up
// towards the same wait for an address.
constexpr const char* kLoginFailure = "login_fail";

// The values are passed by position, so their order has to follow the order in which AttemptLimit
// declares its fields.
AttemptLimit LimitOf(const AttemptConfig& c) {
    return {c.freeAttempts, c.windowSeconds, c.backoffSeconds, c.maxBackoffSeconds};
}
constexpr const char* kDescBadAmount = "提现金额无效";
constexpr const char* kDescNoMoney = "余额不足";
constexpr const char* kDescBadRequestId = "提现请求无效";
constexpr const char* kDescSidebarTaken = "侧边栏奖励已领取";
constexpr const char* kDescNoSidebarReward = "暂无侧边栏奖励";

// A guest login with a longer id is refused, because the id names the account there; a resume only
// drops it and goes on with an empty device.
constexpr size_t kMaxUnionidBytes = 128;
// Counted in bytes, for the login name, the password and the session token. Input over it leads to
// no storage lookup and gets the same answer as wrong credentials.
constexpr size_t kMaxLoginInputBytes = 256;
constexpr size_t kMaxRequestIdBytes = 64;
constexpr int kWithdrawalHistoryRows = 50;

// Accepts 1 to 64 bytes of letters, digits, '-' and '_'. The cast matters because std::isalnum is
// undefined for negative values, which the bytes of UTF-8 text have where char is signed.
bool ValidRequestId(const std::string& id) {
    return !id.empty() && id.size() <= kMaxRequestIdBytes &&
           std::all_of(id.begin(), id.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
           });
}

// The fields are filled by position, so a change to the order in WithdrawalRecord has to be made
// here too. Both sums turn from thousandths into the float amounts the client reads.
Torvik::WithdrawalRecord ToWire(const WithdrawalEntry& e) {
    return {e.requestId, MilliToAmount(e.amountMilli), MilliToAmount(e.balanceAfterMilli), e.state,
            e.createdAt};
}

// Tests single bytes: those below 0x20 and 0x7f count as control characters, while bytes from 0x80
// up pass, so Chinese and other UTF-8 text is not refused.
bool HasControlCharacters(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), which gives one per
// character: "密码a" has 3 + 3 + 1 = 7 bytes, and 3 of them start a character.
size_t CodePoints(const std::string& text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// The length is tested first, so name[0] is read only when it exists. The rule matches the text of
// kDescNameRule, and the two have to change together.
bool ValidLoginName(const std::string& name) {
    if (name.size() < 4 || name.size() > 16 || !std::isalpha(static_cast<unsigned char>(name[0]))) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

// The 6 to 32 range is in characters, as the player is told, and not in bytes: six Chinese
// characters pass with 18 bytes. The 128 byte bound is the longest valid case, 32 characters of 4
// bytes.
bool ValidPassword(const std::string& password) {
    size_t n = CodePoints(password);
    return n >= 6 && n <= 32 && password.size() <= 128 && !HasControlCharacters(password);
}

// Draws 16 random bytes and writes them as 32 hex digits; the buffer has one place more for the
// terminating zero that sodium_bin2hex adds. Ids are not checked against earlier ones, as 128
// random bits make a repeat practically impossible.
std::string NewTransId() {
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return hex;
}

}  // namespace

// Divides in double and narrows once at the end, so 12345 becomes the float nearest to 12.345. The
// result is meant for replies and log lines; sums are done on the whole thousandths.
float MilliToAmount(int64_t milli) {
    return static_cast<float>(static_cast<double>(milli) / 1000);
}

// Rounds to the nearest thousandth instead of cutting off: 1.005 * 1000 comes out just under 1005
// in double, and a plain cast would give 1004. Callers rule out NaN and infinity first where the
// amount comes from a client.
int64_t AmountToMilli(double amount) {
    return std::llround(amount * 1000);
}

GameService::GameService(const ServerConfig& config, Storage& storage, std::string publicBaseUrl)
    : config(config),
      storage(storage),
      hasher(config.passwordHash.opsLimit, config.passwordHash.memLimitKiB),
      baseUrl(std::move(publicBaseUrl)) {
    // The paths added later begin with '/', so a slash left here would double it. The loop also
    // copes with several slashes and with an empty address.
    while (!baseUrl.empty() && baseUrl.back() == '/') {
        baseUrl.pop_back();
    }
}

// Sets valid only for a JSON object with a readable integer code; otherwise the request is
// returned early and Handle refuses it. A missing "data" is no error here: the handlers read their
// fields from whatever data holds.
Request GameService::Parse(std::string_view text) {
    Request request;
    std::optional<Json> json = Torvik::Wire::ParseJson(text);
    if (!json || !json->is_object()) {
        return request;
    }
    std::optional<int32_t> code = Torvik::Wire::ReadMember<int32_t>(*json, "code");
    if (!code) {
        return request;
    }
    request.valid = true;
    request.code = *code;
    auto data = json->find("data");
    if (data != json->end()) {
        // Moved and not copied, since the parsed document is dropped when this method returns.
        request.data = std::move(*data);
    }
    return request;
}

// Picks out the requests that can reach the password hasher: registration and login type "1".
// Guest, resume and WeChat logins do not hash, so they count as quick. A new handler that hashes
// has to be added here as well.
bool GameService::IsSlow(const Request& request) {
    if (!request.valid) {
        return false;
    }
    if (request.code == REQUEST_REGIST) {
        return true;
    }
    return request.code == REQUEST_LOGIN &&
           Torvik::Wire::ReadMember<std::string>(request.data, "loginType") == "1";
}

// A token bucket: tokens grow with the time passed, up to the burst, and each allowed request
// costs one. With a burst of 5 and 2 tokens a second, 0.4 tokens become 1.4 after half a second;
// the request passes and leaves 0.4.
bool GameService::AllowRequest(ConnectionState& connection,
                               std::chrono::steady_clock::time_point now) {
    const double burst = config.limits.requestBurst;
    // A negative count marks a connection that has not asked yet and starts it with a full bucket.
    // Spending cannot lead back here, because a token is taken only when at least one is there.
    if (connection.tokens < 0) {
        connection.tokens = burst;
    } else {
        std::chrono::duration<double> elapsed = now - connection.lastRefill;
        connection.tokens =
            std::min(burst, connection.tokens + elapsed.count() * config.limits.requestsPerSecond);
    }
    // Moved on for refused requests too, since the time up to now has already been turned into
    // tokens and would otherwise be counted twice.
    connection.lastRefill = now;
    if (connection.tokens < 1) {
        return false;
    }
    connection.tokens -= 1;
    return true;
}

// Wraps any JSON value in the envelope of code, status, description and data. The client matches a
// reply by its code, so handlers pass the code of the request, or REQUEST_GETADGOLD for a reward
// they send along.
std::string GameService::Reply(int32_t code, int32_t status, const std::string& desc, Json data) {
    Torvik::WebSocketReceiveData<Json> reply;
    reply.code = code;
    reply.status = status;
    reply.desc = desc;
    reply.data = std::move(data);
    return Torvik::Wire::DumpRecord(reply);
}

// A configured address wins; without one the link points to a path under this server's own base
// address. UserAgreementUrl and DownloadLink choose the same way.
std::string GameService::PrivacyUrl() const {
    return config.privacyAgreement.url.empty() ? baseUrl + "/agreement/privacy"
                                               : config.privacyAgreement.url;
}

std::string GameService::UserAgreementUrl() const {
    return config.userAgreement.url.empty() ? baseUrl + "/agreement/user"
                                            : config.userAgreement.url;
}

std::string GameService::DownloadLink() const {
    return config.downloadLink.empty() ? baseUrl + "/download" : config.downloadLink;
}

std::string GameService::InviteLink(const std::string& invitationCode) const {
    std::string link = DownloadLink();
    // A configured download link may carry a query already: "/download" gets
    // "?invitationCode=AB12", while "/download?c=1" gets "&invitationCode=AB12".
    link += link.find('?') == std::string::npos ? '?' : '&';
    return link + "invitationCode=" + invitationCode;
}

// Builds the account record that login and registration replies carry. Some fields are the same
// for every account, such as activateFlag, isDeleted and loginState; the avatar address is made
// from the account id.
Torvik::UserJsonData GameService::UserRecord(const AccountRecord& account) const {
    Torvik::UserJsonData user;
    user.accountState = account.accountState;
    user.activateFlag = 1;
    user.avatar = baseUrl + "/avatar/" + std::to_string(account.id) + ".png";
    user.balance = MilliToAmount(account.balanceMilli);
    user.id = account.id;
    user.invitationCode = account.invitationCode;
    user.isDeleted = 0;
    user.loginName = account.loginName;
    user.loginState = "online";
    user.nickname = account.nickname;
    // The stored id has 64 bits and the wire field 32. Clamping keeps the value in range where a
    // cast could wrap: 3000000000 is sent as 2147483647, and a negative id as 0.
    user.parentId = static_cast<int32_t>(std::clamp<int64_t>(account.parentId, 0, INT32_MAX));
    user.loginType = account.loginType;
    user.proxyFlag = "0";
    user.sex = account.sex;
    user.unionid = account.unionid;
    return user;  // "password" stays empty: no hash ever leaves the server
}

// Returns a list because a reward answers with two frames, the acknowledgement and the reward
// itself. Handlers that need a player check the login themselves through CheckUser, so a new case
// does not get that check from here.
std::vector<std::string> GameService::Handle(ConnectionState& connection, const Request& request) {
    if (!request.valid) {
        Engine::Log::Info("Server: refused a malformed request from {0}", connection.peer);
        // Code 0 stands in because a malformed frame gave no request code to answer with.
        return {Refusal(0, RECEIVE_INVALIREQUEST, "请求格式错误")};
    }
    const Json& data = request.data;
    switch (request.code) {
        case REQUEST_USERSELFURL: {
            Torvik::SelfAgreement links{PrivacyUrl(), UserAgreementUrl()};
            return {Reply(request.code, RECEIVE_REQUESTSUCCESS, kDescOk,
                          Torvik::Wire::WriteRecord(links))};
        }
        case REQUEST_LOGIN:
            return {HandleLogin(connection, data)};
        case REQUEST_REGIST:
            return {HandleRegist(data)};
        case REQUEST_GETCASH:
            return {Reply(request.code, RECEIVE_REQUESTSUCCESS, kDescOk,
                          Torvik::Wire::WriteValue(config.cashLevels))};
        case REQUEST_WITHDRAW:
            return {HandleWithdraw(connection, data)};
        case REQUEST_GETCASHHISTORY:
            return {HandleWithdrawals(connection, data)};
        case REQUEST_SIDEBARREWARD:
            return HandleSidebarReward(connection, data);
        case REQUEST_GETMISSIONLIST:
            return {HandleMissions(connection, data)};
        case REQUEST_GETQRCODE:
            return {HandleQrCode(connection, data)};
        case REQUEST_GETPLACEMENT:
            return {HandlePlacement(connection, data)};
        case REQUEST_INITAD:
            return HandleReport(connection, data);
        default:
            Engine::Log::Info("Server: unknown request code {0} from {1}", request.code,
                              connection.peer);
            return {Refusal(request.code, RECEIVE_INVALIDCODE, kDescInvalidCode)};
    }
}

// The common end of all login types: it ties the account and device to the connection and answers
// with the user record and a session token. Until it has run, accountId is 0 and CheckUser
// refuses. A second login on the same connection simply replaces the account.
std::string GameService::LoginReply(ConnectionState& connection, const AccountRecord& account,
                                    const std::string& device, std::string sessionToken) {
    if (connection.accountId != 0 && connection.accountId != account.id) {
        Engine::Log::Info("Server: {0} switched from account {1} to {2}", connection.peer,
                          connection.accountId, account.id);
    }
    // Guest logins and resumes hand in the token they already have; the other logins leave it
    // empty and get a new session here.
    if (sessionToken.empty()) {
        sessionToken = storage.CreateSession(account.id, config.limits.sessionIdleSeconds);
    }
    connection.accountId = account.id;
    connection.device = device;
    // Written straight to text: every login answers with it.
    Torvik::WebSocketReceiveData<Torvik::LoginReplyData> reply;
    reply.code = REQUEST_LOGIN;
    reply.status = RECEIVE_REQUESTSUCCESS;
    reply.desc = kDescOk;
    reply.data.user = UserRecord(account);
    reply.data.sessionToken = std::move(sessionToken);
    return Torvik::Wire::DumpRecord(reply);
}

// Returns an empty string when the address may go on, otherwise the finished refusal. It only asks
// for the wait; failures are counted by the callers, through AddressCount.
std::string GameService::CheckAttempts(const ConnectionState& connection, const char* kind) {
    int64_t wait = storage.AddressWait(connection.address, kind);
    if (wait <= 0) {
        return {};
    }
    return WaitRefusal(connection, kind, wait);
}

// Shared by CheckAttempts and the guest login, which learns its wait from the storage call itself.
// The reply carries the login code, so it suits login requests only.
std::string GameService::WaitRefusal(const ConnectionState& connection, const char* kind,
                                     int64_t wait) {
    Engine::Log::Info("Server: {0} must wait {1} s before its next {2}", connection.peer, wait,
                      kind);
    return Refusal(REQUEST_LOGIN, RECEIVE_REQUESTFAIL,
                   fmt::format(fmt::runtime(kDescTooManyAttempts), wait));
}

// Splits by loginType: "2" is a guest known by the device id, "1" a name and password, "3" a
// session token, and "0" or an empty type is WeChat. Any other value is refused.
std::string GameService::HandleLogin(ConnectionState& connection, const Json& data) {
    auto login = Torvik::Wire::ReadRecord<Torvik::LoginRequestData>(data);
    if (login.loginType == "2") {
        // The id is what a guest account is found by, so an empty one would put all devices that
        // send none on the same account.
        if (login.unionid.empty() || login.unionid.size() > kMaxUnionidBytes ||
            HasControlCharacters(login.unionid)) {
            return Refusal(REQUEST_LOGIN, RECEIVE_INVALIREQUEST, kDescBadDevice);
        }
        // One call covers the creation limit of the address, the account and its session, so the
        // outcome is a wait, a missing account or a login ready to answer.
        GuestLoginResult guest = storage.GuestLoginSession(
            login.unionid, connection.address, kGuestCreation,
            LimitOf(config.limits.guestCreations), config.limits.sessionIdleSeconds);
        // Tested before the missing account, so that a limited guest is told how long to wait and
        // does not get the busy answer.
        if (guest.waitSeconds > 0) {
            return WaitRefusal(connection, kGuestCreation, guest.waitSeconds);
        }
        if (!guest.account) {
            return Refusal(REQUEST_LOGIN, RECEIVE_REQUESTFAIL, kDescBusy);
        }
        return LoginReply(connection, *guest.account, login.unionid, std::move(guest.sessionToken));
    }
    if (login.loginType == "1") {
        return HandleAccountLogin(connection, login);
    }
    if (login.loginType == "3") {
        return HandleResume(connection, data);
    }
    if (login.loginType.empty() || login.loginType == "0") {
        if (!config.allowWeChatLogin) {
            Engine::Log::Info("Server: refused a WeChat login from {0} (not enabled)",
                              connection.peer);
            return Refusal(REQUEST_LOGIN, RECEIVE_INVALIREQUEST, kDescWeChatOff);
        }
        std::optional<AccountRecord> account = storage.WeChatDevLogin();
        if (!account) {
            return Refusal(REQUEST_LOGIN, RECEIVE_REQUESTFAIL, kDescBusy);
        }
        return LoginReply(connection, *account, login.unionid);
    }
    return Refusal(REQUEST_LOGIN, RECEIVE_INVALIREQUEST, kDescBadLoginType);
}

// Asks for the wait before anything costly, so an address that has to wait causes no hashing. A
// wrong name, a wrong password and oversized input all end in the same answer and the same failure
// count.
std::string GameService::HandleAccountLogin(ConnectionState& connection,
                                            const Torvik::LoginRequestData& login) {
    if (std::string refusal = CheckAttempts(connection, kLoginFailure); !refusal.empty()) {
        return refusal;
    }
    std::optional<AccountRecord> account;
    if (login.loginName.size() <= kMaxLoginInputBytes &&
        login.password.size() <= kMaxLoginInputBytes) {
        account = storage.FindByLoginName(login.loginName);
    }
    // An unknown name costs the same hash as a wrong password, so timing tells names apart no
    // better than the answer does.
    if (!account) {
        hasher.VerifyNothing(login.password);
    }
    // The order of the test matters: Verify reads the account's hash and must not run without an
    // account.
    if (!account || !hasher.Verify(account->passwordHash, login.password)) {
        Engine::Log::Info("Server: refused an account login from {0}", connection.peer);
        storage.AddressCount(connection.address, kLoginFailure,
                             LimitOf(config.limits.loginFailures));
        return Refusal(REQUEST_LOGIN, RECEIVE_REQUESTFAIL, kDescWrongPassword);
    }
    // Only a correct password clears the count, so earlier typing errors do not add to later ones.
    storage.AddressClear(connection.address, kLoginFailure);
    storage.CountLogin(account->id);
    ++account->loginCount;
    return LoginReply(connection, *account, login.unionid);
}

// Logs in by the token of an earlier session. Failed resumes share the failure count of password
// logins, but a successful one leaves that count as it is.
std::string GameService::HandleResume(ConnectionState& connection, const Json& data) {
    auto resume = Torvik::Wire::ReadRecord<Torvik::ResumeRequestData>(data);
    if (std::string refusal = CheckAttempts(connection, kLoginFailure); !refusal.empty()) {
        return refusal;
    }
    std::optional<AccountRecord> account;
    if (!resume.sessionToken.empty() && resume.sessionToken.size() <= kMaxLoginInputBytes) {
        account = storage.ResumeSession(resume.sessionToken, config.limits.sessionIdleSeconds);
    }
    if (!account) {
        Engine::Log::Info("Server: refused a session resume from {0}", connection.peer);
        storage.AddressCount(connection.address, kLoginFailure,
                             LimitOf(config.limits.loginFailures));
        return Refusal(REQUEST_LOGIN, RECEIVE_REQUESTFAIL, kDescSessionLapsed);
    }
    Engine::Log::Info("Server: {0} resumed the session of account {1}", connection.peer,
                      account->id);
    std::string device = resume.unionid.size() <= kMaxUnionidBytes ? resume.unionid : "";
    // Passing the token on makes LoginReply send the same one back and create no further session.
    return LoginReply(connection, *account, device, resume.sessionToken);
}

// Runs the checks from cheap to costly: text rules, the invitation, the name, and the hash last.
// It takes no connection, so a new account is not logged in by registering; the client has to send
// a login next.
std::string GameService::HandleRegist(const Json& data) {
    auto regist = Torvik::Wire::ReadRecord<Torvik::RegistRequestData>(data);
    if (!ValidLoginName(regist.loginName)) {
        return Refusal(REQUEST_REGIST, RECEIVE_INVALIREQUEST, kDescNameRule);
    }
    if (!ValidPassword(regist.password)) {
        return Refusal(REQUEST_REGIST, RECEIVE_INVALIREQUEST, kDescPasswordRule);
    }
    if (regist.password != regist.confirmPassword) {
        return Refusal(REQUEST_REGIST, RECEIVE_INVALIREQUEST, kDescPasswordMismatch);
    }
    // Stays 0 when no invitation code is sent, which means no inviter. A code that is sent but not
    // found refuses the registration instead of being ignored.
    int64_t parentId = 0;
    if (!regist.invitationCode.empty()) {
        std::optional<AccountRecord> parent =
            regist.invitationCode.size() <= 16 ? storage.FindByInvitationCode(regist.invitationCode)
                                               : std::nullopt;
        if (!parent) {
            return Refusal(REQUEST_REGIST, RECEIVE_INVALIREQUEST, kDescBadInvitation);
        }
        parentId = parent->id;
    }
    // Cheap refusal before the costly hash; the insert checks again.
    if (storage.FindByLoginName(regist.loginName)) {
        return Refusal(REQUEST_REGIST, RECEIVE_REQUESTFAIL, kDescNameTaken);
    }
    std::optional<std::string> hash = hasher.Hash(regist.password);
    if (!hash) {
        Engine::Log::Error("Server: password hashing failed");
        return Refusal(REQUEST_REGIST, RECEIVE_REQUESTFAIL, kDescBusy);
    }
    AccountRecord created;
    switch (storage.CreateNamedAccount(regist.loginName, *hash, parentId, created)) {
        case CreateResult::Created:
            Engine::Log::Info("Server: registered account {0} ({1})", created.id,
                              created.loginName);
            return Reply(REQUEST_REGIST, RECEIVE_REQUESTSUCCESS, kDescOk,
                         Torvik::Wire::WriteRecord(UserRecord(created)));
        // Reached when another registration took the name after the check above, for example while
        // this one was still hashing.
        case CreateResult::NameTaken:
            return Refusal(REQUEST_REGIST, RECEIVE_REQUESTFAIL, kDescNameTaken);
        case CreateResult::Failed:
            break;
    }
    return Refusal(REQUEST_REGIST, RECEIVE_REQUESTFAIL, kDescBusy);
}

// Returns an empty string when the request may go on, otherwise the refusal. Handlers act on
// connection.accountId and not on the userId in the data, so this must run before any of them
// touches an account.
std::string GameService::CheckUser(const ConnectionState& connection, int32_t code,
                                   const Json& data) const {
    if (connection.accountId == 0) {
        return Refusal(code, RECEIVE_INVALIREQUEST, kDescNeedLogin);
    }
    std::optional<int64_t> userId = Torvik::Wire::ReadMember<int64_t>(data, "userId");
    // A missing userId passes, because the connection already tells who is asking; one that is
    // sent has to match the login.
    if (userId && *userId != connection.accountId) {
        Engine::Log::Info("Server: {0} (account {1}) sent request {2} for user {3}: refused",
                          connection.peer, connection.accountId, code, *userId);
        return Refusal(code, RECEIVE_INVALIREQUEST, kDescWrongUser);
    }
    return {};
}

std::string GameService::HandleMissions(ConnectionState& connection, const Json& data) {
    if (std::string refusal = CheckUser(connection, REQUEST_GETMISSIONLIST, data);
        !refusal.empty()) {
        return refusal;
    }
    AccountStats stats = storage.Stats(connection.accountId);
    std::vector<Torvik::ItemMissionData> missions;
    for (const MissionConfig& m : config.missions) {
        // An unknown kind gives -1, and the test for progress >= 0 keeps such a mission undone
        // even with a target of 0. With a target of 5, 3 rewarded ads leave a mission open and 5
        // complete it.
        int64_t progress = m.kind == "adRewards" ? stats.adRewards
                           : m.kind == "logins"  ? stats.logins
                           : m.kind == "invites" ? stats.invites
                                                 : -1;
        missions.push_back(
            {m.mMissionDes, m.mReward, progress >= 0 && progress >= m.target, m.mMissionIndex});
    }
    return Reply(REQUEST_GETMISSIONLIST, RECEIVE_REQUESTSUCCESS, kDescOk,
                 Torvik::Wire::WriteValue(missions));
}

// Withdraws under an id chosen by the client, so a request sent again after a lost reply can be
// recognised. Storage decides the outcome, and both a new and a repeated withdrawal are answered
// from the entry it fills.
std::string GameService::HandleWithdraw(ConnectionState& connection, const Json& data) {
    if (std::string refusal = CheckUser(connection, REQUEST_WITHDRAW, data); !refusal.empty()) {
        return refusal;
    }
    auto request = Torvik::Wire::ReadRecord<Torvik::WithdrawRequestData>(data);
    if (!ValidRequestId(request.requestId)) {
        return Refusal(REQUEST_WITHDRAW, RECEIVE_INVALIREQUEST, kDescBadRequestId);
    }
    // NaN and infinity have no defined rounding, so they become 0 and are refused below along with
    // negative amounts. An amount under half a thousandth, such as 0.0004, also rounds to 0 and is
    // refused.
    const int64_t amountMilli =
        std::isfinite(request.amount) ? AmountToMilli(request.amount) : int64_t{0};
    if (amountMilli <= 0) {
        return Refusal(REQUEST_WITHDRAW, RECEIVE_INVALIREQUEST, kDescBadAmount);
    }
    WithdrawalEntry entry;
    switch (storage.Withdraw(connection.accountId, request.requestId, amountMilli, NewTransId(),
                             entry)) {
        case WithdrawResult::Done:
            Engine::Log::Info("Server: account {0} withdrew {1}, balance {2}", connection.accountId,
                              MilliToAmount(amountMilli), MilliToAmount(entry.balanceAfterMilli));
            break;
        // Handled as a success: the client gets the entry again and needs no separate case for a
        // repeat.
        case WithdrawResult::Repeated:
            Engine::Log::Info("Server: account {0} repeated withdrawal {1}: answered again",
                              connection.accountId, request.requestId);
            break;
        // Unlike a repeat, this counts as an invalid request id, so the client has to send a new
        // one.
        case WithdrawResult::RequestIdReused:
            return Refusal(REQUEST_WITHDRAW, RECEIVE_INVALIREQUEST, kDescBadRequestId);
        case WithdrawResult::Insufficient:
            return Refusal(REQUEST_WITHDRAW, RECEIVE_REQUESTFAIL, kDescNoMoney);
        case WithdrawResult::Failed:
            return Refusal(REQUEST_WITHDRAW, RECEIVE_REQUESTFAIL, kDescBusy);
    }
    return Reply(REQUEST_WITHDRAW, RECEIVE_REQUESTSUCCESS, kDescOk,
                 Torvik::Wire::WriteRecord(ToWire(entry)));
}

// Lists at most kWithdrawalHistoryRows entries in the order the storage returns them; a player
// without withdrawals gets an empty list and a success status.
std::string GameService::HandleWithdrawals(ConnectionState& connection, const Json& data) {
    if (std::string refusal = CheckUser(connection, REQUEST_GETCASHHISTORY, data);
        !refusal.empty()) {
        return refusal;
    }
    std::vector<Torvik::WithdrawalRecord> list;
    for (const WithdrawalEntry& e :
         storage.Withdrawals(connection.accountId, kWithdrawalHistoryRows)) {
        list.push_back(ToWire(e));
    }
    return Reply(REQUEST_GETCASHHISTORY, RECEIVE_REQUESTSUCCESS, kDescOk,
                 Torvik::Wire::WriteValue(list));
}

std::vector<std::string> GameService::HandleSidebarReward(ConnectionState& connection,
                                                          const Json& data) {
    if (std::string refusal = CheckUser(connection, REQUEST_SIDEBARREWARD, data);
        !refusal.empty()) {
        return {refusal};
    }
    const int64_t incomeMilli = AmountToMilli(config.sidebarReward);
    // A reward of 0 or less in the configuration switches the sidebar reward off. The test is on
    // the rounded value, so anything that rounds to 0 thousandths is off too.
    if (incomeMilli <= 0) {
        return {Refusal(REQUEST_SIDEBARREWARD, RECEIVE_REQUESTFAIL, kDescNoSidebarReward)};
    }
    const std::string transId = NewTransId();
    int64_t balanceMilli = 0;
    switch (storage.GrantSidebarReward(connection.accountId, incomeMilli, transId, balanceMilli)) {
        case GrantResult::Granted:
            break;
        case GrantResult::AlreadyRewarded:
            return {Refusal(REQUEST_SIDEBARREWARD, RECEIVE_REQUESTFAIL, kDescSidebarTaken)};
        // Covers the remaining results together, unlike HandleReport, since no placement, waiting
        // time or daily cap is passed to this grant.
        default:
            return {Refusal(REQUEST_SIDEBARREWARD, RECEIVE_REQUESTFAIL, kDescBusy)};
    }
    Engine::Log::Info("Server: sidebar reward {0} to account {1}, balance {2}",
                      MilliToAmount(incomeMilli), connection.accountId,
                      MilliToAmount(balanceMilli));
    // The grant travels as the gold reward the client already applies.
    Torvik::RewardData reward{MilliToAmount(incomeMilli), transId, kRewardGold};
    Json ack = Json::object();
    ack["transId"] = transId;
    return {Reply(REQUEST_SIDEBARREWARD, RECEIVE_REQUESTSUCCESS, kDescOk, std::move(ack)),
            Reply(REQUEST_GETADGOLD, RECEIVE_REQUESTSUCCESS, kDescOk,
                  Torvik::Wire::WriteRecord(reward))};
}

std::string GameService::HandleQrCode(ConnectionState& connection, const Json& data) {
    if (std::string refusal = CheckUser(connection, REQUEST_GETQRCODE, data); !refusal.empty()) {
        return refusal;
    }
    // The connection keeps only the account id, so the invitation code has to be read from the
    // storage. The link and the QR image address are both built from that one code.
    std::optional<AccountRecord> account = storage.FindById(connection.accountId);
    if (!account) {
        return Refusal(REQUEST_GETQRCODE, RECEIVE_REQUESTFAIL, kDescBusy);
    }
    Torvik::QRURL qr{InviteLink(account->invitationCode),
                     baseUrl + "/qr/" + account->invitationCode + ".png"};
    return Reply(REQUEST_GETQRCODE, RECEIVE_REQUESTSUCCESS, kDescOk, Torvik::Wire::WriteRecord(qr));
}

// Does not call CheckUser, because some placements are asked for before login; the rewarded video
// checks for a login itself.
std::string GameService::HandlePlacement(ConnectionState& connection, const Json& data) {
    auto request = Torvik::Wire::ReadRecord<Torvik::PlacementRequestData>(data);
    const Torvik::ADPleasement* placement = config.PlacementFor(request.position);
    if (!placement) {
        return Refusal(REQUEST_GETPLACEMENT, RECEIVE_REQUESTFAIL, kDescNoPlacement);
    }
    // A copy, so that the id written below goes to this client only and the configured placement
    // stays as it is.
    Torvik::ADPleasement handed = *placement;
    // Only a rewarded video is ever reported back, so only its hand-out is recorded, and only
    // for a player: banners and interstitials are asked for before any login.
    if (placement->position == kPositionRewardVideo) {
        if (connection.accountId == 0) {
            return Refusal(REQUEST_GETPLACEMENT, RECEIVE_INVALIREQUEST, kDescNeedLogin);
        }
        // The record ties the new id to the account and device. HandleReport later passes the
        // reported id to GrantReward, so a configured id sent out here instead could not be
        // matched to a hand-out.
        handed.id =
            storage.IssuePlacement(placement->position, connection.accountId, connection.device,
                                   config.limits.openPlacementsPerAccount);
        if (handed.id == 0) {
            return Refusal(REQUEST_GETPLACEMENT, RECEIVE_REQUESTFAIL, kDescBusy);
        }
    }
    return Reply(REQUEST_GETPLACEMENT, RECEIVE_REQUESTSUCCESS, kDescOk,
                 Torvik::Wire::WriteRecord(handed));
}

// Pays for a watched video. The client sends only the placement id and the reward type; the amount
// comes from the configuration. GrantReward then checks the placement, its age and the daily caps
// and books the money in one call.
std::vector<std::string> GameService::HandleReport(ConnectionState& connection, const Json& data) {
    if (std::string refusal = CheckUser(connection, REQUEST_INITAD, data); !refusal.empty()) {
        return {refusal};
    }
    auto report = Torvik::Wire::ReadRecord<Torvik::AdReportData>(data);
    double income = config.IncomeFor(report.rewardType);
    // A negative income marks a reward type the configuration does not know; 0 is a valid income
    // and goes on.
    if (income < 0) {
        return {Refusal(REQUEST_INITAD, RECEIVE_INVALIREQUEST, kDescBadRewardType)};
    }
    std::string transId = NewTransId();
    int64_t incomeMilli = AmountToMilli(income);
    int64_t balanceMilli = 0;
    const LimitsConfig& limits = config.limits;
    // No device is passed here, although one of the limits is per device: the device was recorded
    // when IssuePlacement handed out the placement.
    GrantResult result = storage.GrantReward(
        report.foreignId, connection.accountId, report.rewardType, incomeMilli, transId,
        {limits.rewardMinAgeSeconds, limits.grantsPerAccountPerDay, limits.grantsPerDevicePerDay},
        balanceMilli);
    // Whatever follows the switch logs and announces a grant, so each result other than Granted
    // has to return from inside it. There is no default, so a new result needs its own case.
    switch (result) {
        case GrantResult::Granted:
            break;
        case GrantResult::AlreadyRewarded:
            return {Refusal(REQUEST_INITAD, RECEIVE_REQUESTFAIL, kDescRewarded)};
        // Both results get the same answer, so the client is not told whether the placement exists
        // at all; the log line names the id.
        case GrantResult::UnknownPlacement:
        case GrantResult::NotRewardable:
            Engine::Log::Info("Server: {0} (account {1}) reported placement {2} not issued to it",
                              connection.peer, connection.accountId, report.foreignId);
            return {Refusal(REQUEST_INITAD, RECEIVE_INVALIREQUEST, kDescNotIssued)};
        case GrantResult::TooSoon:
            Engine::Log::Info("Server: {0} (account {1}) reported placement {2} too soon",
                              connection.peer, connection.accountId, report.foreignId);
            return {Refusal(REQUEST_INITAD, RECEIVE_INVALIREQUEST, kDescTooSoon)};
        case GrantResult::CapReached:
            return {Refusal(REQUEST_INITAD, RECEIVE_REQUESTFAIL, kDescCapReached)};
        case GrantResult::Failed:
            return {Refusal(REQUEST_INITAD, RECEIVE_REQUESTFAIL, kDescBusy)};
    }
    Engine::Log::Info("Server: granted reward type {0} ({1}) to account {2}, balance {3}",
                      report.rewardType, MilliToAmount(incomeMilli), connection.accountId,
                      MilliToAmount(balanceMilli));
    Torvik::RewardData reward{MilliToAmount(incomeMilli), transId, report.rewardType};
    Json ack = Json::object();
    ack["transId"] = transId;
    // The acknowledgement comes first and answers the report; the second frame brings the reward
    // under its own code. Both carry the same transId, so the client can match them.
    return {Reply(REQUEST_INITAD, RECEIVE_REQUESTSUCCESS, kDescOk, std::move(ack)),
            Reply(REQUEST_GETADGOLD, RECEIVE_REQUESTSUCCESS, kDescOk,
                  Torvik::Wire::WriteRecord(reward))};
}

}  // namespace TorvikServer
