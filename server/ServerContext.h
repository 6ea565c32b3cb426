#pragma once
// What every connection of one running server shares.
#include <boost/asio/thread_pool.hpp>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/GameService.h"
#include "server/HttpRoutes.h"
#include "server/ServerConfig.h"
#include "server/Storage.h"
#include "server/StorageQueue.h"

namespace TorvikServer {

struct ServerContext {
    explicit ServerContext(const ServerConfig& config)
        : config(config),
          storage(Storage::ForAddress(config.dbPath)),
          hashPool(static_cast<size_t>(config.hashThreads)),
          storageQueue(*storage, std::min(StorageWorkers(config), storage->ParallelCalls())) {}

    ServerConfig config;
    std::unique_ptr<Storage> storage;
    std::unique_ptr<GameService> service;
    std::unique_ptr<HttpRoutes> routes;
    boost::asio::thread_pool hashPool;  // password hashing, off the network threads
    std::atomic<int> hashQueued{0};     // hashes waiting or running
    StorageQueue storageQueue;          // requests that call the database
    std::atomic<int> storageQueued{0};
    std::atomic<int> connections{0};
    int maxConnections = 0;  // the setting, lowered to what the descriptor limit allows
    std::mutex slotMutex;
    std::unordered_map<std::string, int> perAddress;  // open connections by client address

    // Work under way finishes and posts its answer to the network loop (dropped once stopped).
    void JoinPools() {
        hashPool.join();
        storageQueue.Join();
    }

    bool TrustedProxy(const std::string& address) const {
        const auto& proxies = config.trustedProxies;
        return std::find(proxies.begin(), proxies.end(), address) != proxies.end();
    }
};

}  // namespace TorvikServer
