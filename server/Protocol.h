#pragma once
// Request codes and reply statuses of the game protocol, as the server speaks it.
#include <cstdint>

namespace TorvikServer {

enum RequestCode : int32_t {
    REQUEST_REGIST = 1200,
    REQUEST_LOGIN = 1201,
    REQUEST_USERSELFURL = 1202,
    REQUEST_GETCASH = 1302,
    REQUEST_GETCASHHISTORY = 1305,
    REQUEST_WITHDRAW = 1306,
    REQUEST_GETMISSIONLIST = 1400,
    REQUEST_GETQRCODE = 1500,
    REQUEST_SIDEBARREWARD = 1504,
    REQUEST_GETPLACEMENT = 1601,
    REQUEST_INITAD = 1602,
    REQUEST_GETADGOLD = 1603,
};

enum ReplyStatus : int32_t {
    RECEIVE_REQUESTSUCCESS = 200,
    RECEIVE_REQUESTFAIL = 500,
    RECEIVE_INVALIDCODE = 500404,
    RECEIVE_INVALIREQUEST = 511,
};

// Login methods as stored with an account (the "loginType" of the user record).
enum AccountType : int32_t {
    ACCOUNT_WECHAT = 0,
    ACCOUNT_NAMED = 1,
    ACCOUNT_GUEST = 2,
};

// Ad types that matter to the server: only a rewarded video earns a grant.
constexpr int32_t kPositionRewardVideo = 3;

// Reward types a grant may carry.
constexpr int32_t kRewardGold = 0;
constexpr int32_t kRewardSkipLevel = 1;
constexpr int32_t kRewardUnlockScrewHole = 2;

// Told to a player whose request the database could not take now (full queue, failed commit).
inline constexpr const char* kDescBusy = "服务器繁忙，请稍后再试";

}  // namespace TorvikServer
