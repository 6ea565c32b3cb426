/*
 * Runs tap scripts against a live world and checks where the taps landed, what the screenshots
 * hold and which code comes back. The in-process tests hand the fixture's window to GameLoop,
 * either with a parsed TapScript or with a script file, while a recorder component notes the
 * presses the world sees. The last test starts the built game as a child process and checks its
 * exit code and error output instead. In these runs 0 means a clean run, 1 a bad line or an
 * unsaved shot, and 2 a script that cannot be read.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "SceneFixture.h"
#include "app/GameLoop.h"
#include "app/TapScript.h"
#include "platform/engine/Time.h"
#include "platform/log/Log.h"
#include "platform/render/PixelImage.h"

namespace Engine::Testing {
namespace {

namespace fs = std::filesystem;
using Torvik::TapScript;

// Where the game saw each press, in world units, and in which frame.
class TapRecorder : public Component {
public:
    struct Tap {
        Vec3 world;
        long frame;
    };
    std::vector<Tap> taps;
    // Converts through the main camera, so a recorded tap checks the whole way from script
    // coordinates through the window to the world.
    void OnUpdate() override {
        if (Input::GetMouseButtonDown()) {
            taps.push_back(
                {Camera::main()->ScreenToWorldPoint(Input::mousePosition()), Time::frameCount()});
        }
    }
};

class TapScriptRunTest : public SceneFixture {
protected:
    // The file name is fixed, so a second call in one test replaces the first script. The
    // temporary stream closes at the end of its statement, which puts the text on disk before the
    // path is returned.
    std::string WriteScript(const std::string& text) {
        const fs::path file = TempDir() / "script.txt";
        std::ofstream(file) << text;
        return file.string();
    }
    std::string Shot(const std::string& name) { return (TempDir() / name).string(); }
};

TEST_F(TapScriptRunTest, TapsLandWhereTheScriptSaysAndTheShotShowsTheFrame) {
    auto* recorder = SceneObject::Create("recorder")->AddComponent<TapRecorder>();
    AddShape("marker", Box({1, 1}), kRed, "Default", 0, {-2, 3});
    const std::string shot = Shot("frame5.png");
    const std::string text =
        "# reference pixels: the centre of the canvas is the camera's centre\n"
        "at 2 tap 540 960\n"
        "\n"
        "at 4 tapworld 1.5 -2\n"
        "at 5 shot " +
        shot +
        "\n"
        "at 6 quit\n"
        "at 9 tap 0 0\n";
    const TapScript script = TapScript::Parse(text);
    ASSERT_TRUE(script.errors().empty());

    EXPECT_EQ(Torvik::GameLoop::RunScript(*window, script), 0);

    // Only the taps at frames 2 and 4 count; the one at 9 lies behind the quit at 6.
    ASSERT_EQ(recorder->taps.size(), 2u) << "nothing after the quit";
    EXPECT_NEAR(recorder->taps[0].world.x, 0, 0.02f);
    EXPECT_NEAR(recorder->taps[0].world.y, 0, 0.02f);
    EXPECT_EQ(recorder->taps[0].frame, 3);  // frame 2 counted from 0 is the world's third
    EXPECT_NEAR(recorder->taps[1].world.x, 1.5f, 0.02f);
    EXPECT_NEAR(recorder->taps[1].world.y, -2, 0.02f);
    // Frames 0 to 6 make seven, so the frame that holds the quit is counted too.
    EXPECT_EQ(Time::frameCount(), 7);

    auto png = LoadImageFile(shot);
    ASSERT_TRUE(png) << png.error;
    EXPECT_EQ(png.value->width, 540);
    // The marker's centre is looked up in the saved file, which shows that the shot holds the
    // drawn scene and not just an image of the right size.
    EXPECT_LE(Distance(At(*png.value, {-2, 3}), kRed), 2);
}

TEST_F(TapScriptRunTest, ReferencePixelsFollowTheLetterbox) {
    Open(720, 960);  // canvas 540 px wide, centred: 90 px bars
    // Created after the second Open, since the recorder has to live in the world that the script
    // runs in.
    auto* recorder = SceneObject::Create("recorder")->AddComponent<TapRecorder>();
    // The canvas's left edge, halfway down.
    EXPECT_EQ(Torvik::GameLoop::RunScript(*window, TapScript::Parse("at 0 tap 0 960\n")), 0);
    ASSERT_EQ(recorder->taps.size(), 1u);
    // The script's 540 960 is the canvas centre, so the canvas is 1080 reference pixels wide and
    // shown here at half size. Reference x 0 becomes 90 + 0 = 90, and y 960 becomes 480.
    const Vec3 expected = camera->ScreenToWorldPoint({90, 480});
    EXPECT_NEAR(recorder->taps[0].world.x, expected.x, 0.02f);
    EXPECT_NEAR(recorder->taps[0].world.y, 0, 0.02f);
}

TEST_F(TapScriptRunTest, BadLinesAreReportedWithTheirNumbersAndTheRestStillRuns) {
    LogCapture log;
    const std::string shot = Shot("still.png");
    const std::string file = WriteScript(
        "at 1 tap 10\n"
        "at 2 shot " +
        shot +
        "\n"
        "at 3 jump 1 2\n"
        "tap 4 5\n");
    EXPECT_EQ(Torvik::GameLoop::RunScriptFile(*window, file), 1);
    EXPECT_TRUE(log.ContainsSubstring("line 1: expected \"tap X Y\""));
    EXPECT_TRUE(log.ContainsSubstring("line 3: unknown command \"jump\""));
    EXPECT_TRUE(log.ContainsSubstring("line 4: expected \"at FRAME command\""));
    EXPECT_TRUE(fs::exists(shot));
}

TEST_F(TapScriptRunTest, MissingScriptOrUnwritableShotFails) {
    LogCapture log;
    EXPECT_EQ(Torvik::GameLoop::RunScriptFile(*window, (TempDir() / "none.txt").string()), 2);
    EXPECT_TRUE(log.ContainsSubstring("cannot be read"));
    const TapScript script =
        TapScript::Parse("at 0 shot " + (TempDir() / "no/such/dir/x.png").string() + "\n");
    // The script itself parses; the run fails because the shot's directories do not exist.
    EXPECT_EQ(Torvik::GameLoop::RunScript(*window, script), 1);
    EXPECT_TRUE(log.ContainsSubstring("Cannot save screenshot"));
}

// The game binary itself, as a developer runs it.
class TorvikBinaryTest : public TapScriptRunTest {
protected:
    // Found from the running test's own path on Linux, so the working directory does not matter.
    fs::path Binary() { return fs::read_symlink("/proc/self/exe").parent_path() / "torvik"; }
    // Blocks until the game ends, then fills errorOutput with all it wrote to stderr. The single
    // quotes keep paths with spaces in one piece. The result is the exit code, or -1 when the
    // status is not that of a normal exit.
    int Run(const std::string& script, std::string* errorOutput) {
        const fs::path err = TempDir() / "stderr.txt";
        const std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" +
                                Binary().string() + "' --headless --offline --data-dir '" +
                                (TempDir() / "data").string() + "' --script '" +
                                WriteScript(script) + "' >/dev/null 2>'" + err.string() + "'";
        const int status = std::system(cmd.c_str());
        std::ifstream in(err);
        std::stringstream text;
        text << in.rdbuf();
        *errorOutput = text.str();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(TorvikBinaryTest, HeadlessScriptRunWritesItsShotAndExitsZero) {
    if (!fs::exists(Binary())) {
        GTEST_SKIP() << "torvik is not built next to this test";
    }
    window.reset();  // the game opens its own
    const std::string shot = Shot("game.png");
    std::string err;
    // There is no quit here: the run ends by itself once the last command is done. The message is
    // streamed only after Run has returned, so err is already filled.
    EXPECT_EQ(Run("at 3 tap 540 960\nat 10 shot " + shot + "\n", &err), 0) << err;
    auto png = LoadImageFile(shot);
    ASSERT_TRUE(png) << png.error;
    EXPECT_EQ(png.value->width, 540);
    EXPECT_EQ(png.value->height, 960);

    EXPECT_EQ(Run("at 0 tap 1\nat 1 quit\n", &err), 1);
    EXPECT_NE(err.find("line 1: expected \"tap X Y\""), std::string::npos) << err;
}

}  // namespace
}  // namespace Engine::Testing
