#pragma once
// One red packet: its button asks for a rewarded video whose reward is gold. Every tap asks
// again; the reward itself arrives later from the server (message 1603).
#include "platform/engine/Component.h"
#include "platform/ui/Button.h"

namespace Torvik {

class ItemHongbao : public Engine::Component {
public:
    Engine::Ref<Engine::Button> Btn_get;

    void OnStart() override;

    // The one handler every entry shares.
    static void OnClickGet();
};

}  // namespace Torvik
