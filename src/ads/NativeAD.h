#pragma once
// The native unit: an ad drawn inside a UI element of a screen (mNativeViewTransform, or the
// element given to PlayNativeAD). It goes with that element: hiding or leaving the screen takes
// it away, and it can be shown again.
#include <cstdint>

#include "ads/CurrentPlasementData.h"
#include "core/SingletonComponent.h"
#include "platform/ads/AdProvider.h"
#include "platform/engine/SceneObject.h"

namespace Engine {
class Transform;
}

namespace Torvik {

class NativeAD : public SingletonComponent<NativeAD> {
public:
    CurrentPlasementData mNativeData;
    Engine::Ref<Engine::SceneObject> mNativeViewTransform;
    // The last measured element in pixels (GetSize).
    static inline int32_t x = 0;
    static inline int32_t y = 0;
    static inline int32_t mwidth = 0;
    static inline int32_t mheight = 0;

    void OnDestroyed() override;

    // Copies the current placement and loads a native ad for it.
    void LoadNativeData();
    // Measures a UI element (its size and anchored position, at the screen's dots per inch).
    void GetSize(Engine::Transform* rectPos);
    // Readies the provider for the copied placement's application.
    void InitNativeAD();
    void LoadNativeAD();
    // Shows the loaded ad inside mNativeViewTransform.
    void PlayADWithView();
    void PlayNativeAD();
    // Shows the loaded ad inside the given UI element.
    void PlayNativeAD(Engine::Transform* pos);

    Engine::AdId CurrentAd() const { return adId; }

    template <class F>
    static void DescribeFields(F& f) {
        f("mNativeViewTransform", &NativeAD::mNativeViewTransform);
    }

private:
    Engine::AdId adId = 0;
};

}  // namespace Torvik
