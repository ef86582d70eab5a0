// The function mask, which only ever loses bits, and copies that share every array the
// copy's mask keeps fixed and own the others, taken from a cache model so that repeated
// copies through one cache allocate nothing.
#include <cstring>
#include <initializer_list>

#include "model/model.h"
#include "toolkit/toolkit.h"
#include "util/array/simplearray.h"
#include "util/exception.h"
#include "util/memorymanager/memorymanager.h"

namespace {

// The arrays that a copy owns, by the bits of its mask that may change them.
enum : u32 {
    OWN_POSITIONS = 0x37,     // FM_MODIFY_X, _Y, _Z, FM_MIRROR_Z, FM_ANIMATE_VERTICES
    OWN_HSL = 0x84080,        // FM_ANIMATE_COLOURS, FM_RECOL, FM_TINT
    RELIGHT = 0x97218,        // the copy's lit colours are left empty: it is lit when drawn
    OWN_LIT = 0x80,           // FM_ANIMATE_COLOURS, when no relighting bit is set
    OWN_TRANSPARENCY = 0x100, // FM_ANIMATE_TRANSPARENCY
    OWN_NORMALS = 0x218,      // FM_MODIFY_NORMALS, FM_MIRROR_Z, FM_ANIMATE_NORMALS
    OWN_TEXTURES = 0x8000,    // FM_RETEX
    OWN_TYPES = 0x10000,      // FM_SHARELIGHT
    OWN_BBPROPS = 0xc580,     // FM_ANIMATE_COLOURS, _TRANSPARENCY, _BILLBOARDS, FM_RECOL, FM_RETEX
};

void require_subset(u32 current, u32 mask) {
    if ((current & mask) != mask) throw new IllegalArgumentException("Can't re-enable previously disabled functions");
}

// The cache model of one copy. Its arrays serve the copy only when it was a cache before
// (warm): a model's own arrays are its own, or shared with other models, the source among
// them. Once it lends one it is a cache (model::iscache).
struct lender_s {
    model& cache;
    const bool warm;
};

// A model's first lending makes it a cache. It lets go of its own arrays of the kinds that
// copies take from a cache, so that a later copy through it never takes one of them (shared
// with other models, perhaps) for a lent one; and of its pool: what it lends lies in the
// pools of the copies' sources, while its own pool may be released or destroyed as the cache
// lives on.
void become_cache(model& m) {
    m.iscache = true;
    m.pool = nullptr;
    for (sharedarray<Vector4_s>* a : {&m.vpos, &m.vnormal, &m.fnormal}) *a = sharedarray<Vector4_s>();
    for (sharedarray<unsigned short>* a : {&m.fhsl, &m.ftex}) *a = sharedarray<unsigned short>();
    for (sharedarray<unsigned char>* a : {&m.ftrans, &m.ftype}) *a = sharedarray<unsigned char>();
    m.frgb = sharedarray<argb>();
    m.bbprops = sharedarray<billboard_properties>();
}

// The cache's array of a field when it can serve a copy of n elements: a warm cache's, in
// the source's pool (a block of another pool would outlive or die with the wrong pool), that
// holds at least n and is not the source's own block. Otherwise a new array of `allocate`
// elements in the pool becomes the cache's. Element pointers are valid until the next
// allocation.
template <class T>
T* cached(sharedarray<T>& cache, lender_s& lender, memorymanager* pool, u32 n, u32 allocate,
          const T* source = nullptr) {
    if (!lender.warm || cache.pool != pool || !cache.elements() || (u32)cache.count() < n ||
        cache.elements() == source) {
        sharedarray<T> fresh(pool, allocate);
        // A cache from its first lending on, once the array is had: a model that could lend
        // nothing keeps its arrays and stays the model it was.
        if (!lender.cache.iscache) become_cache(lender.cache);
        cache = fresh;
    }
    return cache.elements();
}

// The absent array of a kind.
template <class T>
const sharedarray<T>& none() {
    static const sharedarray<T> absent;
    return absent;
}

// The source's first n elements into the cache's array, which holds them.
template <class T>
void copy_elements(sharedarray<T>& cache, const sharedarray<T>& source, u32 n) {
    std::memcpy(static_cast<void*>(cache.elements()), source.elements(), (size_t)n * sizeof(T));
}

}  // namespace

int model::mask_demand(u32 mask, memorymanager::demand_s* out) const {
    int n = 0;
    if (!pool || (functionmask & mask) != mask || !(functionmask & FM_SHARELIGHT) || (mask & FM_SHARELIGHT))
        return n;
    // As light() allocates: the normals when there are none, then the lit colours.
    if (vnormal.isnull()) n += normals_demand(out);
    if (frgb.isnull()) out[n++] = {(u32)fcount * (u32)sizeof(argb), sharedarray_alignment<argb>::value};
    return n;
}

void model::updatefunctionmask(u32 mask) {
    require_subset(functionmask, mask);
    if ((functionmask & FM_SHARELIGHT) && !(mask & FM_SHARELIGHT)) {
        check_pool();
        // Faces that only shared light were hidden; without it they are drawn, smooth. Hidden
        // again should the lighting fail (it leaves the model unlit then), so that a refused
        // call changes nothing.
        unsigned char* type = ftype.elements();
        s32 hidden = 0;
        for (s32 i = 0; type && i < fcount; ++i) hidden += type[i] == FT_HIDDEN;
        simplearray<u16> shown((u32)hidden);
        for (s32 i = 0, k = 0; k < hidden; ++i)
            if (type[i] == FT_HIDDEN) {
                type[i] = FT_SMOOTH;
                shown[k++] = (u16)i;
            }
        try {
            // Under the old mask, which keeps the HSL colours.
            light(true);
        } catch (...) {
            type = ftype.elements();
            for (s32 k = 0; k < hidden; ++k) type[shown[k]] = FT_HIDDEN;
            throw;
        }
    }
    functionmask = mask;
}

void model::copy(model& dst, model& cache, u32 mask, bool reserve, bool prelight) {
    require_subset(functionmask, mask);
    if (&dst == this || &cache == this || &dst == &cache)
        throw new IllegalArgumentException("a copy needs three different models");
    // A cache has no pool either, but is refused as what it is.
    check_not_cache();
    // The empty model has no pool to copy into.
    if (!pool) throw new IllegalStateException("the model has no pool");
    check_pool_alive();
    // dst and cache may be empty models or caches, but not models of a pool that has gone:
    // the holds below would enter it.
    dst.check_pool_alive();
    cache.check_pool_alive();
    check_not_in_use();
    dst.check_not_in_use();
    cache.check_not_in_use();
    // From here on the copy writes the source's lighting and the cache's arrays.
    count_array_write();
    // Allocations may call Java, which must leave all three alone meanwhile.
    hold_c holdSource(*this), holdDst(dst), holdCache(cache);
    memorymanager::monitor_c monitor(pool);

    const bool ownPositions = (mask & OWN_POSITIONS) != 0;
    const bool ownHsl = (mask & OWN_HSL) != 0;
    const bool relight = (mask & RELIGHT) != 0;
    const bool ownLit = !relight && (mask & OWN_LIT) != 0;
    const bool ownTransparency = (mask & OWN_TRANSPARENCY) != 0;
    const bool ownNormals = (mask & OWN_NORMALS) != 0;
    const bool ownTextures = (mask & OWN_TEXTURES) != 0;
    const bool ownTypes = (mask & OWN_TYPES) != 0;
    const bool ownBbprops = (mask & OWN_BBPROPS) != 0;

    // First everything that may allocate, and so fail or call Java: the source's lighting
    // and normals, and the cache's owned arrays; then the source's elements into them. dst is
    // not touched until all of it is done, so a failure leaves dst as it was, never with
    // counts that its arrays do not hold.
    // Lighting may let go of the HSL colours of a source whose mask needs them no more;
    // the copy shares them as they were before.
    const bool lightFirst = !relight && prelight && frgb.isnull();
    sharedarray<unsigned short> unlitHsl;
    if (lightFirst) unlitHsl = fhsl;
    const sharedarray<unsigned short>& hsl = lightFirst ? unlitHsl : fhsl;
    // What the source's lighting and normals replace, given back should a later step fail:
    // a refused copy leaves the source as it was. Only what this copy makes is held: a handle
    // costs two owner-list changes, and a warm copy makes none.
    const bool makesNormals = vnormal.isnull() && (lightFirst || ownNormals || prelight);
    sharedarray<Vector4_s> wasFaceNormals;
    if (makesNormals) wasFaceNormals = fnormal;
    try {
        if (lightFirst) light(false);
        if (vnormal.isnull() && (ownNormals || prelight)) calculatenormals();
        const u64 lit = toolkit::java_calls();
        // From its first lending on the cache's arrays fit the copies, not its own counts: it is
        // refused as a model from then on (check_not_cache), until it is a copy's destination.
        lender_s lender{cache, cache.iscache};
        // The cache's arrays, before the first element is copied: every call into Java comes
        // first.
        const u32 boards = (u32)bbprops.count();
        if (ownPositions) cached(cache.vpos, lender, pool, (u32)vcount, (u32)vcount, vpos.elements());
        if (ownHsl && !hsl.isnull()) cached(cache.fhsl, lender, pool, fcount, fcount, hsl.elements());
        if (ownLit && !frgb.isnull()) cached(cache.frgb, lender, pool, fcount, fcount, frgb.elements());
        if (ownTransparency) cached(cache.ftrans, lender, pool, fcount, fcount, ftrans.elements());
        if (ownNormals) {
            if (!vnormal.isnull()) cached(cache.vnormal, lender, pool, (u32)vused, (u32)vused, vnormal.elements());
            if (!fnormal.isnull()) cached(cache.fnormal, lender, pool, fcount, fcount, fnormal.elements());
        }
        if (ownTextures && !ftex.isnull()) cached(cache.ftex, lender, pool, ftexcount, ftexcount, ftex.elements());
        if (ownTypes && !ftype.isnull())
            cached(cache.ftype, lender, pool, fcount, reserve ? fcount + 100u : fcount, ftype.elements());
        if (ownBbprops) cached(cache.bbprops, lender, pool, boards, boards, bbprops.elements());
        // Java may have recoloured a model that shares the source's HSL colours, or changed a
        // texture's description, since they were lit, and the copy takes the colours as they
        // stand: the lit colours made here are made again, in their own array, which asks
        // Java for nothing.
        if (lightFirst && toolkit::java_calls() != lit) {
            if (fhsl.isnull()) fhsl = unlitHsl;
            light(false);
        }

        // No call into Java from here on: element pointers hold.
        if (ownPositions && !vpos.isnull()) copy_elements(cache.vpos, vpos, (u32)vcount);
        if (ownHsl && !hsl.isnull()) copy_elements(cache.fhsl, hsl, fcount);
        if (ownLit && !frgb.isnull()) copy_elements(cache.frgb, frgb, fcount);
        if (ownTransparency) {
            if (ftrans.isnull())
                std::memset(cache.ftrans.elements(), 0, fcount);
            else
                copy_elements(cache.ftrans, ftrans, fcount);
        }
        if (ownNormals) {
            if (!vnormal.isnull()) copy_elements(cache.vnormal, vnormal, (u32)vused);
            if (!fnormal.isnull()) copy_elements(cache.fnormal, fnormal, fcount);
        }
        if (ownTextures && !ftex.isnull()) copy_elements(cache.ftex, ftex, ftexcount);
        if (ownTypes && !ftype.isnull()) copy_elements(cache.ftype, ftype, fcount);
        if (ownBbprops) {
            billboard_properties* to = cache.bbprops.elements();
            const billboard_properties* from = bbprops.elements();
            for (u32 i = 0; i < boards; ++i) to[i].copy(from[i]);
        }
    } catch (...) {
        if (lightFirst) {
            frgb = sharedarray<argb>();
            fhsl = unlitHsl;
        }
        if (makesNormals) {
            vnormal = sharedarray<Vector4_s>();
            fnormal = wasFaceNormals;
        }
        throw;
    }

    // Then dst, which nothing below can fail or call Java.
    dst.boundsvalid = boundsvalid;
    if (boundsvalid) {
        dst.cylinderradius = cylinderradius;
        dst.sphereradius = sphereradius;
        dst.miny = miny;
        dst.maxy = maxy;
        dst.minx = minx;
        dst.maxx = maxx;
        dst.minz = minz;
        dst.maxz = maxz;
    }
    dst.ambient = ambient;
    dst.contrast = contrast;
    dst.vcount = vcount;
    dst.vused = vused;
    dst.fcount = fcount;
    dst.ftexcount = ftexcount;

    // Every branch names an array, none a new handle: a handle made only to be assigned
    // would join and leave a block's owner list for nothing.
    dst.vpos = !ownPositions ? vpos : vpos.isnull() ? none<Vector4_s>() : cache.vpos;
    dst.fhsl = !ownHsl ? hsl : hsl.isnull() ? none<unsigned short>() : cache.fhsl;
    dst.frgb = relight ? none<argb>() : !ownLit ? frgb : frgb.isnull() ? none<argb>() : cache.frgb;
    dst.ftrans = ownTransparency ? cache.ftrans : ftrans;
    dst.hastransparency = hastransparency;
    dst.uvanimated = uvanimated;
    dst.vnormal = !ownNormals ? vnormal : vnormal.isnull() ? none<Vector4_s>() : cache.vnormal;
    dst.fnormal = !ownNormals ? fnormal : fnormal.isnull() ? none<Vector4_s>() : cache.fnormal;
    dst.ftex = !ownTextures ? ftex : ftex.isnull() ? none<unsigned short>() : cache.ftex;
    dst.fuva = fuva;
    dst.fuvb = fuvb;
    dst.fuvc = fuvc;
    dst.ftype = !ownTypes ? ftype : ftype.isnull() ? none<unsigned char>() : cache.ftype;
    dst.bbprops = ownBbprops ? cache.bbprops : bbprops;

    dst.billboards = billboards;
    dst.plist.map = plist.map;
    dst.plist.items = plist.items;
    dst.flist.map = flist.map;
    dst.flist.items = flist.items;
    dst.bblist.map = bblist.map;
    dst.bblist.items = bblist.items;
    dst.vbits = vbits;
    dst.fbits = fbits;
    dst.fextra = fextra;
    dst.fa = fa;
    dst.fb = fb;
    dst.fc = fc;
    dst.psvertices = psvertices;
    dst.fextradefault = fextradefault;
    dst.emittercount = emittercount;
    dst.effectorcount = effectorcount;

    dst.vsharednormal = sharedarray<Vector4_s>();
    dst.flags = flags;
    dst.functionmask = mask;
    dst.pool = pool;
    dst.iscache = false;
}
