#pragma once
// A model's billboards: a picture of the texture cache drawn as a scaled sprite at one vertex
// of the model, and the properties that animation changes and each draw fills in.
#include "util/types.h"

struct billboard {
    // The colour operation comes before the blend mode here, after it among the fields.
    billboard(u16 face, u16 width, u16 height, s16 texture, u8 colourop, u8 blendmode, bool flag);
    // Every field of src, then face.
    void copy(const billboard& src, u16 face);

    u16 face;       // model face collapsed onto one vertex at creation: that vertex anchors it
    u16 width;      // projected to pixels by the draw
    u16 height;
    s16 texture;    // texture id, looked up as unsigned; 0xFFFF none
    u8 blendmode;   // Sprite_c::BlendMode_e 0..2; others draw nothing
    u8 colourop;    // Sprite_c::ColourOp_e 0..4; others draw nothing
    bool flag;      // kept and copied, read by nothing else
};

struct billboard_properties {
    explicit billboard_properties(u32 colour);
    billboard_properties(u32 colour, float scalex, float scaley, float offsetx, float offsety, int rotation);
    // The six animated values of src; the per-draw fields stay.
    void copy(const billboard_properties& src);

    // The colour of a billboard from its face: the RGB of the face's HSL colour under alpha
    // 255 - its transparency. The follow forms take one part and keep the other.
    static u32 face_colour(u16 hsl, u8 trans);
    void follow_face_rgb(u16 hsl);
    void follow_face_alpha(u8 trans);

    u32 colour;      // 0xAARRGGBB for the colour operation
    float scalex;    // 1.0 neutral
    float scaley;
    float offsetx;   // added to the anchor after the camera transform
    float offsety;
    s32 rotation;    // 14-bit angle units; not drawn

    // Per draw: written for each billboard that passes the culler, read by its draw right after.
    s32 screenx;
    s32 screeny;
    s32 pixelwidth;
    s32 pixelheight;
    float depth;
};
