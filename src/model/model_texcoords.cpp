// Texture coordinates of a model's textured faces, computed once at creation from the
// mappings that the Java side names per face: planar (three vertices span the texture),
// cylindrical, cube and spherical (projections about the centre of the faces that name the
// mapping, in a basis of its axis). All arithmetic is single precision in the order written.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "model/model.h"
#include "util/mymath.h"

namespace {

struct vec3 {
    float x, y, z;
};

inline vec3 sub(const vec3& a, const vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline float dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline vec3 cross(const vec3& a, const vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline vec3 xyz(const Vector4_s& v) { return {v.x, v.y, v.z}; }
inline float row_dot(const float (&basis)[9], int row, float x, float y, float z) {
    return basis[3 * row] * x + basis[3 * row + 1] * y + basis[3 * row + 2] * z;
}

// Quarter turns of the texture in its plane: 1 (-v, u), 2 (-u, -v), 3 (v, -u).
inline void uv_turn(int turn, float& u, float& v) {
    const float U = u, V = v;
    switch (turn) {
        case 1: u = -V; v = U; break;
        case 2: u = -U; v = -V; break;
        case 3: u = V; v = -U; break;
        default: break;
    }
}

// Cylinder and sphere: corners b and c come back next to corner a across the seam of the
// angle coordinate (u, or v when bit 0 of the uv turn is set).
void seam(int turn, float period, uv (&c)[3]) {
    float uv::*angle = (turn & 1) ? &uv::v : &uv::u;
    const float half = period / 2;
    for (int k = 1; k < 3; ++k) {
        if (c[k].*angle - c[0].*angle > half) c[k].*angle -= period;
        else if (c[0].*angle - c[k].*angle > half) c[k].*angle += period;
    }
}

// The basis scales of a mapping by its type (every type above 2 as a sphere's).
void scales(int type, int scalex, int scaley, int scalez, float& sx, float& sy, float& sz) {
    if (type == 1) {
        sx = scalex < 0 ? -(float)scalex * 0.0009765625f : 1.0f;
        sy = 64.0f / (float)scaley;
        sz = scalex > 0 ? (float)scalex * 0.0009765625f : 1.0f;
    } else if (type == 2) {
        sx = 64.0f / (float)scalex;
        sy = 64.0f / (float)scaley;
        sz = 64.0f / (float)scalez;
    } else {
        sx = (float)scalex * 0.0009765625f;
        sy = (float)scaley * 0.0009765625f;
        sz = (float)scalez * 0.0009765625f;
    }
}

// Faces that name no mapping, or one without a projection of its own: the texture as is.
const uv WholeTexture[3] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}};

}  // namespace

void model::getmatrix(int x, int y, int z, int turn, float sx, float sy, float sz, float (&out)[9]) {
    const float h = (float)y / 32767.0f;
    const float l = std::sqrt(1.0f - h * h);
    // Axis components of +-32767 square to below 2^31; the sum wraps as 32-bit ints do.
    const float o = std::sqrt((float)(s32)((u32)x * (u32)x + (u32)z * (u32)z));
    float r = 0.0f, t = 1.0f;
    if (o != 0.0f) {
        r = (float)x / o;
        t = (float)-z / o;
    }
    // One step of the axis turn is 64 angle units, 1/256 of a turn.
    const float c = mymath::cos((u32)(turn * 64)), s = mymath::sin((u32)(turn * 64));
    // The turn by the angle whose cosine is h about the horizontal axis (t, 0, r): its row 1
    // is the unit axis.
    const float R[3][3] = {{t * t * (1 - h) + h, -r * l, r * t * (1 - h)},
                           {r * l, h, -t * l},
                           {r * t * (1 - h), t * l, r * r * (1 - h) + h}};
    for (int k = 0; k < 3; ++k) {
        out[k] = (c * R[0][k] + s * R[2][k]) * sx;
        out[3 + k] = R[1][k] * sy;
        out[6 + k] = (-s * R[0][k] + c * R[2][k]) * sz;
    }
}

void model::cylinder_map(float x, float y, float z, float cx, float cy, float cz, const float (&basis)[9],
                         float repeat, int uvturn, float offset, float& u, float& v) {
    const float dx = x - cx, dy = y - cy, dz = z - cz;
    u = std::atan2(row_dot(basis, 0, dx, dy, dz), row_dot(basis, 2, dx, dy, dz)) / 6.2831855f + 0.5f;
    u = u * repeat;
    v = row_dot(basis, 1, dx, dy, dz) + 0.5f + offset;
    uv_turn(uvturn, u, v);
}

void model::sphere_map(float x, float y, float z, float cx, float cy, float cz, const float (&basis)[9], int uvturn,
                       float offset, float& u, float& v) {
    const float dx = x - cx, dy = y - cy, dz = z - cz;
    const float A = row_dot(basis, 0, dx, dy, dz), B = row_dot(basis, 1, dx, dy, dz),
                C = row_dot(basis, 2, dx, dy, dz);
    u = std::atan2(A, C) / 6.2831855f + 0.5f;
    v = std::asin(B / std::sqrt(A * A + B * B + C * C)) / 3.1415927f + 0.5f + offset;
    uv_turn(uvturn, u, v);
}

void model::cube_map(float x, float y, float z, float cx, float cy, float cz, int cubeface, const float (&basis)[9],
                     int uvturn, float f1, float f2, float f3, float& u, float& v) {
    const float dx = x - cx, dy = y - cy, dz = z - cz;
    const float a0 = row_dot(basis, 0, dx, dy, dz), a1 = row_dot(basis, 1, dx, dy, dz),
                a2 = row_dot(basis, 2, dx, dy, dz);
    switch (cubeface) {
        case 0: u = f1 + a0 + 0.5f; v = f3 - a2 + 0.5f; break;
        case 1: u = f1 + a0 + 0.5f; v = f3 + a2 + 0.5f; break;
        case 2: u = f1 - a0 + 0.5f; v = f2 - a1 + 0.5f; break;
        case 3: u = f1 + a0 + 0.5f; v = f2 - a1 + 0.5f; break;
        case 4: u = f3 + a2 + 0.5f; v = f2 - a1 + 0.5f; break;
        default: u = f3 - a2 + 0.5f; v = f2 - a1 + 0.5f; break;
    }
    uv_turn(uvturn, u, v);
}

// Ties go to the later test.
int model::getcubeface(float x, float y, float z) {
    const float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    if (ay > ax && ay > az) return y > 0 ? 0 : 1;
    if (az > ax && az > ay) return z > 0 ? 2 : 3;
    return x > 0 ? 4 : 5;
}

void model::calculatetexturecoords(const model_arrays& a, const s32* table) {
    const s32 T = ftexcount;
    if (!a.ftex.present() || T == 0) return;
    ftex = sharedarray<unsigned short>(pool, (u32)T);
    fuva = sharedarray<uv>(pool, (u32)T);
    fuvb = sharedarray<uv>(pool, (u32)T);
    fuvc = sharedarray<uv>(pool, (u32)T);
    auto textured = [&](s32 i) { return table[i] != -1 && table[i] < T; };

    if (!a.fmap.present()) {
        unsigned short* id = ftex.elements();
        uv *ua = fuva.elements(), *ub = fuvb.elements(), *uc = fuvc.elements();
        for (s32 i = 0; i < a.facecount; ++i) {
            if (!textured(i)) continue;
            const s32 m = table[i];
            id[m] = (u16)a.ftex[i];
            ua[m] = {0.0f, 127.0f};
            ub[m] = {127.0f, 127.0f};
            uc[m] = {0.0f, 0.0f};
        }
        return;
    }

    // Scratch for this call, in the pool; numbers past 254 name no mapping.
    const u32 n = (u32)std::min(a.mapcount, 255);
    sharedarray<float> minx(pool, n), miny(pool, n), minz(pool, n), maxx(pool, n), maxy(pool, n), maxz(pool, n);
    sharedarray<float> centrex(pool, n), centrey(pool, n), centrez(pool, n);
    sharedarray<float[9]> bases(pool, n);
    // Every allocation of this call is done: the element addresses hold from here on.
    float *lo[3] = {minx.elements(), miny.elements(), minz.elements()};
    float *hi[3] = {maxx.elements(), maxy.elements(), maxz.elements()};
    float *centre[3] = {centrex.elements(), centrey.elements(), centrez.elements()};
    float(*basis)[9] = bases.elements();
    const Vector4_s* pos = vpos.elements();

    // The box of every corner of every face that names a mapping, kept or not.
    for (u32 j = 0; j < n; ++j)
        for (int k = 0; k < 3; ++k) {
            lo[k][j] = 2.0e9f;
            hi[k][j] = -2.0e9f;
        }
    for (s32 i = 0; i < a.facecount; ++i) {
        const u8 h = (u8)a.fmap[i];
        if (h == 255) continue;
        for (const model_array<short>* c : {&a.fa, &a.fb, &a.fc}) {
            const Vector4_s& p = pos[(u16)(*c)[i]];
            const float q[3] = {p.x, p.y, p.z};
            for (int k = 0; k < 3; ++k) {
                if (q[k] < lo[k][h]) lo[k][h] = q[k];
                if (q[k] > hi[k][h]) hi[k][h] = q[k];
            }
        }
    }
    // A mapping that no face names keeps its box of +-2e9: its centre is 0.
    for (u32 j = 0; j < n; ++j) {
        const int type = a.maptype[j];
        if (type <= 0) continue;
        for (int k = 0; k < 3; ++k) centre[k][j] = (lo[k][j] + hi[k][j]) * 0.5f;
        float sx, sy, sz;
        scales(type, a.scalex[j], a.scaley[j], a.scalez[j], sx, sy, sz);
        getmatrix(a.mapp[j], a.mapm[j], a.mapn[j], a.axisturn[j], sx, sy, sz, basis[j]);
    }

    unsigned short* id = ftex.elements();
    uv* out[3] = {fuva.elements(), fuvb.elements(), fuvc.elements()};
    for (s32 i = 0; i < a.facecount; ++i) {
        if (!textured(i)) continue;
        const s32 m = table[i];
        id[m] = (u16)a.ftex[i];
        if (a.ftex[i] == -1) continue;
        const vec3 X[3] = {xyz(pos[(u16)a.fa[i]]), xyz(pos[(u16)a.fb[i]]), xyz(pos[(u16)a.fc[i]])};
        const u8 h = (u8)a.fmap[i];
        const int type = h == 255 ? -1 : a.maptype[h];
        uv c[3] = {WholeTexture[0], WholeTexture[1], WholeTexture[2]};
        if (type == 0) {
            const vec3 P = xyz(pos[(u16)a.mapp[h]]), M = xyz(pos[(u16)a.mapm[h]]), N = xyz(pos[(u16)a.mapn[h]]);
            const vec3 e1 = sub(M, P), e2 = sub(N, P), normal = cross(e1, e2);
            const vec3 t1 = cross(e2, normal), t2 = cross(e1, normal);
            const float ru = 1 / dot(t1, e1), rv = 1 / dot(t2, e2);
            for (int k = 0; k < 3; ++k) {
                const vec3 d = sub(X[k], P);
                c[k] = {dot(t1, d) * ru, dot(t2, d) * rv};
            }
        } else if (type >= 1 && type <= 3) {
            const float cx = centre[0][h], cy = centre[1][h], cz = centre[2][h];
            const int turn = a.uvturn[h];
            const float offset = (float)a.offset1[h] * 0.00390625f;
            if (type == 1) {
                const float repeat = (float)a.scalez[h] * 0.0009765625f;
                for (int k = 0; k < 3; ++k)
                    cylinder_map(X[k].x, X[k].y, X[k].z, cx, cy, cz, basis[h], repeat, turn, offset, c[k].u, c[k].v);
                seam(turn, repeat, c);
            } else if (type == 2) {
                const vec3 normal = cross(sub(X[1], X[0]), sub(X[2], X[0]));
                float sx, sy, sz;
                scales(2, a.scalex[h], a.scaley[h], a.scalez[h], sx, sy, sz);
                const float(&B)[9] = basis[h];
                const int face = getcubeface(row_dot(B, 0, normal.x, normal.y, normal.z) / sx,
                                             row_dot(B, 1, normal.x, normal.y, normal.z) / sy,
                                             row_dot(B, 2, normal.x, normal.y, normal.z) / sz);
                const float f2 = (float)a.offset2[h] * 0.00390625f, f3 = (float)a.offset3[h] * 0.00390625f;
                for (int k = 0; k < 3; ++k)
                    cube_map(X[k].x, X[k].y, X[k].z, cx, cy, cz, face, B, turn, offset, f2, f3, c[k].u, c[k].v);
            } else {
                for (int k = 0; k < 3; ++k)
                    sphere_map(X[k].x, X[k].y, X[k].z, cx, cy, cz, basis[h], turn, offset, c[k].u, c[k].v);
                seam(turn, 1.0f, c);
            }
        }
        for (int k = 0; k < 3; ++k) out[k][m] = {c[k].u * 128.0f, c[k].v * 128.0f};
    }
}
