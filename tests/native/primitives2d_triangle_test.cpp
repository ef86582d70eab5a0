// Thick lines and 2D Gouraud triangles through the triangle rasterizer: the worked quads,
// the shift by the clip origin, the viewport as their only clip, and the depth rules.
#include <set>
#include <utility>

#include "primitives2d_fixture.h"
#include "toolkit/threadresource.h"

namespace {

class Triangles2D : public Target2D {
protected:
    void SetUp() override {
        Target2D::SetUp();
        tr = new threadresource(*tk, 0, 0);
    }
    void TearDown() override {
        delete tr;
        Target2D::TearDown();
    }
    // The pixels [x0, x1) x [y0, y1) hold colour, all others the sentinel.
    void expect_rect(int x0, int y0, int x1, int y1, u32 colour) {
        expect_image([&](int x, int y) { return x >= x0 && x < x1 && y >= y0 && y < y1 ? colour : Sentinel; });
    }
    threadresource* tr = nullptr;
};

const u32 C = 0xFF336699;

}  // namespace

// The quads of the worked lines: rows [top, bottom) and columns [left, right) of the corners.
TEST_F(Triangles2D, ThickLineQuads) {
    struct { int x1, y1, x2, y2, width, left, top, right, bottom; } cases[] = {
        {10, 20, 30, 20, 3, 10, 18, 30, 22},  // corners (10,18) (10,22) (30,22) (30,18)
        {30, 20, 10, 20, 3, 10, 18, 30, 22},
        {0, 0, 0, 10, 2, 0, 0, 1, 10},        // corners (-1,0) (1,0) (1,10) (-1,10): column -1 is cut
        {20, 5, 20, 15, 4, 18, 5, 22, 15},
    };
    for (auto& c : cases) {
        target(48, 32);
        tk->line_thick(*tr, c.x1, c.y1, c.x2, c.y2, C, c.width, 0);
        expect_rect(c.left, c.top, c.right, c.bottom, C);
    }
}

TEST_F(Triangles2D, ThickLineMovesByTheClipOriginAndKeepsToTheViewport) {
    target(48, 32);
    tk->setclipping(100, 50, 200, 100);  // only the origin counts: (100, 50)
    tk->line_thick(*tr, 110, 70, 130, 70, C, 3, 9);  // the type is not read
    expect_rect(10, 18, 30, 22, C);

    target(48, 32);
    tk->setclipping(12, 19, 14, 20);
    tk->setviewport(0, 0, 20, 32);
    tk->line_thick(*tr, 22, 39, 42, 39, C, 3, 0);  // (10,20)-(30,20) after the shift by (12,19)
    expect_rect(10, 18, 20, 22, C);

    target(48, 32);
    tk->line_thick(*tr, 5, 5, 5, 5, C, 3, 0);  // no length
    tk->line_thick(*tr, -2147483647 - 1, 3, 2147483647, 3, C, 2147483647, 0);
    tk->line_thick(*tr, 3, -2147483647 - 1, 3, 2147483647, C, -2147483647 - 1, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x) ASSERT_TRUE(px(x, y) == Sentinel || px(x, y) == C);
    expect_depth_untouched();

    target(48, 32, false, true);
    tk->line_thick(*tr, 10, 20, 30, 20, C, 3, 0);
    expect_depth_untouched();
}

// A right triangle over rows [0, 11) with spans [0, 11 - row): the corner pixel holds the
// top vertex's colour, red falls and green or blue rises away from it, and depth stays.
TEST_F(Triangles2D, GouraudTriangleBlendsTheCornerColours) {
    target(12, 12);
    toolkit::triangle_2d(0, 0, 11, 0, 0, 11, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF);
    EXPECT_EQ(px(0, 0), 0xFFFF0000u);
    auto channel = [&](int x, int y, int shift) { return (px(x, y) >> shift) & 0xFF; };
    for (int i = 1; i < 11; ++i) {
        EXPECT_LT(channel(i, 0, 16), channel(i - 1, 0, 16));
        EXPECT_GT(channel(i, 0, 8), channel(i - 1, 0, 8));
        EXPECT_EQ(channel(i, 0, 0), 0u);
        EXPECT_LT(channel(0, i, 16), channel(0, i - 1, 16));
        EXPECT_GT(channel(0, i, 0), channel(0, i - 1, 0));
        EXPECT_EQ(channel(0, i, 8), 0u);
    }
    EXPECT_GE(channel(10, 0, 8), 0xE0u);
    EXPECT_GE(channel(0, 10, 0), 0xE0u);
    expect_image([&](int x, int y) {
        if (x + y >= 11) return Sentinel;
        EXPECT_EQ(px(x, y) >> 24, 0xFFu) << x << "," << y;
        return px(x, y);
    });
}

// Depth 0 passes where the stored depth is 0 or more and fails where it is below; the depth
// buffer keeps its values. A depth buffer alone, or no buffer, changes nothing.
TEST_F(Triangles2D, GouraudTriangleDepthRules) {
    target(12, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) depth(x, y) = (x % 2) ? -1.0f : (x % 4 ? 0.0f : 2.0f);
    std::vector<float> before(depth_store, depth_store + 12 * 12 + 2 * Guard);
    toolkit::triangle_2d(0, 0, 11, 0, 0, 11, C, C, C);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) EXPECT_EQ(px(x, y), x + y < 11 && x % 2 == 0 ? C : Sentinel) << x << "," << y;
    EXPECT_EQ(std::vector<float>(depth_store, depth_store + before.size()), before);

    target(12, 12, false, true);
    toolkit::triangle_2d(0, 0, 11, 0, 0, 11, C, C, C);
    expect_depth_untouched();
    target(12, 12, false, false);
    toolkit::triangle_2d(0, 0, 11, 0, 0, 11, C, C, C);
    expect_depth_untouched();
}
