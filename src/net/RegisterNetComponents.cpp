/*
 * Hands the net module's component types to the engine's registry in a single call. A component
 * type added to this module has to join the template list, or this function does not register it.
 */
#include "core/GameModules.h"

#include "net/AccountLoginPanel.h"
#include "net/ConnectingIndicator.h"
#include "net/GameManager.h"
#include "net/LoginPanel.h"
#include "net/NoServerOffer.h"
#include "net/ReconnectingIndicator.h"
#include "net/RegistPanel.h"
#include "net/SelfAccountPanel.h"
#include "net/WebSocketHelper.h"
#include "platform/engine/ComponentRegistry.h"

namespace Torvik {

void RegisterNetComponents() {
    Engine::ComponentRegistry::Register<
        AccountLoginPanel, ConnectingIndicator, GameManager, LoginPanel, AgreementLinkText,
        ReconnectingIndicator, RegistPanel, SelfAccountPanel, WebSocketHelper, NoServerOffer>();
}

}  // namespace Torvik
