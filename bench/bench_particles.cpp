// Particles into a 1024 x 768 target with a depth buffer: batches of 10,000, half circles of
// radius up to 4 and half textures of width up to 16, at random places and depths in front
// of a cleared depth buffer. Figures: particles per second and destination pixels per
// second ("pixels"). The textured and the circle halves are also drawn alone, each against
// scaled sprite draws of the same texture-cache entries at the same places and sizes (a
// circle of radius r against a square of side 2r + 1), timed in the same iterations;
// "vs_sprites" is the particles' pixel rate over the sprites' pixel rate.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "../tests/native/fake_jni.h"
#include "sprite/Sprite.h"
#include "toolkit/texturecache.h"
#include "toolkit/threadresource.h"
#include "toolkit/toolkit.h"
#include "util/array/simplearray.h"

namespace {

const s32 TargetWidth = 1024, TargetHeight = 768, Batch = 10000, Textures = 8, One = 4096;

// One batch and what each of its particles covers on the screen.
struct Batch_s {
    std::vector<s32> positions, colours, sizes;
    std::vector<s16> textures;
    std::vector<Sprite_c::RenderParams_s> squares;  // the same place and size as a sprite draw
    std::vector<u16> ids;                            // texture of each square
    double pixels = 0;
    s32 count() const { return (s32)colours.size(); }
};

struct Scene {
    fakejni::Env fake;
    std::unique_ptr<toolkit> tk;
    std::unique_ptr<threadresource> tr;
    u32* colour;
    float* depth;

    Scene()
        : colour(static_cast<u32*>(_aligned_malloc((size_t)TargetWidth * TargetHeight * 4, 64))),
          depth(static_cast<float*>(_aligned_malloc((size_t)TargetWidth * TargetHeight * 4, 64))) {
        pinned_jintArrayRW::env = &fake.env;
        tk.reset(new toolkit(&fake.env, reinterpret_cast<jobject>(0x100), reinterpret_cast<jobject>(0x200), 64));
        toolkit::m_pInstance = tk.get();
        tr.reset(new threadresource(*tk, 0, 0));
        tk->m_Width = TargetWidth;
        tk->m_Height = TargetHeight;
        tk->m_pColourBuffer = colour;
        tk->m_pDepthBuffer = depth;
        tk->resetclipping();
        tk->setup_backbuffer(colour, depth, TargetWidth, TargetHeight, TargetWidth);
        tk->setviewportdepth(0.0f, 1.0f);
        // World x and y in pixels; depth = z / 2048 + 1 / 2.
        const float p[16] = {2.0f / TargetWidth, 0, 0, 0, 0, 2.0f / TargetHeight, 0, 0, 0, 0, 1.0f / 1024, 0,
                             -1, -1, 0, 1};
        tk->set_projection(Matrix_c(p));
        std::mt19937 rng(11);
        for (u16 id = 0; id < Textures; ++id) {
            fakejni::IntArray texels{std::vector<jint>(texturecache::TexelCount)};
            for (jint& t : texels.values) t = (jint)(rng() | 0x40000000u);
            pinned_jintArrayRW pinned(fakejni::wrap(texels));
            tk->upload_texture(id, pinned, texturemetrics{});
            tk->m_pTextureCache->gettex(id);
        }
        for (s32 i = 0; i < TargetWidth * TargetHeight; ++i) colour[i] = rng() | 0xFF000000u;
        clear_depth();
    }
    ~Scene() {
        tr.reset();
        tk.reset();
        toolkit::m_pInstance = nullptr;
        _aligned_free(colour);
        _aligned_free(depth);
    }
    void clear_depth() {
        for (s32 i = 0; i < TargetWidth * TargetHeight; ++i) depth[i] = 3.4e38f;
    }

    // Pixels of the disc of each radius, as the circle primitive draws it.
    std::vector<double> disc_pixels(s32 maxRadius) {
        std::vector<double> n;
        for (s32 r = 0; r <= maxRadius; ++r) {
            for (s32 i = 0; i < 64 * TargetWidth; ++i) colour[i] = 0;
            tk->circle_fill(32, 32, 0, r, 1, 0);
            double count = 0;
            for (s32 i = 0; i < 64 * TargetWidth; ++i) count += colour[i] != 0;
            n.push_back(count);
        }
        return n;
    }

    // circles and textured: how many of each, in alternation while both remain.
    Batch_s batch(s32 circles, s32 textured) {
        Batch_s b;
        std::mt19937 rng(5);
        const std::vector<double> discs = disc_pixels(4);
        for (s32 c = circles, t = textured; c + t > 0;) {
            const bool circle = c > 0 && (t == 0 || (c + t) % 2 == 0);
            (circle ? c : t)--;
            // Diameters 1..8 (radius up to 4) and 1..15 (squares of 2 to 16 pixels).
            const s32 w = circle ? 1 + (s32)(rng() % 8) : 1 + (s32)(rng() % 15);
            const s32 x = 16 + (s32)(rng() % (TargetWidth - 32)), y = 16 + (s32)(rng() % (TargetHeight - 32));
            const s32 z = -(s32)(rng() % 1000);
            b.positions.insert(b.positions.end(), {x * One, y * One, z * One});
            b.colours.push_back((s32)(0x80000000u | (rng() & 0x7FFFFFFF)));
            b.sizes.push_back(w * 2048);
            const u16 id = (u16)(rng() % Textures);
            b.textures.push_back(circle ? -1 : (s16)id);
            Sprite_c::RenderParams_s p{};
            const s32 r = w >> 1;
            p.X = x - r;
            p.Y = y - r;
            p.Z = (float)z / 2048.0f + 0.5f;
            p.Colour = (u32)b.colours.back();
            p.Width = p.Height = circle ? 2 * r + 1 : w + 1;
            b.squares.push_back(p);
            b.ids.push_back(id);
            b.pixels += circle ? discs[r] : (double)(w + 1) * (w + 1);
        }
        return b;
    }

    void particles(const Batch_s& b) {
        tr->render_particles(b.positions.data(), b.colours.data(), b.sizes.data(), b.textures.data(), b.count());
    }

    void sprites(const Batch_s& b) {
        Sprite_c view;
        view.m_Width = view.m_Height = texturecache::TextureSize;
        view.m_Stride = texturecache::PagePitch;
        const Sprite_c::Target_s t = Sprite_c::Target_s::of(*tk);
        for (size_t i = 0; i < b.squares.size(); ++i) {
            view.m_pPixels = tk->m_pTextureCache->gettex(b.ids[i])->texels;
            view.Render<Sprite_c::ColourOp_Modulate, Sprite_c::BlendMode_Alpha, true, false, true, true>(b.squares[i], t);
        }
        view.m_pPixels = nullptr;
    }
};

void Mixed(benchmark::State& state) {
    Scene scene;
    const Batch_s b = scene.batch(Batch / 2, Batch / 2);
    for (auto _ : state) {
        scene.particles(b);
        benchmark::DoNotOptimize(scene.colour[0]);
        benchmark::ClobberMemory();
    }
    state.counters["particles"] = benchmark::Counter((double)state.iterations() * Batch, benchmark::Counter::kIsRate);
    state.counters["pixels"] = benchmark::Counter((double)state.iterations() * b.pixels, benchmark::Counter::kIsRate);
}

// Half a batch of one kind, then the same squares as scaled sprite draws, timed apart.
void AgainstSprites(benchmark::State& state, bool circles) {
    Scene scene;
    const Batch_s b = circles ? scene.batch(Batch / 2, 0) : scene.batch(0, Batch / 2);
    double squarePixels = 0;
    for (const Sprite_c::RenderParams_s& p : b.squares) squarePixels += (double)p.Width * p.Height;
    typedef std::chrono::steady_clock clock;
    double particleSeconds = 0, spriteSeconds = 0;
    for (auto _ : state) {
        clock::time_point t0 = clock::now();
        scene.particles(b);
        benchmark::ClobberMemory();
        clock::time_point t1 = clock::now();
        scene.sprites(b);
        benchmark::ClobberMemory();
        clock::time_point t2 = clock::now();
        particleSeconds += std::chrono::duration<double>(t1 - t0).count();
        spriteSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double n = (double)state.iterations();
    state.counters["particles/s"] = benchmark::Counter(n * b.count() / particleSeconds);
    state.counters["pixels/s"] = benchmark::Counter(n * b.pixels / particleSeconds);
    state.counters["sprite_pixels/s"] = benchmark::Counter(n * squarePixels / spriteSeconds);
    state.counters["vs_sprites"] = (b.pixels / particleSeconds) / (squarePixels / spriteSeconds);
}

}  // namespace

BENCHMARK(Mixed)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(AgainstSprites, textured, false)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(AgainstSprites, circles, true)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
