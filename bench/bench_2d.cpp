// 2D primitives on a 1024 x 768 target: whole-target clears against memset of the same
// bytes, discs, lines, a full-screen blend and a full-screen scroll, in Mpixels/s.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>
#include <xmmintrin.h>

#include "../tests/native/fake_jni.h"
#include "toolkit/toolkit.h"
#include "util/array/simplearray.h"

namespace {

const int W = 1024, H = 768;

struct Target {
    fakejni::Env fake;
    toolkit* tk;
    u32* colour;
    float* depth;
    Target() {
        unsigned csr = _mm_getcsr();
        tk = new toolkit(&fake.env, reinterpret_cast<jobject>(7), nullptr, 0);
        _mm_setcsr(csr | 0x8040);
        colour = static_cast<u32*>(_aligned_malloc((size_t)W * H * 4, 64));
        depth = static_cast<float*>(_aligned_malloc((size_t)W * H * 4, 64));
        std::memset(colour, 0x40, (size_t)W * H * 4);
        std::memset(depth, 0, (size_t)W * H * 4);
        tk->m_Width = W;
        tk->m_Height = H;
        tk->m_pColourBuffer = colour;
        tk->m_pDepthBuffer = depth;
        tk->resetclipping();
        tk->setup_backbuffer(colour, depth, W, H, W);
    }
    ~Target() {
        delete tk;
        _aligned_free(colour);
        _aligned_free(depth);
    }
};

void pixels(benchmark::State& state, double perIteration) {
    state.counters["Mpixels/s"] =
        benchmark::Counter(perIteration * (double)state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void BM_ClearColour(benchmark::State& state) {
    Target t;
    for (auto _ : state) {
        t.tk->cls(0xFF203040);
        benchmark::ClobberMemory();
    }
    pixels(state, (double)W * H);
}

void BM_ClearDepth(benchmark::State& state) {
    Target t;
    for (auto _ : state) {
        t.tk->zbuffer_clear(0, 0, W, H, 3.4e38f);
        benchmark::ClobberMemory();
    }
    pixels(state, (double)W * H);
}

// The reference for both clears. memset of a target that stays in the cache writes at cache
// speed; the clears' streaming stores go to memory by design, so that a clear evicts nothing.
void BM_MemsetSameBytes(benchmark::State& state) {
    Target t;
    for (auto _ : state) {
        std::memset(t.colour, 0x7F, (size_t)W * H * 4);
        benchmark::ClobberMemory();
    }
    pixels(state, (double)W * H);
}

// 10,000 discs of radius 1 to 10 at random places, alpha blended, depth tested.
void BM_Discs(benchmark::State& state) {
    Target t;
    std::mt19937 rng(1);
    std::vector<int> d(4 * 10000);
    double area = 0;
    for (int i = 0; i < 10000; ++i) {
        d[4 * i] = (int)(rng() % W);
        d[4 * i + 1] = (int)(rng() % H);
        d[4 * i + 2] = 1 + (int)(rng() % 10);
        area += (2.0 * d[4 * i + 2] + 1) * (2.0 * d[4 * i + 2] + 1) * 0.8;
    }
    std::memset(t.depth, 0x7F, (size_t)W * H * 4);
    const u32 type = (u32)state.range(0);
    for (auto _ : state)
        for (int i = 0; i < 10000; ++i) t.tk->circle_fill(d[4 * i], d[4 * i + 1], 0, d[4 * i + 2], 0x80FF8040, type);
    pixels(state, area);
    state.counters["discs/s"] = benchmark::Counter(10000.0 * (double)state.iterations(), benchmark::Counter::kIsRate);
}

// 10,000 lines of random direction and length up to 200 pixels, some reaching past the edges.
void BM_Lines(benchmark::State& state) {
    Target t;
    std::mt19937 rng(2);
    std::vector<int> l(4 * 10000);
    double length = 0;
    for (int i = 0; i < 10000; ++i) {
        int x = (int)(rng() % W), y = (int)(rng() % H);
        int dx = (int)(rng() % 401) - 200, dy = (int)(rng() % 401) - 200;
        l[4 * i] = x;
        l[4 * i + 1] = y;
        l[4 * i + 2] = x + dx;
        l[4 * i + 3] = y + dy;
        length += std::max(std::abs(dx), std::abs(dy)) + 1;
    }
    for (auto _ : state)
        for (int i = 0; i < 10000; ++i) t.tk->line(l[4 * i], l[4 * i + 1], l[4 * i + 2], l[4 * i + 3], 0xFF00FF00, 0);
    pixels(state, length);
    state.counters["lines/s"] = benchmark::Counter(10000.0 * (double)state.iterations(), benchmark::Counter::kIsRate);
}

void BM_RectBlend(benchmark::State& state) {
    Target t;
    const u32 type = (u32)state.range(0);
    for (auto _ : state) {
        t.tk->rect_fill(0, 0, W, H, 0x80FF8040, type);
        benchmark::ClobberMemory();
    }
    pixels(state, (double)W * H);
}

void BM_Scroll(benchmark::State& state) {
    Target t;
    int dy = 1;
    for (auto _ : state) {
        t.tk->scroll<true, false>(3, dy);
        dy = -dy;
        benchmark::ClobberMemory();
    }
    pixels(state, (double)W * H);
}

}  // namespace

BENCHMARK(BM_ClearColour);
BENCHMARK(BM_ClearDepth);
BENCHMARK(BM_MemsetSameBytes);
BENCHMARK(BM_Discs)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_Lines);
BENCHMARK(BM_RectBlend)->Arg(1)->Arg(2);
BENCHMARK(BM_Scroll);

BENCHMARK_MAIN();
