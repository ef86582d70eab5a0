// Unscaled sprite draws: a 256 x 256 sprite with varied alpha drawn 1,000 times into a
// 1024 x 768 target, at a 16-byte-aligned and at an unaligned column. The "pixels" figure is the
// rate in pixels per second.
#include <benchmark/benchmark.h>

#include <random>

#include "sprite/Sprite.h"
#include "util/array/simplearray.h"

namespace {

typedef Sprite_c S;
const s32 TargetWidth = 1024, TargetHeight = 768, Size = 256, Draws = 1000;

struct Scene {
    Scene() : colour(static_cast<u32*>(_aligned_malloc((size_t)TargetWidth * TargetHeight * 4, 64))) {
        std::mt19937 rng(7);
        for (s32 i = 0; i < TargetWidth * TargetHeight; ++i) colour[i] = rng() | 0xFF000000u;
        sprite.Allocate(Size, Size);
        for (s32 i = 0; i < Size * Size; ++i) sprite.m_pPixels[i] = rng();
    }
    ~Scene() { _aligned_free(colour); }
    S::Target_s target() const { return S::Target_s{colour, nullptr, TargetWidth, 0, 0, TargetWidth, TargetHeight}; }
    u32* colour;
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

}  // namespace

BENCHMARK_CAPTURE(Draw, plain_aligned, S::ColourOp_None, S::BlendMode_Replace, 64)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Draw, plain_unaligned, S::ColourOp_None, S::BlendMode_Replace, 61)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Draw, alpha_aligned, S::ColourOp_None, S::BlendMode_Alpha, 64)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Draw, alpha_unaligned, S::ColourOp_None, S::BlendMode_Alpha, 61)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Draw, modulate_alpha_aligned, S::ColourOp_Modulate, S::BlendMode_Alpha, 64)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Draw, modulate_alpha_unaligned, S::ColourOp_Modulate, S::BlendMode_Alpha, 61)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
