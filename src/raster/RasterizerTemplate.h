#pragma once
// The triangle template, in three parts: set-up (RasterizerSetup.h), the spans of aligned
// quads (RasterizerSpans.h) and the shading of each quad (RasterizerShading.h). Only the
// files that compile instances include it; callers see the declarations in Rasterizer.h.
//
// Formats:
//   colour and fog-term lanes are u16 8.8 (channel byte x 256 plus a fraction); their steps
//   are truncated and saturated to s16, and running values wrap at 16 bits;
//   positions, depths and texture coordinates are floats; every reciprocal is the SSE
//   estimate (relative error <= 1.5 * 2^-12), never a division;
//   rows come from y by truncation and cover [row(top), row(bottom)); span ends come from x
//   by rounding to nearest even and cover [round(xL), round(xR)); byte masks truncate x.
#include "raster/RasterizerSetup.h"

