#pragma once
// A panel that is not built yet: a card saying so, with a button that closes it. A panel placed
// in the scene is hidden on close; one made from a template (destroyOnClose) is destroyed, so
// opening it again does not pile up copies.
#include "platform/engine/ComponentRegistry.h"
#include "platform/ui/Button.h"

namespace Torvik {

class ComingSoonPanel : public Engine::Component {
public:
    Engine::Ref<Engine::Button> btn_Close;
    bool destroyOnClose = false;

    void Close();

    void OnStart() override;

    template <class F>
    static void DescribeFields(F& f) {
        f("btn_Close", &ComingSoonPanel::btn_Close)("destroyOnClose",
                                                    &ComingSoonPanel::destroyOnClose);
    }
};

}  // namespace Torvik
