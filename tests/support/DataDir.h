#pragma once
// A fresh data directory for one test: the device's data directory and the settings store point
// into it while the object lives; the store closes and the directory goes with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/device/Device.h"
#include "platform/settings/SettingsStore.h"
#include "support/TempDir.h"

namespace TestSupport {

class DataDir {
public:
    DataDir() {
        Engine::Device::SetDataDirectory(dir.path);
        EXPECT_TRUE(Engine::SettingsStore::Get().Open(dir.Str())) << "no store in " << dir.Str();
    }
    ~DataDir() {
        Engine::SettingsStore::Get().Close();
        Engine::Device::SetDataDirectory({});
    }
    DataDir(const DataDir&) = delete;
    DataDir& operator=(const DataDir&) = delete;

    const std::filesystem::path& path() const { return dir.path; }

private:
    TempDir dir;
};

}  // namespace TestSupport
