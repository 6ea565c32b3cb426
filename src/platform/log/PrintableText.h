#pragma once
// Bytes from outside (a download, a reply) as text for the log: each malformed UTF-8 sequence
// and each control byte but newline, return and tab becomes U+FFFD, so a picture never reaches the
// log raw; cut to `limit` bytes, with "..." when cut.
#include <cstddef>
#include <string>
#include <string_view>

namespace Engine {

std::string PrintableText(std::string_view bytes, std::size_t limit);

}  // namespace Engine
