#pragma once
// Scene switches for flow tests: a scene the content has loads as the game loads it; one it
// does not have (or one `buildEmpty` picks) starts empty, so a flow can be followed into it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/engine/ContentLoader.h"
#include "platform/engine/World.h"

namespace TestSupport {

// `buildEmpty` hears of every switch, by scene name.
inline void LoadScenesOrEmpty(std::function<bool(const std::string& name)> buildEmpty = nullptr) {
    Engine::World::Get().SetSceneBuilder(
        [buildEmpty = std::move(buildEmpty)](const std::string& name) -> Engine::World::Builder {
            if ((buildEmpty && buildEmpty(name)) || !Engine::ContentLoader::SceneExists(name)) {
                return [](Engine::Scene&) { return true; };
            }
            auto build = Engine::ContentLoader::PrepareScene(name);
            EXPECT_TRUE(build) << build.error;
            return build ? std::move(*build.value) : nullptr;
        });
}

}  // namespace TestSupport
