#include "rewards/InvitePanel.h"

#include <fmt/format.h>

#include <span>

#include "core/EventConst.h"
#include "core/MsgSystem.h"
#include "platform/device/Device.h"
#include "platform/engine/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/render/PixelImage.h"
#include "platform/ui/Sprite.h"
#include "rewards/RewardsText.h"
#include "ui/PictureDownload.h"

namespace Torvik {

namespace {
const std::string kQrKey = std::to_string(EventConst::GETQRCODE);
}

void InvitePanel::OnCreate() {
    if (Engine::Button* back = Back.Get()) {
        back->onClick.AddListener(this, &InvitePanel::Hide);
    }
    // At activation, not at the first OnStart: the tap that shows the panel also sends the QR
    // request, and its reply may be dispatched before the frame's queued starts run.
    MsgSystem::AddListener(kQrKey, MSG_LISTENER(this, &InvitePanel::StartDown));
}

void InvitePanel::OnActivate() {
    if (pendingQr) {
        std::string url = std::move(*pendingQr);
        pendingQr.reset();
        StartRoutine(GetRequest(std::move(url)));
    }
}

void InvitePanel::OnDestroyed() {
    MsgSystem::RemoveListener(kQrKey, MSG_LISTENER(this, &InvitePanel::StartDown));
}

void InvitePanel::Hide() {
    StopAllRoutines();  // a download in progress stops with its routine
    pendingQr.reset();
    sceneObject().SetActive(false);
}

void InvitePanel::StartDown(const QRURL& qr) {
    downloadStr = qr.downloadLink;
    if (Engine::Text* link = downloadUrl.Get()) {
        link->text = fmt::format("<link=\"{0}\">{1}</link>", qr.downloadLink, qr.downloadLink);
    }
    // Routines run only on an active panel; a hidden one fetches when it is shown again.
    if (IsActiveAndEnabled()) {
        StartRoutine(GetRequest(qr.qrCode));
    } else {
        pendingQr = qr.qrCode;
    }
}

Engine::Routine InvitePanel::GetRequest(std::string url) {
    return PictureDownload::Fetch(
        http, url,
        [this, url](const Engine::HttpResult& reply, Engine::Result<Engine::PixelImage> picture) {
            if (!reply.ok) {
                Engine::Log::Error("QR code download from {0} failed: {1}", url, reply.error);
            } else if (!picture) {
                Engine::Log::Error("QR code from {0} is not a picture: {1}", url, picture.error);
            } else if (Engine::Image* target = image.Get()) {
                target->SetSprite(Engine::Sprite::FromImage(std::move(*picture.value)));
            }
        });
}

void InvitePanel::OnPointerClick(const Engine::PointerEventData& event) {
    if (const Engine::Result<> opened = OpenLinkAt(event.position); !opened) {
        Engine::Log::Info("e:" + opened.error);
    }
}

Engine::Result<> InvitePanel::OpenLinkAt(Engine::Vec2 screen) {
    const Engine::Text* link = downloadUrl.Get();
    if (!link) {
        return Engine::Result<>::Fail("the download link text is missing");
    }
    const std::optional<std::string> id = link->LinkAt(screen);
    if (!id) {
        return Engine::Result<>::Fail("no link under the pointer");
    }
    if (!id->empty()) {
        Engine::Device::OpenURL(downloadStr);
    }
    return Engine::Result<>::Ok();
}

}  // namespace Torvik
