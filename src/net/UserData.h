#pragma once
// The logged-in player, filled by the login reply and read by every screen after it. Each field
// is observable, so a screen follows a value instead of polling it. Text fields read none
// (std::nullopt) until a login reply sets them. Main thread only; never cleared.
//
//   auto token = UserData::balance.AddListener([this](float b) { RefreshBalance(b); });
//   UserData::balance.RemoveListener(token);
#include <cstdint>
#include <optional>
#include <string>

#include "core/ObservableValue.h"

namespace Torvik {

struct UserJsonData;

class UserData {
public:
    using Text = std::optional<std::string>;

    static inline ObservableValue<Text> accountState;
    static inline ObservableValue<int32_t> activateFlag;
    static inline ObservableValue<Text> avatar;
    static inline ObservableValue<float> balance;
    static inline ObservableValue<int64_t> id;
    static inline ObservableValue<Text> invitationCode;
    static inline ObservableValue<int32_t> isDeleted;
    static inline ObservableValue<Text> loginName;
    static inline ObservableValue<Text> loginState;
    static inline ObservableValue<Text> nickname;
    static inline ObservableValue<int32_t> parentId;
    static inline ObservableValue<Text> password;  // never set: no password is kept here
    static inline ObservableValue<int32_t> loginType;
    static inline ObservableValue<Text> proxyFlag;  // never set
    static inline ObservableValue<Text> sex;
    static inline ObservableValue<Text> unionid;

    // Copies a login reply's record field by field (not the password, not proxyFlag); each
    // changed field notifies its listeners as it is set.
    static void CopyFrom(const UserJsonData& record);
    // Back to the record of a fresh start: every field empty, no listeners (tests; a log-out).
    static void Clear();
    // One line of the stored values for the log; never shows a password.
    static std::string Describe();
    // A text field's value, empty for none.
    static std::string TextOf(const ObservableValue<Text>& field) {
        return field.Value().value_or(std::string());
    }
};

}  // namespace Torvik
