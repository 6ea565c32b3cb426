#pragma once
#include <string>

#include "net/wire/UserJsonData.h"
#include "net/wire/WireJson.h"

namespace Torvik {

// The data of a successful login reply: the user's record, then the token a dropped link resumes
// the session with.
struct LoginReplyData {
    UserJsonData user;
    std::string sessionToken;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        UserJsonData::Fields(self.user, v);
        v("sessionToken", self.sessionToken);
    }
};

}  // namespace Torvik
