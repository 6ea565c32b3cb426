#pragma once
// Reads one JSON text into the value nlohmann::json::parse makes of it (the same types, numbers,
// strings and last-wins duplicate keys, the same texts refused), several times faster: its lexer
// takes three quarters of the time of a scene read at every start.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace Engine {

class JsonReader {
public:
    // False, with `error` saying what and at which byte, when `text` is not one JSON value or
    // nests deeper than `maxDepth`; `out` is then unspecified.
    static bool Read(std::string_view text, nlohmann::json& out, std::string& error,
                     int maxDepth = 200);

private:
    JsonReader(std::string_view text, int maxDepth) : text(text), maxDepth(maxDepth) {}
    bool Value(nlohmann::json& out, int depth);
    bool Object(nlohmann::json& out, int depth);
    bool Array(nlohmann::json& out, int depth);
    bool Open(char close, int depth, bool& empty);
    bool Separator(char close, bool& more);
    bool String(std::string& out);
    bool Escape(std::string& out);
    bool Utf8Sequence(std::string& out);
    bool Number(nlohmann::json& out);
    bool Literal(std::string_view word);
    bool Fail(std::string_view what);
    void SkipSpace();

    std::string_view text;
    int maxDepth;
    size_t at = 0;
    std::string failure;
};

}  // namespace Engine
