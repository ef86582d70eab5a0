// Models: building 10,000 models of 500 faces from the plain view of their creation arrays
// (the work of h.U after its copies of the Java arrays), and lighting them: the first
// lighting, as a model's first draw does it (normals, then the unlit colours), and lighting
// again (the colours rewritten in place). The model is java/bench/ModelBench's.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "../tests/native/fake_jni.h"
#include "model_bench.h"
#include "model/model.h"
#include "toolkit/texturecache.h"
#include "toolkit/toolkit.h"
#include "util/floatmode.h"
#include "util/memorymanager/allocatedmemory.h"
#include "util/memorymanager/memorymanager.h"

namespace {

using namespace ModelBench_n;

constexpr int Models = 10000;

// The grid, half its quads textured (ids 1 to 4) through a planar, a cylindrical or a cube
// mapping, every tenth face flat.
struct Arrays : Grid {
    std::vector<int> scalex, scaley, scalez, offset1, offset2, offset3;
    std::vector<short> ftex, mapp, mapm, mapn;
    std::vector<signed char> ftype, fmap, maptype, axisturn, uvturn;

    Arrays() {
        for (int f = 0; f < Faces; ++f) {
            const int q = f / 2;
            const bool textured = (column(q) + row(q)) % 2 == 0;
            ftype.push_back((signed char)(f % 10 == 9 ? 1 : 0));
            ftex.push_back((short)(textured ? 1 + q % 4 : -1));
            fmap.push_back((signed char)(textured ? q % 3 : 255));
        }
        // Planar through three grid corners; a cylinder and a cube about y.
        const int m[3][7] = {{0, 0, W - 1, W * (H - 1), 0, 0, 0},
                             {1, 0, 32767, 0, 1024, 64, 1024},
                             {2, 0, 32767, 0, 64, 64, 64}};
        for (const auto& r : m) {
            maptype.push_back((signed char)r[0]);
            mapp.push_back((short)r[1]);
            mapm.push_back((short)r[2]);
            mapn.push_back((short)r[3]);
            scalex.push_back(r[4]);
            scaley.push_back(r[5]);
            scalez.push_back(r[6]);
            axisturn.push_back(0);
            uvturn.push_back(0);
            offset1.push_back(0);
            offset2.push_back(0);
            offset3.push_back(0);
        }
    }
    model_arrays view() const {
        model_arrays a = Grid::view(FM_ANIMATE_VERTICES | FM_ANIMATE_COLOURS | FM_RECOL);
        a.ftype = view_of(ftype), a.fmap = view_of(fmap), a.ftex = view_of(ftex);
        a.mapcount = 3;
        a.maptype = view_of(maptype);
        a.mapp = view_of(mapp), a.mapm = view_of(mapm), a.mapn = view_of(mapn);
        a.scalex = view_of(scalex), a.scaley = view_of(scaley), a.scalez = view_of(scalez);
        a.axisturn = view_of(axisturn), a.uvturn = view_of(uvturn);
        a.offset1 = view_of(offset1), a.offset2 = view_of(offset2), a.offset3 = view_of(offset3);
        return a;
    }
};

// A toolkit over the recording JNI environment with four texture descriptions, and a pool
// that holds 10,000 models lit (about 36 KB each).
struct Scene {
    fakejni::Env fake;
    std::unique_ptr<toolkit> tk;
    memorymanager pool{448u << 20};
    Arrays arrays;
    std::vector<std::unique_ptr<model>> models;

    Scene() : tk(new toolkit(&fake.env, reinterpret_cast<jobject>(7), reinterpret_cast<jobject>(8), 8)) {
        toolkit::m_pInstance = tk.get();
        texturemetrics grey{}, bright{};
        grey.greymix = 64;
        bright.brighten = 32;
        tk->m_pTextureCache->upload_texturemetrics(2, grey);
        tk->m_pTextureCache->upload_texturemetrics(3, bright);
    }
    ~Scene() {
        models.clear();
        toolkit::m_pInstance = nullptr;
    }
    void build_all() {
        const model_arrays view = arrays.view();
        for (int i = 0; i < Models; ++i) models.emplace_back(model::build(pool, view));
    }
};

void BM_Build10000Models(benchmark::State& state) {
    LibraryFloatMode_c mode;
    Scene s;
    const double best = FastestPass(state, [&] { s.models.clear(); }, [&] { s.build_all(); });
    state.counters["best models/s"] = Models / best;
    state.counters["best us/model"] = best / Models * 1e6;
    state.counters["bytes/model"] = (double)allocatedmemory::allocated_size / Models;
}
BENCHMARK(BM_Build10000Models)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Each pass lights 10,000 models that have neither lit colours nor normals.
void BM_LightFirst(benchmark::State& state) {
    LibraryFloatMode_c mode;
    Scene s;
    s.build_all();
    const double best = FastestPass(state,
               [&] {
                   for (auto& m : s.models) {
                       m->frgb = sharedarray<argb>();
                       m->vnormal = sharedarray<Vector4_s>();
                       m->fnormal = sharedarray<Vector4_s>();
                   }
                   // The room they leave goes to the end of the pool, which then holds the new
                   // arrays without compacting: the pass times the lighting alone.
                   s.pool.defragment();
               },
               [&] {
                   for (auto& m : s.models) m->light(false);
               });
    state.counters["best lit faces/s"] = Models * 500 / best;
}
BENCHMARK(BM_LightFirst)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Each pass lights 10,000 lit models again: the colours only, into their arrays.
void BM_LightAgain(benchmark::State& state) {
    LibraryFloatMode_c mode;
    Scene s;
    s.build_all();
    for (auto& m : s.models) m->light(false);
    const double best = FastestPass(state, [] {}, [&] {
        for (auto& m : s.models) m->light(false);
    });
    state.counters["best lit faces/s"] = Models * 500 / best;
}
BENCHMARK(BM_LightAgain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
