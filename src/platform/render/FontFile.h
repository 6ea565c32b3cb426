#pragma once
// A font file mapped into memory once and shared: every pixel size of every text renderer
// opens its face from the same bytes, so the file is opened and read once per run, and pages
// of glyphs never drawn are never read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Engine {

class FontFile {
public:
    // The mapping of `path`, shared while anyone holds it; null when it cannot be read.
    static std::shared_ptr<const FontFile> Open(const std::string& path);
    ~FontFile();
    FontFile(const FontFile&) = delete;
    FontFile& operator=(const FontFile&) = delete;

    const void* Data() const { return data; }
    size_t Size() const { return size; }
    // When the file was last changed, in nanoseconds: with its size, what tells a new font.
    int64_t ModifiedNs() const { return modifiedNs; }

private:
    FontFile(void* data, size_t size, int64_t modifiedNs)
        : data(data), size(size), modifiedNs(modifiedNs) {}
    void* data;
    size_t size;
    int64_t modifiedNs;
};

}  // namespace Engine
