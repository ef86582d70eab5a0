// JNI glue of the toolkit peer (Java class "ja").
#include <jni.h>

#include "Rasterizer.h"
#include "objconvert.h"
#include "toolkit.h"
#include "util/array/copiedjniarray.h"
#include "util/array/pinnedjniarray.h"
#include "util/exception.h"
#include "util/memorymanager/allocatedmemory.h"

using objconvert::get_toolkit;
using objconvert::set_toolkit;

namespace {
// The 16 floats of a Java matrix, row by row.
Matrix_c read_matrix(JNIEnv* env, jfloatArray array) {
    // The constructor below takes only the array, so the environment has to be in the static
    // member before it runs.
    pinned_jfloatArrayRO::env = env;
    pinned_jfloatArrayRO m(array);
    // Matrix_c receives a bare pointer with no length, so the 16 elements have to be assured
    // before it reads them.
    m.require(16);
    // The result is built before m goes out of scope, so the elements are still held while
    // Matrix_c reads them.
    return Matrix_c(m.elements);
}

// Shared by the viewport and clipping getters. Elements of out past the fourth keep their values.
void write_four(JNIEnv* env, jintArray out, const int* values) {
    pinned_jintArrayRW::env = env;
    pinned_jintArrayRW a(out);
    a.require(4);
    for (int i = 0; i < 4; ++i) a.elements[i] = values[i];
}
}  // namespace

extern "C" {

// Creates the toolkit, attaches it to self and then makes it the current instance. The last
// argument is ignored.
JNIEXPORT void JNICALL Java_ja_q(JNIEnv* env, jobject self, jobject textureSource, jint textureCount,
                                 jint) {
    export_guard(env, [&] {
        if (textureCount < 0) throw new IllegalArgumentException("negative texture count");
        toolkit* tk = new toolkit(env, self, textureSource, textureCount);
        try {
            set_toolkit(env, self, tk);
        } catch (...) {
            // Until set_toolkit succeeds nothing else owns tk, so it is deleted here before the
            // exception goes on to export_guard.
            delete tk;
            throw;
        }
        // Assigned last, so a toolkit that could not be attached to its Java object is not made
        // current here.
        toolkit::m_pInstance = tk;
    });
}

JNIEXPORT void JNICALL Java_ja_ma(JNIEnv* env, jobject self, jboolean) {
    export_guard(env, [&] {
        // Works on the toolkit attached to self, while the functions below go through
        // toolkit::instance() and ignore their object.
        toolkit* tk = get_toolkit(env, self);
        delete tk;
        // Clears the handle so that self does not keep a pointer to the deleted toolkit.
        set_toolkit(env, self, nullptr);
    });
}

JNIEXPORT void JNICALL Java_ja_da(JNIEnv* env, jobject) {
    export_guard(env, [&] { toolkit::instance().quit(); });
}

JNIEXPORT void JNICALL Java_ja_n(JNIEnv* env, jobject, jobject pool) {
    export_guard(env, [&] {
        toolkit& tk = toolkit::instance();
        tk.m_pCurrentPool = objconvert::get_memorypool(env, pool);
    });
}

// Needs no export_guard: it reads one counter and makes no call that could throw.
JNIEXPORT jint JNICALL Java_ja_za(JNIEnv*, jobject) { return (jint)allocatedmemory::allocated_size; }

JNIEXPORT jint JNICALL Java_ja_j(JNIEnv*, jobject) { return 0; }

// Does nothing, but the export has to exist: calling a Java native method with nothing to bind to
// raises UnsatisfiedLinkError.
JNIEXPORT void JNICALL Java_ja_N(JNIEnv*, jobject, jint, jint, jint, jint, jint, jint, jint, jint, jint) {}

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
        toolkit::instance();
        // The viewport comes from the rasterizer's own state, not from the toolkit object.
        const Rasterizer_n::Viewport_s* v = Rasterizer_n::GetViewport();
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
        int values[4];
        // values starts uninitialised, so getclipping has to fill all four before they are written
        // out.
        toolkit::instance().getclipping(values);
        write_four(env, out, values);
    });
}

JNIEXPORT void JNICALL Java_ja_AA(JNIEnv* env, jobject, jfloatArray matrix) {
    export_guard(env, [&] {
        toolkit& tk = toolkit::instance();
        // read_matrix returns before set_camera starts, so the setter runs with the Java array no
        // longer pinned.
        tk.set_camera(read_matrix(env, matrix));
    });
}

JNIEXPORT void JNICALL Java_ja_wa(JNIEnv* env, jobject, jfloatArray matrix) {
    export_guard(env, [&] {
        toolkit& tk = toolkit::instance();
        tk.set_projection(read_matrix(env, matrix));
    });
}

JNIEXPORT void JNICALL Java_ja_c(JNIEnv* env, jobject, jint colour, jint distance, jint) {
    // The cast keeps the bits of a colour whose top bit is set: Java's -1 becomes 0xFFFFFFFF. The
    // last argument is ignored.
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
        copied_jintArrayRO::env = env;
        copied_jfloatArrayRO::env = env;
        // At most four lights are required of the arrays: a count of 7 gives n = 4, so 20 ints and
        // 4 floats. A zero or negative count skips the checks.
        int n = count <= 4 ? count : 4;
        if (n > 0) {
            if (!lights || !intensities) throw new NullPointerException();
            s32 nl = env->GetArrayLength(lights), ni = env->GetArrayLength(intensities);
            // Five ints per light. The reported index is the first missing one: two lights with 9
            // ints fail as 9 < 10, and index 9 is named.
            if (nl < 5 * n) throw new ArrayIndexOutOfBoundsException(nl, nl);
            if (ni < n) throw new ArrayIndexOutOfBoundsException(ni, ni);
        }
        // With no lights the arrays are not touched, so Java may pass null for both.
        copied_jintArrayRO l(n > 0 ? lights : nullptr);
        copied_jfloatArrayRO f(n > 0 ? intensities : nullptr);
        // Receives the caller's count, not n, though only the first four lights were checked. The
        // copies last until the lambda ends, so the pointers must not be kept.
        tk.set_pointlights(count, l.elements, f.elements);
    });
}

JNIEXPORT void JNICALL Java_ja_M(JNIEnv* env, jobject, jint level, jint colour, jint range, jint ignored) {
    // The last argument is passed on despite its name.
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
    // Only JNI_TRUE (1) turns depth writes on; a jboolean holding another non-zero value, such as
    // 2, counts as off.
    export_guard(env, [&] { toolkit::instance().set_zwrite(flag == 1); });
}

}  // extern "C"
