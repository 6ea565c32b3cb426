#pragma once
// One entry of the level choice: the level number, or a lock while the level is locked. An
// unlocked entry's button starts its level.
#include <cstdint>

#include "platform/engine/SceneObject.h"
#include "platform/ui/Text.h"

namespace Torvik {

class LevelChoiceitem : public Engine::Component {
public:
    Engine::Ref<Engine::Text> m_LevelLabel;
    Engine::Ref<Engine::SceneObject> m_Objlocked;
    int32_t m_Level = 0;  // one-based
    Engine::Ref<Engine::SceneObject> obj_LevelChoicePanel;
    Engine::Ref<Engine::SceneObject> obj_TK_GameplayMenu;
    Engine::Ref<Engine::SceneObject> obj_TorvikManager;

    // Level `num` (one-based) is locked while the highest unlocked index is below num - 1.
    void Show(int num, Engine::SceneObject* levelChoicePanel, Engine::SceneObject* gameplayMenu,
              Engine::SceneObject* torvikManager);
    void OnClickStart(int num);

    template <class F>
    static void DescribeFields(F& f) {
        f("m_LevelLabel", &LevelChoiceitem::m_LevelLabel)(
            "m_Objlocked", &LevelChoiceitem::m_Objlocked)("m_Level", &LevelChoiceitem::m_Level);
    }
};

}  // namespace Torvik
