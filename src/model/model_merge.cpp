// One model joined from several: faces, vertices, colours, texture mapping, per-face bytes
// and billboards of all sources, textured faces first.
#include <cstring>
#include <memory>
#include <vector>

#include "model/model.h"
#include "toolkit/texturecache.h"
#include "util/exception.h"
#include "util/memorymanager/memorymanager.h"

namespace {

// What the sources add up to, summed in 64 bits so that no sum wraps before it is checked.
struct merge_totals {
    s64 vcount = 0, fcount = 0, ftexcount = 0, billboards = 0;
    bool ftrans = false, ftex = false, ftype = false, fhsl = false, fextra = false;
    u8 fextradefault = 0xFF;
};

// A value held against the model's limits; the error names it.
void require_at_most(s64 n, s64 limit, const char* message) {
    if (n > limit) throw new IllegalArgumentException(message);
}

template <class T>
sharedarray<T> allocate(memorymanager* pool, s64 n) {
    return sharedarray<T>(pool, (u32)n);
}

}  // namespace

model::model(memorymanager* p, sharedarray<model*>& models) : model(p) {
    if (!p) throw new NullPointerException();
    std::vector<model*> sources;
    for (s32 i = 0; i < models.count(); ++i)
        if (models[i]) sources.push_back(models[i]);

    // Each source stays while the pools (theirs when lit, the merged one) may call Java.
    for (const model* s : sources) {
        s->check_pool();
        s->check_not_in_use();
    }
    std::vector<std::unique_ptr<model::hold_c>> held;
    for (model* s : sources) held.emplace_back(new model::hold_c(*s));

    merge_totals t;
    for (const model* s : sources) {
        t.vcount += s->vcount;
        t.fcount += s->fcount;
        t.ftexcount += s->ftexcount;
        t.billboards += s->billboards.count();
        t.ftrans |= !s->ftrans.isnull();
        t.ftex |= !s->ftex.isnull();
        t.ftype |= !s->ftype.isnull();
        if (!s->fextra.isnull()) {
            t.fextra = true;
        } else {
            if (t.fextradefault == 0xFF) t.fextradefault = s->fextradefault;
            if (s->fextradefault != t.fextradefault) t.fextra = true;
        }
    }
    require_at_most(t.vcount, MaxVertices, "the merged vertices exceed the model's limit");
    require_at_most(t.fcount, MaxFaces, "the merged faces exceed the model's limit");
    require_at_most(t.billboards, INT32_MAX / (s64)sizeof(billboard_properties),
                    "the merged billboards exceed the model's limit");

    // A source's arrays must cover its counts before they are read, lighting included.
    for (const model* s : sources) {
        const s32 nf = s->fcount, nt = s->ftexcount;
        bool ok = s->vused >= 0 && s->vused <= s->vcount && nt <= nf && s->vpos.count() >= s->vcount &&
                  s->fa.count() >= nf && s->fb.count() >= nf && s->fc.count() >= nf;
        if (nt) ok = ok && s->ftex.count() >= nt && s->fuva.count() >= nt && s->fuvb.count() >= nt &&
                     s->fuvc.count() >= nt;
        for (const sharedarray<unsigned char>* a : {&s->ftrans, &s->ftype})
            ok = ok && (a->isnull() || a->count() >= nf);
        ok = ok && (s->fextra.isnull() || s->fextra.count() >= nf) && (s->fhsl.isnull() || s->fhsl.count() >= nf) &&
             s->bbprops.count() >= s->billboards.count();
        if (!ok) throw new IllegalStateException("the model's arrays do not cover its counts");
        const u16 *A = s->fa.elements(), *B = s->fb.elements(), *C = s->fc.elements();
        for (s32 i = 0; i < nf; ++i)
            for (u16 v : {A[i], B[i], C[i]})
                if (v >= (u32)s->vused) throw new ArrayIndexOutOfBoundsException(v, s->vused);
        const billboard* bb = s->billboards.elements();
        for (s32 b = 0; b < s->billboards.count(); ++b)
            if (bb[b].face >= nf) throw new ArrayIndexOutOfBoundsException(bb[b].face, nf);
    }

    // Lit colours next: lighting a source may give up its HSL colours, which decides whether
    // the merged model keeps any.
    for (model* s : sources) {
        if (s->frgb.isnull()) s->light(true);
        if (s->frgb.count() < s->fcount) throw new IllegalStateException("the model's arrays do not cover its counts");
        t.fhsl |= !s->fhsl.isnull();
    }

    // Every array of the merged model before any element is copied: the pool may move blocks
    // (the sources' too) whenever it allocates. A failure lets go of what was allocated.
    {
        memorymanager::monitor_c monitor(pool);
        vpos = allocate<Vector4_s>(pool, t.vcount);
        fa = allocate<unsigned short>(pool, t.fcount);
        fb = allocate<unsigned short>(pool, t.fcount);
        fc = allocate<unsigned short>(pool, t.fcount);
        frgb = allocate<argb>(pool, t.fcount);
        if (t.fextra) fextra = allocate<signed char>(pool, t.fcount);
        if (t.ftrans) ftrans = allocate<unsigned char>(pool, t.fcount);
        if (t.ftex) {
            ftex = allocate<unsigned short>(pool, t.ftexcount);
            fuva = allocate<uv>(pool, t.ftexcount);
            fuvb = allocate<uv>(pool, t.ftexcount);
            fuvc = allocate<uv>(pool, t.ftexcount);
        }
        if (t.ftype) ftype = allocate<unsigned char>(pool, t.fcount);
        if (t.fhsl) fhsl = allocate<unsigned short>(pool, t.fcount);
        if (t.billboards > 0) {
            billboards = allocate<billboard>(pool, t.billboards);
            bbprops = allocate<billboard_properties>(pool, t.billboards);
        }
    }
    fcount = (u16)t.fcount;
    ftexcount = (u16)t.ftexcount;
    fextradefault = t.fextradefault;
    hastransparency = false;
    uvanimated = false;
    // Faces of a source without HSL colours have none to give: they are 0.
    if (t.fhsl) std::memset(fhsl.elements(), 0, (size_t)t.fcount * sizeof(unsigned short));

    Vector4_s* pos = vpos.elements();
    s32 textured = 0, untextured = ftexcount, bbnext = 0;
    vcount = 0;  // the running vertex count
    for (const model* s : sources) {
        const s32 nt = s->ftexcount;
        const billboard* sbb = s->billboards.elements();
        const billboard_properties* sprops = s->bbprops.elements();
        for (s32 b = 0; b < s->billboards.count(); ++b, ++bbnext) {
            const u16 face = sbb[b].face;
            const s32 moved = face < nt ? face + textured : face - nt + untextured;
            billboards[bbnext].copy(sbb[b], (u16)moved);
            bbprops[bbnext] = billboard_properties(0);  // per-draw fields cleared
            bbprops[bbnext].copy(sprops[b]);
        }
        for (s32 i = 0; i < s->fcount; ++i) {
            s32 slot;
            if (i < nt) {
                slot = textured++;
                const u16 id = s->ftex[i];
                ftex[slot] = id;
                fuva[slot] = s->fuva[i];
                fuvb[slot] = s->fuvb[i];
                fuvc[slot] = s->fuvc[i];
                if (const texturemetrics* m = metrics_of(id)) {
                    if (m->alphamode == TEXALPHA_BLENDED) hastransparency = true;
                    if (m->speed_u != 0 || m->speed_v != 0) uvanimated = true;
                }
            } else {
                slot = untextured++;
            }
            fa[slot] = (u16)(s->fa[i] + vcount);
            fb[slot] = (u16)(s->fb[i] + vcount);
            fc[slot] = (u16)(s->fc[i] + vcount);
            frgb[slot] = s->frgb[i];
            if (!s->fhsl.isnull()) fhsl[slot] = s->fhsl[i];
            if (t.fextra) {
                const u8 def = s->fextradefault == 0xFF ? 10 : s->fextradefault;
                fextra[slot] = s->fextra.isnull() ? (signed char)def : s->fextra[i];
            }
            if (t.ftrans) ftrans[slot] = s->ftrans.isnull() ? 0 : s->ftrans[i];
            if (t.ftype) ftype[slot] = s->ftype.isnull() ? 0 : s->ftype[i];
        }
        for (s32 v = 0; v < s->vused; ++v) pos[vcount++] = s->vpos[v];
    }
    vused = vcount;
    for (const model* s : sources)
        for (s32 v = s->vused; v < s->vcount; ++v) pos[vcount++] = s->vpos[v];
    if (t.ftrans) hastransparency = true;

    // The draw reads a normal of every used vertex and face: the merged model's own, from
    // its positions.
    held.clear();
    calculatenormals();
}
