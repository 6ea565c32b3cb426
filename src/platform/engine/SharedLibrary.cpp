/*
 * Opens a library with dlopen and looks up its symbols, turning a failed open into a Result that
 * carries the loader's message.
 */
#include "platform/engine/SharedLibrary.h"

#include <dlfcn.h>

namespace Engine {

Result<SharedLibrary> SharedLibrary::Open(const std::string& soname) {
    // RTLD_NOW resolves undefined symbols here, so unmet ones fail the open.
    void* handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        return Result<SharedLibrary>::Fail(why ? why : soname + " cannot be loaded");
    }
    SharedLibrary library;
    library.handle = handle;
    library.soname = soname;
    return Result<SharedLibrary>::Ok(std::move(library));
}

void* SharedLibrary::Find(const char* symbol) const {
    return handle ? dlsym(handle, symbol) : nullptr;
}

}  // namespace Engine
