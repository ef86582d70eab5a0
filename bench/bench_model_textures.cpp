// Fill rates of the model-texture triangles into a 1024 x 768 colour and depth target:
// textured triangles of about 25 pixels (the faces of a model seen at a distance), 256 and
// 4096 pixels at random places and orientations (fixed seed), opaque (wrapped and clamped),
// colour-keyed, texel alpha, constant alpha and fogged, depth tested and written. Rates are
// those of the fastest pass over a batch, which other work on a shared machine can only slow
// down; pin the program to one core (taskset -c N) to compare builds. A table of the best
// rates follows the runs.
//
// `bench_model_textures --profile=NAME/PIXELS` draws workload NAME's batch once and exits, for
//   valgrind --tool=callgrind --toggle-collect='*DrawBatch*' bench/bench_model_textures --profile=Opaque/25
// whose instruction counts are repeatable where timings are not.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "raster/Instances.h"
#include "raster_scene.h"

using namespace Rasterizer_n;
using namespace RasterScene_n;

namespace {

// The first page: hashed colours; alpha runs over each 16-texel block of a row, from 0 up.
// One 8 x 8 block in four is 0, the colour key's value, as the holes of a keyed texture lie
// together.
Scene& scene() {
    static Scene s(0.25f);
    static const bool filled = [] {
        for (u32 v = 0; v < 128; ++v)
            for (u32 u = 0; u < 256; ++u) {
                const u32 h = (v * 256 + u) * 2654435761u;
                const bool hole = ((u >> 3) + (v >> 3)) % 4 == 0;
                s.texels[0][v * 256 + u] = hole ? 0u : (h & 0x00FFFFFFu) | (u & 15u) << 28 | 0x08000000u;
            }
        return true;
    }();
    (void)filled;
    return s;
}

// Near-equilateral triangles of about `pixels` pixels turned at random, 2^20 pixels in all
// (at least 256 triangles), the texture spread once over each, depths 0.3 to 0.7.
std::vector<Triangle_s> Batch(int pixels) {
    Scene& s = scene();
    const int n = std::max(256, (1 << 20) / pixels);
    return Scattered(pixels, n, 20261216u + (u32)pixels, [&](const float (&xy)[6], u32 k) {
        Triangle_s t;
        std::memset(static_cast<void*>(&t), 0, sizeof t);
        for (int i = 0; i < 3; ++i) t.Position[i] = {xy[2 * i], xy[2 * i + 1], 0.3f + 0.2f * (float)i, 1.0f};
        t.FogFactors = {0.1f, 0.4f, 0.7f, 0.0f};
        t.Colour[0] = ColourToLanes(0xFFFFFFFFu);
        t.Colour[1] = ColourToLanes(0xFFC08040u + k);
        t.Colour[2] = ColourToLanes(0xFF4080C0u + (k << 8));
        t.TexCoord[0] = {0.0f, 0.0f, 0.0f, 0.0f};
        t.TexCoord[1] = {127.0f, 0.0f, 0.0f, 0.0f};
        t.TexCoord[2] = {0.0f, 127.0f, 0.0f, 0.0f};
        ColourToFogLanes(0xFF204060u, &t.FogColour.x);
        t.Alpha = 0x009B009Bu;
        t.pTexels[0] = s.texels[0].data();
        return t;
    });
}

template <TexAddressMode_e A, FogMode_e F, BlendMode_e B, bool Key, bool ZW = true>
void Model(const Triangle_s& t) {
    constexpr TriangleFn draw =
        Require(Variant_s(ShadeMode_Textured).address(A).fog(F).blend(B).key(Key).zwrite(ZW).ztest());
    draw(t);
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

// The coverage of the batch's triangles: the opaque instance with white texels.
void Cover(const Triangle_s& t) {
    static const std::vector<u32> white(256 * 128, 0xFFFFFFFFu);
    Triangle_s opaque = t;
    opaque.pTexels[0] = white.data();
    constexpr TriangleFn draw = Require(Variant_s(ShadeMode_Textured).address(TexAddress_Wrap).zwrite());
    draw(opaque);
}

void Run(benchmark::State& state, const Workload* w) {
    const std::vector<Triangle_s> batch = Batch((int)state.range(0));
    const double pixels = PixelsOf(scene(), batch, Cover);
    scene().clear(0xFF000000u, kFar);  // every pixel passes: later passes meet equal depths
    const double best = FastestPass(state, [&] { DrawBatch(batch, w->draw); });
    state.counters["Mpixels/s"] = pixels / best / 1e6;
    state.counters["Mtriangles/s"] = (double)batch.size() / best / 1e6;
    state.counters["px/tri"] = pixels / (double)batch.size();
}

int Profile(const std::string& workload) {
    const size_t slash = workload.find('/');
    const std::string name = workload.substr(0, slash);
    const int pixels = slash == std::string::npos ? 25 : std::atoi(workload.c_str() + slash + 1);
    for (const Workload& w : kWorkloads)
        if (name == w.name) {
            const std::vector<Triangle_s> batch = Batch(pixels);
            std::printf("%s: %zu triangles, %.0f pixels\n", workload.c_str(), batch.size(),
                        PixelsOf(scene(), batch, Cover));
            scene().clear(0xFF000000u, kFar);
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
    for (const Workload& w : kWorkloads)
        benchmark::RegisterBenchmark(("BM_Model" + std::string(w.name)).c_str(), Run, &w)
            ->Arg(25)
            ->Arg(256)
            ->Arg(4096)
            ->Unit(benchmark::kMicrosecond);
    return RasterScene_n::RunAndPrintTable(argc, argv, "model texture (best run)");
}
