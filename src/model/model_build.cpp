// Building a model from the arrays of its Java creation: every count, length and index is
// checked first, then the arrays are made in the pool, faces that are never drawn dropped,
// textured faces put first, label groups built, texture coordinates generated and billboard
// faces collapsed onto their centres.
#include <emmintrin.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

#include "model/model.h"
#include "toolkit/texturecache.h"
#include "toolkit/toolkit.h"
#include "util/exception.h"
#include "util/memorymanager/memorymanager.h"

namespace {

// ---- Bad input: checked before anything is allocated ----------------------------------

// A per-face array that is given holds an entry for every Java face.
template <class T>
void require_if_present(const model_array<T>& a, s64 n) {
    if (a.present()) a.require(n);
}

// An index read from Java must be below n.
void require_index(s64 index, s64 n) {
    if (index < 0 || index >= n) throw new ArrayIndexOutOfBoundsException((int)index, (int)n);
}

void require_label(s32 label) { require_index(label, model::MaxLabels); }

u16 corner(const model_array<short>& c, s32 i) { return (u16)c[i]; }

// Mapping numbers are bytes and 255 names none: no face can name a mapping past 254.
s32 named_mappings(const model_arrays& a) { return std::min(a.mapcount, 255); }

// What the creation decides before it allocates.
struct plan_s {
    std::vector<s32> table;  // Java face number -> model face index; -1 not in the model
    s32 textured = 0;        // the first faces of the model
    s32 faces = 0;
    s32 billboards = 0;
    bool hastransparency = false;
    bool uvanimated = false;
};

void check_counts(const model_arrays& a) {
    if (a.vcount < 0 || a.vcount > model::MaxVertices) throw new IllegalArgumentException("vertex count out of range");
    if (a.vused < 0 || a.vused > a.vcount) throw new IllegalArgumentException("used vertex count out of range");
    if (a.facecount < 0 || a.facecount > model::MaxFaces) throw new IllegalArgumentException("face count out of range");
    if (a.mapcount < 0) throw new IllegalArgumentException("negative mapping count");
    if (a.emittercount < 0 || a.effectorcount < 0) throw new IllegalArgumentException("negative particle count");

    if (a.vcount > 0) {
        a.vx.require(a.vcount);
        a.vy.require(a.vcount);
        a.vz.require(a.vcount);
    }
    if (a.facecount > 0) {
        a.fa.require(a.facecount);
        a.fb.require(a.facecount);
        a.fc.require(a.facecount);
        a.fhsl.require(a.facecount);
        require_if_present(a.ftype, a.facecount);
        require_if_present(a.fextra, a.facecount);
        require_if_present(a.ftrans, a.facecount);
        require_if_present(a.fmap, a.facecount);
        require_if_present(a.ftex, a.facecount);
        require_if_present(a.fbits, a.facecount);
    }
    if ((a.functionmask & FM_ANIMATE_VERTICES) && a.vlabel.present() && a.vlabel.length > 0) {
        a.vlabel.require(a.vcount);
        for (s32 v = 0; v < a.vcount; ++v)
            if (a.vlabel[v] >= 0) require_label(a.vlabel[v]);
    }
    // Particle points name vertices.
    const s64 points = 3 * (s64)a.emittercount + a.effectorcount;
    if (points > 0) {
        a.psvertices.require(points);
        for (s64 k = 0; k < points; ++k) require_index(a.psvertices[(s32)k], a.vcount);
    }
    // A billboard keeps 16 bits of its face and texture id, in which face 65536 would be face 0,
    // texture 65537 texture 1 and 65535 no texture: both are checked whole.
    const s32 n = a.billboards.length / 8;
    const texturecache* cache = toolkit::m_pInstance ? toolkit::m_pInstance->m_pTextureCache : nullptr;
    for (s32 b = 0; b < n; ++b) {
        require_index(a.billboards[7 * b], a.facecount);
        const int texture = a.billboards[7 * b + 3];
        if (cache)
            cache->require_id(texture);
        else
            texturecache::require_storable_id(texture);
    }
    if (a.functionmask & FM_ANIMATE_BILLBOARDS)
        for (s32 b = 0; b < n; ++b)
            if (a.billboards[a.billboards.length - n + b] >= 0) require_label(a.billboards[a.billboards.length - n + b]);
}

// Which Java faces enter the model, in what order; the texture descriptions read here are
// read before the pool can call Java.
void classify(const model_arrays& a, plan_s& p) {
    p.table.assign((size_t)a.facecount, -1);
    auto hidden = [&](s32 i) { return a.ftype.present() && (u8)a.ftype[i] == FT_HIDDEN; };
    s32 T = 0, U = 0;
    if (!a.ftex.present()) {
        for (s32 i = 0; i < a.facecount; ++i)
            if (!hidden(i)) p.table[i] = U++;
    } else {
        std::vector<s32> untextured;
        for (s32 i = 0; i < a.facecount; ++i) {
            if (hidden(i)) continue;
            if (a.ftex[i] == -1) {
                untextured.push_back(i);
                continue;
            }
            const texturemetrics* m = model::metrics_of((u16)a.ftex[i]);
            if ((a.flags & MF_OMIT_TEXTURES) && m && m->omit) untextured.push_back(i);
            else if (!(m && m->dropfaces)) p.table[i] = T++;
        }
        for (s32 i : untextured) p.table[i] = T + U++;
    }
    // A billboard's face stays in the model, after all others, if it was dropped.
    p.billboards = a.billboards.length / 8;
    for (s32 b = 0; b < p.billboards; ++b) {
        s32& entry = p.table[(u16)a.billboards[7 * b]];
        if (entry == -1) entry = T + U++;
    }
    p.textured = T;
    p.faces = T + U;

    if (a.ftex.present())
        for (s32 i = 0; i < a.facecount; ++i) {
            if (p.table[i] == -1 || a.ftex[i] == -1) continue;
            const texturemetrics* m = model::metrics_of((u16)a.ftex[i]);
            if (!m) continue;
            if (m->alphamode == TEXALPHA_BLENDED) p.hastransparency = true;
            if (m->speed_u != 0 || m->speed_v != 0) p.uvanimated = true;
        }
}

// The indices that depend on which faces the model keeps.
void check_faces(const model_arrays& a, const plan_s& p) {
    // Faces in the model use the first vused vertices.
    for (s32 i = 0; i < a.facecount; ++i) {
        if (p.table[i] == -1) continue;
        require_index(corner(a.fa, i), a.vused);
        require_index(corner(a.fb, i), a.vused);
        require_index(corner(a.fc, i), a.vused);
    }
    if ((a.functionmask & (FM_ANIMATE_COLOURS | FM_ANIMATE_TRANSPARENCY)) && a.flabel.present()) {
        const s32 n = std::min(a.flabel.length, a.facecount);
        for (s32 j = 0; j < n; ++j)
            if (p.table[j] != -1 && a.flabel[j] >= 0) require_label(a.flabel[j]);
    }
    // The mappings are read only for a model with textured faces and mapping numbers.
    if (!a.ftex.present() || p.textured == 0 || !a.fmap.present()) return;
    for (s32 i = 0; i < a.facecount; ++i) {
        const u8 h = (u8)a.fmap[i];
        if (h == 255) continue;
        require_index(h, a.mapcount);
        // Every face that names a mapping widens its box, kept or not.
        require_index(corner(a.fa, i), a.vcount);
        require_index(corner(a.fb, i), a.vcount);
        require_index(corner(a.fc, i), a.vcount);
    }
    const s32 n = named_mappings(a);
    if (n > 0) a.maptype.require(n);
    for (s32 j = 0; j < n; ++j) {
        if (a.maptype[j] <= 0) continue;
        for (const model_array<short>* axis : {&a.mapp, &a.mapm, &a.mapn}) axis->require(j + 1);
        for (const model_array<int>* scale : {&a.scalex, &a.scaley, &a.scalez}) scale->require(j + 1);
        a.axisturn.require(j + 1);
    }
    for (s32 i = 0; i < a.facecount; ++i) {
        const u8 h = (u8)a.fmap[i];
        if (p.table[i] < 0 || p.table[i] >= p.textured || h == 255) continue;
        switch (a.maptype[h]) {
            case 0:
                for (const model_array<short>* point : {&a.mapp, &a.mapm, &a.mapn}) {
                    point->require(h + 1);
                    require_index((u16)(*point)[h], a.vcount);
                }
                break;
            case 2:
                a.offset2.require(h + 1);
                a.offset3.require(h + 1);
                [[fallthrough]];
            case 1:
            case 3:
                a.uvturn.require(h + 1);
                a.offset1.require(h + 1);
                break;
            default:
                break;  // no projection: the coordinates of no mapping
        }
    }
}

plan_s plan(const model_arrays& a) {
    plan_s p;
    check_counts(a);
    classify(a, p);
    check_faces(a, p);
    return p;
}

// ---- Building ------------------------------------------------------------------------

// A pool copy of a Java array (empty when it is null), element by element.
template <class U, class T>
sharedarray<U> copy_of(memorymanager* pool, const model_array<T>& a) {
    if (!a.present()) return sharedarray<U>();
    sharedarray<U> r(pool, (u32)a.length);
    U* out = r.elements();
    for (s32 i = 0; i < a.length; ++i) out[i] = (U)a[i];
    return r;
}

// A group of members by label: counted in the 256 counters, each label starting where the
// one before it ended, the members of one label in the order of the pass. each(f) calls
// f(label, member) for every candidate with a label of 0 or more.
template <class Each>
void build_groups(memorymanager* pool, sharedarray2d<unsigned short>& group, Each each) {
    typedef sharedarray2d<unsigned short>::Map Map;
    s32 counts[model::MaxLabels] = {};
    s32 highest = 0;
    each([&](s32 label, u16) {
        VANTREL_CHECK(label < model::MaxLabels);
        ++counts[label];
        highest = std::max(highest, label);
    });
    const s32 labels = highest + 1;
    s32 total = 0;
    for (s32 L = 0; L < labels; ++L) total += counts[L];
    sharedarray<Map> map(pool, (u32)labels);
    sharedarray<unsigned short> items(pool, (u32)total);
    Map* m = map.elements();
    unsigned short* it = items.elements();
    s32 next[model::MaxLabels];
    for (s32 L = 0, start = 0; L < labels; start += counts[L], ++L) {
        m[L] = {start, counts[L]};
        next[L] = start;
    }
    each([&](s32 label, u16 member) { it[next[label]++] = member; });
    group.items = sharedarray<unsigned short>();
    group.map = map;
    group.items = items;
}

}  // namespace

void model::getplist(const model_array<int>& labels) {
    if (!labels.present() || labels.length == 0) return;
    build_groups(pool, plist, [&](auto f) {
        for (s32 v = 0; v < vcount; ++v)
            if (labels[v] >= 0) f(labels[v], (u16)v);
    });
}

void model::getflist(const model_array<int>& labels, const s32* table, s32 facecount) {
    if (!labels.present() || labels.length == 0) return;
    const s32 n = std::min(labels.length, facecount);
    build_groups(pool, flist, [&](auto f) {
        for (s32 j = 0; j < n; ++j)
            if (table[j] != -1 && labels[j] >= 0) f(labels[j], (u16)table[j]);
    });
}

void model::getbblist(const model_array<int>& bb, s32 n) {
    if (!bb.present() || bb.length == 0) return;
    const s32 first = bb.length - n;
    build_groups(pool, bblist, [&](auto f) {
        for (s32 b = 0; b < n; ++b)
            if (bb[first + b] >= 0) f(bb[first + b], (u16)b);
    });
}

model* model::build(memorymanager& memory, const model_arrays& a) {
    const plan_s p = plan(a);
    const s32* table = p.table.data();

    std::unique_ptr<model> m(new model());
    memorymanager* pool = &memory;
    m->pool = pool;
    m->ambient = a.ambient;
    m->contrast = a.contrast;
    m->functionmask = a.functionmask;
    m->vcount = a.vcount;
    m->flags = a.flags;
    m->vused = a.vused;

    // Positions; w is left as the pool gives it.
    m->vpos = sharedarray<Vector4_s>(pool, (u32)a.vcount);
    Vector4_s* v = m->vpos.elements();
    for (s32 i = 0; i < a.vcount; ++i) {
        v[i].x = (float)a.vx[i];
        v[i].y = (float)a.vy[i];
        v[i].z = (float)a.vz[i];
    }
    m->vbits = copy_of<unsigned short>(pool, a.vbits);

    if (a.billboards.present()) {
        const s32 n = p.billboards;
        m->billboards = sharedarray<billboard>(pool, (u32)n);
        m->bbprops = sharedarray<billboard_properties>(pool, (u32)n);
        billboard* bb = m->billboards.elements();
        billboard_properties* props = m->bbprops.elements();
        for (s32 b = 0; b < n; ++b) {
            const int* r = &a.billboards[7 * b];
            const u16 f = (u16)r[0];
            bb[b] = billboard((u16)table[f], (u16)r[1], (u16)r[2], (s16)r[3], (u8)r[4], (u8)r[5], r[6] != 0);
            const u8 trans = a.ftrans.present() ? (u8)a.ftrans[f] : 0;
            props[b] = billboard_properties(billboard_properties::face_colour((u16)a.fhsl[f], trans));
        }
        if (a.functionmask & FM_ANIMATE_BILLBOARDS) m->getbblist(a.billboards, n);
    }

    // The faces, in model order.
    const u32 F = (u32)p.faces;
    m->fcount = (u16)p.faces;
    m->ftexcount = (u16)p.textured;
    m->fa = sharedarray<unsigned short>(pool, F);
    m->fb = sharedarray<unsigned short>(pool, F);
    m->fc = sharedarray<unsigned short>(pool, F);
    m->fhsl = sharedarray<unsigned short>(pool, F);
    if (a.fextra.present()) m->fextra = sharedarray<signed char>(pool, F);
    if (a.ftype.present() && a.facecount > 0) m->ftype = sharedarray<unsigned char>(pool, F);
    if (a.ftrans.present()) m->ftrans = sharedarray<unsigned char>(pool, F);
    if (a.fbits.present()) m->fbits = sharedarray<unsigned short>(pool, F);
    {
        unsigned short *fa = m->fa.elements(), *fb = m->fb.elements(), *fc = m->fc.elements();
        unsigned short *hsl = m->fhsl.elements(), *bits = m->fbits.elements();
        signed char* extra = m->fextra.elements();
        unsigned char *type = m->ftype.elements(), *trans = m->ftrans.elements();
        for (s32 i = 0; i < a.facecount; ++i) {
            const s32 f = table[i];
            if (f == -1) continue;
            fa[f] = corner(a.fa, i);
            fb[f] = corner(a.fb, i);
            fc[f] = corner(a.fc, i);
            hsl[f] = (u16)a.fhsl[i];
            if (extra) extra[f] = a.fextra[i];
            if (type) type[f] = (u8)a.ftype[i];
            if (trans) trans[f] = (u8)a.ftrans[i];
            if (bits) bits[f] = (u16)a.fbits[i];
        }
    }
    m->hastransparency = p.hastransparency;
    m->uvanimated = p.uvanimated;
    m->fextradefault = (u8)a.fextradefault;

    m->calculatetexturecoords(a, table);
    m->boundsvalid = false;
    if (a.flabel.present() && (a.functionmask & (FM_ANIMATE_COLOURS | FM_ANIMATE_TRANSPARENCY)))
        m->getflist(a.flabel, table, a.facecount);
    if (a.vlabel.present() && (a.functionmask & FM_ANIMATE_VERTICES)) m->getplist(a.vlabel);
    m->psvertices = copy_of<unsigned int>(pool, a.psvertices);
    m->emittercount = a.emittercount;
    m->effectorcount = a.effectorcount;
    if (!m->ftrans.isnull()) m->hastransparency = true;

    // Billboard faces collapse onto their centre (w too), moving the vertices they share.
    {
        Vector4_s* pos = m->vpos.elements();
        unsigned short *fa = m->fa.elements(), *fb = m->fb.elements(), *fc = m->fc.elements();
        const billboard* bb = m->billboards.elements();
        const __m128 third = _mm_set1_ps(0.33333334f);
        for (s32 b = 0; b < m->billboards.count(); ++b) {
            const u16 f = bb[b].face;
            const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_load_ps(&pos[fb[f]].x), _mm_load_ps(&pos[fc[f]].x)),
                                          _mm_load_ps(&pos[fa[f]].x));
            const __m128 centre = _mm_mul_ps(sum, third);
            _mm_store_ps(&pos[fa[f]].x, centre);
            _mm_store_ps(&pos[fb[f]].x, centre);
            _mm_store_ps(&pos[fc[f]].x, centre);
            fa[f] = fc[f];
            fb[f] = fc[f];
        }
    }
    return m.release();
}
