// JNI glue of the ground peer (Java class "i"), and the height queries for native callers.
#include "jni/com_tolvane_graphics_halbrek5_sse_SseGround.h"
#include "peers/i.h"

#include <cstring>

#include "core/objconvert.h"
#include "jni/peer.h"
#include "jni/shadow_peer.h"
#include "util/array/copiedjniarray.h"
#include "util/array/pinnedjniarray.h"
#include "util/array/simplearray.h"
#include "util/exception.h"

namespace {
// Rows 0..rows-1 of a Java int[][], the first cols values of each, laid one after another.
void flatten(JNIEnv* env, jobjectArray grid, s32 rows, s32 cols, int* out) {
    // The outer length is checked once, before the first row is fetched.
    jniregion::require_length(env, grid, rows);
    for (s32 r = 0; r < rows; ++r) {
        // Each row's local reference is deleted at the end of its round, so a grid of many rows
        // does not pile up references. A null row raises.
        objconvert::array_element row(env, grid, r);
        copied_jintArrayRO values(static_cast<jintArray>(row.get()));
        // Has to come before the memcpy, which reads cols ints whatever the row's real length.
        values.require(cols);
        // With cols = 5, row 2 starts at out + 10. The s64 keeps the product from overflowing: row
        // 50000 of 50000 columns starts at 2500000000, beyond a 32-bit int.
        std::memcpy(out + (s64)r * cols, values.elements, (size_t)cols * sizeof(int));
    }
}
}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_i_G(JNIEnv* env, jobject self, jobject, jobject memorypool, jint width, jint length,
                                jobjectArray heights, jobjectArray lightheights, jint tilesize, jint ignored,
                                jint flags) {
    export_guard(env, [&] {
        peer::create<ground>(env, self, [&] {
            memorymanager& pool = peer::find<memorymanager>(env, memorypool);  // 0: released or destroyed
            // The sizes are checked before anything is computed or allocated from them.
            ground::checked_tiles(width, length, tilesize);
            // Heights belong to tile corners, one more than the tiles each way. For 4 x 3 tiles
            // flatten writes 5 * 4 = 20 ints, so corners must be no less than that.
            const u32 corners = (u32)ground::corner_count(width, length);
            simplearray<int> flat(corners), flatlight(corners);
            flatten(env, heights, width + 1, length + 1, flat.data);
            flatten(env, lightheights, width + 1, length + 1, flatlight.data);
            // flat and flatlight are locals of this lambda, so the ground must not keep pointers
            // to them after its constructor.
            return new ground(&pool, width, length, flat.data, flatlight.data, tilesize, (u32)ignored, (u32)flags);
        });
    });
}

JNIEXPORT void JNICALL Java_i_SA(JNIEnv* env, jobject self) {
    export_guard(env, [&] { peer::find<ground>(env, self).finish(); });
}

JNIEXPORT void JNICALL Java_i_ma(JNIEnv* env, jobject self, jboolean checkThread) {
    export_guard_with_check(env, checkThread != JNI_FALSE, [&] {
        // Goes through ground::destroy, not a plain delete as the canvas does, and passes null
        // when the peer has no ground bound.
        ground::destroy(peer::find_or_null<ground>(env, self));
        peer::unbind<ground>(env, self);
    });
}

JNIEXPORT void JNICALL Java_i_ya(JNIEnv* env, jobject self, jint x, jint z, jintArray vx, jintArray vy, jintArray vz,
                                 jintArray wd, jintArray colour, jintArray plancolour, jintArray texture,
                                 jintArray scale, jint tileColour, jint wdEnable, jint, jboolean caster) {
    export_guard(env, [&] {
        ground& g = peer::find<ground>(env, self);
        // These copies own the values that the views in a refer to, so they must live until
        // add_tile_blended has returned.
        copied_jintArrayRO avx(vx), avy(vy), avz(vz), awd(wd), acolour(colour), aplan(plancolour),
            atexture(texture), ascale(scale);
        tile_arrays a;
        a.vx = avx.view();
        a.vy = avy.view();
        a.vz = avz.view();
        a.wd = awd.view();
        a.colour = acolour.view();
        a.plancolour = aplan.view();
        a.texture = atexture.view();
        a.scale = ascale.view();
        // wdEnable goes before tileColour here, the reverse of the Java order. Both are u32, so a
        // swap would compile unnoticed.
        g.add_tile_blended(x, z, a, (u32)wdEnable, (u32)tileColour, caster != JNI_FALSE);
    });
}

JNIEXPORT void JNICALL Java_i_LA(JNIEnv* env, jobject self, jint x, jint z, jint value) {
    export_guard(env, [&] { peer::find<ground>(env, self).add_soft_shadow(x, z, value); });
}

JNIEXPORT jobject JNICALL Java_i_w(JNIEnv* env, jobject self, jint x, jint z, jobject shadowPeer) {
    // Declared outside the guard because the lambda returns nothing. It stays null when getshadow
    // gives null or something throws.
    jobject result = nullptr;
    export_guard(env, [&] {
        ground& g = peer::find<ground>(env, self);
        // reuse is null when Java passes no peer or one with no shadow bound. It goes both to
        // getshadow and to shadow_peer_for, which also gets the old peer.
        shadow* reuse = shadowPeer ? peer::find_or_null<shadow>(env, shadowPeer) : nullptr;
        shadow* m = g.getshadow(x, z, reuse);
        if (m) result = peer::shadow_peer_for(env, m, reuse, shadowPeer);
    });
    return result;
}

JNIEXPORT void JNICALL Java_i_UA(JNIEnv* env, jobject self, jobject shadowPeer, jint x, jint y, jint z, jint unused,
                                 jboolean flag) {
    export_guard(env, [&] {
        ground& g = peer::find<ground>(env, self);
        // The ground is looked up first, so a bad ground peer is still reported; after that, a
        // null shadow peer or a ground without a shadow map makes the call do nothing.
        if (!shadowPeer || !g.shadowmap) return;
        g.addshadow(peer::find_or_null<shadow>(env, shadowPeer), x, y, z, unused, flag != JNI_FALSE);
    });
}

JNIEXPORT void JNICALL Java_i_NA(JNIEnv* env, jobject self, jobject shadowPeer, jint x, jint y, jint z, jint unused,
                                 jboolean flag) {
    export_guard(env, [&] {
        ground& g = peer::find<ground>(env, self);
        // The same test as in the adding call, so an add that was skipped for want of a shadow map
        // is skipped on removal too.
        if (!shadowPeer || !g.shadowmap) return;
        g.delshadow(peer::find_or_null<shadow>(env, shadowPeer), x, y, z, unused, flag != JNI_FALSE);
    });
}

JNIEXPORT void JNICALL Java_i_A(JNIEnv* env, jobject self, jint key, jint x, jint y, jint z, jint radius,
                                jint colour, jintArray mask) {
    export_guard(env, [&] {
        ground& g = peer::find<ground>(env, self);
        // The copy lasts until the lambda ends, so m.elements is valid just for this call.
        copied_jintArrayRO m(mask);
        g.add_pointlight(key, x, y, z, radius, (u32)colour, m.elements, m.length());
    });
}

JNIEXPORT void JNICALL Java_i_d(JNIEnv* env, jobject self, jint key) {
    // The key is the one given to add_pointlight; no position is needed to remove a light.
    export_guard(env, [&] { peer::find<ground>(env, self).del_pointlight(key); });
}

JNIEXPORT void JNICALL Java_i_t(JNIEnv* env, jobject self, jfloatArray intensities) {
    export_guard(env, [&] {
        ground& g = peer::find<ground>(env, self);
        // Pinned, not copied as elsewhere in this glue; the pointer must not be used once values
        // goes out of scope.
        pinned_jfloatArrayRO values(intensities);
        g.update_pointlights(values.elements, values.length);
    });
}

}  // extern "C"

JNIEXPORT jint JNICALL SSEGROUND_GETH(JNIEnv* env, jobject groundPeer, jint x, jint z) {
    jint r = 0;
    // r is set after geth returns, so a throw leaves it 0. A caller can tell that from a real
    // height of 0 just by the pending Java exception.
    export_guard(env, [&] { r = peer::find<ground>(env, groundPeer).geth(x, z); });
    return r;
}

// Has the same signature as SSEGROUND_GETH but takes world and not grid coordinates, so calling
// the wrong one compiles and gives another point's height.
JNIEXPORT jint JNICALL SSEGROUND_GETAVH(JNIEnv* env, jobject groundPeer, jint x, jint z) {
    jint r = 0;
    export_guard(env, [&] { r = peer::find<ground>(env, groundPeer).getavh(x, z); });
    return r;
}
