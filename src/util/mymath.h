#pragma once
#include "util/types.h"

// Angles are 14-bit: one turn is 16384 units; only the low 14 bits count.
namespace mymath {
extern float sintabf[16384];
extern float costabf[16384];
extern const double TRIG_ANGLEREVERSEFACTOR;  // 16384 / 2pi rounded to float, widened

// Fills the tables, once per process: every toolkit creation calls it, and another thread's
// h.pa may be reading them meanwhile; the values never change.
void init();
inline float sin(u32 angle) { return sintabf[angle & 0x3FFF]; }
inline float cos(u32 angle) { return costabf[angle & 0x3FFF]; }

// The largest k with 2^k <= n; 0 for n < 2.
inline s32 floor_log2(s32 n) {
    s32 k = 0;
    if (n >= 2)
        while ((n >> (k + 1)) != 0) ++k;
    return k;
}
}  // namespace mymath
