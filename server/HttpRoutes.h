#pragma once
// What the server serves over plain HTTP next to the WebSocket: the agreement pages, the
// download page, invitation QR codes, avatars and the health check.
#include <string>
#include <string_view>

#include "server/GameService.h"

namespace TorvikServer {

struct HttpResponse {
    unsigned status = 200;
    std::string contentType;
    std::string body;
};

class HttpRoutes {
public:
    explicit HttpRoutes(GameService& service) : service(service) {}

    // target is the request target as sent ("/qr/ABCD2345.png?x=1").
    HttpResponse Get(std::string_view target);
    // Whether the page for a target reads the database.
    static bool ReadsStorage(std::string_view target);

private:
    HttpResponse Page(const std::string& title, const std::string& text);
    HttpResponse QrCode(std::string_view code);
    HttpResponse Avatar(std::string_view id);

    GameService& service;
};

// Text made safe to place inside HTML.
std::string EscapeHtml(std::string_view text);
// A generated avatar: a head and shoulders on a colour picked from the id.
std::string RenderAvatarPng(int64_t id, int size = 128);

}  // namespace TorvikServer
