/*
 * Precomputes one turn of sine and cosine for the header's masked lookups, which read zeros until
 * init has run.
 */
#include "util/mymath.h"

#include <cmath>
#include <mutex>

namespace mymath {
float sintabf[16384];
float costabf[16384];
const double TRIG_ANGLEREVERSEFACTOR = 2607.594482421875;

static void fill() {
    const float k = 0.0003834952f;  // 2pi / 16384 in single precision
    sintabf[0] = 0.0f;
    costabf[0] = 1.0f;
    for (int i = 1; i < 16384; ++i) {
        // Index 4096, a quarter turn, gives about 1.5708, so its cosine is tiny but not exactly 0.
        float a = (float)i * k;
        sintabf[i] = sinf(a);
        costabf[i] = cosf(a);
    }
}

void init() {
    static std::once_flag once;
    // A caller arriving during the fill waits here until the tables are complete.
    std::call_once(once, fill);
}
}  // namespace mymath
