#pragma once
// Pointer input: the primary pointer (mouse button 0 or the first touch). The window feeds
// events as they come; the state a frame sees is settled once, at the start of the frame, so
// "went down this frame" holds for exactly one frame. Tests inject pointer events the same way.
// Positions are screen pixels with the origin at the top left.
//
// The UI looks at the pointer first (BeginFrame, after input settles). When a UI element takes a
// press it consumes the pointer: game code then reads the press as if it never happened, from
// the frame it went down until the frame after it went up, so a tap on a button never reaches
// the puzzle beneath it. The Pointer* queries ignore consumption; they are the UI's view.
#include "platform/engine/Math.h"

namespace Engine {

class Input {
public:
    static bool GetMouseButtonDown(int button = 0);  // went down in this frame
    static bool GetMouseButtonUp(int button = 0);    // went up in this frame
    static bool GetMouseButton(int button = 0);      // held
    static Vec2 mousePosition();
    static int touchCount();

    // The same state whether or not the UI took the pointer.
    static bool PointerWentDown();
    static bool PointerWentUp();
    static bool PointerHeld();
    // Marks the current press as taken by the UI, until it is released.
    static void ConsumePointer();
    static bool IsPointerConsumed();

    // Event feed (window or test). Several events within one frame are all seen by that frame.
    static void PointerDown(Vec2 screen);
    static void PointerUp(Vec2 screen);
    static void PointerMove(Vec2 screen);
    // A complete tap: down now, up in the next frame.
    static void Tap(Vec2 screen);

    // Settles queued events into this frame's state; the engine calls it at the start of a frame.
    static void BeginFrame();
    static void Reset();
};

}  // namespace Engine
