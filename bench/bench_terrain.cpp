// Terrain: building every tile of a 104 x 104 ground in a pool that compacts, shadow
// placements on its shadow map, and the rebuild of one tile's shadow texture; drawing a
// 64 x 64 ground at 1024 x 768 (every tile visible, half of them culled, four ground lights,
// height fog) beside the three-texture span rate on triangles of its faces' size; removing
// one of 255 ground lights; the map view of 104 x 104 tiles.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../tests/native/fake_jni.h"
#include "../tests/native/hook_pool.h"
#include "raster_scene.h"
#include "terrain/complexground.h"
#include "terrain/ground.h"
#include "terrain/shadow.h"
#include "terrain/shadow_map.h"
#include "raster/Instances.h"
#include "raster/Rasterizer.h"
#include "toolkit/texturecache.h"
#include "toolkit/threadresource.h"
#include "toolkit/toolkit.h"
#include "util/floatmode.h"
#include "util/memorymanager/memorymanager.h"

namespace {

constexpr int Tiles = 104;

struct Scene {
    LibraryFloatMode_c mode;
    fakejni::Env fake;
    std::unique_ptr<toolkit> tk;
    std::unique_ptr<HookPool> pool;
    std::unique_ptr<ground> g;

    explicit Scene(u32 poolSize, u32 flags) {
        tk.reset(new toolkit(&fake.env, reinterpret_cast<jobject>(7), nullptr, 0));
        toolkit::m_pInstance = tk.get();
        pool.reset(new HookPool(poolSize));
        std::vector<int> h((Tiles + 1) * (Tiles + 1));
        for (size_t i = 0; i < h.size(); ++i) h[i] = (int)((i * 7919) % 613) - 300;
        g.reset(new ground(pool.get(), Tiles, Tiles, h.data(), h.data(), 128, 0, flags));
    }
    ~Scene() {
        g.reset();
        pool.reset();
        toolkit::m_pInstance = nullptr;
    }
};

// The builder's arrays of one tile, three entries a face; an empty one is absent.
struct TileArrays {
    std::vector<int> vx, vy, vz, wd, colour, texture, scale;
    tile_arrays arrays() const {
        tile_arrays a;
        a.vx = view_of(vx), a.vy = view_of(vy), a.vz = view_of(vz), a.wd = view_of(wd);
        a.colour = view_of(colour), a.texture = view_of(texture), a.scale = view_of(scale);
        a.plancolour = a.colour;
        return a;
    }
};

// Six faces a tile: a fan around an inner point, textured, Gouraud and map-only faces.
struct TileFaces : TileArrays {
    TileFaces() {
        const int ring[7][2] = {{0, 0}, {128, 0}, {128, 128}, {64, 128}, {0, 128}, {0, 64}, {0, 0}};
        for (int f = 0; f < 6; ++f) {
            const int x[3] = {ring[f][0], ring[f + 1][0], 70}, z[3] = {ring[f][1], ring[f + 1][1], 60};
            for (int k = 0; k < 3; ++k) {
                vx.push_back(x[k]);
                vz.push_back(z[k]);
                colour.push_back(f == 5 ? -1 : 0x2A40 + f);
                texture.push_back(f < 3 ? 10 + f % 2 : -1);
            }
        }
    }
};

// Every tile, built again each round: the old tiles' blocks are freed under the new ones,
// so the pool (far smaller than the tiles) compacts and grows as it goes.
void BM_BuildEveryTile(benchmark::State& state) {
    Scene scene(64 * 1024, 0);
    const TileFaces faces;
    const tile_arrays a = faces.arrays();
    for (auto _ : state)
        for (int x = 0; x < Tiles; ++x)
            for (int z = 0; z < Tiles; ++z) scene.g->add_tile_blended(x, z, a, 0, 0x336699, (x ^ z) & 1);
    state.SetItemsProcessed(state.iterations() * Tiles * Tiles);
    state.counters["pool_KB"] = (double)(scene.pool->size >> 10);
    state.counters["compactions"] = (double)scene.pool->compactions;
}
BENCHMARK(BM_BuildEveryTile)->Unit(benchmark::kMillisecond);

// 1,000 placements of a model-sized mask (12 x 12 cells, a disc) over the ground, then
// their removals, so that every round starts from the same counts.
void BM_ShadowPlacements(benchmark::State& state) {
    Scene scene(1 << 20, GF_SHADOWMAP);
    scene.tk->set_globalsun(0xFFFFFF, 1.0f, 1.0f, 0.3f, -1.0f, 0.2f);
    shadow s(scene.pool.get(), 12, 12);
    s.setbounds(-6, -6, 6, 6);
    for (int z = 0; z < 12; ++z)
        for (int x = 0; x < 12; ++x) s.mask[z * 12 + x] = (x - 6) * (x - 6) + (z - 6) * (z - 6) < 30;
    std::mt19937 rnd(3);
    std::vector<std::array<int, 3>> at(1000);
    for (auto& p : at) p = {(int)(rnd() % (Tiles * 128)), -(int)(rnd() % 512), (int)(rnd() % (Tiles * 128))};
    for (auto _ : state) {
        for (const auto& p : at) scene.g->addshadow(&s, p[0], p[1], p[2], 0, false);
        for (const auto& p : at) scene.g->delshadow(&s, p[0], p[1], p[2], 0, false);
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_ShadowPlacements)->Unit(benchmark::kMicrosecond);

// One tile's 16 x 16 shadow texture rebuilt from the counts after a mark.
void BM_ShadowTextureRebuild(benchmark::State& state) {
    Scene scene(1 << 20, GF_SHADOWMAP);
    const TileFaces faces;
    scene.g->add_tile_blended(50, 50, faces.arrays(), 0, 0, true);
    shadow s(scene.pool.get(), 8, 8);
    s.setbounds(0, 0, 8, 8);
    for (int i = 0; i < 64; ++i) s.mask[i] = (u8)(i % 3 == 0);
    scene.g->shadowmap->addshadow(s, 50 * 16 + 4, 50 * 16 + 5);
    genericground* t = scene.g->tile(50, 50);
    for (auto _ : state) {
        scene.g->set_shadow_tex_dirty(50, 50, true);
        t->update_shadow_tex(*scene.g, 50, 50);
        benchmark::DoNotOptimize(t->shadow_tex_data[0]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShadowTextureRebuild);

// ---- Drawing -------------------------------------------------------------------------

using namespace Rasterizer_n;

constexpr s32 kWidth = 1024, kHeight = 768;
constexpr int DrawTiles = 64, MapTiles = 104, TextureCount = 8;
constexpr u32 Sky = 0xFF8090A0u;
constexpr u32 Sentinel = 0x00A5A5A5u;  // faces write alpha 255, never this
constexpr float FarDepth = 3.4e38f;

u32 mix(u32 a, u32 b, u32 c = 0) {
    u32 h = a * 73856093u ^ b * 19349663u ^ c * 83492791u;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    return h ^ (h >> 15);
}

// Tile (x, z): 2, 4, 6 or 8 faces, a quad split in two or a fan around a raised or sunken
// centre, of kinds 0-3 (textures 0-7 of the cache) and some of kind 4.
TileArrays TileOf(int x, int z) {
    static const int ring8[8][2] = {{0, 0}, {64, 0}, {128, 0}, {128, 64}, {128, 128}, {64, 128}, {0, 128}, {0, 64}};
    const int n = 2 + 2 * (int)(mix(x, z) % 4);
    std::vector<std::array<int, 2>> ring;
    for (const auto& p : ring8) {
        const bool mid = p[0] == 64 || p[1] == 64;
        const bool horizontal = p[1] == 64;  // the midpoints of the x = 0 and x = 128 edges
        if (!mid || n == 8 || (n == 6 && !horizontal)) ring.push_back({p[0], p[1]});
    }
    TileArrays t;
    const int bump = (int)(mix(z, x, 9) % 61) - 30;
    auto corner = [&](int cx, int cz, int dy) {
        t.vx.push_back(cx);
        t.vz.push_back(cz);
        t.vy.push_back(dy);
        t.wd.push_back(40);
    };
    std::vector<std::array<int, 6>> faces;  // x, z, dy of three corners
    if (n == 2) {
        faces.push_back({0, 0, 128, 0, 128, 128});
        faces.push_back({0, 0, 128, 128, 0, 128});
    } else {
        for (size_t k = 0; k < ring.size(); ++k) {
            const auto& a = ring[k];
            const auto& b = ring[(k + 1) % ring.size()];
            faces.push_back({a[0], a[1], b[0], b[1], 64, 64});
        }
    }
    for (size_t f = 0; f < faces.size(); ++f) {
        const auto& F = faces[f];
        for (int k = 0; k < 3; ++k) corner(F[2 * k], F[2 * k + 1], n != 2 && k == 2 ? bump : 0);
        const u32 r = mix(x, z, (u32)f + 1);
        // Of 20 faces: 6 of kind 0, 4 of kind 1, 3 of kind 2, 3 of kind 3, 4 of kind 4.
        const int p = (int)(r % 20), kind = p < 6 ? 0 : p < 10 ? 1 : p < 13 ? 2 : p < 16 ? 3 : 4;
        const int base = (int)((r >> 8) % TextureCount);
        const int hue = (int)((r >> 12) % 64);
        for (int k = 0; k < 3; ++k) {
            t.colour.push_back((hue << 10) | (3 << 7) | (60 + 8 * k));
            t.texture.push_back(kind == 4 ? -1 : kind <= 1 ? (base + k) % TextureCount : base);
            t.scale.push_back(kind == 0 ? 256 : kind == 2 ? 64 : 128);
        }
    }
    return t;
}

// Rolling hills, up being negative y.
int HeightAt(int i, int j) {
    return (int)(-260.0 * std::sin(i * 0.21) * std::cos(j * 0.16) - 80.0 * std::sin(i * 0.63 + j * 0.41));
}

// Eight 128 x 128 opaque textures: a hue each, with a fine pattern so that texels differ.
std::vector<int> TexturePixels(int id) {
    std::vector<int> p(128 * 128);
    for (int v = 0; v < 128; ++v)
        for (int u = 0; u < 128; ++u) {
            const u32 n = mix(u, v, id) & 0x3F;
            const u32 r = (u32)(60 + 20 * (id % 4)) + n, g = (u32)(90 + 15 * (id % 3)) + ((u ^ v) & 0x1F),
                      b = (u32)(40 + 25 * (id % 5)) + (n >> 1);
            p[(size_t)v * 128 + u] = (int)(0xFF000000u | r << 16 | g << 8 | b);
        }
    return p;
}

// A toolkit with a texture cache holding the eight textures, a 1024 x 768 colour and depth
// target, a thread resource and a ground of n x n tiles built by TileOf.
struct DrawScene {
    LibraryFloatMode_c mode;
    fakejni::Env fake;
    std::unique_ptr<toolkit> tk;
    std::unique_ptr<memorymanager> pool;
    std::unique_ptr<ground> g;
    threadresource* tr = nullptr;
    u32* colour;
    float* depth;
    std::vector<std::unique_ptr<shadow>> shadows;
    int tiles;

    explicit DrawScene(int n, u32 flags = GF_SHADOWMAP) : tiles(n) {
        tk.reset(new toolkit(&fake.env, reinterpret_cast<jobject>(7), reinterpret_cast<jobject>(9), TextureCount));
        toolkit::m_pInstance = tk.get();
        pinned_jintArrayRW::env = &fake.env;
        for (int id = 0; id < TextureCount; ++id) {
            fakejni::IntArray texels{TexturePixels(id)};
            texturemetrics m{};
            m.averagecolour = (u16)((id * 8) << 10 | 3 << 7 | 64);
            tk->upload_texturemetrics((u16)id, m);
            pinned_jintArrayRW pixels(fakejni::wrap(texels));
            tk->upload_texture((u16)id, pixels, m);
            tk->m_pTextureCache->gettex((u16)id);  // most recent: the next upload takes another slot
        }
        tr = new threadresource(*tk, 0, 0);
        colour = static_cast<u32*>(std::aligned_alloc(64, (size_t)kWidth * kHeight * 4));
        depth = static_cast<float*>(std::aligned_alloc(64, (size_t)kWidth * kHeight * 4));
        tk->m_Width = kWidth;
        tk->m_Height = kHeight;
        tk->m_pColourBuffer = colour;
        tk->m_pDepthBuffer = depth;
        tk->resetclipping();
        tk->setup_backbuffer(colour, depth, kWidth, kHeight, kWidth);
        tk->setviewportdepth(0.0f, 1.0f);
        tk->set_globalsun(0xFFF0E0, 0.7f, 1.2f, -0.4f, -1.0f, 0.3f);
        pool.reset(new memorymanager(32u << 20));
        std::vector<int> h((size_t)(n + 1) * (n + 1));
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j) h[(size_t)i * (n + 1) + j] = HeightAt(i, j);
        g.reset(new ground(pool.get(), n, n, h.data(), h.data(), 128, 0, flags));
        for (int x = 0; x < n; ++x)
            for (int z = 0; z < n; ++z) {
                const TileArrays t = TileOf(x, z);
                g->add_tile_blended(x, z, t.arrays(), 1, 0x405030 + (u32)(x * 3 + z), false);
            }
        if (flags & GF_SHADOWMAP) {
            // Model-sized disc shadows over the ground; tiles under them draw with shadow textures.
            std::mt19937 rnd(5);
            for (int k = 0; k < 150; ++k) {
                shadows.emplace_back(new shadow(pool.get(), 12, 12));
                shadow& s = *shadows.back();
                s.setbounds(-6, -6, 6, 6);
                for (int zz = 0; zz < 12; ++zz)
                    for (int xx = 0; xx < 12; ++xx)
                        s.mask[zz * 12 + xx] = (xx - 6) * (xx - 6) + (zz - 6) * (zz - 6) < 30;
                g->addshadow(&s, (int)(rnd() % (u32)(n * 128)), 0, (int)(rnd() % (u32)(n * 128)), 0, false);
            }
        }
    }
    ~DrawScene() {
        g.reset();
        shadows.clear();
        pool.reset();
        delete tr;
        tk.reset();
        toolkit::m_pInstance = nullptr;
        std::free(colour);
        std::free(depth);
    }

    // A camera at eye looking at target, world up being -y; 60 degrees vertically, depth
    // 0..1 from 64 to far units.
    void look(float ex, float ey, float ez, float tx, float ty, float tz, float far = 14000.0f) {
        float f[3] = {tx - ex, ty - ey, tz - ez};
        const float fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
        for (float& v : f) v /= fl;
        // right = down x forward, down = forward x right
        float r[3] = {1.0f * f[2] - 0.0f * f[1], 0.0f * f[0] - 0.0f * f[2], 0.0f * f[1] - 1.0f * f[0]};
        const float rl = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
        for (float& v : r) v /= rl;
        const float d[3] = {f[1] * r[2] - f[2] * r[1], f[2] * r[0] - f[0] * r[2], f[0] * r[1] - f[1] * r[0]};
        const float e[3] = {ex, ey, ez};
        float c[16] = {};
        for (int i = 0; i < 3; ++i) {
            c[4 * i + 0] = r[i];
            c[4 * i + 1] = d[i];
            c[4 * i + 2] = f[i];
        }
        c[12] = -(e[0] * r[0] + e[1] * r[1] + e[2] * r[2]);
        c[13] = -(e[0] * d[0] + e[1] * d[1] + e[2] * d[2]);
        c[14] = -(e[0] * f[0] + e[1] * f[1] + e[2] * f[2]);
        c[15] = 1.0f;
        const float n = 64.0f, sy = 1.7320508f, sx = sy * (float)kHeight / (float)kWidth;
        const float p[16] = {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, (far + n) / (far - n), 1,
                             0, 0, -2 * far * n / (far - n), 0};
        tk->set_camera(Matrix_c(c));
        tk->set_projection(Matrix_c(p));
    }

    void clear() {
        for (size_t i = 0; i < (size_t)kWidth * kHeight; ++i) {
            colour[i] = Sky;
            depth[i] = FarDepth;
        }
    }
    void frame() {
        for (int x = 0; x < tiles; ++x)
            for (int z = 0; z < tiles; ++z) g->rendertile(*tr, x, z);
    }
};

// The drawing cases: camera, lights and fog of one frame.
enum Case { AllVisible, HalfCulled, PointLights, HeightFog, CaseCount };
const char* const CaseNames[CaseCount] = {"AllVisible", "HalfCulled", "PointLights4", "HeightFog"};

void Prepare(DrawScene& s, Case c) {
    const float mid = DrawTiles * 64.0f;
    // From above the near edge, every tile in view; or from above the middle, looking on,
    // the near half of the ground behind the camera.
    if (c == HalfCulled) s.look(mid, -3000.0f, mid - 1200.0f, mid, 0.0f, mid + 2400.0f);
    else s.look(mid, -4200.0f, -3400.0f, mid, 0.0f, 3500.0f);
    s.tk->set_fog(0x8090A0, 4000);  // the far quarter of the ground in distance fog
    if (c == PointLights) {
        // Four wide lights: most tiles take all four.
        const int at[4][2] = {{2048, 2048}, {6144, 2048}, {2048, 6144}, {6144, 6144}};
        const u32 colours[4] = {0xFFC080, 0x80C0FF, 0xFF60FF, 0xC0FF80};
        for (int k = 0; k < 4; ++k) {
            const std::vector<int> mask(80 * 80, 1);
            s.g->add_pointlight(k + 1, at[k][0], -400, at[k][1], 4200, colours[k], mask.data(), (s32)mask.size());
        }
        const float intensity[4] = {1.0f, 0.8f, 0.9f, 1.0f};
        s.g->update_pointlights(intensity, 4);
    }
    if (c == HeightFog) s.tk->underwatermode_enable(-100, 0x204060, 600, 0);
}

struct FrameFigures {
    u64 hash = 0;        // of the frame's colour and depth: speed work must not change it
    double written = 0;  // colour pixels written, overdraw included
    double faces = 0;    // faces of the tiles that wrote any
    int tiles = 0;       // tiles that wrote any
};

// Pixels written by one frame: the frame is drawn once to find each tile's screen box from
// its projected vertices, then again from a cleared target with each tile's box filled with
// a sentinel colour before the tile is drawn (depth kept), counting what no longer holds it.
FrameFigures Measure(DrawScene& s) {
    struct Box {
        s32 x0, y0, x1, y1;
    };
    std::vector<Box> boxes((size_t)s.tiles * s.tiles, Box{0, 0, 0, 0});
    s.clear();
    for (int x = 0; x < s.tiles; ++x)
        for (int z = 0; z < s.tiles; ++z) {
            genericground* t = s.g->tile(x, z);
            s.g->rendertile(*s.tr, x, z);
            if (!t || (t->tileflags & TF_HIDDEN)) continue;
            float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
            int behind = 0;  // vertices before the near plane: their positions bound nothing
            for (s32 i = 0; i < t->vertexcount(); ++i) {
                const Vector4_s& v = s.tr->scratch[i];
                if (!std::isfinite(v.x) || !std::isfinite(v.y) || !(v.z > 0.0f)) ++behind;
                x0 = std::min(x0, v.x), x1 = std::max(x1, v.x), y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
            }
            Box& b = boxes[(size_t)x * s.tiles + z];
            if (behind == t->vertexcount()) continue;  // every face is rejected
            if (behind) {
                b = {0, 0, kWidth, kHeight};
                continue;
            }
            b.x0 = (s32)std::max(0.0f, std::floor(x0) - 1), b.y0 = (s32)std::max(0.0f, std::floor(y0) - 1);
            b.x1 = (s32)std::min((float)kWidth, std::ceil(x1) + 2);
            b.y1 = (s32)std::min((float)kHeight, std::ceil(y1) + 2);
        }
    FrameFigures out;
    out.hash = 14695981039346656037ull;
    for (size_t i = 0; i < (size_t)kWidth * kHeight; ++i) {
        u32 d;
        std::memcpy(&d, &s.depth[i], 4);
        out.hash = (out.hash ^ s.colour[i]) * 1099511628211ull;
        out.hash = (out.hash ^ d) * 1099511628211ull;
    }
    s.clear();
    for (int x = 0; x < s.tiles; ++x)
        for (int z = 0; z < s.tiles; ++z) {
            const Box& b = boxes[(size_t)x * s.tiles + z];
            for (s32 y = b.y0; y < b.y1; ++y)
                for (s32 c = b.x0; c < b.x1; ++c) s.colour[(size_t)y * kWidth + c] = Sentinel;
            s.g->rendertile(*s.tr, x, z);
            double n = 0;
            for (s32 y = b.y0; y < b.y1; ++y)
                for (s32 c = b.x0; c < b.x1; ++c) n += s.colour[(size_t)y * kWidth + c] != Sentinel;
            if (n > 0) {
                out.written += n;
                out.faces += static_cast<complexground*>(s.g->tile(x, z))->drawnfaces();
                ++out.tiles;
            }
        }
    return out;
}

// Best frame of the run, in seconds; the target is cleared outside the timed part.
void DrawFrames(benchmark::State& state, Case c) {
    DrawScene s(DrawTiles);
    Prepare(s, c);
    const FrameFigures f = Measure(s);
    const double best = RasterScene_n::FastestPass(state, [&] { s.clear(); }, [&] { s.frame(); });
    state.counters["ms/frame"] = best * 1e3;
    state.counters["Mpixels/s"] = f.written / best / 1e6;
    state.counters["px/face"] = f.written / std::max(1.0, f.faces);
    state.counters["tiles"] = f.tiles;
    state.counters["screen%"] = 100.0 * f.written / ((double)kWidth * kHeight);
}

// ---- The three-texture span rate on triangles of a given size --------------------------

// bench_tritexture's measure on its scene: 20,000 near-equilateral triangles of about
// `pixels` pixels at random places and turns, three textures with their own scale (the
// kind-0 instance), opaque, depth tested and written, drawn a second time over their own
// depths.
void TriTextureOpaque(const Triangle_s& t) {
    constexpr TriangleFn draw = Require(Variant_s(ShadeMode_TriTexture).transform().zwrite().ztest());
    draw(t);
}

void TriTextureRate(benchmark::State& state, double size) {
    LibraryFloatMode_c mode;
    RasterScene_n::Scene s(0.5f);
    const std::vector<Triangle_s> batch = RasterScene_n::Scattered(
        (int)size, 20000, 20261215u + (u32)size,
        [&](const float (&xy)[6], u32 k) { return RasterScene_n::TriTextureRecord(s, xy, k); });
    const double pixels = RasterScene_n::PixelsOf(s, batch, RasterScene_n::CoverFlat);
    RasterScene_n::DrawBatch(batch, TriTextureOpaque);  // textures and target warm; later passes meet equal depths, which pass
    const double best = RasterScene_n::FastestPass(state, [&] { RasterScene_n::DrawBatch(batch, TriTextureOpaque); });
    state.counters["Mpixels/s"] = pixels / best / 1e6;
    state.counters["px/tri"] = pixels / (double)batch.size();
}

// ---- Ground lights and the map view over 104 x 104 tiles ------------------------------

// With 255 lights on the ground (each over about 9 x 9 tiles), one light removed, then added
// again untimed so that every removal meets 255; the removed key goes round all of them.
void BM_RemoveLightOf255(benchmark::State& state) {
    DrawScene s(MapTiles, 0);
    std::mt19937 rnd(8);
    struct Light {
        int x, z;
    };
    std::vector<Light> at(ground::LightSlots);
    const std::vector<int> mask(12 * 12, 1);
    for (int k = 0; k < ground::LightSlots; ++k) {
        at[k] = {(int)(rnd() % (MapTiles * 128)), (int)(rnd() % (MapTiles * 128))};
        s.g->add_pointlight(k, at[k].x, -300, at[k].z, 600, 0xFFE0C0, mask.data(), (s32)mask.size());
    }
    int key = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        s.g->del_pointlight(key);
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(t);
        s.g->add_pointlight(key, at[key].x, -300, at[key].z, 600, 0xFFE0C0, mask.data(), (s32)mask.size());
        key = (key + 1) % ground::LightSlots;
    }
}
BENCHMARK(BM_RemoveLightOf255)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The map view's rows: a Java array of boolean arrays, every tile selected.
struct Rows {
    std::vector<std::vector<jboolean>> rows;
};
Rows* map_rows = nullptr;
bool is_rows(jarray a) { return reinterpret_cast<void*>(a) == map_rows; }
std::vector<jboolean>& row_of(jarray a) { return *reinterpret_cast<std::vector<jboolean>*>(a); }

// Every tile of 104 x 104 in the map view, 7 pixels a tile, colour only.
void BM_MapView104(benchmark::State& state) {
    DrawScene s(MapTiles, 0);
    Rows rows{std::vector<std::vector<jboolean>>(MapTiles, std::vector<jboolean>(MapTiles, JNI_TRUE))};
    map_rows = &rows;
    JNINativeInterface_& f = s.fake.table;
    f.GetArrayLength = [](JNIEnv*, jarray a) -> jsize {
        return is_rows(a) ? (jsize)map_rows->rows.size() : (jsize)row_of(a).size();
    };
    f.GetObjectArrayElement = [](JNIEnv*, jobjectArray, jsize i) -> jobject {
        return reinterpret_cast<jobject>(&map_rows->rows[(size_t)i]);
    };
    f.GetPrimitiveArrayCritical = [](JNIEnv*, jarray a, jboolean* isCopy) -> void* {
        if (isCopy) *isCopy = JNI_FALSE;
        return row_of(a).data();
    };
    f.ReleasePrimitiveArrayCritical = [](JNIEnv*, jarray, void*, jint) {};
    f.DeleteLocalRef = [](JNIEnv*, jobject) {};
    const jobjectArray all = reinterpret_cast<jobjectArray>(&rows);
    s.clear();
    const int step = 7 << 8;
    for (auto _ : state) {
        s.g->renderplan(&s.fake.env, *s.tr, 20, 12, step, 0, 0, MapTiles, MapTiles, all);
        benchmark::ClobberMemory();
    }
    map_rows = nullptr;
    state.SetItemsProcessed(state.iterations() * MapTiles * MapTiles);
}
BENCHMARK(BM_MapView104)->Unit(benchmark::kMicrosecond);

// The best run of every drawing benchmark, each ground case against the three-texture rate
// on triangles of its faces' size.
class TableReporter : public RasterScene_n::BestRateReporter {
public:
    void PrintTable(const std::map<std::string, std::string>& reference) const {
        std::printf("\n%-40s %10s %10s %14s\n", "workload (best run)", "ms/frame", "Mpixels/s", "of 3-texture");
        for (const std::string& name : Names()) {
            const Counters& run = *Best(name);
            const auto ref = reference.find(name);
            const Counters* three = ref == reference.end() ? nullptr : Best(ref->second);
            if (three && Value(run, "ms/frame") >= 0)
                std::printf("%-40s %10.2f %10.1f %6.0f%% %s\n", name.c_str(), Value(run, "ms/frame"),
                            Value(run, "Mpixels/s"), 100.0 * Value(run, "Mpixels/s") / Value(*three, "Mpixels/s"),
                            ref->second.c_str() + 3);
            else
                std::printf("%-40s %10s %10.1f\n", name.c_str(), "", Value(run, "Mpixels/s"));
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Each case's frame measured once: the mean size of its faces on screen names the
    // three-texture workload it is set beside.
    std::map<std::string, std::string> reference;
    std::vector<std::pair<std::string, double>> sizes;
    for (int c = 0; c < CaseCount; ++c) {
        DrawScene s(DrawTiles);
        Prepare(s, (Case)c);
        const FrameFigures f = Measure(s);
        const double size = std::round(f.written / std::max(1.0, f.faces));
        std::printf("%-14s %4d tiles drawn, %6.0f faces, %7.0f pixels written, %3.0f px/face, frame %016llx\n",
                    CaseNames[c], f.tiles, f.faces, f.written, size, (unsigned long long)f.hash);
        const std::string frame = "BM_GroundFrame/" + std::string(CaseNames[c]);
        char ref[64];
        std::snprintf(ref, sizeof ref, "BM_TriTextureTransform/%.0fpx", size);
        reference[frame] = ref;
        if (std::none_of(sizes.begin(), sizes.end(), [&](const auto& p) { return p.first == ref; }))
            sizes.emplace_back(ref, size);
    }
    for (int c = 0; c < CaseCount; ++c)
        benchmark::RegisterBenchmark(("BM_GroundFrame/" + std::string(CaseNames[c])).c_str(), DrawFrames, (Case)c)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    for (const auto& [name, size] : sizes)
        benchmark::RegisterBenchmark(name.c_str(), TriTextureRate, size)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable(reference);
    benchmark::Shutdown();
    return 0;
}
