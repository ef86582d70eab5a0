// Model shadows: 1,000 models of 500 faces each cast their shadow under a slanting sun,
// into new shadows (mask allocated in the model's pool, as a first call does) and into the
// shadows of the previous pass (cleared and filled in place, as a client calling every frame
// does). Figures: the best pass's shadows per second and faces per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "../tests/native/fake_jni.h"
#include "model/model.h"
#include "terrain/shadow.h"
#include "toolkit/toolkit.h"
#include "util/floatmode.h"

namespace {

constexpr int Models = 1000;
constexpr int Faces = 500;

// A grid of 26 x 11 vertices 16 units apart with rolling heights, 250 quads of two faces;
// every 25th face fully transparent (it casts nothing but is still looked at).
struct Grid {
    static constexpr int W = 26, H = 11;
    std::vector<int> vx, vy, vz;
    std::vector<short> fa, fb, fc, fhsl;
    std::vector<signed char> ftrans;

    Grid() {
        for (int j = 0; j < H; ++j)
            for (int i = 0; i < W; ++i) {
                vx.push_back(i * 16 - 200);
                vy.push_back(-(i * j % 7) * 12);
                vz.push_back(j * 16 - 80);
            }
        for (int j = 0; j < H - 1; ++j)
            for (int i = 0; i < W - 1; ++i) {
                const int v = i + W * j;
                const short corners[2][3] = {{(short)v, (short)(v + 1), (short)(v + W + 1)},
                                             {(short)v, (short)(v + W + 1), (short)(v + W)}};
                for (const auto& c : corners) {
                    fa.push_back(c[0]);
                    fb.push_back(c[1]);
                    fc.push_back(c[2]);
                    fhsl.push_back((short)(0x1000 + (int)fa.size() * 97));
                    ftrans.push_back((signed char)(fa.size() % 25 == 0 ? -1 : 0));
                }
            }
    }
    template <class T>
    static model_array<T> of(const std::vector<T>& v) {
        model_array<T> a;
        a.data = v.data();
        a.length = (s32)v.size();
        return a;
    }
    model_arrays view() const {
        model_arrays a;
        a.vcount = a.vused = W * H;
        a.vx = of(vx);
        a.vy = of(vy);
        a.vz = of(vz);
        a.facecount = (s32)fa.size();
        a.fa = of(fa);
        a.fb = of(fb);
        a.fc = of(fc);
        a.fhsl = of(fhsl);
        a.ftrans = of(ftrans);
        a.functionmask = FM_GETSHADOW;
        a.ambient = 128;
        a.contrast = 256;
        return a;
    }
};

struct Scene {
    fakejni::Env fake;
    std::unique_ptr<toolkit> tk;
    memorymanager pool{64u << 20};
    std::vector<std::unique_ptr<model>> models;
    std::vector<std::unique_ptr<shadow>> shadows;

    Scene() : tk(new toolkit(&fake.env, reinterpret_cast<jobject>(7), nullptr, 0)) {
        toolkit::m_pInstance = tk.get();
        tk->set_globalsun(0xFFFFFF, 1.0f, 1.0f, -0.5f, -1.0f, 0.25f);
        const Grid g;
        const model_arrays view = g.view();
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

// The fastest pass in seconds: other work on a shared machine can only slow one down.
template <class Prepare, class Pass>
double FastestPass(benchmark::State& state, Prepare prepare, Pass pass) {
    double best = 1e30;
    for (auto _ : state) {
        prepare();
        const auto t0 = std::chrono::steady_clock::now();
        pass();
        benchmark::ClobberMemory();
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(t);
        best = std::min(best, t);
    }
    return best;
}

void report(benchmark::State& state, const Scene& s, double best) {
    state.counters["best shadows/s"] = Models / best;
    state.counters["best faces/s"] = (double)Models * Faces / best;
    state.counters["mask bytes"] = s.shadows[0]->capacity();
}

void BM_NewShadows(benchmark::State& state) {
    LibraryFloatMode_c mode;
    Scene s;
    const double best = FastestPass(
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
    const double best = FastestPass(state, [] {}, [&] { s.cast(); });
    report(state, s, best);
}
BENCHMARK(BM_ReusedShadows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
