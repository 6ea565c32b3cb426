// The test ad provider: timing and order of its notifications, the rewarded countdown, the
// placeholders, and the guards on owners and threads.
#include <thread>

#include "AdsFixture.h"
#include "platform/engine/Time.h"

namespace AdsTest {
namespace {

using Engine::AdEvent;
using Engine::AdFormat;
using Engine::AdProvider;

// Keeps the notices of its ads in arrival order, so a test can compare the whole sequence and
// catch an extra or misplaced event, not just a missing one.
class AdProviderTest : public AdsFixture {
protected:
    // Loads an ad owned by `owner` (a fresh object when none) and records what it hears.
    Engine::AdId Load(AdFormat format, Engine::Object* owner = nullptr) {
        if (!owner) {
            owner = MakeProbe();  // outlives scene loads
        }
        return AdProvider::Load({format, "app", "slot"}, owner,
                                [this](AdEvent e, const std::string& detail) {
                                    // The detail is joined on only when there is one: a good load
                                    // reads "Loaded", a failed one "Failed:" and its reason.
                                    heard.push_back(std::string(Engine::AdEventName(e)) +
                                                    (detail.empty() ? "" : ":" + detail));
                                });
    }
    std::vector<std::string> heard;
};

TEST_F(AdProviderTest, LoadEndsAfterTheDelayOrFailsBySetting) {
    const Engine::AdId id = Load(AdFormat::Interstitial);
    EXPECT_TRUE(heard.empty());  // never inside the call
    // Half of 0.25 s is 7.5 frames, which Seconds() turns into 8. The first wait therefore ends at
    // about 0.13 s, before the load is due, and the second at 16 frames, about 0.27 s, just after
    // it.
    Seconds(kLoadDelay / 2);
    EXPECT_TRUE(heard.empty());
    EXPECT_FALSE(AdProvider::IsLoaded(id));
    Seconds(kLoadDelay / 2);
    EXPECT_EQ(heard, std::vector<std::string>{"Loaded"});
    EXPECT_TRUE(AdProvider::IsLoaded(id));

    heard.clear();
    // The second value makes loads fail. It is set after the first ad has loaded, so only the next
    // one meets it.
    AdProvider::Configure({kLoadDelay, true, kRewardSeconds});
    const Engine::AdId failing = Load(AdFormat::RewardedVideo);
    Seconds(kLoadDelay);
    EXPECT_EQ(heard, std::vector<std::string>{"Failed:no fill (test ads set to fail)"});
    EXPECT_FALSE(AdProvider::Show(failing));
}

TEST_F(AdProviderTest, RewardOnlyWhenWatchedToTheEndThenClose) {
    const Engine::AdId id = Load(AdFormat::RewardedVideo);
    EXPECT_FALSE(AdProvider::Show(id));  // not loaded yet
    Seconds(kLoadDelay);
    Engine::Time::SetTimeScale(0);  // a paused game still plays the video
    ASSERT_TRUE(AdProvider::Show(id));
    // A second show is refused while the first is still up.
    EXPECT_FALSE(AdProvider::Show(id));
    Frame();
    ASSERT_EQ(Views().size(), 1u);
    Engine::TestAdView* view = Views().front();
    EXPECT_EQ(view->countdownText->text, "1 秒后获得奖励 · reward in 1 s");
    EXPECT_FALSE(view->closeButton->sceneObject().activeSelf());
    // The two waits straddle the 1 s countdown: 0.8 s leaves the reward unearned, and 0.3 s more
    // carries it past the end. With the time scale at 0, this passes only if the countdown runs on
    // unscaled time.
    Seconds(kRewardSeconds * 0.8);
    EXPECT_EQ(heard, (std::vector<std::string>{"Loaded", "Shown"}));
    Seconds(kRewardSeconds * 0.3);
    EXPECT_EQ(heard, (std::vector<std::string>{"Loaded", "Shown", "RewardEarned"}));
    EXPECT_EQ(view->countdownText->text, "已获得奖励 · Reward earned");
    EXPECT_TRUE(view->closeButton->sceneObject().activeSelf());
    // Earning the reward swaps the buttons: skip goes away and close appears, so a tap on skip can
    // only come before the reward.
    EXPECT_FALSE(view->skipButton->sceneObject().activeSelf());

    // The video stays over a scene switch until the player closes it.
    Engine::World::Get().LoadScene("Next");
    Frame(2);
    ASSERT_EQ(Views().size(), 1u);
    Tap(&view->closeButton->sceneObject());
    Frame();
    EXPECT_EQ(heard, (std::vector<std::string>{"Loaded", "Shown", "RewardEarned", "Closed"}));
    EXPECT_TRUE(Views().empty());
    EXPECT_FALSE(AdProvider::IsLoaded(id));  // watched once
    Engine::Time::SetTimeScale(1);
}

TEST_F(AdProviderTest, SkippedVideoClosesWithoutReward) {
    const Engine::AdId id = Load(AdFormat::RewardedVideo);
    Seconds(kLoadDelay);
    ASSERT_TRUE(AdProvider::Show(id));
    // Five frames are about 0.08 s, far short of the 1 s needed for the reward.
    Frame(5);
    ASSERT_EQ(Views().size(), 1u);
    Tap(&Views().front()->skipButton->sceneObject());
    // Waits a full countdown after the skip, so a reward still arriving late would show up in the
    // list.
    Seconds(kRewardSeconds);
    EXPECT_EQ(heard, (std::vector<std::string>{"Loaded", "Shown", "Closed"}));
}

// Hiding a banner is heard as "Closed" but does not use the ad up: it stays loaded and can be
// shown again without a new load. A rewarded video, by contrast, is no longer loaded once closed.
TEST_F(AdProviderTest, BannerHidesAndShowsAgain) {
    const Engine::AdId id = Load(AdFormat::Banner);
    Seconds(kLoadDelay);
    ASSERT_TRUE(AdProvider::Show(id));
    Frame();
    EXPECT_EQ(AdProvider::ShowingCount(), 1);
    AdProvider::Hide(id);
    Frame(2);
    EXPECT_EQ(heard, (std::vector<std::string>{"Loaded", "Shown", "Closed"}));
    EXPECT_TRUE(AdProvider::IsLoaded(id));
    ASSERT_TRUE(AdProvider::Show(id));
    Frame();
    Tap(&Views().front()->closeButton->sceneObject());
    Frame();
    EXPECT_EQ(heard, (std::vector<std::string>{"Loaded", "Shown", "Closed", "Shown", "Closed"}));
}

TEST_F(AdProviderTest, NativeNeedsAnElementToFill) {
    const Engine::AdId id = Load(AdFormat::Native);
    Seconds(kLoadDelay);
    // No element was given for the ad to fill, so the show is refused. The refusal costs nothing:
    // the ad is still loaded afterwards.
    EXPECT_FALSE(AdProvider::Show(id));
    EXPECT_TRUE(AdProvider::IsLoaded(id));
}

TEST_F(AdProviderTest, DestroyedOwnerAndDiscardedAdHearNothing) {
    Engine::SceneObject* owner = Engine::SceneObject::Create("Owner");
    Load(AdFormat::Interstitial, owner);
    const Engine::AdId discarded = Load(AdFormat::Banner);
    // Both the discard and the owner's destruction happen while the loads are still pending, so
    // the wait below covers the moment when their notices would have come.
    AdProvider::Discard(discarded);
    Engine::World::Destroy(owner);
    Seconds(kLoadDelay);
    EXPECT_TRUE(heard.empty());
    EXPECT_FALSE(AdProvider::IsLoaded(discarded));
}

TEST_F(AdProviderTest, NoticesFromAnotherThreadArriveOnTheMainThread) {
    const Engine::AdId id = Load(AdFormat::Interstitial);
    Seconds(kLoadDelay);
    const std::thread::id main = std::this_thread::get_id();
    std::thread::id deliveredOn;
    AdProvider::Discard(id);
    Engine::SceneObject* owner = Engine::SceneObject::Create("Owner");
    const Engine::AdId other = AdProvider::Load({AdFormat::Interstitial, "app", "slot"}, owner,
                                                [&](AdEvent e, const std::string&) {
                                                    // Only the posted event counts; this ad's own load
                                                    // notice must not set the thread id.
                                                    if (e == AdEvent::RewardEarned) {
                                                        deliveredOn = std::this_thread::get_id();
                                                    }
                                                });
    // Joining first means the post has finished before the check, and that no other thread can be
    // writing the id while it is read.
    std::thread([other] { AdProvider::Post(other, AdEvent::RewardEarned); }).join();
    // A default thread id stands for no thread: the post has only queued the notice, and the next
    // frame delivers it.
    EXPECT_EQ(deliveredOn, std::thread::id());
    Frame();
    EXPECT_EQ(deliveredOn, main);
}

}  // namespace
}  // namespace AdsTest
