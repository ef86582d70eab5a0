// Filled discs: the worked half-widths, the rows of discs cut by the clip rectangle, the
// depth test, and discs far larger than the target.
#include <cmath>
#include <vector>

#include "primitives2d_fixture.h"

namespace {

class Discs : public Target2D {
protected:
    // Half-width of each row from top to bottom (-1 for a row with nothing drawn), for the
    // rows [y0, y1) of a disc centred on column cx; each row must be one run centred on cx.
    std::vector<int> half_widths(int cx, int y0, int y1) {
        std::vector<int> out;
        for (int y = y0; y < y1; ++y) {
            int first = -1, last = -1;
            for (int x = 0; x < width; ++x)
                if (px(x, y) != Sentinel) {
                    if (first < 0) first = x;
                    last = x;
                }
            if (first < 0) {
                out.push_back(-1);
                continue;
            }
            for (int x = first; x <= last; ++x) EXPECT_NE(px(x, y), Sentinel) << "gap at " << x << "," << y;
            EXPECT_EQ(cx - first, last - cx) << "row " << y << " not centred";
            out.push_back(last - cx);
        }
        return out;
    }
};

const u32 C = 0x7F102030;

// The disc's running sums stepped one unit at a time, from its first visible row and its
// first row at or below the centre: the plain reference of what the primitive draws.
std::vector<std::pair<long long, long long>> reference_rows(long long cx, long long cy, long long r, long long top0,
                                                            long long bottom0) {
    std::vector<std::pair<long long, long long>> rows;  // (first column, last column) per row
    long long R = r < 0 ? -r : r, R2 = R * R;
    long long top = std::max(cy - R, top0), end = std::min(cy + R + 1, bottom0), mid = std::min(cy, end);
    long long D = cy - top, E = 0, P = D * D, Q = D * D - D, S = -2 * D;
    for (long long y = top; y < mid; ++y) {
        while (R2 >= P || R2 >= Q) {
            P += 2 * E;
            Q += 2 * E;
            E += 1;
        }
        rows.push_back({cx - E + 1, cx + E - 1});
        S += 2;
        Q += S;
        P += S - 2;
    }
    long long y0 = std::max(top, mid), t = y0 - mid, K = R, F = t * t + R2 - R, G = t * t + R2 - t, T = 2 * t;
    for (long long y = y0; y < end; ++y) {
        while (R2 < F && R2 < G) {
            G -= 2 * K;
            K -= 1;
            F -= 2 * K;
        }
        rows.push_back({cx - K, cx + K});
        G += T;
        F += T;
        T += 2;
    }
    return rows;
}

}  // namespace

TEST_F(Discs, WorkedHalfWidths) {
    struct { int r; std::vector<int> widths; } cases[] = {
        {0, {0}},
        {1, {1, 1, 1}},
        {-2, {2, 2, 2, 2, 2}},
        {3, {2, 3, 3, 3, 3, 3, 2}},
        {5, {2, 4, 4, 5, 5, 5, 5, 5, 4, 4, 2}},
        {10, {3, 5, 7, 8, 8, 9, 10, 10, 10, 10, 10, 10, 10, 10, 9, 9, 8, 8, 7, 5, 4}},
    };
    for (auto& c : cases) {
        target(32, 32);
        tk->circle_fill(15, 15, 0, c.r, C, 0);
        int R = c.r < 0 ? -c.r : c.r;
        EXPECT_EQ(half_widths(15, 15 - R, 16 + R), c.widths) << "radius " << c.r;
        for (int y = 0; y < 32; ++y) {
            if (y >= 15 - R && y <= 15 + R) continue;
            for (int x = 0; x < 32; ++x) ASSERT_EQ(px(x, y), Sentinel);
        }
        expect_depth_untouched();
    }
}

// The running sums start at the first visible row: rows just inside a cut come out
// narrower than the same rows of the whole disc.
TEST_F(Discs, RowsOfADiscCutByTheClip) {
    target(32, 32);
    tk->setclipping(0, 18, 32, 32);  // top edge 3 rows below the centre
    tk->circle_fill(15, 15, 0, 10, C, 0);
    EXPECT_EQ(half_widths(15, 18, 26), (std::vector<int>{10, 9, 9, 8, 7, 6, 5, 4}));

    target(32, 32);
    tk->setclipping(0, 10, 32, 32);  // 5 rows above the centre
    tk->circle_fill(15, 15, 0, 10, C, 0);
    EXPECT_EQ(half_widths(15, 10, 26), (std::vector<int>{9, 9, 10, 10, 10, 10, 10, 10, 10, 9, 9, 8, 8, 7, 5, 4}));

    // Clipped at the sides: the same rows, cut to the clip columns.
    target(32, 32);
    tk->setclipping(9, 0, 20, 32);
    tk->circle_fill(15, 15, 0, 10, C, 0);
    std::vector<int> whole = {3, 5, 7, 8, 8, 9, 10, 10, 10, 10, 10, 10, 10, 10, 9, 9, 8, 8, 7, 5, 4};
    expect_image([&](int x, int y) {
        if (y < 5 || y > 25 || x < 9 || x >= 20) return Sentinel;
        return std::abs(x - 15) <= whole[y - 5] ? C : Sentinel;
    });
}

TEST_F(Discs, BlendTypesAndTheirCheck) {
    for (u32 type = 0; type < 3; ++type) {
        target(16, 16);
        tk->circle_fill(7, 7, 0, 1, 0x80F01020, type);
        expect_image([&](int x, int y) {
            return std::abs(x - 7) <= 1 && std::abs(y - 7) <= 1 ? reference_blend(type, 0x80F01020, Sentinel) : Sentinel;
        });
    }
    target(16, 16);
    tk->setclipping(0, 0, 2, 2);
    try {
        tk->circle_fill(12, 12, 0, 2, C, 4);  // tested before anything else, visible or not
        FAIL() << "type 4 accepted";
    } catch (IllegalArgumentException* e) {
        delete e;
    }
    tk->circle_outline(7, 7, 0, 5, C, 0);
    expect_image([](int, int) { return Sentinel; });
}

// With a depth buffer a pixel is drawn only where float(z) is less than the stored depth;
// a NaN depth never passes, and the depth buffer keeps its values.
TEST_F(Discs, DepthTest) {
    target(24, 9);
    const float nan = std::nanf("");
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 24; ++x) depth(x, y) = (x % 3 == 0) ? 0.0f : (x % 3 == 1 ? 2.0f : nan);
    std::vector<float> before(depth_store, depth_store + 24 * 9 + 2 * Guard);
    tk->circle_fill(11, 4, 1, 10, C, 0);
    std::vector<std::pair<long long, long long>> rows = reference_rows(11, 4, 10, 0, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 24; ++x) {
            bool covered = x >= rows[y].first && x <= rows[y].second;
            EXPECT_EQ(px(x, y), covered && x % 3 == 1 ? C : Sentinel) << x << "," << y;
        }
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(std::memcmp(&before[i], &depth_store[i], 4), 0) << "depth word " << i;

    target(24, 9, true, false);  // no depth buffer: every pixel of the disc
    tk->circle_fill(11, 4, 1, 2, C, 0);
    expect_image([](int x, int y) {
        return y >= 2 && y <= 6 && std::abs(x - 11) <= 2 ? C : Sentinel;
    });
}

// Discs much larger than the target, near it or covering it, against the stepped running
// sums; nothing lands outside the clip rectangle.
TEST_F(Discs, LargeDiscsMatchTheSteppedSums) {
    enum { Stepped, All, None };
    struct { int cx, cy, r, expect; } cases[] = {
        {20, -1000000 + 3, 1000000, Stepped}, {-300000, 9, 300010, Stepped}, {20, 9, 5000000, Stepped},
        {20, 2000000, -1999997, Stepped},     {20, 9, -2147483647 - 1, All},  {20, 9, 2147483647, All},
        {-2147483647 - 1, 9, 2147483647, None}, {20, -2147483647 - 1, 2147483647, None},
    };
    for (auto& c : cases) {
        target(40, 20);
        tk->setclipping(3, 2, 37, 18);
        tk->circle_fill(c.cx, c.cy, 0, c.r, C, 0);
        long long R = std::llabs((long long)c.r);
        long long top = std::max((long long)c.cy - R, 2LL);
        std::vector<std::pair<long long, long long>> rows;
        if (c.expect == Stepped) rows = reference_rows(c.cx, c.cy, R, 2, 18);
        expect_image([&](int x, int y) {
            if (x < 3 || x >= 37 || y < 2 || y >= 18 || c.expect == None) return Sentinel;
            if (c.expect == All) return C;
            long long i = y - top;
            if (i < 0 || i >= (long long)rows.size()) return Sentinel;
            return x >= rows[i].first && x <= rows[i].second ? C : Sentinel;
        });
    }
}
