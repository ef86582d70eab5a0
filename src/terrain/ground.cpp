#include "terrain/ground.h"

#include <cmath>
#include <cstring>

#include "core/objconvert.h"
#include "core/SSEMath.h"
#include "terrain/complexground.h"
#include "terrain/splitground.h"
#include "terrain/shadow.h"
#include "terrain/shadow_map.h"
#include "toolkit/texturecache.h"
#include "toolkit/toolkit.h"
#include "util/colourutils.h"
#include "util/array/pinnedjniarray.h"
#include "util/exception.h"
#include "util/liveregistry.h"
#include "util/mymath.h"

// h.pa looks grounds up on any thread.
typedef LiveRegistry_c<ground, true> live_grounds;

sharedarray<Vector4_s> ground::pc;
sharedarray<unsigned short> ground::wd;
sharedarray<unsigned int> ground::vertex_rgba;
sharedarray<unsigned int> ground::vertex_planrgba;
sharedarray<unsigned short> ground::vertex_tex;
sharedarray<scale_data> ground::tex_scale;

namespace {
// Height and lighting arithmetic is 32-bit two's complement: products and sums of Java's
// values wrap instead of overflowing.
inline s32 wmul(s32 a, s32 b) { return (s32)((u32)a * (u32)b); }
inline s32 wadd(s32 a, s32 b) { return (s32)((u32)a + (u32)b); }
inline s32 wsub(s32 a, s32 b) { return (s32)((u32)a - (u32)b); }

// Shadow maps are sized for 1 to 252 cells a tile edge: a tile's texture must fit in a
// 256-byte row after the first four columns.
constexpr s32 MaxTileCells = 252;

// The work arrays are the builder's alone while a tile is built; a build started from a
// Java callback inside another would take them over.
bool building = false;
}  // namespace

// The tile count of a grid the ground can index: the Java grids arrive row after row with
// length + 1 values, so only a square grid meets the corners' strides; world coordinates
// are ints, so the far edge must be one.
u32 ground::checked_tiles(int w, int l, int tilesize) {
    if (w < 1 || l < 1) throw new IllegalArgumentException("ground size must be positive");
    if (w != l) throw new IllegalArgumentException("ground must be square");
    if ((s64)w * ((s64)1 << mymath::floor_log2(tilesize)) > (s64)INT32_MAX) throw new IllegalArgumentException("ground too large");
    if ((u64)w * (u64)l > (u64)INT32_MAX / sizeof(void*) || corner_count(w, l) > (u64)INT32_MAX / sizeof(Vector4_s))
        throw new IllegalArgumentException("ground too large");
    return (u32)(w * l);
}

ground::ground(memorymanager* mgr, int w, int l, const int* h, const int* lightheights, int t, unsigned int,
               unsigned int f)
    : tiles(checked_tiles(w, l, t)),
      shadow_tex_next(0),
      manager(mgr),
      width(w),
      length(l),
      tilesize(1 << mymath::floor_log2(t)),
      tileshift(mymath::floor_log2(t)),
      flags(f),
      shadowmap(nullptr) {
    const u64 cornercount = corner_count(w, l);

    // The shadow map needs the toolkit's shadow shift, and a tile texture that fits a row.
    if (flags & GF_OMIT_TEXTURES) flags &= ~(u32)GF_SHADOWMAP;
    s32 shift = 0;
    if (flags & GF_SHADOWMAP) {
        if (!toolkit::m_pInstance) throw new IllegalStateException("a shadow map needs the toolkit");
        shift = toolkit::m_pInstance->m_ShadowShift;
        s32 cells = shift >= 0 && shift < 31 ? tilesize >> shift : 0;
        if (cells < 1 || cells > MaxTileCells) flags &= ~(u32)GF_SHADOWMAP;
    }

    heights = sharedarray<int>(manager, (u32)cornercount);
    normals = sharedarray<Vector4_s>(manager, (u32)cornercount);
    softshadow = sharedarray<unsigned char>(manager, (u32)cornercount);
    freelights.make_head();
    activelights.make_head();

    try {
        if (flags & GF_SHADOWMAP) {
            shadowmap = new shadow_map(manager, this, shift);
            shadow_tex_dirty = sharedarray<bool>(manager, (u32)(w * l));
            std::memset(shadow_tex_dirty.elements(), 0, (size_t)w * l);
        }
    } catch (...) {
        delete shadowmap;
        throw;
    }
    // Every allocation is done: the element addresses hold from here on.
    std::memcpy(heights.elements(), h, (size_t)cornercount * sizeof(int));
    std::memset(softshadow.elements(), 0, (size_t)cornercount);

    // Normals from the light heights: central differences over two corners, y of -256 per
    // unit of them. Border corners carry none.
    Vector4_s* n = normals.elements();
    auto L = [&](int i, int j) { return lightheights[corner_index(i, j)]; };
    for (int i = 0; i <= w; ++i)
        for (int j = 0; j <= l; ++j) {
            Vector4_s& v = n[corner_index(i, j)];
            if (i == 0 || j == 0 || i == w || j == l) {
                v = {0.0f, 0.0f, 0.0f, 1.0f};
                continue;
            }
            s32 dx = wsub(L(i + 1, j), L(i - 1, j));
            s32 dz = wsub(L(i, j + 1), L(i, j - 1));
            float s = (float)wmul(dx, dx) + 65536.0f + (float)wmul(dz, dz);
            float r = 1.0f / std::sqrt(s);
            v = {(float)dx * r, -256.0f * r, (float)dz * r, 1.0f};
        }
    // A light shows nothing until Java gives it an intensity.
    for (int i = 0; i < LightSlots; ++i) {
        lights[i].intensity = 0;
        freelights.append(&lights[i].node);
    }
    live_grounds::Add(this);
}

ground::~ground() {
    live_grounds::Remove(this);
    for (s32 i = 0; i < tiles.count; ++i) {
        delete tiles[i];
        tiles[i] = nullptr;
    }
    delete shadowmap;
    shadowmap = nullptr;
}

void ground::destroy(ground* g) {
    if (!g) return;
    live_grounds::Remove(g, [](ground& x) {
        x.in_use.refuse("the ground is in use");
        x.fitting.refuse("the ground is in use");
    });
    delete g;
}

ground::fit_c::fit_c(const ground* g) : m_Held(g, [](ground& x) -> inuse_c& { return x.fitting; }) {
    if (g && !m_Held.held()) throw new IllegalArgumentException("not a ground");
}

bool ground::is_live(const ground* g) { return live_grounds::Contains(g); }

ground* ground::from_address(jlong address) {
    ground* g = objconvert::from_jlong<ground>(address);
    if (!g) throw new NullPointerException();
    if (!is_live(g)) throw new IllegalArgumentException("not a ground");
    return g;
}

void ground::check_tile(int x, int z) const {
    if (x < 0 || x >= width) throw new ArrayIndexOutOfBoundsException(x, width);
    if (z < 0 || z >= length) throw new ArrayIndexOutOfBoundsException(z, length);
}

void ground::check_corner(int x, int z) const {
    if (x < 0 || x > width) throw new ArrayIndexOutOfBoundsException(x, width + 1);
    if (z < 0 || z > length) throw new ArrayIndexOutOfBoundsException(z, length + 1);
}

void ground::check_pool() const {
    if (!heights.elements()) throw new IllegalStateException("the ground's pool has been released");
}

int ground::geth(int x, int z) const {
    if (x < 0 || x > width || z < 0 || z > length || !heights.elements()) return 0;
    return heights[corner_index(x, z)];
}

int ground::getavh(int x, int z) const {
    const s32 S = tileshift, T = tilesize;
    const s32 tx = x >> S, tz = z >> S;
    if (tx < 0 || tz < 0 || tx >= width || tz >= length || !heights.elements()) return 0;
    const int* H = heights.elements();
    auto h = [&](int i, int j) { return H[corner_index(i, j)]; };
    const s32 fx = x & (T - 1), fz = z & (T - 1);
    // Along x first, each interpolation shifted before the next (floor at every shift).
    const s32 nearh = wadd(wmul(fx, h(tx + 1, tz)), wmul(T - fx, h(tx, tz))) >> S;
    const s32 farh = wadd(wmul(fx, h(tx + 1, tz + 1)), wmul(T - fx, h(tx, tz + 1))) >> S;
    return wadd(wmul(farh, fz), wmul(nearh, T - fz)) >> S;
}

void ground::finish() { softshadow = sharedarray<unsigned char>(); }

bool ground::get_shadow_tex_dirty(int x, int z) const {
    if (!shadow_tex_dirty.elements()) return false;
    return shadow_tex_dirty[x * width + z];
}

void ground::set_shadow_tex_dirty(int x, int z, bool dirty) {
    if (shadow_tex_dirty.elements()) shadow_tex_dirty[x * width + z] = dirty;
}

void ground::add_soft_shadow(int x, int z, int value) {
    check_corner(x, z);
    if (finished()) throw new IllegalStateException("the ground is finished");
    check_pool();
    u8& s = softshadow[corner_index(x, z)];
    if ((int)s < value) s = (u8)value;
}

// ---- Colours ---------------------------------------------------------------------------

bool ground::rendertranslucent(int type) const {
    return (flags & GF_TRANSLUCENT) && (type == 4 || type == 8 || type == 9);
}

namespace {
// The metrics of a texture id; null without a texture cache or for id 0xFFFF. An id past
// the cache's descriptions raises ArrayIndexOutOfBoundsException.
const texturemetrics* metrics_of(u16 id) {
    texturecache* cache = toolkit::instance().m_pTextureCache;
    return cache ? cache->getmetrics(id) : nullptr;
}
}  // namespace

bool ground::is_texture_omitted(int texture) const {
    if (texture == -1) return true;
    if (!(flags & GF_OMIT_TEXTURES)) return false;
    const texturemetrics* m = metrics_of((u16)texture);
    return m && m->omit;
}

u32 ground::light_getunlitrgb(unsigned int rgb, unsigned int k, unsigned short texture) const {
    if (texture == 0xFFFF) return rgb;
    const texturemetrics* m = metrics_of(texture);
    if (!m) return rgb;
    u32 c[3] = {(rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF};
    const u32 b = m->greymix;
    if (b != 0 && m->type != 4) {
        const u32 grey = k > 127 ? 255 : 2 * k;
        for (u32& ch : c) ch = (ch * (256 - b) + grey * b) >> 8;
    }
    const u32 r = m->brighten;
    if (r != 0)
        for (u32& ch : c) {
            u32 v = ch * (256 + r);
            ch = (v > 0xFFFF ? 0xFFFF : v) >> 8;
        }
    return c[0] << 16 | c[1] << 8 | c[2];
}

u32 ground::light_getlitrgb(unsigned int rgb, const Vector4_s& n, unsigned char alpha, float factor) {
    const toolkit& tk = toolkit::instance();
    const float d = (tk.m_SunDirection[0] * n.x + tk.m_SunDirection[1] * n.y + tk.m_SunDirection[2] * n.z) / n.w;
    const float f = d > 0.0f ? tk.m_SunFrontFactor : tk.m_SunBackFactor;
    const s32 L = SSEMath::truncate_to_int((d * f * factor + tk.m_Ambient) * 256.0f);
    const u32 ch[3] = {(rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF};
    u32 out[3];
    for (int i = 0; i < 3; ++i) {
        s32 v = wmul((s32)((ch[i] * tk.m_SunColour[i]) >> 8), L) >> 8;
        out[i] = v > 252 ? 252 : v <= 3 ? 4 : (u32)v;
    }
    return (u32)alpha << 24 | out[0] << 16 | out[1] << 8 | out[2];
}

// ---- Tile builder --------------------------------------------------------------------

u32 ground::add_point(float X, float Z, float lx, int dy, float lz, unsigned short w, unsigned int& count) {
    Vector4_s* p = pc.elements();
    const float T = (float)tilesize;
    s32 slot = -1;
    if (lx == 0.0f && lz == 0.0f) slot = PC_CORNER_00;
    else if (lx == T && lz == 0.0f) slot = PC_CORNER_T0;
    else if (lx == T && lz == T) slot = PC_CORNER_TT;
    else if (lx == 0.0f && lz == T) slot = PC_CORNER_0T;
    const float a = X + lx, b = Z + lz;
    // Out-of-range positions convert to INT_MIN, which lies off the grid (height 0).
    const s32 ia = SSEMath::truncate_to_int(a), ib = SSEMath::truncate_to_int(b);
    if (slot >= 0) {
        // Corners are rewritten by every face that names them: the last one decides.
        p[slot] = {a, (float)wadd(getavh(ia, ib), dy), b, 1.0f};
        if (wd.elements()) wd[slot] = w;
        return (u32)slot;
    }
    for (u32 i = PC_FIRST_FREE; i < count; ++i)
        if (p[i].x == a && p[i].z == b) return i;  // the first face to name a point decides
    // pc holds a slot for every face corner beside the four corners.
    VANTREL_CHECK((s32)count < pc.count());
    p[count] = {a, (float)wadd(getavh(ia, ib), dy), b, 1.0f};
    if (wd.elements()) wd[count] = w;
    return count++;
}

void ground::add_hsl(int index, short texture, unsigned short hsl, unsigned short planhsl, int lx, int lz,
                     unsigned short, const Vector4_s& norm00, const Vector4_s& norm01, const Vector4_s& norm11,
                     const Vector4_s& norm10, unsigned char s00, unsigned char s01, unsigned char s11,
                     unsigned char s10, unsigned int, unsigned int) {
    const s32 T = tilesize, S = tileshift;
    const bool left = lx == 0, right = lx == T, top = lz == 0, bottom = lz == T;
    s32 s;
    Vector4_s normal;
    if (left && top) s = s00, normal = norm00;
    else if (left && bottom) s = s01, normal = norm01;
    else if (right && bottom) s = s11, normal = norm11;
    else if (right && top) s = s10, normal = norm10;
    else {
        const s32 nearS = s00 + (wmul(s10 - s00, lx) >> S);
        const s32 farS = s01 + (wmul(s11 - s01, lx) >> S);
        s = (u8)wadd(nearS, wmul(farS - nearS, lz) >> S);
        const float fx = (float)lx / (float)T, fz = (float)lz / (float)T;
        const float n0x = norm00.x + (norm10.x - norm00.x) * fx, n1x = norm01.x + (norm11.x - norm01.x) * fx;
        const float n0y = norm00.y + (norm10.y - norm00.y) * fx, n1y = norm01.y + (norm11.y - norm01.y) * fx;
        const float n0z = norm00.z + (norm10.z - norm00.z) * fx, n1z = norm01.z + (norm11.z - norm01.z) * fx;
        normal = {n0x + (n1x - n0x) * fz, n0y + (n1y - n0y) * fz, n0z + (n1z - n0z) * fz, 1.0f};
    }
    // Soft shadows darken through k; strengths past 74 leave no light rather than wrapping
    // to the brightest lightness.
    const s32 k = s > 74 ? 0 : 74 - s;
    auto lightness = [k](u32 c) {
        s32 L = ((s32)(c & 0x7F) * k) >> 7;
        return (u32)(L < 2 ? 2 : L > 126 ? 126 : L);
    };
    if (vertex_rgba.elements()) {
        const u32 rgb = colourutils::hsl_2_rgb((hsl & 0xFF80) | lightness(hsl));
        vertex_rgba[index] = light_getunlitrgb(rgb, (u32)k, (u16)texture);
    }
    if (vertex_planrgba.elements()) {
        const u32 rgb = colourutils::hsl_2_rgb((planhsl & 0xFF80) | lightness(planhsl));
        vertex_planrgba[index] = light_getlitrgb(rgb, normal, 255, 1.0f);
    }
}

void ground::add_uv(int, int lx0, int lx1, int lx2, int lz0, int lz1, int lz2, uv_data& out) const {
    const float k = 127.0f / (float)tilesize;
    out = {(float)lx2 * k, (float)lx1 * k, (float)lx0 * k, (float)lz2 * k, (float)lz1 * k, (float)lz0 * k};
}

void ground::add_scale(int x, int z, int index, int, int, int s) {
    const float scale = s == 0 ? 1.0f : (float)tilesize / (float)s;
    tex_scale[index] = {scale, (float)(x << 7) * scale, (float)(z << 7) * scale};
}

namespace {
// Resets the builder's work arrays on every way out of a build, so that no block stays
// held between builds.
struct work_arrays_c {
    work_arrays_c() {
        if (building) throw new IllegalStateException("a tile is being built");
        building = true;
    }
    ~work_arrays_c() {
        ground::pc = sharedarray<Vector4_s>();
        ground::wd = sharedarray<unsigned short>();
        ground::vertex_rgba = sharedarray<unsigned int>();
        ground::vertex_planrgba = sharedarray<unsigned int>();
        ground::vertex_tex = sharedarray<unsigned short>();
        ground::tex_scale = sharedarray<scale_data>();
        building = false;
    }
};
}  // namespace

void ground::add_tile_blended(s32 x, s32 z, const tile_arrays& a, u32 wdEnable, u32 tileColour, bool caster) {
    check_tile(x, z);
    if (!a.vx.present() || a.vx.length == 0) return;
    check_pool();
    if (finished()) throw new IllegalStateException("the ground is finished");
    if (!a.vz.present() || !a.colour.present() || !a.texture.present()) throw new NullPointerException();
    const s32 n = a.vx.length;
    if (n % 3 != 0) throw new IllegalArgumentException("face corners must come in threes");
    if (n / 3 > TILE_MAX_FACES) throw new IllegalArgumentException("more than 85 faces in a tile");
    // Every present array holds an entry for each face corner.
    for (const tile_array* arr : {&a.vy, &a.vz, &a.wd, &a.colour, &a.plancolour, &a.texture, &a.scale})
        if (arr->present()) arr->require(n);
    const int *vx = a.vx.data, *vy = a.vy.data, *vz = a.vz.data, *wds = a.wd.data;
    const int *colour = a.colour.data, *plancolour = a.plancolour.data, *texture = a.texture.data;
    const int* scale = a.scale.data;
    // Colours and textures are the toolkit's. Ids are checked whole: the tile keeps 16 bits,
    // in which 65537 would be texture 1 and 65535 no texture.
    if (const texturecache* cache = toolkit::instance().m_pTextureCache)
        for (s32 i = 0; i < n; ++i) cache->require_id(texture[i]);
    // A Java callback of the pool may come back here while this ground is in use.
    in_use.refuse("the ground is in use");
    inuse_c::hold_c inuse(in_use);
    work_arrays_c work;

    const s32 W1 = width + 1;
    const Vector4_s n00 = normals[x * W1 + z], n01 = normals[x * W1 + z + 1];
    const Vector4_s n11 = normals[(x + 1) * W1 + z + 1], n10 = normals[(x + 1) * W1 + z];
    const u8 s00 = softshadow[x * W1 + z], s01 = softshadow[x * W1 + z + 1];
    const u8 s11 = softshadow[(x + 1) * W1 + z + 1], s10 = softshadow[(x + 1) * W1 + z];

    bool useWd = false;
    if (wdEnable && wds)
        for (s32 i = 0; i < n && !useWd; ++i) useWd = wds[i] > 0;

    u8 counts[FACE_KINDS] = {0, 0, 0, 0, 0, 0};
    pc = sharedarray<Vector4_s>(manager, (u32)n + 4);
    if (useWd) wd = sharedarray<unsigned short>(manager, (u32)n + 4);

    const float X = (float)(x << tileshift), Z = (float)(z << tileshift), T = (float)tilesize;
    pc[PC_CORNER_00] = {X, 0.0f, Z, 1.0f};
    pc[PC_CORNER_T0] = {X + T, 0.0f, Z, 1.0f};
    pc[PC_CORNER_TT] = {X + T, 0.0f, Z + T, 1.0f};
    pc[PC_CORNER_0T] = {X, 0.0f, Z + T, 1.0f};
    u32 vertices = PC_FIRST_FREE;

    u8 index[255];
    const s32 faces = n / 3;
    for (s32 j = 0; j < n; ++j) {
        u32 v = add_point(X, Z, (float)vx[j], vy ? vy[j] : 0, (float)vz[j], useWd ? (u16)wds[j] : (u16)0,
                          vertices);
        if (vertices > (u32)TILE_MAX_VERTICES) throw new IllegalArgumentException("more than 256 vertices in a tile");
        index[j] = (u8)v;
    }
    pc.handle.resize(vertices * (u32)sizeof(Vector4_s));
    if (useWd) wd.handle.resize(vertices * (u32)sizeof(unsigned short));
    if (plancolour) vertex_planrgba = sharedarray<unsigned int>(manager, (u32)a.plancolour.length);

    // Each face's kind, from the texture descriptions, which Java may change while the pool
    // asks it for room: after such a call the kinds are made again, and the arrays that they
    // size allocated again when their counts changed.
    u8 kind[TILE_MAX_FACES];
    bool translucent = false;
    auto classify = [&] {
        std::memset(counts, 0, FACE_KINDS);
        translucent = false;
        for (s32 f = 0; f < faces; ++f) {
            const s32 i = 3 * f;
            const int* c = colour + i;
            const int* t = texture + i;
            u8 k;
            if (c[0] == -1 && c[1] == -1 && c[2] == -1) k = FACE_MAP_ONLY;
            else if (is_texture_omitted(t[0]) || is_texture_omitted(t[1]) || is_texture_omitted(t[2])) k = FACE_GOURAUD;
            else {
                if (!translucent) {
                    const texturemetrics* m = metrics_of((u16)t[0]);
                    translucent = rendertranslucent(m ? m->type : 0);
                }
                const bool sameTex = t[0] == t[1] && t[1] == t[2];
                const int* s = scale ? scale + i : nullptr;
                if (!s || (s[0] == tilesize && s[1] == tilesize && s[2] == tilesize))
                    k = sameTex ? FACE_TEXTURE : FACE_TEXTURE_PER_CORNER;
                else
                    k = sameTex && s[0] == s[1] && s[1] == s[2] ? FACE_TEXTURE_SCALE : FACE_TEXTURE_SCALE_PER_CORNER;
            }
            kind[f] = k;
            ++counts[k];
        }
    };
    u8 sized[FACE_KINDS];
    for (int round = 0;; ++round) {
        const u64 calls = toolkit::java_calls();
        classify();
        if (round && std::memcmp(sized, counts, FACE_KINDS) == 0) break;
        // A Java that redescribes the textures at every call for room is answered with a refusal.
        if (round == 4) throw new IllegalStateException("the texture descriptions changed while the tile was built");
        std::memcpy(sized, counts, FACE_KINDS);
        const s32 c0 = counts[0], c1 = counts[1], c2 = counts[2], c3 = counts[3], c4 = counts[4];
        vertex_rgba = sharedarray<unsigned int>();
        vertex_tex = sharedarray<unsigned short>();
        tex_scale = sharedarray<scale_data>();
        if (c0 + c1 + c2 + c3 + c4 != 0) {
            vertex_rgba = sharedarray<unsigned int>(manager, (u32)a.colour.length);
            vertex_tex = sharedarray<unsigned short>(manager, (u32)(3 * (c0 + c1) + c2 + c3));
            tex_scale = sharedarray<scale_data>(manager, (u32)(3 * c0 + c2));
        }
        if (calls == toolkit::java_calls()) break;
    }
    const s32 c0 = counts[0], c1 = counts[1], c2 = counts[2];
    u8 tileflags = caster ? TF_CASTER : 0;
    if (vertex_rgba.isnull()) tileflags |= TF_HIDDEN;
    if (translucent) tileflags |= TF_TRANSLUCENT;

    // Grouped layout: kind k's faces start after those of the kinds below it.
    s32 next[FACE_KINDS];
    next[0] = 0;
    for (s32 k = 1; k < FACE_KINDS; ++k) next[k] = next[k - 1] + counts[k - 1];
    s32 tex0 = 0, tex1 = 3 * c0, tex2 = 3 * (c0 + c1), tex3 = 3 * (c0 + c1) + c2;
    s32 scale0 = 0, scale2 = 3 * c0;
    corners facecorners[255];
    uv_data uvs[255];
    for (s32 f = 0; f < faces; ++f) {
        const s32 i = 3 * f;
        const s32 F = next[kind[f]]++;
        const int* t = texture + i;
        const bool omitted = is_texture_omitted(t[0]) || is_texture_omitted(t[1]) || is_texture_omitted(t[2]);
        for (s32 k = 0; k < 3; ++k) {
            const int c = colour[i + k];
            const int p = plancolour ? plancolour[i + k] : -1;
            add_hsl(3 * F + k, (short)(omitted ? -1 : t[k]), c == -1 ? 0 : (u16)c, p == -1 ? 0 : (u16)p,
                    vx[i + k], vz[i + k], 0, n00, n01, n11, n10, s00, s01, s11, s10, 0, 0);
        }
        if (kind[f] <= FACE_TEXTURE)
            add_uv(F, vx[i], vx[i + 1], vx[i + 2], vz[i], vz[i + 1], vz[i + 2], uvs[F]);
        facecorners[F] = {{index[i], index[i + 1], index[i + 2]}};
        switch (kind[f]) {
            case FACE_TEXTURE_SCALE_PER_CORNER:
                for (s32 k = 0; k < 3; ++k) {
                    vertex_tex[tex0++] = (u16)t[k];
                    add_scale(x, z, scale0++, 0, 0, scale[i + k]);
                }
                break;
            case FACE_TEXTURE_PER_CORNER:
                for (s32 k = 0; k < 3; ++k) vertex_tex[tex1++] = (u16)t[k];
                break;
            case FACE_TEXTURE_SCALE:
                vertex_tex[tex2++] = (u16)t[0];
                add_scale(x, z, scale2++, 0, 0, scale[i]);
                break;
            case FACE_TEXTURE:
                vertex_tex[tex3++] = (u16)t[0];
                break;
            case FACE_GOURAUD:
            case FACE_MAP_ONLY:
                break;
            default:
                VANTREL_CHECK_AT(false, "ground", 446);
        }
    }

    complexground* made = new complexground(manager, pc, wd, vertex_rgba, vertex_planrgba, vertex_tex, tex_scale,
                                            facecorners, uvs, counts, tileflags, tileColour);
    // A tile built again replaces the old one, which would otherwise be lost.
    genericground*& slot = tiles[x * width + z];
    delete slot;
    slot = made;
}

// ---- Shadows -------------------------------------------------------------------------

shadow* ground::getshadow(int x, int z, shadow* reuse) {
    check_tile(x, z);
    genericground* t = tile(x, z);
    if (!t) return nullptr;
    check_pool();
    inuse_c::hold_c inuse(in_use);
    return t->getshadow(*this, x, z, reuse);
}

template <bool Add>
void ground::placeshadow(shadow* s, int x, int y, int z) {
    if (!s || !shadowmap) return;
    const toolkit& tk = toolkit::instance();
    const s32 sh = tk.m_ShadowShift;
    // The caster's position moved along the sun by its height, in cells.
    const s32 cx = wsub(x, wmul(y, tk.m_ShadowSkewX) >> 8) >> sh;
    const s32 cz = wsub(z, wmul(y, tk.m_ShadowSkewZ) >> 8) >> sh;
    if (Add) shadowmap->addshadow(*s, cx, cz);
    else shadowmap->delshadow(*s, cx, cz);
}

void ground::addshadow(shadow* s, int x, int y, int z, int, bool) { placeshadow<true>(s, x, y, z); }
void ground::delshadow(shadow* s, int x, int y, int z, int, bool) { placeshadow<false>(s, x, y, z); }

void ground::allocate_shadow_tex(sharedarray<unsigned char>& tex, int& column) {
    const s32 n = shadowmap->tilecells;
    if (!shadow_tex_pool.handle.block) {
        shadow_tex_next = 4;
        shadow_tex_pool = sharedarray<unsigned char>(manager, (u32)(n * 256 + 1));
        std::memset(shadow_tex_pool.elements(), 0, (size_t)n * 256);
    }
    tex = shadow_tex_pool;
    column = shadow_tex_next;
    shadow_tex_next += n;
    // The block cannot take another tile: the tiles keep it alive, the next asks anew.
    if (shadow_tex_next > 256 - n) shadow_tex_pool = sharedarray<unsigned char>();
}

// ---- Point lights --------------------------------------------------------------------

int pl_getlightingterm(int lx, int ly, int lz, int px, int py, int pz, const Vector4_s& n, int r) {
    const float dx = (float)wsub(lx, px), dy = (float)wsub(ly, py), dz = (float)wsub(lz, pz);
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A corner at the light itself has no direction to it: it is lit fully within a reach.
    if (d == 0.0f) return r > 0 ? 256 : 0;
    const float inv = 1.0f / d;
    const float q = d / (float)r;
    const float falloff = 1.0f - q * q;
    const float cosine = (dx * inv) * n.x + (dy * inv) * n.y + (dz * inv) * n.z;
    const float t = (cosine > 0.0f ? cosine : 0.0f) * (falloff > 0.0f ? falloff : 0.0f) * 2.0f;
    return t > 1.0f ? 256 : SSEMath::truncate_to_int(t * 256.0f);
}

namespace {
// The light's square of tiles, and its part inside the grid.
struct light_square {
    s64 xmin, xmax, zmin, zmax;
    s64 txlo, txhi, tzlo, tzhi;
    bool any() const { return txlo <= txhi && tzlo <= tzhi; }
    // Saturated at INT64_MAX: with tile size 1 a reach across the int range makes a square
    // of about 2^33 x 2^33 tiles, whose later entries do not fit 64 bits.
    s64 entry(s64 tx, s64 tz) const {
        const s64 W = xmax - xmin + 1, row = tz - zmin, col = tx - xmin;  // row, col >= 0
        if (row > 0 && W > (INT64_MAX - col) / row) return INT64_MAX;
        return row * W + col;
    }
    // The first entry at or past n that the walk reads (walk order reads entries upwards).
    s64 first_read_from(s64 n) const {
        const s64 W = xmax - xmin + 1;
        s64 row = n / W, col = n - row * W;
        if (zmin + row < tzlo) return entry(txlo, tzlo);
        if (col < txlo - xmin) return entry(txlo, zmin + row);
        if (col > txhi - xmin) return entry(txlo, zmin + row + 1);
        return n;
    }
};
}  // namespace

void ground::add_pointlight(s32 key, s32 x, s32 y, s32 z, s32 radius, u32 colour, const int* mask, s32 masklength) {
    check_pool();
    in_use.refuse("the ground is in use");
    const s32 S = tileshift;
    // 64 bits: a reach near the int range must not wrap the square around.
    const s64 r = (s64)radius - (tilesize >> 1);
    light_square q;
    q.xmin = ((s64)x - r) >> S;
    q.xmax = ((s64)x + r) >> S;
    q.zmin = ((s64)z - r) >> S;
    q.zmax = ((s64)z + r) >> S;
    q.txlo = q.xmin < 0 ? 0 : q.xmin;
    q.txhi = q.xmax >= width ? width - 1 : q.xmax;
    q.tzlo = q.zmin < 0 ? 0 : q.zmin;
    q.tzhi = q.zmax >= length ? length - 1 : q.zmax;
    const bool walk = q.zmin <= q.zmax && q.xmin <= q.xmax && q.any();
    if (walk) {
        if (!mask) throw new NullPointerException();
        const s64 last = q.entry(q.txhi, q.tzhi);
        if (last >= masklength) {
            const s64 bad = q.first_read_from(masklength < 0 ? 0 : masklength);
            throw new ArrayIndexOutOfBoundsException((int)(bad > INT32_MAX ? INT32_MAX : bad), masklength);
        }
    }

    linkable* node = freelights.next;
    if (freelights.empty_list()) return;  // every slot is taken: the light is not added
    node->unlink();
    activelights.append(node);
    pointlight* light = reinterpret_cast<pointlight*>(node);
    light->key = key;
    light->colour = colour;
    if (!walk) return;

    inuse_c::hold_c inuse(in_use);
    auto each_tile = [&](auto f) {
        for (s64 tz = q.tzlo; tz <= q.tzhi; ++tz)
            for (s64 tx = q.txlo; tx <= q.txhi; ++tx) {
                const int m = mask[q.entry(tx, tz)];
                if (m != 0 && tiles[(s32)tx * width + (s32)tz]) f((s32)tx, (s32)tz, m);
            }
    };
    u32 n = 0;
    each_tile([&](s32 tx, s32 tz, int) { n += tile(tx, tz)->pldata.handle.block ? 0 : 1; });
    sharedarray<tile_pldata> records;
    if (n) {
        records = sharedarray<tile_pldata>(manager, n);
        std::memset(records.elements(), 0, (size_t)n * sizeof(tile_pldata));
    }
    u16 next = 0;
    const s32 T = tilesize;
    each_tile([&](s32 tx, s32 tz, int m) {
        static const int CX[4] = {0, 0, 1, 1}, CZ[4] = {0, 1, 1, 0};
        s32 term[4];
        bool lit = false;
        for (int c = 0; c < 4; ++c) {
            const s32 cx = tx + CX[c], cz = tz + CZ[c];
            term[c] = pl_getlightingterm(x, y, z, cx * T, geth(cx, cz), cz * T, normals[corner_index(cx, cz)],
                                         (int)r);
            lit = lit || term[c] != 0;
        }
        if (!lit) return;
        genericground* t = tile(tx, tz);
        if (!t->pldata.handle.block) {
            complexground* ct = dynamic_cast<complexground*>(t);
            if (m != 1 && ct) {
                const bool diagonal = m == 3 || m == 5;
                const float x0 = (float)(tx << S), z0 = (float)(tz << S);
                if (splitground::needssplitting(*this, x0, z0, *ct, diagonal)) ct = cut(ct, tx, tz, diagonal);
                ct->fillfacegridmask(*manager, *this, tx, tz, diagonal);
                t = ct;
            }
            t->pldata = records;
            t->pldata_index = next++;
        }
        // The record's address is taken after the allocations above, which may move it.
        tile_pldata& rec = t->pldata[t->pldata_index];
        if (rec.count >= 4) return;  // a fifth light is not recorded on this tile
        const int k = rec.count;
        for (int c = 0; c < 4; ++c) rec.term[c][k] = (s16)term[c];
        rec.light[k] = light;
        rec.mask[k] = (u8)m;
        rec.count = (u8)(k + 1);
    });
}

complexground* ground::cut(complexground* t, int tx, int tz, bool diagonal) {
    splitground* old = dynamic_cast<splitground*>(t);
    // A cut tile that lost its lights is cut again from its source when the new light halves
    // it along the other diagonal.
    if (old && old->diagonal == diagonal) return t;
    complexground* src = old ? old->source : t;
    const float x0 = (float)(tx << tileshift), z0 = (float)(tz << tileshift);
    splitground* made = new splitground(*this, x0, z0, *src, diagonal);
    if (made->overflowed()) {
        made->source = nullptr;
        delete made;
        return t;
    }
    // The shadow texture follows the tile position, not its faces: it stays valid.
    made->shadow_tex = t->shadow_tex;
    made->shadow_tex_column = t->shadow_tex_column;
    tiles[tx * width + tz] = made;
    if (old) {
        old->source = nullptr;
        delete old;
    }
    return made;
}

void ground::del_pointlight(int key) {
    // A released pool leaves the lit tiles' records without memory; a draw in progress (a
    // texture request running Java) reads the records this would shift or free.
    check_pool();
    in_use.refuse("the ground is in use");
    linkable* node = activelights.next;
    for (; node != &activelights; node = node->next)
        if (reinterpret_cast<pointlight*>(node)->key == key) break;
    if (node == &activelights) return;
    node->unlink();
    freelights.append(node);
    const pointlight* light = reinterpret_cast<pointlight*>(node);
    for (s32 a = 0; a < width; ++a)
        for (s32 b = 0; b < length; ++b) {
            genericground* t = tiles[a * width + b];
            if (!t || !t->pldata.handle.block) continue;
            tile_pldata& rec = t->pldata[t->pldata_index];
            const int k = rec.count;
            int j = 0;
            while (j < k && rec.light[j] != light) ++j;
            if (j == k) continue;
            if (k == 1) {
                t->pldata = sharedarray<tile_pldata>();
                t->pldata_index = 0xFFFF;
                continue;
            }
            for (int p = j; p < k - 1; ++p) {
                rec.light[p] = rec.light[p + 1];
                rec.mask[p] = rec.mask[p + 1];
                for (int c = 0; c < 4; ++c) rec.term[c][p] = rec.term[c][p + 1];
            }
            rec.count = (u8)(k - 1);
        }
}

void ground::update_pointlights(const float* intensities, s32 count) {
    if (!intensities) return;
    s32 i = 0;
    for (linkable* node = activelights.next; node != &activelights && i < count; node = node->next, ++i) {
        const float v = intensities[i];
        // Below 0 would wrap to an overbright 16-bit value; NaN gives no light.
        const float c = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
        reinterpret_cast<pointlight*>(node)->intensity = (u16)SSEMath::truncate_to_int(c * 256.0f);
    }
}

// ---- Tiles ----------------------------------------------------------------------------

void ground::rendertile(threadresource& tr, int x, int z) {
    check_pool();
    check_tile(x, z);
    genericground* t = tile(x, z);
    if (!t || (t->tileflags & TF_HIDDEN)) return;
    // A texture request may run Java: the ground and the tile stay while it draws.
    inuse_c::hold_c inuse(in_use);
    t->render(tr, *this, x, z);
}

// ---- Map view ------------------------------------------------------------------------

void ground::renderplan(JNIEnv* env, threadresource& tr, int sx, int sy, int step, int x0, int z0, int x1, int z1,
                        jobjectArray rows) {
    // Laid out with the fractional step for the origin and the whole pixels between tiles;
    // the product wraps in 32 bits.
    const float d = (float)(step >> 8);
    const float Y0 = (float)sy + (float)(wmul(wsub(z1, z0), step) / 256);
    if (x0 >= x1) return;
    check_pool();
    const s64 nrows = (s64)x1 - x0, ncols = z1 > z0 ? (s64)z1 - z0 : 0;
    jniregion::require_length(env, rows, nrows);
    float X = (float)sx;
    for (s64 x = x0; x < x1; ++x) {
        objconvert::array_element row(env, rows, (jsize)(x - x0));
        {
            // Pinned while its tiles are drawn: nothing below calls into Java.
            pinned_jbooleanArrayRW selected(static_cast<jbooleanArray>(row.get()));
            selected.require(ncols);
            const bool column = x >= 0 && x < width;
            float Y = Y0;
            for (s64 z = z0; z < z1; ++z) {
                if (column && z >= 0 && z < length && selected.elements[z - z0]) {
                    genericground* t = tiles[(s32)x * width + (s32)z];
                    if (t) t->renderplan(tr, *this, (int)x, (int)z, X, Y, d);
                }
                Y = Y - d;
            }
        }
        X = X + d;
    }
}
