// Glyph draws without the Java call around them: 20,000 glyphs of 8 x 12 laid out in lines
// over a 1024 x 768 target, for each font kind's rule. The "glyphs" figure is glyphs per
// second; the Java harness FontBench measures the same through the exports.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "sprite/font_alpha.h"
#include "sprite/font_mono.h"
#include "sprite/font_paletted.h"
#include "util/memorymanager/memorymanager.h"

namespace {

// Count bounds the glyph codes as well as the font tables: text is drawn modulo Count, so each
// code has a filled entry.
const s32 TargetWidth = 1024, TargetHeight = 768, GW = 8, GH = 12, Count = 94, Glyphs = 20000;

// Letter-like coverage: a few anti-aliased strokes inside the cell, different per glyph.
std::vector<u8> shape(std::mt19937& rng) {
    std::vector<u8> bytes(GW * GH, 0);
    for (int stroke = 0; stroke < 3; ++stroke) {
        float x0 = 1 + rng() % 5, y0 = 2 + rng() % 8, x1 = 1 + rng() % 5, y1 = 2 + rng() % 8;
        for (int j = 0; j < GH; ++j)
            for (int i = 0; i < GW; ++i) {
                float dx = x1 - x0, dy = y1 - y0, len = dx * dx + dy * dy + 1e-6f;
                // Nearest point on the stroke, clamped to its ends. The 1e-6 in len keeps the
                // division defined when both ends fall on the same pixel.
                float t = std::fmax(0.f, std::fmin(1.f, ((i - x0) * dx + (j - y0) * dy) / len));
                float d = std::hypot(i - (x0 + t * dx), j - (y0 + t * dy));
                // Full coverage up to 0.2 pixels from the stroke, fading to none at 1.2: a
                // distance of 0.7 gives about 127. On the stroke itself c is 306, which the sum
                // below caps at 255, as it does where strokes cross.
                int c = (int)(255 * std::fmax(0.f, 1.2f - d));
                bytes[j * GW + i] = (u8)std::min(255, bytes[j * GW + i] + c);
            }
    }
    return bytes;
}

template <class F>
struct Scene {
    explicit Scene(bool ink, bool shades) : pool(1 << 20), font(&pool), colour(TargetWidth * TargetHeight) {
        std::mt19937 rng(3);
        for (u32& p : colour) p = rng() | 0xFF000000u;
        font.widths = sharedarray<int>(&pool, Count);
        font.heights = sharedarray<int>(&pool, Count);
        font.yoffsets = sharedarray<int>(&pool, Count);
        font.xoffsets = sharedarray<int>(&pool, Count);
        simplearray<sharedarray<unsigned char> > table(Count);
        font.glyphs.swap(table);
        for (s32 g = 0; g < Count; ++g) {
            std::vector<u8> bytes = shape(rng);
            // Ink reduces coverage to 0 or 1 and takes precedence over shades, which rounds up to
            // 0 to 4: 0 stays 0, 1 to 64 become 1, and 255 becomes 4.
            for (u8& b : bytes) b = ink ? b >= 128 : shades ? (b + 63) / 64 : b;
            font.widths[g] = GW;
            font.heights[g] = GH;
            font.xoffsets[g] = 0;
            font.yoffsets[g] = 0;
            font.glyphs[g] = sharedarray<unsigned char>(&pool, GW * GH);
            std::memcpy(font.glyphs[g].elements(), bytes.data(), bytes.size());
        }
        for (s32 i = 0; i < Glyphs; ++i) {
            text.push_back((s16)(rng() % Count));
            // A hundred glyphs a line, each line shifted by 0 to 2 pixels so that x alignment
            // varies. The rightmost glyph ends at 806, inside the target.
            xs.push_back(4 + (i % 100) * GW + (i / 100) % 3);
            ys.push_back(4 + ((i / 100) * 14) % (TargetHeight - 20));
        }
    }
    Sprite_c::Target_s target() {
        return Sprite_c::Target_s{colour.data(), nullptr, TargetWidth, 0, 0, TargetWidth, TargetHeight};
    }

    // Declared before font, whose arrays are allocated from it, so that it is built first and
    // destroyed last.
    memorymanager pool;
    F font;
    std::vector<u32> colour;
    std::vector<s16> text;
    std::vector<s32> xs, ys;
};

template <class F>
void Draw(benchmark::State& state, Scene<F>& scene, u32 c) {
    // Points into the scene's pixels, which are not reset between passes: each pass draws over the
    // last one's result.
    const Sprite_c::Target_s t = scene.target();
    for (auto _ : state) {
        for (s32 i = 0; i < Glyphs; ++i)
            scene.font.plotletter(scene.text[i], scene.xs[i], scene.ys[i], c, false, t);
        benchmark::ClobberMemory();
    }
    state.counters["glyphs"] =
        benchmark::Counter((double)state.iterations() * Glyphs, benchmark::Counter::kIsRate);
}

void AlphaCoverage(benchmark::State& state) {
    Scene<font_alpha> scene(false, false);
    scene.font.index_glyphs();
    Draw(state, scene, 0xFFFFFFFF);
}

void MonoOpaque(benchmark::State& state) {
    Scene<font_mono> scene(true, false);
    scene.font.index_glyphs();
    Draw(state, scene, 0xFFFFFF00);
}

void MonoBlended(benchmark::State& state) {
    Scene<font_mono> scene(true, false);
    // Follows the filling of the glyph arrays and precedes the first draw, as in each benchmark
    // here.
    scene.font.index_glyphs();
    Draw(state, scene, 0x80FFFF00);
}

void PalettedWords(benchmark::State& state) {
    Scene<font_paletted> scene(false, true);
    // Five entries, one for each value 0 to 4 that the shades rounding can produce.
    scene.font.palette = sharedarray<unsigned int>(&scene.pool, 5);
    const u32 palette[5] = {0, 0xFF404040, 0xFF808080, 0xFFC0C0C0, 0xFFFFFFFF};
    std::memcpy(scene.font.palette.elements(), palette, sizeof palette);
    scene.font.index_glyphs();
    Draw(state, scene, 0);
}

}  // namespace

BENCHMARK(AlphaCoverage)->Unit(benchmark::kMicrosecond);
BENCHMARK(MonoOpaque)->Unit(benchmark::kMicrosecond);
BENCHMARK(MonoBlended)->Unit(benchmark::kMicrosecond);
BENCHMARK(PalettedWords)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
