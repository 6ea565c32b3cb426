#pragma once
// The app-info file "appinfo.txt": the ad network account's identifiers.
//
// AppInfoRes is the file read as a reply wrapper; its "data" is a string, so the object the file
// actually carries under "data" is read as AppInfo instead (Util::GetAppInfo).
#include <cstdint>
#include <string>
#include <vector>

#include "net/wire/WireJson.h"

namespace Mirel {

struct AppInfoRes {
    std::string msg;
    int32_t code = 0;
    std::string data;
    int32_t status = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("msg", self.msg);
        v("code", self.code);
        v("data", self.data);
        v("status", self.status);
    }
};

struct AppSlotId {
    std::string adSlotId;
    int32_t adType = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("adSlotId", self.adSlotId);
        v("adType", self.adType);
    }
};

// The object under "data" in the file.
struct AppInfo {
    std::string id;
    std::string appId;
    std::string appKey;
    std::vector<AppSlotId> slotIds;
    int32_t consentStatus = 0;
    int32_t ageStatus = 0;
    int32_t age = 0;
    int32_t splashAdType = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("id", self.id);
        v("appId", self.appId);
        v("appKey", self.appKey);
        v("slotIds", self.slotIds);
        v("consentStatus", self.consentStatus);
        v("ageStatus", self.ageStatus);
        v("age", self.age);
        v("splashAdType", self.splashAdType);
    }
};

}  // namespace Mirel
