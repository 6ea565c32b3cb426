#pragma once
// The content a test loads from (the game's own unless told otherwise): caches emptied and its
// project settings read; the game's content is back, with empty caches, when the object goes.
#include <filesystem>
#include <string>

#include "platform/engine/ContentLoader.h"
#include "platform/settings/ProjectSettings.h"

namespace TestSupport {

class ContentRoot {
public:
    explicit ContentRoot(const std::string& root = TORVIK_CONTENT_DIR) { Use(root); }
    ~ContentRoot() { Use(TORVIK_CONTENT_DIR); }
    ContentRoot(const ContentRoot&) = delete;
    ContentRoot& operator=(const ContentRoot&) = delete;

    static void Use(const std::string& root) {
        Engine::ContentLoader::SetContentRoot(root);
        Engine::ContentLoader::ClearCache();
        const std::string settings = root + "/" + Engine::ProjectSettings::FileName;
        if (std::filesystem::exists(settings)) {
            Engine::ProjectSettings::Load(settings);
        }
    }
};

}  // namespace TestSupport
