// JNI glue of the sprite peer (Java class "fa"). Sprites and clipping masks arrive as native
// addresses in Java longs; only the creating and destroying exports touch "nativeid".
#include "peers/fa.h"

#include <climits>
#include <cstring>
#include <memory>

#include "jni/peer.h"
#include "sprite/Sprite.h"
#include "toolkit/clippingmask.h"
#include "toolkit/toolkit.h"
#include "util/array/copiedjniarray.h"
#include "util/array/jniregion.h"
#include "util/array/pinnedjniarray.h"
#include "util/exception.h"

namespace {

// Zero passes, so an empty sprite can be made or an empty rectangle moved. Callers run this ahead
// of their casts to unsigned, where a width of -1 would turn into 4294967295.
void require_size(jint w, jint h) {
    if (w < 0 || h < 0) throw new IllegalArgumentException("negative size");
}

// Zero passes and makes every row read the same elements. Refusing negatives keeps the last row
// the furthest one read, which extent and the first/last test of Java_fa_na rely on to bound a
// transfer by its end alone.
void require_stride(jint stride) {
    if (stride < 0) throw new IllegalArgumentException("negative stride");
}

// For the transfers that read the screen: without a colour buffer they raise an exception, whereas
// the draws further down return quietly.
u32* colour_buffer(const toolkit& tk) {
    if (!tk.m_pColourBuffer) throw new Exception("No colour buffer");
    return tk.m_pColourBuffer;
}

// Narrows an index for an exception message by clamping, not wrapping: 3000000000 is reported as
// 2147483647 instead of a misleading negative number.
s32 as_index(s64 i) { return i > INT_MAX ? INT_MAX : i < INT_MIN ? INT_MIN : (s32)i; }

// Elements that w x h pixels at the given row stride read from the start of a Java array.
s64 extent(jint w, jint h, jint stride) { return w > 0 && h > 0 ? (s64)(h - 1) * stride + w : 0; }

// Width with the trimmed margins put back: offset 3, stored width 10 and right padding 2 give 15.
// The sum is formed in 64 bits, and query narrows it to a jint.
s64 full_width(const Sprite_c& s) { return (s64)s.m_OffsetX + s.m_Width + s.m_PadRight; }
s64 full_height(const Sprite_c& s) { return (s64)s.m_OffsetY + s.m_Height + s.m_PadBottom; }

// Shared by the scaled and the tiled draws. The mask fields are not assigned here and keep what
// p{} gives them, as these draws take no clipping mask.
Sprite_c::RenderParams_s scaled_params(jint x, jint y, float z, jint w, jint h, jint colour) {
    Sprite_c::RenderParams_s p{};
    p.X = x;
    p.Y = y;
    p.Z = z;
    p.Colour = (u32)colour;
    p.Width = w;
    p.Height = h;
    return p;
}

// Fills in the three given corners and nothing else. The caller adds what its draw needs:
// Java_fa_e the colour, Java_fa_FA the mask and its position.
Sprite_c::ParallelogramRenderParams_s parallelogram_corners(float x0, float y0, float x1, float y1, float x2,
                                                            float y2) {
    Sprite_c::ParallelogramRenderParams_s p{};
    p.X[0] = x0;
    p.X[1] = x1;
    p.X[2] = x2;
    p.Y[0] = y0;
    p.Y[1] = y1;
    p.Y[2] = y2;
    return p;
}

// Runs q on the sprite at a native address, inside the guard so that a failed look-up cannot throw
// into the JVM. q may be a lambda or a plain function such as full_width; its result is cast to
// jint.
template <class Query>
jint query(JNIEnv* env, jlong sprite, Query q) {
    // Stays 0 when the look-up or q throws, so Java gets a defined value beside the pending
    // exception.
    jint result = 0;
    export_guard(env, [&] { result = (jint)q(*peer::at<Sprite_c>(sprite)); });
    return result;
}

}  // namespace

extern "C" {

// --- queries and trims ---------------------------------------------------------------

JNIEXPORT jint JNICALL Java_fa_da(JNIEnv* env, jobject, jlong sprite) {
    return query(env, sprite, [](const Sprite_c& s) { return (s64)s.m_Width; });
}

// The stored height, without the margins; Java_fa_ba gives the height with them.
JNIEXPORT jint JNICALL Java_fa_GA(JNIEnv* env, jobject, jlong sprite) {
    return query(env, sprite, [](const Sprite_c& s) { return (s64)s.m_Height; });
}

JNIEXPORT jint JNICALL Java_fa_WA(JNIEnv* env, jobject, jlong sprite) { return query(env, sprite, full_width); }

JNIEXPORT jint JNICALL Java_fa_ba(JNIEnv* env, jobject, jlong sprite) { return query(env, sprite, full_height); }

// Replaces the four margins without touching the pixels or the stored size, so only the full width
// and height change. The values are stored as they come, negative ones included.
JNIEXPORT void JNICALL Java_fa_U(JNIEnv* env, jobject, jlong sprite, jint offsetX, jint offsetY, jint padRight,
                                 jint padBottom) {
    export_guard(env, [&] {
        Sprite_c* s = peer::at<Sprite_c>(sprite);
        s->m_OffsetX = offsetX;
        s->m_OffsetY = offsetY;
        s->m_PadRight = padRight;
        s->m_PadBottom = padBottom;
    });
}

JNIEXPORT void JNICALL Java_fa_F(JNIEnv* env, jobject, jlong sprite, jintArray out) {
    export_guard(env, [&] {
        Sprite_c* s = peer::at<Sprite_c>(sprite);
        // Same order as the parameters of Java_fa_U, so what is read here can be handed straight
        // back to it.
        const s32 trims[4] = {s->m_OffsetX, s->m_OffsetY, s->m_PadRight, s->m_PadBottom};
        jniregion::write(env, out, 4, trims);
    });
}

// --- creation and destruction ---------------------------------------------------------

JNIEXPORT void JNICALL Java_fa_UA(JNIEnv* env, jobject self, jint, jint w, jint h) {
    export_guard(env, [&] {
        // The lambda runs inside peer::create and returns a raw pointer, which passes the new
        // sprite to the peer. Until release() the unique_ptr owns it, so an exception from
        // Allocate or a later step frees it.
        peer::create<Sprite_c>(env, self, [&] {
            require_size(w, h);
            std::unique_ptr<Sprite_c> s(new Sprite_c);
            s->Allocate((unsigned)w, (unsigned)h);
            return s.release();
        });
    });
}

JNIEXPORT void JNICALL Java_fa_RA(JNIEnv* env, jobject self, jint, jintArray pixels, jint, jint stride, jint w,
                                  jint h, jboolean alphaFromNonZero) {
    export_guard(env, [&] {
        peer::create<Sprite_c>(env, self, [&] {
            require_size(w, h);
            require_stride(stride);
            if (!pixels) throw new NullPointerException();
            // Copy receives a pointer and a stride but no length, so the range has to be proved
            // here. For w = 4, h = 3 and stride = 10 the array needs 2 * 10 + 4 = 24 elements: the
            // last row counts only its width. An empty sprite needs none.
            jniregion::require_length(env, pixels, extent(w, h, stride));
            std::unique_ptr<Sprite_c> s(new Sprite_c);
            s->Allocate((unsigned)w, (unsigned)h);
            copied_jintArrayRO src(pixels);
            s->Copy(reinterpret_cast<const u32*>(src.elements), (unsigned)stride, alphaFromNonZero == JNI_TRUE);
            return s.release();
        });
    });
}

// Builds a sprite from palette indices. The alpha plane is optional; when given, it shares the
// stride of the indices and so must be as long as they need to be.
JNIEXPORT void JNICALL Java_fa_EA(JNIEnv* env, jobject self, jint, jintArray palette, jbyteArray indices,
                                  jbyteArray alpha, jint, jint stride, jint w, jint h) {
    export_guard(env, [&] {
        peer::create<Sprite_c>(env, self, [&] {
            require_size(w, h);
            require_stride(stride);
            if (!palette || !indices) throw new NullPointerException();
            s64 needed = extent(w, h, stride);
            jniregion::require_length(env, indices, needed);
            if (alpha) jniregion::require_length(env, alpha, needed);
            s32 entries = env->GetArrayLength(palette);
            std::unique_ptr<Sprite_c> s(new Sprite_c);
            s->Allocate((unsigned)w, (unsigned)h);
            copied_jintArrayRO pal(palette);
            copied_jbyteArrayRO idx(indices);
            copied_jbyteArrayRO alp(alpha);
            // Read as unsigned, so that the Java byte -1 is index 255 and never a negative offset
            // into the palette.
            const unsigned char* in = reinterpret_cast<const unsigned char*>(idx.elements);
            // Every index read must name a palette entry; without an alpha plane index 0 reads none.
            for (jint r = 0; r < h; ++r)
                for (jint c = 0; c < w; ++c) {
                    // The row offset is computed in 64 bits, since r * stride can exceed an int in
                    // a large array.
                    s32 i = in[(s64)r * stride + c];
                    // With 16 palette entries index 16 throws, with or without alpha. Index 0
                    // fails only for an empty palette used together with an alpha plane.
                    if (i >= entries && (alpha || i != 0)) throw new ArrayIndexOutOfBoundsException(i, entries);
                }
            // The palette's length is not passed on, so the loop above must come first.
            s->CopyFrom8Bit(in, reinterpret_cast<const u32*>(pal.elements),
                            reinterpret_cast<const unsigned char*>(alp.elements), (unsigned)stride);
            return s.release();
        });
    });
}

// A grab from the render target; the part of the rectangle outside it is transparent zero.
JNIEXPORT void JNICALL Java_fa_K(JNIEnv* env, jobject self, jobject, jobject, jint x, jint y, jint w, jint h,
                                 jboolean alphaFromNonZero) {
    export_guard(env, [&] {
        peer::create<Sprite_c>(env, self, [&] {
            toolkit& tk = toolkit::instance();
            // Fetched before anything is allocated: without a screen to read, no sprite is made.
            u32* screen = colour_buffer(tk);
            require_size(w, h);
            std::unique_ptr<Sprite_c> s(new Sprite_c);
            s->Allocate((unsigned)w, (unsigned)h);
            // Source position, destination position, size. Clip takes the source bounds, then the
            // destination bounds, and shrinks the rectangle to what lies in both. With x = -5 and
            // w = 20 on a wide enough screen, columns 0 to 14 land at sprite column 5.
            Sprite_c::Transfer_s t{x, y, 0, 0, w, h};
            bool any = t.Clip(tk.m_Width, tk.m_Height, w, h);
            // Cleared only when the grab leaves some pixels unwritten; a rectangle wholly on the
            // screen overwrites them all. The byte count is formed in size_t, as w * h * 4 may not
            // fit an int.
            if (!any || t.Width != w || t.Height != h) std::memset(s->m_pPixels, 0, (size_t)w * (size_t)h * 4);
            // The screen's rows lie m_Width pixels apart, which gives both the start address and
            // the source stride.
            if (any)
                s->CopyRect((int)t.DstX, (int)t.DstY, (unsigned)t.Width, (unsigned)t.Height,
                            screen + t.SrcY * tk.m_Width + t.SrcX, (unsigned)tk.m_Width, alphaFromNonZero == JNI_TRUE);
            return s.release();
        });
    });
}

// The sprite to delete comes from the address argument, not from the peer's own field. An address
// of 0 skips the delete, but the peer is unbound all the same, so it keeps no pointer to a deleted
// sprite.
JNIEXPORT void JNICALL Java_fa_M(JNIEnv* env, jobject self, jlong sprite, jboolean checkThread) {
    export_guard_with_check(env, checkThread != JNI_FALSE, [&] {
        if (sprite) delete peer::at<Sprite_c>(sprite);
        peer::unbind<Sprite_c>(env, self);
    });
}

// --- pixel transfers into a sprite -----------------------------------------------------

JNIEXPORT void JNICALL Java_fa_na(JNIEnv* env, jobject, jlong sprite, jint x, jint y, jint w, jint h,
                                  jintArray src, jint offset, jint stride) {
    export_guard(env, [&] {
        Sprite_c* s = peer::at<Sprite_c>(sprite);
        require_size(w, h);
        require_stride(stride);
        pinned_jintArrayRW a(src);
        // Comes before the early return below, so the array is checked even when the clipped
        // rectangle is empty.
        a.require(0);
        Sprite_c::Transfer_s t{0, 0, x, y, w, h};
        // The source gets no real limit here, so only the sprite's edges clip. The array's own
        // bounds are tested afterwards and raise an exception instead of shortening the copy.
        if (!t.Clip(INT64_MAX, INT64_MAX, s->m_Width, s->m_Height)) return;
        // The elements the clipped rectangle reads: from first, rows of t.Width at stride.
        s64 first = (s64)offset + t.SrcY * stride + t.SrcX;
        // Offset 10, stride 8 and a 4 x 3 rectangle placed at x = -1 clip to SrcX 1 and width 3:
        // first is 11 and last is 11 + 2 * 8 + 2 = 29, so 30 elements are needed.
        s64 last = first + (t.Height - 1) * stride + t.Width - 1;
        // Tested after clipping, so a negative offset is accepted when the clipped part starts at
        // element 0 or later. As the stride is not negative, no row reads below first or above
        // last, and two tests cover them all.
        if (first < 0) throw new ArrayIndexOutOfBoundsException(as_index(first), a.length);
        if (last >= a.length) throw new ArrayIndexOutOfBoundsException(as_index(last), a.length);
        s->CopyRect((int)t.DstX, (int)t.DstY, (unsigned)t.Width, (unsigned)t.Height,
                    reinterpret_cast<const u32*>(a.elements) + first, (unsigned)stride, false);
    });
}

// Screen pixels that are 0 become transparent, all others opaque.
JNIEXPORT void JNICALL Java_fa_ea(JNIEnv* env, jobject, jlong sprite, jint dx, jint dy, jint w, jint h, jint sx,
                                  jint sy) {
    export_guard(env, [&] {
        toolkit& tk = toolkit::instance();
        u32* screen = colour_buffer(tk);
        Sprite_c* s = peer::at<Sprite_c>(sprite);
        require_size(w, h);
        Sprite_c::Transfer_s t{sx, sy, dx, dy, w, h};
        // Clipped against the screen and the sprite together. Sprite pixels outside the result
        // keep their old values, unlike in Java_fa_K, which clears them.
        if (!t.Clip(tk.m_Width, tk.m_Height, s->m_Width, s->m_Height)) return;
        s->CopyRect((int)t.DstX, (int)t.DstY, (unsigned)t.Width, (unsigned)t.Height,
                    screen + t.SrcY * tk.m_Width + t.SrcX, (unsigned)tk.m_Width, true);
    });
}

JNIEXPORT void JNICALL Java_fa_j(JNIEnv* env, jobject, jlong sprite, jint sx, jint sy, jint channel) {
    export_guard(env, [&] {
        toolkit& tk = toolkit::instance();
        u32* screen = colour_buffer(tk);
        Sprite_c* s = peer::at<Sprite_c>(sprite);
        // The rectangle is the sprite's whole size, so there is no size argument to check; where
        // it leaves the screen, the sprite is not written.
        Sprite_c::Transfer_s t{sx, sy, 0, 0, s->m_Width, s->m_Height};
        if (!t.Clip(tk.m_Width, tk.m_Height, s->m_Width, s->m_Height)) return;
        s->CopyRectAlpha((int)t.DstX, (int)t.DstY, (unsigned)t.Width, (unsigned)t.Height,
                         screen + t.SrcY * tk.m_Width + t.SrcX, (unsigned)tk.m_Width, (unsigned)channel);
    });
}

// --- draws ------------------------------------------------------------------------------

JNIEXPORT void JNICALL Java_fa_Y(JNIEnv* env, jobject, jlong sprite, jint x, jint y, jint colourOp, jint colour,
                                 jint blendMode) {
    export_guard(env, [&] {
        const toolkit& tk = toolkit::instance();
        const Sprite_c* s = peer::at<Sprite_c>(sprite);
        // Picks a member function for this pair of modes, or null when there is none; the draw is
        // then skipped without an exception. The sprite is looked up first, so a bad address is
        // still reported.
        Sprite_c::Renderer_t draw = Sprite_c::UnscaledRenderer(colourOp, blendMode);
        if (!tk.m_pColourBuffer || !draw) return;
        Sprite_c::RenderParams_s p{};
        p.X = x;
        p.Y = y;
        p.Colour = (u32)colour;
        (s->*draw)(p, Sprite_c::Target_s::of(tk));
    });
}

JNIEXPORT void JNICALL Java_fa_o(JNIEnv* env, jobject, jlong sprite, jint x, jint y, jlong mask, jint maskX,
                                 jint maskY) {
    export_guard(env, [&] {
        const toolkit& tk = toolkit::instance();
        const Sprite_c* s = peer::at<Sprite_c>(sprite);
        Sprite_c::RenderParams_s p{};
        p.X = x;
        p.Y = y;
        // Looked up before the colour buffer is tested, so a bad mask address raises an exception
        // even when there is nothing to draw on.
        p.pMask = peer::at<clippingmask>(mask);
        p.MaskX = maskX;
        p.MaskY = maskY;
        if (!tk.m_pColourBuffer) return;
        // This export has no mode arguments, so the form is fixed at compile time: no colour
        // operation, alpha blending.
        s->Render<Sprite_c::ColourOp_None, Sprite_c::BlendMode_Alpha, false, true, true, false>(
            p, Sprite_c::Target_s::of(tk));
    });
}

JNIEXPORT void JNICALL Java_fa_ha(JNIEnv* env, jobject, jlong sprite, jint x, jint y, jint w, jint h,
                                  jint colourOp, jint colour, jint blendMode, jint) {
    export_guard(env, [&] {
        const toolkit& tk = toolkit::instance();
        const Sprite_c* s = peer::at<Sprite_c>(sprite);
        // The two flags ask for colour output without a depth test, which is why the depth passed
        // below is a plain 0.
        Sprite_c::Renderer_t draw = Sprite_c::ScaledRenderer(colourOp, blendMode, true, false);
        if (!tk.m_pColourBuffer || !draw) return;
        (s->*draw)(scaled_params(x, y, 0.0f, w, h, colour), Sprite_c::Target_s::of(tk));
    });
}

// The form follows the buffers bound: depth-tested with both, the colour form with colour
// alone, the depth-only form (which changes nothing: sprites never write depth) with depth
// alone.
JNIEXPORT void JNICALL Java_fa_G(JNIEnv* env, jobject, jlong sprite, jint x, jint y, jint z, jint w, jint h,
                                 jint colourOp, jint colour, jint blendMode, jint) {
    export_guard(env, [&] {
        const toolkit& tk = toolkit::instance();
        const Sprite_c* s = peer::at<Sprite_c>(sprite);
        const bool colourBuffer = tk.m_pColourBuffer != nullptr, depthBuffer = tk.m_pDepthBuffer != nullptr;
        if (!colourBuffer && !depthBuffer) return;
        // Bound buffers become the two flags, so the same call may draw differently once a depth
        // buffer is attached. The depth is converted to float below, which is exact for integers
        // up to 16777216.
        Sprite_c::Renderer_t draw = Sprite_c::ScaledRenderer(colourOp, blendMode, colourBuffer, depthBuffer);
        if (!draw) return;
        (s->*draw)(scaled_params(x, y, (float)z, w, h, colour), Sprite_c::Target_s::of(tk));
    });
}

JNIEXPORT void JNICALL Java_fa_aa(JNIEnv* env, jobject, jlong sprite, jint x, jint y, jint w, jint h,
                                  jint colourOp, jint colour, jint blendMode) {
    export_guard(env, [&] {
        const toolkit& tk = toolkit::instance();
        const Sprite_c* s = peer::at<Sprite_c>(sprite);
        // A tiled renderer takes the parameters alone, with no Target_s, unlike the other draws;
        // the buffer test below is still made here.
        Sprite_c::TiledRenderer_t draw = Sprite_c::TiledRenderer(colourOp, blendMode);
        if (!tk.m_pColourBuffer || !draw) return;
        (s->*draw)(scaled_params(x, y, 0.0f, w, h, colour));
    });
}

JNIEXPORT void JNICALL Java_fa_e(JNIEnv* env, jobject, jlong sprite, jfloat x0, jfloat y0, jfloat x1, jfloat y1,
                                 jfloat x2, jfloat y2, jint colourOp, jint colour, jint blendMode, jint) {
    export_guard(env, [&] {
        const toolkit& tk = toolkit::instance();
        const Sprite_c* s = peer::at<Sprite_c>(sprite);
        Sprite_c::ParallelogramRenderer_t draw = Sprite_c::ParallelogramRenderer(colourOp, blendMode);
        if (!tk.m_pColourBuffer || !draw) return;
        Sprite_c::ParallelogramRenderParams_s p = parallelogram_corners(x0, y0, x1, y1, x2, y2);
        // Set separately, because parallelogram_corners leaves the colour alone.
        p.Colour = (u32)colour;
        (s->*draw)(p, Sprite_c::Target_s::of(tk));
    });
}

JNIEXPORT void JNICALL Java_fa_FA(JNIEnv* env, jobject, jlong sprite, jfloat x0, jfloat y0, jfloat x1, jfloat y1,
                                  jfloat x2, jfloat y2, jint, jlong mask, jint maskX, jint maskY, jboolean opaque) {
    export_guard(env, [&] {
        const toolkit& tk = toolkit::instance();
        const Sprite_c* s = peer::at<Sprite_c>(sprite);
        Sprite_c::ParallelogramRenderParams_s p = parallelogram_corners(x0, y0, x1, y1, x2, y2);
        p.pMask = peer::at<clippingmask>(mask);
        p.MaskX = maskX;
        p.MaskY = maskY;
        if (!tk.m_pColourBuffer) return;
        const Sprite_c::Target_s t = Sprite_c::Target_s::of(tk);
        // The blend mode is a template argument, so a runtime choice needs two calls. Opaque
        // replaces the target's pixels, otherwise they are blended by alpha; only a jboolean of
        // exactly 1 selects opaque.
        if (opaque == JNI_TRUE)
            s->RenderParallelogram<Sprite_c::ColourOp_None, Sprite_c::BlendMode_Replace, true>(p, t);
        else
            s->RenderParallelogram<Sprite_c::ColourOp_None, Sprite_c::BlendMode_Alpha, true>(p, t);
    });
}

}  // extern "C"
