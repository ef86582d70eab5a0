// Sprite draws into a 1024 x 768 target: a 256 x 256 sprite with varied alpha drawn unscaled
// 1,000 times at a 16-byte-aligned and at an unaligned column; scaled draws of 64 x 64 to
// 200 x 200 and of a 128 x 128 texture view to 16 x 16, with and without the depth test; and
// the 256 x 256 sprite turned by 30 degrees onto a parallelogram with alpha. The "pixels"
// figure is the rate of destination pixels per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "sprite/Sprite.h"
#include "util/array/simplearray.h"

namespace {

typedef Sprite_c S;
const s32 TargetWidth = 1024, TargetHeight = 768, Size = 256, Draws = 1000;

struct Scene {
    Scene()
        : colour(static_cast<u32*>(_aligned_malloc((size_t)TargetWidth * TargetHeight * 4, 64))),
          depth(static_cast<float*>(_aligned_malloc((size_t)TargetWidth * TargetHeight * 4, 64))) {
        std::mt19937 rng(7);
        for (s32 i = 0; i < TargetWidth * TargetHeight; ++i) colour[i] = rng() | 0xFF000000u;
        for (s32 i = 0; i < TargetWidth * TargetHeight; ++i) depth[i] = 3.4e38f;
        sprite.Allocate(Size, Size);
        for (s32 i = 0; i < Size * Size; ++i) sprite.m_pPixels[i] = rng();
    }
    ~Scene() {
        _aligned_free(colour);
        _aligned_free(depth);
    }
    S::Target_s target() const { return S::Target_s{colour, depth, TargetWidth, 0, 0, TargetWidth, TargetHeight}; }
    u32* colour;
    float* depth;
    S sprite;
};

void Draw(benchmark::State& state, int op, int mode, s32 x) {
    Scene scene;
    S::Renderer_t fn = S::UnscaledRenderer(op, mode);
    S::RenderParams_s p{};
    p.X = x;
    p.Y = 100;
    p.Colour = 0xC0FFE0A0;
    const S::Target_s t = scene.target();
    for (auto _ : state) {
        for (int i = 0; i < Draws; ++i) (scene.sprite.*fn)(p, t);
        benchmark::DoNotOptimize(scene.colour[100 * TargetWidth + x]);
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] =
        benchmark::Counter((double)state.iterations() * Draws * Size * Size, benchmark::Counter::kIsRate);
}

// A source of side `from` (the 128 one a view of stride 256, as particles and billboards draw
// texture-cache entries) stretched to `to`, modulated and alpha-blended, at positions spread
// over the target.
void Scaled(benchmark::State& state, s32 from, s32 to, bool zTest) {
    Scene scene;
    std::vector<u32> texels((size_t)256 * from);
    std::mt19937 rng(3);
    for (u32& t : texels) t = rng();
    S view;
    view.m_Width = view.m_Height = from;
    view.m_Stride = from == 128 ? 256 : from;
    view.m_pPixels = texels.data();
    S::Renderer_t fn = S::ScaledRenderer(S::ColourOp_Modulate, S::BlendMode_Alpha, true, zTest);
    S::RenderParams_s p{};
    p.Z = 1.0f;
    p.Colour = 0xC0FFE0A0;
    p.Width = p.Height = to;
    const S::Target_s t = scene.target();
    const int draws = 4000000 / (to * to) + 1;
    for (auto _ : state) {
        for (int i = 0; i < draws; ++i) {
            p.X = (i * 37) % (TargetWidth - to);
            p.Y = (i * 53) % (TargetHeight - to);
            (view.*fn)(p, t);
        }
        benchmark::DoNotOptimize(scene.colour[0]);
        benchmark::ClobberMemory();
    }
    view.m_pPixels = nullptr;
    state.counters["pixels"] =
        benchmark::Counter((double)state.iterations() * draws * to * to, benchmark::Counter::kIsRate);
}

void Rotated(benchmark::State& state) {
    Scene scene;
    const float a = 30.0f * 3.14159265f / 180.0f, c = std::cos(a) * Size, s = std::sin(a) * Size;
    S::ParallelogramRenderParams_s p{};
    p.X[0] = 400.0f;
    p.Y[0] = 150.0f;
    p.X[1] = p.X[0] + c;
    p.Y[1] = p.Y[0] + s;
    p.X[2] = p.X[0] - s;
    p.Y[2] = p.Y[0] + c;
    S::ParallelogramRenderer_t fn = S::ParallelogramRenderer(S::ColourOp_None, S::BlendMode_Alpha);
    const S::Target_s t = scene.target();
    for (auto _ : state) {
        for (int i = 0; i < Draws; ++i) (scene.sprite.*fn)(p, t);
        benchmark::DoNotOptimize(scene.colour[300 * TargetWidth + 400]);
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] =
        benchmark::Counter((double)state.iterations() * Draws * Size * Size, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK_CAPTURE(Draw, plain_aligned, S::ColourOp_None, S::BlendMode_Replace, 64)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Draw, plain_unaligned, S::ColourOp_None, S::BlendMode_Replace, 61)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Draw, alpha_aligned, S::ColourOp_None, S::BlendMode_Alpha, 64)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Draw, alpha_unaligned, S::ColourOp_None, S::BlendMode_Alpha, 61)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Draw, modulate_alpha_aligned, S::ColourOp_Modulate, S::BlendMode_Alpha, 64)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Draw, modulate_alpha_unaligned, S::ColourOp_Modulate, S::BlendMode_Alpha, 61)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(Scaled, up_64_to_200, 64, 200, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Scaled, up_64_to_200_depth, 64, 200, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Scaled, down_128_to_16, 128, 16, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Scaled, down_128_to_16_depth, 128, 16, true)->Unit(benchmark::kMillisecond);
BENCHMARK(Rotated)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
