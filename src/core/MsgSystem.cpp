/*
 * Keeps the message bus's listeners in one process-wide map from key to a shared list, and
 * prepares readable names for its log. Adding creates a key's list on demand, and removing the
 * last listener drops the key again. Lists are held by shared_ptr, so a caller that got one from
 * Find can keep using it after the key is gone. Nothing here takes a lock, so callers must not use
 * the map from several threads at once.
 */
#include "core/MsgSystem.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <unordered_map>

#include "platform/engine/ComponentRegistry.h"
#include "platform/log/Log.h"

namespace Torvik {

namespace detail {

std::string MsgTypeName(const std::type_info& type) {
    return Engine::ComponentRegistry::DemangledName(type);
}

// Reduces the source text of a handler expression to its bare name: "&Panel::OnLogin" becomes
// "OnLogin", and "(&OnLogin)", which has no "::", loses its brackets and ampersand in the loops
// below.
std::string MsgHandlerName(std::string_view expression) {
    const auto colons = expression.rfind("::");
    std::string_view name =
        colons == std::string_view::npos ? expression : expression.substr(colons + 2);
    while (!name.empty() && (name.front() == '&' || name.front() == ' ' || name.front() == '(')) {
        name.remove_prefix(1);
    }
    while (!name.empty() && (name.back() == ' ' || name.back() == ')')) {
        name.remove_suffix(1);
    }
    return std::string(name);
}

}  // namespace detail

// Equality decides what RemoveListener takes out. A listener with an empty call equals nothing,
// not even itself, so it cannot be removed that way.
bool MsgListener::operator==(const MsgListener& other) const {
    return ownerToken == other.ownerToken && shape == other.shape && call && other.call &&
           call->SameHandler(*other.call);
}

namespace {

struct KeyHash {
    using is_transparent = void;
    // Together with is_transparent and equal_to<>, this lets find take a string_view without
    // building a std::string. Hashing through string_view gives stored keys and lookups the same
    // value.
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};

using ListPtr = std::shared_ptr<std::vector<MsgListener>>;
using EventDict = std::unordered_map<std::string, ListPtr, KeyHash, std::equal_to<>>;

// Created on first use and kept to the end of the process (never destroyed, so a component
// removing its listeners during shutdown still finds the map).
EventDict& Dict() {
    static EventDict* m_EventDict = new EventDict();
    return *m_EventDict;
}

}  // namespace

// Returns shared ownership of the live list, not a copy: later additions and removals under the
// key show up in it. Null when the key has no listeners.
std::shared_ptr<MsgSystem::List> MsgSystem::Find(std::string_view key) {
    EventDict& dict = Dict();
    const auto it = dict.find(key);
    return it == dict.end() ? nullptr : it->second;
}

void MsgSystem::AddListener(std::string_view key, MsgListener callBack) {
    EventDict& dict = Dict();
    auto it = dict.find(key);
    if (it == dict.end()) {
        it = dict.emplace(std::string(key), std::make_shared<List>()).first;
    }
    // Duplicates are not checked: a listener added twice is stored twice and needs two removals.
    it->second->push_back(std::move(callBack));
}

void MsgSystem::RemoveListener(std::string_view key, const MsgListener& callBack) {
    EventDict& dict = Dict();
    const auto it = dict.find(key);
    if (it == dict.end()) {
        return;
    }
    List& list = *it->second;
    // Finds the first equal entry only; an unknown key or listener is silently ignored.
    const auto found = std::find(list.begin(), list.end(), callBack);
    if (found == list.end()) {
        return;
    }
    list.erase(found);
    if (list.empty()) {
        // Keeps the rule that a key in the map has at least one listener. The reference list may
        // dangle after this, so the erase comes last. A later AddListener creates a new list,
        // which holders of the old one do not see.
        dict.erase(it);
    }
}

void MsgSystem::RemoveAllListener() {
    EventDict& dict = Dict();
    // Emptied first: a dispatch running now holds its list and must stop calling.
    for (auto& [key, list] : dict) {
        list->clear();
    }
    dict.clear();
}

int MsgSystem::ListenerCount(std::string_view key) {
    const ListPtr list = Find(key);
    return list ? static_cast<int>(list->size()) : 0;
}

void MsgSystem::Log() {
    const EventDict& dict = Dict();
    // The map has no stable order, so pointers to its entries are sorted instead of copying keys
    // and lists. Keys compare as text: "10000" comes before "1100".
    std::vector<const EventDict::value_type*> entries;
    entries.reserve(dict.size());
    for (const auto& entry : dict) {
        entries.push_back(&entry);
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto* a, const auto* b) { return a->first < b->first; });

    std::string text = "----------输出所有注册事件------------\n";
    for (const auto* entry : entries) {
        text += "key = " + entry->first + "\n";
        text += fmt::format("event = {0}", entry->second->size()) + "\n";
        for (const MsgListener& l : *entry->second) {
            text += fmt::format("cs : {0} , event name : {1}", l.Handler().DefiningType(),
                                l.Handler().Name()) +
                    "\n";
        }
        text += "\n";
    }
    text += "\n";
    text += "---------------------------------------";
    Engine::Log::Info(text);
}

}  // namespace Torvik
