/*
 * Fills and copies billboard records, and packs a face's HSL colour and transparency into one ARGB
 * word through two shared helpers, so that updating either part agrees with computing the whole.
 */
#include "model/billboard.h"

#include "util/colourutils.h"

billboard::billboard(u16 f, u16 w, u16 h, s16 t, u8 op, u8 blend, bool fl)
    : face(f), width(w), height(h), texture(t), blendmode(blend), colourop(op), flag(fl) {}

void billboard::copy(const billboard& src, u16 f) {
    *this = src;
    // Must follow the assignment, which overwrites face with the source's.
    face = f;
}

billboard_properties::billboard_properties(u32 c) : billboard_properties(c, 1.0f, 1.0f, 0.0f, 0.0f, 0) {}

billboard_properties::billboard_properties(u32 c, float sx, float sy, float ox, float oy, int r)
    : colour(c), scalex(sx), scaley(sy), offsetx(ox), offsety(oy), rotation(r),
      screenx(0), screeny(0), pixelwidth(0), pixelheight(0), depth(0.0f) {}

void billboard_properties::copy(const billboard_properties& src) {
    colour = src.colour;
    scalex = src.scalex;
    scaley = src.scaley;
    offsetx = src.offsetx;
    offsety = src.offsety;
    rotation = src.rotation;
}

namespace {
// The mask clears the top byte, so OR-ing in an alpha cannot mix with stray bits.
inline u32 face_rgb(u16 hsl) { return colourutils::hsl_2_rgb(hsl) & 0xFFFFFFu; }
// Widened before the shift, as 255 << 24 overflows a signed int; trans 55 gives 200, so
// 0xC8000000.
inline u32 face_alpha(u8 trans) { return (u32)(255 - trans) << 24; }
}  // namespace

u32 billboard_properties::face_colour(u16 hsl, u8 trans) { return face_rgb(hsl) | face_alpha(trans); }

void billboard_properties::follow_face_rgb(u16 hsl) { colour = (colour & 0xFF000000u) | face_rgb(hsl); }

void billboard_properties::follow_face_alpha(u8 trans) { colour = (colour & 0x00FFFFFFu) | face_alpha(trans); }
