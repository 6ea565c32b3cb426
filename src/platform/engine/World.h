#pragma once
// The runtime: scenes, the frame loop, lifecycle queues, deferred destruction, routines and
// lookups. One world per process; tests reset it between cases.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SceneObject.h"

namespace Engine {

class Scene {
public:
    const std::string& name() const { return sceneName; }
    const std::vector<std::unique_ptr<SceneObject>>& roots() const { return rootList; }
    bool IsPersistent() const { return persistent; }
    // An object by path from one of the roots ("Canvas/LoginPanel"), active or not; null when a
    // step is missing.
    SceneObject* Find(std::string_view path) const;

private:
    friend class World;
    friend class SceneObject;
    friend class Transform;
    std::string sceneName;
    bool persistent = false;  // holds the objects kept across scene loads
    std::vector<std::unique_ptr<SceneObject>> rootList;
};

// Engine systems hook into the frame by phase.
enum class FramePhase {
    BeginFrame,  // input and network events, before any game callback
    FixedStep,   // after the components' OnFixedStep, once per physics step
    LateUpdate,  // after OnUpdate and routines: tweens, then drawing
    EndFrame,    // after end-of-frame routines, before deferred destruction
};

// Every engine system's frame hook, in the order they run; Engine::Start binds them and a reset
// resets them in this order.
enum class SystemHook {
    // BeginFrame
    Input,        // pointer events queued since the last frame
    Audio,        // sounds age by this frame's delta before any callback starts new ones
    UIPointer,    // a press goes to the topmost UI element, else on to the world
    Network,      // socket events and finished downloads, on the main thread
    HostAnswers,  // the simulated host's answers; the recorder starts its frame
    Ads,          // the ad provider's notices
    // FixedStep
    Physics,  // after the components' OnFixedStep
    // LateUpdate
    Tweens,  // after OnUpdate and routines
    Draw,    // once everything has moved
    // EndFrame
    HostCapture,  // the recorder takes the drawn frame
    Count
};

constexpr FramePhase PhaseOf(SystemHook hook) {
    switch (hook) {
        case SystemHook::Physics:
            return FramePhase::FixedStep;
        case SystemHook::Tweens:
        case SystemHook::Draw:
            return FramePhase::LateUpdate;
        case SystemHook::HostCapture:
            return FramePhase::EndFrame;
        default:
            return FramePhase::BeginFrame;
    }
}

// The AddHook order of a system hook, so other hooks can run just before or after it.
constexpr int HookOrder(SystemHook hook) {
    return static_cast<int>(hook) * 100;
}

class World {
public:
    static World& Get();

    // Destroys every object of every scene (persistent ones too) and all routines, resets every
    // system hook's state, then starts an empty scene named `sceneName`. Engine::Reset calls it.
    void Reset(std::string sceneName = "Untitled");

    // One frame with the given real delta (seconds). Tests drive the loop with a fixed delta.
    void Frame(double realDelta);
    void RunFrames(int count, double realDelta = 1.0 / 60.0);

    // ---- destruction ------------------------------------------------------------------
    // Deferred: takes effect at the end of the frame; the object keeps working until then.
    static void Destroy(Object* object);
    // At once: callbacks run, handles read as none; memory goes at the end of the frame.
    static void DestroyImmediate(Object* object);
    // Moves a root object (or the root of its tree) into the scene kept across loads.
    static void DontDestroyOnLoad(SceneObject* object);

    // ---- lookups ------------------------------------------------------------------------
    // First active object with this name in the loaded scenes (depth first, scene order).
    static SceneObject* FindByName(std::string_view name);
    // First active and enabled component of type T in the loaded scenes.
    template <class T>
    static T* FindFirstOfType() {
        T* found = nullptr;
        Get().VisitActiveComponents([&](Component* c) {
            if (!found) {
                found = dynamic_cast<T*>(c);
            }
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    static std::vector<T*> FindAllOfType() {
        std::vector<T*> out;
        Get().VisitActiveComponents([&](Component* c) {
            if (auto* t = dynamic_cast<T*>(c)) {
                out.push_back(t);
            }
            return true;
        });
        return out;
    }

    // ---- scenes -------------------------------------------------------------------------
    Scene& ActiveScene() { return *scenes.front(); }
    Scene& PersistentScene() { return *persistentScene; }
    // Scene content is built by a loader the content layer installs. Given a scene name it
    // returns a builder, or none (errors logged) when the scene cannot be read: the current
    // scene then stays. The builder fills the new, empty active scene.
    using Builder = std::function<bool(Scene& scene)>;
    using SceneBuilder = std::function<Builder(const std::string& name)>;
    void SetSceneBuilder(SceneBuilder builder) { sceneBuilder = std::move(builder); }
    // Asynchronous: the switch happens at the start of a later frame. `done` runs after it.
    void LoadScene(std::string name, std::function<void(bool ok)> done = nullptr);
    bool IsSceneLoadPending() const { return !pendingScene.empty(); }
    // A hidden part of a scene the loader leaves for later, so the first frame does not wait for
    // it: built when it is first shown, else at the start of the next frame.
    using DeferredBuild = std::function<void(SceneObject& object)>;
    void DeferBuild(SceneObject& object, DeferredBuild build);
    void BuildDeferred(SceneObject& object);  // now, if it is still waiting

    // ---- frame hooks -------------------------------------------------------------------
    using Hook = std::function<void()>;
    // Hooks run in the order of `order` within a phase (see HookOrder); the id removes it again.
    int AddHook(FramePhase phase, int order, Hook hook);
    void RemoveHook(int id);
    // Binds a system's hook (replacing an earlier one) and what drops its state on Reset.
    void SetSystemHook(SystemHook which, Hook run, Hook reset = nullptr);

    // ---- routines (Component::StartRoutine is the usual way in) --------------------------
    RoutineHandle StartRoutine(Component* owner, Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines(Component* owner);
    int RoutineCount() const;

    // Visits active and enabled components in scene order; the visitor returns false to stop.
    void VisitActiveComponents(const std::function<bool(Component*)>& visit) const;
    int ObjectCount() const { return liveObjects; }

    // ---- used by SceneObject and the content loader ------------------------------------
    void RegisterComponent(Component* c);
    void RunCreate(Component* c);
    void NotifyActivated(Component* c);
    void NotifyDeactivated(Component* c);
    // Runs the lifecycle of a tree built in one batch: OnCreate for every component, then
    // activation for the active ones.
    void FinishBatch(const std::vector<SceneObject*>& roots);
    void ObjectCreated() { ++liveObjects; }

private:
    World();
    void FlushStarts();
    void TickRoutines(bool endOfFrame);
    void ProcessDeferredDestroys();
    void DestroyObjectNow(SceneObject* object);
    void DestroyComponentNow(Component* component);
    void ApplyPendingScene();
    void RunDueBuilds();
    void RunHooks(FramePhase phase);
    void CompactComponents();
    void ClearScene(Scene& scene);
    bool IsEmpty() const;  // no object in any scene, the persistent one included

    std::vector<std::unique_ptr<Scene>> scenes;  // front is the active scene
    std::unique_ptr<Scene> persistentScene;
    SceneBuilder sceneBuilder;
    std::string pendingScene;
    std::function<void(bool)> pendingSceneDone;
    struct PendingBuild {
        Ref<SceneObject> object;
        long frame;
        DeferredBuild build;
    };
    std::vector<PendingBuild> pendingBuilds;

    std::vector<Component*> components;  // creation order; null where destroyed
    std::vector<Component*> startQueue;
    std::vector<Object*> destroyQueue;
    std::vector<std::unique_ptr<Object>> graveyard;  // freed at the end of the frame

    struct RoutineEntry {
        uint64_t id;
        Component* owner;
        Routine routine;
        long startFrame;
        bool running = false;
        bool stopped = false;
    };
    std::vector<std::unique_ptr<RoutineEntry>> routines;
    uint64_t nextRoutineId = 1;

    struct HookEntry {
        int id;
        FramePhase phase;
        int order;
        Hook hook;
    };
    std::vector<HookEntry> hooks;
    struct SystemEntry {
        int hookId = 0;
        Hook reset;
    };
    SystemEntry systems[static_cast<int>(SystemHook::Count)];
    int nextHookId = 1;
    double fixedAccumulator = 0;
    int liveObjects = 0;
    bool inFrame = false;
};

}  // namespace Engine
