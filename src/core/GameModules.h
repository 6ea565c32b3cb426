#pragma once
// The game's modules, each with one function registering its components (in its folder's
// Register...Components.cpp). Every start of the game passes them to Engine::Start.
#include "platform/Engine.h"

namespace Torvik {

void RegisterCoreComponents();
void RegisterPuzzleComponents();
void RegisterUIComponents();
void RegisterNetComponents();
void RegisterRewardsComponents();
void RegisterAdsComponents();
void RegisterHostComponents();

inline constexpr Engine::RegisterComponents kGameModules[] = {
    RegisterCoreComponents, RegisterPuzzleComponents,  RegisterUIComponents,
    RegisterNetComponents,  RegisterRewardsComponents, RegisterAdsComponents,
    RegisterHostComponents,
};

}  // namespace Torvik
