/*
 * Carries the user record between JSON and memory through a single member list, which the login
 * reply also runs directly to place these members beside its own token.
 */
#pragma once
#include <cstdint>
#include <string>

#include "net/wire/WireJson.h"

namespace Torvik {

// The user record of the login reply.
struct UserJsonData {
    std::string accountState;
    int32_t activateFlag = 0;
    std::string avatar;
    float balance = 0;
    int64_t id = 0;
    std::string invitationCode;
    int32_t isDeleted = 0;
    std::string loginName;
    std::string loginState;
    std::string nickname;
    int32_t parentId = 0;
    std::string password;  // the server always sends it empty
    int32_t loginType = 0;
    std::string proxyFlag;
    std::string sex;
    std::string unionid;

    // LoginReplyData calls this with its own visitor, so the names land in the same JSON object as
    // "sessionToken"; a member of that name here would collide with it.
    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("accountState", self.accountState);
        v("activateFlag", self.activateFlag);
        v("avatar", self.avatar);
        v("balance", self.balance);
        v("id", self.id);
        v("invitationCode", self.invitationCode);
        v("isDeleted", self.isDeleted);
        v("loginName", self.loginName);
        v("loginState", self.loginState);
        v("nickname", self.nickname);
        v("parentId", self.parentId);
        v("password", self.password);
        v("loginType", self.loginType);
        v("proxyFlag", self.proxyFlag);
        v("sex", self.sex);
        v("unionid", self.unionid);
    }
};

}  // namespace Torvik
