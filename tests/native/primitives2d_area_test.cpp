// Area read and write and scrolling: no clip rectangle, but nothing outside the target.
#include <numeric>
#include <vector>

#include "primitives2d_fixture.h"

namespace {

// Checks copying pixel rectangles out of and into the target, and shifting whole buffers, by which
// pixels and array elements change. A test sets up a target, in most cases numbers its pixels so
// that a value tells where it came from, makes its calls through tk and compares the result with a
// list or a formula. The arrays passed in are plain vectors behind a wrapper that borrows their
// memory. Calls add to what is already drawn, so scroll cases begin with a fresh target.
class Area : public Target2D {
protected:
    void number_pixels() {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) px(x, y) = (u32)(y * width + x);
    }
};

// A pinned-array wrapper over test memory, as the export would hand one over.
template <class Wrapper, class T>
struct Pinned {
    // The wrapper points into v without owning it, so v must outlive it and must not be resized
    // meanwhile. The array handle stays null; tests that write from the wrapper set it themselves.
    explicit Pinned(std::vector<T>& v) : wrapper(nullptr) {
        wrapper.elements = v.data();
        wrapper.length = (s32)v.size();
        wrapper.array = nullptr;
    }
    Wrapper wrapper;
};

// A non-null array handle for the wrappers' null test; never handed to JNI.
jintArray some_array() { return reinterpret_cast<jintArray>(16); }

}  // namespace

TEST_F(Area, ReadIgnoresTheClipAndLeavesOutsideParts) {
    target(8, 5);
    number_pixels();
    // This clip holds just pixel (3,3), value 27. A read that honoured it would miss 24 to 26 and
    // the whole next row.
    tk->setclipping(3, 3, 4, 4);
    std::vector<int> out(6 * 3, -1);
    Pinned<pinned_jintArrayRW, int> o(out);
    tk->getarea(-2, 3, 6, 3, o.wrapper);
    // Columns -2, -1 and row 5 lie outside the target and keep their values.
    std::vector<int> expected = {-1, -1, 24, 25, 26, 27, -1, -1, 32, 33, 34, 35, -1, -1, -1, -1, -1, -1};
    EXPECT_EQ(out, expected);

    std::vector<int> all(40, -1);
    Pinned<pinned_jintArrayRW, int> a(all);
    tk->getarea(0, 0, 8, 5, a.wrapper);
    std::vector<int> numbers(40);
    std::iota(numbers.begin(), numbers.end(), 0);
    EXPECT_EQ(all, numbers);
}

TEST_F(Area, ReadWithoutColourBufferRaises) {
    target(8, 5, false, true);
    std::vector<int> out(4);
    Pinned<pinned_jintArrayRW, int> o(out);
    // Exceptions are thrown as pointers, so the handler catches a pointer and has to delete it.
    try {
        tk->getarea(0, 0, 2, 2, o.wrapper);
        FAIL() << "no exception";
    } catch (Exception* e) {
        EXPECT_STREQ(e->message(), "No colour buffer");
        delete e;
    }
}

TEST_F(Area, WriteTakesOffsetAndStride) {
    target(6, 4);
    std::vector<int> src(40);
    std::iota(src.begin(), src.end(), 100);
    Pinned<pinned_jintArrayRO, int> s(src);
    // The null test looks at this handle, not at elements, so it must be non-null even though the
    // data is already reachable.
    s.wrapper.array = some_array();
    tk->setclipping(0, 0, 1, 1);
    tk->setarea(1, 1, 3, 2, s.wrapper, 5, 10);  // rows from src[5] and src[15]
    tk->setarea(4, 3, 5, 5, s.wrapper, 0, 7);   // only (4,3) and (5,3) lie in the target
    tk->setarea(-1, -1, 2, 2, s.wrapper, 2, -2);  // negative stride: rows from src[2] and src[0]
    s.wrapper.array = nullptr;
    expect_image([](int x, int y) -> u32 {
        if (y == 1 && x >= 1 && x <= 3) return 105 + (x - 1);
        if (y == 2 && x >= 1 && x <= 3) return 115 + (x - 1);
        if (y == 3 && x >= 4) return 100 + (x - 4);
        // Only the last pixel of the 2x2 block at (-1,-1) lies in the target. It is column 1 of
        // row 1, so its source index is 2 + 1 * -2 + 1 = 1, which holds 101.
        if (x == 0 && y == 0) return 101;
        return Sentinel;
    });
}

TEST_F(Area, WriteChecksTheSourceArray) {
    target(6, 4);
    std::vector<int> src(20, 7);
    Pinned<pinned_jintArrayRO, int> s(src);
    s.wrapper.array = some_array();
    // The expected index is the furthest one the call would reach, not the first bad one: 5x4 at
    // offset 2, stride 5 ends at 2 + 3 * 5 + 4 = 21, although 20 is already outside. With a
    // negative stride it is the lowest start, 5 + 2 * -3 = -1. The last case exceeds 32 bits and
    // is reported as 2147483647.
    struct { int w, h, offset, stride, index; } bad[] = {
        {3, 2, 0, 18, 20}, {5, 4, 2, 5, 21}, {2, 2, -1, 2, -1}, {2, 3, 5, -3, -1},
        {4, 2147483647, 0, 2147483647, 2147483647},
    };
    for (auto& b : bad) {
        try {
            tk->setarea(0, 0, b.w, b.h, s.wrapper, b.offset, b.stride);
            ADD_FAILURE() << "accepted " << b.w << "x" << b.h << " +" << b.offset << " /" << b.stride;
        } catch (ArrayIndexOutOfBoundsException* e) {
            EXPECT_EQ(e->index(), b.index);
            delete e;
        }
    }
    tk->setarea(0, 0, 3, 2, s.wrapper, 0, 17);  // reaches src[19]: the last element
    tk->setarea(0, 0, 0, 5, s.wrapper, -100, 0);  // nothing to read
    s.wrapper.array = nullptr;
    try {
        // The elements pointer still leads to valid data here; the null handle alone must raise.
        tk->setarea(0, 0, 1, 1, s.wrapper, 0, 0);
        FAIL() << "null array accepted";
    } catch (NullPointerException* e) {
        delete e;
    }
    expect_image([](int x, int y) { return x < 3 && y < 2 ? 7u : Sentinel; });
}

TEST_F(Area, ScrollMovesTheBuffersAsOneArray) {
    // The shift is d = dx + dy * 4 over all 8 words, so a pixel leaving one row enters the next:
    // with (1, 0), value 3 moves to the start of row 1. Words that nothing moves onto keep their
    // old value, hence the doubled 0.
    struct { int dx, dy; std::vector<u32> expected; } cases[] = {
        {1, 0, {0, 0, 1, 2, 3, 4, 5, 6}},
        {0, -1, {4, 5, 6, 7, 4, 5, 6, 7}},
        {-3, 1, {0, 0, 1, 2, 3, 4, 5, 6}},  // d = -3 + 4 = 1: as (1, 0)
        {0, 2, {0, 1, 2, 3, 4, 5, 6, 7}},   // n = 0: nothing moves
        {0, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (auto& c : cases) {
        target(4, 2);
        number_pixels();
        // Depth gets the same numbers as colour, so one expected list serves both buffers.
        for (int i = 0; i < 8; ++i) depth(i % 4, i / 4) = (float)i;
        tk->scroll<true, true>(c.dx, c.dy);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(px(i % 4, i / 4), c.expected[i]) << c.dx << "," << c.dy << " @" << i;
            EXPECT_EQ(depth(i % 4, i / 4), (float)c.expected[i]);
        }
    }
    target(4, 2);
    number_pixels();
    tk->scroll<false, true>(1, 0);  // depth only: colour stays
    for (int i = 0; i < 8; ++i) EXPECT_EQ(px(i % 4, i / 4), (u32)i);
}

// Longer buffers take the four-word path: every shift equals memmove, guards untouched.
TEST_F(Area, ScrollEqualsMemmove) {
    const int shifts[][2] = {{1, 0}, {-1, 0}, {3, 0}, {-3, 0}, {5, 0}, {0, 1}, {0, -2}, {7, 3}, {-7, -3},
                             {37, 0}, {-36, 0}, {100000, 0}, {0, -2147483647 - 1}, {2147483647, 2147483647}};
    for (auto& s : shifts) {
        target(37, 11);
        number_pixels();
        std::vector<u32> expected(37 * 11);
        for (int i = 0; i < 37 * 11; ++i) expected[i] = (u32)i;
        // The sum needs 64 bits, since 2147483647 * 37 overflows an int. For (7, 3), d is 118 and
        // n is 407 - 118 = 289 words; a shift of 407 or more leaves n at zero or below, and
        // nothing moves.
        long long d = (long long)s[0] + (long long)s[1] * 37, n = 37 * 11 - std::llabs(d);
        if (d != 0 && n > 0) {
            if (d > 0)
                std::memmove(expected.data() + d, expected.data(), (size_t)n * 4);
            else
                std::memmove(expected.data(), expected.data() - d, (size_t)n * 4);
        }
        tk->scroll<true, false>(s[0], s[1]);
        expect_image([&](int x, int y) { return expected[(size_t)y * 37 + x]; });
    }
}
