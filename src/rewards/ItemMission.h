#pragma once
// One row of the mission list: description, reward and the claim button, which shows once the
// mission is finished. Claiming changes nothing.
#include <cstdint>
#include <memory>
#include <string>

#include "core/ObservableValue.h"
#include "net/wire/ItemMissionData.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/Text.h"

namespace Torvik {

class ItemMission : public Engine::Component {
public:
    Engine::Ref<Engine::SceneObject> mBtn_Get;
    Engine::Ref<Engine::SceneObject> mBtn_UnGet;
    Engine::Ref<Engine::Text> mMissionDes;
    Engine::Ref<Engine::Text> mReward;
    // The row's mission; setting another record redraws the row.
    ObservableValue<std::shared_ptr<ItemMissionData>> data;

    void OnStart() override;
    void OnDestroyed() override;

    void InitMissionData(const std::string& mMissionDes, const std::string& mReward, bool isFinsh,
                         int mMissionIndex);
    void Show(const std::shared_ptr<ItemMissionData>& mission);
    // The claim button: reads the row's mission and does nothing else.
    void OnClickGet();

    template <class F>
    static void DescribeFields(F& f) {
        f("mBtn_Get", &ItemMission::mBtn_Get)("mBtn_UnGet", &ItemMission::mBtn_UnGet)(
            "mMissionDes", &ItemMission::mMissionDes)("mReward", &ItemMission::mReward);
    }

private:
    ObservableValue<std::shared_ptr<ItemMissionData>>::Token dataListener = 0;
};

}  // namespace Torvik
