#pragma once
// A toolkit over a fake JNI environment whose render target is a small colour and depth
// buffer between guard words. Everything starts as sentinels, so a test can compare every
// pixel (and the guards) against what it expects.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <xmmintrin.h>

#include "raster/Rasterizer.h"
#include "toolkit/toolkit.h"
#include "toolkit_fixture.h"
#include "util/array/simplearray.h"

class Target2D : public ToolkitFixture {
protected:
    static constexpr u32 Sentinel = 0xDEADBEEF;
    static constexpr float DepthSentinel = 0.5f;
    static constexpr int Guard = 16;  // words before and after each buffer (keeps 64-byte alignment)

    void TearDown() override {
        ToolkitFixture::TearDown();
        release();
    }

    // A w x h target with the buffers asked for; the clip rectangle covers it.
    void target(int w, int h, bool colour = true, bool depth = true) {
        release();
        width = w;
        height = h;
        size_t words = (size_t)w * h + 2 * Guard;
        colour_store = static_cast<u32*>(_aligned_malloc(words * 4, 64));
        depth_store = static_cast<float*>(_aligned_malloc(words * 4, 64));
        for (size_t i = 0; i < words; ++i) {
            colour_store[i] = Sentinel;
            depth_store[i] = DepthSentinel;
        }
        tk->m_Width = w;
        tk->m_Height = h;
        tk->m_pColourBuffer = colour ? colour_store + Guard : nullptr;
        tk->m_pDepthBuffer = depth ? depth_store + Guard : nullptr;
        tk->resetclipping();
        tk->setup_backbuffer(tk->m_pColourBuffer, tk->m_pDepthBuffer, w, h, w);
        Rasterizer_n::SetTargetSize(w, h);
    }

    u32& px(int x, int y) { return colour_store[Guard + (size_t)y * width + x]; }
    float& depth(int x, int y) { return depth_store[Guard + (size_t)y * width + x]; }

    // Every colour pixel equals expect(x, y), the guards hold sentinels and the depth
    // buffer is untouched.
    void expect_image(const std::function<u32(int, int)>& expect) {
        for (int i = 0; i < Guard; ++i) {
            ASSERT_EQ(colour_store[i], Sentinel) << "guard before " << i;
            ASSERT_EQ(colour_store[Guard + (size_t)width * height + i], Sentinel) << "guard after " << i;
        }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) ASSERT_EQ(px(x, y), expect(x, y)) << "pixel " << x << "," << y;
        expect_depth_untouched();
    }
    void expect_depth_untouched() {
        for (size_t i = 0; i < (size_t)width * height + 2 * Guard; ++i)
            ASSERT_EQ(depth_store[i], DepthSentinel) << "depth word " << i;
    }

    int width = 0, height = 0;
    u32* colour_store = nullptr;
    float* depth_store = nullptr;

private:
    void release() {
        if (colour_store) _aligned_free(colour_store);
        if (depth_store) _aligned_free(depth_store);
        colour_store = nullptr;
        depth_store = nullptr;
    }
};

// The blend types as their table states them, channel by channel: the reference against
// which the word-wise and four-pixel forms are checked.
inline u32 reference_blend(u32 type, u32 c, u32 d) {
    if (type == 0) return c;
    if (type == 1) {
        u32 a = c >> 24;
        if (a == 255) return c;
        u32 s = ((((c & 0x00FF00FF) * a) >> 8) & 0x00FF00FF) + ((((c & 0x0000FF00) * a) >> 8) & 0x0000FF00) +
                (a << 24);
        return ((((d & 0x00FF00FF) * (256 - a)) >> 8) & 0x00FF00FF) +
               ((((d & 0x0000FF00) * (256 - a)) >> 8) & 0x0000FF00) + s;
    }
    u32 out = 0;
    for (int i = 0; i < 3; ++i) {
        u32 sum = ((c >> (8 * i)) & 0xFF) + ((d >> (8 * i)) & 0xFF);
        out |= (sum > 255 ? 255 : sum) << (8 * i);
    }
    return out | ((((c >> 24) + (d >> 24)) & 0xFF) << 24);
}
