#pragma once
// An ad unit's own copy of the placement it is loading, taken from PlasementInfo when the load
// starts, so a later placement reply does not change an ad already on its way.
#include <cstdint>
#include <string>

#include "net/wire/WireJson.h"

namespace Torvik {

struct CurrentPlasementData {
    std::string advId;
    int32_t advertisingSpace = 0;
    std::string appid;
    std::string createBy;
    int64_t createTime = 0;
    int32_t delay = 0;
    int64_t id = 0;
    int32_t isDeleted = 0;
    int32_t maxNum = 0;
    int32_t position = 0;
    int32_t sort = 0;
    std::string title;
    std::string updateBy;
    int64_t updateTime = 0;

    // Replaces every field with the current placement's.
    void CopyFromPlasementInfo();

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("advId", self.advId);
        v("advertisingSpace", self.advertisingSpace);
        v("appid", self.appid);
        v("createBy", self.createBy);
        v("createTime", self.createTime);
        v("delay", self.delay);
        v("id", self.id);
        v("isDeleted", self.isDeleted);
        v("maxNum", self.maxNum);
        v("position", self.position);
        v("sort", self.sort);
        v("title", self.title);
        v("updateBy", self.updateBy);
        v("updateTime", self.updateTime);
    }
};

}  // namespace Torvik
