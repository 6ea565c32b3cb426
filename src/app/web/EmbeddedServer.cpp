// A page cannot listen on a port: the web build has no embedded server, and its page always
// names one (a build setting, or the query string's "server").
#include "app/EmbeddedServer.h"

#include "platform/log/Log.h"

namespace Torvik {

std::string EmbeddedServer::Start(const std::string&) {
    Engine::Log::Error("The web build has no embedded server; the page must name a server");
    return {};
}

void EmbeddedServer::Stop() {}

std::string EmbeddedServer::Url() {
    return {};
}

}  // namespace Torvik
