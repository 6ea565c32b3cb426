/*
 * Drives the frame loop and owns the scenes, routines, hooks and lifecycle queues behind it. A
 * component passes from RunCreate through NotifyActivated into startQueue, and FlushStarts then
 * lets it take part in fixed steps and updates. Destroyed objects are marked dead and moved to the
 * graveyard, so the raw pointers kept in the queues and in the component list stay readable until
 * it is cleared as the frame closes. Callbacks may create, destroy or start things at nearly every
 * point, which is why queues are swapped out and flags are set before a callback runs.
 */
#include "platform/engine/World.h"

#include <algorithm>

#include "platform/engine/AppFocus.h"
#include "platform/engine/Time.h"
#include "platform/log/Log.h"

namespace Engine {

World& World::Get() {
    static World* world = new World();  // lives to the end of the process, like its objects
    return *world;
}

// ActiveScene and ApplyPendingScene read scenes.front() without a check, so one scene must exist
// from the start. The persistent scene is kept outside that list, which is how a scene load passes
// it by.
World::World() {
    scenes.push_back(std::make_unique<Scene>());
    scenes.front()->sceneName = "Untitled";
    persistentScene = std::make_unique<Scene>();
    persistentScene->sceneName = "DontDestroyOnLoad";
    persistentScene->persistent = true;
}

void World::Reset(std::string sceneName) {
    // Scenes go before the persistent one, as on a scene load, so what they reach on their way out
    // still exists; whatever their teardown creates (even a persistent object) is cleared by
    // another pass rather than left to haunt the next world.
    constexpr int kPasses = 4;
    for (int pass = 0; pass < kPasses && !IsEmpty(); ++pass) {
        for (auto& s : scenes) {
            ClearScene(*s);
        }
        ClearScene(*persistentScene);
        // ClearScene destroys at once, but a Destroy call made by a teardown callback is only
        // queued. Draining the queue here gives IsEmpty a settled state to judge before the next
        // pass.
        ProcessDeferredDestroys();
    }
    if (!IsEmpty()) {
        Log::Error("World reset: objects made during teardown are still there after {0} passes",
                   kPasses);
    }
    for (auto& r : routines) {
        r->stopped = true;
    }
    routines.clear();
    pendingBuilds.clear();
    destroyQueue.clear();
    startQueue.clear();
    graveyard.clear();
    components.clear();
    scenes.clear();
    scenes.push_back(std::make_unique<Scene>());
    scenes.front()->sceneName = std::move(sceneName);
    pendingScene.clear();
    pendingSceneDone = nullptr;
    fixedAccumulator = 0;
    Time::delta = Time::unscaledDelta = 0;
    Time::scaledTime = Time::realTime = 0;
    Time::scale = 1;
    Time::frames = 0;
    // The hooks stay bound across a reset; only the state behind them is dropped, once the clock
    // is back at zero and the new empty scene is in place.
    for (const SystemEntry& system : systems) {
        if (system.reset) {
            system.reset();
        }
    }
}

bool World::IsEmpty() const {
    if (!persistentScene->rootList.empty()) {
        return false;
    }
    for (const auto& s : scenes) {
        if (!s->rootList.empty()) {
            return false;
        }
    }
    return true;
}

void World::ClearScene(Scene& scene) {
    // The list is read afresh each turn because teardown callbacks may add or remove roots.
    // DestroyObjectNow takes the root out of the list, and that is what brings the loop to its
    // end.
    while (!scene.rootList.empty()) {
        DestroyObjectNow(scene.rootList.back().get());
    }
}

// For "Canvas/LoginPanel" the slash is at 6, so "Canvas" picks the root and "LoginPanel" goes on
// to Transform::Find. The first live root with the name decides: if a later step is missing under
// it, another root of the same name is not tried.
SceneObject* Scene::Find(std::string_view path) const {
    const size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    for (const auto& r : rootList) {
        if (r->IsAlive() && r->name() == first) {
            if (slash == std::string_view::npos) {
                return r.get();
            }
            Transform* t = r->transform().Find(path.substr(slash + 1));
            return t ? &t->sceneObject() : nullptr;
        }
    }
    return nullptr;
}

// ---- frame -----------------------------------------------------------------------------

void World::Frame(double realDelta) {
    // A nested frame would clear the graveyard while the outer frame's loops still hold pointers
    // into it.
    if (inFrame) {
        Log::Error("World::Frame called from inside a frame; ignored");
        return;
    }
    inFrame = true;
    // A negative delta becomes 0, and a two second stall counts as 0.25 in real time as well as in
    // game time.
    realDelta = std::clamp(realDelta, 0.0, 0.25);  // a stall must not trigger a physics avalanche
    ++Time::frames;
    Time::unscaledDelta = static_cast<float>(realDelta);
    // Game time stands still while the player is away: nothing falls, swings or times out
    // unseen. Real time, the network and the drawing go on.
    Time::delta = AppFocus::Focused() ? static_cast<float>(realDelta * Time::scale) : 0.0f;
    Time::scaledTime += Time::delta;
    Time::realTime += realDelta;

    // The new scene and the due builds come before FlushStarts, so components activated here or by
    // the BeginFrame hooks get OnStart before this frame's first step or update.
    ApplyPendingScene();
    RunDueBuilds();
    RunHooks(FramePhase::BeginFrame);
    FlushStarts();

    fixedAccumulator += Time::delta;
    const double step = Time::fixedDelta;
    int steps = 0;
    // The small tolerance lets a sum that rounding left just under one step still count as a step.
    // With a step of 0.02, a delta of 0.05 runs two steps and carries 0.01 into the next frame.
    while (fixedAccumulator + 1e-9 >= step && steps < 8) {
        Time::fixedStepRunning = true;
        // Callbacks may register components and so move the vector's storage, hence the index. The
        // count is taken first, so newcomers wait for the next pass.
        const size_t n = components.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = components[i];
            if (c && c->started && c->IsActiveAndEnabled()) {
                c->OnFixedStep();
            }
        }
        RunHooks(FramePhase::FixedStep);
        Time::fixedStepRunning = false;
        fixedAccumulator -= step;
        ++steps;
    }
    // At the cap the backlog is dropped instead of carried over. With a step of 0.02, a delta of
    // 0.25 runs eight steps, or 0.16, and the remaining 0.09 is never simulated; otherwise slow
    // frames would pile up more and more steps.
    if (steps == 8) {
        fixedAccumulator = 0;
    }

    const size_t n = components.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components[i];
        if (c && c->started && c->IsActiveAndEnabled()) {
            c->OnUpdate();
        }
    }
    TickRoutines(false);
    RunHooks(FramePhase::LateUpdate);
    TickRoutines(true);
    RunHooks(FramePhase::EndFrame);
    ProcessDeferredDestroys();
    // Comes after the deferred destroys, which stop the routines of what they destroy, and before
    // the graveyard is cleared. No entry is then left with an owner whose memory is gone. An entry
    // still inside Tick is kept, since erasing it would destroy the routine while it runs.
    routines.erase(std::remove_if(routines.begin(), routines.end(),
                                  [](const auto& r) { return r->stopped && !r->running; }),
                   routines.end());
    CompactComponents();  // before freeing: the list still points into the graveyard
    graveyard.clear();
    inFrame = false;
}

void World::RunFrames(int count, double realDelta) {
    for (int i = 0; i < count; ++i) {
        Frame(realDelta);
    }
}

void World::RunHooks(FramePhase phase) {
    // Copy: a hook may add or remove hooks.
    std::vector<Hook> run;
    for (auto& h : hooks) {
        if (h.phase == phase) {
            run.push_back(h.hook);
        }
    }
    // A hook removed by an earlier one in this run is still called once more, and one added now
    // waits for the next run of its phase.
    for (auto& h : run) {
        h();
    }
}

int World::AddHook(FramePhase phase, int order, Hook hook) {
    const int id = nextHookId++;
    HookEntry e{id, phase, order, std::move(hook)};
    // Keeps the list sorted by phase, then by order. upper_bound places a new entry behind its
    // equals, so hooks with the same order run in the sequence they were added.
    auto at = std::upper_bound(hooks.begin(), hooks.end(), e, [](const auto& a, const auto& b) {
        return a.phase != b.phase ? a.phase < b.phase : a.order < b.order;
    });
    hooks.insert(at, std::move(e));
    return id;
}

void World::RemoveHook(int id) {
    hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [&](auto& h) { return h.id == id; }),
                hooks.end());
}

void World::SetSystemHook(SystemHook which, Hook run, Hook reset) {
    SystemEntry& system = systems[static_cast<int>(which)];
    // An unbound system has hookId 0 and real ids start at 1, so the first binding removes
    // nothing. A replacement gets the same order as before, for example 200 for UIPointer, the
    // third value of the enum.
    RemoveHook(system.hookId);
    system.hookId = AddHook(PhaseOf(which), HookOrder(which), std::move(run));
    system.reset = std::move(reset);
}

// ---- lifecycle ---------------------------------------------------------------------------

void World::RegisterComponent(Component* c) {
    components.push_back(c);
}

void World::RunCreate(Component* c) {
    // An inactive object's components wait for its first activation, so a single-instance
    // component on a switched-off object does not look for itself among the active ones.
    if (c->created || !c->IsAlive() || !c->owner->hierarchyActive || c->owner->inLoadBatch) {
        return;
    }
    // Set before the call, so a callback that activates the object again cannot run OnCreate
    // twice.
    c->created = true;
    c->OnCreate();
}

// OnCreate has to come before OnActivate, so a component that is still waiting is created here on
// its first activation. The state is tested only afterwards, because OnCreate may switch the
// component off or destroy it.
void World::NotifyActivated(Component* c) {
    RunCreate(c);
    if (c->activeCalled || !c->IsActiveAndEnabled()) {
        return;
    }
    c->activeCalled = true;
    c->OnActivate();
    // startQueued keeps a component that is switched off and on again before its start from
    // entering the queue twice. Once started, it is not queued again on later activations.
    if (!c->started && !c->startQueued && c->IsAlive()) {
        c->startQueued = true;
        startQueue.push_back(c);
    }
}

// activeCalled pairs the two callbacks: OnDeactivate runs only after an OnActivate, and once for
// each. Routines are stopped first and do not resume on the next activation.
void World::NotifyDeactivated(Component* c) {
    if (!c->activeCalled) {
        return;
    }
    c->activeCalled = false;
    StopAllRoutines(c);
    c->OnDeactivate();
}

// OnStart may activate further components, which land in the emptied startQueue. The outer loop
// goes on until none are left, so they too start within this call.
void World::FlushStarts() {
    while (!startQueue.empty()) {
        std::vector<Component*> batch;
        batch.swap(startQueue);
        for (Component* c : batch) {
            // Memory of a destroyed component stays in the graveyard until the end of the frame.
            c->startQueued = false;
            // A component that is inactive at its turn is passed over. With startQueued already
            // cleared, its next activation puts it in the queue again.
            if (c->IsAlive() && !c->started && c->IsActiveAndEnabled()) {
                c->started = true;
                c->OnStart();
            }
        }
    }
}

void World::FinishBatch(const std::vector<SceneObject*>& roots) {
    // Collect first: creation steps may add objects, which then run their own hooks.
    std::vector<SceneObject*> objects;
    // Roots and children are pushed in reverse so that they come off the stack in order: a root A
    // with children B and C is collected as A, B, C.
    std::vector<SceneObject*> stack(roots.rbegin(), roots.rend());
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        objects.push_back(o);
        // RunCreate refuses objects that are still in a batch, so the flag must be cleared on the
        // whole tree before the first OnCreate below.
        o->inLoadBatch = false;
        const auto& kids = o->trans->children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            stack.push_back(&(*it)->sceneObject());
        }
    }
    for (SceneObject* o : objects) {
        for (size_t i = 0; i < o->componentList.size(); ++i) {
            RunCreate(o->componentList[i].get());
        }
    }
    // Activation waits for a second pass so that OnActivate finds the components of the whole
    // batch already created, not just those earlier in the tree.
    for (SceneObject* o : objects) {
        if (!o->IsAlive() || !o->hierarchyActive) {
            continue;
        }
        for (size_t i = 0; i < o->componentList.size(); ++i) {
            Component* c = o->componentList[i].get();
            if (c->IsAlive()) {
                NotifyActivated(c);
            }
        }
    }
}

// ---- destruction -------------------------------------------------------------------------

void World::Destroy(Object* object) {
    if (!object || !object->IsAlive() || object->destroyPending) {
        return;
    }
    // Keeps the object from being queued twice. It stays alive and goes on working until the queue
    // is drained.
    object->destroyPending = true;
    Get().destroyQueue.push_back(object);
}

void World::DestroyImmediate(Object* object) {
    if (!object || !object->IsAlive()) {
        return;
    }
    if (auto* so = dynamic_cast<SceneObject*>(object)) {
        Get().DestroyObjectNow(so);
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        Get().DestroyComponentNow(c);
    }
}

void World::ProcessDeferredDestroys() {
    // Objects queued by teardown callbacks go into the emptied queue and are handled in this same
    // call. A child queued along with its parent is already dead at its turn and is skipped.
    while (!destroyQueue.empty()) {
        std::vector<Object*> batch;
        batch.swap(destroyQueue);
        for (Object* o : batch) {
            // Pointers stay valid: nothing is freed before the graveyard is cleared.
            if (o->IsAlive()) {
                DestroyImmediate(o);
            }
        }
    }
}

// Works in separate passes over the whole tree: deactivate, OnDestroyed, mark dead. A callback can
// therefore still reach any other object of the tree as a live one. Only the top object is
// detached, and its descendants go to the graveyard inside it.
void World::DestroyObjectNow(SceneObject* object) {
    if (!object->IsAlive()) {
        return;
    }
    std::vector<SceneObject*> tree;
    std::vector<SceneObject*> stack{object};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        tree.push_back(o);
        for (auto& child : o->ownedChildren) {
            stack.push_back(child.get());
        }
    }
    for (SceneObject* o : tree) {
        // Cleared before the callbacks so that RunCreate turns away any component added to this
        // object during teardown.
        o->hierarchyActive = false;
        for (size_t i = 0; i < o->componentList.size(); ++i) {
            NotifyDeactivated(o->componentList[i].get());
        }
    }
    for (SceneObject* o : tree) {
        for (size_t i = 0; i < o->componentList.size(); ++i) {
            Component* c = o->componentList[i].get();
            // Pairs with OnCreate: a component that was never created, such as one on an object
            // that was never active, gets no OnDestroyed either.
            if (c->IsAlive() && c->created && !c->destroyedCalled) {
                c->destroyedCalled = true;
                c->OnDestroyed();
            }
        }
    }
    for (SceneObject* o : tree) {
        for (auto& c : o->componentList) {
            StopAllRoutines(c.get());
            c->MarkDead();
        }
        o->MarkDead();
        --liveObjects;
    }
    // Detach from the parent or scene; memory goes at the end of the frame.
    Transform* t = object->trans;
    std::unique_ptr<SceneObject> owned;
    if (Transform* p = t->parentTransform) {
        auto& kids = p->childList;
        auto& ownedKids = p->sceneObject().ownedChildren;
        // childList and ownedChildren run in parallel, so the index found in one names the owner
        // in the other. Both must be erased together, or later removals would pick the wrong
        // child.
        const auto i = std::find(kids.begin(), kids.end(), t) - kids.begin();
        if (i < static_cast<long>(kids.size())) {
            owned = std::move(ownedKids[i]);
            ownedKids.erase(ownedKids.begin() + i);
            kids.erase(kids.begin() + i);
        }
        t->parentTransform = nullptr;
        // The kept world matrix was computed through the old parent and no longer holds.
        t->Moved();
    } else if (Scene* scene = object->ownerScene) {
        for (auto it = scene->rootList.begin(); it != scene->rootList.end(); ++it) {
            if (it->get() == object) {
                owned = std::move(*it);
                scene->rootList.erase(it);
                break;
            }
        }
    }
    if (owned) {
        graveyard.push_back(std::move(owned));
    }
}

void World::DestroyComponentNow(Component* c) {
    if (!c->IsAlive()) {
        return;
    }
    // Tree walks follow an object's trans pointer without a check, so the transform has to last as
    // long as its object.
    if (dynamic_cast<Transform*>(c)) {
        Log::Error("A transform cannot be removed from its object; destroy the object instead");
        return;
    }
    NotifyDeactivated(c);
    if (c->created && !c->destroyedCalled) {
        c->destroyedCalled = true;
        c->OnDestroyed();
    }
    StopAllRoutines(c);
    c->MarkDead();
    // The object lives on, so the component leaves its list here and is freed on its own from the
    // graveyard.
    auto& list = c->owner->componentList;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == c) {
            graveyard.push_back(std::move(*it));
            list.erase(it);
            break;
        }
    }
}

void World::CompactComponents() {
    // remove_if keeps the order of those that remain, so updates go on in order of registration.
    components.erase(std::remove_if(components.begin(), components.end(),
                                    [](Component* c) { return !c->IsAlive(); }),
                     components.end());
}

void World::DontDestroyOnLoad(SceneObject* object) {
    if (!object || !object->IsAlive()) {
        return;
    }
    // Only roots are listed in a scene, so the climb goes to the top: for the Button in
    // Canvas/Panel/Button the whole Canvas tree moves.
    while (object->trans->parent()) {
        object = &object->trans->parent()->sceneObject();
    }
    Scene* from = object->ownerScene;
    World& w = Get();
    if (!from || from == w.persistentScene.get()) {
        return;
    }
    for (auto it = from->rootList.begin(); it != from->rootList.end(); ++it) {
        if (it->get() == object) {
            w.persistentScene->rootList.push_back(std::move(*it));
            from->rootList.erase(it);
            break;
        }
    }
    // DestroyObjectNow searches the rootList of a root's ownerScene, so the tree has to be told of
    // its new scene.
    object->SetSceneRecursive(w.persistentScene.get());
}

// ---- lookups -----------------------------------------------------------------------------

namespace {
template <class F>
bool VisitTree(SceneObject* o, F& f) {
    // An inactive object hides its whole subtree, yet the walk goes on with its siblings; false is
    // reserved for ending the entire walk. The loop below runs over the live child list, so f must
    // not add or remove children of an object being walked.
    if (!o->IsAlive() || !o->activeInHierarchy()) {
        return true;
    }
    if (!f(o)) {
        return false;
    }
    for (Transform* child : o->transform().children()) {
        if (!VisitTree(&child->sceneObject(), f)) {
            return false;
        }
    }
    return true;
}
}  // namespace

SceneObject* World::FindByName(std::string_view name) {
    SceneObject* found = nullptr;
    auto f = [&](SceneObject* o) {
        if (o->name() == name) {
            found = o;
            return false;
        }
        return true;
    };
    World& w = Get();
    for (auto& s : w.scenes) {
        // The result of VisitTree is not used here; found itself ends the loops over the roots.
        // The persistent scene is searched last, so a match in the active scene wins.
        for (size_t i = 0; i < s->rootList.size() && !found; ++i) {
            VisitTree(s->rootList[i].get(), f);
        }
    }
    for (size_t i = 0; i < w.persistentScene->rootList.size() && !found; ++i) {
        VisitTree(w.persistentScene->rootList[i].get(), f);
    }
    return found;
}

void World::VisitActiveComponents(const std::function<bool(Component*)>& visit) const {
    // Shared by all the loops: once the visitor returns false, the remaining components, subtrees
    // and roots are skipped, those of the persistent scene included.
    bool go = true;
    auto f = [&](SceneObject* o) {
        for (size_t i = 0; i < o->components().size() && go; ++i) {
            Component* c = o->components()[i].get();
            if (c->IsActiveAndEnabled()) {
                go = visit(c);
            }
        }
        return go;
    };
    for (auto& s : scenes) {
        for (size_t i = 0; i < s->rootList.size() && go; ++i) {
            VisitTree(s->rootList[i].get(), f);
        }
    }
    for (size_t i = 0; i < persistentScene->rootList.size() && go; ++i) {
        VisitTree(persistentScene->rootList[i].get(), f);
    }
}

// ---- scenes ------------------------------------------------------------------------------

void World::LoadScene(std::string name, std::function<void(bool)> done) {
    // Only one request is held. A second call before the next frame replaces the first together
    // with its callback, and an empty name counts as no request.
    pendingScene = std::move(name);
    pendingSceneDone = std::move(done);
}

void World::ApplyPendingScene() {
    if (pendingScene.empty()) {
        return;
    }
    // The request is taken out before any callback runs, so a LoadScene call made by the builder
    // or by done is kept for the next frame and not wiped here.
    std::string name = std::move(pendingScene);
    pendingScene.clear();
    auto done = std::move(pendingSceneDone);
    pendingSceneDone = nullptr;
    if (!sceneBuilder) {
        Log::Error("Scene \"{0}\" cannot be loaded: no scene loader is installed", name);
        if (done) {
            done(false);
        }
        return;
    }
    // The scene is read before anything is torn down, so a failure at this stage leaves the
    // current one untouched. Once ClearScene has run there is no way back, and a failed build is
    // only reported through done.
    Builder build = sceneBuilder(name);
    if (!build) {
        // The loader has logged why; the current scene stays.
        if (done) {
            done(false);
        }
        return;
    }
    ClearScene(*scenes.front());
    scenes.front()->sceneName = name;
    const bool ok = build(*scenes.front());
    Log::Info("Scene loaded: {0}", name);
    if (done) {
        done(ok);
    }
}

void World::DeferBuild(SceneObject& object, DeferredBuild build) {
    object.buildPending = true;
    pendingBuilds.push_back({Ref<SceneObject>(object), Time::frameCount(), std::move(build)});
}

void World::BuildDeferred(SceneObject& object) {
    for (size_t i = 0; i < pendingBuilds.size(); ++i) {
        if (pendingBuilds[i].object.Get() == &object) {
            // The entry is taken out and the flag cleared before the call, since the build may
            // defer or build other objects and so change this list.
            DeferredBuild build = std::move(pendingBuilds[i].build);
            pendingBuilds.erase(pendingBuilds.begin() + static_cast<std::ptrdiff_t>(i));
            object.buildPending = false;
            build(object);
            return;
        }
    }
}

void World::RunDueBuilds() {
    // Taken out first: a build may show another waiting part, which then builds at once.
    std::vector<PendingBuild> due;
    std::erase_if(pendingBuilds, [&due](PendingBuild& b) {
        // A build deferred during frame 10 is passed over for the rest of that frame, even when
        // the scene was loaded just before this call, and falls due in frame 11.
        if (b.frame >= Time::frameCount()) {
            return false;
        }
        due.push_back(std::move(b));
        return true;
    });
    for (PendingBuild& b : due) {
        // An earlier build in this list may have destroyed the object, so its handle is read only
        // now.
        SceneObject* o = b.object.Get();
        if (o && o->buildPending) {
            o->buildPending = false;
            b.build(*o);
        }
    }
}

// ---- routines ------------------------------------------------------------------------------

RoutineHandle World::StartRoutine(Component* owner, Routine routine) {
    if (!owner || !owner->IsActiveAndEnabled()) {
        Log::Error("A routine cannot start: its owner {0} is inactive or destroyed",
                   owner && owner->IsAlive() ? owner->name() : std::string("(none)"));
        return {};
    }
    if (!routine.Valid()) {
        return {};
    }
    // Entries live on the heap, so e stays valid when the routine starts another one during its
    // first Tick and the vector grows. That Tick happens right here, before the caller gets the
    // handle.
    auto entry = std::make_unique<RoutineEntry>();
    entry->id = nextRoutineId++;
    entry->owner = owner;
    entry->routine = std::move(routine);
    entry->startFrame = Time::frameCount();
    RoutineEntry* e = entry.get();
    routines.push_back(std::move(entry));
    e->running = true;
    const bool done = e->routine.Tick(false);
    e->running = false;
    if (done) {
        e->stopped = true;
    }
    return RoutineHandle{e->id};
}

void World::StopRoutine(RoutineHandle handle) {
    for (auto& r : routines) {
        if (r->id == handle.id) {
            // Only flagged, because a routine may stop itself from inside its own Tick; Frame
            // erases the entry later.
            r->stopped = true;
        }
    }
}

void World::StopAllRoutines(Component* owner) {
    for (auto& r : routines) {
        if (r->owner == owner) {
            r->stopped = true;
        }
    }
}

int World::RoutineCount() const {
    int n = 0;
    for (auto& r : routines) {
        // Stopped entries stay in the list until the end of the frame, so the list's size would
        // count too many.
        n += r->stopped ? 0 : 1;
    }
    return n;
}

void World::TickRoutines(bool endOfFrame) {
    // The size is read each turn because a Tick may start further routines. One started in
    // OnUpdate of frame 10 is skipped by the main pass of that frame, ticked by the end-of-frame
    // pass, and joins the main pass from frame 11.
    for (size_t i = 0; i < routines.size(); ++i) {
        RoutineEntry* e = routines[i].get();
        if (e->stopped || e->running) {
            continue;
        }
        // A routine whose owner is inactive is ended, not paused.
        if (!e->owner->IsActiveAndEnabled()) {
            e->stopped = true;
            continue;
        }
        if (!endOfFrame && e->startFrame == Time::frameCount()) {
            continue;  // started this frame: its first wait counts from the next one
        }
        e->running = true;
        const bool done = e->routine.Tick(endOfFrame);
        e->running = false;
        if (done) {
            e->stopped = true;
        }
    }
}

}  // namespace Engine
