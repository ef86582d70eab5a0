// Triangle fill and set-up rates into a 1024 x 768 colour and depth target: batches of equal
// triangles that tile the target without overlapping, of about 16, 256 and 4096 pixels.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "raster/Rasterizer.h"

using namespace Rasterizer_n;

namespace {

constexpr s32 kWidth = 1024, kHeight = 768;

struct Scene {
    u32* colour;
    float* depth;
    std::vector<u32> texels;
    std::vector<u8> map;
    Scene()
        : colour(static_cast<u32*>(std::aligned_alloc(64, (size_t)kWidth * kHeight * 4))),
          depth(static_cast<float*>(std::aligned_alloc(64, (size_t)kWidth * kHeight * 4))),
          texels(256 * 128),
          map(256 * 256) {
        for (u32 i = 0; i < texels.size(); ++i) texels[i] = 0xFF000000u | (i * 2654435761u >> 8);
        for (u32 i = 0; i < map.size(); ++i) map[i] = (u8)(210 + i % 46);
        _mm_setcsr(_mm_getcsr() | 0x8040);
        m_pColourBuffer = colour;
        m_pDepthBuffer = depth;
        m_ScreenPitch = kWidth;
        SetViewport({0, 0, kWidth, kHeight, 0.0f, 1.0f});
        SetTargetSize(kWidth, kHeight);
        RecomputeDistanceFogParams(0.25f, 0xFF8090A0u);
    }
    void clear(u32 c, float z) {
        for (size_t i = 0; i < (size_t)kWidth * kHeight; ++i) {
            colour[i] = c;
            depth[i] = z;
        }
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

// Right triangles with legs sqrt(2 n), one per cell of the target, at depth 0.5.
std::vector<Triangle_s> Batch(int pixels) {
    const float leg = std::sqrt(2.0f * (float)pixels);
    const int cell = (int)leg + 2;
    std::vector<Triangle_s> out;
    Scene& s = scene();
    u32 k = 0;
    for (int y = 0; y + cell <= kHeight; y += cell)
        for (int x = 0; x + cell <= kWidth; x += cell, ++k) {
            Triangle_s t;
            const float x0 = (float)x + 0.3f, y0 = (float)y + 0.2f;
            t.Position[0] = {x0, y0, 0.5f, 1.0f};
            t.Position[1] = {x0 + leg, y0, 0.5f, 1.0f};
            t.Position[2] = {x0, y0 + leg, 0.5f, 1.0f};
            t.Colour[0] = ColourToLanes(0xFF0000FFu + (k << 8));
            t.Colour[1] = ColourToLanes(0xFF00FF00u + k);
            t.Colour[2] = ColourToLanes(0xFFFF0000u + (k << 4));
            t.TexCoord[0] = {0.0f, 0.0f, 0.0f, 0.0f};
            t.TexCoord[1] = {127.0f, 0.0f, 0.0f, 0.0f};
            t.TexCoord[2] = {0.0f, 127.0f, 0.0f, 0.0f};
            t.TexScale[0] = {1.5f, 1.5f, 1.5f, 1.5f};
            t.TexOffset[0] = {3.0f, 5.0f, 3.0f, 5.0f};
            t.ShadowMapShift = _mm_setzero_si128();
            t.FlatColour = 0xFF336699u;
            t.Alpha = 0x009B009Bu;
            t.pTexels[0] = t.pTexels[1] = t.pTexels[2] = s.texels.data();
            t.pShadowMap = s.map.data();
            out.push_back(t);
        }
    return out;
}

using Draw = void (*)(const Triangle_s&);

void FlatColour(const Triangle_s& t) {
    RenderTriangle<ShadeMode_Flat, TexAddress_Repeat, TexAddress_Repeat, false, FogMode_None, BlendMode_Opaque, false,
                   false, false, true, false>(t);
}
void FlatDepth(const Triangle_s& t) {
    RenderTriangle<ShadeMode_Flat, TexAddress_Repeat, TexAddress_Repeat, false, FogMode_None, BlendMode_Opaque, false,
                   false, true, false, true>(t);
}
void Gouraud(const Triangle_s& t) {
    RenderTriangle<ShadeMode_Gouraud, TexAddress_Repeat, TexAddress_Repeat, false, FogMode_None, BlendMode_Opaque,
                   false, false, true, true, true>(t);
}
// Transform, shadow map, distance fog and constant alpha, depth tested and written.
void Fullest(const Triangle_s& t) {
    RenderTriangle<ShadeMode_Textured, TexAddress_Repeat, TexAddress_Repeat, true, FogMode_Distance,
                   BlendMode_ConstantAlpha, false, true, true, true, true>(t);
}

// Pixels of one batch, counted once by drawing it flat into a cleared target.
double PixelsOf(const std::vector<Triangle_s>& batch) {
    Scene& s = scene();
    s.clear(0, 3.4e38f);
    for (const Triangle_s& t : batch) FlatColour(t);
    double n = 0;
    for (size_t i = 0; i < (size_t)kWidth * kHeight; ++i) n += s.colour[i] != 0;
    return n;
}

void Run(benchmark::State& state, Draw draw, float storedDepth) {
    const std::vector<Triangle_s> batch = Batch((int)state.range(0));
    const double pixels = PixelsOf(batch);
    Scene& s = scene();
    s.clear(0xFF000000u, storedDepth);
    for (auto _ : state) {
        for (const Triangle_s& t : batch) draw(t);
        benchmark::ClobberMemory();
    }
    const double iterations = (double)state.iterations();
    state.counters["pixels/s"] = benchmark::Counter(pixels * iterations, benchmark::Counter::kIsRate);
    state.counters["triangles/s"] = benchmark::Counter((double)batch.size() * iterations, benchmark::Counter::kIsRate);
    state.counters["px/tri"] = pixels / (double)batch.size();
}

// Depth cleared far: every pixel passes (equal depths pass on later rounds).
void BM_FlatColourOnly(benchmark::State& s) { Run(s, FlatColour, 3.4e38f); }
void BM_FlatDepthOnlyZTest(benchmark::State& s) { Run(s, FlatDepth, 3.4e38f); }
void BM_GouraudZTest(benchmark::State& s) { Run(s, Gouraud, 3.4e38f); }
void BM_TexturedFullestZTest(benchmark::State& s) { Run(s, Fullest, 3.4e38f); }
// Depth cleared near: every pixel fails the test.
void BM_GouraudHidden(benchmark::State& s) { Run(s, Gouraud, 0.0f); }
void BM_TexturedFullestHidden(benchmark::State& s) { Run(s, Fullest, 0.0f); }

#define SIZES ->Arg(16)->Arg(256)->Arg(4096)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_FlatColourOnly) SIZES;
BENCHMARK(BM_FlatDepthOnlyZTest) SIZES;
BENCHMARK(BM_GouraudZTest) SIZES;
BENCHMARK(BM_TexturedFullestZTest) SIZES;
BENCHMARK(BM_GouraudHidden) SIZES;
BENCHMARK(BM_TexturedFullestHidden) SIZES;

}  // namespace

BENCHMARK_MAIN();
