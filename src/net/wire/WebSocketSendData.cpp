/*
 * Holds the one shared request envelope, constructed on first use.
 */
#include "net/wire/WebSocketSendData.h"

namespace Torvik {

WebSocketSendData& WebSocketSendData::Instance() {
    static WebSocketSendData instance;
    return instance;
}

}  // namespace Torvik
