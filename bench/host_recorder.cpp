// What one recorded frame costs the main thread: scaling the drawn frame down and adding it to
// the GIF (quantising, finding the changed part, LZW, writing), for a busy and a still screen.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/host/GameRecorder.h"
#include "platform/host/GifWriter.h"

namespace {

// A gradient background with a block that moves each frame, like a plate falling.
void Paint(Engine::PixelImage& image, int frame) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            uint8_t* p = image.rgba.data() + (size_t(y) * image.width + x) * 4;
            const bool block =
                x > 100 && x < 300 && y > (frame * 13) % 700 && y < (frame * 13) % 700 + 150;
            p[0] = block ? 230 : uint8_t(255 - y / 8);
            p[1] = block ? 90 : uint8_t(200 - y / 10);
            p[2] = block ? 40 : uint8_t(150 + x / 8);
            p[3] = 255;
        }
    }
}

void RecordFrames(benchmark::State& state, bool moving) {
    const auto file = std::filesystem::temp_directory_path() / "torvik-bench-record.gif";
    Engine::PixelImage drawn(540, 960);
    std::vector<uint8_t> scaled;
    Engine::GifWriter gif;
    gif.Open(file, Engine::GameRecorder::kMaxWidth, Engine::GameRecorder::kMaxHeight);
    int frame = 0;
    int64_t bytesBefore = 0;
    for (auto _ : state) {
        if (moving || frame == 0) {
            state.PauseTiming();
            Paint(drawn, frame);
            state.ResumeTiming();
        }
        Engine::ScaleFrame(drawn, gif.Width(), gif.Height(), scaled);
        gif.AddFrame(scaled.data(), int64_t(frame) * 100);
        ++frame;
    }
    gif.Close(int64_t(frame) * 100);
    bytesBefore = int64_t(std::filesystem::file_size(file));
    state.counters["bytes_per_frame"] = double(bytesBefore) / std::max(1, frame);
    std::filesystem::remove(file);
}

void BM_RecordBusyFrame(benchmark::State& state) {
    RecordFrames(state, true);
}
void BM_RecordStillFrame(benchmark::State& state) {
    RecordFrames(state, false);
}

}  // namespace

BENCHMARK(BM_RecordBusyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordStillFrame)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
