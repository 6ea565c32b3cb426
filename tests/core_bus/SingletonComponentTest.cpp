/*
 * Tests the base class that keeps a component type down to one instance. Instance() returns the
 * remembered component, or else searches the active objects, or else makes a new object, and only
 * this last step logs a message. Sound, a small derived class, records whether it was accepted and
 * how often it was updated, and the tests count the logged messages to tell finding from making.
 * The remembered instance is static, so the fixture resets it besides the engine, and removals are
 * carried out when Frame() runs.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/GameCtrl.h"
#include "core/GameModules.h"
#include "core/SingletonComponent.h"
#include "platform/Engine.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/log/Log.h"

namespace Torvik::BusTest {

// Keeps the rule in its own creation step, as derived classes must.
class Sound : public SingletonComponent<Sound> {
public:
    // Stays false in a second copy, which is then removed at the end of the frame.
    bool accepted = false;
    int updates = 0;
    void OnCreate() override { accepted = CheckInstance(); }
    void OnUpdate() override { ++updates; }
};

class Marker : public Engine::Component {};

}  // namespace Torvik::BusTest

namespace {

using namespace Torvik;
using BusTest::Marker;
using BusTest::Sound;
using Engine::SceneObject;
using Engine::World;

const char* const kSoundName = "Torvik.BusTest.Sound";
// The logged text has no space between the type name and "is", so none is expected here.
const std::string kNothing = std::string(kSoundName) + "is nothing";

class Singleton : public ::testing::Test {
protected:
    Engine::LogCapture log;
    void SetUp() override {
        Engine::Start({Torvik::RegisterCoreComponents});
        Engine::Reset();
        Sound::Reset();
        // Comes last, so that messages logged during start-up do not count in the tests.
        log.Clear();
    }
    static void Frame() { World::Get().Frame(1.0 / 60); }
};

TEST_F(Singleton, FindsTheActiveComponentWithoutLogging) {
    SceneObject::Create("Inactive")->SetActive(false);
    auto* placed = SceneObject::Create("Audio")->AddComponent<Sound>();
    EXPECT_TRUE(placed->accepted);
    EXPECT_TRUE(Sound::Exists());

    // Reset forgets the instance but leaves the component in place, so Instance() finds it by
    // searching and logs nothing.
    Sound::Reset();
    EXPECT_FALSE(Sound::Exists());
    EXPECT_EQ(Sound::Instance(), placed);
    EXPECT_EQ(log.Count(kNothing), 0);
}

TEST_F(Singleton, CreatesANamedObjectWhenThereIsNone) {
    Sound* made = Sound::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->accepted);  // its own check found itself, not a second object
    EXPECT_EQ(log.Count(kNothing), 1);
    EXPECT_EQ(made->sceneObject().name(), kSoundName);
    EXPECT_EQ(World::FindByName(kSoundName), &made->sceneObject());
    EXPECT_EQ(World::FindAllOfType<Sound>().size(), 1u);

    EXPECT_EQ(Sound::Instance(), made);
    Frame();
    EXPECT_EQ(Sound::Instance(), made);
    EXPECT_EQ(log.Count(kNothing), 1);
    EXPECT_EQ(made->updates, 1);
}

TEST_F(Singleton, ASecondCopyRemovesOnlyItsOwnComponentAtTheEndOfTheFrame) {
    Sound* first = Sound::Instance();
    SceneObject* other = SceneObject::Create("Other");
    other->AddComponent<Marker>();
    // The first instance already holds the place, so this copy's own check in OnCreate refuses it.
    auto* second = other->AddComponent<Sound>();
    EXPECT_FALSE(second->accepted);
    EXPECT_TRUE(second->IsAlive());  // removal waits for the end of the frame

    Frame();
    EXPECT_TRUE(other->IsAlive());
    EXPECT_NE(other->GetComponent<Marker>(), nullptr);
    EXPECT_EQ(other->GetComponent<Sound>(), nullptr);
    EXPECT_EQ(Sound::Instance(), first);
    Frame();
    // Two frames have run and the first instance was updated in both: the refused copy did not
    // disturb it.
    EXPECT_EQ(first->updates, 2);
}

TEST_F(Singleton, ADestroyedInstanceCountsAsNone) {
    Sound* first = Sound::Instance();
    World::Destroy(&first->sceneObject());
    Frame();
    // No Reset was needed: a remembered component that has been destroyed no longer counts.
    EXPECT_FALSE(Sound::Exists());

    log.Clear();
    Sound* next = Sound::Instance();
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->IsAlive());
    EXPECT_EQ(log.Count(kNothing), 1);
}

TEST_F(Singleton, ResetMakesTheNextInstanceSearchAgain) {
    Sound* first = Sound::Instance();
    Sound::Reset();
    EXPECT_EQ(Sound::Instance(), first);  // found again, not made again
    EXPECT_EQ(log.Count(kNothing), 1);

    // Once the first is switched off, the search finds none and a new one is made.
    first->sceneObject().SetActive(false);
    Sound::Reset();
    Sound* next = Sound::Instance();
    EXPECT_NE(next, first);
    // One message from making the first instance and one from making this one.
    EXPECT_EQ(log.Count(kNothing), 2);
}

TEST_F(Singleton, GameCtrlIsARegisteredSingleInstance) {
    const Engine::ComponentType* type = Engine::ComponentRegistry::Find("GameCtrl");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->fullName, "Torvik.GameCtrl");

    // The fixture resets only Sound, so a GameCtrl remembered from before is forgotten here.
    GameCtrl::Reset();
    GameCtrl* ctrl = GameCtrl::Instance();
    EXPECT_EQ(log.Count("Torvik.GameCtrlis nothing"), 1);
    SceneObject::Create("Copy")->AddComponent<GameCtrl>();
    Frame();
    EXPECT_EQ(World::FindAllOfType<GameCtrl>(), std::vector<GameCtrl*>{ctrl});
}

}  // namespace
