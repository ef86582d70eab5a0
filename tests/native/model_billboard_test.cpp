// Billboards: where the face pipeline places them (their per-draw fields), which it skips,
// and how one is drawn from its fields: the scaled sprite's size and corner, the skip past
// depth 1 and without a texture, the fade toward the distance fog, the mode numbers, no
// colour buffer, and the flag that a translucent texture sets.
#include <gtest/gtest.h>

#include "model_draw_fixture.h"

namespace model_test {
namespace {

const u16 Picture = 3, Translucent = 4;

class ModelBillboardDraw : public ModelDraw {
protected:
    void SetUp() override {
        ModelDraw::SetUp();
        upload(Picture, texturemetrics{}, pattern);
        texturemetrics t{};
        t.alphamode = 2;
        upload(Translucent, t, [](int i) { return (u32)i * 2654435761u; });
    }

    // A model of one face and one billboard on it, whose centre is the model point (x, y, z).
    model* with_board(int x, int y, int z, int w, int h, int texture, int op = 1, int blend = 1) {
        Input in;
        in.vertex(x - 3, y - 3, z).vertex(x - 3, y + 6, z).vertex(x + 6, y - 3, z);
        in.face(0, 1, 2, 0x2A5F);
        in.board(0, w, h, texture, op, blend, 0);
        in.billboards.push(-1);  // its label: none
        return build(in);
    }

    // The per-draw fields and the draw straight from them.
    static billboard_properties fields(s32 sx, s32 sy, s32 pw, s32 ph, float depth, float scalex = 1.0f,
                                       float scaley = 1.0f, u32 colour = 0xFFFFFFFFu) {
        billboard_properties p(colour);
        p.scalex = scalex;
        p.scaley = scaley;
        p.screenx = sx;
        p.screeny = sy;
        p.pixelwidth = pw;
        p.pixelheight = ph;
        p.depth = depth;
        return p;
    }

    // The texture as a sprite into the reference target, with the billboard's instance.
    void sprite(u16 id, int op, int blend, bool ztest, s32 x, s32 y, s32 w, s32 h, float z, u32 colour) {
        Sprite_c view(entry(id)->texels, 128, 128, 256);
        Sprite_c::RenderParams_s p{};
        p.X = x;
        p.Y = y;
        p.Z = z;
        p.Width = w;
        p.Height = h;
        p.Colour = colour;
        into_reference([&] { (view.*Sprite_c::ScaledRenderer(op, blend, true, ztest))(p, Sprite_c::Target_s::of(*tk)); });
        view.m_pPixels = nullptr;
    }
};

// The anchor through model-view, its view-space offset, the projection and the viewport;
// the extent along the camera's axes from the anchor in the world.
TEST_F(ModelBillboardDraw, ThePipelinePlacesEachVisibleBillboard) {
    const struct {
        const char* name;
        int x, y, z, w, h;
        float offx, offy;
        Matrix_c camera;
        s32 sx, sy, pw, ph;
        float depth;
    } cases[] = {
        {"at its face's centre", 16, 10, 0, 5, 7, 0, 0, Matrix_c(), 16, 10, 5, 7, 0.5f},
        {"offset in view space", 16, 10, 32, 5, 7, 3, -2, Matrix_c(), 19, 8, 5, 7, 0.75f},
    };
    for (const auto& c : cases) {
        tk->set_camera(c.camera);
        model* m = with_board(c.x, c.y, c.z, c.w, c.h, Picture);
        m->bbprops.elements()[0].offsetx = c.offx;
        m->bbprops.elements()[0].offsety = c.offy;
        draw(m);
        const billboard_properties& p = m->bbprops[0];
        EXPECT_EQ(p.screenx, c.sx) << c.name;
        EXPECT_EQ(p.screeny, c.sy) << c.name;
        EXPECT_EQ(p.pixelwidth, c.pw) << c.name;
        EXPECT_EQ(p.pixelheight, c.ph) << c.name;
        EXPECT_EQ(p.depth, c.depth) << c.name;
    }
    // Measured along the camera's own axes: a quarter turn about z.
    Matrix_c turn;
    turn.m[0][0] = 0;
    turn.m[0][1] = 1;
    turn.m[1][0] = -1;
    turn.m[1][1] = 0;
    tk->set_camera(turn);
    model* m = with_board(10, -16, 0, 5, 7, Picture);
    draw(m);
    const billboard_properties& p = m->bbprops[0];
    EXPECT_EQ(p.screenx, 16);
    EXPECT_EQ(p.screeny, 10);
    EXPECT_EQ(p.pixelwidth, 5);
    EXPECT_EQ(p.pixelheight, 7);
}

// An anchor outside the view is skipped and keeps the fields of its last visible draw; a
// billboard on a hidden face is drawn.
TEST_F(ModelBillboardDraw, OnlyVisibleAnchorsAreDrawnAlsoOnHiddenFaces) {
    model* m = with_board(16, 16, 0, 4, 4, Picture);
    draw(m);
    const billboard_properties before = m->bbprops[0];
    EXPECT_NE(live.at(16, 16), Background);
    Matrix_c away;
    away.m[3][0] = 30;  // the anchor at x 46, the face's corners from 43
    draw(m, away);
    EXPECT_EQ(m->bbprops[0].screenx, before.screenx);
    m->ftype = sharedarray<unsigned char>(&pool, 1);
    m->ftype.elements()[0] = FT_HIDDEN;
    live.clear();
    ref.clear();
    draw(m);
    sprite(Picture, 1, 1, true, 16 - 4, 16 - 4, 8, 8, 0.5f, m->bbprops[0].colour);
    expect_same("on a hidden face");
}

// Width = trunc(pixelwidth x scalex x 2) and X = screenx - Width / 2 (the half truncated);
// a negative or zero size draws nothing.
TEST_F(ModelBillboardDraw, SizeAndCornerFromTheFields) {
    model* m = build(Input());
    const struct {
        s32 pw;
        float scalex;
        s32 width, x;
    } cases[] = {
        {10, 1.5f, 30, 16 - 15}, {3, 0.5f, 3, 16 - 1}, {5, 1.0f, 10, 16 - 5}, {6, -1.0f, -12, 16 + 6}, {0, 1.0f, 0, 16},
    };
    const billboard b(0, 0, 0, (s16)Picture, 1, 1, false);
    for (const auto& c : cases) {
        live.clear();
        ref.clear();
        const billboard_properties p = fields(16, 12, c.pw, 4, 0.5f, c.scalex, 1.0f, 0xFF808080u);
        m->render_billboard<true>(&b, &p);
        sprite(Picture, 1, 1, true, c.x, 12 - 4, c.width, 8, 0.5f, 0xFF808080u);
        expect_same("size");
        if (c.width <= 0) {
            EXPECT_TRUE(untouched());
        }
    }
}

// Past depth 1.0, or without a texture, nothing is drawn and the flag stays; a translucent
// texture sets it whether or not anything is drawn.
TEST_F(ModelBillboardDraw, WhatIsSkippedAndWhatSetsTheFlag) {
    const struct {
        const char* name;
        float depth;
        u16 texture;
        u8 op, blend;
        bool colour;  // a colour buffer
        bool drawn, flag;
    } cases[] = {
        {"depth 1.0", 1.0f, Picture, 1, 1, true, true, false},
        {"just past depth 1.0", 1.0000001f, Translucent, 1, 1, true, false, false},
        {"no texture", 0.5f, 0xFFFF, 1, 1, true, false, false},
        {"a texture Java does not supply", 0.5f, 9, 1, 1, true, false, false},
        {"translucent", 0.5f, Translucent, 0, 1, true, true, true},
        {"colour operation 5", 0.5f, Translucent, 5, 1, true, false, true},
        {"blend mode 3", 0.5f, Translucent, 1, 3, true, false, true},
        {"no colour buffer", 0.5f, Translucent, 1, 1, false, false, true},
    };
    for (const auto& c : cases) {
        model* m = build(Input());
        target(c.colour, true);
        live.clear();
        const billboard b(0, 0, 0, (s16)c.texture, c.op, c.blend, false);
        const billboard_properties p = fields(16, 16, 4, 4, c.depth);
        m->render_billboard<true>(&b, &p);
        EXPECT_EQ(!untouched(), c.drawn) << c.name;
        EXPECT_EQ(m->hastransparency, c.flag) << c.name;
        for (int i = 0; i < W * H; ++i) ASSERT_EQ(live.depth[i], Far) << c.name << ": depth written";
    }
}

// Beyond the fog's start the colour fades toward the fog colour by m = trunc((depth - s) 255 /
// (1 - s)) & 255: each channel (c (255 - m) >> 8) + (g m >> 8), alpha kept.
TEST_F(ModelBillboardDraw, DistanceFogFadesTheColour) {
    model* m = build(Input());
    const u32 fog = 0x00204060u, colour = 0x80FF7F01u;
    const float s = 0.5f;
    auto fade = [&](u32 mm) {
        u32 out = colour & 0xFF000000u;
        for (int sh = 0; sh < 24; sh += 8) {
            const u32 c = (colour >> sh) & 0xFF, g = (fog >> sh) & 0xFF;
            out |= (((c * (255 - mm)) >> 8) + ((g * mm) >> 8)) << sh;
        }
        return out;
    };
    const struct {
        const char* name;
        int distance;
        float depth;
        u32 want;
    } cases[] = {
        {"no fog distance", 0, 0.9f, colour},
        {"at the start", 100, 0.5f, colour},
        {"just past the start: m = 0", 100, 0.50000006f, 0x80FE7E00u},
        {"depth 1: m = 255", 100, 1.0f, 0x801F3F5Fu},
        {"between", 100, 0.75f, fade((u32)_mm_cvttss_si32(_mm_set_ss(((0.75f - s) * 255.0f) / (1.0f - s))) & 0xFF)},
    };
    ASSERT_EQ(fade(0), 0x80FE7E00u);
    ASSERT_EQ(fade(255), 0x801F3F5Fu);
    for (const auto& c : cases) {
        tk->set_fog(fog, c.distance);
        RecomputeDistanceFogParams(s, fog);
        live.clear();
        ref.clear();
        const billboard b(0, 0, 0, (s16)Picture, 0, 1, false);  // modulate by the colour
        const billboard_properties p = fields(16, 16, 4, 4, c.depth, 1.0f, 1.0f, colour);
        m->render_billboard<false>(&b, &p);
        sprite(Picture, 0, 1, false, 12, 12, 8, 8, c.depth, c.want);
        expect_same(c.name);
    }
}

// Depth-tested or not by the member that draws it; never writing depth.
TEST_F(ModelBillboardDraw, DepthTestedByTheMembersWithDepth) {
    model* m = with_board(16, 16, 0, 4, 4, Picture);
    for (int i = 0; i < W * H; ++i) live.depth[i] = 0.25f;  // nearer than the billboard
    draw(m);
    EXPECT_EQ(live.at(16, 16), Background);
    for (int i = 0; i < W * H; ++i) ASSERT_EQ(live.depth[i], 0.25f);
    target(true, false);
    draw(m);
    EXPECT_NE(live.at(16, 16), Background) << "without a depth buffer";
    // Depth only: the fields are written, the depth stays, a translucent texture sets the flag.
    model* t = with_board(16, 16, 0, 4, 4, Translucent);
    t->hastransparency = false;
    t->bbprops.elements()[0].screenx = -7;
    target(false, true);
    live.clear();
    draw(t);
    EXPECT_EQ(t->bbprops[0].screenx, 16);
    EXPECT_TRUE(t->hastransparency);
    EXPECT_TRUE(untouched());
}

}  // namespace
}  // namespace model_test
