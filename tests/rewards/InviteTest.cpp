// Invitations: the panel shows the server's QR picture, downloaded over HTTP, and the download
// link, which a tap opens in the browser.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "RewardsFixture.h"
#include "net/wire/QRURL.h"
#include "platform/ui/Image.h"
#include "rewards/InvitePanel.h"

namespace RewardsTest {
namespace {

// Follows an invitation from message 1500 to what the player gets: the link text, the downloaded
// picture and the address a tap opens. SetUp logs in before it opens the panel, because the
// request carries the player's id. Some tests let the server answer, while others dispatch a QRURL
// of their own to choose the picture's address. Progress is read from the panel's sprite and from
// the world's routine count, which is 1 while a download runs and 0 once it has ended or been
// stopped.
class InviteTest : public RewardsFixture {
protected:
    void SetUp() override {
        RewardsFixture::SetUp();
        Login();
        panelObject = Open("Prefabs/InvitePanel");
        panel = panelObject->GetComponent<Torvik::InvitePanel>();
        ASSERT_NE(panel, nullptr);
    }
    // What the main menu's invite button sends.
    void RequestQrCode() {
        Torvik::Wire::Json payload = Torvik::Wire::Json::object();
        payload["userId"] = Torvik::UserData::id.Value();
        Torvik::WebSocketHelper::Instance()->SendStringMessageToWebSocket(1500, payload, "");
    }
    bool HasPicture() const { return panel->image->sprite() != nullptr; }
    // A screen point inside the first line of the link.
    Engine::Vec2 LinkPoint() const {
        // The rectangles are grouped by link and then by line, so at(0).at(0) is the first line of
        // the first link. EXPECT_FALSE does not stop the function, but at() throws on an empty
        // list instead of reading past its end.
        const auto rects = panel->downloadUrl->LinkRects();
        EXPECT_FALSE(rects.empty());
        const Engine::RectF r = rects.at(0).at(0);
        return Engine::Canvas::RootOf(panel->downloadUrl->sceneObject())
            ->CanvasToScreen({r.x + r.w / 2, r.y + r.h / 2});
    }

    Engine::SceneObject* panelObject = nullptr;
    Torvik::InvitePanel* panel = nullptr;
};

TEST_F(InviteTest, ShowsTheQrPictureAndOpensTheDownloadLink) {
    RequestQrCode();
    ASSERT_TRUE(RunUntil([&] { return HasPicture(); }));
    const std::string link = panel->downloadStr;
    // rfind with position 0 can match only at the start, so this asks whether the link begins with
    // the server's address.
    EXPECT_EQ(link.rfind(server->HttpUrl(), 0), 0u) << link;
    EXPECT_NE(
        link.find("invitationCode=" + Torvik::UserData::TextOf(Torvik::UserData::invitationCode)),
        std::string::npos);
    EXPECT_EQ(panel->downloadUrl->text, "<link=\"" + link + "\">" + link + "</link>");
    ASSERT_EQ(panel->downloadUrl->Parsed().links.size(), 1u);
    EXPECT_EQ(panel->downloadUrl->Parsed().links[0].id, link);
    EXPECT_GT(panel->image->sprite()->sourceWidth(), 20);

    const Engine::PixelImage shot = Screenshot("InvitePanel");
    // The QR code is drawn: dark modules and light ones inside the picture's rectangle.
    auto* qrRect = panel->image->GetComponent<Engine::UIRect>();
    const Engine::RectF r = qrRect->CanvasRect();
    Engine::Canvas* canvas = Engine::Canvas::RootOf(panel->sceneObject());
    int dark = 0;
    int light = 0;
    // Samples from a tenth to nine tenths of each side in steps of 0.02, about 40 by 40 or 1600
    // points. The outer tenth is left out, so a light border there cannot pass for light modules.
    for (float fy = 0.1f; fy < 0.9f; fy += 0.02f) {
        for (float fx = 0.1f; fx < 0.9f; fx += 0.02f) {
            const Engine::Vec2 p = canvas->CanvasToScreen({r.x + r.w * fx, r.y + r.h * fy});
            const SDL_Color c = shot.At(int(p.x), int(p.y));
            // Red alone is enough to tell dark from light here. Values from 80 to 200 count as
            // neither, which keeps blended module edges out of both sums.
            dark += c.r < 80 ? 1 : 0;
            light += c.r > 200 ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 100);
    EXPECT_GT(light, 100);

    TapAt(LinkPoint());
    // Comparing the whole list also proves that the tap opened the link once, not twice.
    EXPECT_EQ(opened, std::vector<std::string>{link});

    // A tap beside the link opens nothing.
    Tap(Child(panelObject, "Card/Title"));
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_TRUE(log.Contains("e:no link under the pointer"));
}

TEST_F(InviteTest, BackDuringTheDownloadStopsItAndKeepsThePicture) {
    // A peer that takes the connection and never answers.
    boost::asio::io_context io;
    // Port 0 lets the system pick a free port. The acceptor listens but accept is never called, so
    // a client can connect and then waits for an answer.
    boost::asio::ip::tcp::acceptor silent(
        io, boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0));
    const std::string slow =
        "http://127.0.0.1:" + std::to_string(silent.local_endpoint().port()) + "/qr/slow.png";

    Torvik::MsgSystem::Dispatch("1500", Torvik::QRURL{"http://example.invalid/d", slow});
    // No frame has run since the dispatch, so the download starts inside the dispatch itself.
    EXPECT_EQ(Engine::World::Get().RoutineCount(), 1);
    Tap(Child(panelObject, "btn_Back"));
    EXPECT_FALSE(panelObject->activeSelf());
    EXPECT_EQ(Engine::World::Get().RoutineCount(), 0);
    RunFor(0.3);
    EXPECT_FALSE(HasPicture());
    EXPECT_FALSE(AnyErrorContains(""));
}

TEST_F(InviteTest, AFailedDownloadIsLoggedAndLeavesThePictureAlone) {
    const std::string base = server->HttpUrl();
    struct Case {
        std::string url;
        std::string error;
    };
    // The addresses fail at different stages: the connection, the server's answer for a code it
    // does not know, and the reading of a page as a picture.
    for (const Case& c : {Case{"http://127.0.0.1:1/qr/none.png", ""},
                          Case{base + "/qr/unknown-code.png", "QR code download from"},
                          Case{base + "/agreement/privacy", "is not a picture"}}) {
        SCOPED_TRACE(c.url);
        // Without this an error left by the case before could satisfy the check for this one.
        log.Clear();
        Torvik::MsgSystem::Dispatch("1500", Torvik::QRURL{"http://example.invalid/d", c.url});
        // Waits for the routine to end, not for a picture, since none will come.
        ASSERT_TRUE(RunUntil([&] { return Engine::World::Get().RoutineCount() == 0; }));
        EXPECT_TRUE(AnyErrorContains(c.error));
        EXPECT_FALSE(HasPicture());
    }
}

TEST_F(InviteTest, AReplyWhileHiddenShowsTheLinkAndFetchesThePictureOnTheNextOpening) {
    panelObject->SetActive(false);
    RequestQrCode();
    ASSERT_TRUE(RunUntil([&] { return !panel->downloadStr.empty(); }));
    // The link is stored while the panel is hidden, but the picture waits for the panel to be
    // shown.
    EXPECT_FALSE(HasPicture());
    panelObject->SetActive(true);
    ASSERT_TRUE(RunUntil([&] { return HasPicture(); }));
}

}  // namespace
}  // namespace RewardsTest
