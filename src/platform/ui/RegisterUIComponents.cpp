/*
 * Makes the UI component types known to the engine's ComponentRegistry in a single call.
 */
#include "platform/Engine.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/SafeArea.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UIRect.h"

namespace Engine {

// A new UI component belongs in this list, with its header included above, because the template
// needs the complete type.
void RegisterUIComponents() {
    ComponentRegistry::Register<Button, Canvas, GridLayoutGroup, Image, InputField, RectMask2D,
                                SafeArea, ScrollRect, Slider, Text, Toggle, UIRect>();
}

}  // namespace Engine
