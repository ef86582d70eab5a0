// Picking: 10,000 screen points against a model of 500 faces (a 26 x 11 grid of 16-unit
// quads, 416 x 160 pixels on the screen), once with the face boxes and once by the bounds
// alone, best of several passes. The points are a 100 x 100 grid over a 512 x 256 area
// around the model: most fall inside its rectangle and are tested face by face. Also light
// sharing between two such grids that meet along an edge.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "../tests/native/fake_jni.h"
#include "model_bench.h"
#include "model/model.h"
#include "raster/Rasterizer.h"
#include "toolkit/threadresource.h"
#include "toolkit/toolkit.h"
#include "util/array/simplearray.h"
#include "util/floatmode.h"
#include "util/memorymanager/memorymanager.h"

namespace {

constexpr int Points = 10000;
constexpr int W = 512, H = 256;

// The 26 x 11 grid of vertices at (16 i, 16 j, depth), 250 quads of two smooth faces, from
// origin x0; mask its function mask.
model* grid(memorymanager& pool, int x0, u32 mask) {
    const int GW = 26, GH = 11;
    std::vector<int> vx, vy, vz;
    std::vector<short> fa, fb, fc, fhsl;
    for (int j = 0; j < GH; ++j)
        for (int i = 0; i < GW; ++i) {
            vx.push_back(x0 + 16 * i);
            vy.push_back(16 * j);
            vz.push_back((i * j) % 7 * 4);
        }
    for (int j = 0; j < GH - 1; ++j)
        for (int i = 0; i < GW - 1; ++i) {
            const short v = (short)(i + GW * j);
            fa.insert(fa.end(), {v, v});
            fb.insert(fb.end(), {(short)(v + 1), (short)(v + GW + 1)});
            fc.insert(fc.end(), {(short)(v + GW + 1), (short)(v + GW)});
            fhsl.insert(fhsl.end(), {0x1234, 0x1234});
        }
    model_arrays a;
    a.vcount = a.vused = GW * GH;
    a.vx = view_of(vx);
    a.vy = view_of(vy);
    a.vz = view_of(vz);
    a.facecount = (s32)fa.size();
    a.fa = view_of(fa);
    a.fb = view_of(fb);
    a.fc = view_of(fc);
    a.fhsl = view_of(fhsl);
    a.functionmask = mask;
    a.ambient = 128;
    a.contrast = 256;
    return model::build(pool, a);
}

// A toolkit over the recording JNI environment, a W x H target, an orthographic view in
// which model point (x, y, z) under the identity lands at screen (x, y), a thread resource.
struct Scene {
    fakejni::Env fake;
    std::unique_ptr<toolkit> tk;
    u32* colour = static_cast<u32*>(_aligned_malloc(W * H * 4, 64));
    float* depth = static_cast<float*>(_aligned_malloc(W * H * 4, 64));
    memorymanager pool{8u << 20};
    std::unique_ptr<threadresource> tr;

    Scene() : tk(new toolkit(&fake.env, reinterpret_cast<jobject>(7), reinterpret_cast<jobject>(8), 8)) {
        toolkit::m_pInstance = tk.get();
        tk->m_Width = W;
        tk->m_Height = H;
        tk->m_pColourBuffer = colour;
        tk->m_pDepthBuffer = depth;
        tk->resetclipping();
        tk->setup_backbuffer(colour, depth, W, H, W);
        tk->setviewportdepth(0.0f, 1.0f);
        const float p[16] = {2.0f / W, 0, 0, 0, 0, 2.0f / H, 0, 0, 0, 0, 1.0f / 1024, 0, -1, -1, 0, 1};
        tk->set_projection(Matrix_c(p));
        tr.reset(new threadresource(*tk, 0, 0));
    }
    ~Scene() {
        tr.reset();
        Rasterizer_n::m_pColourBuffer = nullptr;
        Rasterizer_n::m_pDepthBuffer = nullptr;
        tk.reset();
        toolkit::m_pInstance = nullptr;
        _aligned_free(colour);
        _aligned_free(depth);
    }
};

void Pick(benchmark::State& state, bool boundsOnly) {
    LibraryFloatMode_c mode;
    Scene s;
    std::unique_ptr<model> m(grid(s.pool, 0, 0));
    Matrix_c world;
    world.m[3][0] = 48.0f;
    world.m[3][1] = 48.0f;
    int hits = 0;
    const double best = ModelBench_n::FastestPass(state, [&] {
        hits = 0;
        for (int j = 0; j < 100; ++j)
            for (int i = 0; i < 100; ++i) hits += m->pixelat(*s.tr, i * W / 100, j * H / 100, world, boundsOnly);
        benchmark::DoNotOptimize(hits);
    });
    state.counters["best points/s"] = Points / best;
    state.counters["best ns/point"] = best / Points * 1e9;
    state.counters["hits"] = hits;
}
void BM_Pick10000PointsFaces(benchmark::State& state) { Pick(state, false); }
void BM_Pick10000PointsBounds(benchmark::State& state) { Pick(state, true); }
BENCHMARK(BM_Pick10000PointsFaces)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Pick10000PointsBounds)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Two grids of 286 vertices that share the edge x = 400: every vertex of one against every
// vertex of the other inside its bounds, with fresh bounds and normals for both each call.
void BM_ShareLight(benchmark::State& state) {
    LibraryFloatMode_c mode;
    Scene s;
    std::unique_ptr<model> a(grid(s.pool, 0, FM_SHARELIGHT)), b(grid(s.pool, 400, FM_SHARELIGHT));
    const double best = ModelBench_n::FastestPass(state, [&] {
        a->vsharednormal = sharedarray<Vector4_s>();
        b->vsharednormal = sharedarray<Vector4_s>();
        a->sharelight(*s.tr, *b, 0, 0, 0, false);
    });
    state.counters["best calls/s"] = 1.0 / best;
    state.counters["best us/call"] = best * 1e6;
}
BENCHMARK(BM_ShareLight)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
