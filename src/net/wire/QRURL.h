#pragma once
#include <string>

#include "net/wire/WireJson.h"

namespace Torvik {

// The invitation: the download link and the address of its QR-code image.
struct QRURL {
    std::string downloadLink;
    std::string qrCode;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("downloadLink", self.downloadLink);
        v("qrCode", self.qrCode);
    }
};

}  // namespace Torvik
