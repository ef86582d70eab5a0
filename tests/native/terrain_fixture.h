#pragma once
// Grounds built straight from C++ over a toolkit of the recording JNI environment, in the
// kit's hook pool.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "terrain/complexground.h"
#include "terrain/ground.h"
#include "terrain/shadow.h"
#include "terrain/shadow_map.h"
#include "test_kit.h"
#include "toolkit_fixture.h"

namespace terrain_test {

// Faces as the builder takes them: three corners each, every field per corner.
struct Faces {
    std::vector<int> vx, vy, vz, wd, colour, plancolour, texture, scale;
    bool withVy = false, withWd = false, withPlan = false, withScale = false;

    // A face of corners (x, z) with one colour and texture for all three.
    Faces& face(int x0, int z0, int x1, int z1, int x2, int z2, int c = 0x1234, int tex = -1) {
        return face3({x0, x1, x2}, {z0, z1, z2}, {c, c, c}, {tex, tex, tex});
    }
    Faces& face3(std::array<int, 3> x, std::array<int, 3> z, std::array<int, 3> c, std::array<int, 3> t,
                 std::array<int, 3> dy = {0, 0, 0}, std::array<int, 3> s = {0, 0, 0}) {
        for (int k = 0; k < 3; ++k) {
            vx.push_back(x[k]);
            vz.push_back(z[k]);
            colour.push_back(c[k]);
            texture.push_back(t[k]);
            vy.push_back(dy[k]);
            scale.push_back(s[k]);
            wd.push_back(0);
            plancolour.push_back(c[k]);
        }
        return *this;
    }
    tile_arrays arrays() const {
        tile_arrays a;
        a.vx = view_of(vx);
        a.vz = view_of(vz);
        a.colour = view_of(colour);
        a.texture = view_of(texture);
        if (withVy) a.vy = view_of(vy);
        if (withWd) a.wd = view_of(wd);
        if (withPlan) a.plancolour = view_of(plancolour);
        if (withScale) a.scale = view_of(scale);
        return a;
    }
};

class TerrainTest : public ToolkitFixture {
protected:
    // A square ground of n x n tiles with the given corner heights (row after row), flat
    // light heights unless given.
    ground* make(int n, int tilesize, const std::vector<int>& h = {}, u32 flags = 0,
                 const std::vector<int>& light = {}) {
        const size_t corners = (size_t)(n + 1) * (n + 1);
        std::vector<int> hh = h.empty() ? std::vector<int>(corners, 0) : h;
        std::vector<int> ll = light.empty() ? std::vector<int>(corners, 0) : light;
        grounds.emplace_back(new ground(&pool, n, n, hh.data(), ll.data(), tilesize, 0, flags));
        return grounds.back().get();
    }
    void TearDown() override {
        grounds.clear();
        ToolkitFixture::TearDown();
    }
    complexground* tile(ground* g, int x, int z) { return static_cast<complexground*>(g->tile(x, z)); }

    HookPool pool{1 << 20};
    std::vector<std::unique_ptr<ground>> grounds;
};

}  // namespace terrain_test
