#pragma once
// One accepted connection's place in the server's counts (in total and per client address),
// given back when the last session holding it ends.
#include <memory>
#include <string>

namespace TorvikServer {

struct ServerContext;

class ConnectionSlot {
public:
    // Null when the address or the server is full. A balancer's connection counts in the total
    // only until it names the client it carries (Claim).
    static std::shared_ptr<ConnectionSlot> Take(const std::shared_ptr<ServerContext>& context,
                                                const std::string& address, bool fromBalancer);
    ~ConnectionSlot();
    ConnectionSlot(const ConnectionSlot&) = delete;
    ConnectionSlot& operator=(const ConnectionSlot&) = delete;

    // The peer's address.
    const std::string& Address() const { return address; }
    // Counts the connection for the client a balancer forwarded; false when that client already
    // holds its share. A connection is counted for one address only: later claims succeed.
    bool Claim(const std::string& clientAddress);

private:
    ConnectionSlot(std::shared_ptr<ServerContext> context, std::string address,
                   std::string countedAddress);

    std::shared_ptr<ServerContext> context;
    std::string address;
    std::string countedAddress;  // empty: not counted per address
};

}  // namespace TorvikServer
