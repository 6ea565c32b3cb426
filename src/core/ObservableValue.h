#pragma once
// One value with listeners. Setting an equal value does nothing; setting a different one stores
// it and then calls every listener with the new value, in registration order, inside the setter.
// A listener removed while a notification runs is not called afterwards; one added during a
// notification is first called on the next change.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Torvik {

template <class T>
class ObservableValue {
public:
    using Listener = std::function<void(const T&)>;
    using Token = std::uint64_t;  // 0 is never handed out

    ObservableValue() = default;
    explicit ObservableValue(T initial) : value(std::move(initial)) {}
    ObservableValue(const ObservableValue&) = delete;
    ObservableValue& operator=(const ObservableValue&) = delete;

    const T& Value() const { return value; }
    operator const T&() const { return value; }

    void SetValue(T newValue) {
        if (newValue == value) {
            return;
        }
        value = std::move(newValue);
        // A snapshot of the value and the list: listeners may set the value again or change the
        // list, and each still sees the value this call stored.
        const T current = value;
        auto snapshot = listeners;
        for (const auto& entry : snapshot) {
            if (!entry->removed) {
                entry->callback(current);
            }
        }
    }
    ObservableValue& operator=(T newValue) {
        SetValue(std::move(newValue));
        return *this;
    }

    Token AddListener(Listener callback) {
        auto entry = std::make_shared<Entry>(Entry{++lastToken, std::move(callback), false});
        listeners.push_back(entry);
        return entry->token;
    }

    // Returns false when the token is not registered.
    bool RemoveListener(Token token) {
        for (auto it = listeners.begin(); it != listeners.end(); ++it) {
            if ((*it)->token == token) {
                (*it)->removed = true;
                listeners.erase(it);
                return true;
            }
        }
        return false;
    }

    void RemoveAllListeners() {
        for (auto& entry : listeners) {
            entry->removed = true;
        }
        listeners.clear();
    }

    std::size_t ListenerCount() const { return listeners.size(); }

private:
    struct Entry {
        Token token;
        Listener callback;
        bool removed;
    };

    T value{};
    std::vector<std::shared_ptr<Entry>> listeners;
    Token lastToken = 0;
};

}  // namespace Torvik
