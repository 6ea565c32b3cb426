#pragma once
#include <string>

#include "net/wire/WireJson.h"

namespace Torvik {

// The link targets of the privacy terms and the user agreement.
struct SelfAgreement {
    std::string privacyAgreement;
    std::string userAgreement;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("privacyAgreement", self.privacyAgreement);
        v("userAgreement", self.userAgreement);
    }
};

}  // namespace Torvik
