// Texture cache: the fetch of a resident texture, and uploads (with the blur) into all slots.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "../tests/native/fake_jni.h"
#include "toolkit/texturecache.h"

namespace {

const jobject TextureSource = reinterpret_cast<jobject>(0x200);

struct Fixture {
    fakejni::Env fake;
    std::unique_ptr<texturecache> cache;
    Fixture() : cache(new texturecache(&fake.env, TextureSource, 1000)) {
        pinned_jintArrayRW::env = &fake.env;
        fakejni::rec().pinInPlace = true;  // the uploads are timed, not a copy of the array
    }

    void upload(u16 id, fakejni::IntArray& texels, s32 alphamode, bool wrap) {
        pinned_jintArrayRW pinned(fakejni::wrap(texels));
        texturemetrics m{};
        m.alphamode = alphamode;
        m.wrap_u = m.wrap_v = wrap;
        cache->upload_texture(id, pinned, m);
    }
};

// A texture with varied bytes; keyed textures get a hole in every fourth texel.
fakejni::IntArray texture(int seed, bool holes) {
    fakejni::IntArray a{std::vector<jint>(texturecache::TexelCount)};
    u32 x = 0x9E3779B9u * (u32)(seed + 1);
    for (int i = 0; i < texturecache::TexelCount; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        a.values[i] = holes && i % 4 == 0 ? 0 : (jint)x;
    }
    return a;
}

// Every slot resident and fetched once, in slot order.
void fill(Fixture& f) {
    fakejni::IntArray t = texture(0, false);
    for (u16 id = 0; id < texturecache::SlotCount; ++id) {
        f.upload(id, t, 0, false);
        f.cache->gettex(id);
    }
}

void BM_GettexHitSame(benchmark::State& state) {
    Fixture f;
    fill(f);
    for (auto _ : state) benchmark::DoNotOptimize(f.cache->gettex(77));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GettexHitSame);

// Ids in a stride through all 200 slots: every fetch relinks the recency list.
void BM_GettexHitCycle(benchmark::State& state) {
    Fixture f;
    fill(f);
    u16 order[texturecache::SlotCount];
    for (int i = 0; i < texturecache::SlotCount; ++i)
        order[i] = (u16)(i * 37 % texturecache::SlotCount);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.cache->gettex(order[i]));
        if (++i == texturecache::SlotCount) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GettexHitCycle);

// 200 uploads per iteration: arg 0 opaque clamped, 1 opaque wrapped, 2 colour-keyed.
void BM_Upload200(benchmark::State& state) {
    Fixture f;
    bool keyed = state.range(0) == 2, wrap = state.range(0) == 1;
    std::vector<fakejni::IntArray> textures;
    for (int i = 0; i < 8; ++i) textures.push_back(texture(i, keyed));
    for (auto _ : state) {
        for (u16 id = 0; id < texturecache::SlotCount; ++id) {
            f.upload(id, textures[id % 8], keyed ? 1 : 0, wrap);
            f.cache->gettex(id);  // next upload takes the next slot
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * texturecache::SlotCount);
    state.SetBytesProcessed(state.iterations() * texturecache::SlotCount *
                            (int64_t)texturecache::TexelCount * 4);
}
BENCHMARK(BM_Upload200)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
