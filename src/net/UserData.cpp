/*
 * Moves a login record into static observable fields, prints them as one line and resets them. The
 * fields are shared by the whole program, so a copy or a reset is seen everywhere at once.
 */
#include "net/UserData.h"

#include <fmt/format.h>

#include "net/wire/UserJsonData.h"

namespace Torvik {

void UserData::CopyFrom(const UserJsonData& r) {
    // Listeners run between these assignments: one on balance still reads the previous id.
    accountState = r.accountState;
    activateFlag = r.activateFlag;
    avatar = r.avatar;
    balance = r.balance;
    id = r.id;
    invitationCode = r.invitationCode;
    isDeleted = r.isDeleted;
    loginName = r.loginName;
    loginState = r.loginState;
    loginType = r.loginType;
    nickname = r.nickname;
    parentId = r.parentId;
    sex = r.sex;
    unionid = r.unionid;
}

std::string UserData::Describe() {
    // The numbers in the format refer to argument positions, so both lists must change together.
    return fmt::format(
        "UserData accountState:{0},activateFlag:{1},avatar:{2},balance:{3},id:{4},"
        "invitationCode:{5},isDeleted:{6},loginName:{7},loginState:{8},loginType:{9},"
        "nickname:{10},parentId:{11},sex:{12},unionid:{13}",
        TextOf(accountState), activateFlag.Value(), TextOf(avatar), balance.Value(), id.Value(),
        TextOf(invitationCode), isDeleted.Value(), TextOf(loginName), TextOf(loginState),
        loginType.Value(), TextOf(nickname), parentId.Value(), TextOf(sex), TextOf(unionid));
}

void UserData::Clear() {
    for (auto* f : {&accountState, &avatar, &invitationCode, &loginName, &loginState, &nickname,
                    &password, &proxyFlag, &sex, &unionid}) {
        // Listeners go first, so the reset notifies nobody. Fields are looped by value type;
        // balance and id each have their own.
        f->RemoveAllListeners();
        f->SetValue(std::nullopt);
    }
    for (auto* f : {&activateFlag, &isDeleted, &parentId, &loginType}) {
        f->RemoveAllListeners();
        f->SetValue(0);
    }
    balance.RemoveAllListeners();
    balance.SetValue(0);
    id.RemoveAllListeners();
    id.SetValue(0);
}

}  // namespace Torvik
