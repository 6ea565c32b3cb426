#include "server/ConnectionSlot.h"

#include "server/ServerContext.h"

namespace TorvikServer {

std::shared_ptr<ConnectionSlot> ConnectionSlot::Take(const std::shared_ptr<ServerContext>& context,
                                                     const std::string& address,
                                                     bool fromBalancer) {
    const LimitsConfig& limits = context->config.limits;
    std::lock_guard lock(context->slotMutex);
    if (context->connections.load() >= context->maxConnections) {
        return nullptr;
    }
    // A balancer carries many players: its connections count in the total only.
    if (!fromBalancer) {
        int& open = context->perAddress[address];
        if (open >= limits.maxConnectionsPerAddress) {
            return nullptr;
        }
        ++open;
    }
    context->connections.fetch_add(1);
    return std::shared_ptr<ConnectionSlot>(new ConnectionSlot(context, address, !fromBalancer));
}

ConnectionSlot::ConnectionSlot(std::shared_ptr<ServerContext> context, std::string address,
                               bool counted)
    : context(std::move(context)), address(std::move(address)), countedPerAddress(counted) {}

ConnectionSlot::~ConnectionSlot() {
    std::lock_guard lock(context->slotMutex);
    context->connections.fetch_sub(1);
    if (countedPerAddress) {
        auto it = context->perAddress.find(address);
        if (it != context->perAddress.end() && --it->second <= 0) {
            context->perAddress.erase(it);
        }
    }
}

}  // namespace TorvikServer
