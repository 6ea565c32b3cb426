#pragma once
// The plain developer log: one line per entry, to stderr and optionally to a file.
// Error-level lines are marked with "ERROR: "; everything else goes out as written.
#include <fmt/format.h>

#include <functional>
#include <string>
#include <memory>
#include <string_view>
#include <vector>

namespace Engine {

enum class LogLevel { Info, Error };

class Log {
public:
    static void Write(LogLevel level, std::string_view text);
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }

    template <class... A>
    static void Info(fmt::format_string<A...> pattern, A&&... args) {
        Write(LogLevel::Info, fmt::format(pattern, std::forward<A>(args)...));
    }
    template <class... A>
    static void Error(fmt::format_string<A...> pattern, A&&... args) {
        Write(LogLevel::Error, fmt::format(pattern, std::forward<A>(args)...));
    }

    // Appends every line to this file as well (empty path closes it). Returns false when it
    // cannot be opened.
    static bool SetFile(const std::string& path);
    // Silences stderr (tests and benchmarks keep their output readable); sinks still see lines.
    static void SetQuiet(bool quiet);

    using Sink = std::function<void(LogLevel, std::string_view)>;
    // Returns an id for RemoveSink. Sinks run on the writing thread, under the log's lock.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);
};

// Collects the log while it lives; tests read what the system wrote.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    struct Line {
        LogLevel level;
        std::string text;
    };
    std::vector<Line> Lines() const;
    bool Contains(std::string_view text) const;  // some line equals text
    bool ContainsSubstring(std::string_view text) const;
    int Count(std::string_view text) const;  // lines equal to text
    // Index of the first line equal to text at or after `from`, or -1.
    int IndexOf(std::string_view text, int from = 0) const;
    void Clear();

private:
    struct State;
    std::shared_ptr<State> state;
    int sinkId;
};

}  // namespace Engine
