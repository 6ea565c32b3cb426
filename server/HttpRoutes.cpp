/*
 * Maps a request target to a finished HTTP response: text pages, PNG pictures drawn on request and
 * a health answer. Get drops the query string, compares the path with the fixed routes, then tries
 * the two picture prefixes; a target that matches nothing, or a picture name that fails its check,
 * gets the same 404. Texts, links and account lookups come through the GameService, and nothing is
 * cached here. ReadsStorage repeats part of this routing for the session, which picks the thread
 * for Get by it, so the two must change together.
 */
#include "server/HttpRoutes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/image/PngWriter.h"
#include "server/QrCodeImage.h"

namespace TorvikServer {
namespace {

HttpResponse NotFound() {
    return {404, "text/plain; charset=utf-8", "not found\n"};
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    // substr clamps to the text's length, so a text shorter than the prefix compares unequal
    // instead of throwing.
    return text.substr(0, prefix.size()) == prefix;
}

// The middle of "/qr/<name>.png", or empty.
std::string_view PngName(std::string_view path, std::string_view prefix) {
    constexpr std::string_view kSuffix = ".png";
    // The length must exceed prefix plus suffix, which leaves at least one character for the name
    // and keeps the two from overlapping: "/qr/.png" has 8 characters, 4 + 4, and is turned down.
    if (!StartsWith(path, prefix) || path.size() <= prefix.size() + kSuffix.size() ||
        path.substr(path.size() - kSuffix.size()) != kSuffix) {
        return {};
    }
    return path.substr(prefix.size(), path.size() - prefix.size() - kSuffix.size());
}

}  // namespace

// Works in one pass over the input, so the "&" of an entity just written is not escaped again.
std::string EscapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            case '\n':
                out += "<br>\n";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string RenderAvatarPng(int64_t id, int size) {
    // A hue per id (golden-ratio steps keep neighbours apart), soft saturation.
    double hue = std::fmod(static_cast<double>(id) * 0.618033988749895, 1.0) * 6.0;
    double f = hue - std::floor(hue);
    double rgb[3];
    // The whole part of hue picks one of six colour sectors; in each, one channel is full, one is
    // zero and the third moves with f. Id 1 gives hue 3.708, so case 3 with f = 0.708: red 0,
    // green 0.292, blue 1.
    switch (static_cast<int>(hue)) {
        case 0:
            rgb[0] = 1;
            rgb[1] = f;
            rgb[2] = 0;
            break;
        case 1:
            rgb[0] = 1 - f;
            rgb[1] = 1;
            rgb[2] = 0;
            break;
        case 2:
            rgb[0] = 0;
            rgb[1] = 1;
            rgb[2] = f;
            break;
        case 3:
            rgb[0] = 0;
            rgb[1] = 1 - f;
            rgb[2] = 1;
            break;
        case 4:
            rgb[0] = f;
            rgb[1] = 0;
            rgb[2] = 1;
            break;
        default:
            rgb[0] = 1;
            rgb[1] = 0;
            rgb[2] = 1 - f;
            break;
    }
    uint8_t background[3];
    for (int i = 0; i < 3; ++i) {
        // Maps 0..1 to 110..220, which fits a byte and stays darker than the 250 of the figure. Id
        // 1 becomes 110, 142, 220.
        background[i] = static_cast<uint8_t>(std::lround(110 + rgb[i] * 110));
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 3);
    const double s = size;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Distances are taken from pixel centres. At size 128 the head is a circle of radius
            // 24.3 around (64, 51.2); the shoulders are one of radius 51.2 centred at y = 130.6,
            // below the picture, so only their upper part shows.
            double px = x + 0.5, py = y + 0.5;
            double headX = px - s * 0.5, headY = py - s * 0.4;
            double bodyX = px - s * 0.5, bodyY = py - s * 1.02;
            bool head = headX * headX + headY * headY <= (s * 0.19) * (s * 0.19);
            bool body = bodyX * bodyX + bodyY * bodyY <= (s * 0.4) * (s * 0.4);
            uint8_t* p = &pixels[(static_cast<size_t>(y) * size + x) * 3];
            for (int i = 0; i < 3; ++i) {
                p[i] = head || body ? 250 : background[i];
            }
        }
    }
    return Engine::EncodePng(pixels, size, size, 3);
}

HttpResponse HttpRoutes::Page(const std::string& title, const std::string& text) {
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<title>" +
        EscapeHtml(title) +
        "</title>"
        "<style>body{font-family:sans-serif;max-width:40em;margin:2em auto;padding:0 1em;"
        "line-height:1.6;color:#333}h1{font-size:1.4em}</style></head><body>\n<h1>" +
        EscapeHtml(title) + "</h1>\n<p>" + EscapeHtml(text) + "</p>\n</body></html>\n";
    return {200, "text/html; charset=utf-8", std::move(html)};
}

HttpResponse HttpRoutes::QrCode(std::string_view code) {
    if (code.empty() || code.size() > 16 || !std::all_of(code.begin(), code.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        })) {
        // Checked before the lookup, so a malformed code never reaches the database.
        return NotFound();
    }
    if (!service.Store().FindByInvitationCode(std::string(code))) {
        return NotFound();
    }
    std::string png = RenderQrPng(service.InviteLink(std::string(code)));
    if (png.empty()) {
        return {500, "text/plain; charset=utf-8", "cannot render\n"};
    }
    return {200, "image/png", std::move(png)};
}

HttpResponse HttpRoutes::Avatar(std::string_view idText) {
    // Eighteen digits fit in 64 bits, so the stoll below cannot throw.
    if (idText.empty() || idText.size() > 18 ||
        !std::all_of(idText.begin(), idText.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return NotFound();
    }
    // Drawn for any id, so the answer tells no one which accounts exist.
    return {200, "image/png", RenderAvatarPng(std::stoll(std::string(idText)))};
}

// A new route that touches the database must be listed here, or Get would run it on a network
// thread. Being too broad is harmless: "/qr/x" is queued and then answered with 404.
bool HttpRoutes::ReadsStorage(std::string_view target) {
    std::string_view path = target.substr(0, target.find('?'));
    return path == "/health" || path.starts_with("/qr/");
}

HttpResponse HttpRoutes::Get(std::string_view target) {
    std::string_view path = target.substr(0, target.find('?'));
    const ServerConfig& config = service.Config();
    if (path == "/agreement/privacy") {
        return Page(config.privacyAgreement.title, config.privacyAgreement.text);
    }
    if (path == "/agreement/user") {
        return Page(config.userAgreement.title, config.userAgreement.text);
    }
    if (path == "/download") {
        return Page("下载 Torvik",
                    "Torvik 即将在各大应用商店上架，敬请期待。\n"
                    "好友邀请您一起来玩：下载后注册账号即可获得奖励。");
    }
    if (path == "/" || path == "/index.html") {
        return Page("Torvik", "Torvik 游戏服务器正在运行。");
    }
    // What a load balancer asks before it sends players here.
    if (path == "/health") {
        return service.Store().Healthy()
                   ? HttpResponse{200, "text/plain; charset=utf-8", "ok\n"}
                   : HttpResponse{503, "text/plain; charset=utf-8", "database unavailable\n"};
    }
    if (std::string_view code = PngName(path, "/qr/"); !code.empty()) {
        return QrCode(code);
    }
    if (std::string_view id = PngName(path, "/avatar/"); !id.empty()) {
        return Avatar(id);
    }
    return NotFound();
}

}  // namespace TorvikServer
