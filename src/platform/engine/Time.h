#pragma once
// Frame time of the engine. The frame driver sets these once per frame; game code reads them.
namespace Engine {

class Time {
public:
    static float deltaTime() { return delta; }                  // scaled, seconds
    static float unscaledDeltaTime() { return unscaledDelta; }  // real, seconds
    static double time() { return scaledTime; }                 // scaled time since start
    static double realtimeSinceStartup() { return realTime; }
    static float timeScale() { return scale; }
    static void SetTimeScale(float s) { scale = s < 0 ? 0 : s; }
    static float fixedDeltaTime() { return fixedDelta; }
    static void SetFixedDeltaTime(float dt) { fixedDelta = dt > 0 ? dt : fixedDelta; }
    static int targetFrameRate() { return targetFps; }
    static void SetTargetFrameRate(int fps) { targetFps = fps; }
    static long frameCount() { return frames; }
    // True while the engine runs the physics steps of a frame.
    static bool inFixedStep() { return fixedStepRunning; }

private:
    friend class World;
    static inline float delta = 0;
    static inline float unscaledDelta = 0;
    static inline double scaledTime = 0;
    static inline double realTime = 0;
    static inline float scale = 1;
    static inline float fixedDelta = 1.0f / 60.0f;
    static inline int targetFps = 60;
    static inline long frames = 0;
    static inline bool fixedStepRunning = false;
};

}  // namespace Engine
