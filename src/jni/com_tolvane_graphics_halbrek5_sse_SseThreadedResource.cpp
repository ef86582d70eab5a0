// JNI glue of the thread-resource peer (Java class "a").
#include "peers/a.h"

#include <initializer_list>

#include "jni/matrix.h"
#include "jni/peer.h"
#include "model/model.h"
#include "terrain/ground.h"
#include "toolkit/threadresource.h"
#include "toolkit/toolkit.h"
#include "util/array/copiedjniarray.h"
#include "util/array/jniregion.h"
#include "util/array/pinnedjniarray.h"
#include "util/exception.h"

namespace {
// The thread resource of a draw or pick: refused while a draw with it has called into Java
// (a texture request, or a pool's call for space), whose vertices its scratch holds.
threadresource* free_resource(jlong address) {
    threadresource* tr = peer::at<threadresource>(address);
    tr->drawing.refuse("the thread resource is in use");
    return tr;
}
}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_a_ha(JNIEnv* env, jobject self, jlong, jint, jint first, jint second) {
    export_guard(env, [&] {
        peer::create<threadresource>(env, self, [&] { return new threadresource(toolkit::instance(), first, second); });
    });
}

JNIEXPORT void JNICALL Java_a_R(JNIEnv* env, jobject self, jlong address, jboolean checkThread) {
    export_guard_with_check(env, checkThread != JNI_FALSE, [&] {
        if (address) {
            threadresource* tr = peer::at<threadresource>(address);
            tr->drawing.refuse("the thread resource is in use");
            delete tr;
        }
        peer::unbind<threadresource>(env, self);
    });
}

// Callable from any thread, also while the drawing thread creates and destroys thread
// resources: linking a thread does nothing, so nothing is looked at (not even the live
// registry, which has no lock).
JNIEXPORT void JNICALL Java_a_JA(JNIEnv*, jobject, jlong) {}

// Callable from any thread: does nothing, as Java_a_JA.
JNIEXPORT void JNICALL Java_a_UA(JNIEnv*, jobject, jlong) {}

JNIEXPORT void JNICALL Java_a_K(JNIEnv* env, jobject, jlong address, jint, jint x1, jint y1, jint x2, jint y2,
                                jint colour, jint width, jint type) {
    export_guard(env, [&] {
        toolkit& tk = toolkit::instance();
        tk.line_thick(*free_resource(address), x1, y1, x2, y2, (u32)colour, width, (u32)type);
    });
}

JNIEXPORT void JNICALL Java_a_ra(JNIEnv* env, jobject, jlong, jfloat x1, jfloat y1, jfloat x2, jfloat y2,
                                 jfloat x3, jfloat y3, jint colour1, jint colour2, jint colour3) {
    // Nothing here throws; the guard gives the floating-point mode and the thread check.
    export_guard(env, [&] { toolkit::triangle_2d(x1, y1, x2, y2, x3, y3, (u32)colour1, (u32)colour2, (u32)colour3); });
}

// Particles. The arrays are held copied, not pinned: a missing texture calls into Java
// ("SA") during the draw.
JNIEXPORT void JNICALL Java_a_b(JNIEnv* env, jobject, jlong address, jint, jintArray positions, jintArray colours,
                                jintArray sizes, jshortArray textures, jint count) {
    export_guard(env, [&] {
        threadresource* tr = free_resource(address);
        if (!tr->live_toolkit()) throw new IllegalStateException("no toolkit");
        if (count <= 0) return;
        jniregion::require_length(env, positions, 3 * (s64)count);
        jniregion::require_length(env, colours, count);
        jniregion::require_length(env, sizes, count);
        jniregion::require_length(env, textures, count);
        copied_jintArrayRO p(positions), c(colours), s(sizes);
        copied_jshortArrayRO t(textures);
        inuse_c::hold_c inuse(tr->drawing);
        tr->render_particles(p.elements, c.elements, s.elements, t.elements, count);
    });
}

// One tile of a ground into the current render target.
JNIEXPORT void JNICALL Java_a_v(JNIEnv* env, jobject, jlong address, jlong groundAddress, jint x, jint z) {
    export_guard(env, [&] {
        threadresource* tr = free_resource(address);
        if (!tr->live_toolkit()) throw new IllegalStateException("no toolkit");
        inuse_c::hold_c inuse(tr->drawing);
        peer::at<ground>(groundAddress)->rendertile(*tr, x, z);
    });
}

// The map view of a rectangle of tiles.
JNIEXPORT void JNICALL Java_a_i(JNIEnv* env, jobject, jlong address, jlong groundAddress, jint sx, jint sy,
                                jint step, jint x0, jint z0, jint x1, jint z1, jobjectArray rows) {
    export_guard(env, [&] {
        threadresource* tr = free_resource(address);
        if (!tr->live_toolkit()) throw new IllegalStateException("no toolkit");
        peer::at<ground>(groundAddress)->renderplan(env, *tr, sx, sy, step, x0, z0, x1, z1, rows);
    });
}

// One model with its world matrix into the current render target; rect (null: none)
// receives the model's screen extent when it is drawn. The matrix is read before anything
// else; the extent is copied back also when the draw raises.
JNIEXPORT void JNICALL Java_a_wa(JNIEnv* env, jobject, jlong address, jlong modelAddress, jfloatArray matrix,
                                 jintArray rect, jint) {
    export_guard(env, [&] {
        threadresource* tr = free_resource(address);
        if (!tr->live_toolkit()) throw new IllegalStateException("no toolkit");
        model& m = peer::usable(*peer::at<model>(modelAddress));
        const Matrix_c world = glue::read_matrix(matrix);
        if (rect) jniregion::require_length(env, rect, 6);
        copied_jintArrayRW extent(rect);
        inuse_c::hold_c inuse(tr->drawing);
        m.render(*tr, world, extent.elements);
    });
}

// Picking, particle points and light sharing: queries and changes of models between draws.
// The addresses come from Java: 0 raises NullPointerException, one that names no live object
// IllegalArgumentException.

// 1 when screen point (x, y) falls on the model drawn with the matrix, else 0; the
// bounds-only flag counts only when it is 1. The matrix is copied before anything is read.
JNIEXPORT jint JNICALL Java_a_ya(JNIEnv* env, jobject, jlong address, jlong modelAddress, jint x, jint y,
                                 jfloatArray matrix, jboolean boundsOnly) {
    jint hit = 0;
    export_guard(env, [&] {
        threadresource* tr = free_resource(address);
        if (!tr->live_toolkit()) throw new IllegalStateException("no toolkit");
        model& m = peer::usable(*peer::at<model>(modelAddress));
        const Matrix_c world = glue::read_matrix(matrix);
        hit = m.pixelat(*tr, x, y, world, boundsOnly == 1);
    });
    return hit;
}

// The particle points of the model through the matrix into out, from index 0. The matrix
// is copied first, so only out stays pinned while the points are written.
JNIEXPORT void JNICALL Java_a_J(JNIEnv* env, jobject, jlong address, jlong modelAddress, jintArray out,
                                jfloatArray matrix) {
    export_guard(env, [&] {
        threadresource* tr = peer::at<threadresource>(address);
        model& m = peer::usable(*peer::at<model>(modelAddress));
        const Matrix_c world = glue::read_matrix(matrix);
        pinned_jintArrayRW points(out);
        m.getpslocations(*tr, points, world, 0);
    });
}

// Shares vertex normals between the two models where they coincide, the other's positions
// compared with the model's shifted by (dx, dy, dz).
JNIEXPORT void JNICALL Java_a_P(JNIEnv* env, jobject, jlong address, jlong modelAddress, jlong otherAddress,
                                jint dx, jint dy, jint dz, jboolean flag) {
    export_guard(env, [&] {
        // Every address of 0 first, in argument order; then those that name nothing live.
        for (jlong a : {address, modelAddress, otherAddress})
            if (!a) throw new NullPointerException();
        threadresource* tr = peer::at<threadresource>(address);
        model* m = peer::at<model>(modelAddress);
        model* other = peer::at<model>(otherAddress);
        peer::usable(*m);
        peer::usable(*other);
        // Sharing replaces both models' normals: neither may be held by an operation that
        // called Java.
        m->check_not_in_use();
        other->check_not_in_use();
        m->sharelight(*tr, *other, dx, dy, dz, flag == 1);
    });
}

}  // extern "C"
