/*
 * Loads a picture the first time its path is requested and returns the same shared pointer from
 * then on. All state is one map, which Get fills and Clear empties.
 */
#include "platform/render/ResourceImages.h"

#include <unordered_map>

#include "platform/engine/ContentLoader.h"
#include "platform/log/Log.h"

namespace Engine {
namespace {

// Null entries are paths known to be missing or bad.
std::unordered_map<std::string, ResourceImages::ImagePtr>& Cache() {
    static std::unordered_map<std::string, ResourceImages::ImagePtr> cache;
    return cache;
}

}  // namespace

ResourceImages::ImagePtr ResourceImages::Get(const std::string& resourcePath,
                                             std::string_view what) {
    auto& cache = Cache();
    // The key is the path as the caller wrote it, not the file it resolves to, so two spellings of
    // one file get separate entries.
    if (auto it = cache.find(resourcePath); it != cache.end()) {
        return it->second;
    }
    ImagePtr image;
    const std::string file = ContentLoader::ResourceFile(resourcePath, {".png", ".jpg", ".jpeg"});
    if (file.empty()) {
        Log::Error("{0} \"{1}\" not found", what, resourcePath);
    } else if (auto loaded = LoadImageFile(file)) {
        image = std::make_shared<const PixelImage>(std::move(*loaded.value));
    } else {
        Log::Error("{0} \"{1}\" cannot be read: {2}", what, resourcePath, loaded.error);
    }
    return cache.emplace(resourcePath, std::move(image)).first->second;
}

void ResourceImages::Clear() {
    // Failed paths are forgotten too, so the next Get looks for their file again.
    Cache().clear();
}

}  // namespace Engine
