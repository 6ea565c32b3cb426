// What both settings-store backends do alike, on their own detail::SettingsDb (which each
// defines before it includes this, inside namespace Engine): the store's life, and whether what
// is saved is kept.

SettingsStore& SettingsStore::Get() {
    static SettingsStore* store = new SettingsStore();  // usable by statics that save at exit
    return *store;
}

SettingsStore::SettingsStore() = default;
SettingsStore::~SettingsStore() = default;

void SettingsStore::Close() {
    std::lock_guard lock(mutex);
    CloseLocked();
}

void SettingsStore::CloseLocked() {
    db.reset();
    wantedFile = false;
    unsaved = 0;
}

void SettingsStore::NoteWrite(bool ok) {
    if (!ok || (wantedFile && db && db->path.empty())) {
        ++unsaved;
    }
}

bool SettingsStore::Keeping() const {
    std::lock_guard lock(mutex);
    return !wantedFile || (db && !db->path.empty() && unsaved == 0);
}

int SettingsStore::UnsavedWrites() const {
    std::lock_guard lock(mutex);
    return unsaved;
}

std::string SettingsStore::FilePath() const {
    std::lock_guard lock(mutex);
    return db ? db->path : std::string();
}

bool SettingsStore::IsInMemory() const {
    std::lock_guard lock(mutex);
    return !db || db->path.empty();
}
