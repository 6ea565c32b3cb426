#pragma once
// A list of listeners for a UI event (a button's click, a slider's change). Listeners run in the
// order they were added. A listener added with an owner does nothing once its owner is
// destroyed; one added as (object, method) can be removed again by naming the same pair.
// Listeners may add and remove listeners while the event runs: a removed one does not run, an
// added one first runs on the next invocation.
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/engine/Object.h"

namespace Engine {

// Identifies one added listener; a default handle names none.
struct ListenerHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const ListenerHandle&) const = default;
};

template <class... Args>
class UIEvent {
public:
    using Callback = std::function<void(Args...)>;

    ListenerHandle AddListener(Callback callback) { return Add(nullptr, std::move(callback), {}); }
    // Does nothing once `owner` is destroyed.
    ListenerHandle AddListener(const Object* owner, Callback callback) {
        return Add(owner, std::move(callback), {});
    }
    template <class T, class C>
    requires(std::is_base_of_v<Object, T>&& std::is_base_of_v<C, T>) ListenerHandle
        AddListener(T* owner, void (C::*method)(Args...)) {
        return Add(
            owner, [owner, method](Args... args) { (static_cast<C*>(owner)->*method)(args...); },
            MethodKey(method));
    }

    bool RemoveListener(ListenerHandle handle) {
        return RemoveIf([&](const Entry& e) { return e.id == handle.id; });
    }
    template <class T, class C>
    requires(std::is_base_of_v<Object, T>&& std::is_base_of_v<C, T>) bool RemoveListener(
        T* owner, void (C::*method)(Args...)) {
        const void* token = owner ? owner->Token().get() : nullptr;
        const std::string key = MethodKey(method);
        return RemoveIf([&](const Entry& e) { return e.ownerToken == token && e.method == key; });
    }
    void RemoveAllListeners() {
        for (auto& e : entries) {
            e->removed = true;
        }
        entries.clear();
    }

    // Listeners that would run now (owners alive).
    int ListenerCount() const {
        int n = 0;
        for (const auto& e : entries) {
            n += e->Alive() ? 1 : 0;
        }
        return n;
    }

    void Invoke(Args... args) {
        std::erase_if(entries, [](const std::shared_ptr<Entry>& e) { return !e->Alive(); });
        const auto snapshot = entries;
        for (const auto& e : snapshot) {
            if (!e->removed && e->Alive()) {
                e->callback(args...);
            }
        }
    }

private:
    struct Entry {
        uint64_t id = 0;
        Callback callback;
        bool owned = false;
        std::weak_ptr<detail::Token> owner;
        const void* ownerToken = nullptr;
        std::string method;  // bytes of a member pointer and its class, for removal by value
        bool removed = false;
        bool Alive() const {
            if (removed) {
                return false;
            }
            if (!owned) {
                return true;
            }
            auto t = owner.lock();
            return t && t->object;
        }
    };

    template <class M>
    static std::string MethodKey(M method) {
        std::string key(sizeof(M), '\0');
        std::memcpy(key.data(), &method, sizeof(M));
        key += typeid(M).name();
        return key;
    }

    ListenerHandle Add(const Object* owner, Callback callback, std::string method) {
        auto e = std::make_shared<Entry>();
        e->id = NextId();
        e->callback = std::move(callback);
        if (owner) {
            e->owned = true;
            e->owner = owner->Token();
            e->ownerToken = owner->Token().get();
        }
        e->method = std::move(method);
        entries.push_back(e);
        return {e->id};
    }

    template <class P>
    bool RemoveIf(P pred) {
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (pred(**it)) {
                (*it)->removed = true;
                entries.erase(it);
                return true;
            }
        }
        return false;
    }

    static uint64_t NextId() {
        static uint64_t next = 0;
        return ++next;
    }

    std::vector<std::shared_ptr<Entry>> entries;
};

}  // namespace Engine
