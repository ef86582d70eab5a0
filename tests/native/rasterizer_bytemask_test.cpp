// Byte-mask triangles: truncated span ends, plain byte fills of 1, rows clipped to the
// screen viewport, and columns held inside the mask's width.
#include <limits>

#include "rasterizer_fixture.h"

using namespace rasterizer_test;

namespace {

using ByteMasks = RasterizerTest;

constexpr HalfFn MaskHalf = RequireHalf(Variant_s(ShadeMode_ByteMask));
void MaskTriangle(const Triangle_s& t) {
    constexpr TriangleFn draw = Require(Variant_s(ShadeMode_ByteMask));
    draw(t);
}

constexpr u8 kOld = 0xAB;  // what the mask held before

// A mask of width x rows bytes with guard rows before and after; the caller's swap of the
// state around the call (colour buffer, pitch and viewport width name the mask).
struct Mask {
    s32 width, rows;
    std::vector<u8> bytes;
    static constexpr s32 kGuard = 2;
    Mask(s32 w, s32 r) : width(w), rows(r), bytes((size_t)w * (r + 2 * kGuard), kOld) {}
    u8* first() { return bytes.data() + (size_t)kGuard * width; }
    u8 at(s32 x, s32 y) const { return bytes[(size_t)(y + kGuard) * width + x]; }
    void bind(s32 viewportY, s32 viewportHeight) {
        m_pColourBuffer = reinterpret_cast<u32*>(first());
        m_ScreenPitch = width;
        SetViewport({0, viewportY, width, viewportHeight, 0.0f, 1.0f});
    }
};

TEST_F(ByteMasks, RowEndsAreTruncated) {
    struct Case {
        float xL, xR;
        s32 first, end;
    } cases[] = {{2.7f, 5.2f, 2, 5}, {2.2f, 2.9f, 2, 2}, {-0.5f, 3.0f, 0, 3}, {6.0f, 4.0f, 6, 4}};
    for (const Case& c : cases) {
        Mask m(8, 1);
        m.bind(0, 1);
        HalfTriangle_s h;
        std::memset(static_cast<void*>(&h), 0, sizeof h);
        h.RowCount = 1;
        h.Edges = _mm_setr_ps(c.xL, 0.0f, c.xR, 0.0f);
        h.EdgeSteps = _mm_setzero_ps();
        MaskHalf(h);
        EXPECT_EQ(h.Row, 1);
        for (s32 x = 0; x < 8; ++x) EXPECT_EQ(m.at(x, 0), x >= c.first && x < c.end ? 1 : kOld) << c.xL << " " << x;
    }
}

TEST_F(ByteMasks, TriangleFillsItsRowsAndKeepsEveryOtherByte) {
    const char* want[6] = {
        "1111..", ".111..", "..11..", "...1..", "......", "......",
    };
    Mask m(6, 6);
    m.bind(0, 6);
    Triangle_s t = MakeTriangle({0.5f, 0.0f, 4.5f, 0.0f, 4.5f, 4.0f});
    MaskTriangle(t);
    for (s32 y = -Mask::kGuard; y < 6 + Mask::kGuard; ++y)
        for (s32 x = 0; x < 6; ++x) {
            const bool set = y >= 0 && y < 6 && want[y][x] == '1';
            EXPECT_EQ(m.at(x, y), set ? 1 : kOld) << x << "," << y;
        }
}

TEST_F(ByteMasks, RowsOutsideTheScreenViewportAreNotFilled) {
    Mask m(8, 8);
    m.bind(2, 3);  // screen rows 2 to 4
    MaskTriangle(MakeTriangle({0.0f, 0.0f, 8.0f, 0.0f, 0.0f, 8.0f}));
    for (s32 y = -Mask::kGuard; y < 8 + Mask::kGuard; ++y) {
        int set = 0;
        for (s32 x = 0; x < 8; ++x) set += m.at(x, y) == 1;
        EXPECT_EQ(set > 0, y >= 2 && y <= 4) << "row " << y;
    }
}

// The columns are not clipped to any viewport, but they are kept inside the mask's width,
// whatever the vertices hold: a vertex beyond the mask or not a number fills at most whole rows.
TEST_F(ByteMasks, ColumnsStayInsideTheMask) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float wild[] = {nan, inf, -inf, 1e9f, -1e9f, 2147483520.0f, -2147483648.0f, 17.0f, -3.0f};
    for (float w : wild) {
        for (int v = 0; v < 3; ++v) {
            Mask m(16, 8);
            m.bind(0, 8);
            float xy[6] = {2.0f, 1.0f, 12.0f, 2.0f, 6.0f, 7.0f};
            xy[2 * v] = w;
            MaskTriangle(MakeTriangle(xy));
            for (s32 y = -Mask::kGuard; y < 8 + Mask::kGuard; ++y)
                for (s32 x = 0; x < 16; ++x) {
                    const u8 b = m.at(x, y);
                    if (y < 0 || y >= 8)
                        ASSERT_EQ(b, kOld) << w << " " << x << "," << y;
                    else
                        ASSERT_TRUE(b == kOld || b == 1) << w << " " << x << "," << y;
                }
        }
    }
}

// A mask column beyond the vertex range is reached only through a clamped end: a vertex at
// x = 17 on a mask 16 wide fills up to the row's last byte and no further.
TEST_F(ByteMasks, AnEndBeyondTheWidthStopsAtTheRowEnd) {
    Mask m(16, 4);
    m.bind(0, 4);
    MaskTriangle(MakeTriangle({4.5f, 0.0f, 40.5f, 0.0f, 40.5f, 4.0f}));  // left end 4.5 + 9 y
    for (s32 y = 0; y < 4; ++y)
        for (s32 x = 0; x < 16; ++x) EXPECT_EQ(m.at(x, y), x >= 4 + y * 9 ? 1 : kOld) << x << "," << y;
    for (s32 x = 0; x < 16; ++x) EXPECT_EQ(m.at(x, 4), kOld);
}

}  // namespace
