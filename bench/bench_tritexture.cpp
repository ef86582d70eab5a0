// Three-texture triangle fill rates into a 1024 x 768 colour and depth target, beside the
// single-texture instance on the same batches. Batches: two triangles that fill the screen,
// 20,000 triangles of about 30 pixels and 256 triangles of about 4096 pixels at random places
// and orientations (fixed seed). The three texture pages and the shadow map stay resident in
// the cache. Fog is distance fog over depths past its start; the shadow map has a shift of 0.
// Rates are those of the fastest pass over a batch, which other work on a shared machine can
// only slow down; the table after the runs lists each workload's best rate.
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
    std::vector<u32> texels[3];
    std::vector<u8> map;
    Scene()
        : colour(static_cast<u32*>(std::aligned_alloc(64, (size_t)kWidth * kHeight * 4))),
          depth(static_cast<float*>(std::aligned_alloc(64, (size_t)kWidth * kHeight * 4))),
          map(256 * 256) {
        for (u32 k = 0; k < 3; ++k) {
            texels[k].resize(256 * 128);
            for (u32 i = 0; i < texels[k].size(); ++i) texels[k][i] = 0xFF000000u | ((i + k * 977) * 2654435761u >> 8);
        }
        for (u32 i = 0; i < map.size(); ++i) map[i] = (u8)(210 + i % 46);
        _mm_setcsr(_mm_getcsr() | 0x8040);
        m_pColourBuffer = colour;
        m_pDepthBuffer = depth;
        m_ScreenPitch = kWidth;
        SetViewport({0, 0, kWidth, kHeight, 0.0f, 1.0f});
        SetTargetSize(kWidth, kHeight);
        RecomputeDistanceFogParams(0.5f, 0xFF8090A0u);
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

// Depth 0.75: past the distance fog's start, so the fogged instances carry a fog term.
Triangle_s Record(const float (&xy)[6], u32 k) {
    Scene& s = scene();
    Triangle_s t;
    std::memset(static_cast<void*>(&t), 0, sizeof t);
    for (int i = 0; i < 3; ++i) t.Position[i] = {xy[2 * i], xy[2 * i + 1], 0.75f, 1.0f};
    t.Colour[0] = ColourToLanes(0xFFF0E0D0u + (k << 8));
    t.Colour[1] = ColourToLanes(0xFFD0F0E0u + k);
    t.Colour[2] = ColourToLanes(0xFFE0D0F0u + (k << 4));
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

// Two triangles over the whole screen; or n triangles of about `pixels` pixels each:
// near-equilateral, turned at random, anywhere on the screen.
std::vector<Triangle_s> Batch(int pixels, int n) {
    std::vector<Triangle_s> out;
    if (pixels == 0) {
        const float a[6] = {0.0f, 0.0f, (float)kWidth, 0.0f, 0.0f, (float)kHeight};
        const float b[6] = {(float)kWidth, 0.0f, (float)kWidth, (float)kHeight, 0.0f, (float)kHeight};
        out.push_back(Record(a, 0));
        out.push_back(Record(b, 1));
        return out;
    }
    std::mt19937 rng(20261215u + (u32)pixels);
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
        out.push_back(Record(xy, (u32)k));
    }
    return out;
}

using Draw = void (*)(const Triangle_s&);

template <bool TT, FogMode_e F, bool SM>
void Tri(const Triangle_s& t) {
    RenderTriangle<ShadeMode_TriTexture, TexAddress_Repeat, TexAddress_Repeat, TT, F, BlendMode_Opaque, false, SM, true,
                   true, true>(t);
}
// The library's single-texture instance (one texture, opaque, depth tested and written).
void Textured(const Triangle_s& t) {
    RenderTriangle<ShadeMode_Textured, TexAddress_Repeat, TexAddress_Repeat, false, FogMode_None, BlendMode_Opaque,
                   false, false, true, true, true>(t);
}
void FlatColour(const Triangle_s& t) {
    RenderTriangle<ShadeMode_Flat, TexAddress_Repeat, TexAddress_Repeat, false, FogMode_None, BlendMode_Opaque, false,
                   false, false, true, false>(t);
}

__attribute__((noinline)) void DrawBatch(const std::vector<Triangle_s>& batch, Draw draw) {
    for (const Triangle_s& t : batch) draw(t);
}

// Pixels that the batch covers, triangle by triangle.
double PixelsOf(const std::vector<Triangle_s>& batch) {
    Scene& s = scene();
    s.clear(0, kFar);
    double n = 0;
    for (Triangle_s t : batch) {
        t.FlatColour = 1;
        FlatColour(t);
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

struct Shader {
    const char* name;
    Draw draw;
};
const Shader kShaders[] = {
    {"SingleTexture", Textured},
    {"TriTexture", Tri<false, FogMode_None, false>},
    {"TriTextureFog", Tri<false, FogMode_Distance, false>},
    {"TriTextureShadow", Tri<false, FogMode_None, true>},
    {"TriTextureFogShadow", Tri<false, FogMode_Distance, true>},
    {"TriTextureTransform", Tri<true, FogMode_None, false>},
    {"TriTextureTransformFogShadow", Tri<true, FogMode_Distance, true>},
};

struct Sizes {
    const char* name;
    int pixels, count;
};
const Sizes kSizes[] = {{"Screen", 0, 2}, {"30px", 30, 20000}, {"4096px", 4096, 256}};

struct Workload {
    const Shader* shader;
    const Sizes* size;
};

void Run(benchmark::State& state, Workload w) {
    const std::vector<Triangle_s> batch = Batch(w.size->pixels, w.size->count);
    const double pixels = PixelsOf(batch);
    Scene& s = scene();
    // Depths equal the stored ones after the first pass, and equal depths pass.
    s.clear(0xFF000000u, kFar);
    DrawBatch(batch, w.shader->draw);  // textures and target warm
    double best = 1e30;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        DrawBatch(batch, w.shader->draw);
        benchmark::ClobberMemory();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["Mpixels/s"] = pixels / best / 1e6;
    state.counters["px/tri"] = pixels / (double)batch.size();
}

// Remembers the best Mpixels/s of every benchmark (over repetitions) for the table.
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
            const std::string name = r.run_name.function_name;
            if (!best.count(name)) order.push_back(name);
            best[name] = std::max(best[name], px->second.value);
        }
    }
    void PrintTable() const {
        std::printf("\n%-44s %12s\n", "workload (best run, one core)", "Mpixels/s");
        for (const std::string& name : order) std::printf("%-44s %12.1f\n", name.c_str(), best.at(name));
    }
};

}  // namespace

int main(int argc, char** argv) {
    for (const Sizes& size : kSizes)
        for (const Shader& shader : kShaders)
            benchmark::RegisterBenchmark(("BM_" + std::string(shader.name) + "/" + size.name).c_str(), Run,
                                         Workload{&shader, &size})
                ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable();
    benchmark::Shutdown();
    return 0;
}
