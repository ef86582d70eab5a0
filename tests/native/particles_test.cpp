// Particles against depth values that Java cannot put into a depth buffer: equal depth hides a
// circle but shows a texture, nearer and farther stored depths, and no instance writes depth.
#include <gtest/gtest.h>

#include <vector>

#include "library_mode.h"
#include "fake_jni.h"
#include "toolkit/texturecache.h"
#include "toolkit/threadresource.h"
#include "toolkit/toolkit.h"
#include "util/array/simplearray.h"
#include "util/liveregistry.h"

namespace {

const int W = 32, H = 32, One = 4096;
const u32 Background = 0xFF000000;
const s16 Circle = -1, Texture = 3;

class Particles : public LibraryModeTest {
protected:
    fakejni::Env fake;
    toolkit* tk = nullptr;
    threadresource* tr = nullptr;
    std::vector<u32> colour = std::vector<u32>(W * H, Background);
    float* depth = static_cast<float*>(_aligned_malloc(W * H * sizeof(float), 64));

    void SetUp() override {
        pinned_jintArrayRW::env = &fake.env;
        tk = new toolkit(&fake.env, reinterpret_cast<jobject>(0x100), reinterpret_cast<jobject>(0x200), 16);
        toolkit::m_pInstance = tk;
        tr = new threadresource(*tk, 0, 0);
        target(true, true);
        tk->setviewportdepth(0.0f, 1.0f);
        // Screen x = world x, y likewise; depth = world z / 128 + 1 / 2.
        const float p[16] = {1.0f / 16, 0, 0, 0, 0, 1.0f / 16, 0, 0, 0, 0, 1.0f / 64, 0, -1, -1, 0, 1};
        tk->set_projection(Matrix_c(p));
        fakejni::IntArray white{std::vector<jint>(texturecache::TexelCount, -1)};
        pinned_jintArrayRW pinned(fakejni::wrap(white));
        tk->upload_texture(Texture, pinned, texturemetrics{});
    }
    void TearDown() override {
        delete tr;
        delete tk;
        toolkit::m_pInstance = nullptr;
        _aligned_free(depth);
    }

    void target(bool withColour, bool withDepth) {
        tk->m_Width = W;
        tk->m_Height = H;
        tk->m_pColourBuffer = withColour ? colour.data() : nullptr;
        tk->m_pDepthBuffer = withDepth ? depth : nullptr;
        tk->resetclipping();
        tk->setup_backbuffer(tk->m_pColourBuffer, tk->m_pDepthBuffer, W, H, W);
    }

    void fill_depth(float d) {
        for (int i = 0; i < W * H; ++i) depth[i] = d;
    }

    // One particle of diameter 5 at (16, 16), depth 1/2.
    void draw(s16 texture, u32 c = 0xFFFFFFFF) {
        const s32 positions[3] = {16 * One, 16 * One, 0}, colours[1] = {(s32)c}, sizes[1] = {5 * 2048};
        const s16 textures[1] = {texture};
        tr->render_particles(positions, colours, sizes, textures, 1);
    }

    bool drawn_at_centre() const { return colour[16 * W + 16] != Background; }
    void expect_depth(float d) const {
        for (int i = 0; i < W * H; ++i) ASSERT_EQ(depth[i], d) << "depth word " << i;
    }
};

TEST_F(Particles, StoredDepthAgainstCircleAndTexture) {
    struct Case {
        float stored;
        bool circle, texture;
    } cases[] = {
        {0.5f, false, true},  // equal: the circle needs nearer, the texture nearer or as near
        {0.4999f, false, false},
        {0.5001f, true, true},
        {3.4e38f, true, true},
    };
    for (const Case& c : cases) {
        for (s16 texture : {Circle, Texture}) {
            std::fill(colour.begin(), colour.end(), Background);
            fill_depth(c.stored);
            draw(texture);
            EXPECT_EQ(drawn_at_centre(), texture == Circle ? c.circle : c.texture)
                << "stored " << c.stored << " texture " << texture;
            expect_depth(c.stored);
        }
    }
}

TEST_F(Particles, ColourOnlyTargetTestsNoDepth) {
    fill_depth(0.0f);
    target(true, false);
    for (s16 texture : {Circle, Texture}) {
        std::fill(colour.begin(), colour.end(), Background);
        draw(texture);
        EXPECT_TRUE(drawn_at_centre()) << texture;
    }
    expect_depth(0.0f);
}

TEST_F(Particles, DepthOnlyTargetChangesNothing) {
    fill_depth(3.4e38f);
    target(false, true);
    draw(Circle);
    draw(Texture);
    expect_depth(3.4e38f);
    for (u32 p : colour) ASSERT_EQ(p, Background);
}

// A circle is the toolkit's disc at the truncated centre, radius w >> 1, depth-tested at the
// particle's depth with its fraction; blend by the colour's alpha.
TEST_F(Particles, CircleIsTheDiscAtTheParticleDepth) {
    fill_depth(0.5000001f);  // nearer than this by less than any integer depth could say
    draw(Circle, 0x80FF0000);
    std::vector<u32> drawn = colour;
    std::fill(colour.begin(), colour.end(), Background);
    fill_depth(3.4e38f);
    tk->circle_fill(16, 16, 0, 2, 0x80FF0000, 1);
    EXPECT_EQ(drawn, colour);
}

int live_sprites() {
    int n = 0;
    LiveRegistry_c<Sprite_c>::ForEach([&](Sprite_c&) { ++n; });
    return n;
}

// The texture view of a batch is no live sprite, not even while Java is asked for a texture
// in the middle of the batch, after the view has drawn a cached one: no address that Java
// hands to the sprite exports may name it (destroying it would free the cache's texels).
TEST_F(Particles, TextureViewIsNoLiveSprite) {
    const s16 Missing = 5;
    fill_depth(3.4e38f);
    const int before = live_sprites();
    std::vector<int> during;
    fakejni::rec().onRequest = [&](jshort) {
        during.push_back(live_sprites());
        return false;
    };
    const s32 positions[6] = {16 * One, 16 * One, 0, 8 * One, 8 * One, 0};
    const s32 colours[2] = {-1, -1}, sizes[2] = {5 * 2048, 5 * 2048};
    const s16 textures[2] = {Texture, Missing};
    tr->render_particles(positions, colours, sizes, textures, 2);
    fakejni::rec().onRequest = [](jshort) { return false; };
    EXPECT_TRUE(drawn_at_centre());
    ASSERT_EQ(during.size(), 1u);
    EXPECT_EQ(during[0], before);
    EXPECT_EQ(live_sprites(), before);
}

}  // namespace
