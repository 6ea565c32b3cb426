#pragma once
// Status of a server reply; only RECEIVE_REQUESTSUCCESS counts as success.
#include <cstdint>

namespace Torvik {

enum class WebSocketsStatusCode : int32_t {
    RECEIVE_REQUESTSUCCESS = 200,
    RECEIVE_REQUESTFAIL = 500,
    RECEIVE_INVALIDCODE = 500404,
    RECEIVE_INVALIREQUEST = 511,
};

}  // namespace Torvik
