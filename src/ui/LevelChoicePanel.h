#pragma once
// The level choice: one LevelChoiceitem per level the content holds, made from the item template
// under pos_itemRoot on the first Show and refreshed (locks, numbers) on every later one.
#include "platform/engine/SceneObject.h"
#include "platform/engine/TemplateRef.h"
#include "platform/ui/Button.h"

namespace Torvik {

class LevelChoicePanel : public Engine::Component {
public:
    Engine::TemplateRef obj_LevelChoiceitem;  // "Prefabs/LevelChoiceitem"
    Engine::Ref<Engine::SceneObject> obj_TK_GameplayMenu;
    Engine::Ref<Engine::SceneObject> obj_TorvikManager;
    Engine::Ref<Engine::Transform> pos_itemRoot;
    Engine::Ref<Engine::Button> obj_Btn_BackMenu;
    Engine::Ref<Engine::SceneObject> obj_MainPanel;

    void Show();

    void OnStart() override;

    template <class F>
    static void DescribeFields(F& f) {
        f("obj_LevelChoiceitem", &LevelChoicePanel::obj_LevelChoiceitem)(
            "obj_TK_GameplayMenu", &LevelChoicePanel::obj_TK_GameplayMenu)(
            "obj_TorvikManager", &LevelChoicePanel::obj_TorvikManager)(
            "pos_itemRoot", &LevelChoicePanel::pos_itemRoot)("obj_Btn_BackMenu",
                                                             &LevelChoicePanel::obj_Btn_BackMenu)(
            "obj_MainPanel", &LevelChoicePanel::obj_MainPanel);
    }

private:
    void BackToMenu();
};

}  // namespace Torvik
