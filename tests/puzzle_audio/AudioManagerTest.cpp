// The sound service on the real audio backend, silent, driven frame by frame.
#include "puzzle/AudioManager.h"

#include <map>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"

namespace {

using Engine::AudioSource;
using Engine::LogCapture;
using Engine::World;
using Torvik::Audio;
using Torvik::AudioManager;

// Only the tagged form loops: a bool would read as a volume, and an int must stay unambiguous.
template <class Arg>
concept PlaySoundTakes = requires(AudioManager& m, Arg a) {
    // The requires expression only asks whether the call compiles, so the asserts below are
    // settled at build time and nothing is played.
    m.PlaySound(Audio::Pin, a);
};
static_assert(PlaySoundTakes<int>);
static_assert(PlaySoundTakes<double>);
static_assert(PlaySoundTakes<float>);
static_assert(PlaySoundTakes<AudioManager::Loop>);
static_assert(!PlaySoundTakes<bool>);

// The manager as a scene holds it: two channel objects under it, wired by path.
constexpr const char* kWiredManager = R"({"name": "AudioManager",
    "components": [{"type": "AudioManager", "musicSource": "Music", "soundSource": "Sound"}],
    "children": [
        {"name": "Music", "components": [{"type": "AudioSource", "loop": true, "volume": 0.8}]},
        {"name": "Sound", "components": [{"type": "AudioSource"}]}]})";

class AudioManagerTest : public AudioTest::WorldFixture {
protected:
    // Builds the wired manager and returns its component, or null after a recorded failure.
    // gtest's ASSERT macros return void and can't be used in a function with a result, so each
    // caller asserts on the pointer before using it.
    AudioManager* Wired() {
        Engine::SceneObject* o = Build(kWiredManager);
        EXPECT_NE(o, nullptr);
        return o ? o->GetComponent<AudioManager>() : nullptr;
    }
};

TEST_F(AudioManagerTest, TableHoldsNineteenClipsInOrderAndNoneForButton2) {
    AudioManager* m = Wired();
    ASSERT_NE(m, nullptr);
    // Twenty pairs in the order the table iterates. Inserting a clip means putting it at the same
    // place here, since entries are compared position by position.
    const std::vector<std::pair<Audio, std::string>> expected{
        {Audio::Music, "Audio/Musics/Music"},
        {Audio::PopupShow, "Audio/Screw/PopupShow"},
        {Audio::Button, "Audio/Screw/Button"},
        {Audio::Bomb, "Audio/Screw/bomb"},
        {Audio::Hit1, "Audio/Screw/hit1"},
        {Audio::Hit2, "Audio/Screw/hit2"},
        {Audio::Hit3, "Audio/Screw/hit3"},
        {Audio::OnWin, "Audio/Screw/OnWin"},
        {Audio::Pin, "Audio/Screw/Pin"},
        {Audio::Unpin, "Audio/Screw/UnPin"},
        {Audio::Unlock, "Audio/Screw/Unlock"},
        {Audio::Sawing, "Audio/Screw/Sawing"},
        {Audio::GetReward, "Audio/Screw/GetReward"},
        {Audio::GetItem, "Audio/Screw/GetItem"},
        {Audio::Progress, "Audio/Screw/Progress"},
        {Audio::CollectCoin, "Audio/Screw/04_Collect"},
        {Audio::Tap, "Audio/Screw/tap"},
        {Audio::AddCoin, "Audio/Screw/AddCoin"},
        {Audio::UpdateCoin, "Audio/Screw/UpdateCoin"},
        {Audio::Refuse, "Audio/Screw/Refuse"},
    };
    // This has to be an ASSERT: the loop steps the iterator along with the expected list and never
    // tests for the end, so a shorter table would be read past its last entry.
    ASSERT_EQ(m->dicAudio.size(), 20u);
    auto it = m->dicAudio.begin();
    for (const auto& [audio, path] : expected) {
        EXPECT_EQ(it->first, audio);
        ASSERT_NE(it->second, nullptr);
        EXPECT_EQ(it->second->Path(), path);
        EXPECT_TRUE(it->second->IsLoaded()) << path;
        ++it;
    }
    EXPECT_FALSE(m->dicAudio.contains(Audio::Button2));
    // The numbers are pinned as well as the names. Button2 keeps 16 although it has no clip, and
    // 16 is what Button2FindsNoClip looks for in the log.
    EXPECT_EQ(static_cast<int>(Audio::Button2), 16);
    EXPECT_EQ(static_cast<int>(Audio::UpdateCoin), 19);
    EXPECT_EQ(AudioManager::hitAudios, (std::vector<Audio>{Audio::Hit1, Audio::Hit2, Audio::Hit3}));
    EXPECT_TRUE(m->MusicEnable());
    EXPECT_TRUE(m->SoundEnable());
}

TEST_F(AudioManagerTest, ContentWiresTheChannelsAndTheObjectSurvivesLoads) {
    AudioManager* m = Wired();
    ASSERT_NE(m, nullptr);
    Engine::SceneObject& root = m->sceneObject();
    EXPECT_EQ(m->musicSource.Get(),
              root.transform().Find("Music")->sceneObject().GetComponent<AudioSource>());
    EXPECT_EQ(m->soundSource.Get(),
              root.transform().Find("Sound")->sceneObject().GetComponent<AudioSource>());
    // The object sits in the persistent scene, which is why the load further down leaves it alone.
    EXPECT_EQ(root.scene(), &World::Get().PersistentScene());
    EXPECT_EQ(AudioManager::Instance(), m);

    // An ordinary object as the counterpart: its reference must turn empty after the load, which
    // proves that the old scene really went.
    Engine::Ref<Engine::SceneObject> level = Engine::SceneObject::Create("Level");
    // Any scene name gets a builder that adds nothing and returns true, so the load needs no
    // content.
    World::Get().SetSceneBuilder(
        [](const std::string&) -> World::Builder { return [](Engine::Scene&) { return true; }; });
    Frames();
    const double before = m->musicSource->time();
    // The Ref tests false once its target is destroyed, so it is asserted before the raw pointer
    // is used again.
    const Engine::Ref<AudioManager> survivor = m;
    World::Get().LoadScene("Next");
    Frames(3);
    ASSERT_EQ(World::Get().ActiveScene().name(), "Next");
    EXPECT_FALSE(level);
    ASSERT_TRUE(survivor);
    EXPECT_EQ(AudioManager::Instance(), m);
    EXPECT_NEAR(m->musicSource->time(), before + 3 / 60.0, 1e-5);  // the music went on
}

TEST_F(AudioManagerTest, MusicStartsOnceAndKeepsLoopingUntilTheLoopFlagChanges) {
    AudioManager* m = Wired();
    ASSERT_NE(m, nullptr);
    AudioSource& music = *m->musicSource;
    Frames();
    EXPECT_TRUE(music.isPlaying());
    EXPECT_TRUE(music.loop());
    EXPECT_EQ(music.clip(), m->dicAudio.at(Audio::Music));
    // The content asks for 0.8, so reading 0.5 shows that the manager sets the music volume
    // itself.
    EXPECT_FLOAT_EQ(music.volume(), 0.5f);

    // The frame that started the music added no time to it, so 1 + 30 frames put it at 30 / 60 =
    // 0.5 s.
    Frames(30);  // every frame asks for the music again: it must not restart
    EXPECT_NEAR(music.time(), 0.5, 1e-5);
    m->PlayMusic(Audio::Music, true);
    EXPECT_NEAR(music.time(), 0.5, 1e-5);

    // The same clip with another loop flag counts as a new request and starts from zero, unlike
    // the identical request above.
    m->PlayMusic(Audio::Music, false);
    EXPECT_TRUE(music.isPlaying());
    EXPECT_FALSE(music.loop());
    EXPECT_EQ(music.time(), 0.0);

    Frames();  // the frame's own call brings the loop back, from the beginning
    EXPECT_TRUE(music.loop());
    EXPECT_NEAR(music.time(), 0.0, 1e-9);

    // 1500 frames are 25 s, so the clip wraps once and stands at about 25 - 21.3 = 3.7 s. The
    // exact length comes from the clip.
    Frames(1500);  // 25 s: past the end of the 21.3 s clip
    EXPECT_TRUE(music.isPlaying());
    EXPECT_NEAR(music.time(), 1500 / 60.0 - music.clip()->Length(), 1e-3);
}

TEST_F(AudioManagerTest, EnableMusicLastsUntilTheNextFrame) {
    AudioManager* m = Wired();
    ASSERT_NE(m, nullptr);
    Frames();
    // The volume goes up to 1 at once, but the manager's work in the next frame puts 0.5 back.
    m->EnableMusic();
    EXPECT_FLOAT_EQ(m->musicSource->volume(), 1.0f);
    Frames();
    EXPECT_FLOAT_EQ(m->musicSource->volume(), 0.5f);
}

TEST_F(AudioManagerTest, OneShotsOverlapOnTheEffectsChannel) {
    AudioManager* m = Wired();
    ASSERT_NE(m, nullptr);
    AudioSource& sound = *m->soundSource;
    Frames();
    m->PlaySound(Audio::Bomb);
    m->PlaySound(Audio::Bomb);
    // The started count only grows, while the playing count falls as clips end; that is why the
    // latter is back at zero after the 120 frames below.
    EXPECT_EQ(sound.oneShotsStarted(), 2);
    EXPECT_EQ(sound.oneShotsPlaying(), 2);
    m->PlaySound(Audio::Pin, 0.25f);
    m->PlaySound(Audio::Pin, 1);
    EXPECT_EQ(sound.oneShotsPlaying(), 4);
    EXPECT_FALSE(sound.isPlaying());  // one-shots leave the channel's own clip alone
    Frames(120);                      // 2 s: longer than both clips
    EXPECT_EQ(sound.oneShotsPlaying(), 0);
    EXPECT_EQ(m->musicSource->oneShotsStarted(), 0);
}

TEST_F(AudioManagerTest, LoopingEffectRunsUntilStopSound) {
    AudioManager* m = Wired();
    ASSERT_NE(m, nullptr);
    AudioSource& sound = *m->soundSource;
    Frames();
    // A looping effect takes the channel's own clip slot. The Pin after it is a one-shot, so
    // Sawing must still be the channel's clip.
    m->PlaySound(Audio::Sawing, AudioManager::Loop::On);
    m->PlaySound(Audio::Pin);
    EXPECT_EQ(sound.clip(), m->dicAudio.at(Audio::Sawing));
    EXPECT_TRUE(sound.loop());
    Frames(150);  // 2.5 s of a 1 s clip
    EXPECT_TRUE(sound.isPlaying());
    // The earlier Pin has ended during the 2.5 s, so a fresh one-shot is needed for StopSound to
    // have both kinds of sound to silence.
    m->PlaySound(Audio::Bomb);

    m->StopSound();
    EXPECT_FALSE(sound.isPlaying());
    EXPECT_EQ(sound.oneShotsPlaying(), 0);
    // One more frame shows that the manager's per-frame request revives the music only, not the
    // stopped effect.
    Frames();
    EXPECT_FALSE(sound.isPlaying());
    EXPECT_TRUE(m->musicSource->isPlaying());  // the music is another channel

    m->PlaySound(Audio::Sawing, AudioManager::Loop::Off);  // once: ends by itself
    EXPECT_TRUE(sound.isPlaying());
    // 70 frames are about 1.17 s, just past the 1 s clip.
    Frames(70);
    EXPECT_FALSE(sound.isPlaying());
}

TEST_F(AudioManagerTest, PauseHoldsAllOutputUntilResume) {
    AudioManager* m = Wired();
    ASSERT_NE(m, nullptr);
    Frames(10);
    const double at = m->musicSource->time();
    m->PauseAudio();
    // Frames keep running during the pause, and the manager keeps asking for its music, yet the
    // position must not move.
    Frames(10);
    EXPECT_TRUE(Engine::AudioSystem::Main().IsPaused());
    EXPECT_NEAR(m->musicSource->time(), at, 1e-9);
    m->ResumeAudio();
    Frames(10);
    // Playback goes on from the held position: ten frames add 10 / 60 s, and the paused ones add
    // nothing.
    EXPECT_NEAR(m->musicSource->time(), at + 10 / 60.0, 1e-5);
}

TEST_F(AudioManagerTest, RandomHitPlateAudioIsUniformOverTheThreeHits) {
    // A fixed seed makes the counts the same on each run. Of 3000 draws each hit expects 1000 with
    // a standard deviation of about 26, so the limits of 900 and 1100 leave nearly four deviations
    // either way.
    Engine::Random::Seed(2024);
    std::map<Audio, int> counts;
    for (int i = 0; i < 3000; ++i) {
        ++counts[AudioManager::RandomHitPlateAudio()];
    }
    // Checked before the loop, because indexing the map there would insert a missing hit with a
    // count of zero.
    ASSERT_EQ(counts.size(), 3u);
    for (Audio hit : AudioManager::hitAudios) {
        EXPECT_GT(counts[hit], 900) << static_cast<int>(hit);
        EXPECT_LT(counts[hit], 1100) << static_cast<int>(hit);
    }
}

TEST_F(AudioManagerTest, SecondManagerLoadsItsTableThenGoesAtTheEndOfTheFrame) {
    AudioManager* first = Wired();
    ASSERT_NE(first, nullptr);
    Frames();
    Engine::Ref<Engine::SceneObject> other = Engine::SceneObject::Create("Other");
    // The table is filled and the component marked for destruction by the time AddComponent
    // returns. It stays readable until the frame ends, so its state is checked before the next
    // Frames call.
    Engine::Ref<AudioManager> second = other->AddComponent<AudioManager>();
    EXPECT_EQ(second->dicAudio.size(), 20u);
    EXPECT_TRUE(second->IsDestroyPending());
    EXPECT_EQ(AudioManager::Instance(), first);

    Frames();
    EXPECT_FALSE(second);
    ASSERT_TRUE(other);                                        // only the component goes
    EXPECT_TRUE(other->GetComponents<AudioSource>().empty());  // it never played
    first->PlaySound(Audio::Pin);
    EXPECT_EQ(first->soundSource->oneShotsStarted(), 1);
    // Two frames have run and the first only started the music, so 1 / 60 s means the second
    // manager did not restart it.
    EXPECT_NEAR(first->musicSource->time(), 1 / 60.0, 1e-5);
    EXPECT_EQ(AudioManager::Instance(), first);
}

TEST_F(AudioManagerTest, ManagerMadeOnDemandPlaysThroughChannelsOfItsOwn) {
    // The capture must exist before Instance is called, since the message is logged while the
    // manager is being made.
    LogCapture log;
    AudioManager* m = AudioManager::Instance();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(log.Contains("Torvik.AudioManageris nothing"));
    EXPECT_EQ(m->name(), "Torvik.AudioManager");
    EXPECT_EQ(m->dicAudio.size(), 20u);

    // No frame has run yet: the sound channel is made by the first PlaySound, on the manager's own
    // object. The music channel follows with the first frame's music request.
    m->PlaySound(Audio::Pin);
    ASSERT_TRUE(m->soundSource);
    EXPECT_EQ(&m->soundSource->sceneObject(), &m->sceneObject());
    EXPECT_EQ(m->soundSource->oneShotsStarted(), 1);
    EXPECT_TRUE(log.Contains("AudioManager: no sound channel set; using one of its own"));

    Frames();
    ASSERT_TRUE(m->musicSource);
    EXPECT_TRUE(m->musicSource->isPlaying());
    EXPECT_NE(m->musicSource.Get(), m->soundSource.Get());
    Frames(5);
    EXPECT_EQ(m->sceneObject().GetComponents<AudioSource>().size(), 2u);  // made once each
}

TEST_F(AudioManagerTest, Button2FindsNoClip) {
    AudioManager* m = Wired();
    ASSERT_NE(m, nullptr);
    // Lets the music start, so that the refused PlayMusic below has a playing clip it could
    // wrongly replace.
    Frames();
    LogCapture log;
    m->PlaySound(Audio::Button2);
    m->PlaySound(Audio::Button2, AudioManager::Loop::On);
    m->PlayMusic(Audio::Button2, true);
    int errors = 0;
    for (const LogCapture::Line& line : log.Lines()) {
        // The comparison adds 0 or 1, so only lines matching in both level and text count. Three
        // calls, one for each way of playing, give three errors.
        errors += line.level == Engine::LogLevel::Error &&
                  line.text == "AudioManager: no clip for sound 16";
    }
    EXPECT_EQ(errors, 3);
    EXPECT_EQ(m->soundSource->oneShotsStarted(), 0);
    EXPECT_FALSE(m->soundSource->isPlaying());
    // A request without a clip leaves the music channel as it was, still playing its earlier clip.
    EXPECT_EQ(m->musicSource->clip(), m->dicAudio.at(Audio::Music));
    EXPECT_TRUE(m->musicSource->isPlaying());
}

}  // namespace
