/*
 * Splits a ws or wss address into the parts a connection needs, and names close codes. The parser
 * works from left to right on views of the input: scheme, authority, then host and port inside the
 * authority. Host, port and target are copied into the result only after every check has passed.
 * Nothing is percent-decoded, and only the scheme is compared without regard to case.
 */
#include <fmt/format.h>

#include <string>

#include "platform/network/WebSocketClient.h"

namespace Engine {

namespace {

// Refusing control characters keeps line breaks out of the handshake request, where host and
// target end up. The bytes are read as unsigned so that those above 0x7f pass; as negative values
// they would count as below 0x20.
bool IsUrlSafe(std::string_view text) {
    for (unsigned char c : text) {
        if (c <= 0x20 || c == 0x7f) {
            return false;
        }
    }
    return true;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

}  // namespace

std::optional<WebSocketUrl> ParseWebSocketUrl(std::string_view text) {
    if (!IsUrlSafe(text)) {
        return std::nullopt;
    }
    std::size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string_view::npos) {
        return std::nullopt;
    }
    WebSocketUrl url;
    std::string scheme = Lower(text.substr(0, schemeEnd));
    if (scheme == "wss") {
        url.secure = true;
    } else if (scheme != "ws") {
        return std::nullopt;
    }
    std::string_view rest = text.substr(schemeEnd + 3);
    std::size_t authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    std::string_view tail =
        authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
    if (authority.empty() || authority.find('@') != std::string_view::npos) {
        return std::nullopt;  // credentials in the address would travel in the clear
    }

    std::string_view host;
    std::string_view port;
    if (authority.front() == '[') {
        std::size_t close = authority.find(']');
        // A bracket closing at index 1 means "[]", an empty host.
        if (close == std::string_view::npos || close == 1) {
            return std::nullopt;
        }
        // For "[::1]:8080" the bracket closes at 4, so host is "::1" and the port "8080".
        host = authority.substr(1, close - 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') {
                return std::nullopt;
            }
            port = after.substr(1);
        }
    } else {
        // An IPv6 address needs its brackets: "fe80::1" splits at the first colon, and the port
        // ":1" is refused below.
        std::size_t colon = authority.find(':');
        host = authority.substr(0, colon);
        if (colon != std::string_view::npos) {
            port = authority.substr(colon + 1);
        }
        if (host.find_first_of("[]") != std::string_view::npos) {
            return std::nullopt;
        }
    }
    if (host.empty()) {
        return std::nullopt;
    }
    // The second test catches "host:", where a colon promises a port that is missing.
    if (!port.empty() || authority.back() == ':') {
        // At most five digits reach std::stoi, so it can neither throw nor overflow.
        if (port.empty() || port.size() > 5 ||
            port.find_first_not_of("0123456789") != std::string_view::npos) {
            return std::nullopt;
        }
        int number = std::stoi(std::string(port));
        if (number < 1 || number > 65535) {
            return std::nullopt;
        }
    }

    url.host = std::string(host);
    url.port = port.empty() ? (url.secure ? "443" : "80") : std::string(port);
    std::string hostPart = authority.front() == '[' ? fmt::format("[{}]", host) : url.host;
    url.hostHeader = port.empty() ? hostPart : fmt::format("{}:{}", hostPart, port);
    std::string_view target = tail.substr(0, tail.find('#'));  // fragments stay local
    // The request target must begin with a slash: "?x=1#top" becomes "/?x=1", and an empty tail
    // becomes "/".
    if (target.empty() || target.front() != '/') {
        url.target = fmt::format("/{}", target);
    } else {
        url.target = std::string(target);
    }
    return url;
}

std::string WebSocketCloseCodeName(std::uint16_t code) {
    switch (code) {
        case 1000:
            return "Normal";
        case 1001:
            return "Away";
        case 1002:
            return "ProtocolError";
        case 1003:
            return "UnsupportedData";
        case 1005:
            return "NoStatus";
        case 1006:
            return "Abnormal";
        case 1007:
            return "InvalidData";
        case 1008:
            return "PolicyViolation";
        case 1009:
            return "TooBig";
        case 1010:
            return "MandatoryExtension";
        case 1011:
            return "ServerError";
        case 1012:
            return "ServiceRestart";
        case 1013:
            return "TryAgainLater";
        case 1015:
            return "TlsHandshakeFailure";
        default:
            return std::to_string(code);
    }
}

}  // namespace Engine
