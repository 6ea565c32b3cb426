/*
 * Binds one mission record to a row of widgets. OnStart looks the widgets up by child name and
 * listens to the observable record; InitMissionData fills that record and makes sure the row is
 * drawn once, either through the listener or by calling Show itself. Show is the one place that
 * writes to the widgets, and it skips those that were not found.
 */
#include "rewards/ItemMission.h"

#include "platform/engine/SceneObject.h"
#include "platform/ui/Button.h"
#include "rewards/RewardsText.h"

namespace Torvik {

void ItemMission::OnStart() {
    // Searches at any depth below the row, so the named children may sit inside layout containers.
    auto child = [this](const char* childName) -> Engine::SceneObject* {
        Engine::Transform* t = RewardsText::FindDescendant(transform(), childName);
        return t ? &t->sceneObject() : nullptr;
    };
    if (Engine::SceneObject* get = child("Btn_Get")) {
        mBtn_Get = get;
        if (auto* button = get->GetComponent<Engine::Button>()) {
            button->onClick.AddListener(this, &ItemMission::OnClickGet);
        }
    }
    if (Engine::SceneObject* unget = child("Btn_UnGet")) {
        mBtn_UnGet = unget;
    }
    if (Engine::SceneObject* des = child("MissionDes")) {
        mMissionDes = des->GetComponent<Engine::Text>();
    }
    if (Engine::SceneObject* reward = child("Reward")) {
        mReward = reward->GetComponent<Engine::Text>();
    }
    // The callback holds a Ref and tests it on each call, so it does not rely on the row still
    // being there.
    dataListener = data.AddListener(
        [ref = Engine::Ref<ItemMission>(this)](const std::shared_ptr<ItemMissionData>& mission) {
            if (ItemMission* self = ref.Get()) {
                self->Show(mission);
            }
        });
}

void ItemMission::OnDestroyed() {
    data.RemoveListener(dataListener);
}

void ItemMission::InitMissionData(const std::string& des, const std::string& reward, bool isFinsh,
                                  int mMissionIndex) {
    // An existing record is changed in place, which SetValue never sees, so that case must fall
    // through to Show below. Only a new record is passed to SetValue, and a row that is not
    // listening yet (token 0) is then drawn directly as well.
    std::shared_ptr<ItemMissionData> mission = data.Value();
    if (!mission) {
        mission = std::make_shared<ItemMissionData>();
    }
    mission->mMissionDes = des;
    mission->mReward = reward;
    mission->isFinsh = isFinsh;
    mission->mMissionIndex = mMissionIndex;
    if (mission != data.Value()) {
        data.SetValue(mission);  // a listening row redraws from here
        if (dataListener != 0) {
            return;
        }
    }
    Show(mission);
}

void ItemMission::Show(const std::shared_ptr<ItemMissionData>& mission) {
    if (!mission) {
        return;
    }
    if (Engine::Text* des = mMissionDes.Get()) {
        des->text = mission->mMissionDes;
    }
    if (Engine::Text* reward = mReward.Get()) {
        reward->text = mission->mReward;
    }
    // Only the finished case switches the buttons; an unfinished mission leaves both as they were.
    if (mission->isFinsh) {
        if (Engine::SceneObject* get = mBtn_Get.Get()) {
            get->SetActive(true);
        }
        if (Engine::SceneObject* unget = mBtn_UnGet.Get()) {
            unget->SetActive(false);
        }
    }
}

void ItemMission::OnClickGet() {
    // Claiming has no effect yet: the server grants nothing for a mission.
    [[maybe_unused]] const std::shared_ptr<ItemMissionData>& mission = data.Value();
}

}  // namespace Torvik
