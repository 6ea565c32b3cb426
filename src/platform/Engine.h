#pragma once
// The engine's start and reset, for the app, the tools, the benchmarks and every test fixture.
//
// Start registers the engine's components and those of the given modules (each module of the
// game has one function that registers its own), binds every system's frame hook in the order
// of SystemHook (World.h), once per process, and (each time) installs the content's scene loader.
// Reset empties the world and resets every system, in the same order.
#include <initializer_list>
#include <span>
#include <string>

namespace Engine {

using RegisterComponents = void (*)();

void Start(std::span<const RegisterComponents> modules = {});
void Start(std::initializer_list<RegisterComponents> modules);
void Reset(std::string sceneName = "Untitled");

// The engine's own modules (Start calls them).
void RegisterRenderComponents();   // sprites, lines, particles, animations, cameras
void RegisterPhysicsComponents();  // bodies, colliders, joints
void RegisterAudioComponents();    // audio sources
void RegisterUIComponents();       // canvas, rectangles, graphics, controls
void RegisterAdComponents();       // the test ad view

}  // namespace Engine
