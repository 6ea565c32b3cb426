// Start-up against its floor: `torvik --headless --offline --frames 1` beside bench_sdl_first_frame
// (a trivial SDL2 program presenting one frame), started alternately from this process. Each run
// is timed from the spawn to the line its first presented frame writes on stdout, and to its exit.
// Prints the medians and their ratio, and beside them the start to the interactive login screen
// with the embedded server (bench_startup_login --cold-line, its cold start in a process of its
// own, timed the same way). `--runs N` (default 21; the first of each is left out).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Timing {
    double toFrame = 0;  // ms to the first line on stdout
    double toExit = 0;
};

bool Spawn(const std::vector<std::string>& args, Timing& out) {
    int out_pipe[2];
    if (pipe(out_pipe) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
    posix_spawn_file_actions_addclose(&actions, out_pipe[1]);
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out_pipe[1]);
    if (spawned != 0) {
        close(out_pipe[0]);
        return false;
    }
    char c = 0;
    bool line = false;
    while (!line && read(out_pipe[0], &c, 1) == 1) {
        line = c == '\n';
    }
    const auto frame = Clock::now();
    while (read(out_pipe[0], &c, 1) == 1) {
    }
    close(out_pipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = Clock::now();
    out.toFrame = std::chrono::duration<double, std::milli>(frame - start).count();
    out.toExit = std::chrono::duration<double, std::milli>(end - start).count();
    return line && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 21;
    if (argc == 3 && std::string(argv[1]) == "--runs") {
        runs = std::max(2, std::atoi(argv[2]));
    }
    const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path game = here / "torvik", floor = here / "bench_sdl_first_frame";
    const fs::path login = here / "bench_startup_login";
    for (const fs::path& program : {game, floor, login}) {
        if (!fs::exists(program)) {
            std::fprintf(stderr, "startup_first_frame: %s must be built\n", program.c_str());
            return 1;
        }
    }
    std::string pattern = (fs::temp_directory_path() / "torvik-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // A returning player's start: the data folder is made by the first, uncounted run.
    const std::vector<std::string> gameArgs = {game.string(), "--headless", "--offline", "--frames",
                                               "1",           "--data-dir", pattern};
    std::vector<double> gameFrame, gameExit, floorFrame, floorExit, loginScreen;
    for (int i = 0; i < runs; ++i) {
        Timing g, f, l;
        if (!Spawn(gameArgs, g) || !Spawn({floor.string()}, f) ||
            !Spawn({login.string(), "--cold-line"}, l)) {
            std::fprintf(stderr, "startup_first_frame: run %d failed\n", i);
            return 1;
        }
        if (i == 0) {
            continue;
        }
        gameFrame.push_back(g.toFrame);
        gameExit.push_back(g.toExit);
        floorFrame.push_back(f.toFrame);
        floorExit.push_back(f.toExit);
        loginScreen.push_back(l.toFrame);
    }
    std::error_code ec;
    fs::remove_all(pattern, ec);
    const double gf = Median(gameFrame), ff = Median(floorFrame);
    const double ge = Median(gameExit), fe = Median(floorExit);
    std::printf("start-up, offline, headless, medians of %d alternate runs each\n", runs - 1);
    std::printf("  %-24s %9s %9s\n", "", "torvik", "SDL2 floor");
    std::printf("  %-24s %6.1f ms %6.1f ms   ratio %.2f (target <= 2)\n",
                "to first presented frame", gf, ff, gf / ff);
    std::printf("  %-24s %6.1f ms %6.1f ms   ratio %.2f\n", "to exit", ge, fe, ge / fe);
    std::printf("  %-24s %6.1f ms   (embedded server, a fresh data folder each run)\n",
                "to login screen", Median(loginScreen));
    return 0;
}
