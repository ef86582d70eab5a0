// Fill rates of the model-texture triangles into a 1024 x 768 colour and depth target:
// textured triangles of about 256 and 4096 pixels at random places and orientations (fixed
// seed), opaque (wrapped and clamped), colour-keyed, texel alpha, constant alpha and fogged,
// depth tested and written. Rates are those of the fastest pass over a batch, which other
// work on a shared machine can only slow down; pin the program to one core
// (taskset -c N) to compare builds. A table of the best rates follows the runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "raster/Rasterizer.h"

using namespace Rasterizer_n;

namespace {

constexpr s32 kWidth = 1024, kHeight = 768;
constexpr float kFar = 3.4e38f;

struct Scene {
    u32* colour;
    float* depth;
    std::vector<u32> texels;
    Scene()
        : colour(static_cast<u32*>(std::aligned_alloc(64, (size_t)kWidth * kHeight * 4))),
          depth(static_cast<float*>(std::aligned_alloc(64, (size_t)kWidth * kHeight * 4))),
          texels(256 * 128) {
        // Hashed colours; alpha runs over each 16-texel block of a row, from 0 up. One 8 x 8
        // block in four is 0, the colour key's value, as the holes of a keyed texture lie
        // together.
        for (u32 v = 0; v < 128; ++v)
            for (u32 u = 0; u < 256; ++u) {
                const u32 h = (v * 256 + u) * 2654435761u;
                const bool hole = ((u >> 3) + (v >> 3)) % 4 == 0;
                texels[v * 256 + u] = hole ? 0u : (h & 0x00FFFFFFu) | (u & 15u) << 28 | 0x08000000u;
            }
        _mm_setcsr(_mm_getcsr() | 0x8040);  // FTZ | DAZ, as every export runs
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

// Near-equilateral triangles of about `pixels` pixels turned at random, 2^20 pixels in all
// (at least 256 triangles), the texture spread once over each, depths 0.3 to 0.7.
std::vector<Triangle_s> Batch(int pixels) {
    Scene& s = scene();
    std::vector<Triangle_s> out;
    const int n = std::max(256, (1 << 20) / pixels);
    std::mt19937 rng(20261216u + (u32)pixels);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float r = std::sqrt((float)pixels / 1.299038f);  // circumradius of that area
    for (int k = 0; k < n; ++k) {
        const float cx = r + unit(rng) * ((float)kWidth - 2.0f * r);
        const float cy = r + unit(rng) * ((float)kHeight - 2.0f * r);
        const float a = unit(rng) * 6.2831853f;
        Triangle_s t;
        std::memset(static_cast<void*>(&t), 0, sizeof t);
        for (int i = 0; i < 3; ++i) {
            const float ai = a + 2.0943951f * (float)i + (unit(rng) - 0.5f) * 0.2f;
            t.Position[i] = {cx + r * std::cos(ai), cy + r * std::sin(ai), 0.3f + 0.2f * (float)i, 1.0f};
            t.FogFactors = {0.1f, 0.4f, 0.7f, 0.0f};
        }
        t.Colour[0] = ColourToLanes(0xFFFFFFFFu);
        t.Colour[1] = ColourToLanes(0xFFC08040u + (u32)k);
        t.Colour[2] = ColourToLanes(0xFF4080C0u + ((u32)k << 8));
        t.TexCoord[0] = {0.0f, 0.0f, 0.0f, 0.0f};
        t.TexCoord[1] = {127.0f, 0.0f, 0.0f, 0.0f};
        t.TexCoord[2] = {0.0f, 127.0f, 0.0f, 0.0f};
        ColourToFogLanes(0xFF204060u, &t.FogColour.x);
        t.Alpha = 0x009B009Bu;
        t.pTexels[0] = s.texels.data();
        out.push_back(t);
    }
    return out;
}

using Draw = void (*)(const Triangle_s&);

template <TexAddressMode_e A, FogMode_e F, BlendMode_e B, bool Key, bool ZW = true>
void Model(const Triangle_s& t) {
    RenderTriangle<ShadeMode_Textured, A, A, false, F, B, Key, false, ZW, true, true>(t);
}

struct Workload {
    const char* name;
    Draw draw;
};

const Workload kWorkloads[] = {
    {"Opaque", Model<TexAddress_Wrap, FogMode_None, BlendMode_Opaque, false>},
    {"OpaqueClamped", Model<TexAddress_Clamp, FogMode_None, BlendMode_Opaque, false>},
    {"Keyed", Model<TexAddress_Wrap, FogMode_None, BlendMode_Opaque, true>},
    {"TexelAlpha", Model<TexAddress_Wrap, FogMode_None, BlendMode_TexelAlpha, false>},
    {"ConstantAlpha", Model<TexAddress_Wrap, FogMode_None, BlendMode_ConstantAlpha, false>},
    {"FoggedDistance", Model<TexAddress_Wrap, FogMode_Distance, BlendMode_Opaque, false>},
    {"FoggedBoth", Model<TexAddress_Wrap, FogMode_HeightAndDistance, BlendMode_Opaque, false>},
    {"FoggedTexelAlpha", Model<TexAddress_Wrap, FogMode_Height, BlendMode_TexelAlpha, false, false>},
};

__attribute__((noinline)) void DrawBatch(const std::vector<Triangle_s>& batch, Draw draw) {
    for (const Triangle_s& t : batch) draw(t);
}

// Pixels that the batch covers, triangle by triangle: drawn one at a time onto a cleared
// target with depth testing off, and counted.
double PixelsOf(const std::vector<Triangle_s>& batch) {
    Scene& s = scene();
    s.clear(0, kFar);
    double n = 0;
    const std::vector<u32> white(256 * 128, 0xFFFFFFFFu);
    for (Triangle_s t : batch) {
        t.pTexels[0] = white.data();
        RenderTriangle<ShadeMode_Textured, TexAddress_Wrap, TexAddress_Wrap, false, FogMode_None, BlendMode_Opaque,
                       false, false, true, true, false>(t);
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

void Run(benchmark::State& state, const Workload* w) {
    const std::vector<Triangle_s> batch = Batch((int)state.range(0));
    const double pixels = PixelsOf(batch);
    Scene& s = scene();
    s.clear(0xFF000000u, kFar);  // every pixel passes: later passes meet equal depths
    double best = 1e30;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        DrawBatch(batch, w->draw);
        benchmark::ClobberMemory();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["Mpixels/s"] = pixels / best / 1e6;
    state.counters["Mtriangles/s"] = (double)batch.size() / best / 1e6;
    state.counters["px/tri"] = pixels / (double)batch.size();
}

// The best Mpixels/s of every benchmark over its repetitions.
class TableReporter : public benchmark::ConsoleReporter {
public:
    std::vector<std::string> order;
    std::map<std::string, double> best;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
            const auto px = r.counters.find("Mpixels/s");
            if (px == r.counters.end()) continue;
            const std::string name = r.run_name.function_name + "/" + r.run_name.args;
            auto it = best.find(name);
            if (it == best.end()) {
                order.push_back(name);
                best[name] = px->second.value;
            } else {
                it->second = std::max(it->second, px->second.value);
            }
        }
    }
    void Print() const {
        std::printf("\n%-32s %12s\n", "model texture (best run)", "Mpixels/s");
        for (const std::string& name : order) std::printf("%-32s %12.1f\n", name.c_str(), best.at(name));
    }
};

}  // namespace

int main(int argc, char** argv) {
    for (const Workload& w : kWorkloads)
        benchmark::RegisterBenchmark(("BM_Model" + std::string(w.name)).c_str(), Run, &w)
            ->Arg(256)
            ->Arg(4096)
            ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.Print();
    benchmark::Shutdown();
    return 0;
}
