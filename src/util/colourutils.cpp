/*
 * Tabulates the RGB value of all 65536 packed HSL colours, so that a lookup needs no arithmetic;
 * init runs the fill once.
 */
#include "util/colourutils.h"

#include <cmath>
#include <mutex>

namespace colourutils {
u32 coltab[65536];

// Expects t already wrapped into 0..1.
static float channel(float t, float p, float q) {
    if (6.0f * t < 1.0f) return p + (q - p) * 6.0f * t;
    if (2.0f * t < 1.0f) return q;
    if (3.0f * t < 2.0f) return p + (q - p) * (0.6666667f - t) * 6.0f;
    return p;
}

// Brightening gamma; channels stay below 1 so the bytes are 0..255.
static u32 to_byte(float c) { return (u32)(powf(c, 0.7f) * 256.0f); }

static void fill() {
    for (u32 i = 0; i < 65536; ++i) {
        // Half a step centres each band: 0 gives 0.0625, 7 gives 0.9375.
        float s = (float)((i >> 7) & 7) * 0.125f + 0.0625f;
        float l = (float)(i & 0x7F) * 0.0078125f;
        float h = (float)((i >> 10) & 0x3F) * 0.015625f + 0.0078125f;
        // q is the highest channel value and p the lowest: l 0.5 with s 0.0625 gives 0.53125 and
        // 0.46875.
        float q = l < 0.5f ? l * (1.0f + s) : (l + s) - s * l;
        float p = 2.0f * l - q;
        float tr = h + 0.33333334f;
        if (tr > 1.0f) tr -= 1.0f;
        float tg = h;
        float tb = h - 0.33333334f;
        if (tb < 0.0f) tb += 1.0f;
        u32 r = to_byte(channel(tr, p, q));
        u32 g = to_byte(channel(tg, p, q));
        u32 b = to_byte(channel(tb, p, q));
        coltab[i] = (r << 16) + (g << 8) + b;
    }
}

void init() {
    static std::once_flag once;
    // A caller arriving during the fill waits until it ends.
    std::call_once(once, fill);
}
}  // namespace colourutils
