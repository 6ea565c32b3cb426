#pragma once
// Codes of the message bus. 1100..1603 are server requests (their replies are announced under the
// same code), 10000/10001 the server connection, LOCALEVENT_* local events. A code travels on the
// bus as its decimal string.
#include <cstdint>

namespace Torvik {

struct EventConst {
    static constexpr int32_t GETVERSION = 1100;
    static constexpr int32_t GETUPDATEURL = 1101;
    static constexpr int32_t GETUPDATESWITCH = 1102;
    static constexpr int32_t REGIST = 1200;
    static constexpr int32_t LOGIN = 1201;
    static constexpr int32_t USERSELFURL = 1202;
    static constexpr int32_t USERSELF = 1203;
    static constexpr int32_t TIXIANSWITCH = 1300;
    static constexpr int32_t BINDACCOUNT = 1301;
    static constexpr int32_t GETCASH = 1302;
    static constexpr int32_t GETCHSHWAY = 1303;
    static constexpr int32_t GETCASHPASSWORD = 1304;
    static constexpr int32_t GETCASHHISTORY = 1305;
    static constexpr int32_t WITHDRAW = 1306;  // a cash-out, recorded by the server
    static constexpr int32_t GETMISSIONLIST = 1400;
    static constexpr int32_t GETMISSIONHISTORY = 1401;
    static constexpr int32_t GETQRCODE = 1500;
    static constexpr int32_t INVITEOTHERS = 1501;
    static constexpr int32_t GETINVITEREWARD = 1502;
    static constexpr int32_t SIDEBARREWARD = 1504;  // the first return from the host's sidebar
    static constexpr int32_t GETPLACEMENT = 1601;
    static constexpr int32_t INITAD = 1602;
    static constexpr int32_t GETADGOLD = 1603;

    static constexpr int32_t WEBCONNECTSUCCESS = 10000;
    static constexpr int32_t WEBCONNECTFAILED = 10001;
    // A reply whose status is not 200: (its code, the server's "desc").
    static constexpr int32_t REQUESTFAILED = 10002;
    static constexpr int32_t LOCALEVENT_LOADPROCESS = 11000;

    static constexpr int32_t LOCALEVENT_INITBANNER = 12001;
    static constexpr int32_t LOCALEVENT_LOADBANNER = 12002;
    static constexpr int32_t LOCALEVENT_PLAYBANNER = 12003;
    static constexpr int32_t LOCALEVENT_CLOSEBANNER = 12004;
    static constexpr int32_t LOCALEVENT_INITINTER = 12005;
    static constexpr int32_t LOCALEVENT_LOADINTER = 12006;
    static constexpr int32_t LOCALEVENT_PLAYINTER = 12007;
    static constexpr int32_t LOCALEVENT_CLOSEINTER = 12008;
    static constexpr int32_t LOCALEVENT_INITREWARD = 12009;
    static constexpr int32_t LOCALEVENT_LOADREWARD = 120010;  // six digits, as the bus knows it
    static constexpr int32_t LOCALEVENT_PLAYREWARD = 120011;
    static constexpr int32_t LOCALEVENT_CLOSEREWARD = 120012;
    static constexpr int32_t LOCALEVENT_INITNATIVE = 12013;
    static constexpr int32_t LOCALEVENT_LOADNATIVE = 12014;
    static constexpr int32_t LOCALEVENT_PLAYNATIVE = 12015;
    static constexpr int32_t LOCALEVENT_CLOSNATIVE = 12016;
    static constexpr int32_t LOCALEVENT_INITAD = 12017;
    static constexpr int32_t LOCALEVENT_LOADAD = 12018;
    static constexpr int32_t LOCALEVENT_PLAYAD = 12019;
    static constexpr int32_t LOCALEVENT_CLOSAD = 12020;
    static constexpr int32_t LOCALEVENT_GETREWARD = 120021;
    static constexpr int32_t LOCALEVENT_SHOWOPENADFINSH = 120022;
    static constexpr int32_t LOCALEVENT_SETREWARD_SKIPLEVEL = 120100;
    static constexpr int32_t LOCALEVENT_SETREWARD_UNLOCKSCREWHOLE = 120101;
    static constexpr int32_t LOCALEVENT_SETREWARD_ADDGOLE = 120102;
    // A helper refill was granted; one integer, its RewardType.
    static constexpr int32_t LOCALEVENT_SETREWARD_REFILL = 120103;
};

}  // namespace Torvik
