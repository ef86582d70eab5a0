// The toolkit's 2D primitives: clears, rectangles, lines, discs, the masked fill, area access
// and scrolling. Coordinates are widened to 64 bits before any sum, so that no input from
// Java can overflow; every write lands inside the clip rectangle, itself kept inside the
// render target.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>

#include "core/SSEMath.h"
#include "raster/Instances.h"
#include "raster/Rasterizer.h"
#include "toolkit/clippingmask.h"
#include "toolkit/threadresource.h"
#include "toolkit/toolkit.h"
#include "util/exception.h"

namespace {

// Words from p to the next 16-byte boundary (0 when p lies on one).
inline s64 words_to_boundary(const u32* p) { return (s64)(((16 - ((uintptr_t)p & 15)) & 15) >> 2); }

// Blend type 0, and type 1 with alpha 255: the pixel becomes the colour.
struct ReplaceOp {
    explicit ReplaceOp(u32 c) : word(c), quad(_mm_set1_epi32((int)c)) {}
    u32 operator()(u32) const { return word; }
    __m128i operator()(__m128i) const { return quad; }
    u32 word;
    __m128i quad;
};

// Blend type 1: d = d*(256-a)/256 + c*a/256 per channel (all products unsigned 32-bit), the top
// byte becomes a. Each product is at most 255*256, so it fits the 16-bit lanes exactly.
struct AlphaOp {
    explicit AlphaOp(u32 c) {
        u32 a = c >> 24;
        k = 256 - a;
        s = ((((c & 0x00FF00FF) * a) >> 8) & 0x00FF00FF) + ((((c & 0x0000FF00) * a) >> 8) & 0x0000FF00) +
            (a << 24);
        kq = _mm_set1_epi16((short)k);
        sq = _mm_set1_epi32((int)s);
    }
    u32 operator()(u32 d) const {
        return ((((d & 0x00FF00FF) * k) >> 8) & 0x00FF00FF) + ((((d & 0x0000FF00) * k) >> 8) & 0x0000FF00) + s;
    }
    __m128i operator()(__m128i d) const {
        const __m128i lowbytes = _mm_set1_epi32(0x00FF00FF);
        __m128i rb = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(d, lowbytes), kq), 8);
        __m128i g = _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(d, 8), _mm_set1_epi32(0xFF)), kq);
        g = _mm_and_si128(g, _mm_set1_epi32(0x0000FF00));
        return _mm_add_epi32(_mm_add_epi32(rb, g), sq);
    }
    u32 k, s;
    __m128i kq, sq;
};

// Blend type 2: red, green and blue add with saturation, the top byte wraps. The carries out
// of the three low channels are found on whole words and widened into 0xFF masks.
struct AddOp {
    explicit AddOp(u32 colour) : c(colour), cq(_mm_set1_epi32((int)colour)) {}
    u32 operator()(u32 d) const {
        u32 sum = c + d;
        u32 rb = (d & 0x00FF00FF) + (c & 0x00FF00FF);
        u32 carries = (rb & 0x01000100) | ((sum - rb) & 0x00010000);
        return (sum - carries) | (carries - (carries >> 8));
    }
    __m128i operator()(__m128i d) const {
        const __m128i lowbytes = _mm_set1_epi32(0x00FF00FF);
        __m128i sum = _mm_add_epi32(cq, d);
        __m128i rb = _mm_add_epi32(_mm_and_si128(d, lowbytes), _mm_and_si128(cq, lowbytes));
        __m128i carries = _mm_or_si128(_mm_and_si128(rb, _mm_set1_epi32(0x01000100)),
                                       _mm_and_si128(_mm_sub_epi32(sum, rb), _mm_set1_epi32(0x00010000)));
        return _mm_or_si128(_mm_sub_epi32(sum, carries), _mm_sub_epi32(carries, _mm_srli_epi32(carries, 8)));
    }
    u32 c;
    __m128i cq;
};

// Runs f with the pixel operation of the blend type: the type is decided once per call.
template <class F>
void with_blend(u32 colour, u32 type, F&& f) {
    switch (type) {
    case 0:
        f(ReplaceOp(colour));
        return;
    case 1:
        if ((colour >> 24) == 255)
            f(ReplaceOp(colour));
        else
            f(AlphaOp(colour));
        return;
    case 2:
        f(AddOp(colour));
        return;
    }
    throw new IllegalArgumentException();
}

// n words from p, each by op: single words to the next 16-byte boundary, aligned groups of
// four, then single words.
template <class Op>
void blend_run(u32* p, s64 n, const Op& op) {
    s64 head = words_to_boundary(p);
    if (head > n) head = n;
    for (s64 i = 0; i < head; ++i) p[i] = op(p[i]);
    p += head;
    n -= head;
    for (; n >= 4; n -= 4, p += 4) {
        __m128i* q = reinterpret_cast<__m128i*>(p);
        _mm_store_si128(q, op(_mm_load_si128(q)));
    }
    for (s64 i = 0; i < n; ++i) p[i] = op(p[i]);
}

// n copies of word from p with streaming stores, laid out as blend_run does.
void stream_run(u32* p, s64 n, u32 word) {
    s64 head = words_to_boundary(p);
    if (head > n) head = n;
    for (s64 i = 0; i < head; ++i) _mm_stream_si32(reinterpret_cast<int*>(p + i), (int)word);
    p += head;
    n -= head;
    const __m128i quad = _mm_set1_epi32((int)word);
    for (; n >= 4; n -= 4, p += 4) _mm_stream_si128(reinterpret_cast<__m128i*>(p), quad);
    for (s64 i = 0; i < n; ++i) _mm_stream_si32(reinterpret_cast<int*>(p + i), (int)word);
}

// The clip rectangle, kept inside the render target: a clip left from an earlier, larger
// target must not lead a write out of the buffers.
struct Bounds {
    s64 left, top, right, bottom;  // right and bottom exclusive
};

Bounds clip_bounds(const toolkit& tk) {
    Bounds b;
    b.left = tk.m_ClipLeft > 0 ? tk.m_ClipLeft : 0;
    b.top = tk.m_ClipTop > 0 ? tk.m_ClipTop : 0;
    b.right = tk.m_ClipRight < tk.m_Width ? tk.m_ClipRight : tk.m_Width;
    b.bottom = tk.m_ClipBottom < tk.m_Height ? tk.m_ClipBottom : tk.m_Height;
    return b;
}

struct Rect {
    s64 x, y, w, h;
};

// The rectangle clipped as the fills clip it; w or h <= 0 when nothing is left.
Rect clip_rect(const Bounds& b, int x, int y, int w, int h) {
    Rect r{x, y, w, h};
    if (r.x < b.left) {
        r.w -= b.left - r.x;
        r.x = b.left;
    }
    if (r.y < b.top) {
        r.h -= b.top - r.y;
        r.y = b.top;
    }
    if (r.x + r.w > b.right) r.w = b.right - r.x;
    if (r.y + r.h > b.bottom) r.h = b.bottom - r.y;
    return r;
}

// Replace fill of a clipped rectangle of a buffer of the target: one run over the whole
// buffer when the rectangle covers it, otherwise row by row.
void stream_rect(u32* buffer, const toolkit& tk, const Rect& r, u32 word) {
    if (r.w <= 0 || r.h <= 0) return;
    if (r.x == 0 && r.y == 0 && r.w == tk.m_Width && r.h == tk.m_Height) {
        stream_run(buffer, r.w * r.h, word);
        return;
    }
    for (s64 row = 0; row < r.h; ++row) stream_run(buffer + (r.y + row) * tk.m_Width + r.x, r.w, word);
}

template <class Op>
void blend_rect(u32* buffer, s64 pitch, const Rect& r, const Op& op) {
    if (r.w <= 0 || r.h <= 0) return;
    for (s64 row = 0; row < r.h; ++row) blend_run(buffer + (r.y + row) * pitch + r.x, r.w, op);
}

void fill_rect(u32* buffer, const toolkit& tk, const Rect& r, const ReplaceOp& op) {
    stream_rect(buffer, tk, r, op.word);
}

template <class Op>
void fill_rect(u32* buffer, const toolkit& tk, const Rect& r, const Op& op) {
    blend_rect(buffer, tk.m_Width, r, op);
}

// Horizontal and vertical runs after their row or column test, clipped against the ends.
void line_h_clipped(toolkit& tk, s64 x, s64 y, s64 length, u32 colour, u32 type) {
    if (!tk.m_pColourBuffer) return;
    const Bounds b = clip_bounds(tk);
    if (y < b.top || y >= b.bottom) return;
    if (x < b.left) {
        length -= b.left - x;
        x = b.left;
    }
    s64 count = length < b.right - x ? length : b.right - x;
    with_blend(colour, type, [&](const auto& op) {
        if (count > 0) blend_run(tk.m_pColourBuffer + y * tk.m_Width + x, count, op);
    });
}

void line_v_clipped(toolkit& tk, s64 x, s64 y, s64 length, u32 colour, u32 type) {
    if (!tk.m_pColourBuffer) return;
    const Bounds b = clip_bounds(tk);
    if (x < b.left || x >= b.right) return;
    if (y < b.top) {
        length -= b.top - y;
        y = b.top;
    }
    s64 count = length < b.bottom - y ? length : b.bottom - y;
    with_blend(colour, type, [&](const auto& op) {
        u32* p = tk.m_pColourBuffer + y * tk.m_Width + x;
        for (s64 i = 0; i < count; ++i, p += tk.m_Width) *p = op(*p);
    });
}

// floor(num / den + 0.5) in double: the 16.16 step of a line. A zero divisor only occurs
// for a single point, whose step is never used.
s64 line_step(s64 num, s64 den) {
    if (den == 0) return 0;
    return (s64)std::floor((double)(num * 65536) / (double)den + 0.5);
}

// The general line from its start (xs, ys) over (dx, dy) with dx + dy >= 0, stepped in 16.16
// fixed point along its major axis; rows limited to [top, bottom) and columns to
// [b.left, b.right). admit(x, row) is the further test of the masked line.
template <class Op, class Admit>
void step_line(toolkit& tk, const Bounds& b, s64 top, s64 bottom, s64 xs, s64 ys, s64 dx, s64 dy,
               const Op& op, Admit admit) {
    u32* buffer = tk.m_pColourBuffer;
    const s64 pitch = tk.m_Width;
    if (dx > dy) {
        s64 step = line_step(dy, dx);
        s64 v = ys * 65536 + 32768;
        s64 first = xs;
        if (xs < b.left) {
            v += (b.left - xs) * step;
            first = b.left;
        }
        s64 last = xs + dx < b.right - 1 ? xs + dx : b.right - 1;
        for (s64 x = first; x <= last; ++x, v += step) {
            s64 row = v >> 16;
            if (row >= top && row < bottom && admit(x, row)) {
                u32* p = buffer + row * pitch + x;
                *p = op(*p);
            }
        }
    } else {
        s64 step = line_step(dx, dy);
        s64 u = xs * 65536 + 32768;
        s64 first = ys;
        if (ys < top) {
            u += (top - ys) * step;
            first = top;
        }
        s64 last = ys + dy < bottom - 1 ? ys + dy : bottom - 1;
        for (s64 row = first; row <= last; ++row, u += step) {
            s64 x = u >> 16;
            if (x >= b.left && x < b.right && admit(x, row)) {
                u32* p = buffer + row * pitch + x;
                *p = op(*p);
            }
        }
    }
}

// Smallest k with k(k-1) > m, for m >= 0 and k in [0, limit]: the half-width that the upper
// running sums of a disc reach from 0 at its first visible row, found without stepping.
s64 upper_width(s64 m, s64 limit) {
    s64 lo = 0, hi = limit;
    while (lo < hi) {
        s64 k = lo + (hi - lo) / 2;
        if (k * (k - 1) > m)
            hi = k;
        else
            lo = k + 1;
    }
    return lo;
}

// Writes n pixels from (x, y) by op; with a depth buffer only where float(z) < depth (a
// NaN depth never passes). Depth is not written.
template <class Op>
void disc_run(toolkit& tk, s64 x, s64 y, s64 n, float z, const Op& op) {
    if (n <= 0) return;
    u32* p = tk.m_pColourBuffer + y * tk.m_Width + x;
    if (!tk.m_pDepthBuffer) {
        blend_run(p, n, op);
        return;
    }
    const float* d = tk.m_pDepthBuffer + y * tk.m_Width + x;
    s64 head = words_to_boundary(p);
    if (head > n) head = n;
    s64 i = 0;
    for (; i < head; ++i)
        if (z < d[i]) p[i] = op(p[i]);
    const __m128 zq = _mm_set1_ps(z);
    for (; i + 4 <= n; i += 4) {
        __m128i* q = reinterpret_cast<__m128i*>(p + i);
        __m128i pass = _mm_castps_si128(_mm_cmplt_ps(zq, _mm_loadu_ps(d + i)));
        __m128i old = _mm_load_si128(q);
        _mm_store_si128(q, SSEMath::select(pass, op(old), old));
    }
    for (; i < n; ++i)
        if (z < d[i]) p[i] = op(p[i]);
}

// The whole buffer as one linear array moves by d words (memmove order), streaming stores.
void scroll_buffer(u32* buffer, s64 total, s64 d) {
    s64 n = total - (d < 0 ? -d : d);
    if (d == 0 || n <= 0) return;
    if (d > 0) {
        // Downwards from the end: a group read lies below every store made so far.
        u32* dst = buffer + d;
        const u32* src = buffer;
        s64 k = n;
        s64 tail = (s64)(((uintptr_t)(dst + k) & 15) >> 2);
        if (tail > k) tail = k;
        for (; tail > 0; --tail) {
            --k;
            _mm_stream_si32(reinterpret_cast<int*>(dst + k), (int)src[k]);
        }
        for (; k >= 4; k -= 4)
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + k - 4),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k - 4)));
        while (k > 0) {
            --k;
            _mm_stream_si32(reinterpret_cast<int*>(dst + k), (int)src[k]);
        }
    } else {
        // Upwards from the start: a group read lies above every store made so far.
        u32* dst = buffer;
        const u32* src = buffer - d;
        s64 head = words_to_boundary(dst);
        if (head > n) head = n;
        s64 k = 0;
        for (; k < head; ++k) _mm_stream_si32(reinterpret_cast<int*>(dst + k), (int)src[k]);
        for (; k + 4 <= n; k += 4)
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + k),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k)));
        for (; k < n; ++k) _mm_stream_si32(reinterpret_cast<int*>(dst + k), (int)src[k]);
    }
}

}  // namespace

void toolkit::rect_fill(int x, int y, int w, int h, u32 colour, u32 type) {
    if (!m_pColourBuffer) return;
    const Rect r = clip_rect(clip_bounds(*this), x, y, w, h);
    with_blend(colour, type, [&](const auto& op) { fill_rect(m_pColourBuffer, *this, r, op); });
}

void toolkit::cls(u32 colour) { rect_fill(0, 0, m_Width, m_Height, colour, 0); }

void toolkit::zbuffer_clear(int x, int y, int w, int h, float value) {
    if (!m_pDepthBuffer) return;
    u32 word;
    std::memcpy(&word, &value, sizeof word);
    stream_rect(reinterpret_cast<u32*>(m_pDepthBuffer), *this, clip_rect(clip_bounds(*this), x, y, w, h), word);
}

void toolkit::line_h(int x, int y, int length, u32 colour, u32 type) {
    line_h_clipped(*this, x, y, length, colour, type);
}

void toolkit::line_v(int x, int y, int length, u32 colour, u32 type) {
    line_v_clipped(*this, x, y, length, colour, type);
}

void toolkit::line(int x1, int y1, int x2, int y2, u32 colour, u32 type) {
    if (!m_pColourBuffer) return;
    s64 dx = (s64)x2 - x1, dy = (s64)y2 - y1;
    if (dy == 0) {
        if (dx >= 0)
            line_h_clipped(*this, x1, y1, dx + 1, colour, type);
        else
            line_h_clipped(*this, x2, y1, 1 - dx, colour, type);
        return;
    }
    if (dx == 0) {
        if (dy >= 0)
            line_v_clipped(*this, x1, y1, dy + 1, colour, type);
        else
            line_v_clipped(*this, x1, y2, 1 - dy, colour, type);
        return;
    }
    s64 xs = x1, ys = y1;
    if (dx + dy < 0) {
        xs = x2;
        ys = y2;
        dx = -dx;
        dy = -dy;
    }
    const Bounds b = clip_bounds(*this);
    with_blend(colour, type, [&](const auto& op) {
        step_line(*this, b, b.top, b.bottom, xs, ys, dx, dy, op, [](s64, s64) { return true; });
    });
}

void toolkit::line(int x1, int y1, int x2, int y2, u32 colour, u32 type, const clippingmask& mask, int mx,
                   int my) {
    if (!m_pColourBuffer) return;
    s64 dx = (s64)x2 - x1, dy = (s64)y2 - y1;
    s64 xs = x1, ys = y1;
    if (dx + dy < 0) {
        xs = x2;
        ys = y2;
        dx = -dx;
        dy = -dy;
    }
    const Bounds b = clip_bounds(*this);
    const s64 top = my > b.top ? my : b.top;
    const s64 bottom = (s64)my + mask.rows() < b.bottom ? (s64)my + mask.rows() : b.bottom;
    const int* starts = mask.starts.elements();
    const int* lengths = mask.lengths.elements();
    with_blend(colour, type, [&](const auto& op) {
        step_line(*this, b, top, bottom, xs, ys, dx, dy, op, [&](s64 x, s64 row) {
            s64 s = (s64)mx + starts[row - my];
            return x >= s && x < s + lengths[row - my];
        });
    });
}

void toolkit::circle_fill(int cx, int cy, float zf, int r, u32 colour, u32 type) {
    if (!m_pColourBuffer) return;
    with_blend(colour, type, [&](const auto& op) {
        const Bounds b = clip_bounds(*this);
        // |INT_MIN| is taken as INT_MAX: every running sum then stays below 2^63.
        const s64 R = r >= 0 ? r : (r == INT32_MIN ? INT32_MAX : -(s64)r);
        const s64 R2 = R * R;
        const s64 top = cy - R > b.top ? cy - R : b.top;
        const s64 end = (s64)cy + R + 1 < b.bottom ? (s64)cy + R + 1 : b.bottom;
        const s64 mid = cy < end ? cy : end;
        // Upper rows: half-widths grow toward the centre row.
        if (top < mid) {
            s64 D = cy - top;
            s64 P = D * D, Q = D * D - D, S = -2 * D;
            s64 M = R2 - (P < Q ? P : Q);
            s64 E = M < 0 ? 0 : upper_width(M, R + 2);
            P += E * (E - 1);
            Q += E * (E - 1);
            for (s64 y = top; y < mid; ++y) {
                while (R2 >= P || R2 >= Q) {
                    P += 2 * E;
                    Q += 2 * E;
                    E += 1;
                }
                s64 from = cx - E + 1 > b.left ? cx - E + 1 : b.left;
                s64 to = (s64)cx + E < b.right ? (s64)cx + E : b.right;
                disc_run(*this, from, y, to - from, zf, op);
                S += 2;
                Q += S;
                P += S - 2;
            }
        }
        // The centre row and those below: half-widths shrink from R.
        const s64 y0 = top > mid ? top : mid;
        if (y0 < end) {
            s64 t = y0 - mid;
            s64 F = t * t + R2 - R, G = t * t + R2 - t, T = 2 * t;
            // The first row's half-width, found by bisection over the steps the loop would
            // take from R: after j steps G = G0 - 2jR + j(j-1) and F = F0 - 2jR + j(j+1),
            // both falling while j <= R.
            s64 lo = 0, hi = R;
            while (lo < hi) {
                s64 j = lo + (hi - lo) / 2;
                if (F - 2 * j * R + j * (j + 1) <= R2 || G - 2 * j * R + j * (j - 1) <= R2)
                    hi = j;
                else
                    lo = j + 1;
            }
            s64 K = R - lo;
            G += -2 * lo * R + lo * (lo - 1);
            F += -2 * lo * R + lo * (lo + 1);
            for (s64 y = y0; y < end; ++y) {
                while (R2 < F && R2 < G) {
                    G -= 2 * K;
                    K -= 1;
                    F -= 2 * K;
                }
                s64 from = cx - K > b.left ? cx - K : b.left;
                s64 to = (s64)cx + K < b.right - 1 ? (s64)cx + K : b.right - 1;
                disc_run(*this, from, y, to - from + 1, zf, op);
                G += T;
                F += T;
                T += 2;
            }
        }
    });
}

void toolkit::circle_outline(int, int, int, int, u32, u32) {}

void toolkit::cls_masked(u32 colour, const clippingmask& mask, int x, int y) {
    if (!m_pColourBuffer) return;
    const Bounds b = clip_bounds(*this);
    s64 last = b.bottom - y < mask.rows() ? b.bottom - y : mask.rows();
    s64 first = y < b.top ? b.top - y : 0;
    if (last - first < 1) return;
    const int* starts = mask.starts.elements();
    const int* lengths = mask.lengths.elements();
    const ReplaceOp op(colour);
    for (s64 i = first; i < last; ++i) {
        s64 s = (s64)x + starts[i], n = lengths[i];
        if (s < b.left) {
            n -= b.left - s;
            s = b.left;
        }
        if (s + n > b.right) n = b.right - s;
        if (n > 0) blend_run(m_pColourBuffer + (y + i) * m_Width + s, n, op);
    }
}

void toolkit::getarea(int x, int y, int w, int h, pinned_jintArrayRW& out) {
    if (!m_pColourBuffer) throw new Exception("No colour buffer");
    if (w <= 0 || h <= 0) return;
    if ((s64)w * h > out.length) throw new ArrayIndexOutOfBoundsException(out.length, out.length);
    // Only the part inside the target is read; the rest of out keeps its values.
    s64 c0 = x < 0 ? -(s64)x : 0, c1 = (s64)m_Width - x < w ? (s64)m_Width - x : w;
    for (s64 r = 0; r < h; ++r) {
        s64 sy = (s64)y + r;
        if (sy < 0 || sy >= m_Height || c1 <= c0) continue;
        std::memcpy(out.elements + r * w + c0, m_pColourBuffer + sy * m_Width + x + c0, (size_t)(c1 - c0) * 4);
    }
}

void toolkit::setarea(int x, int y, int w, int h, const pinned_jintArrayRO& src, int offset, int stride) {
    if (w <= 0 || h <= 0) return;
    // Every element the rectangle names must lie in src, whether or not its pixel is inside
    // the target: offset + r * stride + c for r < h, c < w.
    s64 span = (s64)(h - 1) * stride;
    s64 lowest = (s64)offset + (span < 0 ? span : 0);
    s64 highest = (s64)offset + (span > 0 ? span : 0) + w - 1;
    if (!src.array) throw new NullPointerException();
    if (lowest < 0) throw new ArrayIndexOutOfBoundsException(lowest < INT32_MIN ? INT32_MIN : (int)lowest, src.length);
    if (highest >= src.length)
        throw new ArrayIndexOutOfBoundsException(highest > INT32_MAX ? INT32_MAX : (int)highest, src.length);
    if (!m_pColourBuffer) return;
    s64 c0 = x < 0 ? -(s64)x : 0, c1 = (s64)m_Width - x < w ? (s64)m_Width - x : w;
    for (s64 r = 0; r < h; ++r) {
        s64 sy = (s64)y + r;
        if (sy < 0 || sy >= m_Height || c1 <= c0) continue;
        std::memcpy(m_pColourBuffer + sy * m_Width + x + c0, src.elements + offset + r * stride + c0,
                    (size_t)(c1 - c0) * 4);
    }
}

template <bool Colour, bool Depth>
void toolkit::scroll(int dx, int dy) {
    const s64 total = (s64)m_Width * m_Height;
    const s64 d = (s64)dx + (s64)dy * m_Width;
    if (Colour) scroll_buffer(m_pColourBuffer, total, d);
    if (Depth) scroll_buffer(reinterpret_cast<u32*>(m_pDepthBuffer), total, d);
}

template void toolkit::scroll<false, false>(int, int);
template void toolkit::scroll<true, false>(int, int);
template void toolkit::scroll<false, true>(int, int);
template void toolkit::scroll<true, true>(int, int);

void toolkit::line_thick(threadresource&, int x1, int y1, int x2, int y2, u32 colour, int width, u32) {
    if (!m_pColourBuffer || !Rasterizer_n::m_pColourBuffer) return;
    const s64 dx = (s64)x2 - x1, dy = (s64)y2 - y1;
    const s64 L = std::max(std::llabs(dx), std::llabs(dy));
    if (L == 0) return;
    // Unit direction in 16.16, truncated toward zero; the half-width offset is ux * width in
    // 16.16 and goes to pixels by >> 17 (a half), rounded apart on the two sides.
    const s64 ux = dx * 65536 / L, uy = dy * 65536 / L;
    s64 ox, oy;
    if (ux < uy) {
        ox = -uy * width;
        oy = ux * width;
    } else {
        ox = uy * width;
        oy = -ux * width;
    }
    const s64 ax = ox >> 17, ay = oy >> 17, bx = (ox + 1) >> 17, by = (oy + 1) >> 17;
    const s64 px1 = (s64)x1 - m_ClipLeft, py1 = (s64)y1 - m_ClipTop;
    const s64 px2 = (s64)x2 - m_ClipLeft, py2 = (s64)y2 - m_ClipTop;
    const float corners[4][2] = {{(float)(px1 + ax), (float)(py1 + ay)},
                                 {(float)(px1 - bx), (float)(py1 - by)},
                                 {(float)(px2 - bx), (float)(py2 - by)},
                                 {(float)(px2 + ax), (float)(py2 + ay)}};
    Rasterizer_n::Triangle_s t = {};
    t.FlatColour = colour;
    constexpr Rasterizer_n::TriangleFn thick_line = Rasterizer_n::Require(Rasterizer_n::Variant_s(Rasterizer_n::ShadeMode_Flat));
    const int quads[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (const auto& quad : quads) {
        for (int i = 0; i < 3; ++i) t.Position[i] = Vector4_s{corners[quad[i]][0], corners[quad[i]][1], 0.0f, 1.0f};
        thick_line(t);
    }
}

void toolkit::triangle_2d(float x1, float y1, float x2, float y2, float x3, float y3, u32 colour1, u32 colour2,
                          u32 colour3) {
    using namespace Rasterizer_n;
    // The Gouraud instances read the positions and the colours only; the rest stays unset.
    Triangle_s t;
    const float xs[3] = {x1, x2, x3}, ys[3] = {y1, y2, y3};
    const u32 colours[3] = {colour1, colour2, colour3};
    for (int i = 0; i < 3; ++i) {
        t.Position[i] = Vector4_s{xs[i], ys[i], 0.0f, 1.0f};
        t.Colour[i] = ColourToLanes(colours[i]);
    }
    // Colour where a colour buffer is bound, depth tested where a depth buffer is.
    constexpr Variant_s gouraud(ShadeMode_Gouraud);
    constexpr TriangleFn both = Require(gouraud.ztest()), colour = Require(gouraud),
                         depth = Require(gouraud.colour(false).ztest());
    if (Rasterizer_n::m_pColourBuffer && Rasterizer_n::m_pDepthBuffer) both(t);
    else if (Rasterizer_n::m_pColourBuffer) colour(t);
    else if (Rasterizer_n::m_pDepthBuffer) depth(t);
}
