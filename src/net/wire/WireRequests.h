#pragma once
// The payloads the client sends, members in the order they go out.
#include <cstdint>
#include <string>

#include "net/wire/WireJson.h"

namespace Torvik {

// Request 1201. "loginType" is a decimal string: "2" guest, "1" account; WeChat sends {}.
struct LoginRequestData {
    std::string loginType;
    std::string unionid;
    std::string loginName;
    std::string password;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("loginType", self.loginType);
        v("unionid", self.unionid);
        v("loginName", self.loginName);
        v("password", self.password);
    }
};

// Request 1201 of a dropped link logging back in: "loginType" "3" and the token the server handed
// out with the last login reply (its "data" member "sessionToken").
struct ResumeRequestData {
    std::string loginType = "3";
    std::string unionid;
    std::string sessionToken;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("loginType", self.loginType);
        v("unionid", self.unionid);
        v("sessionToken", self.sessionToken);
    }
};

// Request 1200.
struct RegistRequestData {
    std::string loginName;
    std::string password;
    std::string confirmPassword;
    std::string invitationCode;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("loginName", self.loginName);
        v("password", self.password);
        v("confirmPassword", self.confirmPassword);
        v("invitationCode", self.invitationCode);
    }
};

// Requests 1305, 1400 and 1500.
struct UserIdRequestData {
    int64_t userId = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("userId", self.userId);
    }
};

// Request 1306: take `amount` off the balance. `requestId` is made once per withdrawal by the
// client, so a repeat after a lost reply is answered with the first outcome.
struct WithdrawRequestData {
    int64_t userId = 0;
    std::string requestId;
    float amount = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("userId", self.userId);
        v("requestId", self.requestId);
        v("amount", self.amount);
    }
};

// Request 1601: the ad type wanted.
struct PlacementRequestData {
    int32_t position = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("position", self.position);
    }
};

// Request 1602: the report of a watched rewarded video. The server sets the income itself.
struct AdReportData {
    int32_t income = 0;
    bool loadingFlag = true;
    int32_t source = 0;
    std::string transId;
    int64_t foreignId = 0;
    int64_t userId = 0;
    int32_t rewardType = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("income", self.income);
        v("loadingFlag", self.loadingFlag);
        v("source", self.source);
        v("transId", self.transId);
        v("foreignId", self.foreignId);
        v("userId", self.userId);
        v("rewardType", self.rewardType);
    }
};

}  // namespace Torvik
