#pragma once
// The glue kit: how an export finds the native object of a peer and how a create export
// binds a new one. Every glue file goes through these; objconvert below only reads and
// writes "nativeid".
#include <jni.h>

#include <memory>
#include <type_traits>

#include "canvas/canvas.h"
#include "core/objconvert.h"
#include "model/model.h"
#include "sprite/Sprite.h"
#include "sprite/font_alpha.h"
#include "sprite/font_mono.h"
#include "sprite/font_paletted.h"
#include "terrain/ground.h"
#include "terrain/shadow.h"
#include "toolkit/DepthBuffer.h"
#include "toolkit/clippingmask.h"
#include "toolkit/memorypool.h"
#include "util/memorymanager/memorymanager.h"
#include "toolkit/threadresource.h"
#include "toolkit/toolkit.h"
#include "util/exception.h"

namespace peer {

// Per native class: its "nativeid" accessors and what a found address must be. `live` turns
// the address held by a peer into the object, raising IllegalArgumentException where the
// class keeps a registry of live objects and the address names none; `at` does the same for
// an address that Java hands back in a long (0 raises NullPointerException).
template <class T> struct binding;

// A class that keeps a registry of its live objects (Registry::is_live): an address that
// names none raises IllegalArgumentException with the message.
template <class T, class Registry = T>
T* registered(T* p, const char* notLive) {
    if (p && !Registry::is_live(p)) throw new IllegalArgumentException(notLive);
    return p;
}

#define VANTREL_BINDING(T, name)                                                             \
    static T* get(JNIEnv* env, jobject obj) { return objconvert::get_##name(env, obj); }     \
    static void set(JNIEnv* env, jobject obj, T* p) { objconvert::set_##name(env, obj, p); } \
    static jfieldID field() { return objconvert::name##_nativeid.load(std::memory_order_acquire); }

template <> struct binding<toolkit> {
    VANTREL_BINDING(toolkit, toolkit)
    static toolkit* live(toolkit* p) { return registered(p, "not a toolkit"); }
    static toolkit* at(jlong address) {
        toolkit* tk = objconvert::from_jlong<toolkit>(address);
        if (!tk) throw new NullPointerException();
        if (!toolkit::is_live(tk)) throw new IllegalStateException("toolkit destroyed");
        return tk;
    }
};
template <> struct binding<memorymanager> {
    VANTREL_BINDING(memorymanager, memorypool)
    static memorymanager* live(memorymanager* p) {
        return registered<memorymanager, memorypool>(p, "not a memory pool");
    }
};
template <> struct binding<canvas> {
    VANTREL_BINDING(canvas, canvas)
    static canvas* live(canvas* p) { return registered(p, "not a canvas"); }
};
template <> struct binding<Sprite_c> {
    VANTREL_BINDING(Sprite_c, sprite)
    static Sprite_c* at(jlong address) { return Sprite_c::from_address(address); }
};
template <> struct binding<DepthBuffer_c> {
    VANTREL_BINDING(DepthBuffer_c, depthbuffer)
    static DepthBuffer_c* at(jlong address) { return DepthBuffer_c::from_address(address); }
};
template <> struct binding<threadresource> {
    VANTREL_BINDING(threadresource, threadresource)
    static threadresource* at(jlong address) { return threadresource::from_address(address); }
};
template <> struct binding<clippingmask> {
    VANTREL_BINDING(clippingmask, clippingmask)
    static clippingmask* live(clippingmask* p) { return registered(p, "not a clipping mask"); }
    static clippingmask* at(jlong address) { return clippingmask::from_address(address); }
};
template <> struct binding<ground> {
    VANTREL_BINDING(ground, ground)
    static ground* live(ground* p) { return registered(p, "not a ground"); }
    static ground* at(jlong address) { return ground::from_address(address); }
};
template <> struct binding<model> {
    VANTREL_BINDING(model, model)
    static model* live(model* p) { return registered(p, "not a model"); }
    static model* at(jlong address) { return model::from_address(address); }
};
template <> struct binding<shadow> {
    VANTREL_BINDING(shadow, shadow)
    static shadow* live(shadow* p) { return registered(p, "not a shadow"); }
};
// A font peer holds the font's glyph store; null raises NullPointerException, a store of
// another kind or none IllegalArgumentException.
template <class Font> struct font_binding {
    static Font* live(Font* p) { return p ? static_cast<Font*>(glyphstore::find(p, Font::kind)) : nullptr; }
};
template <> struct binding<font_mono> : font_binding<font_mono> { VANTREL_BINDING(font_mono, font_mono) };
template <> struct binding<font_paletted> : font_binding<font_paletted> {
    VANTREL_BINDING(font_paletted, font_paletted)
};
template <> struct binding<font_alpha> : font_binding<font_alpha> { VANTREL_BINDING(font_alpha, font_alpha) };
#undef VANTREL_BINDING

// The object of a peer argument, or null when it holds none; a null peer raises
// NullPointerException, an object of another class ClassCastException.
template <class T>
T* find_or_null(JNIEnv* env, jobject obj) {
    return binding<T>::live(binding<T>::get(env, obj));
}

// The object of a peer argument; a peer that holds none (destroyed, released, never
// created) raises NullPointerException.
template <class T>
T& find(JNIEnv* env, jobject obj) {
    T* p = find_or_null<T>(env, obj);
    if (!p) throw new NullPointerException();
    return *p;
}

// The object of the export's own receiver, as find. The receiver is of the peer's class, so
// once the field id is known the field is read without the class test.
template <class T>
T& self(JNIEnv* env, jobject obj) {
    const jfieldID field = binding<T>::field();
    if (!field) return find<T>(env, obj);
    T* p = binding<T>::live(objconvert::from_jlong<T>(env->GetLongField(obj, field)));
    if (!p) throw new NullPointerException();
    return *p;
}

// The live object at a native address that Java hands back in a long; never null.
template <class T>
T* at(jlong address) {
    return binding<T>::at(address);
}

// As at, where an address of 0 means none.
template <class T>
T* at_or_null(jlong address) {
    return address ? binding<T>::at(address) : nullptr;
}

// The model of an export that works on it. A copy's cache holds arrays sized for the copies,
// not for its own counts, so it is refused before anything of it is read; only the destroy and
// a copy's dst and cache take a model as it is.
inline model& usable(model& m) {
    m.check_not_cache();
    return m;
}

// A peer that already holds a native object keeps it (IllegalStateException), so that
// nothing is orphaned.
template <class T>
void require_unbound(JNIEnv* env, jobject obj) {
    if (binding<T>::get(env, obj)) throw new IllegalStateException("the peer already holds a native object");
}

// Binds p to a peer that holds nothing; p stays the caller's when this raises.
template <class T>
void bind(JNIEnv* env, jobject obj, T* p) {
    require_unbound<T>(env, obj);
    binding<T>::set(env, obj, p);
}

// Stores 0 in the peer's "nativeid".
template <class T>
void unbind(JNIEnv* env, jobject obj) {
    binding<T>::set(env, obj, nullptr);
}

// The create export's one shape: refuse a bound peer, make the object (make returns a new
// T or a new object of a class derived from T, freed as what it is), and bind it only once
// complete. Making may call Java (a pool's "h"), which may bind the peer meanwhile, so the
// peer is checked again before binding. Any failure frees what was made and leaves
// "nativeid" as it was.
template <class T, class Make>
auto& create(JNIEnv* env, jobject obj, Make make) {
    require_unbound<T>(env, obj);
    std::unique_ptr<std::remove_pointer_t<decltype(make())>> p(make());
    bind<T>(env, obj, p.get());
    return *p.release();
}

}  // namespace peer
