#pragma once
// The current ad placement: the latest one the server handed out, process-wide. Empty until the
// first placement reply; each reply overwrites it, and each ad unit copies it when its load
// starts (CurrentPlasementData).
#include <cstdint>
#include <string>

namespace Torvik {

struct ADPleasement;

class PlasementInfo {
public:
    static inline std::string advId;  // the ad network's slot id
    static inline int32_t advertisingSpace = 0;
    static inline std::string appid;  // the ad network's application id
    static inline std::string createBy;
    static inline int64_t createTime = 0;
    static inline int32_t delay = 0;
    static inline int64_t id = 0;  // the placement's record id, reported back as "foreignId"
    static inline int32_t isDeleted = 0;
    static inline int32_t maxNum = 0;
    static inline int32_t position = 0;  // an ADTYPE value
    static inline int32_t sort = 0;
    static inline std::string title;
    static inline std::string updateBy;
    static inline int64_t updateTime = 0;

    // Every field of the record except its introduction.
    static void Set(const ADPleasement& record);
    // Back to empty (no placement yet).
    static void Clear();
};

}  // namespace Torvik
