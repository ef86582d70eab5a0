// Animation: steps that change the model's own arrays in place (positions, normals,
// transparency, colours, billboard properties) for the members of label groups, of mask
// bits, or of the whole model, and the matrix step over masked vertices. Nothing keeps the
// rest pose; animate_end makes bounds and, after colour steps, lit colours stale. Steps
// allocate nothing.
#include <algorithm>

#include "model/model.h"
#include "model/model_turns.h"
#include "util/exception.h"

namespace {

using namespace model_turns;
typedef sharedarray2d<unsigned short>::Map Map;

// ---- Who takes part ----

// Member i's mask bits share one with bits; a model without mask bits lets every member
// take part, and a member past the mask array (its length is what Java gave) has none.
inline bool masked_in(const sharedarray<unsigned short>& mask, s32 i, int bits) {
    if (mask.isnull()) return true;
    return i < mask.count() && (mask[i] & bits) != 0;
}

// The members of the listed labels of one group, in list order (a member under two labels
// comes twice), optionally filtered by mask bits. A label not below the group's label count
// is skipped; negative ones are too.
class label_members {
public:
    label_members(const sharedarray2d<unsigned short>& group, const model_array<int>& labels,
                  const sharedarray<unsigned short>* mask = nullptr, int bits = 0)
        : m_Map(group.map.elements()), m_Count(group.map.count()), m_Items(group.items.elements()),
          m_Labels(labels), m_Mask(mask), m_Bits(bits) {}

    // The group was built: it has labels.
    bool built() const { return m_Count > 0; }

    // f() once for each listed label below the label count, empty or not.
    template <class F>
    void each_label(F f) const {
        for (s32 i = 0; i < m_Labels.length; ++i)
            if ((u32)m_Labels[i] < (u32)m_Count) f();
    }

    template <class F>
    void each(F f) const {
        for (s32 i = 0; i < m_Labels.length; ++i) {
            const u32 label = (u32)m_Labels[i];
            if (label >= (u32)m_Count) continue;
            const Map& entry = m_Map[label];
            for (s32 k = 0; k < entry.count; ++k) {
                const s32 member = m_Items[entry.start + k];
                if (!m_Mask || masked_in(*m_Mask, member, m_Bits)) f(member);
            }
        }
    }

private:
    const Map* m_Map;
    s32 m_Count;
    const unsigned short* m_Items;
    const model_array<int>& m_Labels;
    const sharedarray<unsigned short>* m_Mask;
    int m_Bits;
};

// Members 0 to n - 1.
class all_members {
public:
    explicit all_members(s32 n) : m_N(n) {}
    bool built() const { return true; }
    template <class F>
    void each_label(F f) const {
        f();
    }
    template <class F>
    void each(F f) const {
        for (s32 i = 0; i < m_N; ++i) f(i);
    }

private:
    s32 m_N;
};

// ---- Vertex steps ----

// The mean position of the members plus (x, y, z), or (x, y, z) without members; the
// number of members counted.
template <class Members>
s32 set_origin(model& m, const Members& vertices, int x, int y, int z) {
    float sum[3] = {0.0f, 0.0f, 0.0f};
    s32 count = 0;
    const Vector4_s* pos = m.vpos.elements();
    vertices.each([&](s32 i) {
        sum[0] += pos[i].x;
        sum[1] += pos[i].y;
        sum[2] += pos[i].z;
        ++count;
    });
    const float offset[3] = {(float)x, (float)y, (float)z};
    for (int k = 0; k < 3; ++k) m.animorigin[k] = count > 0 ? sum[k] / (float)count + offset[k] : offset[k];
    return count;
}

template <class Members>
void move_by(model& m, const Members& vertices, float dx, float dy, float dz) {
    Vector4_s* pos = m.vpos.elements();
    vertices.each([&](s32 i) {
        pos[i].x += dx;
        pos[i].y += dy;
        pos[i].z += dz;
    });
}

// The turns of one rotation step: each axis whose angle is not 0, x before z when xFirst,
// else z before x, y last.
struct rotation_s {
    turn_s tx, ty, tz;
    bool ax, ay, az, xFirst;
    rotation_s(int x, int y, int z, bool xfirst)
        : tx(x), ty(y), tz(z), ax(x != 0), ay(y != 0), az(z != 0), xFirst(xfirst) {}
    void operator()(Vector4_s& v) const {
        if (xFirst) {
            if (ax) turn_x(tx, v);
            if (az) turn_z(tz, v);
        } else {
            if (az) turn_z(tz, v);
            if (ax) turn_x(tx, v);
        }
        if (ay) turn_y(ty, v);
    }
};

// f on each member's position taken about the origin.
template <class Members, class F>
void about_origin(model& m, const Members& vertices, F f) {
    Vector4_s* pos = m.vpos.elements();
    const float* o = m.animorigin;
    vertices.each([&](s32 i) {
        Vector4_s& p = pos[i];
        p.x -= o[0];
        p.y -= o[1];
        p.z -= o[2];
        f(p);
        p.x += o[0];
        p.y += o[1];
        p.z += o[2];
    });
}

template <class Members>
void rotate_members(model& m, const Members& vertices, const rotation_s& r) {
    about_origin(m, vertices, r);
}

// The members' normals by the same turns (no origin); a vertex past the used ones has none.
template <class Members>
void rotate_normals(model& m, const Members& vertices, const rotation_s& r) {
    if (!(m.functionmask & FM_ANIMATE_NORMALS))
        throw new IllegalStateException(
            "Attempted to animate normals when function mask doesn't contain FM_ANIMATE_NORMALS: ");
    Vector4_s* normal = m.vnormal.elements();
    if (!normal) return;
    vertices.each([&](s32 i) {
        if (i < m.vused) r(normal[i]);
    });
}

// Scale factors in 1/128.
template <class Members>
void scale_members(model& m, const Members& vertices, int x, int y, int z) {
    const float fx = (float)x, fy = (float)y, fz = (float)z;
    about_origin(m, vertices, [&](Vector4_s& p) {
        p.x = (p.x * fx) * 0.0078125f;
        p.y = (p.y * fy) * 0.0078125f;
        p.z = (p.z * fz) * 0.0078125f;
    });
}

// ---- Face steps, and the billboards that follow their faces ----

// A copy may hold more billboard properties than billboards (a larger cache array).
inline s32 billboard_count(const model& m) {
    return m.bbprops.isnull() ? 0 : std::min(m.billboards.count(), m.bbprops.count());
}

// f(properties, face) for every billboard.
template <class F>
void each_billboard(model& m, F f) {
    const billboard* boards = m.billboards.elements();
    billboard_properties* props = m.bbprops.elements();
    for (s32 b = 0, n = billboard_count(m); b < n; ++b) f(props[b], boards[b].face);
}

inline s64 clamp64(s64 v, s64 lo, s64 hi) { return v < lo ? lo : v > hi ? hi : v; }

// Transparency + 8x, kept within 0..255.
template <class Members>
void change_transparency(model& m, const Members& faces, int x) {
    if (m.ftrans.isnull()) return;
    unsigned char* trans = m.ftrans.elements();
    faces.each([&](s32 f) { trans[f] = (unsigned char)clamp64((s64)trans[f] + (s64)x * 8, 0, 255); });
    m.billboards_follow_alpha();
}

// Hue + x wrapping in 6 bits; saturation + y and lightness + z kept in their ranges. Every
// listed label that the group has marks the colours changed, empty or not.
template <class Members>
void change_colour(model& m, const Members& faces, int x, int y, int z) {
    if (m.fhsl.isnull()) return;
    unsigned short* hsl = m.fhsl.elements();
    faces.each([&](s32 f) {
        const u32 h = hsl[f];
        const u32 hue = ((h >> 10) + (u32)x) & 63;
        const u32 saturation = (u32)clamp64((s64)((h >> 7) & 7) + y, 0, 7);
        const u32 lightness = (u32)clamp64((s64)(h & 0x7F) + z, 0, 127);
        hsl[f] = (unsigned short)(hue << 10 | saturation << 7 | lightness);
    });
    faces.each_label([&] { m.colourschanged = true; });
    m.billboards_follow_rgb();
}

// ---- Billboard steps ----

template <class Members>
void billboard_step(model& m, int type, const Members& boards, int x, int y, bool wrapRotation) {
    billboard_properties* props = m.bbprops.elements();
    switch (type) {
    case model::AT_BILLBOARD_OFFSET:
        boards.each([&](s32 b) {
            props[b].offsetx += (float)x;
            props[b].offsety += (float)y;
        });
        break;
    case model::AT_BILLBOARD_ROTATION:
        boards.each([&](s32 b) {
            const u32 r = (u32)props[b].rotation + (u32)x;
            props[b].rotation = (s32)(wrapRotation ? r & 0x3FFF : r);
        });
        break;
    case model::AT_BILLBOARD_SCALE: {
        const float fx = (float)x, fy = (float)y;
        boards.each([&](s32 b) {
            props[b].scalex = (props[b].scalex * fx) * 0.0078125f;
            props[b].scaley = (props[b].scaley * fy) * 0.0078125f;
        });
        break;
    }
    default:
        break;
    }
}

// ---- The step frame ----

// 15 fraction bits: the integer part and the fraction, added.
inline float fixed15(int e) { return (float)(e >> 15) + (float)(e & 0x7FFF) * (1.0f / 32768.0f); }

struct mat3 {
    float m[3][3];
    static mat3 diag(float x, float y, float z) { return {{{x, 0.0f, 0.0f}, {0.0f, y, 0.0f}, {0.0f, 0.0f, z}}}; }
    mat3 operator*(const mat3& b) const {
        mat3 r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) r.m[i][j] = m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j] + m[i][2] * b.m[2][j];
        return r;
    }
    mat3 transposed() const {
        mat3 r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) r.m[i][j] = m[j][i];
        return r;
    }
    void apply(const float (&v)[3], float (&out)[3]) const {
        for (int i = 0; i < 3; ++i) out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
    }
};

// Turns on column vectors: Rx and Ry as the label step turns, Rz the other way.
mat3 rotation_matrix(int x, int y, int z) {
    const turn_s a(x), b(y), c(z);
    const mat3 rx = {{{1.0f, 0.0f, 0.0f}, {0.0f, a.c, -a.s}, {0.0f, a.s, a.c}}};
    const mat3 ry = {{{b.c, 0.0f, b.s}, {0.0f, 1.0f, 0.0f}, {-b.s, 0.0f, b.c}}};
    const mat3 rz = {{{c.c, -c.s, 0.0f}, {c.s, c.c, 0.0f}, {0.0f, 0.0f, 1.0f}}};
    return ry * rx * rz;
}

// A step frame read from its Java ints: basis B, translation e, offset k (the last two only
// for rotations and scales).
struct frame_s {
    mat3 B;
    float e[3] = {0.0f, 0.0f, 0.0f};
    float k[3] = {0.0f, 0.0f, 0.0f};
    frame_s(const model_array<int>& f, bool full) {
        for (int i = 0; i < 9; ++i) B.m[i / 3][i % 3] = fixed15(f[i]);
        if (!full) return;
        for (int i = 0; i < 3; ++i) e[i] = fixed15(f[9 + i]);
        k[0] = fixed15(f[12]);
        k[1] = fixed15(f[13]);
    }
};

// p' = B (M (Bt p + k - o) + o) + e = A p + t, with A = B M Bt and t = B (M (k - o) + o) + e,
// folded once before the members.
template <class Members>
void transform_in_frame(model& m, const Members& vertices, const frame_s& fr, const mat3& M) {
    const mat3 Bt = fr.B.transposed();
    float* o = m.animorigin;
    if (m.originfromvertices) {
        float bo[3];
        Bt.apply({o[0], o[1], o[2]}, bo);
        for (int i = 0; i < 3; ++i) o[i] = bo[i] + fr.k[i];
        m.originfromvertices = false;
    }
    const mat3 A = fr.B * M * Bt;
    const float ko[3] = {fr.k[0] - o[0], fr.k[1] - o[1], fr.k[2] - o[2]};
    float mko[3], t[3];
    M.apply(ko, mko);
    const float w[3] = {mko[0] + o[0], mko[1] + o[1], mko[2] + o[2]};
    fr.B.apply(w, t);
    for (int i = 0; i < 3; ++i) t[i] += fr.e[i];
    Vector4_s* pos = m.vpos.elements();
    vertices.each([&](s32 i) {
        Vector4_s& p = pos[i];
        const float x = p.x, y = p.y, z = p.z;
        p.x = A.m[0][0] * x + A.m[0][1] * y + A.m[0][2] * z + t[0];
        p.y = A.m[1][0] * x + A.m[1][1] * y + A.m[1][2] * z + t[1];
        p.z = A.m[2][0] * x + A.m[2][1] * y + A.m[2][2] * z + t[2];
    });
}

// ---- One step over member sets ----

// What the three step kinds differ in, besides who takes part.
struct step_options {
    bool xFirst;          // a rotation turns x before z
    bool normals;         // a rotation turns the normals too
    bool wrapRotation;    // a billboard's rotation wraps in 14 bits
    bool markOrigin;      // an origin taken from at least one vertex marks originfromvertices
};

// Faces and billboards of a group that was never built take no step.
template <class Vertices, class Faces, class Boards>
void apply_step(model& m, int type, const Vertices& vertices, const Faces& faces, const Boards& boards, int x,
                int y, int z, const step_options& opt) {
    switch (type) {
    case model::AT_ORIGIN:
        if (set_origin(m, vertices, x, y, z) > 0 && opt.markOrigin) m.originfromvertices = true;
        break;
    case model::AT_TRANSLATE:
        move_by(m, vertices, (float)x, (float)y, (float)z);
        break;
    case model::AT_ROTATE: {
        const rotation_s r(x, y, z, opt.xFirst);
        rotate_members(m, vertices, r);
        if (opt.normals) rotate_normals(m, vertices, r);
        break;
    }
    case model::AT_SCALE:
        scale_members(m, vertices, x, y, z);
        break;
    case model::AT_TRANSPARENCY:
        if (faces.built()) change_transparency(m, faces, x);
        break;
    case model::AT_COLOUR:
        if (faces.built()) change_colour(m, faces, x, y, z);
        break;
    case model::AT_BILLBOARD_OFFSET:
    case model::AT_BILLBOARD_ROTATION:
    case model::AT_BILLBOARD_SCALE:
        if (boards.built()) billboard_step(m, type, boards, x, y, opt.wrapRotation);
        break;
    default:
        break;
    }
}

}  // namespace

// ---- Opening and closing ----

int model::animate_start() {
    if (plist.map.count() == 0) return 0;
    animorigin[0] = animorigin[1] = animorigin[2] = 0.0f;
    return 1;
}

void model::animate_end() {
    if (colourschanged) {
        check_not_in_use();
        count_array_write();
        // Lit again from the changed HSL colours at the next draw.
        frgb = sharedarray<argb>();
        colourschanged = false;
    }
    boundsvalid = false;
}

// ---- The three step kinds ----

void model::animate_transform(int type, const model_array<int>& labels, int x, int y, int z, int flags,
                              bool normals) {
    check_pool();
    const label_members vertices(plist, labels), faces(flist, labels), boards(bblist, labels);
    count_array_write();
    apply_step(*this, type, vertices, faces, boards, x, y, z, {(flags & 1) != 0, normals, true, false});
}

void model::animate_partialtransform(int type, const model_array<int>& labels, int x, int y, int z, bool normals,
                                     int bits, const model_array<int>& frame) {
    const bool turnOrScale = type == AT_ROTATE || type == AT_SCALE;
    if (frame.present()) frame.require(turnOrScale ? 14 : 9);
    check_pool();
    const label_members vertices(plist, labels, &vbits, bits);
    count_array_write();
    const bool inFrame = frame.present() && (type == AT_TRANSLATE || turnOrScale);
    if (inFrame) {
        const frame_s fr(frame, turnOrScale);
        if (type == AT_TRANSLATE) {
            const float d[3] = {(float)x, (float)y, (float)z};
            float t[3];
            fr.B.apply(d, t);
            move_by(*this, vertices, t[0], t[1], t[2]);
        } else {
            // Normals are not turned in a frame.
            transform_in_frame(*this, vertices, fr,
                               type == AT_ROTATE ? rotation_matrix(x, y, z)
                                                 : mat3::diag((float)x, (float)y, (float)z));
        }
        return;
    }
    const label_members faces(flist, labels, &fbits, bits), boards(bblist, labels);
    apply_step(*this, type, vertices, faces, boards, x, y, z, {false, normals, true, true});
}

void model::animate_shadowtransform(int type, int x, int y, int z) {
    check_pool();
    const all_members vertices(vcount), faces(fcount), boards(billboard_count(*this));
    count_array_write();
    apply_step(*this, type, vertices, faces, boards, x, y, z, {false, false, false, false});
}

// ---- Billboards after their faces ----

void model::billboards_follow_rgb() {
    const unsigned short* hsl = fhsl.elements();
    each_billboard(*this, [&](billboard_properties& p, u16 face) { p.follow_face_rgb(hsl[face]); });
}

void model::billboards_follow_alpha() {
    const unsigned char* trans = ftrans.elements();
    each_billboard(*this, [&](billboard_properties& p, u16 face) { p.follow_face_alpha(trans[face]); });
}

// ---- The matrix step ----

void model::matrix_partialtransform(const Matrix_c& matrix, int bits, bool inverse) {
    if (vbits.isnull()) return;
    check_pool();
    count_array_write();
    const float(&R)[4][4] = matrix.m;
    Vector4_s* pos = vpos.elements();
    for (s32 i = 0; i < vused; ++i) {
        if (!masked_in(vbits, i, bits)) continue;
        Vector4_s& p = pos[i];
        float out[4];
        if (!inverse) {
            for (int j = 0; j < 4; ++j) out[j] = p.x * R[0][j] + p.y * R[1][j] + p.z * R[2][j] + R[3][j];
        } else {
            // Back through a rotation and translation: the transpose of the upper 3 x 3.
            const float d[3] = {p.x - R[3][0], p.y - R[3][1], p.z - R[3][2]};
            for (int j = 0; j < 4; ++j) out[j] = d[0] * R[j][0] + d[1] * R[j][1] + d[2] * R[j][2];
        }
        p = {out[0], out[1], out[2], out[3]};
    }
}
