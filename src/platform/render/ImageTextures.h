#pragma once
// Device textures of pictures in memory, one per picture for as long as the picture lives, so a
// picture is uploaded once however often it is drawn.
#include <memory>
#include <unordered_map>

#include "platform/render/PixelImage.h"
#include "platform/render/Texture.h"

namespace Engine {

class RenderDevice;

class ImageTextures {
public:
    // Null (one error line per picture) when the device cannot make the texture.
    const Texture* Get(RenderDevice& device, const std::shared_ptr<const PixelImage>& image);
    // Before the device goes: textures belong to the device that made them.
    void Clear() { entries.clear(); }

private:
    struct Entry {
        std::weak_ptr<const PixelImage> image;
        std::shared_ptr<Texture> texture;  // null: the device refused it
    };
    std::unordered_map<const PixelImage*, Entry> entries;
};

}  // namespace Engine
