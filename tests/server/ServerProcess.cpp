/*
 * Runs the server binary as a forked child and learns from its log which port it got. Start notes
 * the log's size, forks, and the child points its output at the log, applies the descriptor limits
 * and execs; the parent polls Log until the listening line shows up or the child exits. Kill ends
 * and reaps the child, so a running server must be killed before Start is called again.
 */
#include "ServerProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/HangLimit.h"

namespace TorvikTest {

namespace {

std::string ServerBinary() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "torvik-server")
        .string();
}

// The port in "Server: listening on 127.0.0.1:PORT (...", or 0.
uint16_t ListeningPort(const std::vector<std::string>& lines) {
    const std::string marker = "Server: listening on 127.0.0.1:";
    for (const std::string& line : lines) {
        size_t at = line.find(marker);
        // A line still being written has no " (" after its port yet.
        if (at != std::string::npos && line.find(" (", at) != std::string::npos) {
            return static_cast<uint16_t>(std::stoi(line.substr(at + marker.size())));
        }
    }
    return 0;
}

}  // namespace

// The log path is built from this->db because the parameter db has already been moved from.
ServerProcess::ServerProcess(std::string db, std::string configFile)
    : db(std::move(db)), configFile(std::move(configFile)), logPath(this->db + ".log") {}

ServerProcess::~ServerProcess() {
    Kill();
}

void ServerProcess::LimitDescriptors(rlim_t soft, rlim_t hard, int filled) {
    softLimit = soft;
    hardLimit = hard;
    filledUpTo = filled;
}

bool ServerProcess::Start() {
    std::error_code ec;
    // The log is appended to across restarts, so Log skips this many bytes to leave out earlier
    // runs and their old ports.
    logStart = std::filesystem::exists(logPath) ? std::filesystem::file_size(logPath, ec) : 0;
    pid = fork();
    if (pid == 0) {
        // Its log goes next to its database.
        int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (log >= 0) {
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
            close(log);
        }
        if (softLimit > 0) {
            rlimit limit{softLimit, hardLimit};
            setrlimit(RLIMIT_NOFILE, &limit);
        }
        // open returns the lowest free descriptor, so this runs until number filledUpTo is taken,
        // or until the limit set above makes open fail with -1.
        for (int fd = 0; fd >= 0 && fd < filledUpTo;) {
            fd = open("/dev/null", O_RDONLY);
        }
        std::string binary = ServerBinary();
        execl(binary.c_str(), binary.c_str(), "--port", "0", "--db", db.c_str(), "--config",
              configFile.c_str(), static_cast<char*>(nullptr));
        // _exit skips the exit handlers and stream buffers copied from the test process. The
        // parent reports this as status 32512, which is 127 * 256.
        _exit(127);
    }
    const auto limit = std::chrono::steady_clock::now() + TestSupport::kHangLimit;
    while (std::chrono::steady_clock::now() < limit) {
        if (uint16_t bound = ListeningPort(Log())) {
            port = bound;
            return true;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            // The child is already reaped, so Kill must not signal a number the system may reuse.
            pid = -1;
            ADD_FAILURE() << "the server exited at start-up (status " << status << ")";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "the server did not start";
    return false;
}

void ServerProcess::Kill() {
    port = 0;
    if (pid > 0) {
        kill(pid, SIGKILL);
        // Waiting until the process is gone means its files and locks are released before a
        // restart.
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
}

std::vector<std::string> ServerProcess::Log() const {
    std::ifstream in(logPath);
    in.seekg(static_cast<std::streamoff>(logStart));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

bool ServerProcess::WaitForLog(const std::string& text, int count) const {
    const auto limit = std::chrono::steady_clock::now() + TestSupport::kHangLimit;
    while (std::chrono::steady_clock::now() < limit) {
        std::vector<std::string> lines = Log();
        if (std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
                return line.find(text) != std::string::npos;
            }) >= count) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace TorvikTest
