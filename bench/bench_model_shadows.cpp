// Model shadows: 1,000 models of 500 faces each cast their shadow under a slanting sun,
// into new shadows (mask allocated in the model's pool, as a first call does) and into the
// shadows of the previous pass (cleared and filled in place, as a client calling every frame
// does). Figures: the best pass's shadows per second and faces per second.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "../tests/native/fake_jni.h"
#include "model_bench.h"
#include "model/model.h"
#include "terrain/shadow.h"
#include "toolkit/toolkit.h"
#include "util/floatmode.h"

namespace {

constexpr int Models = 1000;
constexpr int Faces = 500;

// The shared 500-face grid with every 25th face fully transparent: it casts nothing but is
// still looked at.
model_arrays shadowcaster(ModelBench_n::Grid& g) {
    for (size_t f = 0; f < g.ftrans.size(); ++f) g.ftrans[f] = (signed char)(f % 25 == 0 ? -1 : 0);
    return g.view(FM_GETSHADOW);
}

struct Scene {
    fakejni::Env fake;
    std::unique_ptr<toolkit> tk;
    memorymanager pool{64u << 20};
    std::vector<std::unique_ptr<model>> models;
    std::vector<std::unique_ptr<shadow>> shadows;

    Scene() : tk(new toolkit(&fake.env, reinterpret_cast<jobject>(7), nullptr, 0)) {
        toolkit::m_pInstance = tk.get();
        tk->set_globalsun(0xFFFFFF, 1.0f, 1.0f, -0.5f, -1.0f, 0.25f);
        ModelBench_n::Grid g;
        const model_arrays view = shadowcaster(g);
        for (int i = 0; i < Models; ++i) models.emplace_back(model::build(pool, view));
        for (auto& m : models) {
            if (m->fcount != Faces) throw "the grid must have 500 faces";
            m->calcbounding();
        }
        shadows.resize(Models);
    }
    ~Scene() {
        shadows.clear();
        models.clear();
        toolkit::m_pInstance = nullptr;
    }
    // Every model's shadow, given the one it made last; the old one is freed when not reused.
    void cast() {
        for (int i = 0; i < Models; ++i) {
            shadow* s = models[i]->getshadow(shadows[i].get());
            if (s != shadows[i].get()) shadows[i].reset(s);
        }
    }
};

void report(benchmark::State& state, const Scene& s, double best) {
    state.counters["best shadows/s"] = Models / best;
    state.counters["best faces/s"] = (double)Models * Faces / best;
    state.counters["mask bytes"] = s.shadows[0]->capacity();
}

void BM_NewShadows(benchmark::State& state) {
    LibraryFloatMode_c mode;
    Scene s;
    const double best = ModelBench_n::FastestPass(
        state,
        [&] {
            for (auto& sh : s.shadows) sh.reset();
            s.pool.defragment();  // the freed masks' room at the end: no compaction in the pass
        },
        [&] { s.cast(); });
    report(state, s, best);
}
BENCHMARK(BM_NewShadows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ReusedShadows(benchmark::State& state) {
    LibraryFloatMode_c mode;
    Scene s;
    s.cast();
    const double best = ModelBench_n::FastestPass(state, [] {}, [&] { s.cast(); });
    report(state, s, best);
}
BENCHMARK(BM_ReusedShadows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
