#pragma once
#include <optional>
#include <string>
#include <utility>

namespace Engine {

// A value, or the reason there is none: what every engine call that can fail returns, in place of
// error out-parameters. Such calls never throw and never crash on bad input.
template <class T = void>
struct Result {
    std::optional<T> value;
    std::string error;

    explicit operator bool() const { return value.has_value(); }
    static Result Ok(T v) { return {std::move(v), {}}; }
    static Result Fail(std::string why) { return {std::nullopt, std::move(why)}; }
};

// Done, or the reason it was not; a failure with no words is still a failure.
template <>
struct Result<void> {
    std::string error;
    bool failed = false;

    explicit operator bool() const { return !failed; }
    static Result Ok() { return {}; }
    static Result Fail(std::string why) { return {std::move(why), true}; }
};

}  // namespace Engine
