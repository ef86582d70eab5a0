#pragma once
// What the model benchmarks share: a grid model of 500 faces that each benchmark dresses
// with the arrays it needs, handed to model::build as views of the vectors.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_kit.h"
#include "model/model.h"

namespace ModelBench_n {

// A grid of 26 x 11 vertices, 250 quads of two faces: 500 faces. Vertex labels by row (11
// labels), face labels by column of five quads (5), every 25th face translucent.
struct Grid {
    static constexpr int W = 26, H = 11, Faces = 2 * (W - 1) * (H - 1);
    std::vector<int> vx, vy, vz, vlabel, flabel;
    std::vector<short> fa, fb, fc, fhsl;
    std::vector<signed char> ftrans;

    Grid() {
        for (int j = 0; j < H; ++j)
            for (int i = 0; i < W; ++i) {
                vx.push_back(i * 16);
                vy.push_back(i * j % 7 * 8 - 24);
                vz.push_back(j * 16);
                vlabel.push_back(j);
            }
        for (int j = 0; j < H - 1; ++j)
            for (int i = 0; i < W - 1; ++i) {
                const short v = (short)(i + W * j);
                const short corners[2][3] = {{v, (short)(v + 1), (short)(v + W + 1)},
                                             {v, (short)(v + W + 1), (short)(v + W)}};
                for (const auto& c : corners) {
                    const int f = (int)fa.size();
                    fa.push_back(c[0]);
                    fb.push_back(c[1]);
                    fc.push_back(c[2]);
                    fhsl.push_back((short)(0x1000 + f * 97));
                    ftrans.push_back((signed char)(f % 25 == 0 ? 100 : 0));
                    flabel.push_back(i / 5);
                }
            }
    }

    // Quad q (its faces 2q and 2q + 1) is column q % (W - 1) of row q / (W - 1).
    static int column(int q) { return q % (W - 1); }
    static int row(int q) { return q / (W - 1); }

    // The grid's vertices and faces under the mask, ambient 128 and contrast 256.
    model_arrays view(u32 mask) const {
        model_arrays a;
        a.vcount = a.vused = W * H;
        a.vx = view_of(vx);
        a.vy = view_of(vy);
        a.vz = view_of(vz);
        a.vlabel = view_of(vlabel);
        a.facecount = (s32)fa.size();
        a.fa = view_of(fa);
        a.fb = view_of(fb);
        a.fc = view_of(fc);
        a.ftrans = view_of(ftrans);
        a.fhsl = view_of(fhsl);
        a.flabel = view_of(flabel);
        a.functionmask = mask;
        a.ambient = 128;
        a.contrast = 256;
        return a;
    }
};

using BenchKit_n::FastestPass;

}  // namespace ModelBench_n
