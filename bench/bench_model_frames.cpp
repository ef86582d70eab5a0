// Frames of models through the render entry at 1024 x 768: 500 models of 500 faces each, a
// slab of two sheets whose 250 near faces look at the camera and whose 250 far faces look
// away (faces of 25 pixels, in a shuffled order), at random places, turns and depths (fixed
// seed). Four kinds: untextured, textured (lit by the sun through vertex normals), textured
// with four point lights, textured under distance fog. Beside each, the same frame's
// front-facing triangles (the records the pipeline hands over) through the triangle
// instance alone. Rates are those of the fastest frame, which other work on a shared machine
// can only slow down; pin the program to one core (taskset -c N) to compare builds. A table
// follows the runs: ms per frame, faces submitted per second, the raw triangle rate, and
// the pipeline's rate as a share of it.
//   --profile=K[,N]  draws N frames (200) of kind K (0-3) and nothing else, for a profiler.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../tests/native/fake_jni.h"
#include "raster_scene.h"
#include "model/model.h"
#include "model/model_draw.h"
#include "model/model_lighting.h"
#include "raster/Instances.h"
#include "toolkit/texturecache.h"
#include "toolkit/threadresource.h"
#include "toolkit/toolkit.h"
#include "util/array/pinnedjniarray.h"
#include "util/array/simplearray.h"
#include "util/floatmode.h"
#include "util/memorymanager/memorymanager.h"

using namespace Rasterizer_n;

namespace {

constexpr int kW = 1024, kH = 768, kModels = 500;
constexpr int kQuadsX = 25, kQuadsY = 5;           // 125 quads a sheet: 250 faces
constexpr int kFaces = 4 * kQuadsX * kQuadsY;      // both sheets
constexpr float kQuad = 7.0710678f;                // two triangles of 25 pixels
constexpr int kTextures = 8;
constexpr int kUnit = 8;                           // model and world units a pixel

enum Kind { Untextured, Textured, PointLit, Fogged, Kinds };
const char* const kNames[Kinds] = {"untextured", "textured", "point-lit", "fogged"};

struct Figures {
    double frame = 0;  // seconds, the fastest frame
    double raw = 0;    // seconds, the fastest pass of the frame's front faces alone
    size_t front = 0;  // front-facing triangles of a frame
};
std::map<int, Figures> figures;

// The toolkit over a fake JNI, a 1024 x 768 target, the textures, the models of each kind.
struct Stage {
    fakejni::Env fake;
    LibraryFloatMode_c mode;
    toolkit* tk;
    threadresource* tr;
    memorymanager pool{96 << 20};
    u32* colour = static_cast<u32*>(_aligned_malloc((size_t)kW * kH * 4, 64));
    float* depth = static_cast<float*>(_aligned_malloc((size_t)kW * kH * 4, 64));
    std::vector<std::unique_ptr<model>> models[Kinds];
    std::vector<Matrix_c> worlds;

    Stage() {
        pinned_jintArrayRW::env = &fake.env;
        fakejni::rec().pinInPlace = true;
        tk = new toolkit(&fake.env, reinterpret_cast<jobject>(0x100), reinterpret_cast<jobject>(0x200), 64);
        toolkit::m_pInstance = tk;
        tr = new threadresource(*tk, 0, 0);
        tk->m_Width = kW;
        tk->m_Height = kH;
        tk->m_pColourBuffer = colour;
        tk->m_pDepthBuffer = depth;
        tk->resetclipping();
        tk->setup_backbuffer(colour, depth, kW, kH, kW);
        tk->setviewportdepth(0.0f, 1.0f);
        // Screen x, y = world x, y / kUnit; depth 0.5 + z / (1024 kUnit).
        const float p[16] = {2.0f / (kW * kUnit), 0, 0, 0, 0, 2.0f / (kH * kUnit), 0, 0, 0, 0, 1.0f / (512 * kUnit), 0,
                             -1, -1, 0, 1};
        tk->set_projection(Matrix_c(p));
        tk->set_fog(0, 0);
        tk->set_globalsun(0xFFF0E0, 0.69921875f, 1.2f, 0.3f, -0.5f, -1.0f);
        for (u16 id = 0; id < kTextures; ++id) {
            fakejni::IntArray a{std::vector<jint>(texturecache::TexelCount)};
            for (int i = 0; i < texturecache::TexelCount; ++i) a.values[i] = (jint)(0xFF000000u | ((u32)(i + 977 * id) * 2654435761u >> 8));
            pinned_jintArrayRW pinned(fakejni::wrap(a));
            texturemetrics m{};
            m.wrap_u = m.wrap_v = true;
            tk->upload_texture(id, pinned, m);
            tk->m_pTextureCache->gettex(id);
        }
        std::mt19937 rng(20261216u);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (int k = 0; k < Kinds; ++k)
            for (int i = 0; i < kModels; ++i) models[k].emplace_back(slab(k, i, rng));
        for (int i = 0; i < kModels; ++i) {
            const float a = unit(rng) * 6.2831853f, c = std::cos(a), s = std::sin(a);
            const float w[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, (60 + unit(rng) * (kW - 120)) * kUnit,
                                 (20 + unit(rng) * (kH - 40)) * kUnit, (-200 + unit(rng) * 400) * kUnit, 1};
            worlds.emplace_back(w);
        }
        clear();
    }
    ~Stage() {
        for (auto& m : models) m.clear();
        delete tr;
        delete tk;
        toolkit::m_pInstance = nullptr;
        _aligned_free(colour);
        _aligned_free(depth);
    }

    void clear() {
        for (size_t i = 0; i < (size_t)kW * kH; ++i) {
            colour[i] = 0xFF000000u;
            depth[i] = 3.4e38f;
        }
    }

    // Two sheets of kQuadsX x kQuadsY quads at z -2 (facing the camera) and z 2 (facing away),
    // their faces in a shuffled order.
    model* slab(int kind, int index, std::mt19937& rng) {
        std::vector<int> x, y, z;
        for (int sheet = 0; sheet < 2; ++sheet)
            for (int j = 0; j <= kQuadsY; ++j)
                for (int i = 0; i <= kQuadsX; ++i) {
                    x.push_back((int)std::lround((i - kQuadsX / 2.0) * kQuad * kUnit));
                    y.push_back((int)std::lround((j - kQuadsY / 2.0) * kQuad * kUnit));
                    z.push_back((sheet == 0 ? -2 : 2) * kUnit);
                }
        const int n = (kQuadsX + 1) * (kQuadsY + 1);
        struct Face {
            short a, b, c;
        };
        std::vector<Face> faces;
        for (int sheet = 0; sheet < 2; ++sheet)
            for (int j = 0; j < kQuadsY; ++j)
                for (int i = 0; i < kQuadsX; ++i) {
                    const short v00 = (short)(sheet * n + j * (kQuadsX + 1) + i), v10 = (short)(v00 + 1);
                    const short v01 = (short)(v00 + kQuadsX + 1), v11 = (short)(v01 + 1);
                    // Counter-clockwise on the screen for the near sheet; the far one reversed.
                    if (sheet == 0) {
                        faces.push_back({v00, v01, v10});
                        faces.push_back({v10, v01, v11});
                    } else {
                        faces.push_back({v00, v10, v01});
                        faces.push_back({v10, v11, v01});
                    }
                }
        std::shuffle(faces.begin(), faces.end(), rng);
        std::vector<short> fa, fb, fc, hsl, tex;
        std::vector<signed char> type;
        for (const Face& f : faces) {
            fa.push_back(f.a);
            fb.push_back(f.b);
            fc.push_back(f.c);
            hsl.push_back((short)(0x2A40 + index * 37 % 64));
            tex.push_back((short)(index % kTextures));
            type.push_back(0);
        }
        model_arrays a;
        a.vcount = a.vused = (s32)x.size();
        a.vx = {x.data(), (s32)x.size()};
        a.vy = {y.data(), (s32)y.size()};
        a.vz = {z.data(), (s32)z.size()};
        a.facecount = (s32)faces.size();
        a.fa = {fa.data(), (s32)fa.size()};
        a.fb = {fb.data(), (s32)fb.size()};
        a.fc = {fc.data(), (s32)fc.size()};
        a.fhsl = {hsl.data(), (s32)hsl.size()};
        a.ftype = {type.data(), (s32)type.size()};
        if (kind != Untextured) a.ftex = {tex.data(), (s32)tex.size()};
        a.flags = kind == PointLit ? (u32)MF_POINTLIT : 0u;
        a.ambient = 128;
        a.contrast = 256;
        model* m = model::build(pool, a);
        // The texture spread over the model, a texel a pixel, from a place of its own.
        if (kind != Untextured) {
            const Vector4_s* p = m->vpos.elements();
            const u16 *A = m->fa.elements(), *B = m->fb.elements(), *C = m->fc.elements();
            const float du = (float)(index * 13 % 128), dv = (float)(index * 29 % 128);
            for (s32 f = 0; f < m->ftexcount; ++f) {
                const float q = 1.0f / kUnit;
                m->fuva.elements()[f] = {p[A[f]].x * q + du, p[A[f]].y * q + dv};
                m->fuvb.elements()[f] = {p[B[f]].x * q + du, p[B[f]].y * q + dv};
                m->fuvc.elements()[f] = {p[C[f]].x * q + du, p[C[f]].y * q + dv};
            }
        }
        return m;
    }

    // The toolkit's lights and fog for a kind.
    void set(int kind) {
        const int u = kUnit;
        const int lights[20] = {200 * u, 200 * u, -300 * u, 400 * u, 0x00FF8040, 800 * u, 300 * u, -250 * u, 300 * u, 0x004080FF,
                                500 * u, 600 * u, -200 * u, 350 * u, 0x0080FF40, 300 * u, 500 * u, -400 * u, 500 * u, 0x00FFFFFF};
        const float intensities[4] = {1.0f, 0.8f, 0.6f, 1.0f};
        tk->set_pointlights(kind == PointLit ? 4 : 0, lights, intensities);
        // Every model lies beyond the fog's start (depth 0.3; the far side is at 4096 kUnit).
        tk->set_fog(0x00708090, kind == Fogged ? 1000 * kUnit : 0);
    }

    void frame(int kind) {
        for (int i = 0; i < kModels; ++i) models[kind][i]->render(*tr, worlds[i], nullptr);
    }

    // The front-facing triangles of a frame of kind, as the pipeline hands them over, with the
    // instance it hands them to (lit colours aside: the raster cost does not depend on them).
    std::vector<Triangle_s> front(int kind) {
        std::vector<Triangle_s> out;
        for (int i = 0; i < kModels; ++i) {
            model& m = *models[kind][i];
            modeldraw_n::faces_s f;
            f.require(m, true);
            modeldraw_n::transform_vertices(*tr, f, worlds[i] * tk->m_CameraProjection);
            const __m128i bounds = modeldraw_n::culler_bounds();
            for (s32 k = 0; k < f.fcount; ++k) {
                const Vector4_s &a = tr->vertices[f.fa[k]], &b = tr->vertices[f.fb[k]], &c = tr->vertices[f.fc[k]];
                if (!modeldraw_n::face_visible(a, b, c, bounds)) continue;
                Triangle_s t;
                std::memset(static_cast<void*>(&t), 0, sizeof t);
                t.Position[0] = a;
                t.Position[1] = b;
                t.Position[2] = c;
                for (int q = 0; q < 3; ++q) t.Colour[q] = ColourToLanes(f.frgb[k].a);
                if (kind != Untextured) {
                    const uv* c3[3] = {&f.fuva[k], &f.fuvb[k], &f.fuvc[k]};
                    for (int q = 0; q < 3; ++q) t.TexCoord[q] = {c3[q]->u, c3[q]->v, c3[q]->u, c3[q]->v};
                    t.pTexels[0] = tk->m_pTextureCache->gettex(f.ftex[k])->texels;
                }
                out.push_back(t);
            }
        }
        return out;
    }
};

Stage& stage() {
    static Stage s;
    return s;
}

TriangleFn raw_instance(int kind) {
    if (kind == Untextured) return Find(Variant_s(ShadeMode_Gouraud).zwrite().ztest());
    const Variant_s t = Variant_s(ShadeMode_Textured).address(TexAddress_Wrap).zwrite().ztest();
    return Find(kind == Fogged ? t.fog(FogMode_Distance) : t);
}

void BM_ModelFrame(benchmark::State& state) {
    const int kind = (int)state.range(0);
    Stage& s = stage();
    s.set(kind);
    s.clear();
    s.frame(kind);  // lights the models; later frames meet equal depths
    const double best = RasterScene_n::FastestPass(state, [&] { s.frame(kind); });
    Figures& f = figures[kind];
    if (f.frame == 0 || best < f.frame) f.frame = best;
    state.counters["ms/frame"] = best * 1e3;
    state.counters["Mfaces/s"] = (double)kModels * kFaces / best / 1e6;
    state.SetLabel(kNames[kind]);
}

void BM_FrontTriangles(benchmark::State& state) {
    const int kind = (int)state.range(0);
    Stage& s = stage();
    s.set(kind);
    const std::vector<Triangle_s> batch = s.front(kind);
    const TriangleFn draw = raw_instance(kind);
    s.clear();
    for (const Triangle_s& t : batch) draw(t);
    const double best = RasterScene_n::FastestPass(state, [&] {
        for (const Triangle_s& t : batch) draw(t);
    });
    Figures& f = figures[kind];
    if (f.raw == 0 || best < f.raw) f.raw = best;
    f.front = batch.size();
    state.counters["Mtriangles/s"] = (double)batch.size() / best / 1e6;
    state.SetLabel(kNames[kind]);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--profile=", 10) == 0) {
            const int kind = std::atoi(argv[i] + 10) % Kinds;
            const char* comma = std::strchr(argv[i], ',');
            const int frames = comma ? std::atoi(comma + 1) : 200;
            Stage& s = stage();
            s.set(kind);
            for (int k = 0; k < frames; ++k) s.frame(kind);
            return 0;
        }
    for (int k = 0; k < Kinds; ++k) {
        benchmark::RegisterBenchmark("BM_ModelFrame", BM_ModelFrame)->Arg(k)->Unit(benchmark::kMillisecond)->MinTime(1.0);
        benchmark::RegisterBenchmark("BM_FrontTriangles", BM_FrontTriangles)->Arg(k)->Unit(benchmark::kMillisecond)->MinTime(1.0);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%d models of %d faces (half facing away), %d x %d, best frames\n", kModels, kFaces, kW, kH);
    std::printf("%-12s %10s %14s %16s %18s %10s\n", "kind", "ms/frame", "Mfaces/s", "front triangles", "raw Mtriangles/s",
                "pipeline");
    for (const auto& [kind, f] : figures) {
        if (f.frame == 0 || f.raw == 0) continue;
        const double faces = (double)kModels * kFaces / f.frame, raw = (double)f.front / f.raw;
        std::printf("%-12s %10.2f %14.2f %16zu %18.2f %9.0f%%\n", kNames[kind], f.frame * 1e3, faces / 1e6, f.front,
                    raw / 1e6, 100.0 * faces / raw);
    }
    return 0;
}
