#pragma once
// Every case starts from an empty world on the process-wide audio system, silent, so channel
// state is timed by the frames the case runs.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "core/GameModules.h"
#include "platform/Engine.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/ContentLoader.h"
#include "platform/engine/World.h"

namespace AudioTest {

class WorldFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!Engine::AudioSystem::HasMain()) {
            Engine::AudioSystem::CreateMain({.silent = true});
        }
    }
    void SetUp() override {
        Engine::Start(Torvik::kGameModules);
        Engine::Reset();
    }

    static void Frames(int count = 1) { Engine::World::Get().RunFrames(count, 1.0 / 60.0); }

    static Engine::SceneObject* Build(const std::string& entry) {
        return Engine::ContentLoader::InstantiateJson(nlohmann::json::parse(entry), "test entry",
                                                      nullptr, nullptr);
    }
};

}  // namespace AudioTest
