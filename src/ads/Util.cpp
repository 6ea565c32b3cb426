/*
 * Reads two kinds of JSON text: the app-info file with the ad account's identifiers, and the
 * server's placement replies. App-info text comes through ReadFile, which falls back to a built-in
 * default, and is masked by ForLog before it is logged. A placement reply is parsed into a record,
 * and GetADInfo also writes it to the shared PlasementInfo store, from which the ad units take
 * their copies.
 */
#include "ads/Util.h"

#include <filesystem>
#include <system_error>

#include "ads/PlasementInfo.h"
#include "net/wire/WireJson.h"
#include "platform/device/Device.h"
#include "platform/log/Log.h"

namespace Mirel {

namespace fs = std::filesystem;
using Torvik::Wire::Json;

namespace {

// The file may carry the ad network's app key: it never reaches the log in the clear.
std::string ForLog(const std::string& text) {
    // Works on a parsed copy, so masking changes only the log line and not the text the caller
    // goes on to parse.
    std::optional<Json> json = Torvik::Wire::ParseJson(text);
    if (!json) {
        // Text that does not parse cannot be masked by field, so only its size is logged, for
        // example "<not JSON, 42 bytes>".
        return text.empty() ? text : "<not JSON, " + std::to_string(text.size()) + " bytes>";
    }
    if (json->is_object()) {
        auto data = json->find("data");
        if (data != json->end() && data->is_object()) {
            auto key = data->find("appKey");
            // An empty string stays visible, showing that no key is set; a value of another type,
            // such as a number, is masked too.
            if (key != data->end() && !(key->is_string() && key->get<std::string>().empty())) {
                *key = "***";
            }
        }
    }
    return Torvik::Wire::DumpJson(*json);
}

// The path inside the data directory, or nothing when it points elsewhere.
std::optional<std::string> InsideDataDirectory(const std::string& path) {
    const fs::path dir = Engine::Device::DataDirectory().lexically_normal();
    // Compares normalized path text: with the directory /d, "/d/a/../b.txt" gives "b.txt", while
    // "/d/../e.txt" gives "../e.txt" and is refused for its leading "..". An empty result means no
    // relative path exists, and "." is the directory itself.
    const fs::path rel = fs::path(path).lexically_normal().lexically_relative(dir);
    if (rel.empty() || rel == "." || *rel.begin() == "..") {
        return std::nullopt;
    }
    return rel.generic_string();
}

}  // namespace

const std::string& Util::DefaultAppInfoText() {
    // Identifiers of the ad network account; a file in the data directory replaces them.
    static const std::string text = R"({
  "desc": "",
  "data": {
    "id": "1000001",
    "appId": "100000001",
    "appKey": "",
    "slotIds": [
      {
        "adSlotId": "1000000000000001",
        "adType": 1
      }
    ],
    "consentStatus": 1,
    "ageStatus": 1,
    "age": 0,
    "splashAdType": 0
  }
})";
    return text;
}

std::string Util::GetAppInfoTxtPath() {
    return Engine::Device::DataDirectory().string() + "/" + kAppInfoFile;
}

std::string Util::ReadFile(const std::string& path) {
    const std::optional<std::string> relative = InsideDataDirectory(path);
    if (!relative) {
        Engine::Log::Error("App info: {0} is outside the data directory; using the default", path);
        return DefaultAppInfoText();
    }
    const std::optional<fs::path> full = Engine::Device::DataPath(*relative);
    std::error_code ec;
    // The error-code overload of exists reports trouble as false instead of throwing, so a path
    // that cannot be checked also yields the default, without an error line.
    if (!full || !fs::exists(*full, ec)) {
        return DefaultAppInfoText();
    }
    std::optional<std::string> text = Engine::Device::ReadTextFile(*relative);
    if (!text) {
        Engine::Log::Error("App info: cannot read {0}; using the default", path);
        return DefaultAppInfoText();
    }
    return *text;
}

std::optional<AppInfoRes> Util::GetAppInfoRes() {
    const std::string path = GetAppInfoTxtPath();
    Engine::Log::Info("appInfoPath:" + path);
    return GetAppInfoRes(ReadFile(path));
}

std::optional<AppInfoRes> Util::GetAppInfoRes(const std::string& json) {
    if (json.empty()) {
        return GetAppInfoRes();
    }
    Engine::Log::Info("json:" + ForLog(json));
    std::optional<AppInfoRes> res = Torvik::Wire::ParseRecord<AppInfoRes>(json);
    if (!res) {
        Engine::Log::Error("App info is not a JSON object; ignored");
    }
    return res;
}

AppInfo Util::GetAppInfo() {
    const std::string path = GetAppInfoTxtPath();
    Engine::Log::Info("appInfoPath:" + path);
    const std::string text = ReadFile(path);
    Engine::Log::Info("json:" + ForLog(text));
    // Tries the file's text first and the built-in default second, and returns the first that has
    // a "data" object. A file that is valid JSON but lacks that object therefore still ends with
    // the default identifiers.
    for (const std::string* candidate : {&text, &DefaultAppInfoText()}) {
        std::optional<Json> json = Torvik::Wire::ParseJson(*candidate);
        if (json && json->is_object() && json->contains("data") && (*json)["data"].is_object()) {
            return Torvik::Wire::ReadRecord<AppInfo>((*json)["data"]);
        }
        // Compares addresses, not contents, so the error is logged only for the first candidate.
        if (candidate == &text) {
            Engine::Log::Error("App info in {0} has no \"data\" object; using the default", path);
        }
    }
    return {};
}

std::optional<ADInfoRes> Util::GetADInfoRes(const std::string& json) {
    if (json.empty()) {
        Engine::Log::Info("ad json is IsNullOrEmpty");
        return std::nullopt;
    }
    Engine::Log::Info("json:" + json);
    std::optional<ADInfoRes> res = Torvik::Wire::ParseRecord<ADInfoRes>(json);
    if (!res) {
        Engine::Log::Error("Ad placement reply is not a JSON object; ignored");
    }
    return res;
}

std::optional<Torvik::ADPleasement> Util::GetADInfo(const std::string& json) {
    std::optional<ADInfoRes> res = GetADInfoRes(json);
    if (!res) {
        return std::nullopt;
    }
    // Reached only with a parsed reply, so a bad one leaves the previous placement current.
    InitPlasementInfo(res->data);
    return res->data;
}

void Util::InitPlasementInfo(const Torvik::ADPleasement& aDPleasement) {
    Torvik::PlasementInfo::Set(aDPleasement);
}

}  // namespace Mirel
