/*
 * Names a panel by its registered type, or else by its demangled class name after the last dot,
 * and leaves closing to PanelManager.
 */
#include "platform/ui/UIPanel.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/ui/PanelManager.h"

namespace Engine {

std::string UIPanel::PanelName() const {
    if (Type()) {
        return Type()->name;
    }
    const std::string full = ComponentRegistry::DemangledName(typeid(*this));
    const auto dot = full.rfind('.');
    return dot == std::string::npos ? full : full.substr(dot + 1);
}

void UIPanel::CloseThisPanel() {
    PanelManager::Close(*this);
}

}  // namespace Engine
