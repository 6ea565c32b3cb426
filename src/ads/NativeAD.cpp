/*
 * Loads a native ad for the copied placement and shows it in a UI element, keeping the provider's
 * handle in adId from one load to the next. LoadNativeData copies the shared placement and then
 * loads; the play calls meet in the overload that takes a transform, which measures the element
 * and passes the handle to the provider. Provider events go on to AdsManager as ADTYPE::MESSAGE.
 */
#include "ads/NativeAD.h"

#include <cmath>
#include <string>

#include "ads/ADTYPE.h"
#include "ads/AdsManager.h"
#include "platform/engine/Transform.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/ui/UIRect.h"
#include "platform/window/Screen.h"

namespace Torvik {

void NativeAD::OnDestroyed() {
    Engine::AdProvider::Hide(adId);
    Engine::AdProvider::Discard(adId);
}

void NativeAD::LoadNativeData() {
    // The copy comes first because LoadNativeAD reads appid and advId from mNativeData.
    mNativeData.CopyFromPlasementInfo();
    LoadNativeAD();
}

void NativeAD::GetSize(Engine::Transform* rectPos) {
    const Engine::UIRect* rect =
        rectPos ? rectPos->sceneObject().GetComponent<Engine::UIRect>() : nullptr;
    if (!rect) {
        Engine::Log::Info("NativeAD: no UI rectangle to measure");
        return;
    }
    const Engine::Vec2 size = rect->size();
    const Engine::Vec2 pos = rect->anchoredPosition;
    const float d = Engine::Screen::dpi();
    // Scales by dots per inch over 100: a width of 200 at 160 dpi gives 320.
    const float w = size.x * d / 100;
    const float h = size.y * d / 100;
    const float px = pos.x * d / 100;
    const float py = pos.y * d / 100;
    x = 0;
    // Drops the fraction and the sign, so -12.7 is stored as 12.
    y = static_cast<int32_t>(std::abs(std::trunc(py)));
    mwidth = static_cast<int32_t>(std::trunc(w));
    mheight = static_cast<int32_t>(std::trunc(h));
    Engine::Log::Info(
        "Width in Pixels: {0}, Height in Pixels: {1},screenPosXInPixels:{2},screenPosYInPixels:{3}",
        w, h, px, py);
}

void NativeAD::InitNativeAD() {
    if (!Engine::AdProvider::IsInitialized()) {
        Engine::AdProvider::Initialize(mNativeData.appid);
    }
}

void NativeAD::LoadNativeAD() {
    // The old ad goes before adId is overwritten; afterwards nothing here could hide or discard
    // it.
    Engine::AdProvider::Hide(adId);
    Engine::AdProvider::Discard(adId);
    adId =
        Engine::AdProvider::Load({Engine::AdFormat::Native, mNativeData.appid, mNativeData.advId},
                                 this, [](Engine::AdEvent event, const std::string& detail) {
                                     if (event == Engine::AdEvent::Failed) {
                                         Engine::Log::Info("Native ad failed to load: {0}", detail);
                                     }
                                     AdsManager::OnUnitEvent(ADTYPE::MESSAGE, event);
                                 });
}

void NativeAD::PlayADWithView() {
    // An unset view is passed on as null, which the overload logs and ignores.
    Engine::SceneObject* view = mNativeViewTransform.Get();
    PlayNativeAD(view ? &view->transform() : nullptr);
}

void NativeAD::PlayNativeAD() {
    PlayADWithView();
}

void NativeAD::PlayNativeAD(Engine::Transform* pos) {
    if (!pos) {
        Engine::Log::Info("NativeAD: no view to show the ad in");
        return;
    }
    GetSize(pos);
    Engine::AdProvider::Show(adId, pos);
}

}  // namespace Torvik
