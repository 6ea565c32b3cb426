// Which shared libraries an offline start maps, as the dynamic loader reports them: those
// opened on first use (HTTP, the mixer, FreeType with a glyph cache) and those the game never needs
// (PostgreSQL, SDL2_image's codecs) stay out of the way of the first frame.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Every "file=" line the loader wrote while the game ran one frame and exited, or followed
// `script` when one is given.
std::string LoaderLog(const TestSupport::TempDir& dir, const std::string& script = "") {
    const fs::path game = fs::read_symlink("/proc/self/exe").parent_path() / "torvik";
    const std::string data = dir.File("data"), trace = dir.File("ld");
    fs::create_directory(data);
    std::vector<std::string> env = {"LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + trace,
                                    "SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=dummy"};
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    for (char** e = environ; *e; ++e) {
        envp.push_back(*e);
    }
    envp.push_back(nullptr);
    std::vector<std::string> args = {game.string(), "--headless", "--offline", "--data-dir", data};
    if (script.empty()) {
        args.insert(args.end(), {"--frames", "1"});
    } else {
        args.insert(args.end(), {"--script", script});
    }
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&quiet);
    EXPECT_EQ(spawned, 0) << game;
    int status = 0;
    if (spawned == 0) {
        waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string log;
    for (const auto& entry : fs::directory_iterator(dir.path)) {
        if (entry.path().filename().string().starts_with("ld.")) {
            log += TestSupport::ReadFile(entry.path().string());
            fs::remove(entry.path());  // the next run's trace stands alone
        }
    }
    return log;
}

}  // namespace

TEST(StartupLibraries, AnOfflineStartMapsNoneOfTheLibrariesLoadedOnFirstUseOrNeverUsed) {
    TestSupport::TempDir dir;
    const std::string script = dir.File("shot.txt"), shot = dir.File("shot.png");
    std::ofstream(script) << "at 1 shot " << shot << "\nat 2 quit\n";
    const std::string first = LoaderLog(dir, script);
    const std::string firstShot = TestSupport::ReadFile(shot);
    // The trace is real: the libraries the first frame needs are in it.
    ASSERT_NE(first.find("file=libSDL2-2.0.so.0"), std::string::npos) << first.substr(0, 2000);
    // The first start makes its glyphs with FreeType; the next finds them in the glyph cache.
    EXPECT_NE(first.find("file=libfreetype.so.6"), std::string::npos);
    const std::string next = LoaderLog(dir, script);
    ASSERT_NE(next.find("file=libSDL2-2.0.so.0"), std::string::npos);
    EXPECT_EQ(next.find("file=libfreetype"), std::string::npos);
    // And draws the same menu from them.
    EXPECT_GT(firstShot.size(), 10000u);
    EXPECT_TRUE(TestSupport::ReadFile(shot) == firstShot);
    for (const std::string& log : {first, next}) {
        for (const char* absent : {"libcurl", "libpq", "libSDL2_mixer", "libSDL2_image",
                                   "libSDL2_ttf", "libharfbuzz", "libglib"}) {
            EXPECT_EQ(log.find(std::string("file=") + absent), std::string::npos) << absent;
        }
    }
}
