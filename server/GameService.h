#pragma once
// The game protocol: one request frame in, the reply frames out. Knows nothing of sockets; one
// connection's requests come in one at a time, different connections' at the same time.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "net/wire/UserJsonData.h"
#include "net/wire/WireJson.h"
#include "net/wire/WireRequests.h"
#include "server/PasswordHasher.h"
#include "server/ServerConfig.h"
#include "server/Storage.h"

namespace TorvikServer {

// What the server knows about one connection.
struct ConnectionState {
    int64_t accountId = 0;  // the account it logged in as; 0 before a login
    std::string device;     // the "unionid" of that login, for the grant caps per device
    std::string address;    // the client's address (from a trusted balancer when behind one)
    std::string peer;       // for log lines

    // Token bucket of the request rate limit.
    double tokens = -1;  // -1: full bucket on the first request
    std::chrono::steady_clock::time_point lastRefill{};
};

// One parsed request frame.
struct Request {
    bool valid = false;  // a JSON object with an integer "code"
    int32_t code = 0;
    Torvik::Wire::Json data;
};

class GameService {
public:
    // publicBaseUrl: where clients reach this server over HTTP ("http://127.0.0.1:8080").
    GameService(const ServerConfig& config, Storage& storage, std::string publicBaseUrl);

    static Request Parse(std::string_view text);
    // True for requests that hash or verify a password: run them off the network threads.
    static bool IsSlow(const Request& request);
    // The replies to one request, in order (a granted report yields 1602 then 1603).
    std::vector<std::string> Handle(ConnectionState& connection, const Request& request);

    // Takes one token from the connection's bucket; false when over the rate limit.
    bool AllowRequest(ConnectionState& connection, std::chrono::steady_clock::time_point now);

    static std::string Reply(int32_t code, int32_t status, const std::string& desc,
                             Torvik::Wire::Json data = nullptr);
    static std::string Refusal(int32_t code, int32_t status, const std::string& desc) {
        return Reply(code, status, desc);
    }

    Torvik::UserJsonData UserRecord(const AccountRecord& account) const;
    std::string PrivacyUrl() const;
    std::string UserAgreementUrl() const;
    std::string DownloadLink() const;
    // What an invitation QR code of this account encodes.
    std::string InviteLink(const std::string& invitationCode) const;

    const ServerConfig& Config() const { return config; }
    Storage& Store() { return storage; }

private:
    std::string HandleLogin(ConnectionState& connection, const Torvik::Wire::Json& data);
    std::string HandleRegist(const Torvik::Wire::Json& data);
    std::string HandleMissions(ConnectionState& connection, const Torvik::Wire::Json& data);
    std::string HandleQrCode(ConnectionState& connection, const Torvik::Wire::Json& data);
    std::string HandleWithdraw(ConnectionState& connection, const Torvik::Wire::Json& data);
    std::string HandleWithdrawals(ConnectionState& connection, const Torvik::Wire::Json& data);
    std::vector<std::string> HandleSidebarReward(ConnectionState& connection,
                                                 const Torvik::Wire::Json& data);
    std::string HandlePlacement(ConnectionState& connection, const Torvik::Wire::Json& data);
    std::vector<std::string> HandleReport(ConnectionState& connection,
                                          const Torvik::Wire::Json& data);
    // Empty when the connection may act for the "userId" in data; otherwise the refusal.
    std::string CheckUser(const ConnectionState& connection, int32_t code,
                          const Torvik::Wire::Json& data) const;
    std::string LoginReply(ConnectionState& connection, const AccountRecord& account,
                           const std::string& device, std::string sessionToken = {});
    std::string HandleAccountLogin(ConnectionState& connection,
                                   const Torvik::LoginRequestData& login);
    std::string HandleResume(ConnectionState& connection, const Torvik::Wire::Json& data);
    // Empty when the address may try again now; otherwise the refusal.
    std::string CheckAttempts(const ConnectionState& connection, const char* kind);
    std::string WaitRefusal(const ConnectionState& connection, const char* kind, int64_t wait);

    const ServerConfig& config;
    Storage& storage;
    PasswordHasher hasher;
    std::string baseUrl;
};

// The balance of the wire (float) from thousandths, and back.
float MilliToAmount(int64_t milli);
int64_t AmountToMilli(double amount);

}  // namespace TorvikServer
