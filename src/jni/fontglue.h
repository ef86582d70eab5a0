#pragma once
// What the glue files of the three font peers share: finding the bound font and a mask
// peer's mask, and binding a new font. Each export stays a few lines in its own file.
#include <jni.h>

#include <memory>

#include "core/objconvert.h"
#include "sprite/glyphstore.h"
#include "toolkit/clippingmask.h"
#include "util/array/copiedjniarray.h"
#include "util/exception.h"

namespace fontglue {

template <class Font>
using Getter = Font* (*)(JNIEnv*, jobject);
template <class Font>
using Setter = void (*)(JNIEnv*, jobject, Font*);

// The font bound to the peer: none raises NullPointerException, an address that is not a
// live font of this kind IllegalArgumentException. The receiver of a peer's own method is of
// the peer's class, so once the getter has cached the field it is read without the class test.
template <class Font>
const Font& bound(JNIEnv* env, jobject self, Getter<Font> get, const jfieldID& field) {
    void* p = field ? objconvert::from_jlong<void>(env->GetLongField(self, field)) : get(env, self);
    return *static_cast<const Font*>(glyphstore::find(p, Font::kind));
}

// The mask of a mask peer for the masked draws: a null peer raises NullPointerException, an
// unbound one gives null (the placed draw), a stale address IllegalArgumentException.
inline const clippingmask* mask_of(JNIEnv* env, jobject peer) { return clippingmask::of_peer(env, peer); }

// A new font in the pool of the pool peer, filled by load and bound to the peer only once
// complete; any failure frees it and leaves "nativeid" as it was.
template <class Font, class Load>
void create(JNIEnv* env, jobject self, jobject poolPeer, Getter<Font> get, Setter<Font> set, Load load) {
    objconvert::require_unbound(env, self, get);
    memorymanager* pool = objconvert::get_memorypool(env, poolPeer);
    if (!pool) throw new NullPointerException();  // a released or destroyed pool
    std::unique_ptr<Font> font(new Font(pool));
    load(*font);
    // Java may have bound the peer from the pool's callback meanwhile.
    objconvert::require_unbound(env, self, get);
    set(env, self, font.get());
    font.release();
}

// Destroys the bound font, if any, and stores 0.
template <class Font>
void destroy(JNIEnv* env, jobject self, Getter<Font> get, Setter<Font> set) {
    if (Font* font = get(env, self)) delete static_cast<Font*>(glyphstore::find(font, Font::kind));
    set(env, self, nullptr);
}

}  // namespace fontglue
