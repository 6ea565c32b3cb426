#include "platform/render/ImageTextures.h"

#include "platform/log/Log.h"

namespace Engine {

const Texture* ImageTextures::Get(RenderDevice& device,
                                  const std::shared_ptr<const PixelImage>& image) {
    if (!image) {
        return nullptr;
    }
    auto it = entries.find(image.get());
    if (it != entries.end() && it->second.image.lock() == image) {
        return it->second.texture.get();
    }
    // A freed picture's address may come back for a new one: drop what is gone first.
    std::erase_if(entries, [](const auto& kv) { return kv.second.image.expired(); });
    auto made = Texture::FromImage(device, *image);
    if (!made) {
        Log::Error("Cannot make a texture of a {0}x{1} image: {2}", image->width, image->height,
                   made.error);
        entries[image.get()] = {image, nullptr};
        return nullptr;
    }
    entries[image.get()] = {image, *made.value};
    return made.value->get();
}

}  // namespace Engine
