/*
 * Rebuilds a tile so that each face lies on one side of a diagonal cut. A first pass classifies
 * the source faces to size the arrays; a second classifies them again and copies each face or cuts
 * it in two or three, with emit writing every output face. Source vertices keep their indices and
 * new points are appended after them. A cursor carries the read and write positions through the
 * second pass, so faces must be visited in stored order, kind by kind. Running out of vertices
 * sets m_Overflow, which the caller has to check.
 */
#include "terrain/splitground.h"

#include <cstring>

#include "core/SSEMath.h"
#include "terrain/ground.h"

namespace {
// Texture ids and scale records per face of each kind 0..4.
const int NTex[5] = {3, 3, 1, 1, 0};
const int NScale[5] = {3, 0, 1, 0, 0};

// Corner c's coordinates in a uv record (laid out corner 2, 1, 0).
float uv_u(const uv_data& d, int c) { return (&d.u2)[2 - c]; }
// Steps back through three floats from v2, so uv_data must keep each coordinate's three values
// adjacent, corner 2 first.
float uv_v(const uv_data& d, int c) { return (&d.v2)[2 - c]; }
void set_uv(uv_data& d, int c, float u, float v) {
    (&d.u2)[2 - c] = u;
    (&d.v2)[2 - c] = v;
}

// Output corners: 0..2 the source face's own, 3 and 4 the split points P and Q.
enum { P = 3, Q = 4 };
}  // namespace

// Asks nothing about the cut: a tile whose faces all lie on one side also qualifies, and the
// constructor then copies them unchanged.
bool splitground::needssplitting(ground&, float, float, complexground& tile, bool) { return tile.drawnfaces() > 0; }

int splitground::classify(const complexground& src, int face, float x0, float z0, bool diag, int* first) const {
    const Vector4_s* p = src.pc.elements();
    const corners& f = src.faces[face];
    float lx[3], lz[3];
    for (int k = 0; k < 3; ++k) {
        lx[k] = p[f.v[k]].x - x0;
        lz[k] = p[f.v[k]].z - z0;
    }
    bool right = true, left = true;
    for (int k = 0; k < 3; ++k) {
        right = right && isright(lx[k], lz[k], diag);
        left = left && isleft(lx[k], lz[k], diag);
    }
    // Points on the cut count for both sides, so a face that only touches it stays whole. Past
    // this test there is a corner strictly on each side, hence at most one on the cut.
    if (right || left) return 0;
    for (int k = 0; k < 3; ++k)
        if (onedge(lx[k], lz[k], diag)) {
            *first = k;
            return 2;
        }
    // With no corner on the cut, exactly two edges cross it. The result is the start of the edge
    // that does not: if 1-2 is uncrossed, first is 1 and corner 0 stands alone.
    auto crosses = [&](int a, int b) { return isleft(lx[a], lz[a], diag) != isleft(lx[b], lz[b], diag); };
    *first = !crosses(0, 1) ? 0 : !crosses(1, 2) ? 1 : 2;
    return 3;
}

bool splitground::needs_split(int face, float x0, float z0, int a, int b, bool diag) const {
    const Vector4_s* p = source->pc.elements();
    const corners& f = source->faces[face];
    const Vector4_s &A = p[f.v[a]], &B = p[f.v[b]];
    return isleft(A.x - x0, A.z - z0, diag) != isleft(B.x - x0, B.z - z0, diag);
}

// Fills facecount and returns an upper bound on vertices: one new point for a face cut in two, two
// for a face cut in three. Four vertices with one face of each sort give 4 + 1 + 2 = 7, though
// add_point may share some.
u32 splitground::getsplitfacecount(complexground& src, float x0, float z0, bool diag) {
    u32 V = (u32)src.pc.count();
    s32 face = 0;
    for (int k = 0; k < 5; ++k) {
        s32 n = 0;
        for (s32 i = 0; i < src.facecount[k]; ++i, ++face) {
            int first;
            const int c = classify(src, face, x0, z0, diag, &first);
            n += c == 0 ? 1 : c;
            V += c == 0 ? 0 : c - 1;
        }
        // At most 85 faces in three pieces each: a kind's count fits its byte.
        facecount[k] = (u8)n;
    }
    return V;
}

splitground::splitground(ground& g, float x0, float z0, complexground& src, bool diag)
    : complexground(src.tileflags), source(&src), diagonal(diag), m_Overflow(false) {
    memorymanager* manager = g.manager;
    // Has to run first: it sets the facecount entries that size the arrays below.
    const u32 V = getsplitfacecount(src, x0, z0, diag);
    const s32 N0 = facecount[0], N1 = facecount[1], N2 = facecount[2], N3 = facecount[3];
    const s32 F = drawnfaces();
    faces = sharedarray<corners>(manager, (u32)F);
    pc = sharedarray<Vector4_s>(manager, V);
    vertex_tex = sharedarray<unsigned short>(manager, (u32)(3 * (N0 + N1) + N2 + N3));
    uvs = sharedarray<uv_data>(manager, (u32)(N0 + N1 + N2 + N3));
    vertex_rgba = sharedarray<unsigned int>(manager, (u32)(3 * F));
    if (src.wd.handle.block) wd = sharedarray<unsigned short>(manager, V);
    // Counts never shrink, so equal sums mean that no face with scale records was cut; the records
    // would come out identical and the source's block is shared.
    if (src.facecount[0] + src.facecount[2] == N0 + N2) tex_scale = src.tex_scale;
    else tex_scale = sharedarray<scale_data>(manager, (u32)(3 * N0 + N2));

    // Every allocation is done: element addresses hold from here on.
    const s32 M = src.pc.count();
    std::memcpy(pc.elements(), src.pc.elements(), (size_t)M * sizeof(Vector4_s));
    if (wd.handle.block) std::memcpy(wd.elements(), src.wd.elements(), (size_t)M * sizeof(unsigned short));
    tilecolour = src.tilecolour;

    cursor c;
    c.vertexcount = (u32)M;
    s32 face = 0, colourbase = 0;
    for (int k = 0; k < 5; ++k)
        for (s32 i = 0; i < src.facecount[k]; ++i, ++face) {
            int first = 0;
            // Same inputs as in the counting pass, so the same answers: the pieces written match
            // the space allocated.
            switch (classify(src, face, x0, z0, diag, &first)) {
                case 0: copyface(face, colourbase, NTex[k], NScale[k], c); break;
                case 2: splitface_2(g, x0, z0, face, colourbase, NTex[k], NScale[k], c, first, diag); break;
                default: splitface_3(g, x0, z0, face, colourbase, NTex[k], NScale[k], c, first, diag); break;
            }
            // Source positions move once per source face, whatever the number of pieces; emit
            // moves the output positions once per piece.
            colourbase += 3;
            c.srctex += NTex[k];
            c.srcscale += NScale[k];
        }
    if (m_Overflow) return;
    // Gives back the room reserved for points that turned out to be shared.
    pc.handle.resize(c.vertexcount * (u32)sizeof(Vector4_s));
    if (wd.handle.block) wd.handle.resize(c.vertexcount * (u32)sizeof(unsigned short));
}

// Deletes source unconditionally, so a caller that keeps the unsplit tile must clear the source
// field before destroying this one.
splitground::~splitground() { delete source; }

void splitground::renderplan(threadresource& tr, ground& g, int x, int z, float X, float Y, float d) {
    source->renderplan(tr, g, x, z, X, Y, d);
}

void splitground::copyface(int face, int colourbase, int ntex, int nscale, cursor& c) {
    const int order[3] = {0, 1, 2};
    emit(face, colourbase, ntex, nscale, c, order, nullptr, 0, order);
}

// The order array picks the position, colour and uv of each output corner; texorder separately
// picks whose texture id and scale it takes, as a split point has none of its own.
void splitground::emit(int face, int colourbase, int ntex, int nscale, cursor& c, const int* order,
                       const edgepoint* points, int, const int* texorder) {
    const complexground& s = *source;
    const corners& f = s.faces[face];
    corners out;
    uv_data uv{};
    for (int k = 0; k < 3; ++k) {
        const int o = order[k];
        if (o < 3) {
            out.v[k] = f.v[o];
            vertex_rgba[c.outcolour + k] = s.vertex_rgba[colourbase + o];
            if (ntex > 0) set_uv(uv, k, uv_u(s.uvs[face], o), uv_v(s.uvs[face], o));
        } else {
            const edgepoint& e = points[o - P];
            out.v[k] = e.index;
            vertex_rgba[c.outcolour + k] = e.colour;
            if (ntex > 0) set_uv(uv, k, e.u, e.v);
        }
    }
    faces[c.outface] = out;
    if (ntex > 0) uvs[c.outface] = uv;
    if (ntex == 3)
        for (int k = 0; k < 3; ++k) vertex_tex[c.outtex + k] = s.vertex_tex[c.srctex + texorder[k]];
    else if (ntex == 1)
        vertex_tex[c.outtex] = s.vertex_tex[c.srctex];
    // A shared scale block is the source's own and already holds every record.
    const bool ownscale = tex_scale.handle.block != s.tex_scale.handle.block;
    if (ownscale && nscale == 3)
        for (int k = 0; k < 3; ++k) tex_scale[c.outscale + k] = s.tex_scale[c.srcscale + texorder[k]];
    else if (ownscale && nscale == 1)
        tex_scale[c.outscale] = s.tex_scale[c.srcscale];
    c.outface += 1;
    c.outcolour += 3;
    c.outtex += ntex;
    c.outscale += nscale;
}

// B and W share a side and L is alone. P lies on W-L and Q on L-B, leaving triangle P, L, Q and a
// quad cut into B, W, P and Q, B, P, all in the source's winding. In each piece the split points
// take the textures of the corners it lacks, so all three source textures stay present.
void splitground::splitface_3(ground& g, float x0, float z0, int face, int colourbase, int ntex, int nscale,
                              cursor& c, int first, bool diag) {
    const int B = first, W = (first + 1) % 3, L = (first + 2) % 3;
    const edgepoint pts[2] = {split_edge(g, face, x0, z0, W, L, diag, c.vertexcount),
                              split_edge(g, face, x0, z0, L, B, diag, c.vertexcount)};
    const int f0[3] = {B, W, P}, f1[3] = {P, L, Q}, f2[3] = {Q, B, P};
    const int t0[3] = {B, W, L}, t1[3] = {W, L, B}, t2[3] = {L, B, W};
    emit(face, colourbase, ntex, nscale, c, f0, pts, 2, t0);
    emit(face, colourbase, ntex, nscale, c, f1, pts, 2, t1);
    emit(face, colourbase, ntex, nscale, c, f2, pts, 2, t2);
}

// E lies on the cut with A and C on opposite sides, so one point P on A-C is enough. P takes C's
// texture in the first piece and A's in the second.
void splitground::splitface_2(ground& g, float x0, float z0, int face, int colourbase, int ntex, int nscale,
                              cursor& c, int first, bool diag) {
    const int E = first, A = (first + 1) % 3, C = (first + 2) % 3;
    const edgepoint pts[1] = {split_edge(g, face, x0, z0, A, C, diag, c.vertexcount)};
    const int f0[3] = {E, A, P}, f1[3] = {P, C, E};
    const int t0[3] = {E, A, C}, t1[3] = {A, C, E};
    emit(face, colourbase, ntex, nscale, c, f0, pts, 1, t0);
    emit(face, colourbase, ntex, nscale, c, f1, pts, 1, t1);
}

splitground::edgepoint splitground::split_edge(ground& g, int face, float x0, float z0, int a, int b, bool diag,
                                               u32& vertexcount) {
    const complexground& s = *source;
    const corners& f = s.faces[face];
    const Vector4_s &PA = s.pc[f.v[a]], &PB = s.pc[f.v[b]];
    const float ax = PA.x - x0, az = PA.z - z0, bx = PB.x - x0, bz = PB.z - z0;
    const float dx = bx - ax, dz = bz - az;
    // Solves for the fraction of the way from a to b where the edge meets the cut. The ends lie
    // strictly on opposite sides, so the divisor is not zero. For x = z, from (0, 128) to (128,
    // 0), t is -128 / -256 = 0.5, which gives (64, 64).
    const float t = diag ? ((128.0f - ax) - az) / (dz + dx) : (ax - az) / (dz - dx);
    edgepoint e{};
    u16 w = 0;
    if (s.wd.handle.block) {
        const s32 wa = s.wd[f.v[a]], wb = s.wd[f.v[b]];
        w = (u16)(wa + SSEMath::truncate_to_int((float)(wb - wa) * t));
    }
    const u32 ca = s.vertex_rgba[3 * face + a], cb = s.vertex_rgba[3 * face + b];
    // Blends the three low bytes, signed so that a falling channel works; the top byte stays 0.
    for (int sh = 0; sh < 24; sh += 8) {
        const s32 A = (ca >> sh) & 0xFF, B = (cb >> sh) & 0xFF;
        e.colour |= ((u32)(A + SSEMath::truncate_to_int((float)(B - A) * t)) & 0xFF) << sh;
    }
    // Faces beyond the source's uv records keep u and v at 0.
    if (face < s.uvs.count()) {
        const uv_data& d = s.uvs[face];
        e.u = uv_u(d, a) + (uv_u(d, b) - uv_u(d, a)) * t;
        e.v = uv_v(d, a) + (uv_v(d, b) - uv_v(d, a)) * t;
    }
    e.index = (u8)add_point(g, x0, z0, ax + dx * t, 0, az + dz * t, w, vertexcount);
    return e;
}

int splitground::add_point(ground& g, float x0, float z0, float lx, int yoffset, float lz, unsigned short w,
                           u32& vertexcount) {
    const float wx = x0 + lx, wz = z0 + lz;
    Vector4_s* p = pc.elements();
    // The comparison is exact, and a match keeps the existing vertex's height and w. Points that
    // differ in the last bit become separate vertices.
    for (u32 i = PC_FIRST_FREE; i < vertexcount; ++i)
        if (p[i].x == wx && p[i].z == wz) return (int)i;
    // Index 0 is only a filler that lets construction run on within its arrays.
    if (vertexcount >= (u32)TILE_MAX_VERTICES) {
        m_Overflow = true;
        return 0;
    }
    // The height comes from the ground at the truncated position, not from blending the edge's
    // ends.
    const s32 h = g.getavh(SSEMath::truncate_to_int(wx), SSEMath::truncate_to_int(wz));
    p[vertexcount] = {wx, (float)(s32)((u32)h + (u32)yoffset), wz, 1.0f};
    if (wd.handle.block) wd[(s32)vertexcount] = w;
    return (int)vertexcount++;
}
