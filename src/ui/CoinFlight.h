#pragma once
// A balance that grows is seen growing: coins fly from the middle of the screen into the balance
// pill, the number counts up as they land, and the pill bounces with the coin sound. Watches the
// user's balance each frame while shown, so a reward earned while the menu was hidden flies in
// when the menu comes back. A balance that falls (a cash-out) is shown at once.
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace Torvik {

class CoinFlight : public Engine::Component {
public:
    Engine::Ref<Engine::Image> coin;        // the pill's coin: what flies
    Engine::Ref<Engine::Text> balanceText;  // the number in the pill
    int coins = 8;
    float seconds = 0.75f;  // one coin's flight
    float stagger = 0.06f;  // between two coins leaving

    bool Flying() const { return flying; }

    void OnStart() override;
    void OnUpdate() override;
    void OnDeactivate() override;

    template <class F>
    static void DescribeFields(F& f) {
        f("coin", &CoinFlight::coin)("balanceText", &CoinFlight::balanceText)(
            "coins", &CoinFlight::coins)("seconds", &CoinFlight::seconds)("stagger",
                                                                          &CoinFlight::stagger);
    }

private:
    void Launch(float to);
    void Land();
    float shown = 0;  // the balance the pill shows
    float target = 0;
    float from = 0;
    float elapsed = 0;
    bool flying = false;
    std::vector<Engine::Ref<Engine::SceneObject>> inFlight;
};

}  // namespace Torvik
