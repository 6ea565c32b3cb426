#pragma once
// A small panel framework. A panel is a component on a UI object, usually the root of a
// template. PanelManager opens it (instantiates the template under a parent, switches it on,
// then Init with the data and Open), shows and hides it, and closes it (Hide, Close,
// ClearReferences; a panel made from a template is then destroyed, one in the scene stays
// hidden).
//
// The virtual steps are the panel's own part of each operation: the framework has switched the
// object on before Init, Open and Show run, and switches it off after Hide ran. Derive a data
// record from PanelData for what a panel is opened with.
#include <memory>
#include <string>

#include "platform/engine/Component.h"

namespace Engine {

struct PanelData {
    virtual ~PanelData() = default;
};

class UIPanel : public Component {
public:
    // The panel's name: its class name unless a panel says otherwise.
    virtual std::string PanelName() const;

    virtual void Init(std::shared_ptr<PanelData> data) { panelData = std::move(data); }
    virtual void Open() {}
    virtual void Show() {}
    virtual void Hide() {}
    virtual void Close() {}
    virtual void ClearReferences() { panelData.reset(); }

    // The close-this-panel operation: what a panel's close button calls.
    void CloseThisPanel();

    // The data held, as T; when none is held (or it is another kind) a new empty T is made
    // and kept.
    template <class T>
    std::shared_ptr<T> GetData() {
        auto typed = std::dynamic_pointer_cast<T>(panelData);
        if (!typed) {
            typed = std::make_shared<T>();
            panelData = typed;
        }
        return typed;
    }
    const std::shared_ptr<PanelData>& data() const { return panelData; }

    bool IsOpen() const { return opened && !closed; }

protected:
    std::shared_ptr<PanelData> panelData;

private:
    friend class PanelManager;
    bool opened = false;
    bool closed = false;
    bool fromTemplate = false;
};

}  // namespace Engine
