#pragma once
// More uses of an in-level helper by rewarded video, once the free ones are spent. Sits on the
// helper's button beside its own control, which says how to raise its count:
//
//   refill->RaiseUsesOf(*history);  // or: refill->raise = [](int n) { ... };
//   if (usesLeft == 0 && refill->Offer()) return;  // the video is on its way
//
// The server's grant of `rewardType` raises the count by `uses`, once per grant; a refusal of the
// video this refill asked for is shown to the player with the server's reason. `badge` (a small
// "video" mark on the button) shows while the helper is spent and a video can be had.
#include <cstdint>
#include <functional>
#include <string>

#include "ads/RewardType.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/SceneObject.h"

namespace Torvik {

class HelperRefill : public Engine::Component {
public:
    RewardType rewardType = RewardType::MoreUndo;
    int uses = 3;  // what one video grants
    Engine::Ref<Engine::SceneObject> badge;
    std::function<void(int)> raise;

    // Raises `owner`'s own count (its AddUses) while it lives.
    template <class T>
    void RaiseUsesOf(T& owner) {
        raise = [self = Engine::Ref<T>(&owner)](int n) {
            if (T* o = self.Get()) {
                o->AddUses(n);
            }
        };
    }

    // Asks for the video; false when none can be had now (no link, no player, one already open).
    bool Offer();
    // A video could be asked for now.
    static bool CanOffer();
    // Shows the badge while `spent` and a video can be had; true when a tap would offer one now.
    bool ShowBadge(bool spent);

    void OnStart() override;
    void OnDestroyed() override;

    template <class F>
    static void DescribeFields(F& f) {
        f("rewardType", &HelperRefill::rewardType)("uses", &HelperRefill::uses)(
            "badge", &HelperRefill::badge);
    }

private:
    void OnGranted(int32_t type);
    void OnRequestFailed(int32_t code, const std::string& desc);
    bool listening = false;
    bool asked = false;  // a video of this refill is on its way
};

}  // namespace Torvik
