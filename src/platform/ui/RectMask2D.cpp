#include "platform/ui/RectMask2D.h"

ENGINE_REGISTER_COMPONENT(Engine::RectMask2D)
