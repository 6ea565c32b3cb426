#pragma once
// A font file mapped into memory once and shared: every pixel size of every text renderer
// opens its face from the same bytes, so the file is opened and read once per run, and pages
// of glyphs never drawn are never read.
#include <cstddef>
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

private:
    FontFile(void* data, size_t size) : data(data), size(size) {}
    void* data;
    size_t size;
};

}  // namespace Engine
