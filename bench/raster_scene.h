#pragma once
// The scene that the triangle benchmarks share: the rasterizer's 1024 x 768 colour and depth
// target, texture pages and a shadow map for the records, batches of triangles at random
// places and turns (fixed seeds), the pixels that a batch covers, the fastest pass over a
// batch and the table of every workload's best rate.
#include <benchmark/benchmark.h>

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench_kit.h"
#include "raster/Instances.h"
#include "raster/Rasterizer.h"

namespace RasterScene_n {

using Rasterizer_n::Triangle_s;
constexpr s32 kWidth = 1024, kHeight = 768;
constexpr float kFar = 3.4e38f;

struct Scene {
    u32* colour;
    float* depth;
    // Three 128 x 128 pages held 256 texels to a row, opaque hashed colours (a program may
    // refill them), and a 256 x 256 shadow map of values 210 to 255.
    std::vector<u32> texels[3];
    std::vector<u8> map;

    // FTZ | DAZ as every export runs; distance fog of the given density.
    explicit Scene(float fogDensity)
        : colour(static_cast<u32*>(std::aligned_alloc(64, (size_t)kWidth * kHeight * 4))),
          depth(static_cast<float*>(std::aligned_alloc(64, (size_t)kWidth * kHeight * 4))),
          map(256 * 256) {
        for (u32 k = 0; k < 3; ++k) {
            texels[k].resize(256 * 128);
            for (u32 i = 0; i < texels[k].size(); ++i) texels[k][i] = 0xFF000000u | ((i + k * 977) * 2654435761u >> 8);
        }
        for (u32 i = 0; i < map.size(); ++i) map[i] = (u8)(210 + i % 46);
        _mm_setcsr(_mm_getcsr() | 0x8040);
        Rasterizer_n::m_pColourBuffer = colour;
        Rasterizer_n::m_pDepthBuffer = depth;
        Rasterizer_n::m_ScreenPitch = kWidth;
        Rasterizer_n::SetViewport({0, 0, kWidth, kHeight, 0.0f, 1.0f});
        Rasterizer_n::SetTargetSize(kWidth, kHeight);
        Rasterizer_n::RecomputeDistanceFogParams(fogDensity, 0xFF8090A0u);
    }
    ~Scene() {
        Rasterizer_n::m_pColourBuffer = nullptr;
        Rasterizer_n::m_pDepthBuffer = nullptr;
        std::free(colour);
        std::free(depth);
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    void clear(u32 c, float z) {
        for (size_t i = 0; i < (size_t)kWidth * kHeight; ++i) {
            colour[i] = c;
            depth[i] = z;
        }
    }
};

// n near-equilateral triangles of about `pixels` pixels each, turned at random, anywhere on
// the screen: record(xy, k) makes triangle k from its corners x0, y0, x1, y1, x2, y2.
template <class Record>
std::vector<Triangle_s> Scattered(int pixels, int n, u32 seed, Record record) {
    std::vector<Triangle_s> out;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float r = std::sqrt((float)pixels / 1.299038f);  // area 3 sqrt(3) / 4 r^2
    for (int k = 0; k < n; ++k) {
        const float cx = r + unit(rng) * ((float)kWidth - 2.0f * r);
        const float cy = r + unit(rng) * ((float)kHeight - 2.0f * r);
        const float a = unit(rng) * 6.2831853f;
        float xy[6];
        for (int i = 0; i < 3; ++i) {
            const float ai = a + 2.0943951f * (float)i + (unit(rng) - 0.5f) * 0.2f;
            xy[2 * i] = cx + r * std::cos(ai);
            xy[2 * i + 1] = cy + r * std::sin(ai);
        }
        out.push_back(record(xy, (u32)k));
    }
    return out;
}

// The three-texture record of triangle k with corners xy: depth 0.75 (past the distance fog's
// start, so fogged instances carry a fog term), the three pages each with its own scale and
// offset, the shadow map for the instances that read it.
inline Triangle_s TriTextureRecord(const Scene& s, const float (&xy)[6], u32 k) {
    Triangle_s t;
    std::memset(static_cast<void*>(&t), 0, sizeof t);
    for (int i = 0; i < 3; ++i) t.Position[i] = {xy[2 * i], xy[2 * i + 1], 0.75f, 1.0f};
    t.Colour[0] = Rasterizer_n::ColourToLanes(0xFFF0E0D0u + (k << 8));
    t.Colour[1] = Rasterizer_n::ColourToLanes(0xFFD0F0E0u + k);
    t.Colour[2] = Rasterizer_n::ColourToLanes(0xFFE0D0F0u + (k << 4));
    t.TexCoord[0] = {0.0f, 0.0f, 0.0f, 0.0f};
    t.TexCoord[1] = {127.0f, 0.0f, 0.0f, 0.0f};
    t.TexCoord[2] = {0.0f, 127.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        const float sc = 1.0f + 0.5f * (float)i;
        t.TexScale[i] = {sc, sc, sc, sc};
        t.TexOffset[i] = {3.0f * (float)i, 5.0f, 3.0f * (float)i, 5.0f};
        t.pTexels[i] = s.texels[i].data();
    }
    t.pShadowMap = s.map.data();
    return t;
}

using Draw = void (*)(const Triangle_s&);

// The coverage of a triangle for PixelsOf: a flat fill in colour 1, depth untouched.
inline void CoverFlat(const Triangle_s& t) {
    Triangle_s flat = t;
    flat.FlatColour = 1;
    constexpr Rasterizer_n::TriangleFn draw = Rasterizer_n::Require(Rasterizer_n::Variant_s(Rasterizer_n::ShadeMode_Flat));
    draw(flat);
}

__attribute__((noinline)) inline void DrawBatch(const std::vector<Triangle_s>& batch, Draw draw) {
    for (const Triangle_s& t : batch) draw(t);
}

// Pixels that the batch covers, triangle by triangle (overlaps counted for each): cover draws
// one triangle in a non-zero colour onto the cleared target, and its pixels are counted.
inline double PixelsOf(Scene& s, const std::vector<Triangle_s>& batch, Draw cover) {
    s.clear(0, kFar);
    double n = 0;
    for (const Triangle_s& t : batch) {
        cover(t);
        float x0 = kWidth, x1 = 0, y0 = kHeight, y1 = 0;
        for (const Vector4_s& p : t.Position) {
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
        const s32 c0 = std::max(0, (s32)x0 - 1), c1 = std::min(kWidth, (s32)x1 + 2);
        const s32 r0 = std::max(0, (s32)y0 - 1), r1 = std::min(kHeight, (s32)y1 + 2);
        for (s32 y = r0; y < r1; ++y)
            for (s32 x = c0; x < c1; ++x) {
                u32& c = s.colour[(size_t)y * kWidth + x];
                n += c != 0;
                c = 0;
            }
    }
    return n;
}

using BenchKit_n::FastestPass;

// Remembers, for every benchmark over its repetitions, the counters of the run with the best
// Mpixels/s and prints them as a table after the runs (Mpixels/s and, where a run has them,
// Mtriangles/s); given a ceiling's name, each rate also as a fraction of the ceiling's.
class BestRateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
            const auto px = r.counters.find("Mpixels/s");
            if (px == r.counters.end()) continue;
            const std::string name = r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
            auto it = m_Best.find(name);
            if (it == m_Best.end()) {
                m_Order.push_back(name);
                m_Best[name] = r.counters;
            } else if (px->second.value > it->second.at("Mpixels/s").value) {
                it->second = r.counters;
            }
        }
    }
    void PrintTable(const char* heading, const char* ceiling = nullptr) const {
        const Counters* top = ceiling ? Best(ceiling) : nullptr;
        std::printf("\n%-44s %12s %14s %10s\n", heading, "Mpixels/s", "Mtriangles/s", top ? "ceiling" : "");
        for (const std::string& name : m_Order) {
            const double px = Value(*Best(name), "Mpixels/s"), tri = Value(*Best(name), "Mtriangles/s");
            std::printf("%-44s %12.1f", name.c_str(), px);
            if (tri >= 0) std::printf(" %14.3f", tri);
            else std::printf(" %14s", "");
            if (top) std::printf(" %9.1f%%", 100.0 * px / Value(*top, "Mpixels/s"));
            std::printf("\n");
        }
    }

protected:
    using Counters = benchmark::UserCounters;
    // The benchmarks in the order of their first report.
    const std::vector<std::string>& Names() const { return m_Order; }
    // The counters of name's best run; nullptr when it reported no rate.
    const Counters* Best(const std::string& name) const {
        const auto it = m_Best.find(name);
        return it == m_Best.end() ? nullptr : &it->second;
    }
    // A counter of a run, -1 when the run has none.
    static double Value(const Counters& c, const char* counter) {
        const auto it = c.find(counter);
        return it == c.end() ? -1.0 : it->second.value;
    }

private:
    std::vector<std::string> m_Order;
    std::map<std::string, Counters> m_Best;
};

// Runs the registered benchmarks with the program's arguments, then prints the table.
inline int RunAndPrintTable(int argc, char** argv, const char* heading, const char* ceiling = nullptr) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    BestRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable(heading, ceiling);
    benchmark::Shutdown();
    return 0;
}

}  // namespace RasterScene_n
