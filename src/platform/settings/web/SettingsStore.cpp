// The settings store of the web build: the same keys and values, kept as one JSON file in the
// data directory, which the page keeps in the browser's storage and writes through after every
// change (see web/storage.js). Rewritten whole on every save: it holds a handful of entries.
#include "platform/settings/SettingsStore.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>
#include <variant>

#include "platform/engine/Result.h"
#include "platform/log/Log.h"

namespace Engine {
namespace fs = std::filesystem;

// Keys are looked up through std::less<>, so a find with a string_view needs no temporary string.
// The variant keeps the stored type, and a getter of the other type treats the entry as absent.
struct detail::SettingsDb {
    std::string path;  // empty: in memory only
    std::map<std::string, std::variant<int, std::string>, std::less<>> values;
};

namespace {

constexpr const char* kWebFileName = "prefs.json";

using Db = detail::SettingsDb;

// Reads the store; fails when the file exists but is not a store of ours.
Result<> Load(const std::string& path, Db& db) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return Result<>::Ok();  // none yet
    }
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions switched off, bad JSON gives a discarded value instead of a throw. That
    // value is not an object, so an empty or truncated file fails in the check below.
    const nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (!doc.is_object()) {
        return Result<>::Fail("not a JSON object");
    }
    // Entries go into db as they are read, so a failure halfway leaves the earlier ones behind;
    // Open clears them.
    for (const auto& [key, value] : doc.items()) {
        // Integers only: a value such as 1.5 or true ends in the last branch and fails the whole
        // store.
        if (value.is_number_integer()) {
            db.values[key] = value.get<int>();
        } else if (value.is_string()) {
            db.values[key] = value.get<std::string>();
        } else {
            return Result<>::Fail("the value of " + key + " is neither a number nor a text");
        }
    }
    return Result<>::Ok();
}

// False when the values did not reach the file.
bool Save(const Db& db) {
    // A store without a path has nothing to write, and that counts as success, so callers need not
    // tell the two kinds of store apart.
    if (db.path.empty()) {
        return true;
    }
    // Starting from an object makes an empty store save as {}; a default json value would be
    // written as null, which Load rejects.
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : db.values) {
        std::visit([&doc, &key = key](const auto& v) { doc[key] = v; }, value);
    }
    // A new file renamed over the old: a reload never finds half a store.
    const std::string temp = db.path + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << doc.dump(2);
        // The flush brings write errors to light here, while the old file is still untouched. The
        // enclosing block then closes the stream before the rename.
        if (!out.flush()) {
            Log::Error("Settings store: cannot write {0}", temp);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, db.path, ec);
    if (ec) {
        Log::Error("Settings store: cannot save {0} ({1})", db.path, ec.message());
        return false;
    }
    return true;
}

// Renames the file with the current Unix time in seconds as suffix and returns the new path, or an
// empty string when the rename failed.
std::string MoveAside(const std::string& path) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const std::string target =
        path + ".corrupt-" +
        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now).count());
    std::error_code ec;
    fs::rename(path, target, ec);
    return ec ? std::string() : target;
}

}  // namespace

#include "platform/settings/SettingsStoreCommon.inl"

bool SettingsStore::Open(const std::string& dataDir) {
    std::lock_guard lock(mutex);
    // Runs under the lock taken above, so no other thread sees the gap between the old store and
    // the new one.
    CloseLocked();
    // From here on EnsureOpen has no reason to warn, even if opening fails below.
    warnedBeforeOpen = true;
    wantedFile = true;
    // Created before anything can fail and still without a path: each early return below leaves a
    // usable store in memory.
    db = std::make_unique<Db>();
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) {
        Log::Error(
            "Settings store: cannot use the data directory {0} ({1}); settings are kept "
            "in memory for this run",
            dataDir, ec.message());
        return false;
    }
    const std::string path = (fs::path(dataDir) / kWebFileName).string();
    const Result<> loaded = Load(path, *db);
    if (!loaded) {
        // Drops whatever Load had read before it met the bad part.
        db->values.clear();
        const std::string moved = MoveAside(path);
        if (moved.empty()) {
            Log::Error(
                "Settings store {0} cannot be read ({1}) nor moved aside; settings are kept in "
                "memory for this run",
                path, loaded.error);
            return false;
        }
        Log::Error(
            "Settings store {0} cannot be read ({1}); moved it to {2} and started a fresh store",
            path, loaded.error, moved);
    }
    // Set last, because a path is what makes Save write. A file that could be neither read nor
    // moved is therefore not overwritten.
    db->path = path;
    return true;
}

// The caller must hold the mutex. The result is never null: without a store it creates one in
// memory, and logs that once.
detail::SettingsDb* SettingsStore::EnsureOpen() {
    if (!db) {
        if (!warnedBeforeOpen) {
            warnedBeforeOpen = true;
            Log::Error("Settings store used before Open; values are kept in memory and not saved");
        }
        db = std::make_unique<Db>();
    }
    return db.get();
}

int SettingsStore::GetInt(std::string_view key, int defaultValue) {
    std::lock_guard lock(mutex);
    Db* d = EnsureOpen();
    auto it = d->values.find(key);
    if (it != d->values.end()) {
        // get_if yields null when the key holds a string, so a mismatch falls through to the
        // default.
        if (const int* v = std::get_if<int>(&it->second)) {
            return *v;
        }
    }
    return defaultValue;
}

// Returns a copy, since a reference into the map could be changed by another thread once the lock
// is gone.
std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) {
    std::lock_guard lock(mutex);
    Db* d = EnsureOpen();
    auto it = d->values.find(key);
    if (it != d->values.end()) {
        if (const std::string* v = std::get_if<std::string>(&it->second)) {
            return *v;
        }
    }
    return std::string(defaultValue);
}

// Ignores the type: a key holding a string counts here although GetInt would return its default.
bool SettingsStore::HasKey(std::string_view key) {
    std::lock_guard lock(mutex);
    Db* d = EnsureOpen();
    return d->values.find(key) != d->values.end();
}

void SettingsStore::SetInt(std::string_view key, int value) {
    std::lock_guard lock(mutex);
    Db* d = EnsureOpen();
    // Replaces the value together with its type, so a key that held a string becomes an integer.
    d->values.insert_or_assign(std::string(key), value);
    NoteWrite(Save(*d));
}

// One rewrite of the file for all of them: a reload finds all or none.
void SettingsStore::SetInts(std::initializer_list<std::pair<std::string_view, int>> values) {
    std::lock_guard lock(mutex);
    Db* d = EnsureOpen();
    // When a key is listed twice, the later value wins.
    for (const auto& [key, value] : values) {
        d->values.insert_or_assign(std::string(key), value);
    }
    NoteWrite(Save(*d));
}

void SettingsStore::SetString(std::string_view key, std::string_view value) {
    std::lock_guard lock(mutex);
    Db* d = EnsureOpen();
    d->values.insert_or_assign(std::string(key), std::string(value));
    NoteWrite(Save(*d));
}

void SettingsStore::DeleteKey(std::string_view key) {
    std::lock_guard lock(mutex);
    Db* d = EnsureOpen();
    auto it = d->values.find(key);
    // Deleting an absent key leaves the file alone.
    if (it != d->values.end()) {
        d->values.erase(it);
        NoteWrite(Save(*d));
    }
}

}  // namespace Engine
