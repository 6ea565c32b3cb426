#pragma once
// One accepted connection's place in the server's counts (in total and per address), given back
// when the last session holding it ends.
#include <memory>
#include <string>

namespace TorvikServer {

struct ServerContext;

class ConnectionSlot {
public:
    // Null when the address or the server is full.
    static std::shared_ptr<ConnectionSlot> Take(const std::shared_ptr<ServerContext>& context,
                                                const std::string& address, bool fromBalancer);
    ~ConnectionSlot();
    ConnectionSlot(const ConnectionSlot&) = delete;
    ConnectionSlot& operator=(const ConnectionSlot&) = delete;

    const std::string& Address() const { return address; }

private:
    ConnectionSlot(std::shared_ptr<ServerContext> context, std::string address, bool counted);
    std::shared_ptr<ServerContext> context;
    std::string address;
    bool countedPerAddress;
};

}  // namespace TorvikServer
