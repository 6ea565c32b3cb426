#pragma once
// The tablet check of a grid list; it keeps its grid reference and changes nothing.
#include "platform/engine/Component.h"
#include "platform/ui/GridLayoutGroup.h"

namespace Torvik {

class ContentIpadCheck : public Engine::Component {
public:
    Engine::Ref<Engine::GridLayoutGroup> gridLayoutGroup;

    void OnCreate() override {}

    template <class F>
    static void DescribeFields(F& f) {
        f("gridLayoutGroup", &ContentIpadCheck::gridLayoutGroup);
    }
};

}  // namespace Torvik
