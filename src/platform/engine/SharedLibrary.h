#pragma once
// A system library opened when first needed rather than at process start, so that the first
// frame does not wait for its loading and its dependencies. A library that is missing or lacks a
// symbol fails with the loader's reason; callers log it and carry on without the feature.
#include <string>

#include "platform/engine/Result.h"

namespace Engine {

class SharedLibrary {
public:
    // Kept open for the rest of the process: its code may still run during exit.
    static Result<SharedLibrary> Open(const std::string& soname);

    // Fills `out` with the named function; fails naming the symbol.
    template <class F>
    Result<> Bind(F*& out, const char* symbol) const {
        void* address = Find(symbol);
        if (!address) {
            return Result<>::Fail(soname + " has no " + symbol);
        }
        out = reinterpret_cast<F*>(address);
        return Result<>::Ok();
    }

    // Opens `soname` and fills a table of its functions: `bindAll(library, api)` returns the
    // results of its Bind calls, and the first failure is the table's.
    template <class Api, class BindAll>
    static Result<Api> LoadApi(const std::string& soname, BindAll bindAll) {
        const Result<SharedLibrary> library = Open(soname);
        if (!library) {
            return Result<Api>::Fail(library.error);
        }
        Api api;
        for (const Result<>& bound : bindAll(*library.value, api)) {
            if (!bound) {
                return Result<Api>::Fail(bound.error);
            }
        }
        return Result<Api>::Ok(api);
    }

    const std::string& name() const { return soname; }

private:
    void* Find(const char* symbol) const;

    void* handle = nullptr;
    std::string soname;
};

}  // namespace Engine
