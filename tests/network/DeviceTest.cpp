/*
 * Checks Engine::Device against real files, environment variables and processes: the lasting
 * device id, the choice of data directory, reads confined to it, and the opening of web addresses.
 * The fixture points Device at a path in a temporary directory and replaces the URL opener with
 * one that records addresses, and its destructor resets these process-wide settings. Setting the
 * data directory again stands for a new run, since the next id must then come from disk. Where a
 * refusal or replacement is expected, a LogCapture made beforehand also checks the logged reason.
 */
#include "platform/device/Device.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/log/Log.h"
#include "support/TempDir.h"

using Engine::Device;
namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& path, const std::string& data) {
    // An ofstream creates no directories, so the parents come first. The stream is a temporary,
    // closed at the end of its statement, so callers can read the file at once.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << data;
}

bool IsHexId(const std::string& id) {
    return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Each test gets a fresh data directory and leaves the process-wide settings as it found them.
class DeviceTest : public ::testing::Test {
protected:
    DeviceTest() {
        dataDir = root / "data";
        Device::SetDataDirectory(dataDir);
        Device::SetUrlOpener([this](const std::string& url) { opened.push_back(url); });
    }
    ~DeviceTest() override {
        // The recording opener captures this, so it is removed before the fixture and its vector
        // are gone.
        Device::SetUrlOpener({});
        Device::SetUrlOpenerProgram("xdg-open");
        Device::SetDataDirectory({});
    }

    // The device id as a separate process sees it.
    std::string DeviceIdInChildProcess() {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            // The fork copies the parent's cached id; setting the directory again makes the child
            // read the file instead of repeating that copy.
            Device::SetDataDirectory(dataDir);
            std::string id = Device::DeviceId();
            // _exit skips destructors and exit handlers, which belong to the parent's test run.
            // Status 0 means the whole id was written.
            _exit(write(fds[1], id.data(), id.size()) == static_cast<ssize_t>(id.size()) ? 0 : 1);
        }
        // While the parent still held the write end, read would never report the end of the data
        // and the loop below would hang.
        close(fds[1]);
        std::string id;
        char buffer[64];
        for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) {
            id.append(buffer, static_cast<std::size_t>(n));
        }
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        return id;
    }

    TestSupport::TempDir tmp;
    // Refers into tmp and is used by the constructor body, so tmp stays declared above it.
    const fs::path& root = tmp.path;
    fs::path dataDir;
    std::vector<std::string> opened;
};

TEST_F(DeviceTest, DeviceIdIsMadeOnceAndKept) {
    EXPECT_FALSE(fs::exists(dataDir / "device_id"));
    std::string id = Device::DeviceId();
    EXPECT_TRUE(IsHexId(id)) << id;
    EXPECT_EQ(TestSupport::ReadFile(dataDir / "device_id"), id + "\n");
    EXPECT_EQ(Device::DeviceId(), id);

    Device::SetDataDirectory(dataDir);  // forgets the cached id: read back from the file
    EXPECT_EQ(Device::DeviceId(), id);
    EXPECT_EQ(DeviceIdInChildProcess(), id);

    // The id belongs to the data directory, not to the machine: another directory yields another
    // id.
    Device::SetDataDirectory(root / "another");
    std::string other = Device::DeviceId();
    EXPECT_TRUE(IsHexId(other));
    EXPECT_NE(other, id);
}

TEST_F(DeviceTest, CorruptDeviceIdFileIsReplaced) {
    // The lengths 31 and 33 miss by one, and g is the first letter past the hex digits. The last
    // entry has the right length, 16 + 1 + 15 = 32, but a zero byte inside; its literal is split
    // because \0 followed by 01 would be read as one octal escape.
    const std::string corrupt[] = {
        "",
        "\n",
        "not an id at all",
        std::string(31, 'a'),
        std::string(33, 'a'),
        std::string(32, 'A'),
        std::string(32, 'g'),
        std::string("0123456789abcdef\0"
                    "0123456789abcde",
                    32),
    };
    for (const std::string& content : corrupt) {
        WriteFile(dataDir / "device_id", content);
        Device::SetDataDirectory(dataDir);
        // A new capture each round, so a message about the previous content cannot satisfy the
        // check.
        Engine::LogCapture log;
        std::string id = Device::DeviceId();
        EXPECT_TRUE(IsHexId(id)) << id;
        EXPECT_EQ(TestSupport::ReadFile(dataDir / "device_id"), id + "\n");
        EXPECT_TRUE(log.ContainsSubstring("is unreadable or corrupt; made a new device id"));
        // The replacement is what later runs read.
        Device::SetDataDirectory(dataDir);
        EXPECT_EQ(Device::DeviceId(), id);
    }
    // Surrounding white space is not corruption.
    WriteFile(dataDir / "device_id", "  0123456789abcdef0123456789abcdef\r\n");
    Device::SetDataDirectory(dataDir);
    EXPECT_EQ(Device::DeviceId(), "0123456789abcdef0123456789abcdef");
}

TEST_F(DeviceTest, DataDirectoryFollowsTheEnvironment) {
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    const char* savedHome = std::getenv("HOME");
    // Copied before the first setenv, which may invalidate what getenv returned. The pointers
    // serve later only to tell an unset variable from an empty one.
    std::string xdgBackup = savedXdg ? savedXdg : "";
    std::string homeBackup = savedHome ? savedHome : "";
    Device::SetDataDirectory({});

    setenv("XDG_DATA_HOME", (root / "xdg").c_str(), 1);
    setenv("HOME", (root / "home").c_str(), 1);
    EXPECT_EQ(Device::DataDirectory(), root / "xdg" / "torvik");
    EXPECT_TRUE(fs::is_directory(root / "xdg" / "torvik"));

    // An empty or relative XDG_DATA_HOME counts as unset, so the path falls back to the one below
    // HOME.
    for (const char* ignored : {"", "relative/dir"}) {
        setenv("XDG_DATA_HOME", ignored, 1);
        EXPECT_EQ(Device::DataDirectory(), root / "home" / ".local" / "share" / "torvik");
    }
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(Device::DataDirectory(), root / "home" / ".local" / "share" / "torvik");
    EXPECT_TRUE(fs::is_directory(root / "home" / ".local" / "share" / "torvik"));

    // A directory set explicitly wins over HOME, which is still set here.
    Device::SetDataDirectory(root / "chosen");
    EXPECT_EQ(Device::DataDirectory(), root / "chosen");
    EXPECT_TRUE(fs::is_directory(root / "chosen"));

    savedXdg ? setenv("XDG_DATA_HOME", xdgBackup.c_str(), 1) : unsetenv("XDG_DATA_HOME");
    savedHome ? setenv("HOME", homeBackup.c_str(), 1) : unsetenv("HOME");
}

TEST_F(DeviceTest, FilesAreReadOnlyInsideTheDataDirectory) {
    WriteFile(dataDir / "appinfo.txt", "\xEF\xBB\xBF{\"appid\": \"1\"}");
    // The explicit length keeps the leading zero byte, at which a plain literal would end.
    WriteFile(dataDir / "sub" / "bytes.bin", std::string("\x00\xff\x10", 3));
    // This file exists, so a failed read of it below comes from the refusal and not from a missing
    // file.
    WriteFile(root / "secret.txt", "outside");

    EXPECT_EQ(Device::ReadTextFile("appinfo.txt"), "{\"appid\": \"1\"}");
    EXPECT_EQ(Device::ReadFile("appinfo.txt")->size(), 3u + 14u);  // bytes keep the mark
    EXPECT_EQ(Device::ReadFile("sub/bytes.bin"), (std::vector<std::uint8_t>{0x00, 0xff, 0x10}));
    EXPECT_EQ(Device::ReadFile("./sub/bytes.bin")->size(), 3u);
    EXPECT_FALSE(Device::ReadFile("missing.txt").has_value());
    EXPECT_FALSE(Device::ReadFile("sub").has_value());  // a directory is no file
    EXPECT_EQ(Device::DataPath("prefs.sqlite"), dataDir / "prefs.sqlite");

    // "sub/.." is refused although it only leads back to the data directory itself. The last entry
    // is 11 + 1 + 13 = 25 characters: cut at its zero byte it would name the readable appinfo.txt,
    // yet the whole path is turned down.
    const std::string refused[] = {
        "",
        "../secret.txt",
        "sub/../../secret.txt",
        "sub/..",
        "..",
        (root / "secret.txt").string(),
        "/etc/passwd",
        std::string("appinfo.txt\0../secret.txt", 25),
    };
    for (const std::string& path : refused) {
        Engine::LogCapture log;
        EXPECT_FALSE(Device::DataPath(path).has_value()) << path;
        EXPECT_FALSE(Device::ReadFile(path).has_value()) << path;
        EXPECT_FALSE(Device::ReadTextFile(path).has_value()) << path;
        EXPECT_TRUE(log.ContainsSubstring("Refused a data file path outside the data directory"))
            << path;
    }
}

TEST_F(DeviceTest, OpensOnlyWebAddresses) {
    const char* accepted[] = {
        "https://example.com/agreement?id=1#top", "HTTP://Example.com", "http://127.0.0.1:8080/p",
        "https://example.com/a;b&c=$(rm)|x`y`",  // shell syntax, but no shell ever sees it
    };
    for (const char* url : accepted) {
        EXPECT_TRUE(Device::OpenURL(url)) << url;
        EXPECT_EQ(opened.back(), url);
        EXPECT_EQ(Device::LastOpenedUrl(), url);
    }
    const char* refused[] = {
        "file:///etc/passwd",
        "javascript:alert(1)",
        "JavaScript://%0aalert(1)",
        "ftp://example.com/",
        "intent://scan/#Intent;scheme=zxing;end",
        "https://",
        "https:///path",
        "http:example.com",
        "example.com",
        "",
        "https://exa mple.com/",
        "https://example.com/\nsecond",
        "https://example.com/\t",
    };
    std::size_t before = opened.size();
    for (const char* url : refused) {
        Engine::LogCapture log;
        EXPECT_FALSE(Device::OpenURL(url)) << url;
        EXPECT_TRUE(log.ContainsSubstring("only http and https addresses open")) << url;
    }
    // A refused address neither reaches the opener nor replaces the last opened one, which is
    // still the fourth accepted entry.
    EXPECT_EQ(opened.size(), before);
    EXPECT_EQ(Device::LastOpenedUrl(), accepted[3]);
}

TEST_F(DeviceTest, BrowserOpenerGetsTheAddressAsOneArgumentWithoutAShell) {
    // Stands in for the browser opener: records its arguments. Were the address handed to a
    // shell, the substitutions in it would create the "pwned" files.
    fs::path opener = root / "opener";
    // The arguments are written to a temporary name and moved into place last, so once opener.args
    // exists, it and opener.count are complete.
    WriteFile(opener,
              "#!/bin/sh\n"
              "printf '%s' \"$#\" > \"$0.count\"\n"
              "printf '%s' \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.args\"\n");
    fs::permissions(opener, fs::perms::owner_all);
    std::string pwned = (root / "pwned").string();
    // ${IFS} stands where a shell command would need a space, because an address containing a
    // space is refused before any program starts.
    std::string url = "https://example.com/x?a=$(touch${IFS}" + pwned + "1)&b=`touch${IFS}" +
                      pwned + "2`;touch${IFS}" + pwned + "3|true'\"";

    // With the recording opener removed, OpenURL starts the configured program.
    Device::SetUrlOpener({});
    Device::SetUrlOpenerProgram(opener.string());
    ASSERT_TRUE(Device::OpenURL(url));
    fs::path args = root / "opener.args";
    // The opener runs as its own process and may finish after OpenURL returns, so its file is
    // awaited for up to 1000 × 10 ms, ten seconds.
    for (int i = 0; i < 1000 && !fs::exists(args); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(fs::exists(args));
    EXPECT_EQ(TestSupport::ReadFile(args), url);
    EXPECT_EQ(TestSupport::ReadFile(root / "opener.count"), "1");
    for (int i = 1; i <= 3; ++i) {
        EXPECT_FALSE(fs::exists(pwned + std::to_string(i)));
    }

    Engine::LogCapture log;
    Device::SetUrlOpenerProgram((root / "no-such-opener").string());
    // A program that cannot be started makes OpenURL itself return false, besides the log line.
    EXPECT_FALSE(Device::OpenURL("https://example.com/"));
    EXPECT_TRUE(log.ContainsSubstring("Cannot start"));
}

TEST(Device, ProductName) {
    // Capitalised here, while the default data directory is named torvik in lower case.
    EXPECT_EQ(Device::ProductName(), "Torvik");
}

}  // namespace
