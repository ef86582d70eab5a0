// Edits of a built model in place: face colours and textures, and its geometry in model
// space (scale, move, mirror, turns about the axes). Each tests its function-mask bits
// before it changes anything, and leaves the cached lit colours, normals and bounds so that
// their next use shows the change.
#include <cmath>
#include <utility>

#include "model/model.h"
#include "model/model_turns.h"
#include "toolkit/texturecache.h"
#include "util/exception.h"
#include "util/memorymanager/memorymanager.h"

namespace {

using namespace model_turns;

// The exact quarter turns about y: sign flips and swaps only.
inline void quarter_y(Vector4_s& v) {
    const float x = v.x;
    v.x = v.z;
    v.z = -x;
}
inline void half_y(Vector4_s& v) {
    v.x = -v.x;
    v.z = -v.z;
}
inline void three_quarters_y(Vector4_s& v) {
    const float x = v.x;
    v.x = -v.z;
    v.z = x;
}

// f on the first n entries of a (none when it is absent).
template <class F>
void each_vector(const sharedarray<Vector4_s>& a, s32 n, F f) {
    Vector4_s* v = a.elements();
    if (!v) return;
    for (s32 i = 0; i < n; ++i) f(v[i]);
}

// A texture's colouring of its faces: what decides whether a face must be lit again.
struct colouring_s {
    u8 greymix = 0, brighten = 0;
    bool scrolls = false;
};

colouring_s colouring_of(s16 id) {
    colouring_s c;
    // No texture colours a face plainly, toolkit or not.
    if (id == -1) return c;
    if (const texturemetrics* m = model::metrics_of((u16)id)) {
        c.greymix = m->greymix;
        c.brighten = m->brighten;
        c.scrolls = m->speed_u != 0 || m->speed_v != 0;
    }
    return c;
}

// c + (t - c) * amount / 128, the quotient rounded toward minus infinity; 32-bit wrapping
// arithmetic, as the components are meant to be in their fields' ranges.
inline u32 pull(u32 c, int t, int amount) {
    if (t == -1) return c;
    const s32 product = (s32)(((u32)t - c) * (u32)amount);
    return c + (u32)(product >> 7);
}

}  // namespace

// ---- Colours and textures ----

void model::recol(u16 oldcolour, u16 newcolour) {
    require_bits(FM_RECOL);
    check_not_in_use();
    check_pool();
    count_array_write();
    if (unsigned short* hsl = fhsl.elements())
        for (s32 i = 0; i < fcount; ++i)
            if (hsl[i] == oldcolour) hsl[i] = newcolour;
    // Lit again at the next draw, matched or not; billboards keep their colours.
    frgb = sharedarray<argb>();
}

void model::retex(s16 oldtexture, s16 newtexture) {
    require_bits(FM_RETEX);
    check_not_in_use();
    check_pool();
    if (ftex.isnull()) return;
    // Both descriptions before anything changes: an id past them raises.
    const colouring_s was = colouring_of(oldtexture), now = colouring_of(newtexture);
    count_array_write();
    unsigned short* tex = ftex.elements();
    for (s32 i = 0; i < ftexcount; ++i)
        if (tex[i] == (u16)oldtexture) tex[i] = (u16)newtexture;
    if (now.scrolls) uvanimated = true;
    if (was.greymix != now.greymix || was.brighten != now.brighten) frgb = sharedarray<argb>();
}

void model::tint(int hue, int saturation, int lightness, int amount) {
    if (!(functionmask & FM_TINT))
        throw new IllegalStateException("Can't tint if functionmask does not contain FM_TINT");
    check_not_in_use();
    check_pool();
    // All that the relight needs first: should it fail, the colours are as they were.
    lighting_c relight(*this);
    count_array_write();
    unsigned short* hsl = fhsl.elements();
    // The whole array: a copy's may be longer than its faces (a larger cache array).
    const s32 n = fhsl.count();
    for (s32 i = 0; i < n; ++i) {
        const u32 h = hsl[i];
        const u32 H = pull(h >> 10, hue, amount), S = pull((h >> 7) & 7, saturation, amount),
                  L = pull(h & 0x7F, lightness, amount);
        // A component pulled out of its field spills into its neighbours.
        hsl[i] = (unsigned short)(H << 10 | S << 7 | L);
    }
    if (hsl) billboards_follow_rgb();
    relight.fill();
}

// ---- Scale and move ----

void model::resize(int x, int y, int z) {
    const int scale[3] = {x, y, z};
    for (int k = 0; k < 3; ++k)
        if (scale[k] != 128) require_bits(FM_MODIFY_X << k);
    check_pool();
    count_array_write();
    float Vector4_s::*const axis[3] = {&Vector4_s::x, &Vector4_s::y, &Vector4_s::z};
    for (int k = 0; k < 3; ++k) {
        if (scale[k] == 128) continue;
        // Exactly scale / 128; the product rounded to float, then floored.
        const float factor = (float)scale[k] * 0.0078125f;
        each_vector(vpos, vcount, [&](Vector4_s& p) { p.*axis[k] = std::floor(factor * p.*axis[k]); });
    }
    boundsvalid = false;
}

void model::translate(int x, int y, int z) {
    const int offset[3] = {x, y, z};
    for (int k = 0; k < 3; ++k)
        if (offset[k] != 0) require_bits(FM_MODIFY_X << k);
    check_pool();
    count_array_write();
    const float fx = (float)x, fy = (float)y, fz = (float)z;
    each_vector(vpos, vcount, [&](Vector4_s& p) {
        p.x += fx;
        p.y += fy;
        p.z += fz;
    });
    boundsvalid = false;
}

// ---- Mirror ----

void model::mirror_z() {
    require_bits(FM_MIRROR_Z);
    check_not_in_use();
    check_pool();
    count_array_write();
    const auto negate = [](Vector4_s& v) { v.z = -v.z; };
    each_vector(vpos, vcount, negate);
    each_vector(vnormal, vused, negate);
    each_vector(vsharednormal, vused, negate);
    each_vector(fnormal, fcount, negate);
    // The reflection reverses every face's winding; trading corners b and c restores it. The
    // handles trade, not the contents, so models sharing the arrays keep their order.
    std::swap(fb, fc);
    if (!fuva.isnull()) std::swap(fuvb, fuvc);
    boundsvalid = false;
    frgb = sharedarray<argb>();
}

// ---- Turns ----

namespace {
// Checks shared by the plain turns: the bits, then nothing in use, then a live pool.
void begin_turn(const model& m, u32 bits) {
    m.require_bits(bits);
    m.check_not_in_use();
    m.check_pool();
}
}  // namespace

// The plain turns run on the toolkit's thread alone: a point-lit model's normals are
// rewritten in their own arrays where no other model shares them.
void model::xaxis_rotate(int angle) {
    begin_turn(*this, FM_MODIFY_Y | FM_MODIFY_Z);
    turn_positions([&] { xaxis_turn(angle); }, true);
}

void model::xaxis_turn(int angle) {
    const turn_s t(angle);
    each_vector(vpos, vcount, [&](Vector4_s& p) { turn_x(t, p); });
}

void model::yaxis_rotate(int angle) {
    begin_turn(*this, FM_MODIFY_X | FM_MODIFY_Z);
    // Only these exact values: an angle whole turns away takes the tables.
    if (angle == 4096) return yaxis_rotate90();
    if (angle == 8192) return yaxis_rotate180();
    if (angle == 12288) return yaxis_rotate270();
    const turn_s t(angle);
    turn_positions([&] { each_vector(vpos, vcount, [&](Vector4_s& p) { turn_y(t, p); }); }, true);
}

void model::zaxis_rotate(int angle) {
    begin_turn(*this, FM_MODIFY_X | FM_MODIFY_Y);
    turn_positions([&] { zaxis_turn(angle); }, true);
}

void model::zaxis_turn(int angle) {
    const turn_s t(angle);
    each_vector(vpos, vcount, [&](Vector4_s& p) { turn_z(t, p); });
}

void model::yaxis_rotate90() {
    turn_positions([&] { each_vector(vpos, vcount, quarter_y); }, true);
}

void model::yaxis_rotate180() {
    turn_positions([&] { each_vector(vpos, vcount, half_y); }, true);
}

void model::yaxis_rotate270() {
    turn_positions([&] { each_vector(vpos, vcount, three_quarters_y); }, true);
}

namespace {
// A turn with normals: positions of every vertex, the normals of the used ones and every
// face normal, by one rule; then bounds invalid and lit colours dropped.
template <class Turn>
void turn_with_normals(model& m, Turn turn) {
    model::count_array_write();
    each_vector(m.vpos, m.vcount, turn);
    each_vector(m.vnormal, m.vused, turn);
    each_vector(m.fnormal, m.fnormal.count(), turn);
    m.boundsvalid = false;
    m.frgb = sharedarray<argb>();
}
}  // namespace

void model::xaxis_rotate_withnormals(int angle) {
    begin_turn(*this, FM_MODIFY_Y | FM_MODIFY_Z | FM_MODIFY_NORMALS);
    if (vnormal.isnull()) return xaxis_rotate(angle);
    const turn_s t(angle);
    turn_with_normals(*this, [&](Vector4_s& v) { turn_x(t, v); });
}

void model::yaxis_rotate_withnormals(int angle) {
    begin_turn(*this, FM_MODIFY_X | FM_MODIFY_Z | FM_MODIFY_NORMALS);
    if (vnormal.isnull()) return yaxis_rotate(angle);
    if (angle == 4096) return yaxis_rotate90_withnormals();
    if (angle == 8192) return yaxis_rotate180_withnormals();
    if (angle == 12288) return yaxis_rotate270_withnormals();
    const turn_s t(angle);
    turn_with_normals(*this, [&](Vector4_s& v) { turn_y(t, v); });
}

void model::zaxis_rotate_withnormals(int angle) {
    begin_turn(*this, FM_MODIFY_X | FM_MODIFY_Y | FM_MODIFY_NORMALS);
    if (vnormal.isnull()) return zaxis_rotate(angle);
    const turn_s t(angle);
    turn_with_normals(*this, [&](Vector4_s& v) { turn_z(t, v); });
}

void model::yaxis_rotate90_withnormals() { turn_with_normals(*this, quarter_y); }
void model::yaxis_rotate180_withnormals() { turn_with_normals(*this, half_y); }
void model::yaxis_rotate270_withnormals() { turn_with_normals(*this, three_quarters_y); }
