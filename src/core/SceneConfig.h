#pragma once
// Scene names as the content provides them.

namespace Torvik {

struct SceneConfig {
    static constexpr const char* spl = "Spl";
    static constexpr const char* Menu = "MenuScene";
    static constexpr const char* Torvik = "TorviksScene";  // the gameplay scene
};

}  // namespace Torvik
