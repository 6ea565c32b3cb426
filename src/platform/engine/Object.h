#pragma once
// Base of everything that lives in a scene (scene objects and components). Each object owns a
// small shared token; weak handles (Ref) hold the token, so a destroyed object reads as none and
// no handle ever dangles.
#include <memory>
#include <string>
#include <type_traits>

namespace Engine {

class Object;

namespace detail {
struct Token {
    Object* object = nullptr;  // cleared the moment the object is destroyed
};
}  // namespace detail

class Object {
public:
    Object() : token(std::make_shared<detail::Token>(detail::Token{this})) {}
    virtual ~Object() { token->object = nullptr; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // False from the moment destruction takes effect (end of frame, or at once when immediate).
    bool IsAlive() const { return token->object != nullptr; }
    // Set when a deferred destruction has been asked for; the object still works until then.
    bool IsDestroyPending() const { return destroyPending; }

    const std::shared_ptr<detail::Token>& Token() const { return token; }

protected:
    friend class World;
    void MarkDead() { token->object = nullptr; }

    std::shared_ptr<detail::Token> token;
    bool destroyPending = false;
};

// Weak handle to an object of type T (a scene object or a component).
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* obj) : token(TokenOf(obj)) {}
    Ref(T& obj) : token(TokenOf(&obj)) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(other.Get()) {}

    T* Get() const {
        if (!token || !token->object) {
            return nullptr;
        }
        if constexpr (std::is_base_of_v<Object, T>) {
            return static_cast<T*>(token->object);
        } else {
            return dynamic_cast<T*>(token->object);  // an interface a component implements
        }
    }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }
    void Reset() { token.reset(); }

    // Typed cast of the same object; none when it is not a U.
    template <class U>
    Ref<U> As() const {
        return Ref<U>(dynamic_cast<U*>(Get()));
    }

private:
    static std::shared_ptr<detail::Token> TokenOf(T* obj) {
        if constexpr (std::is_base_of_v<Object, T>) {
            return obj ? obj->Token() : nullptr;
        } else {
            auto* o = dynamic_cast<Object*>(obj);
            return o ? o->Token() : nullptr;
        }
    }

    std::shared_ptr<detail::Token> token;
};

}  // namespace Engine
