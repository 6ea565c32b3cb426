/*
 * Sends log lines, under one process-wide mutex, to stderr, an optional file and registered sinks.
 * LogCapture registers such a sink and stores the lines for later searching. Write holds the log
 * mutex while a capture's sink takes the capture's own; the query methods take only the latter, so
 * the two are not locked in opposite orders.
 */
#include "platform/log/Log.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace Engine {
namespace {

struct LogState {
    std::mutex mutex;
    FILE* file = nullptr;
    bool quiet = false;
    int nextSink = 1;
    std::map<int, Log::Sink> sinks;
};

LogState& State() {
    static LogState* state = new LogState();  // outlives every static that logs at exit
    return *state;
}

}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    const char* mark = level == LogLevel::Error ? "ERROR: " : "";
    // Quiet silences stderr alone; the file and the sinks still get the line.
    if (!s.quiet) {
        fmt::print(stderr, "{}{}\n", mark, text);
    }
    if (s.file) {
        fmt::print(s.file, "{}{}\n", mark, text);
        std::fflush(s.file);
    }
    // Sinks run in id order with the mutex held, so a sink that calls Log would block on it.
    for (auto& [id, sink] : s.sinks) {
        sink(level, text);
    }
}

bool Log::SetFile(const std::string& path) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // The old file is closed first, so a failed open leaves no log file at all.
    if (s.file) {
        std::fclose(s.file);
        s.file = nullptr;
    }
    if (path.empty()) {
        return true;
    }
    s.file = std::fopen(path.c_str(), "a");
    return s.file != nullptr;
}

void Log::SetQuiet(bool quiet) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.quiet = quiet;
}

int Log::AddSink(Sink sink) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // Ids are not reused, so removing a stale one cannot hit a newer sink.
    int id = s.nextSink++;
    s.sinks.emplace(id, std::move(sink));
    return id;
}

void Log::RemoveSink(int id) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.sinks.erase(id);
}

struct LogCapture::State {
    mutable std::mutex mutex;
    std::vector<Line> lines;
};

LogCapture::LogCapture() : state(std::make_shared<State>()) {
    // A weak pointer keeps the sink from prolonging the state's life.
    std::weak_ptr<State> weak = state;
    sinkId = Log::AddSink([weak](LogLevel level, std::string_view text) {
        if (auto s = weak.lock()) {
            std::lock_guard lock(s->mutex);
            s->lines.push_back({level, std::string(text)});
        }
    });
}

// Waits for a Write in progress, so the sink is not running afterwards.
LogCapture::~LogCapture() { Log::RemoveSink(sinkId); }

std::vector<LogCapture::Line> LogCapture::Lines() const {
    std::lock_guard lock(state->mutex);
    return state->lines;
}

// Matches whole lines. IndexOf does the locking.
bool LogCapture::Contains(std::string_view text) const { return IndexOf(text) >= 0; }

bool LogCapture::ContainsSubstring(std::string_view text) const {
    std::lock_guard lock(state->mutex);
    for (const Line& l : state->lines) {
        if (l.text.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

int LogCapture::Count(std::string_view text) const {
    std::lock_guard lock(state->mutex);
    int n = 0;
    for (const Line& l : state->lines) {
        n += l.text == text ? 1 : 0;
    }
    return n;
}

int LogCapture::IndexOf(std::string_view text, int from) const {
    std::lock_guard lock(state->mutex);
    // With lines a, b, a, searching "a" from 1 gives 2.
    for (int i = std::max(from, 0); i < static_cast<int>(state->lines.size()); ++i) {
        if (state->lines[i].text == text) {
            return i;
        }
    }
    return -1;
}

void LogCapture::Clear() {
    std::lock_guard lock(state->mutex);
    state->lines.clear();
}

}  // namespace Engine
