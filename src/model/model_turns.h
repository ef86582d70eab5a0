#pragma once
// Turns of a point about one axis by a 14-bit angle, as the geometric edits and the
// animation steps make them: each product rounded to float, then one sum.
#include "core/Matrix.h"
#include "util/mymath.h"

namespace model_turns {

struct turn_s {
    float c, s;
    explicit turn_s(int angle) : c(mymath::cos((u32)angle)), s(mymath::sin((u32)angle)) {}
};

// About x: y' = y c - z s, z' = y s + z c.
inline void turn_x(const turn_s& t, Vector4_s& v) {
    const float y = v.y * t.c - v.z * t.s;
    const float z = v.y * t.s + v.z * t.c;
    v.y = y;
    v.z = z;
}

// About y: x' = x c + z s, z' = z c - x s.
inline void turn_y(const turn_s& t, Vector4_s& v) {
    const float x = v.x * t.c + v.z * t.s;
    const float z = v.z * t.c - v.x * t.s;
    v.x = x;
    v.z = z;
}

// About z: x' = x c + y s, y' = y c - x s.
inline void turn_z(const turn_s& t, Vector4_s& v) {
    const float x = v.x * t.c + v.y * t.s;
    const float y = v.y * t.c - v.x * t.s;
    v.x = x;
    v.y = y;
}

}  // namespace model_turns
