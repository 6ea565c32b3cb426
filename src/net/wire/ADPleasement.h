#pragma once
#include <cstdint>
#include <string>

#include "net/wire/WireJson.h"

namespace Torvik {

// One ad placement handed out by the server; "position" is the ad type, "id" comes back as
// "foreignId" in the report of a watched rewarded video.
struct ADPleasement {
    std::string advId;
    int32_t advertisingSpace = 0;
    std::string appid;
    int32_t delay = 0;
    int64_t id = 0;
    std::string introduction;
    int32_t maxNum = 0;
    int32_t position = 0;
    std::string title;
    std::string createBy;
    int64_t createTime = 0;
    int32_t isDeleted = 0;
    int32_t sort = 0;
    std::string updateBy;
    int64_t updateTime = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("advId", self.advId);
        v("advertisingSpace", self.advertisingSpace);
        v("appid", self.appid);
        v("delay", self.delay);
        v("id", self.id);
        v("introduction", self.introduction);
        v("maxNum", self.maxNum);
        v("position", self.position);
        v("title", self.title);
        v("createBy", self.createBy);
        v("createTime", self.createTime);
        v("isDeleted", self.isDeleted);
        v("sort", self.sort);
        v("updateBy", self.updateBy);
        v("updateTime", self.updateTime);
    }
};

}  // namespace Torvik
