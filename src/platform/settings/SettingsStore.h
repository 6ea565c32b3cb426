#pragma once
// The key-value settings store: integers and strings with defaults, kept in "prefs.sqlite" in the
// data directory. Every write is committed durably before it returns, so progress survives a
// crash or a killed process. A store that cannot be read is moved aside (never deleted) and a fresh
// one is used; when the directory cannot be written the store lives in memory for the run.
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace Engine {

namespace detail {
struct SettingsDb;
}

class SettingsStore {
public:
    // The process-wide store. Until Open is called it is an empty store in memory.
    static SettingsStore& Get();

    SettingsStore();
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Opens (creating when needed) dataDir/prefs.sqlite, closing whatever was open before. Returns
    // false when the store had to fall back to memory; the store is usable either way.
    bool Open(const std::string& dataDir);
    // Closes the file; later calls work on an empty store in memory again.
    void Close();

    int GetInt(std::string_view key, int defaultValue = 0);
    void SetInt(std::string_view key, int value);
    std::string GetString(std::string_view key, std::string_view defaultValue = {});
    void SetString(std::string_view key, std::string_view value);
    // Several integers in one transaction: after a crash either all are saved or none.
    void SetInts(std::initializer_list<std::pair<std::string_view, int>> values);
    bool HasKey(std::string_view key);
    void DeleteKey(std::string_view key);

    // Path of the open store file; empty while the store is in memory.
    std::string FilePath() const;
    bool IsInMemory() const;
    // False once an opened store is not keeping what is saved: it fell back to memory, or a save
    // failed. The player is to be told that progress will not be kept.
    bool Keeping() const;
    // Saves since Open that were not kept.
    int UnsavedWrites() const;

    static constexpr const char* FileName = "prefs.sqlite";

private:
    detail::SettingsDb* EnsureOpen();
    void CloseLocked();
    // Counts a save that failed (false) or went only to memory.
    void NoteWrite(bool ok);

    mutable std::mutex mutex;
    std::unique_ptr<detail::SettingsDb> db;
    bool warnedBeforeOpen = false;
    bool wantedFile = false;  // Open was asked for a file
    int unsaved = 0;
};

}  // namespace Engine
