#pragma once
// Loads level number N (from 1) of the level list: the template
// "ScrewNewLevelPrefab/Level " + key, instantiated under this object in place of the level before.
// A number past the end of the list wraps round, (N - 1) mod count. A level that cannot be loaded
// is logged and the level being played stays as it is.
#include <string>

#include "core/DataLevel.h"
#include "platform/engine/SceneObject.h"
#include "puzzle/LevelController.h"

namespace Torvik {

class TK_LevelController : public LevelController {
public:
    static constexpr const char* levelPathPrefix = "ScrewNewLevelPrefab/Level ";

    void LoadLevel(int level) override;
    // The level instance goes at the end of the frame.
    void CloseLevel() override;
    void NextLevel() override {}

    Engine::SceneObject* CurrentLevel() const { return currentLevel.Get(); }
    const DataLevel& CurrentDataLevel() const { return dataLevel; }

protected:
    Engine::Ref<Engine::SceneObject> currentLevel;

private:
    int GetLevel(int level) const { return level; }
    DataLevel dataLevel;
};

}  // namespace Torvik
