#pragma once
// A check box: a click flips isOn; the `graphic` (the check mark) shows only while it is on.
#include "platform/ui/Selectable.h"
#include "platform/ui/UIEvent.h"

namespace Engine {

class Toggle : public Selectable, public IPointerClickHandler {
public:
    bool isOn = false;
    Ref<Graphic> graphic;

    UIEvent<bool> onValueChanged;

    // Sets the state; listeners run only when it changes and `notify` is set.
    void SetIsOn(bool on, bool notify = true);
    void OnPointerClick(const PointerEventData& event) override;
    void OnCreate() override;

    template <class F>
    static void DescribeFields(F& f) {
        Selectable::DescribeFields(f);
        f("isOn", &Toggle::isOn)("graphic", &Toggle::graphic);
    }

private:
    void ShowState();
};

}  // namespace Engine
