// Cost of a bus dispatch per listener called: 1, 10 and 100 matching listeners on one key,
// member handlers without arguments and with a record argument, and lambdas.
#include <benchmark/benchmark.h>

#include <string>

#include "core/MsgSystem.h"
#include "platform/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"

namespace BenchBus {

struct Record {
    std::string nickName = "player";
    int id = 7;
};

class Listener : public Engine::Component {
public:
    long calls = 0;
    long sum = 0;
    void OnEvent() { ++calls; }
    void OnRecord(const Record& r) { sum += r.id; }
};

}  // namespace BenchBus

namespace {

using BenchBus::Listener;
using Torvik::MsgListener;
using Torvik::MsgSystem;

// `count` listeners on their own components, registered with `make`.
template <class Make>
void Fill(int count, Make make) {
    // The library may call a benchmark several times with growing iteration counts, so each call
    // starts from an empty bus. Listeners left from an earlier call would make a run for 100
    // dispatch to 200.
    Engine::Start();
    Engine::Reset();
    MsgSystem::RemoveAllListener();
    for (int i = 0; i < count; ++i) {
        auto* l = Engine::SceneObject::Create("Listener")->AddComponent<Listener>();
        MsgSystem::AddListener("120101", make(l));
    }
}

// Inverting the rate turns calls per second into seconds per call: 1000 iterations over 10
// listeners in 1 ms are 10000 calls, so 100 ns each. Call it after the timed loop, when the
// iteration count is final.
void ReportPerCall(benchmark::State& state, int listeners) {
    state.counters["per_call"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * listeners,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    MsgSystem::RemoveAllListener();
}

void BM_DispatchNoArguments(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Fill(n, [](Listener* l) { return MSG_LISTENER(l, &Listener::OnEvent); });
    for (auto _ : state) {
        MsgSystem::Dispatch("120101");
    }
    ReportPerCall(state, n);
}

void BM_DispatchRecord(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Fill(n, [](Listener* l) { return MSG_LISTENER(l, &Listener::OnRecord); });
    // Built outside the loop so that making its string isn't timed.
    const BenchBus::Record record;
    for (auto _ : state) {
        MsgSystem::Dispatch("120101", record);
    }
    ReportPerCall(state, n);
}

void BM_DispatchLambda(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Fill(n,
         [](Listener* l) { return MsgListener::Lambda(l, "Count", [l](int v) { l->sum += v; }); });
    for (auto _ : state) {
        MsgSystem::Dispatch("120101", 1);
    }
    ReportPerCall(state, n);
}

// Half the listeners take another shape: the cost of passing them by.
void BM_DispatchMixedShapes(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    int i = 0;
    // The counter gives even positions OnEvent and odd ones OnRecord, so 10 listeners split into 5
    // and 5. Fill calls this before it returns, so holding `i` by reference is fine.
    Fill(n, [&i](Listener* l) {
        return i++ % 2 ? MSG_LISTENER(l, &Listener::OnRecord) : MSG_LISTENER(l, &Listener::OnEvent);
    });
    for (auto _ : state) {
        MsgSystem::Dispatch("120101");
    }
    // Only the OnEvent half counts as called, rounded up because position 0 is one of them. The
    // time spent passing over the others is therefore included in the cost per call.
    ReportPerCall(state, (n + 1) / 2);
}

BENCHMARK(BM_DispatchNoArguments)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK(BM_DispatchRecord)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK(BM_DispatchLambda)->Arg(1)->Arg(10)->Arg(100);
// Starts at 10, since a single listener gives no mix.
BENCHMARK(BM_DispatchMixedShapes)->Arg(10)->Arg(100);

}  // namespace

BENCHMARK_MAIN();
