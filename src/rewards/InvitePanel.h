#pragma once
// The invitation panel: the player's QR code and download link from the server (reply 1500).
// The QR picture is downloaded over HTTP; a tap on the link opens it in the browser. It listens
// from its first activation until it is destroyed, also while hidden.
#include <optional>
#include <string>

#include "net/wire/QRURL.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Result.h"
#include "platform/network/HttpClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/Text.h"

namespace Torvik {

class InvitePanel : public Engine::Component, public Engine::IPointerClickHandler {
public:
    // The longest stretch of a downloaded body that goes into the log.

    Engine::Ref<Engine::Button> Back;
    Engine::Ref<Engine::Image> image;
    Engine::Ref<Engine::Text> downloadUrl;
    std::string downloadStr;

    void OnCreate() override;
    void OnActivate() override;
    void OnDestroyed() override;

    // The 1500 reply's payload: shows the link and fetches the QR picture.
    void StartDown(const QRURL& qr);
    // Opens the download link when the click lies on it.
    void OnPointerClick(const Engine::PointerEventData& event) override;
    void Hide();

    template <class F>
    static void DescribeFields(F& f) {
        f("Back", &InvitePanel::Back)("image", &InvitePanel::image)("downloadUrl",
                                                                    &InvitePanel::downloadUrl);
    }

private:
    Engine::Routine GetRequest(std::string url);
    // Fails, saying why, when nothing opened.
    Engine::Result<> OpenLinkAt(Engine::Vec2 screen);

    Engine::HttpClient http;
    // A picture address that arrived while hidden: fetched when the panel shows again.
    std::optional<std::string> pendingQr;
};

}  // namespace Torvik
