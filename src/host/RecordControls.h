#pragma once
// The record, stop and share buttons of the gameplay screen. They show only when the host offers
// a game recorder: record while nothing records, stop while a recording runs, share once a
// recording has finished.
#include "platform/engine/Component.h"
#include "platform/ui/Button.h"

namespace Torvik {

class RecordControls : public Engine::Component {
public:
    Engine::Ref<Engine::Button> btnRecord;
    Engine::Ref<Engine::Button> btnStop;
    Engine::Ref<Engine::Button> btnShare;

    void OnStart() override;
    void OnUpdate() override;

    template <class F>
    static void DescribeFields(F& f) {
        f("btnRecord", &RecordControls::btnRecord)("btnStop", &RecordControls::btnStop)(
            "btnShare", &RecordControls::btnShare);
    }
};

}  // namespace Torvik
