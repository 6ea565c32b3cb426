#pragma once
#include <optional>
#include <string>
#include <utility>

namespace Engine {

// A value or the reason there is none. Loading never throws and never crashes on bad input.
template <class T>
struct LoadResult {
    std::optional<T> value;
    std::string error;

    explicit operator bool() const { return value.has_value(); }
    static LoadResult Ok(T v) { return {std::move(v), {}}; }
    static LoadResult Fail(std::string why) { return {std::nullopt, std::move(why)}; }
};

}  // namespace Engine
