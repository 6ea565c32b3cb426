#pragma once
// The real torvik-server binary as a child process, killed and started again at will. Each start
// takes a port the kernel picks, so a restart never races other tests for the port it had.
#include <sys/resource.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace TorvikTest {

class ServerProcess {
public:
    ServerProcess(std::string db, std::string configFile);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // The child's descriptor limit, set before it runs the server; `filledUpTo` descriptors are
    // taken (open, inherited) first, leaving the server less room than the limit claims.
    void LimitDescriptors(rlim_t soft, rlim_t hard, int filledUpTo = 0);

    // Starts the server and waits until it listens; false (with the reason added as a test
    // failure) when it exits or a hang limit passes first.
    bool Start();
    void Kill();
    // The port of the running server, 0 while none runs; read by other threads.
    uint16_t Port() const { return port.load(); }

    // The log lines written since the last Start.
    std::vector<std::string> Log() const;
    // Waits until at least `count` lines since the last Start contain `text`; false on a hang.
    bool WaitForLog(const std::string& text, int count = 1) const;

private:
    std::string db;
    std::string configFile;
    std::string logPath;
    std::atomic<uint16_t> port{0};
    pid_t pid = -1;
    size_t logStart = 0;
    rlim_t softLimit = 0, hardLimit = 0;
    int filledUpTo = 0;
};

}  // namespace TorvikTest
