// Settings store costs: a read of an integer, and a durable write (committed and synced before it
// returns). Targets: read below 20 us, write below 5 ms. The store lives in a fresh directory
// under TORVIK_BENCH_DIR, or under the working directory (a real disk, unlike a tmpfs /tmp, so
// the sync is paid for).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/log/Log.h"
#include "platform/settings/SettingsStore.h"

namespace {

struct BenchStore {
    std::filesystem::path dir;

    BenchStore() {
        const char* base = std::getenv("TORVIK_BENCH_DIR");
        std::string pattern =
            (std::filesystem::path(base ? base : ".") / "settings-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::abort();
        }
        dir = std::filesystem::absolute(pattern);
        Engine::SettingsStore::Get().Open(dir.string());
    }
    ~BenchStore() {
        Engine::SettingsStore::Get().Close();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_GetInt(benchmark::State& state) {
    BenchStore bench;
    auto& store = Engine::SettingsStore::Get();
    store.SetInt("keyIndexLevel_TK", 41);
    for (int i = 0; i < 200; ++i) {
        store.SetString("filler" + std::to_string(i), "some saved text");
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.GetInt("keyIndexLevel_TK", 0));
    }
}
BENCHMARK(BM_GetInt)->Unit(benchmark::kMicrosecond);

void BM_SetIntDurable(benchmark::State& state) {
    BenchStore bench;
    auto& store = Engine::SettingsStore::Get();
    int value = 0;
    for (auto _ : state) {
        store.SetInt("keyIndexLevel_TK", ++value);
    }
}
BENCHMARK(BM_SetIntDurable)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SetStringDurable(benchmark::State& state) {
    BenchStore bench;
    auto& store = Engine::SettingsStore::Get();
    std::string text(4000, 'x');  // about the size of the saved level list
    int value = 0;
    for (auto _ : state) {
        text[0] = static_cast<char>('a' + (++value % 26));
        store.SetString("cf_level", text);
    }
}
BENCHMARK(BM_SetStringDurable)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    Engine::Log::SetQuiet(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
