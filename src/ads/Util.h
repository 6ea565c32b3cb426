#pragma once
// The current-placement store's writer and the readers of the app-info file "appinfo.txt" in the
// data directory (the ad network's application and slot ids; a built-in default stands in when
// the file is missing).
//
//   Mirel::Util::GetADInfo(replyText);   // parses a placement reply and makes it current
//   Mirel::Util::GetAppInfo().appId;     // the ad network's application id
//
// Bad text never throws: it is logged and read as nothing.
#include <optional>
#include <string>

#include "ads/ADInfoRes.h"
#include "ads/AppInfoRes.h"
#include "net/wire/ADPleasement.h"

namespace Mirel {

class Util {
public:
    static constexpr const char* kAppInfoFile = "appinfo.txt";
    // Used when the data directory has no app-info file.
    static const std::string& DefaultAppInfoText();

    // The data directory followed by "/appinfo.txt".
    static std::string GetAppInfoTxtPath();
    // The file's text, or the default text when no file is at `path`. Only files inside the
    // data directory are read; any other path, or a file that cannot be read, gives the default
    // with an error line.
    static std::string ReadFile(const std::string& path);

    // The app-info file read as AppInfoRes; nothing (logged) when it is not a JSON object.
    static std::optional<AppInfoRes> GetAppInfoRes();
    // The given text read as AppInfoRes, or the file's when the text is empty.
    static std::optional<AppInfoRes> GetAppInfoRes(const std::string& json);
    // The identifiers under "data" of the app-info file (the default's when the file's cannot
    // be read).
    static AppInfo GetAppInfo();

    // A placement reply read whole; nothing (logged) for empty text or text that is not a JSON
    // object.
    static std::optional<ADInfoRes> GetADInfoRes(const std::string& json);
    // The reply's placement, made the current one; nothing (and nothing stored) without a reply.
    static std::optional<Torvik::ADPleasement> GetADInfo(const std::string& json);
    // Makes the record the current placement (PlasementInfo), all but its introduction.
    static void InitPlasementInfo(const Torvik::ADPleasement& aDPleasement);
};

}  // namespace Mirel
