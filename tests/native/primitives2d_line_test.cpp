// Horizontal, vertical, general and masked lines: the worked pixels, clipping that keeps
// exactly the unclipped line's pixels inside the clip, and sentinels everywhere else.
#include <set>
#include <utility>
#include <vector>

#include "primitives2d_fixture.h"
#include "toolkit/clippingmask.h"
#include "util/memorymanager/memorymanager.h"

namespace {

typedef std::set<std::pair<int, int>> Pixels;

class Lines : public Target2D {
protected:
    // The pixels that differ from the sentinel.
    Pixels drawn() {
        Pixels p;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (px(x, y) != Sentinel) p.insert({x, y});
        return p;
    }
    void expect_pixels(const Pixels& expected, u32 colour) {
        expect_image([&](int x, int y) { return expected.count({x, y}) ? colour : Sentinel; });
    }
};

const u32 C = 0xFF00AA55;

}  // namespace

TEST_F(Lines, WorkedPixels) {
    struct { int x1, y1, x2, y2; Pixels expected; } cases[] = {
        {10, 10, 10, 10, {{10, 10}}},
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {4, 2, 0, 0, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {0, 0, 2, 4, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
        {0, 4, 4, 0, {{0, 4}, {1, 3}, {2, 2}, {3, 1}, {4, 0}}},
        {5, 3, 1, 3, {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}}},
        {2, 6, 2, 3, {{2, 3}, {2, 4}, {2, 5}, {2, 6}}},
    };
    for (auto& c : cases) {
        target(16, 12);
        tk->line(c.x1, c.y1, c.x2, c.y2, C, 0);
        expect_pixels(c.expected, C);
    }
}

TEST_F(Lines, HorizontalAndVerticalRunsAreClipped) {
    target(20, 10);
    tk->setclipping(2, 1, 18, 9);
    tk->line_h(-5, 3, 12, C, 0);   // from column 2 to 6
    tk->line_h(15, 4, 100, C, 0);  // 15 to 17
    tk->line_h(5, 0, 5, C, 7);     // row above the clip: returns before the type test
    tk->line_h(5, 5, -3, C, 0);
    tk->line_v(4, -10, 13, C, 0);  // rows 1 and 2
    tk->line_v(1, 2, 5, C, 7);     // column left of the clip
    tk->line_v(10, 7, 2147483647, C, 0);
    expect_pixels({{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {15, 4}, {16, 4}, {17, 4}, {4, 1}, {4, 2}, {10, 7},
                   {10, 8}},
                  C);
}

// A line clipped on any side writes exactly the pixels of the unclipped line that lie
// inside the clip rectangle.
TEST_F(Lines, ClippingKeepsTheUnclippedPixels) {
    struct { int x1, y1, x2, y2; } lines[] = {
        {-7, 3, 30, 11}, {30, 11, -7, 3}, {5, -9, 12, 40}, {-20, -20, 60, 33}, {39, -3, -2, 30},
        {-1000, -390, 1000, 410}, {3, 38, 20, -17}, {-5, 20, 45, 21}, {0, 0, 1, 39},
    };
    for (auto& l : lines) {
        target(40, 40);
        tk->line(l.x1, l.y1, l.x2, l.y2, C, 0);
        Pixels full = drawn();
        ASSERT_FALSE(full.empty());
        target(40, 40);
        tk->setclipping(6, 5, 31, 27);
        tk->line(l.x1, l.y1, l.x2, l.y2, C, 0);
        Pixels expected;
        for (auto& p : full)
            if (p.first >= 6 && p.first < 31 && p.second >= 5 && p.second < 27) expected.insert(p);
        expect_pixels(expected, C);
    }
}

TEST_F(Lines, BlendTypeAndItsCheck) {
    target(8, 8);
    tk->line(0, 0, 7, 3, 0x80F01020, 2);
    Pixels p = drawn();
    EXPECT_EQ(p.size(), 8u);
    expect_image([&](int x, int y) { return p.count({x, y}) ? reference_blend(2, 0x80F01020, Sentinel) : Sentinel; });

    // The general line tests its type even when nothing of it is visible.
    target(8, 8);
    try {
        tk->line(100, 100, 120, 110, C, 3);
        FAIL() << "type 3 accepted";
    } catch (IllegalArgumentException* e) {
        delete e;
    }
    expect_image([](int, int) { return Sentinel; });
}

// Endpoints far apart take 64-bit steps: nothing is written outside the clip.
TEST_F(Lines, FarEndpointsStayInside) {
    target(24, 10);
    tk->setclipping(2, 2, 22, 8);
    tk->line(-100000, 5, 100000, 6, C, 0);  // step rounds to 0: row 5 throughout
    tk->line(-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647, C, 0);
    tk->line(2147483647, -2147483647 - 1, -2147483647 - 1, 2147483647, C, 0);
    Pixels p = drawn();
    for (int x = 2; x < 22; ++x) EXPECT_TRUE(p.count({x, 5})) << x;
    expect_image([&](int x, int y) { return p.count({x, y}) && x >= 2 && x < 22 && y >= 2 && y < 8 ? C : Sentinel; });
}

namespace {
struct Mask {
    Mask(memorymanager& pool, std::vector<int> s, std::vector<int> l)
        : mask(&pool, 0, 0, copied_jintArrayRO(nullptr), copied_jintArrayRO(nullptr)) {
        mask.starts = sharedarray<int>(&pool, (u32)s.size());
        mask.lengths = sharedarray<int>(&pool, (u32)l.size());
        for (size_t i = 0; i < s.size(); ++i) {
            mask.starts[(s32)i] = s[i];
            mask.lengths[(s32)i] = l[i];
        }
    }
    clippingmask mask;
};
}  // namespace

// The masked line: the pixels of the plain line that lie in the mask's rows and spans and
// in the clip rectangle; horizontal and vertical lines take the general stepping.
TEST_F(Lines, MaskedLineKeepsToTheSpans) {
    memorymanager pool(4096);
    Mask m(pool, {0, 2, 1, -3, 5, 0}, {10, 3, 0, 20, 2, 4});
    const int mx = 4, my = 3;
    struct { int x1, y1, x2, y2; } lines[] = {
        {0, 0, 19, 12}, {19, 0, 0, 12}, {6, 0, 8, 15}, {0, 4, 19, 4}, {9, 0, 9, 15}, {-3, 7, 30, 7},
    };
    for (auto& l : lines) {
        target(20, 16);
        tk->setclipping(2, 1, 18, 7);
        tk->line(l.x1, l.y1, l.x2, l.y2, C, 0);
        Pixels plain = drawn();
        target(20, 16);
        tk->setclipping(2, 1, 18, 7);
        tk->line(l.x1, l.y1, l.x2, l.y2, C, 0, m.mask, mx, my);
        Pixels expected;
        for (auto& p : plain) {
            int r = p.second - my;
            if (r < 0 || r >= m.mask.rows()) continue;
            int s = mx + m.mask.starts[r];
            if (p.first >= s && p.first < s + m.mask.lengths[r]) expected.insert(p);
        }
        expect_pixels(expected, C);
    }
    // Equal endpoints: the one point, when the clip and the mask allow it.
    target(20, 16);
    tk->line(5, 3, 5, 3, C, 0, m.mask, mx, my);
    tk->line(5, 5, 5, 5, C, 0, m.mask, mx, my);   // row 2 of the mask is empty
    tk->line(5, 10, 5, 10, C, 0, m.mask, mx, my); // below the mask
    expect_pixels({{5, 3}}, C);
}
