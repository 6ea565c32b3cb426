#pragma once
#include <string>

namespace TorvikServer {

// A PNG of the QR code of text: black modules, a four-module quiet zone, `scale` pixels a module.
// Empty when the text cannot be encoded (too long for a QR code).
std::string RenderQrPng(const std::string& text, int scale = 8);

}  // namespace TorvikServer
