// Cost of instantiating a 200-object template (build, references, lifecycle) and destroying it.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <fstream>

#include "platform/Engine.h"
#include "platform/engine/ContentLoader.h"
#include "platform/engine/World.h"
#include "platform/log/Log.h"

namespace BenchContent {
// Component carried by the leaf objects of the benchmark template. The keys in DescribeFields
// match the JSON that MakeTemplate writes, so a renamed field has to change in both places.
class Node : public Engine::Component {
public:
    Engine::Ref<Engine::SceneObject> next;
    Engine::Vec3 offset;
    float weight = 1;
    template <class F>
    static void DescribeFields(F& f) {
        // The calls are chained, so F's call operator must return something that can be called the
        // same way.
        f("next", &Node::next)("offset", &Node::offset)("weight", &Node::weight);
    }
};
void RegisterComponents() {
    Engine::ComponentRegistry::Register<Node>();
}
}  // namespace BenchContent

namespace {

nlohmann::json MakeTemplate(int objects) {
    nlohmann::json root = {{"name", "Root"}, {"children", nlohmann::json::array()}};
    const int groups = 10;
    // One object is the root; the rest are split evenly, each group's share including the group
    // object itself. For 200: 199 / 10 = 19, a group plus 18 nodes.
    const int perGroup = (objects - 1) / groups;
    for (int g = 0; g < groups; ++g) {
        nlohmann::json group = {{"name", fmt::format("G{}", g)},
                                {"children", nlohmann::json::array()}};
        for (int i = 0; i < perGroup - 1; ++i) {
            // The modulo closes each group into a ring: with 18 nodes, N0 names N1 and N17 names
            // N0. Most references therefore point at a sibling listed later.
            const std::string next = fmt::format("G{}/N{}", g, (i + 1) % (perGroup - 1));
            group["children"].push_back(
                {{"name", fmt::format("N{}", i)},
                 {"position", {i * 0.1, g * 0.2, 0}},
                 {"components", {{{"type", "Node"}, {"next", next}, {"offset", {1, 2, 0}}}}}});
        }
        root["children"].push_back(group);
    }
    // Makes up the remainder of the division: 1 + 10 * 19 = 191, so Extra191 to Extra199 bring the
    // total to 200.
    for (int made = 1 + groups * perGroup; made < objects; ++made) {
        root["children"].push_back({{"name", fmt::format("Extra{}", made)}});
    }
    return root;
}

void BM_Instantiate200(benchmark::State& state) {
    Engine::Log::SetQuiet(true);
    Engine::Start({BenchContent::RegisterComponents});
    Engine::Reset();
    const auto tpl = MakeTemplate(200);
    int count = 0;
    for (auto _ : state) {
        Engine::SceneObject* o =
            Engine::ContentLoader::InstantiateJson(tpl, "bench", nullptr, nullptr);
        benchmark::DoNotOptimize(o);
        // Counting, destruction and the frame after it stay outside the measured time.
        state.PauseTiming();
        // Read before the destroy, while the new instance still exists.
        count = Engine::World::Get().ObjectCount();
        Engine::World::DestroyImmediate(o);
        Engine::World::Get().Frame(1.0 / 60);
        state.ResumeTiming();
    }
    state.counters["objects"] = count;
}
BENCHMARK(BM_Instantiate200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
