// JNI glue of the toolkit peer (Java class "ja").
#include "peers/ja.h"

#include <cstring>

#include "jni/matrix.h"
#include "jni/peer.h"
#include "model/model.h"
#include "raster/Rasterizer.h"
#include "sprite/Sprite.h"
#include "toolkit/DepthBuffer.h"
#include "toolkit/clippingmask.h"
#include "toolkit/texturecache.h"
#include "toolkit/toolkit.h"
#include "util/array/copiedjniarray.h"
#include "util/array/jniregion.h"
#include "util/array/pinnedjniarray.h"
#include "util/exception.h"
#include "util/memorymanager/allocatedmemory.h"


namespace {
using glue::read_matrix;

// Always hands over exactly four ints, so values must point to at least four. Shared by the
// viewport and clipping queries, which both fill a local array first.
void write_four(JNIEnv* env, jintArray out, const int* values) { jniregion::write(env, out, 4, values); }
}  // namespace

extern "C" {

// Builds the toolkit, binds it to the peer, and only then publishes it as the instance the other
// exports reach through toolkit::instance(). If creation throws, none of the steps after it run
// and m_pInstance is not reassigned here.
JNIEXPORT void JNICALL Java_ja_q(JNIEnv* env, jobject self, jobject textureSource, jint textureCount,
                                 jint) {
    export_guard(env, [&] {
        toolkit& tk = peer::create<toolkit>(env, self, [&] {
            // Tested inside the factory, so a negative count is refused before the constructor
            // sees it; 0 passes.
            if (textureCount < 0) throw new IllegalArgumentException("negative texture count");
            return new toolkit(env, self, textureSource, textureCount);
        });
        // Taken only after peer::create has returned, so the constructor, which receives env and
        // Java objects, runs without this lock. It is held to the end of the lambda and so covers
        // both statements below.
        std::lock_guard<std::mutex> descriptions(toolkit::descriptions_lock());
        toolkit::m_pInstance = &tk;
        toolkit::set_toolkit_thread();
    });
}

// The thread check is optional here: any non-zero checkThread asks for it. The guard itself is in
// place either way.
JNIEXPORT void JNICALL Java_ja_ma(JNIEnv* env, jobject self, jboolean checkThread) {
    export_guard_with_check(env, checkThread != JNI_FALSE, [&] {
        // The toolkit is looked up through the peer's binding, so this has to come before unbind.
        // If destroy throws, unbind is skipped and the peer keeps its binding.
        toolkit::destroy(peer::find_or_null<toolkit>(env, self));
        peer::unbind<toolkit>(env, self);
    });
}

// Works on the current instance, not on the peer it is called on, and unbinds nothing; giving up
// the binding is left to Java_ja_ma.
JNIEXPORT void JNICALL Java_ja_da(JNIEnv* env, jobject) {
    export_guard(env, [&] { toolkit::instance().quit(); });
}

JNIEXPORT void JNICALL Java_ja_n(JNIEnv* env, jobject, jobject pool) {
    export_guard(env, [&] {
        toolkit& tk = toolkit::instance();
        // A pool peer that no longer holds a pool stores null here instead of raising, so users of
        // m_pCurrentPool have to expect null.
        tk.m_pCurrentPool = peer::find_or_null<memorymanager>(env, pool);
    });
}

// Callable from any thread: no thread check.
JNIEXPORT jint JNICALL Java_ja_za(JNIEnv*, jobject) { return (jint)allocatedmemory::allocated_size.load(std::memory_order_relaxed); }

// Callable from any thread: no thread check.
JNIEXPORT jint JNICALL Java_ja_j(JNIEnv*, jobject) { return 0; }

// Nothing to do, but the thread check all the same.
JNIEXPORT void JNICALL Java_ja_N(JNIEnv* env, jobject, jint, jint, jint, jint, jint, jint, jint, jint, jint) {
    export_guard(env, [] {});
}

JNIEXPORT void JNICALL Java_ja_k(JNIEnv* env, jobject) {
    export_guard(env, [&] { toolkit::instance().resetviewport(); });
}

JNIEXPORT void JNICALL Java_ja_A(JNIEnv* env, jobject, jint x, jint y, jint w, jint h) {
    export_guard(env, [&] { toolkit::instance().setviewport(x, y, w, h); });
}

JNIEXPORT void JNICALL Java_ja_GA(JNIEnv* env, jobject, jfloat minZ, jfloat maxZ) {
    export_guard(env, [&] { toolkit::instance().setviewportdepth(minZ, maxZ); });
}

JNIEXPORT void JNICALL Java_ja_xa(JNIEnv* env, jobject, jintArray out) {
    export_guard(env, [&] {
        // The result is dropped on purpose: the viewport comes from Rasterizer_n, not from the
        // toolkit object, and this call is what makes the query fail when there is no toolkit.
        toolkit::instance();
        const Rasterizer_n::Viewport_s* v = Rasterizer_n::GetViewport();
        // The last two values are a width and a height, not right and bottom edges, which matches
        // the argument order of Java_ja_A.
        int values[4] = {v->X, v->Y, v->Width, v->Height};
        write_four(env, out, values);
    });
}

JNIEXPORT void JNICALL Java_ja_r(JNIEnv* env, jobject, jint l, jint t, jint r, jint b) {
    export_guard(env, [&] { toolkit::instance().setclipping(l, t, r, b); });
}

JNIEXPORT void JNICALL Java_ja_o(JNIEnv* env, jobject, jint l, jint t, jint r, jint b) {
    export_guard(env, [&] { toolkit::instance().setsubclipping(l, t, r, b); });
}

JNIEXPORT void JNICALL Java_ja_L(JNIEnv* env, jobject) {
    export_guard(env, [&] { toolkit::instance().resetclipping(); });
}

JNIEXPORT void JNICALL Java_ja_qa(JNIEnv* env, jobject, jintArray out) {
    export_guard(env, [&] {
        // Left uninitialised, so getclipping has to set all four. Going through a local also means
        // the Java array is touched only after the toolkit query has succeeded.
        int values[4];
        toolkit::instance().getclipping(values);
        write_four(env, out, values);
    });
}

JNIEXPORT void JNICALL Java_ja_AA(JNIEnv* env, jobject, jfloatArray matrix) {
    export_guard(env, [&] {
        toolkit& tk = toolkit::instance();
        // read_matrix returns a copy and has released its pin by the time set_camera runs. The
        // toolkit is fetched on the line before, so a missing toolkit is reported ahead of a null
        // or short matrix.
        tk.set_camera(read_matrix(matrix));
    });
}

JNIEXPORT void JNICALL Java_ja_wa(JNIEnv* env, jobject, jfloatArray matrix) {
    export_guard(env, [&] {
        toolkit& tk = toolkit::instance();
        // Same order as for the camera: toolkit first, then the matrix as a copy with no pin held
        // during the call.
        tk.set_projection(read_matrix(matrix));
    });
}

JNIEXPORT void JNICALL Java_ja_c(JNIEnv* env, jobject, jint colour, jint distance, jint) {
    // The cast keeps all 32 bits of the colour: Java's 0xFF000000 arrives as -16777216 and becomes
    // 4278190080 again. The last argument from Java is not used.
    export_guard(env, [&] { toolkit::instance().set_fog((u32)colour, distance); });
}

JNIEXPORT void JNICALL Java_ja_m(JNIEnv* env, jobject, jint colour, jfloat front, jfloat back, jfloat x,
                                 jfloat y, jfloat z) {
    export_guard(env, [&] { toolkit::instance().set_globalsun(colour, front, back, x, y, z); });
}

JNIEXPORT void JNICALL Java_ja_IA(JNIEnv* env, jobject, jfloat ambient) {
    export_guard(env, [&] { toolkit::instance().set_globalambient(ambient); });
}

JNIEXPORT void JNICALL Java_ja_Q(JNIEnv* env, jobject, jint count, jintArray lights,
                                 jfloatArray intensities) {
    export_guard(env, [&] {
        toolkit& tk = toolkit::instance();
        // Copied, not pinned: two arrays, and the length queries are JNI calls.
        int n = count <= 4 ? count : 4;
        // The checks use the capped n: a count of 6 gives n = 4 and needs 20 ints in lights and 4
        // floats in intensities. With a count of 0 or less no array is needed, and null is
        // accepted for both.
        if (n > 0) {
            if (!lights || !intensities) throw new NullPointerException();
            s32 nl = env->GetArrayLength(lights), ni = env->GetArrayLength(intensities);
            // Five ints describe one light. With n = 4 an array of 19 is refused, and the
            // exception gets 19, the first index that does not exist.
            if (nl < 5 * n) throw new ArrayIndexOutOfBoundsException(nl, nl);
            if (ni < n) throw new ArrayIndexOutOfBoundsException(ni, ni);
        }
        // When n is not positive both arrays are dropped, even if Java passed real ones, so the
        // copies are built from null.
        copied_jintArrayRO l(n > 0 ? lights : nullptr);
        copied_jfloatArrayRO f(n > 0 ? intensities : nullptr);
        // The original count is passed, not n, so set_pointlights can get a negative number or one
        // above 4. The arrays are checked for at most four lights: reading a fifth there would
        // need a higher cap here.
        tk.set_pointlights(count, l.elements, f.elements);
    });
}

// Takes the same four numbers in the same order as Java_ja_JA. The last one is still handed to the
// toolkit, despite its name.
JNIEXPORT void JNICALL Java_ja_M(JNIEnv* env, jobject, jint level, jint colour, jint range, jint ignored) {
    export_guard(env, [&] { toolkit::instance().underwatermode_enable(level, colour, range, ignored); });
}

JNIEXPORT void JNICALL Java_ja_JA(JNIEnv* env, jobject, jint level, jint colour, jint range, jint ignored) {
    export_guard(env, [&] { toolkit::instance().underwatermode_adjust(level, colour, range, ignored); });
}

JNIEXPORT void JNICALL Java_ja_O(JNIEnv* env, jobject) {
    export_guard(env, [&] { toolkit::instance().underwatermode_disable(); });
}

JNIEXPORT void JNICALL Java_ja_J(JNIEnv* env, jobject, jint resolution) {
    export_guard(env, [&] { toolkit::instance().set_shadow_resolution(resolution); });
}

JNIEXPORT void JNICALL Java_ja_RA(JNIEnv* env, jobject, jboolean flag) {
    // Only the value 1 turns the flag on; another non-zero jboolean such as 2 counts as off,
    // unlike the texture flags in description, where any non-zero value is true.
    export_guard(env, [&] { toolkit::instance().set_zwrite(flag == 1); });
}

// The active canvas: a null peer, or one whose canvas is destroyed, leaves no render target.
JNIEXPORT void JNICALL Java_ja_PA(JNIEnv* env, jobject, jobject canvasPeer) {
    export_guard(env, [&] {
        toolkit& tk = toolkit::instance();
        // A null peer is sorted out before find_or_null, so that lookup is only made with a real
        // object.
        tk.set_active_canvas(canvasPeer ? peer::find_or_null<canvas>(env, canvasPeer) : nullptr);
    });
}

// Offscreen target: a sprite and/or a depth buffer by native address, 0 for none.
JNIEXPORT void JNICALL Java_ja_d(JNIEnv* env, jobject, jlong sprite, jlong depthBuffer) {
    export_guard(env, [&] {
        toolkit& tk = toolkit::instance();
        // Both addresses are resolved before start_offscreen_render is entered, so if either
        // lookup throws, the current target has not been changed by this call.
        tk.start_offscreen_render(peer::at_or_null<Sprite_c>(sprite),
                                  peer::at_or_null<DepthBuffer_c>(depthBuffer));
    });
}

}  // extern "C"

namespace {
// The texture description of the upload exports, whose last 19 arguments are its fields in
// field order: shorts and bytes are taken as unsigned except the two speeds, and any
// non-zero boolean is true.
texturemetrics description(jshort averagecolour, jint alphamode, jbyte type, jbyte extra_byte_a,
                           jint extra_word_a, jboolean extra_flag_a, jbyte greymix, jbyte brighten,
                           jbyte speed_u, jbyte speed_v, jboolean omit, jboolean dropfaces,
                           jboolean extra_flag_b, jboolean wrap_u, jboolean wrap_v,
                           jbyte extra_byte_b, jboolean extra_flag_c, jboolean extra_flag_d,
                           jint extra_word_b) {
    texturemetrics m;
    // Java has no unsigned short: 0x8001 arrives as -32767, and the cast gives back 32769. The u8
    // casts below do the same for bytes, turning -56 into 200.
    m.averagecolour = (u16)averagecolour;
    m.alphamode = alphamode;
    m.type = (u8)type;
    m.extra_byte_a = (u8)extra_byte_a;
    m.extra_word_a = (u32)extra_word_a;
    m.extra_flag_a = extra_flag_a != 0;
    m.greymix = (u8)greymix;
    m.brighten = (u8)brighten;
    // The speeds keep their sign: a byte of 0xFF stays -1, where the unsigned fields would read
    // 255.
    m.speed_u = (s8)speed_u;
    m.speed_v = (s8)speed_v;
    m.omit = omit != 0;
    m.dropfaces = dropfaces != 0;
    m.extra_flag_b = extra_flag_b != 0;
    m.wrap_u = wrap_u != 0;
    m.wrap_v = wrap_v != 0;
    m.extra_byte_b = (u8)extra_byte_b;
    m.extra_flag_c = extra_flag_c != 0;
    m.extra_flag_d = extra_flag_d != 0;
    m.extra_word_b = (u32)extra_word_b;
    return m;
}
}  // namespace

extern "C" {

// Texture upload: the texel array stays pinned through the blur, which calls nothing in Java.
JNIEXPORT void JNICALL Java_ja_F(JNIEnv* env, jobject, jshort id, jintArray texels,
                                 jshort averagecolour, jint alphamode, jbyte type, jbyte extra_byte_a,
                                 jint extra_word_a, jboolean extra_flag_a, jbyte greymix,
                                 jbyte brighten, jbyte speed_u, jbyte speed_v, jboolean omit,
                                 jboolean dropfaces, jboolean extra_flag_b, jboolean wrap_u,
                                 jboolean wrap_v, jbyte extra_byte_b, jboolean extra_flag_c,
                                 jboolean extra_flag_d, jint extra_word_b) {
    export_guard(env, [&] {
        toolkit& tk = toolkit::instance();
        // Arguments are matched by position, and many neighbours share a type, so two swapped ones
        // would still compile. Keep the order equal to that of description and of Java_ja_V.
        const texturemetrics d = description(
            averagecolour, alphamode, type, extra_byte_a, extra_word_a, extra_flag_a, greymix,
            brighten, speed_u, speed_v, omit, dropfaces, extra_flag_b, wrap_u, wrap_v,
            extra_byte_b, extra_flag_c, extra_flag_d, extra_word_b);
        // Pinned last, once the toolkit and the description are ready, and released by scope when
        // the upload returns or throws. While it is held, nothing below may call into Java.
        pinned_jintArrayRW a(texels);
        // The id is widened as unsigned: texture 40000 arrives as -25536 and becomes 40000 again.
        tk.upload_texture((u16)id, a, d);
    });
}

// Sends a texture's description without texels. It goes through the same conversion as Java_ja_F,
// so both exports read equal arguments as equal fields.
JNIEXPORT void JNICALL Java_ja_V(JNIEnv* env, jobject, jshort id, jshort averagecolour,
                                 jint alphamode, jbyte type, jbyte extra_byte_a, jint extra_word_a,
                                 jboolean extra_flag_a, jbyte greymix, jbyte brighten,
                                 jbyte speed_u, jbyte speed_v, jboolean omit, jboolean dropfaces,
                                 jboolean extra_flag_b, jboolean wrap_u, jboolean wrap_v,
                                 jbyte extra_byte_b, jboolean extra_flag_c, jboolean extra_flag_d,
                                 jint extra_word_b) {
    export_guard(env, [&] {
        toolkit::instance().upload_texturemetrics(
            (u16)id, description(averagecolour, alphamode, type, extra_byte_a, extra_word_a,
                                 extra_flag_a, greymix, brighten, speed_u, speed_v, omit,
                                 dropfaces, extra_flag_b, wrap_u, wrap_v, extra_byte_b,
                                 extra_flag_c, extra_flag_d, extra_word_b));
    });
}

JNIEXPORT void JNICALL Java_ja_Y(JNIEnv* env, jobject, jint time) {
    export_guard(env, [&] { toolkit::instance().service(time); });
}

// --- 2D primitives ---------------------------------------------------------------

JNIEXPORT void JNICALL Java_ja_ba(JNIEnv* env, jobject, jint flags, jint colour) {
    // The two low bits are independent: 1 clears colour, 2 clears depth, 3 does both. With 0
    // nothing is cleared, but a toolkit is still required.
    export_guard(env, [&] {
        toolkit& tk = toolkit::instance();
        if (flags & 1) tk.cls((u32)colour);
        if (flags & 2) {
            const u32 farthest = 0x7F7FC99E;  // 3.4e38
            float value;
            // Copies the bit pattern itself, giving a finite float just below the largest one.
            // Assigning the integer to a float would convert its value instead and give about
            // 2.1e9.
            std::memcpy(&value, &farthest, sizeof value);
            // Starts at the origin and spans the toolkit's full width and height; the clipping
            // rectangle is not consulted here.
            tk.zbuffer_clear(0, 0, tk.m_Width, tk.m_Height, value);
        }
    });
}

JNIEXPORT void JNICALL Java_ja_B(JNIEnv* env, jobject, jint x, jint y, jint w, jint h, jint colour,
                                 jint type) {
    export_guard(env, [&] { toolkit::instance().rect_fill(x, y, w, h, (u32)colour, (u32)type); });
}

JNIEXPORT void JNICALL Java_ja_CA(JNIEnv* env, jobject, jint x, jint y, jint radius, jint colour,
                                  jint type) {
    // The argument between y and radius is fixed at 0, here and in the outline export; Java has no
    // way to set it.
    export_guard(env, [&] { toolkit::instance().circle_fill(x, y, 0, radius, (u32)colour, (u32)type); });
}

JNIEXPORT void JNICALL Java_ja_b(JNIEnv* env, jobject, jint x, jint y, jint radius, jint colour,
                                 jint type) {
    export_guard(env, [&] { toolkit::instance().circle_outline(x, y, 0, radius, (u32)colour, (u32)type); });
}

JNIEXPORT void JNICALL Java_ja_XA(JNIEnv* env, jobject, jint x, jint y, jint length, jint colour,
                                  jint type) {
    export_guard(env, [&] { toolkit::instance().line_h(x, y, length, (u32)colour, (u32)type); });
}

JNIEXPORT void JNICALL Java_ja_G(JNIEnv* env, jobject, jint x, jint y, jint length, jint colour,
                                 jint type) {
    export_guard(env, [&] { toolkit::instance().line_v(x, y, length, (u32)colour, (u32)type); });
}

JNIEXPORT void JNICALL Java_ja_YA(JNIEnv* env, jobject, jint x1, jint y1, jint x2, jint y2,
                                  jint colour, jint type) {
    export_guard(env, [&] { toolkit::instance().line(x1, y1, x2, y2, (u32)colour, (u32)type); });
}

JNIEXPORT void JNICALL Java_ja_R(JNIEnv* env, jobject, jint x1, jint y1, jint x2, jint y2,
                                 jint colour, jint type, jobject mask, jint mx, jint my) {
    export_guard(env, [&] {
        toolkit& tk = toolkit::instance();
        // peer::find yields a reference, so a mask is mandatory: a peer without one does not fall
        // back to the unmasked line of Java_ja_YA. The masked glyph draws in font_glue.h use
        // find_or_null and do allow that.
        tk.line(x1, y1, x2, y2, (u32)colour, (u32)type, peer::find<clippingmask>(env, mask), mx, my);
    });
}

JNIEXPORT void JNICALL Java_ja_DA(JNIEnv* env, jobject, jint colour, jobject mask, jint x, jint y) {
    export_guard(env, [&] {
        toolkit& tk = toolkit::instance();
        // The mask is as mandatory here as for the masked line.
        tk.cls_masked((u32)colour, peer::find<clippingmask>(env, mask), x, y);
    });
}

JNIEXPORT jintArray JNICALL Java_ja_E(JNIEnv* env, jobject, jint x, jint y, jint w, jint h) {
    jintArray result = nullptr;
    export_guard(env, [&] {
        toolkit& tk = toolkit::instance();
        // Signs are tested before multiplying because two negatives would pass as a valid size: -2
        // by -3 gives 6.
        if (w < 0 || h < 0) throw new IllegalArgumentException("negative area size");
        s64 n = (s64)w * h;  // product in 64 bits: w*h can exceed 2^31
        // An area of 65536 by 32768 is 2147483648, one more than the limit, and would turn
        // negative in the jsize cast below. A zero width or height is fine and gives an empty
        // array.
        if (n > INT32_MAX) throw new IllegalArgumentException("area too large");
        jintArray array = env->NewIntArray((jsize)n);
        // NewIntArray returns null with a Java exception pending when memory runs out, so this has
        // to come before the array is pinned.
        throw_if_java_exception(env);
        {
            // Read-write because getarea fills it. The inner block ends the pin before the array
            // is handed out.
            pinned_jintArrayRW out(array);
            tk.getarea(x, y, w, h, out);
        }
        // Set last, so a failure at an earlier step makes the export return null, not a partly
        // filled array.
        result = array;
    });
    return result;
}

JNIEXPORT void JNICALL Java_ja_BA(JNIEnv* env, jobject, jint x, jint y, jint w, jint h, jintArray src,
                                  jint offset, jint stride) {
    export_guard(env, [&] {
        toolkit& tk = toolkit::instance();
        // The wrapper itself is passed on, with offset and stride still unapplied. The pin lasts
        // for the whole setarea call, which therefore must not call into Java.
        pinned_jintArrayRO a(src);
        tk.setarea(x, y, w, h, a, offset, stride);
    });
}

// Guarded only for the missing toolkit: the scroll itself cannot fail.
JNIEXPORT void JNICALL Java_ja_VA(JNIEnv* env, jobject, jint dx, jint dy) {
    export_guard(env, [&] {
        toolkit& tk = toolkit::instance();
        // The template flags stand for colour and depth, in that order, so the scroll touches only
        // buffers that exist. With neither buffer no branch is taken and the call does nothing.
        if (tk.m_pColourBuffer && tk.m_pDepthBuffer)
            tk.scroll<true, true>(dx, dy);
        else if (tk.m_pColourBuffer)
            tk.scroll<true, false>(dx, dy);
        else if (tk.m_pDepthBuffer)
            tk.scroll<false, true>(dx, dy);
    });
}

// The count of models drawn since the last call, which it resets in the same step: a draw
// on another thread between a read and a reset would be lost. Nothing here can fail and it
// touches no floating-point state: no export frame.
JNIEXPORT jint JNICALL Java_ja_oa(JNIEnv*, jobject) { return model::modelcount.exchange(0, std::memory_order_relaxed); }

}  // extern "C"
