#pragma once
// Fills SDL_Vertex triangles straight into a 32-bit ARGB surface. SDL's own software path
// allocates and blits a temporary surface for every blended triangle, which costs about a
// microsecond each; a frame of translucent plates has tens of thousands of them. This draws
// the same batches with exact fixed-point edges (shared edges are filled once, so translucent
// meshes show no seams) and straight-alpha blending, as SDL_BLENDMODE_BLEND does.
#include <SDL.h>

#include <cstdint>
#include <span>
#include <vector>

#include "platform/render/PixelImage.h"

namespace Engine {

class SoftwareRasterizer {
public:
    // `target` must be SDL_PIXELFORMAT_ARGB8888 and outlive the rasteriser.
    explicit SoftwareRasterizer(SDL_Surface* target) : target(target) {}

    // `texture` null draws vertex colours; otherwise its texels times the vertex colours.
    void Draw(const SDL_Rect& clip, const PixelImage* texture, bool linear,
              const SDL_Vertex* vertices, int vertexCount, const int* indices, int indexCount);

    // Pixels that later opaque draws paint whatever lies under them: draws skip them until
    // the list changes. At most kMaxOccluders are kept, the first ones given.
    static constexpr int kMaxOccluders = 64;
    void SetOccluders(std::span<const SDL_Rect> pixels);

private:
    void Triangle(const SDL_Rect& clip, const PixelImage* texture, bool linear, const SDL_Vertex& a,
                  const SDL_Vertex& b, const SDL_Vertex& c);

    SDL_Surface* target;
    std::vector<SDL_Rect> occluders;
    // Per band of kBandRows rows, which occluders reach into it, so a triangle tests only those.
    static constexpr int kBandRows = 64;
    std::vector<uint64_t> bands;
};

}  // namespace Engine
