// The networking headers of the modules that speak WebSocket and HTTP.
#pragma once
#include "cmake/Precompiled.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
