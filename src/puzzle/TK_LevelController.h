#pragma once
// Loads level number N (from 1) of the levels the content holds: the entries of the level list
// whose template "ScrewNewLevelPrefab/Level " + key exists, in list order. A number past the end
// wraps round, (N - 1) mod count. The new level is made before the old one goes, so a level that
// cannot be loaded leaves the one being played as it is; the old one leaves play at once (no
// contact, trigger or drop check of it meets the new level) and is destroyed at the end of the
// frame.
#include <string>
#include <vector>

#include "core/DataLevel.h"
#include "platform/engine/SceneObject.h"
#include "puzzle/LevelController.h"

namespace Torvik {

class TK_LevelController : public LevelController {
public:
    static constexpr const char* levelPathPrefix = "ScrewNewLevelPrefab/Level ";

    // The entries of the level list whose template the content holds, in list order.
    static std::vector<DataLevel> ExistingLevels();

    void LoadLevel(int level) override { TryLoadLevel(level); }
    // False, with a log line, when the level cannot be loaded; the level in play then stays.
    bool TryLoadLevel(int level);
    // The level instance leaves play now and goes at the end of the frame.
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
