// The slow stage of model lighting: unlit colours from the HSL colours into frgb, and the
// vertex and face normals that the per-draw terms (model_lighting.h) light them through.
#include "model/model_lighting.h"

#include <algorithm>

#include "toolkit/texturecache.h"
#include "toolkit/toolkit.h"
#include "util/colourutils.h"
#include "util/exception.h"
#include "util/memorymanager/memorymanager.h"

u32 model::light_getunlitrgb(u32 hsl, u16 texture) const {
    // The lightness scaled by the ambient in 1/128 steps, kept within 2..126.
    u32 L = ((hsl & 0x7F) * ambient) >> 7;
    if (L < 2) L = 2;
    if (L > 126) L = 126;
    const u32 rgb = colourutils::hsl_2_rgb((hsl & 0xFF80) + L);
    if (texture == 0xFFFF) return rgb;
    const texturemetrics* m = metrics_of(texture);
    if (!m) return rgb;
    u32 c[3] = {(rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF};
    if (const u32 e = m->greymix) {
        const u32 grey = ambient > 127 ? 255 : 2 * ambient;
        for (u32& ch : c) ch = (ch * (256 - e) + grey * e) >> 8;
    }
    if (const u32 f = m->brighten)
        for (u32& ch : c) ch = std::min(ch * (256 + f), 65535u) >> 8;
    return c[0] << 16 | c[1] << 8 | c[2];
}

int model::normals_demand(memorymanager::demand_s* out) const {
    out[0] = {(u32)vused * (u32)sizeof(Vector4_s), sharedarray_alignment<Vector4_s>::value};
    out[1] = {(u32)fcount * (u32)sizeof(Vector4_s), sharedarray_alignment<Vector4_s>::value};
    return 2;
}

void model::calculatenormals() {
    // Always new arrays: a copy that shared its normals gets its own.
    sharedarray<Vector4_s> vn, fn;
    allocatenormals(vn, fn);
    setnormals(vn, fn);
}

model::lighting_c::lighting_c(model& m) : m_Model(m), m_Hold(m) {
    // The empty model has no faces, and no pool to put colours in.
    if (!m.pool) return;
    m.check_pool();
    VANTREL_CHECK(!m.fhsl.isnull());
    if (m.vnormal.isnull()) m.allocatenormals(m_VertexNormals, m_FaceNormals);
    if (m.frgb.isnull()) {
        const memorymanager::monitor_c monitor(m.pool);
        m_Colours = sharedarray<argb>(m.pool, m.fcount);
    }
    // h.KA lights on any thread: the singleton and its texture descriptions stay meanwhile.
    m_Descriptions = std::unique_lock<std::mutex>(toolkit::descriptions_lock());
    // Every description that the colours read: no toolkit, or fewer descriptions than the
    // ids, raise here. Hidden faces get no colour, and read none.
    const unsigned short* tex = m.ftex.elements();
    const unsigned char* type = m.ftype.elements();
    for (s32 i = 0; tex && i < m.ftexcount; ++i)
        if (!(type && type[i] == FT_HIDDEN) && tex[i] != 0xFFFF) metrics_of(tex[i]);
}

void model::lighting_c::fill() {
    model& m = m_Model;
    if (!m.pool) return;
    // The colours first, under the descriptions' lock; the handles change after it, since
    // changing an owner list may take a pool's lock, which another thread's call holds when
    // it takes this one.
    argb* out = (m_Colours.isnull() ? m.frgb : m_Colours).elements();
    const unsigned short* hsl = m.fhsl.elements();
    const unsigned short* tex = m.ftex.elements();
    const unsigned char* trans = m.ftrans.elements();
    const unsigned char* type = m.ftype.elements();
    for (s32 i = 0; i < m.fcount; ++i) {
        // Hidden faces are not drawn; every other type gets its colour, so that no face is
        // drawn with what the pool left in its entry.
        if (type && type[i] == FT_HIDDEN) continue;
        const u16 texture = tex && i < m.ftexcount ? tex[i] : (u16)0xFFFF;
        const u32 c = ((trans ? 255u - trans[i] : 255u) << 24) | m.light_getunlitrgb(hsl[i], texture);
        out[i] = {c, c, c};
    }
    m_Descriptions.unlock();
    if (!m_VertexNormals.isnull()) m.setnormals(m_VertexNormals, m_FaceNormals);
    if (!m_Colours.isnull()) m.frgb = m_Colours;
    // A model that no edit can ask to relight gives up its HSL colours; one that may change
    // its textures keeps them, since retex can drop the lit colours.
    if ((m.functionmask & (FM_KEEP_HSL | FM_RETEX)) == 0) m.fhsl = sharedarray<unsigned short>();
}

void model::light(bool) {
    lighting_c lighting(*this);
    lighting.fill();
}
