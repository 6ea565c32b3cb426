// Red packets: each entry asks for a rewarded video whose reward is gold.
#include "RewardsFixture.h"
#include "ads/AdsManager.h"
#include "ads/RewardType.h"
#include "rewards/HongBaoPanel.h"
#include "rewards/ItemHongbao.h"

namespace RewardsTest {
namespace {

class HongBaoTest : public RewardsFixture {
protected:
    // Searches the panel's children, so the entries come from the prefab and need no list kept by
    // the panel.
    std::vector<Torvik::ItemHongbao*> Entries(Engine::SceneObject* panel) const {
        return panel->GetComponentsInChildren<Torvik::ItemHongbao>();
    }
};

TEST_F(HongBaoTest, AnEntryAsksForARewardedVideoWithGoldOnEveryTap) {
    Login();
    Engine::SceneObject* panel = Open("Prefabs/HongBaoPanel");
    Frame();
    const auto entries = Entries(panel);
    ASSERT_EQ(entries.size(), 6u);
    const Engine::PixelImage shot = Screenshot("HongBaoPanel");
    const SDL_Color seal = PixelAt(shot, Child(&entries[0]->sceneObject(), "Seal"), 0.15f);
    EXPECT_GT(seal.r, 230);
    EXPECT_GT(seal.g, 170);  // gold, on red
    EXPECT_LT(seal.b, 140);

    // Counts are compared with this starting value, so requests sent before the first tap do not
    // matter.
    const int before = SentCount(1601, "\"position\": 3");
    Tap(&entries[0]->sceneObject());
    ASSERT_NE(Torvik::AdsManager::Instance()->mReward.Get(), nullptr);
    // The manager keeps the reward type as a plain integer, hence the cast.
    EXPECT_EQ(Torvik::AdsManager::Instance()->mReward->mRewardType,
              static_cast<int32_t>(Torvik::RewardType::Gold));
    EXPECT_EQ(SentCount(1601, "\"position\": 3"), before + 1);
    // The second request goes through the entry's own button instead of a tap on the screen. It
    // must be sent although the first video was not finished, so the count rises by 2 in all.
    entries[0]->Btn_get->Press();
    EXPECT_EQ(SentCount(1601, "\"position\": 3"), before + 2);
}

TEST_F(HongBaoTest, CloseHidesThePanelAndTheNextOpeningIsANewOne) {
    Engine::SceneObject* first = Open("Prefabs/HongBaoPanel");
    Tap(Child(first, "Card/Btn_Close"));
    EXPECT_TRUE(log.Contains("Close Panel"));
    EXPECT_FALSE(first->activeSelf());
    // Closing only deactivates the object. It stays alive, so the pointer can still be compared
    // with the next panel, and the second opening must not wake it.
    EXPECT_TRUE(first->IsAlive());
    Engine::SceneObject* second = Open("Prefabs/HongBaoPanel");
    EXPECT_NE(first, second);
    EXPECT_TRUE(second->activeInHierarchy());
    EXPECT_FALSE(first->activeSelf());
}

}  // namespace
}  // namespace RewardsTest
