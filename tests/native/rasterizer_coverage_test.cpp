// Coverage, Gouraud colour and depth of whole triangles against the scalar reference,
// every pixel of a buffer whose frame around the viewport holds sentinels.
#include <functional>
#include <limits>

#include "rasterizer_fixture.h"

using namespace rasterizer_test;

namespace {

using Coverage = RasterizerTest;

// Buffer 64 x 48; the viewport leaves at least one quad of sentinels on every side and
// starts and ends inside a quad.
constexpr s32 kPitch = 64, kRows = 48;
// Covers columns 5 to 56 and rows 4 to 41, so the untouched frame is columns 0 to 4 and 57 to 63,
// and rows 0 to 3 and 42 to 47. The bounds quoted in the triangle names below refer to these
// numbers.
const Viewport_s kViewport = {5, 4, 52, 38, 0.0f, 1.0f};

// Here empty states whether the scalar reference yields no pixel at all for the triangle under
// kViewport. It is compared with the reference, so changing the viewport can make an entry's flag
// wrong.
struct Case {
    const char* name;
    float xy[6];
    bool empty;
};

// Vertex rows are truncated and the bottom row is left out. In "one row" 7.1, 7.5 and 7.9 all
// become row 7, so nothing remains, while 4.9 to 14.1 fills rows 4 to 13 just as 4.0 to 14.0 does.
// A vertex at y = 42 lies on the first row below the viewport, because 4 + 38 = 42.
const Case kTriangles[] = {
    {"general", {10.3f, 6.2f, 40.7f, 12.9f, 20.1f, 35.6f}, false},
    {"general, other winding", {10.3f, 6.2f, 20.1f, 35.6f, 40.7f, 12.9f}, false},
    {"middle vertex on the left", {30.2f, 5.5f, 8.6f, 20.3f, 44.9f, 37.2f}, false},
    {"flat top", {10.0f, 8.0f, 40.0f, 8.7f, 25.0f, 30.0f}, false},
    {"flat top, other winding", {40.0f, 8.7f, 10.0f, 8.0f, 25.0f, 30.0f}, false},
    {"flat bottom", {25.0f, 6.0f, 10.0f, 30.2f, 40.0f, 30.9f}, false},
    {"rows 4.0 to 14.0", {12.0f, 4.0f, 30.0f, 14.0f, 12.0f, 14.0f}, false},
    {"rows 4.9 to 14.1", {12.0f, 4.9f, 30.0f, 14.1f, 12.0f, 14.1f}, false},
    {"span ends on ties", {10.5f, 6.0f, 13.5f, 6.0f, 11.5f, 26.0f}, false},
    {"one row", {10.0f, 7.1f, 30.0f, 7.5f, 20.0f, 7.9f}, true},
    {"collinear", {10.0f, 10.0f, 20.0f, 20.0f, 30.0f, 30.0f}, true},
    {"two equal vertices", {10.0f, 10.0f, 10.0f, 10.0f, 30.0f, 25.0f}, true},
    {"three equal vertices", {20.0f, 20.0f, 20.0f, 20.0f, 20.0f, 20.0f}, true},
    {"left of the viewport", {-20.0f, 10.0f, 30.0f, 15.0f, 10.0f, 40.0f}, false},
    {"right of the viewport", {40.0f, 5.0f, 90.0f, 20.0f, 45.0f, 35.0f}, false},
    {"above the viewport", {20.0f, -15.0f, 50.0f, 20.0f, 8.0f, 25.0f}, false},
    {"middle vertex above the viewport", {20.0f, -15.0f, 50.0f, 0.5f, 10.0f, 30.0f}, false},
    {"middle vertex left, above the viewport", {30.0f, -15.0f, 8.0f, 1.5f, 50.0f, 30.0f}, false},
    {"middle vertex on the viewport's top row", {20.0f, -10.0f, 50.0f, 4.0f, 10.0f, 30.0f}, false},
    {"middle vertex on the viewport's bottom row", {20.0f, 10.0f, 50.0f, 42.0f, 10.0f, 60.0f}, false},
    {"middle vertex left, below the viewport", {30.0f, 20.0f, 6.0f, 45.0f, 50.0f, 60.0f}, false},
    {"below the viewport", {20.0f, 30.0f, 50.0f, 60.0f, 8.0f, 70.0f}, false},
    {"entirely above", {10.0f, -10.0f, 20.0f, -5.0f, 30.0f, -1.0f}, true},
    {"entirely below", {10.0f, 43.0f, 20.0f, 50.0f, 30.0f, 60.0f}, true},
    {"entirely left", {-30.0f, 10.0f, 4.0f, 12.0f, -10.0f, 30.0f}, true},
    {"over the whole viewport", {-100.0f, -100.0f, 200.0f, -50.0f, 0.0f, 200.0f}, false},
};

// Each vertex has its own colour, alpha and depth, so a mix-up of vertices during setup or sorting
// shows in the interpolated pixels.
const u32 kColours[3] = {0xFF0000FFu, 0x8000FF00u, 0x20FF0000u};
const float kDepths[3] = {0.2f, 0.5f, 0.9f};

// The flags describe what the draw must leave behind: flat picks FlatColour instead of the
// interpolated lanes, and colour and depth say which buffer is expected to change.
struct Instance {
    const char* name;
    void (*draw)(const Triangle_s&);
    bool flat, colour, depth;
};

// The depth flag is the expected effect, not the requested option: the last entry asks for z-write
// without z-test and must leave the depth buffer alone. The number of entries is also a factor in
// the draw count checked by the wild-coordinate test.
const Instance kInstances[] = {
    {"flat, colour only", FlatColourOnly, true, true, false},
    {"flat, depth only", FlatDepthOnly, true, false, true},
    {"Gouraud, colour only", Gouraud<false, true, false>, false, true, false},
    {"Gouraud, z-tested", Gouraud<false, true, true>, false, true, false},
    {"Gouraud, z-tested and z-written", Gouraud<true, true, true>, false, true, true},
    {"Gouraud, z-write without z-test", Gouraud<true, true, false>, false, true, false},
};

TEST_F(Coverage, EveryPixelMatchesTheReference) {
    for (const Case& c : kTriangles) {
        for (const Instance& in : kInstances) {
            // A fresh target for each draw keeps earlier depths out of the test. Its depths start
            // at kFar, so depths of 0.2 to 0.9 pass the z-test everywhere and the expectation
            // needs no depth comparison.
            Target t(kPitch, kRows);
            Bind(t, kViewport);
            Triangle_s tri = MakeTriangle(c.xy, kColours, kDepths);
            tri.FlatColour = 0x12345678u;
            // ReferenceOf clips to the global m_Viewport, so Bind has to come first.
            const std::vector<RefPixel> ref = ReferenceOf(tri, kPitch);
            // Checks the table against the reference, so a triangle meant to cover pixels cannot
            // turn into a case that compares two untouched buffers.
            EXPECT_EQ(ref.empty(), c.empty) << c.name;
            // Taken before the draw, so pixels outside the reference still expect their sentinels.
            Snapshot want(t);
            for (const RefPixel& p : ref) {
                if (in.colour) want.c(p.x, p.y) = in.flat ? tri.FlatColour : PixelOfLanes(p.lanes);
                if (in.depth) want.z(p.x, p.y) = p.z;
            }
            in.draw(tri);
            EXPECT_TRUE(SameAs(t, want)) << c.name << " / " << in.name;
        }
    }
}

// Finds the first and last filled row by scanning the buffer, which tests the row rule without
// leaning on the reference, then compares the pixels with the reference as well.
TEST_F(Coverage, RowsAreTruncatedAndTheBottomRowIsNotFilled) {
    struct Rows {
        float yTop, yBottom;
        s32 first, last;
    } cases[] = {
        {0.0f, 10.0f, 0, 9},
        {0.9f, 10.1f, 0, 9},
        {-0.5f, 10.0f, 0, 9},  // -0.5 truncates to row 0
        {-1.5f, 10.0f, 0, 9},  // row -1 is clipped by the viewport's top
    };
    for (const Rows& r : cases) {
        Target t(32, 16);
        Bind(t, {0, 0, 32, 16, 0.0f, 1.0f});
        // The left side is vertical at x = 2 and the right side slopes in towards it. For rows 0
        // to 10 the right edge in row 9 is near 20 - 9 x 1.8 = 3.8, so the last row still has
        // pixels to find.
        const float xy[6] = {2.0f, r.yTop, 20.0f, r.yTop, 2.0f, r.yBottom};
        Triangle_s tri = MakeTriangle(xy);
        tri.FlatColour = 0xFF00FF00u;
        FlatColourOnly(tri);
        // -1 means no row was found; it matches no expected value, so an empty draw fails.
        s32 first = -1, last = -1;
        for (s32 y = 0; y < 16; ++y)
            for (s32 x = 0; x < 32; ++x)
                if (t.c(x, y) == tri.FlatColour) {
                    if (first < 0) first = y;
                    last = y;
                }
        EXPECT_EQ(first, r.first) << r.yTop;
        EXPECT_EQ(last, r.last) << r.yTop;
        Snapshot want(t);  // and the pixels themselves are the reference's
        // The snapshot was taken after the draw, so its colours are reset before the expected ones
        // go in. Its depths remain those of the drawn target, which makes this a comparison of
        // colour.
        std::fill(want.colour.begin(), want.colour.end(), kSentinel);
        for (const RefPixel& p : ReferenceOf(tri, 32)) want.c(p.x, p.y) = tri.FlatColour;
        EXPECT_TRUE(SameAs(t, want)) << r.yTop;
    }
}

TEST_F(Coverage, BothWindingsGiveTheSamePixels) {
    const float a[6] = {7.3f, 5.1f, 50.2f, 17.6f, 22.9f, 40.4f};
    // The same corners as a with the second and third exchanged. The colours and depths passed
    // below are exchanged in the same way, so each corner keeps its attributes.
    const float b[6] = {7.3f, 5.1f, 22.9f, 40.4f, 50.2f, 17.6f};
    Target ta(kPitch, kRows), tb(kPitch, kRows);
    Bind(ta, kViewport);
    Gouraud<true, true, true>(MakeTriangle(a, {0xFF102030u, 0xFF405060u, 0xFF708090u}, {0.1f, 0.2f, 0.3f}));
    // The bound buffers are global state, so this redirects the second draw to tb; ta keeps the
    // first result.
    Bind(tb, kViewport);
    Gouraud<true, true, true>(MakeTriangle(b, {0xFF102030u, 0xFF708090u, 0xFF405060u}, {0.1f, 0.3f, 0.2f}));
    Snapshot other(tb);
    int drawn = 0;
    for (u32 c : other.colour) drawn += c != kSentinel;
    // Two empty images would also be equal. The triangle's area is about 660 pixels, so 300 leaves
    // a wide margin while ruling that out.
    EXPECT_GT(drawn, 300);
    EXPECT_TRUE(SameAs(ta, other));
}

// A flat top whose middle vertex sits on the top vertex's x with the bottom vertex to their
// left has no area; its lower half lies between two nearly equal edges.
TEST_F(Coverage, FlatTopKeepsTheLongEdgeForTheLowerHalf) {
    // 8.2 and 8.7 both truncate to row 8, which makes the top flat. The two edges down to (10, 30)
    // start at the same x and differ slightly in slope, so they stay less than a pixel apart.
    const float xy[6] = {20.0f, 8.2f, 20.0f, 8.7f, 10.0f, 30.0f};
    Target t(kPitch, kRows);
    Bind(t, kViewport);
    Triangle_s tri = MakeTriangle(xy);
    tri.FlatColour = 0xFFFFFFFFu;
    FlatColourOnly(tri);
    int drawn = 0;
    for (s32 y = 0; y < kRows; ++y) {
        int row = 0;
        for (s32 x = 0; x < kPitch; ++x) row += t.c(x, y) == tri.FlatColour;
        // Rounding two nearly equal edges can leave one pixel between them, but a wider span means
        // the lower half was bounded by the wrong edge.
        EXPECT_LE(row, 1) << "row " << y;
        drawn += row;
    }
    // Rows 8 to 29 are 22 rows with at most one pixel each.
    EXPECT_LE(drawn, 22);
}

TEST_F(Coverage, DepthTestAndWritesFollowTheInstance) {
    // Stored depth by (x + y) % 4: nearer (fails), farther (passes), equal (passes), NaN (fails).
    const float stored[4] = {0.25f, 0.75f, 0.5f, std::numeric_limits<float>::quiet_NaN()};
    // The flags repeat the template arguments so that the expected buffers can be worked out from
    // them.
    struct Combo {
        const char* name;
        void (*draw)(const Triangle_s&);
        bool flat, zwrite, colour, ztest;
    } combos[] = {
        {"Gouraud ZWrite ColourWrite ZTest", Gouraud<true, true, true>, false, true, true, true},
        {"Gouraud ColourWrite ZTest", Gouraud<false, true, true>, false, false, true, true},
        {"Gouraud ZTest alone", Gouraud<false, false, true>, false, false, false, true},
        {"Gouraud ZWrite ColourWrite", Gouraud<true, true, false>, false, true, true, false},
        {"Gouraud ColourWrite", Gouraud<false, true, false>, false, false, true, false},
        {"flat ColourWrite", FlatColourOnly, true, false, true, false},
        {"flat ZWrite ZTest", FlatDepthOnly, true, true, false, true},
    };
    const float xy[6] = {8.0f, 5.0f, 54.0f, 9.0f, 20.0f, 40.0f};
    for (const Combo& c : combos) {
        Target t(kPitch, kRows);
        // The pattern follows x + y, so four neighbouring pixels of a row hold all four stored
        // depths and passing and failing pixels sit side by side.
        for (s32 y = 0; y < kRows; ++y)
            for (s32 x = 0; x < kPitch; ++x) t.z(x, y) = stored[(x + y) % 4];
        Bind(t, kViewport);
        Triangle_s tri = MakeTriangle(xy, 0xFF336699u, 0.5f);
        tri.FlatColour = 0xFF336699u;
        Snapshot want(t);
        int passed = 0;
        for (const RefPixel& p : ReferenceOf(tri, kPitch)) {
            const float s = stored[(p.x + p.y) % 4];
            // The draw's depth is 0.5 everywhere: 0.5 <= 0.25 fails, 0.5 <= 0.75 and 0.5 <= 0.5
            // pass, and a comparison with NaN is false, so that pixel fails too.
            const bool pass = !c.ztest || 0.5f <= s;
            if (!pass) continue;
            ++passed;
            if (c.colour) want.c(p.x, p.y) = 0xFF336699u;
            // Depth is stored when both flags are set; z-write without z-test changes colour
            // alone.
            if (c.zwrite && c.ztest) want.z(p.x, p.y) = 0.5f;
        }
        // The area is about 780 pixels and half of the stored depths pass, so some 390 are
        // expected even in the z-tested cases.
        EXPECT_GT(passed, 200) << c.name;
        c.draw(tri);
        EXPECT_TRUE(SameAs(t, want)) << c.name;
    }
}

// Positions come from Java as floats. Whatever they are, nothing outside the viewport is
// touched and the call returns.
TEST_F(Coverage, WildCoordinatesDrawNothingOutsideTheViewport) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float big = 2147483520.0f;  // the largest float below 2^31
    const float wild[] = {nan, inf, -inf, big, -big, -2147483648.0f, 3e9f, -3e9f, 1e30f, -1e30f};
    const float sane[6] = {10.0f, 6.0f, 50.0f, 20.0f, 25.0f, 38.0f};
    int draws = 0;
    for (float w : wild) {
        for (int vertex = 0; vertex < 3; ++vertex) {
            // Axis 0 replaces x, 1 replaces y and 2 replaces both.
            for (int axis = 0; axis < 3; ++axis) {  // x, y, both
                float xy[6];
                std::memcpy(xy, sane, sizeof xy);
                if (axis != 1) xy[2 * vertex] = w;
                if (axis != 0) xy[2 * vertex + 1] = w;
                for (const Instance& in : kInstances) {
                    Target t(kPitch, kRows);
                    Bind(t, kViewport);
                    // The second vertex also gets the wild value as its depth, so interpolated
                    // depths may be infinite or NaN.
                    Triangle_s tri = MakeTriangle(xy, kColours, {0.5f, w, 0.25f});
                    tri.FlatColour = 0x11223344u;
                    in.draw(tri);
                    ++draws;
                    for (s32 y = 0; y < kRows; ++y)
                        for (s32 x = 0; x < kPitch; ++x) {
                            const bool inside = x >= kViewport.X && x < kViewport.X + kViewport.Width &&
                                                y >= kViewport.Y && y < kViewport.Y + kViewport.Height;
                            // What is drawn inside is left open, since such input has no agreed
                            // picture; the frame around the viewport must keep its sentinels.
                            if (inside) continue;
                            ASSERT_EQ(t.c(x, y), kSentinel) << w << " " << x << "," << y << " " << in.name;
                            ASSERT_EQ(t.z(x, y), kFar) << w << " " << x << "," << y << " " << in.name;
                        }
                }
            }
        }
    }
    // Ten values, three vertices, three axis choices and six instances make 540 draws, each of
    // which returned.
    EXPECT_EQ(draws, 10 * 3 * 3 * 6);
}

// A vertex at -2^31 and one near +2^31 on the same row put the rounded span ends 2^32 apart,
// beyond a 32-bit difference; the colour is still interpolated across the whole distance.
TEST_F(Coverage, SpanEndsTwoToTheThirtyTwoApart) {
    // 2147483520 is 2^31 - 128, the nearest float below 2^31, so the top edge runs along row 5
    // over almost the whole 32-bit range.
    const float xy[6] = {-2147483648.0f, 5.0f, 2147483520.0f, 5.0f, 0.0f, 40.0f};
    Target t(kPitch, kRows);
    Bind(t, kViewport);
    Triangle_s tri = MakeTriangle(xy, {0xFF000000u, 0xFF0000FFu, 0xFF000000u}, {0.5f, 0.5f, 0.5f});
    Snapshot want(t);
    for (const RefPixel& p : ReferenceOf(tri, kPitch)) {
        want.c(p.x, p.y) = PixelOfLanes(p.lanes);
        want.z(p.x, p.y) = p.z;
    }
    Gouraud<true, true, true>(tri);
    EXPECT_TRUE(SameAs(t, want));
    // The first row spans the viewport, and its blue is about half way from 0 to 255.
    const u32 blue = t.c(kViewport.X, 5) & 0xFF;
    // Column 5 is practically the middle of a span running from -2^31 to 2^31, so blue is near 255
    // / 2 = 127. A wrapped span length would put it far from there.
    EXPECT_GE(blue, 120u);
    EXPECT_LE(blue, 135u);
    EXPECT_EQ(t.c(kViewport.X - 1, 5), kSentinel);
}

// The viewport is checked against the target: a viewport beyond the buffers (or wider than
// the pitch) is clipped to them. The buffer's end abuts an inaccessible page.
TEST_F(Coverage, ViewportLargerThanTheBuffersIsClippedToThem) {
    // The width is less than the pitch, so in the first setup columns 36 to 39 belong to the
    // buffer but not to the target and must stay untouched.
    const s32 pitch = 40, rows = 20, guardRows = 4, width = 36;
    struct Setup {
        const char* name;
        Viewport_s viewport;
        s32 targetWidth, targetHeight;  // 0: no target size set
        s32 drawnWidth;
    } setups[] = {
        {"viewport beyond the target", {-30, -30, 1000, 1000, 0.0f, 1.0f}, width, rows, width},
        {"viewport wider than the pitch", {-30, 0, 1000, rows, 0.0f, 1.0f}, 0, 0, pitch},
    };
    for (const Setup& s : setups) {
        const size_t n = (size_t)pitch * (rows + guardRows);
        // The size is 40 x 24 x 4 = 3840 bytes, a multiple of 16, so data starts on a 16-byte
        // boundary although it is placed by its end.
        GuardedBytes colourMem(n * 4), depthMem(n * 4);
        u32* colour = reinterpret_cast<u32*>(colourMem.data);
        float* depth = reinterpret_cast<float*>(depthMem.data);
        for (size_t i = 0; i < n; ++i) {
            colour[i] = kSentinel;
            depth[i] = kFar;
        }
        // The guard rows lie before row 0 and catch writes above the target by their sentinels; a
        // write past the last row runs into the inaccessible page.
        m_pColourBuffer = colour + (size_t)pitch * guardRows;
        m_pDepthBuffer = depth + (size_t)pitch * guardRows;
        m_ScreenPitch = pitch;
        SetViewport(s.viewport);
        if (s.targetWidth)
            SetTargetSize(s.targetWidth, s.targetHeight);
        else
            m_TargetWidth = m_TargetHeight = 0x7FFFFFFF;
        // Large enough to cover every pixel of rows 0 to 19, so clipping alone decides what is
        // filled.
        const float xy[6] = {-5000.0f, -5000.0f, 5000.0f, -5000.0f, 0.0f, 5000.0f};
        Triangle_s tri = MakeTriangle(xy, 0xFF0A0B0Cu, 0.5f);
        tri.FlatColour = 0xFF0A0B0Cu;
        Gouraud<true, true, true>(tri);
        // Draws the same colour over the Gouraud result, so one expected image serves both
        // instances.
        FlatColourOnly(tri);
        for (s32 y = -guardRows; y < rows; ++y)
            for (s32 x = 0; x < pitch; ++x) {
                const bool inside = y >= 0 && x < s.drawnWidth;
                const size_t i = (size_t)(y + guardRows) * pitch + x;
                ASSERT_EQ(colour[i], inside ? 0xFF0A0B0Cu : kSentinel) << s.name << " " << x << "," << y;
                ASSERT_EQ(depth[i], inside ? 0.5f : kFar) << s.name << " " << x << "," << y;
            }
    }
}

}  // namespace
