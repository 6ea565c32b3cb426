// The app-info file and the placement readers.
#include <fstream>

#include "AdsFixture.h"
#include "ads/Util.h"

namespace AdsTest {
namespace {

using Mirel::Util;

// Each test works in the fixture's data directory and shares its log capture, so a log check can
// match a line from any earlier step of the same test.
class UtilTest : public AdsFixture {
protected:
    // Replaces the whole file. The temporary stream closes at the end of the statement, so the
    // next read sees all the bytes.
    void Write(const std::string& text) {
        std::ofstream(dataDir / "appinfo.txt", std::ios::binary) << text;
    }
};

TEST_F(UtilTest, AppInfoFileOrItsDefault) {
    EXPECT_EQ(Util::GetAppInfoTxtPath(), dataDir.string() + "/appinfo.txt");
    // Nothing has been written yet, so the read falls back to the default text.
    EXPECT_EQ(Util::ReadFile(Util::GetAppInfoTxtPath()), Util::DefaultAppInfoText());
    const Mirel::AppInfo defaults = Util::GetAppInfo();
    EXPECT_EQ(defaults.appId, "100000001");
    ASSERT_EQ(defaults.slotIds.size(), 1u);
    EXPECT_EQ(defaults.slotIds[0].adSlotId.size(), 16u);
    EXPECT_EQ(defaults.slotIds[0].adType, 1);
    EXPECT_EQ(defaults.consentStatus, 1);
    EXPECT_TRUE(log.Contains("appInfoPath:" + Util::GetAppInfoTxtPath()));

    // An empty file that exists is read as empty; only a missing one gives the default text.
    Write("");
    EXPECT_EQ(Util::ReadFile(Util::GetAppInfoTxtPath()), "");
    Write(R"({"desc":"","data":{"appId":"777","appKey":"s3cret","slotIds":[]}})");
    EXPECT_EQ(Util::GetAppInfo().appId, "777");
    EXPECT_FALSE(log.ContainsSubstring("s3cret"));  // the account's key stays out of the log
    const auto res = Util::GetAppInfoRes();
    ASSERT_TRUE(res.has_value());
    EXPECT_EQ(res->data, "");  // "data" is an object, not the wrapper's string

    // The two readers differ on text that does not parse: GetAppInfoRes returns nothing, while
    // GetAppInfo answers with the defaults.
    Write("not json");
    EXPECT_FALSE(Util::GetAppInfoRes().has_value());
    EXPECT_EQ(Util::GetAppInfo().appId, "100000001");
}

TEST_F(UtilTest, OnlyTheDataDirectoryIsRead) {
    EXPECT_EQ(Util::ReadFile("/etc/passwd"), Util::DefaultAppInfoText());
    // This path starts with the data directory's own text and leaves it through "..", so comparing
    // prefixes alone would let it pass.
    EXPECT_EQ(Util::ReadFile(dataDir.string() + "/../x/appinfo.txt"), Util::DefaultAppInfoText());
    EXPECT_TRUE(log.ContainsSubstring("is outside the data directory"));
}

TEST_F(UtilTest, PlacementReplies) {
    EXPECT_FALSE(Util::GetADInfoRes("").has_value());
    EXPECT_TRUE(log.Contains("ad json is IsNullOrEmpty"));
    EXPECT_FALSE(Util::GetADInfo("[1, 2").has_value());
    // The fields are static, so this zero has to be checked before the good reply below fills
    // them.
    EXPECT_EQ(Torvik::PlasementInfo::id, 0);

    // The id does not fit in 32 bits, so a narrower field anywhere on the way would change it.
    const auto p = Util::GetADInfo(
        R"({"code":1601,"status":200,"data":{"advId":"9","id":5000000000,"position":3,"sort":4,
            "introduction":"x","title":"t","updateTime":12}})");
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->introduction, "x");
    EXPECT_EQ(Torvik::PlasementInfo::advId, "9");
    EXPECT_EQ(Torvik::PlasementInfo::id, 5000000000);
    EXPECT_EQ(Torvik::PlasementInfo::position, 3);
    EXPECT_EQ(Torvik::PlasementInfo::sort, 4);
    EXPECT_EQ(Torvik::PlasementInfo::title, "t");
    EXPECT_EQ(Torvik::PlasementInfo::updateTime, 12);
    Torvik::CurrentPlasementData copy;
    copy.CopyFromPlasementInfo();
    EXPECT_EQ(copy.id, 5000000000);
    EXPECT_EQ(copy.advId, "9");
}

}  // namespace
}  // namespace AdsTest
