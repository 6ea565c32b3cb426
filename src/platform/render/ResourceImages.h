#pragma once
// Pictures by resource path (PNG or JPEG under the content root), read once and shared by the
// world's sprites and the UI until Clear. A path that is missing or unreadable is logged once,
// naming what asked for it, and then reads as none.
#include <memory>
#include <string>
#include <string_view>

#include "platform/render/PixelImage.h"

namespace Engine {

class ResourceImages {
public:
    using ImagePtr = std::shared_ptr<const PixelImage>;

    // `what` starts the error line: "Sprite texture", "UI sprite".
    static ImagePtr Get(const std::string& resourcePath, std::string_view what);
    // The content root may change between worlds. Pictures still in use stay with their users.
    static void Clear();
};

}  // namespace Engine
