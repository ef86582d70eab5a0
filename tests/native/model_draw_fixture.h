#pragma once
// Models drawn straight from C++: a 32 x 32 colour and depth target of the toolkit (built
// with texture descriptions), a thread resource, and an orthographic view in which a model
// point (x, y, z) under the identity world matrix lands at screen (x, y), depth z / 128 + 1/2.
// A second target takes reference drawings: the triangle instance that a face should reach,
// fed the record that the face should produce, drawn the same way.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "core/SSEMath.h"
#include "model/model.h"
#include "model_fixture.h"
#include "raster/Instances.h"
#include "raster/Rasterizer.h"
#include "sprite/Sprite.h"
#include "toolkit/threadresource.h"
#include "util/array/simplearray.h"

namespace model_test {

using namespace Rasterizer_n;

class ModelDraw : public ModelTest {
protected:
    static constexpr int W = 32, H = 32;
    static constexpr u32 Background = 0xFF102030u;
    static constexpr float Far = 3.4e38f;

    struct Buffers {
        u32* colour = static_cast<u32*>(_aligned_malloc(W * H * 4, 64));
        float* depth = static_cast<float*>(_aligned_malloc(W * H * 4, 64));
        ~Buffers() {
            _aligned_free(colour);
            _aligned_free(depth);
        }
        void clear(u32 c = Background, float z = Far) {
            for (int i = 0; i < W * H; ++i) {
                colour[i] = c;
                depth[i] = z;
            }
        }
        u32 at(int x, int y) const { return colour[y * W + x]; }
        float z(int x, int y) const { return depth[y * W + x]; }
    };

    void SetUp() override {
        ModelTest::SetUp();
        textures(16);
        pinned_jintArrayRW::env = &fake.env;
        tr = new threadresource(*tk, 0, 0);
        view();
        live.clear();
        ref.clear();
        model::modelcount = 0;
    }
    void TearDown() override {
        fakejni::rec().onRequest = [](jshort) { return false; };
        delete tr;
        m_pColourBuffer = nullptr;
        m_pDepthBuffer = nullptr;
        ModelTest::TearDown();
    }

    // Both buffers, the view and the light of every test.
    void view() {
        target(true, true);
        tk->setviewportdepth(0.0f, 1.0f);
        const float p[16] = {1.0f / 16, 0, 0, 0, 0, 1.0f / 16, 0, 0, 0, 0, 1.0f / 64, 0, -1, -1, 0, 1};
        tk->set_projection(Matrix_c(p));
        tk->set_fog(0, 0);
        tk->set_globalsun(0xFFE0C0, 0.69921875f, 1.2f, 1.0f, -2.0f, 3.0f);
    }
    // A new toolkit of n texture descriptions (none resident) and thread resource, viewed so.
    void renew_toolkit(int n) {
        delete tr;
        textures(n);
        tr = new threadresource(*tk, 0, 0);
        view();
    }

    // The live target with or without each buffer.
    void target(bool withColour, bool withDepth) {
        tk->m_Width = W;
        tk->m_Height = H;
        tk->m_pColourBuffer = withColour ? live.colour : nullptr;
        tk->m_pDepthBuffer = withDepth ? live.depth : nullptr;
        tk->resetclipping();
        tk->setup_backbuffer(tk->m_pColourBuffer, tk->m_pDepthBuffer, W, H, W);
    }

    // Draws into the reference target: the rasterizer's and the toolkit's buffers for the
    // length of f.
    void into_reference(const std::function<void()>& f) {
        u32* c = m_pColourBuffer;
        float* d = m_pDepthBuffer;
        m_pColourBuffer = c ? ref.colour : nullptr;
        m_pDepthBuffer = d ? ref.depth : nullptr;
        tk->m_pColourBuffer = m_pColourBuffer;
        tk->m_pDepthBuffer = m_pDepthBuffer;
        f();
        m_pColourBuffer = c;
        m_pDepthBuffer = d;
        tk->m_pColourBuffer = c;
        tk->m_pDepthBuffer = d;
    }
    void reference(const Variant_s& v, const Triangle_s& t) {
        const TriangleFn draw = Find(v);
        ASSERT_NE(draw, nullptr) << "no instance for the variant";
        into_reference([&] { draw(t); });
    }

    // Both targets alike, pixel for pixel and depth for depth.
    void expect_same(const char* what) {
        for (int i = 0; i < W * H; ++i) {
            ASSERT_EQ(live.colour[i], ref.colour[i]) << what << ": colour at " << i % W << "," << i / W;
            ASSERT_EQ(std::memcmp(&live.depth[i], &ref.depth[i], 4), 0)
                << what << ": depth at " << i % W << "," << i / W << ": " << live.depth[i] << " vs " << ref.depth[i];
        }
    }
    bool untouched() const {
        for (int i = 0; i < W * H; ++i)
            if (live.colour[i] != Background || live.depth[i] != Far) return false;
        return true;
    }

    void draw(model* m, const Matrix_c& world = Matrix_c(), s32* rect = nullptr) { m->render(*tr, world, rect); }

    // A texture in the cache: texel i of the 128 x 128 source is texel(i). Fetched once (resident
    // now, it asks nothing): the next upload takes the least recently fetched slot.
    void upload(u16 id, const texturemetrics& metrics, const std::function<u32(int)>& texel) {
        fakejni::IntArray a{std::vector<jint>(texturecache::TexelCount)};
        for (int i = 0; i < texturecache::TexelCount; ++i) a.values[i] = (jint)texel(i);
        pinned_jintArrayRW pinned(fakejni::wrap(a));
        tk->upload_texture(id, pinned, metrics);
        tk->m_pTextureCache->gettex(id);
    }
    static u32 pattern(int i) { return 0xFF000000u | ((u32)i * 2654435761u >> 8); }
    const cachedtexture* entry(u16 id) { return tk->m_pTextureCache->gettex(id); }

    // The screen point of a model point under the identity world matrix.
    static Vector4_s screen(int x, int y, int z) {
        const float d = (float)z / 128.0f + 0.5f;
        return {(float)x, (float)y, d, d};
    }

    // The sun's term on a colour through a normal, in single precision as its rule says:
    // d = S.N / N.w, the front factor for d > 0, level = trunc(((d F) w + ambient) 256), each
    // channel (c sun >> 8) level >> 8 within 4..252, alpha 255.
    u32 sunlit(u32 colour, const Vector4_s& n, float weight) const {
        const float* S = tk->m_SunDirection;
        const float d = (S[0] * n.x + S[1] * n.y + S[2] * n.z) / n.w;
        const float f = d > 0.0f ? tk->m_SunFrontFactor : tk->m_SunBackFactor;
        const s32 level = _mm_cvttss_si32(_mm_set_ss(((d * f) * weight + tk->m_Ambient) * 256.0f));
        u32 out = 0xFF000000u;
        for (int k = 0; k < 3; ++k) {
            const s32 c = (s32)((colour >> (16 - 8 * k)) & 0xFF);
            const s32 q = (c * tk->m_SunColour[k]) >> 8;
            s32 v = (s32)((u32)level * (u32)q) >> 8;
            v = v > 252 ? 252 : v < 4 ? 4 : v;
            out |= (u32)v << (16 - 8 * k);
        }
        return out;
    }

    // A triangle record of three screen points and three colours.
    static Triangle_s record(const Vector4_s& a, const Vector4_s& b, const Vector4_s& c, u32 ca, u32 cb, u32 cc) {
        Triangle_s t;
        std::memset(static_cast<void*>(&t), 0, sizeof t);
        t.Position[0] = a;
        t.Position[1] = b;
        t.Position[2] = c;
        t.Colour[0] = ColourToLanes(ca);
        t.Colour[1] = ColourToLanes(cb);
        t.Colour[2] = ColourToLanes(cc);
        return t;
    }

    Buffers live, ref;
    threadresource* tr = nullptr;
};

// A world matrix that only moves by (x, y, z).
inline Matrix_c translation(float x, float y, float z) {
    Matrix_c m;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

}  // namespace model_test
