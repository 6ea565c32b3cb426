#pragma once
// What every connection of one running server shares.
#include <boost/asio/thread_pool.hpp>

#include <atomic>
#include <memory>

#include "server/GameService.h"
#include "server/HttpRoutes.h"
#include "server/ServerConfig.h"
#include "server/Storage.h"

namespace TorvikServer {

struct ServerContext {
    explicit ServerContext(const ServerConfig& config)
        : config(config), hashPool(static_cast<size_t>(config.hashThreads)) {}

    ServerConfig config;
    Storage storage;
    std::unique_ptr<GameService> service;
    std::unique_ptr<HttpRoutes> routes;
    boost::asio::thread_pool hashPool;  // password hashing, off the network threads
    std::atomic<int> connections{0};
};

}  // namespace TorvikServer
