#pragma once
// Base of the components the game wants exactly once. `Instance()` finds the one instance or
// makes it; an extra copy removes its own component at creation.
//
//   class AudioManager : public SingletonComponent<AudioManager> { ... };
//
// A derived class that overrides OnCreate must call SingletonComponent<T>::OnCreate() (or
// CheckInstance()) first, and stop when this copy is not the instance:
//
//   void OnCreate() override {
//       if (!CheckInstance()) return;
//       ...
//   }
//
// The base does not keep the instance across scene loads; a derived class that must survive
// marks its own scene object (Engine::World::DontDestroyOnLoad).
#include <string>
#include <type_traits>
#include <typeinfo>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/log/Log.h"

namespace Torvik {

namespace detail {
// Namespace-qualified with dots: "Torvik.AudioManager".
std::string SingletonTypeName(const std::type_info& type);
}  // namespace detail

template <class T>
class SingletonComponent : public Engine::Component {
public:
    // The live instance; else the first active T in the loaded scenes; else a new scene object,
    // named after T, holding a new T.
    static T* Instance();
    // The slot holds a live component (no search).
    static bool Exists() { return static_cast<bool>(slot); }
    // Empties the slot, so the next Instance() searches again.
    static void Reset() { slot.Reset(); }

    void OnCreate() override { CheckInstance(); }

protected:
    // True when this is the instance; otherwise removes this component at the end of the frame
    // (its scene object and other components stay) and returns false.
    bool CheckInstance();

private:
    static inline Engine::Ref<T> slot;
    static inline bool creating = false;  // Instance() is adding the new T
};

template <class T>
T* SingletonComponent<T>::Instance() {
    if (T* live = slot.Get()) {
        return live;
    }
    slot = Engine::World::FindFirstOfType<T>();
    if (T* found = slot.Get()) {
        return found;
    }
    if (creating) {
        // Asked from inside the new T's creation step before CheckInstance claimed the slot.
        return nullptr;
    }
    const std::string name = detail::SingletonTypeName(typeid(T));
    Engine::Log::Info("{0}is nothing", name);
    Engine::SceneObject* object = Engine::SceneObject::Create(name);
    creating = true;
    struct Done {
        ~Done() { creating = false; }
    } done;
    T* made = object->AddComponent<T>();
    if (made->IsAlive() && !made->IsDestroyPending()) {
        slot = made;
    }
    return slot.Get();
}

template <class T>
bool SingletonComponent<T>::CheckInstance() {
    static_assert(std::is_base_of_v<SingletonComponent<T>, T>,
                  "T derives from SingletonComponent<T>");
    T* self = static_cast<T*>(this);
    if (creating && !slot) {
        slot = self;  // the T that Instance() is adding, before the slot is set after it
    }
    if (Instance() == self) {
        return true;
    }
    Engine::World::Destroy(this);
    return false;
}

}  // namespace Torvik
