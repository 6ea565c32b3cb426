#pragma once
// Process-wide settings of the start-up: the server addresses entered on the start-up scene and
// the device identifier sent with every login. Main thread only.
#include <string>

namespace Torvik {

class GameData {
public:
    static const std::string& WebSocketUrl() { return webSocketUrl; }
    static void SetWebSocketUrl(std::string v) { webSocketUrl = std::move(v); }
    static const std::string& Unionid() { return unionid; }
    static void SetUnionid(std::string v) { unionid = std::move(v); }
    static const std::string& ServerURL() { return serverURL; }
    static void SetServerURL(std::string v) { serverURL = std::move(v); }
    static const std::string& ServerPort() { return serverPort; }
    static void SetServerPort(std::string v) { serverPort = std::move(v); }
    static const std::string& Server() { return server; }
    static void SetServer(std::string v) { server = std::move(v); }
    static const std::string& GameVersion() { return gameVersion; }
    static void SetGameVersion(std::string v) { gameVersion = std::move(v); }

private:
    static inline std::string webSocketUrl;
    static inline std::string unionid;
    static inline std::string serverURL;
    static inline std::string serverPort;
    static inline std::string server;
    static inline std::string gameVersion;
};

}  // namespace Torvik
