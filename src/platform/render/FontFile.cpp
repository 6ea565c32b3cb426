/*
 * Maps font files read-only and shares each mapping by path. The table holds weak pointers, so a
 * mapping ends with its last user and a later Open maps the file afresh.
 */
#include "platform/render/FontFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>

namespace Engine {

std::shared_ptr<const FontFile> FontFile::Open(const std::string& path) {
    static std::mutex lock;
    static std::map<std::string, std::weak_ptr<const FontFile>> open;
    // Held through the mapping too, so two threads opening one path cannot both map it.
    std::lock_guard guard(lock);
    if (auto shared = open[path].lock()) {
        return shared;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat st {};
    void* data = MAP_FAILED;
    // An empty file is refused here because mmap rejects a zero length.
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
        data = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    }
    ::close(fd);  // the mapping stays valid without it
    if (data == MAP_FAILED) {
        return nullptr;
    }
    std::shared_ptr<const FontFile> file(new FontFile(
        data, size_t(st.st_size), int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec));
    open[path] = file;
    return file;
}

FontFile::~FontFile() {
    munmap(data, size);
}

}  // namespace Engine
