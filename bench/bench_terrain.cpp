// Terrain: building every tile of a 104 x 104 ground in a pool that compacts, shadow
// placements on its shadow map, and the rebuild of one tile's shadow texture.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "../tests/native/fake_jni.h"
#include "terrain/complexground.h"
#include "terrain/ground.h"
#include "terrain/shadow.h"
#include "terrain/shadow_map.h"
#include "toolkit/toolkit.h"
#include "util/floatmode.h"
#include "util/memorymanager/memorymanager.h"

namespace {

constexpr int Tiles = 104;

// A pool whose compactions are counted.
class CountingPool final : public memorymanager {
public:
    explicit CountingPool(u32 size) : memorymanager(size) {}
    u8* defragment() override {
        ++compactions;
        return memorymanager::defragment();
    }
    s64 compactions = 0;
};

struct Scene {
    LibraryFloatMode_c mode;
    fakejni::Env fake;
    std::unique_ptr<toolkit> tk;
    std::unique_ptr<CountingPool> pool;
    std::unique_ptr<ground> g;

    explicit Scene(u32 poolSize, u32 flags) {
        tk.reset(new toolkit(&fake.env, reinterpret_cast<jobject>(7), nullptr, 0));
        toolkit::m_pInstance = tk.get();
        pool.reset(new CountingPool(poolSize));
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

// Six faces a tile: a fan around an inner point, textured, Gouraud and map-only faces.
struct TileFaces {
    std::vector<int> vx, vz, colour, texture;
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
    tile_arrays arrays() const {
        tile_arrays a;
        a.vx = {vx.data(), (s32)vx.size()};
        a.vz = {vz.data(), (s32)vz.size()};
        a.colour = {colour.data(), (s32)colour.size()};
        a.texture = {texture.data(), (s32)texture.size()};
        a.plancolour = a.colour;
        return a;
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

}  // namespace

BENCHMARK_MAIN();
