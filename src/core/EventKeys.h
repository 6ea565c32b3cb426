#pragma once
// The bus names of the codes that several parts listen to.
#include <string>

#include "core/EventConst.h"

namespace Torvik::EventKeys {

inline const std::string kLoginKey = std::to_string(EventConst::LOGIN);
inline const std::string kConnectedKey = std::to_string(EventConst::WEBCONNECTSUCCESS);
inline const std::string kFailedKey = std::to_string(EventConst::REQUESTFAILED);
inline const std::string kVideoFailedKey = std::to_string(EventConst::LOCALEVENT_CLOSEREWARD);
inline const std::string kSkipLevelKey = std::to_string(EventConst::LOCALEVENT_SETREWARD_SKIPLEVEL);
inline const std::string kRefillKey = std::to_string(EventConst::LOCALEVENT_SETREWARD_REFILL);

}  // namespace Torvik::EventKeys
