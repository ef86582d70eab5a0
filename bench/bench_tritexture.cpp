// Three-texture triangle fill rates into a 1024 x 768 colour and depth target, beside the
// single-texture instance on the same batches. Batches: two triangles that fill the screen,
// 20,000 triangles of about 30 pixels and 256 triangles of about 4096 pixels at random places
// and orientations (fixed seed). The three texture pages and the shadow map stay resident in
// the cache. Fog is distance fog over depths past its start; the shadow map has a shift of 0.
// Rates are those of the fastest pass over a batch, which other work on a shared machine can
// only slow down; the table after the runs lists each workload's best rate.
#include "raster/Instances.h"
#include "raster_scene.h"

using namespace Rasterizer_n;
using namespace RasterScene_n;

namespace {

Scene& scene() {
    static Scene s(0.5f);
    return s;
}

Triangle_s Record(const float (&xy)[6], u32 k) { return TriTextureRecord(scene(), xy, k); }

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
    return Scattered(pixels, n, 20261215u + (u32)pixels, Record);
}

template <bool TT, FogMode_e F, bool SM>
void Tri(const Triangle_s& t) {
    constexpr TriangleFn draw =
        Require(Variant_s(ShadeMode_TriTexture).transform(TT).shadow(SM).zwrite().ztest().fog(F));
    draw(t);
}
// The library's single-texture instance (one texture, opaque, depth tested and written).
void Textured(const Triangle_s& t) {
    constexpr TriangleFn draw = Require(Variant_s(ShadeMode_Textured).zwrite().ztest());
    draw(t);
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
    const double pixels = PixelsOf(scene(), batch, CoverFlat);
    // Depths equal the stored ones after the first pass, and equal depths pass.
    scene().clear(0xFF000000u, kFar);
    DrawBatch(batch, w.shader->draw);  // textures and target warm
    const double best = FastestPass(state, [&] { DrawBatch(batch, w.shader->draw); });
    state.counters["Mpixels/s"] = pixels / best / 1e6;
    state.counters["px/tri"] = pixels / (double)batch.size();
}

}  // namespace

int main(int argc, char** argv) {
    for (const Sizes& size : kSizes)
        for (const Shader& shader : kShaders)
            benchmark::RegisterBenchmark(("BM_" + std::string(shader.name) + "/" + size.name).c_str(), Run,
                                         Workload{&shader, &size})
                ->Unit(benchmark::kMicrosecond);
    return RasterScene_n::RunAndPrintTable(argc, argv, "workload (best run, one core)");
}
