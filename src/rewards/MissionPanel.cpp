/*
 * Requests the mission list and rebuilds its rows from the reply. OnCreate subscribes, OnStart
 * sends the request, and Show parses the reply text, stores the list and creates a row per mission
 * through InitMissionItem. A reply that cannot be read leaves the stored list and the rows
 * untouched.
 */
#include "rewards/MissionPanel.h"

#include "core/EventConst.h"
#include "core/MsgSystem.h"
#include "net/UserData.h"
#include "net/WebSocketHelper.h"
#include "net/wire/WireRequests.h"
#include "platform/engine/ContentLoader.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/log/Log.h"
#include "platform/ui/Button.h"
#include "rewards/ItemMission.h"
#include "rewards/RewardsText.h"

namespace Torvik {

namespace {
// The message code as decimal text; subscribing and unsubscribing must use the same key.
const std::string kMissionKey = std::to_string(EventConst::GETMISSIONLIST);
}

void MissionPanel::OnCreate() {
    // At activation, not at the first OnStart: the mission button's own request may be answered
    // before the frame's queued starts run.
    MsgSystem::AddListener(kMissionKey, MSG_LISTENER(this, &MissionPanel::Show));
}

void MissionPanel::OnStart() {
    if (Engine::Transform* close = transform().Find("Btn_Close")) {
        if (auto* button = close->sceneObject().GetComponent<Engine::Button>()) {
            button->onClick.AddListener(this, &MissionPanel::Close);
        }
    }
    // The listener was added in OnCreate, so the answer to this request finds it in place.
    if (WebSocketHelper* link = WebSocketHelper::Instance()) {
        link->SendStringMessageToWebSocket(
            EventConst::GETMISSIONLIST, Wire::WriteRecord(UserIdRequestData{UserData::id.Value()}),
            "");
    }
}

void MissionPanel::OnDestroyed() {
    MsgSystem::RemoveListener(kMissionKey, MSG_LISTENER(this, &MissionPanel::Show));
}

void MissionPanel::Show(const std::string& json) {
    std::optional<Wire::Json> reply = RewardsText::ParseReply(json, "Mission list");
    if (!reply) {
        return;
    }
    Engine::Log::Info("get cash array:" + RewardsText::DataText(*reply));
    auto it = reply->find("data");
    // Read into a local first, so that a failed read returns before listData or the rows are
    // changed. An empty list is a valid reply and clears the rows.
    std::vector<ItemMissionData> list;
    if (it == reply->end() || !Wire::ReadValue(*it, list)) {
        return;
    }
    listData = std::move(list);
    // Each reply is the whole list: it replaces the rows of the one before (the menu's button
    // and the panel itself both ask).
    if (Engine::Transform* rows = posItemMission.Get()) {
        // Child 0 is removed until none is left, which needs the immediate form: with a deferred
        // destroy the count would not drop and the loop would not end.
        while (rows->childCount() > 0) {
            Engine::World::DestroyImmediate(&rows->GetChild(0)->sceneObject());
        }
    }
    for (const ItemMissionData& mission : listData) {
        InitMissionItem(mission);
    }
}

void MissionPanel::InitMissionItem(const ItemMissionData& data) {
    Engine::Log::Info("InitMissionItem: {0}", data.mMissionIndex);
    // Without a container the row goes directly under the panel.
    Engine::Transform* parent = posItemMission.Get() ? posItemMission.Get() : &transform();
    Engine::SceneObject* row = Engine::ContentLoader::Instantiate(kItemTemplate, parent);
    if (!row) {
        return;
    }
    if (auto* item = row->GetComponent<ItemMission>()) {
        item->InitMissionData(data.mMissionDes, data.mReward, data.isFinsh, data.mMissionIndex);
    }
}

void MissionPanel::Close() {
    if (sceneObject().activeSelf()) {
        sceneObject().SetActive(false);
    }
}

}  // namespace Torvik
