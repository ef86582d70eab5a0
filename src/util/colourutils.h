#pragma once
#include "util/types.h"

// 16-bit HSL colours: hue bits 15-10, saturation 9-7, lightness 6-0, to 0x00RRGGBB.
namespace colourutils {
extern u32 coltab[65536];
// Fills the table, once per process: every toolkit creation calls it, and another thread's
// h.KA may be reading it meanwhile; the values never change.
void init();
inline u32 hsl_2_rgb(u32 colour) { return coltab[colour & 0xFFFF]; }
}  // namespace colourutils
