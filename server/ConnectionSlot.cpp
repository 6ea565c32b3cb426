/*
 * Admits a connection only while the server total and, for a direct peer, the share of its address
 * leave room, and holds that place as a shared object until the last owner lets go. Take does the
 * first count, Claim adds the client behind a balancer later, and the destructor takes back what
 * was counted. All three change the counts under slotMutex.
 */
#include "server/ConnectionSlot.h"

#include "server/ServerContext.h"

namespace TorvikServer {

namespace {

// Raises the count of one client address; the caller holds the slot lock.
bool CountFor(ServerContext& context, const std::string& clientAddress) {
    auto it = context.perAddress.find(clientAddress);
    // With a limit of 2, an address already at 2 is refused before the increment, so a refusal
    // leaves the map unchanged.
    if (it != context.perAddress.end() &&
        it->second >= context.config.limits.maxConnectionsPerAddress) {
        return false;
    }
    ++context.perAddress[clientAddress];
    return true;
}

}  // namespace

std::shared_ptr<ConnectionSlot> ConnectionSlot::Take(const std::shared_ptr<ServerContext>& context,
                                                     const std::string& address,
                                                     bool fromBalancer) {
    std::lock_guard lock(context->slotMutex);
    // CountFor has to come last: it raises the count, and a refusal after it would leave that
    // count raised.
    if (context->connections.load() >= context->maxConnections ||
        (!fromBalancer && !CountFor(*context, address))) {
        return nullptr;
    }
    context->connections.fetch_add(1);
    return std::shared_ptr<ConnectionSlot>(
        new ConnectionSlot(context, address, fromBalancer ? std::string() : address));
}

ConnectionSlot::ConnectionSlot(std::shared_ptr<ServerContext> context, std::string address,
                               std::string countedAddress)
    : context(std::move(context)),
      address(std::move(address)),
      countedAddress(std::move(countedAddress)) {}

ConnectionSlot::~ConnectionSlot() {
    std::lock_guard lock(context->slotMutex);
    context->connections.fetch_sub(1);
    if (!countedAddress.empty()) {
        auto it = context->perAddress.find(countedAddress);
        // The entry goes with its last connection, so addresses that have left do not pile up in
        // the map.
        if (it != context->perAddress.end() && --it->second <= 0) {
            context->perAddress.erase(it);
        }
    }
}

bool ConnectionSlot::Claim(const std::string& clientAddress) {
    std::lock_guard lock(context->slotMutex);
    if (!countedAddress.empty()) {
        return true;
    }
    if (!CountFor(*context, clientAddress)) {
        return false;
    }
    countedAddress = clientAddress;
    return true;
}

}  // namespace TorvikServer
