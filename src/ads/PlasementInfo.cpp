/*
 * Moves a placement field by field, first from the server's record into the process-wide store,
 * then from the store into an ad unit's own copy. The two lists must name the same fields, or a
 * unit would keep a stale value.
 */
#include "ads/PlasementInfo.h"

#include "ads/CurrentPlasementData.h"
#include "net/wire/ADPleasement.h"

namespace Torvik {

void PlasementInfo::Set(const ADPleasement& record) {
    advId = record.advId;
    advertisingSpace = record.advertisingSpace;
    appid = record.appid;
    createBy = record.createBy;
    createTime = record.createTime;
    delay = record.delay;
    id = record.id;
    isDeleted = record.isDeleted;
    maxNum = record.maxNum;
    position = record.position;
    sort = record.sort;
    title = record.title;
    updateBy = record.updateBy;
    updateTime = record.updateTime;
}

void PlasementInfo::Clear() {
    // Storing a default-constructed record resets the same fields that Set writes, so the two
    // cannot drift apart.
    Set(ADPleasement{});
}

void CurrentPlasementData::CopyFromPlasementInfo() {
    advId = PlasementInfo::advId;
    advertisingSpace = PlasementInfo::advertisingSpace;
    appid = PlasementInfo::appid;
    createBy = PlasementInfo::createBy;
    createTime = PlasementInfo::createTime;
    delay = PlasementInfo::delay;
    id = PlasementInfo::id;
    isDeleted = PlasementInfo::isDeleted;
    maxNum = PlasementInfo::maxNum;
    position = PlasementInfo::position;
    sort = PlasementInfo::sort;
    title = PlasementInfo::title;
    updateBy = PlasementInfo::updateBy;
    updateTime = PlasementInfo::updateTime;
}

}  // namespace Torvik
