// Triangle fill and set-up rates into a 1024 x 768 colour and depth target, against a ceiling:
// the simplest SSE2 z-test-and-store loop over the same two buffers. Triangles of about 16,
// 25 (a model's faces at a distance), 256 and 4096 pixels lie at random places and in random
// orientations over the screen (fixed seed), as a scene draws them; the tiled batches put the
// same sizes in screen order, which shows what the cache misses of a scattered batch cost.
// Rates are those of the fastest pass over a batch, which other work on a shared machine can
// only slow down. After the runs the program prints every workload's rate as a fraction of
// the ceiling (the best repetition).
//
// `bench_triangles --profile=NAME` draws workload NAME's batch once and exits, for
//   valgrind --tool=callgrind --toggle-collect='*DrawBatch*' bench/bench_triangles --profile=Gouraud/256
// whose instruction counts are repeatable where timings are not.
#include <cstring>

#include "raster/Instances.h"
#include "raster_scene.h"
#include "toolkit/toolkit.h"

using namespace Rasterizer_n;
using namespace RasterScene_n;

namespace {

Scene& scene() {
    static Scene s(0.25f);
    return s;
}

Triangle_s Record(const float (&xy)[6], u32 k) {
    Scene& s = scene();
    Triangle_s t;
    std::memset(static_cast<void*>(&t), 0, sizeof t);
    for (int i = 0; i < 3; ++i) t.Position[i] = {xy[2 * i], xy[2 * i + 1], 0.5f, 1.0f};
    t.Colour[0] = ColourToLanes(0xFF0000FFu + (k << 8));
    t.Colour[1] = ColourToLanes(0xFF00FF00u + k);
    t.Colour[2] = ColourToLanes(0xFFFF0000u + (k << 4));
    t.TexCoord[0] = {0.0f, 0.0f, 0.0f, 0.0f};
    t.TexCoord[1] = {127.0f, 0.0f, 0.0f, 0.0f};
    t.TexCoord[2] = {0.0f, 127.0f, 0.0f, 0.0f};
    t.TexScale[0] = {1.5f, 1.5f, 1.5f, 1.5f};
    t.TexOffset[0] = {3.0f, 5.0f, 3.0f, 5.0f};
    t.FlatColour = 0xFF336699u;
    t.Alpha = 0x009B009Bu;
    t.pTexels[0] = t.pTexels[1] = t.pTexels[2] = s.texels[0].data();
    t.pShadowMap = s.map.data();
    return t;
}

// Triangles of about `pixels` pixels, 2^20 pixels in all (at least 256 triangles). Scattered:
// near-equilateral triangles turned at random, anywhere on the screen. Tiled: right
// triangles one per cell, in screen order.
std::vector<Triangle_s> Batch(int pixels, bool scattered) {
    std::vector<Triangle_s> out;
    const int n = std::max(256, (1 << 20) / pixels);
    if (scattered) {
        out = Scattered(pixels, n, 20261215u + (u32)pixels, Record);
    } else {
        const float leg = std::sqrt(2.0f * (float)pixels);
        const int cell = (int)leg + 2;
        u32 k = 0;
        for (int y = 0; y + cell <= kHeight; y += cell)
            for (int x = 0; x + cell <= kWidth; x += cell, ++k) {
                const float x0 = (float)x + 0.3f, y0 = (float)y + 0.2f;
                const float xy[6] = {x0, y0, x0 + leg, y0, x0, y0 + leg};
                out.push_back(Record(xy, k));
            }
    }
    return out;
}

void FlatColour(const Triangle_s& t) {
    constexpr TriangleFn draw = Require(Variant_s(ShadeMode_Flat));
    draw(t);
}
void FlatDepth(const Triangle_s& t) {
    constexpr TriangleFn draw = Require(Variant_s(ShadeMode_Flat).zwrite().colour(false).ztest());
    draw(t);
}
void Gouraud(const Triangle_s& t) {
    constexpr TriangleFn draw = Require(Variant_s(ShadeMode_Gouraud).zwrite().ztest());
    draw(t);
}
// The 2D triangle export's engine call, which builds its record from six floats and three
// colours; drawn from a compact copy of the batch, as the export receives it.
struct Triangle2D_s {
    float xy[6];
    u32 colour[3];
};
void Triangle2D(const Triangle2D_s& t) {
    toolkit::triangle_2d(t.xy[0], t.xy[1], t.xy[2], t.xy[3], t.xy[4], t.xy[5], t.colour[0], t.colour[1],
                         t.colour[2]);
}
// One texture, opaque, depth tested and written (ground faces of kind 3).
void Textured(const Triangle_s& t) {
    constexpr TriangleFn draw = Require(Variant_s(ShadeMode_Textured).zwrite().ztest());
    draw(t);
}
// Transform, shadow map, distance fog and constant alpha, depth tested and written.
void Fullest(const Triangle_s& t) {
    constexpr TriangleFn draw = Require(Variant_s(ShadeMode_Textured)
                                            .transform()
                                            .shadow()
                                            .blend(BlendMode_ConstantAlpha)
                                            .zwrite()
                                            .ztest()
                                            .fog(FogMode_Distance));
    draw(t);
}

struct Batch_s {
    std::vector<Triangle_s> records;
    std::vector<Triangle2D_s> flat;  // the same triangles for the 2D export
};

Batch_s MakeBatch(int pixels, bool scattered) {
    Batch_s b;
    b.records = Batch(pixels, scattered);
    u32 k = 0;
    for (const Triangle_s& t : b.records) {
        Triangle2D_s f;
        for (int i = 0; i < 3; ++i) {
            f.xy[2 * i] = t.Position[i].x;
            f.xy[2 * i + 1] = t.Position[i].y;
        }
        f.colour[0] = 0xFF0000FFu + (k << 8);
        f.colour[1] = 0xFF00FF00u + k;
        f.colour[2] = 0xFFFF0000u + (k << 4);
        b.flat.push_back(f);
        ++k;
    }
    return b;
}

// draw null: the 2D export.
__attribute__((noinline)) void DrawBatch(const Batch_s& batch, Draw draw) {
    if (draw)
        RasterScene_n::DrawBatch(batch.records, draw);
    else
        for (const Triangle2D_s& t : batch.flat) Triangle2D(t);
}

// The ceiling: every quad of the target depth tested against one depth and stored, colour
// and depth merged through the test's mask.
__attribute__((noinline)) void Ceiling(u32* colour, float* depth, size_t pixels) {
    const __m128 z = _mm_set1_ps(0.5f);
    const __m128i c = _mm_set1_epi32((int)0xFF336699u);
    for (size_t i = 0; i < pixels; i += 4) {
        const __m128 d = _mm_load_ps(depth + i);
        const __m128 m = _mm_cmple_ps(z, d);
        __m128i* pc = reinterpret_cast<__m128i*>(colour + i);
        const __m128i mi = _mm_castps_si128(m);
        _mm_store_si128(pc, _mm_or_si128(_mm_and_si128(mi, c), _mm_andnot_si128(mi, _mm_load_si128(pc))));
        _mm_store_ps(depth + i, _mm_or_ps(_mm_and_ps(m, z), _mm_andnot_ps(m, d)));
    }
}

struct Workload {
    const char* name;
    Draw draw;          // null: the 2D triangle export
    float storedDepth;  // far: every pixel passes (equal depths pass on later rounds); 0: none does
    bool scattered;
};

const Workload kWorkloads[] = {
    {"FlatColour", FlatColour, kFar, true},
    {"FlatDepth", FlatDepth, kFar, true},
    {"Gouraud", Gouraud, kFar, true},
    {"Triangle2D", nullptr, kFar, true},
    {"Textured", Textured, kFar, true},
    {"Fullest", Fullest, kFar, true},
    {"GouraudHidden", Gouraud, 0.0f, true},
    {"FullestHidden", Fullest, 0.0f, true},
    {"GouraudTiled", Gouraud, kFar, false},
    {"Triangle2DTiled", nullptr, kFar, false},
};

// The coverage of the batch's triangles: flat fills in their own colour.
double PixelsOf(const std::vector<Triangle_s>& batch) { return RasterScene_n::PixelsOf(scene(), batch, FlatColour); }

void Run(benchmark::State& state, const Workload* w) {
    const Batch_s batch = MakeBatch((int)state.range(0), w->scattered);
    const double pixels = PixelsOf(batch.records);
    scene().clear(0xFF000000u, w->storedDepth);
    const double best = FastestPass(state, [&] { DrawBatch(batch, w->draw); });
    state.counters["Mpixels/s"] = pixels / best / 1e6;
    state.counters["Mtriangles/s"] = (double)batch.records.size() / best / 1e6;
    state.counters["px/tri"] = pixels / (double)batch.records.size();
}

void BM_Ceiling(benchmark::State& state) {
    Scene& s = scene();
    s.clear(0xFF000000u, kFar);
    const size_t pixels = (size_t)kWidth * kHeight;
    const double best = FastestPass(state, [&] { Ceiling(s.colour, s.depth, pixels); });
    state.counters["Mpixels/s"] = (double)pixels / best / 1e6;
}

int Profile(const std::string& workload) {
    const size_t slash = workload.find('/');
    const std::string name = workload.substr(0, slash);
    const int pixels = slash == std::string::npos ? 256 : std::atoi(workload.c_str() + slash + 1);
    if (name == "Ceiling") {
        Scene& s = scene();
        s.clear(0xFF000000u, kFar);
        Ceiling(s.colour, s.depth, (size_t)kWidth * kHeight);
        return 0;
    }
    for (const Workload& w : kWorkloads)
        if (name == w.name) {
            const Batch_s batch = MakeBatch(pixels, w.scattered);
            std::printf("%s: %zu triangles, %.0f pixels\n", workload.c_str(), batch.records.size(),
                        PixelsOf(batch.records));
            scene().clear(0xFF000000u, w.storedDepth);
            DrawBatch(batch, w.draw);
            return 0;
        }
    std::fprintf(stderr, "unknown workload %s\n", name.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--profile=", 10) == 0) return Profile(argv[i] + 10);
    benchmark::RegisterBenchmark("BM_Ceiling", BM_Ceiling)->Unit(benchmark::kMicrosecond);
    for (const Workload& w : kWorkloads)
        benchmark::RegisterBenchmark(("BM_" + std::string(w.name)).c_str(), Run, &w)
            ->Arg(16)
            ->Arg(25)
            ->Arg(256)
            ->Arg(4096)
            ->Unit(benchmark::kMicrosecond);
    return RasterScene_n::RunAndPrintTable(argc, argv, "workload (best run)", "BM_Ceiling");
}
