/*
 * Builds scene objects, links them into the ownership tree and keeps their effective active state.
 * A parent's ownedChildren, or the scene's rootList, owns the object, while the Transform holds
 * the matching raw links. SetActive changes the object's own flag, then ComputeHierarchyActive
 * carries the result down the subtree and tells the world which components switched.
 */
#include "platform/engine/SceneObject.h"

#include "platform/engine/World.h"

namespace Engine {

SceneObject* SceneObject::Create(std::string name, Transform* parent) {
    World& world = World::Get();
    std::unique_ptr<SceneObject> obj(new SceneObject());
    SceneObject* raw = obj.get();
    raw->objectName = std::move(name);
    auto t = std::unique_ptr<Transform>(new Transform());
    raw->trans = t.get();
    t->owner = raw;
    t->created = true;
    raw->componentList.push_back(std::move(t));
    world.ObjectCreated();

    // A parent that is already dead counts as none, so the object becomes a root of the active
    // scene.
    if (parent && parent->IsAlive()) {
        SceneObject& p = parent->sceneObject();
        raw->trans->parentTransform = parent;
        parent->childList.push_back(raw->trans);
        p.ownedChildren.push_back(std::move(obj));
        raw->ownerScene = p.ownerScene;
        raw->inLoadBatch = p.inLoadBatch;
        raw->hierarchyActive = p.hierarchyActive;
    } else {
        Scene& scene = world.ActiveScene();
        raw->ownerScene = &scene;
        scene.rootList.push_back(std::move(obj));
        raw->hierarchyActive = true;
    }
    return raw;
}

SceneObject::~SceneObject() {
    // Children first, so that no component outlives the object it points back to.
    ownedChildren.clear();
    componentList.clear();
}

void SceneObject::SetLayer(int layer) {
    // Clamped to 0..31: 40 becomes 31 and -3 becomes 0.
    objectLayer = layer < 0 ? 0 : (layer > 31 ? 31 : layer);
}

void SceneObject::SetActive(bool active) {
    // Comes before the early return, so a pending build is triggered even when the own flag is
    // already true.
    if (active && buildPending) {
        World::Get().BuildDeferred(*this);
    }
    if (selfActive == active || !IsAlive()) {
        return;
    }
    selfActive = active;
    const bool parentActive =
        trans->parent() ? trans->parent()->sceneObject().hierarchyActive : true;
    ComputeHierarchyActive(parentActive, true);
}

void SceneObject::ComputeHierarchyActive(bool parentActive, bool notify) {
    const bool now = parentActive && selfActive;
    // An unchanged state ends the walk, as nothing below can differ either. A child with its own
    // flag off stays inactive when its parent turns on, so its subtree is not visited.
    if (now == hierarchyActive) {
        return;
    }
    hierarchyActive = now;
    if (notify && !inLoadBatch) {
        World& world = World::Get();
        // Walks by index and rereads the size, since a hook may add components and reallocate the
        // list.
        for (size_t i = 0; i < componentList.size(); ++i) {
            Component* c = componentList[i].get();
            if (!c->IsAlive()) {
                continue;
            }
            if (now) {
                world.NotifyActivated(c);  // also the creation step, on the first activation
            } else {
                world.NotifyDeactivated(c);
            }
            if (hierarchyActive != now || !IsAlive()) {
                return;  // a callback switched us again; that call has handled the subtree
            }
        }
    }
    // Walks a copy because hooks may change the child list; a child that has meanwhile moved to
    // another parent is skipped.
    const std::vector<Transform*> kids = trans->children();
    for (Transform* child : kids) {
        if (child->IsAlive() && child->parent() == trans) {
            child->sceneObject().ComputeHierarchyActive(hierarchyActive, notify);
        }
    }
}

void SceneObject::SetSceneRecursive(Scene* scene) {
    ownerScene = scene;
    for (auto& c : ownedChildren) {
        c->SetSceneRecursive(scene);
    }
}

std::string SceneObject::Path() const {
    std::string path = objectName;
    // Ancestors are prepended from the nearest up, so Pin under Board under Root gives
    // "Root/Board/Pin".
    for (const Transform* p = trans->parent(); p; p = p->parent()) {
        path = p->sceneObject().name() + "/" + path;
    }
    return path;
}

void SceneObject::Attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    // The owner is set before registration and hooks, so the component can already reach its
    // object there.
    c->owner = this;
    componentList.push_back(std::move(component));
    World& world = World::Get();
    world.RegisterComponent(c);
    if (inLoadBatch) {
        return;  // the loader runs the hooks once the whole instance exists
    }
    world.NotifyActivated(c);
}

}  // namespace Engine
