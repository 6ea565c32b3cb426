#pragma once
// The process-wide message bus. Listeners wait under string keys (a code's decimal string) and
// are called by shape, the count and types of their arguments, inside the dispatcher's call.
// Main thread only.
//
//   MsgSystem::AddListener("120101", MSG_LISTENER(this, &ScrewPlayerInput::OnUnlock));
//   MsgSystem::AddListener("1201", MSG_LISTENER(this, &LoginPanel::OnLoginListener));
//   MsgSystem::AddListener("12018", MsgListener::Lambda(this, "LoadAd", [this](int type) {...}));
//   MsgSystem::Dispatch("1201", userJsonData);  // only the listeners taking one UserJsonData
//   MsgSystem::RemoveListener("120101", MSG_LISTENER(this, &ScrewPlayerInput::OnUnlock));
//
// A listener is bound to an owner (a component or scene object, held weakly) and a handler; two
// listeners are equal when owner, handler and shape are the same, so the removal is written
// like the addition. A listener whose owner is gone stays registered but does nothing.
// Handlers take their arguments by value or by const reference. A text argument dispatched as a
// literal or char pointer travels as std::string.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/engine/Object.h"

namespace Torvik {

namespace detail {

// One address per argument shape; comparing two shapes is one pointer compare.
using MsgShape = const void*;
template <class... A>
inline constexpr char msgShapeTag = 0;
template <class... A>
constexpr MsgShape MsgShapeOf() {
    return &msgShapeTag<A...>;
}

template <class A>
inline constexpr bool msgCharPointer =
    std::is_same_v<std::decay_t<A>, const char*> || std::is_same_v<std::decay_t<A>, char*>;
// The type an argument of Dispatch travels as.
template <class A>
using MsgArg = std::conditional_t<msgCharPointer<A>, std::string, std::decay_t<A>>;

template <class A>
inline constexpr bool msgParamOk =
    !std::is_reference_v<A> ||
    (std::is_lvalue_reference_v<A> && std::is_const_v<std::remove_reference_t<A>>);

template <class... A>
struct MsgTypes {};

// The handler of a listener: what it calls, how it compares, how the dump names it.
class MsgHandler {
public:
    virtual ~MsgHandler() = default;
    virtual bool SameHandler(const MsgHandler& other) const = 0;
    // Full name of the type that defines the handler, e.g. "Torvik.LoginPanel".
    virtual std::string DefiningType() const = 0;
    const std::string& Name() const { return name; }

protected:
    explicit MsgHandler(std::string handlerName) : name(std::move(handlerName)) {}

private:
    std::string name;
};

template <class... A>
class MsgCall : public MsgHandler {
public:
    virtual void Call(const A&... args) = 0;

protected:
    using MsgHandler::MsgHandler;
};

std::string MsgTypeName(const std::type_info& type);
// "&Torvik::LoginPanel::OnLoginListener" -> "OnLoginListener".
std::string MsgHandlerName(std::string_view expression);

template <class C, class M, class... A>
class MsgMemberCall final : public MsgCall<std::decay_t<A>...> {
public:
    MsgMemberCall(C* self, M method, std::string name)
        : MsgCall<std::decay_t<A>...>(std::move(name)), self(self), method(method) {}
    void Call(const std::decay_t<A>&... args) override { (self->*method)(args...); }
    bool SameHandler(const MsgHandler& other) const override {
        auto* o = dynamic_cast<const MsgMemberCall*>(&other);
        return o && o->method == method;
    }
    std::string DefiningType() const override { return MsgTypeName(typeid(C)); }

private:
    C* self;  // called only while the owner's handle says it lives
    M method;
};

// Lambdas compare by their handler name (and owner), whatever their closure type.
class MsgNamedHandler {
public:
    virtual ~MsgNamedHandler() = default;
};

template <class F, class... A>
class MsgLambdaCall final : public MsgCall<std::decay_t<A>...>, public MsgNamedHandler {
public:
    MsgLambdaCall(F fn, std::string name, std::string definingType)
        : MsgCall<std::decay_t<A>...>(std::move(name)),
          fn(std::move(fn)),
          definingType(std::move(definingType)) {}
    void Call(const std::decay_t<A>&... args) override { fn(args...); }
    bool SameHandler(const MsgHandler& other) const override {
        return dynamic_cast<const MsgNamedHandler*>(&other) && other.Name() == this->Name();
    }
    std::string DefiningType() const override { return definingType; }

private:
    F fn;
    std::string definingType;
};

// The arguments of a lambda's call operator (non-generic lambdas only).
template <class M>
struct MsgCallArgs;
template <class R, class C, class... A>
struct MsgCallArgs<R (C::*)(A...)> {
    using type = MsgTypes<A...>;
};
template <class R, class C, class... A>
struct MsgCallArgs<R (C::*)(A...) const> {
    using type = MsgTypes<A...>;
};

}  // namespace detail

class MsgSystem;

// A listener of the bus: owner, handler and shape.
class MsgListener {
public:
    // A member handler of the owner; `expression` names it in the dump (the last name in it is
    // taken, so MSG_LISTENER passes the member pointer as written).
    template <class Owner, class C, class R, class... A>
    MsgListener(Owner* owner, R (C::*method)(A...), std::string_view expression) {
        BindMember<C, R (C::*)(A...), A...>(owner, method, expression);
    }
    template <class Owner, class C, class R, class... A>
    MsgListener(Owner* owner, R (C::*method)(A...) const, std::string_view expression) {
        BindMember<const C, R (C::*)(A...) const, A...>(owner, method, expression);
    }

    // A callable with an explicit owner and handler name. Lambdas with the same owner, name and
    // shape are equal. The shape comes from the lambda's parameters, or is given explicitly
    // (Lambda<int>(...)) for a generic lambda.
    template <class... A, class F>
    static MsgListener Lambda(Engine::Object* owner, std::string name, F&& fn) {
        MsgListener l;
        if constexpr (sizeof...(A) == 0 && requires { &std::decay_t<F>::operator(); }) {
            l.BindLambda(
                owner, std::move(name), std::forward<F>(fn),
                typename detail::MsgCallArgs<decltype(&std::decay_t<F>::operator())>::type{});
        } else {
            l.BindLambda(owner, std::move(name), std::forward<F>(fn), detail::MsgTypes<A...>{});
        }
        return l;
    }

    // Equal owner, handler and shape.
    bool operator==(const MsgListener& other) const;

    // The owner still exists.
    bool OwnerAlive() const { return ownerToken && ownerToken->object; }
    const detail::MsgHandler& Handler() const { return *call; }

private:
    friend class MsgSystem;
    MsgListener() = default;

    template <class C, class M, class... A, class Owner>
    void BindMember(Owner* o, M method, std::string_view expression) {
        static_assert(std::is_base_of_v<Engine::Object, Owner>,
                      "the owner of a listener is a component or scene object");
        static_assert(std::is_base_of_v<std::remove_const_t<C>, Owner>,
                      "the handler must be a member of the owner's class");
        CheckParams<A...>();
        shape = detail::MsgShapeOf<std::decay_t<A>...>();
        ownerToken = o ? static_cast<Engine::Object*>(o)->Token() : nullptr;
        call = std::make_shared<detail::MsgMemberCall<C, M, A...>>(
            static_cast<C*>(o), method, detail::MsgHandlerName(expression));
    }

    template <class F, class... A>
    void BindLambda(Engine::Object* o, std::string name, F&& fn, detail::MsgTypes<A...>) {
        CheckParams<A...>();
        shape = detail::MsgShapeOf<std::decay_t<A>...>();
        ownerToken = o ? o->Token() : nullptr;
        call = std::make_shared<detail::MsgLambdaCall<std::decay_t<F>, A...>>(
            std::forward<F>(fn), std::move(name), o ? detail::MsgTypeName(typeid(*o)) : "");
    }

    template <class... A>
    static constexpr void CheckParams() {
        static_assert(sizeof...(A) <= 5, "a listener takes at most five arguments");
        static_assert((detail::msgParamOk<A> && ...),
                      "listener arguments are taken by value or by const reference");
        static_assert((!detail::msgCharPointer<A> && ...),
                      "text arguments are taken as std::string");
    }

    detail::MsgShape shape = nullptr;
    std::shared_ptr<Engine::detail::Token> ownerToken;  // none: the listener never runs
    std::shared_ptr<detail::MsgHandler> call;
};

// A listener for a member handler of `owner`, named in the dump as written:
// MSG_LISTENER(this, &LoginPanel::OnLoginListener).
#define MSG_LISTENER(owner, method) ::Torvik::MsgListener((owner), method, #method)

class MsgSystem {
public:
    // Appends to the key's list (creating the key); a listener added twice runs twice.
    static void AddListener(std::string_view key, MsgListener callBack);
    // Removes the first equal listener; the key goes with its last listener.
    static void RemoveListener(std::string_view key, const MsgListener& callBack);
    static void RemoveAllListener();

    // Calls, in order, the key's listeners whose shape is that of the arguments. The list is
    // walked live: a listener added meanwhile is reached, and after a removal the following
    // listener, moved into the freed position, is skipped. An exception from a listener ends the
    // dispatch and goes to the caller.
    template <class... A>
    static void Dispatch(std::string_view key, const A&... args) {
        static_assert(sizeof...(A) <= 5, "a dispatch carries at most five arguments");
        Walk<detail::MsgArg<A>...>(key, args...);
    }

    // Writes every key and listener to the log as one entry.
    static void Log();

    // Listeners under the key (0 when absent).
    static int ListenerCount(std::string_view key);
    static bool HasKey(std::string_view key) { return ListenerCount(key) > 0; }

private:
    using List = std::vector<MsgListener>;
    // Held by a running dispatch, so the list outlives the removal of its key.
    static std::shared_ptr<List> Find(std::string_view key);

    template <class... A>
    static void Walk(std::string_view key, const std::type_identity_t<A>&... args) {
        const std::shared_ptr<List> list = Find(key);
        if (!list) {
            return;
        }
        constexpr detail::MsgShape shape = detail::MsgShapeOf<A...>();
        for (size_t i = 0; i < list->size(); ++i) {
            const MsgListener& l = (*list)[i];
            if (l.shape != shape || !l.OwnerAlive()) {
                continue;
            }
            // Kept here: the handler may remove its own listener while it runs.
            const std::shared_ptr<detail::MsgHandler> call = l.call;
            static_cast<detail::MsgCall<A...>&>(*call).Call(args...);
        }
    }
};

}  // namespace Torvik
