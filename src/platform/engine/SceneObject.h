#pragma once
// A node of a scene: a name, an active flag, a layer, a transform and its components. The
// object owns its components and, through its transform, its children.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Transform.h"

namespace Engine {

class Scene;

class SceneObject final : public Object {
public:
    // A new, active object at the root of the active scene, or under `parent`.
    static SceneObject* Create(std::string name, Transform* parent = nullptr);
    ~SceneObject() override;

    const std::string& name() const { return objectName; }
    void SetName(std::string n) { objectName = std::move(n); }
    int layer() const { return objectLayer; }
    void SetLayer(int layer);

    bool activeSelf() const { return selfActive; }
    bool activeInHierarchy() const { return hierarchyActive; }
    void SetActive(bool active);

    Transform& transform() const { return *trans; }
    Scene* scene() const { return ownerScene; }
    // Path from the root of its scene, names joined with '/'.
    std::string Path() const;

    // Adds a component; its OnCreate (and OnActivate when active) runs before this returns.
    template <class T, class... A>
    T* AddComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    void Attach(std::unique_ptr<Component> component);

    template <class T>
    T* GetComponent() const {
        for (auto& c : componentList) {
            if (c->IsAlive()) {
                if (auto* t = dynamic_cast<T*>(c.get())) {
                    return t;
                }
            }
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : componentList) {
            if (c->IsAlive()) {
                if (auto* t = dynamic_cast<T*>(c.get())) {
                    out.push_back(t);
                }
            }
        }
        return out;
    }
    // This object first, then its descendants depth first; inactive ones only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    const std::vector<std::unique_ptr<Component>>& components() const { return componentList; }

private:
    friend class World;
    friend class Transform;
    friend class Scene;
    SceneObject() = default;
    void ComputeHierarchyActive(bool parentActive, bool notify);
    void SetSceneRecursive(Scene* scene);
    friend class ContentLoader;

    std::string objectName;
    int objectLayer = 0;
    bool selfActive = true;
    bool hierarchyActive = false;
    bool inLoadBatch = false;   // being built by the content loader: hooks wait for the batch
    bool buildPending = false;  // its content is built later (World::DeferBuild)
    Transform* trans = nullptr;
    Scene* ownerScene = nullptr;
    std::vector<std::unique_ptr<Component>> componentList;
    std::vector<std::unique_ptr<SceneObject>> ownedChildren;  // in the order of trans->childList
};

template <class T>
T* Component::GetComponent() const {
    return owner->GetComponent<T>();
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !hierarchyActive) {
        return nullptr;
    }
    if (T* t = GetComponent<T>()) {
        return t;
    }
    for (Transform* child : trans->children()) {
        if (T* t = child->sceneObject().GetComponentInChildren<T>(includeInactive)) {
            return t;
        }
    }
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !hierarchyActive) {
        return out;
    }
    for (T* t : GetComponents<T>()) {
        out.push_back(t);
    }
    for (Transform* child : trans->children()) {
        for (T* t : child->sceneObject().GetComponentsInChildren<T>(includeInactive)) {
            out.push_back(t);
        }
    }
    return out;
}

template <class T>
T* SceneObject::GetComponentInParent() const {
    for (const Transform* t = trans; t; t = t->parent()) {
        if (T* c = t->sceneObject().GetComponent<T>()) {
            return c;
        }
    }
    return nullptr;
}

}  // namespace Engine
