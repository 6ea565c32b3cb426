#pragma once
// The mission list. When it first becomes active it asks for the player's missions (1400 with
// "userId"); every 1400 reply then shows its list in place of the rows before. Closing only
// hides it, so it keeps listening.
#include <string>
#include <vector>

#include "net/wire/ItemMissionData.h"
#include "platform/engine/SceneObject.h"

namespace Torvik {

class MissionPanel : public Engine::Component {
public:
    static constexpr const char* kItemTemplate = "Prefabs/ItemMission";

    Engine::Ref<Engine::Transform> posItemMission;
    std::vector<ItemMissionData> listData;

    void OnCreate() override;
    void OnStart() override;
    void OnDestroyed() override;

    // The 1400 reply, as its whole text.
    void Show(const std::string& json);
    void InitMissionItem(const ItemMissionData& data);
    void Close();

    template <class F>
    static void DescribeFields(F& f) {
        f("posItemMission", &MissionPanel::posItemMission);
    }
};

}  // namespace Torvik
