/*
 * Walks the bytes once, copying each sequence that has the shape of UTF-8 and is not a barred
 * control byte, and otherwise writing a replacement character and moving on by a single byte.
 */
#include "platform/log/PrintableText.h"

#include <algorithm>

namespace Engine {

std::string PrintableText(std::string_view bytes, std::size_t limit) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    const std::size_t n = std::min(bytes.size(), limit);
    std::string out;
    std::size_t i = 0;
    while (i < n) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // The lead byte's high bits give the sequence length: 0xC3 gives 2, 0xE2 gives 3, and a
        // stray continuation byte such as 0x80 gives 0.
        const std::size_t len = c < 0x80           ? 1
                                : (c >> 5) == 0x6  ? 2
                                : (c >> 4) == 0xE  ? 3
                                : (c >> 3) == 0x1E ? 4
                                                   : 0;
        // A sequence cut by the limit counts as malformed: the bytes C3 A9 with limit 1 yield
        // U+FFFD and then "...".
        bool ok = len > 0 && i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) {
            ok = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
        }
        if (ok && (len > 1 || c >= 0x20 || c == '\n' || c == '\t' || c == '\r')) {
            out.append(bytes.substr(i, len));
            i += len;
        } else {
            out += kReplacement;
            ++i;
        }
    }
    if (bytes.size() > limit) {
        out += "...";
    }
    return out;
}

}  // namespace Engine
