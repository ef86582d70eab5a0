#pragma once
// Models built straight from C++: the creation's arrays as vectors, handed to model::build as
// the plain view the glue makes of the Java arrays, over a toolkit of the recording JNI
// environment (with texture descriptions when a test asks for them), in the kit's hook pool.
#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <memory>
#include <vector>

#include "model/model.h"
#include "test_kit.h"
#include "toolkit/texturecache.h"
#include "toolkit_fixture.h"
#include "util/memorymanager/allocatedmemory.h"

namespace model_test {

// One Java array of the creation: absent until given (an empty one is given all the same).
template <class T>
struct Arr {
    std::vector<T> v;
    bool given = false;
    Arr& operator=(std::initializer_list<T> values) {
        v = values;
        given = true;
        return *this;
    }
    Arr& operator=(std::vector<T> values) {
        v = std::move(values);
        given = true;
        return *this;
    }
    void push(T value) {
        v.push_back(value);
        given = true;
    }
    // As the glue hands it on.
    operator arrayview<T>() const {
        static const T none{};
        if (!given) return {};
        return {v.empty() ? &none : v.data(), (s32)v.size()};
    }
};

// The 43 arguments; counts left at Auto are the arrays' sizes (vused: vcount).
const s32 Auto = INT32_MIN;
struct Input {
    s32 vcount = Auto, vused = Auto, facecount = Auto, mapcount = Auto;
    Arr<int> vx, vy, vz, vlabel;
    Arr<short> vbits;
    Arr<short> fa, fb, fc;
    Arr<signed char> ftype, fextra, ftrans, fmap;
    Arr<short> fhsl, ftex;
    Arr<int> flabel;
    s8 fextradefault = -1;
    Arr<short> fbits;
    Arr<signed char> maptype;
    Arr<short> mapp, mapm, mapn;
    Arr<int> scalex, scaley, scalez;
    Arr<signed char> axisturn, uvturn;
    Arr<int> offset1, offset2, offset3;
    Arr<int> psvertices;
    s32 emitters = 0, effectors = 0;
    u32 functionmask = 0, flags = 0, ambient = 128;
    s32 contrast = 256;
    Arr<int> billboards;

    Input& vertex(int x, int y, int z) {
        vx.push(x);
        vy.push(y);
        vz.push(z);
        return *this;
    }
    Input& face(int a, int b, int c, int hsl = 0x1234) {
        fa.push((short)a);
        fb.push((short)b);
        fc.push((short)c);
        fhsl.push((short)hsl);
        return *this;
    }
    // A mapping with every per-mapping value.
    Input& mapping(int type, int p, int m, int n, int sx, int sy, int sz, int axis = 0, int turn = 0, int o1 = 0,
                   int o2 = 0, int o3 = 0) {
        maptype.push((signed char)type);
        mapp.push((short)p);
        mapm.push((short)m);
        mapn.push((short)n);
        scalex.push(sx);
        scaley.push(sy);
        scalez.push(sz);
        axisturn.push((signed char)axis);
        uvturn.push((signed char)turn);
        offset1.push(o1);
        offset2.push(o2);
        offset3.push(o3);
        return *this;
    }
    // A billboard record: Java face, width, height, texture, colour op, blend mode, flag.
    Input& board(int face, int w, int h, int texture, int op, int blend, int flag) {
        for (int v : {face, w, h, texture, op, blend, flag}) billboards.push(v);
        return *this;
    }

    model_arrays arrays() const {
        model_arrays a;
        a.vcount = vcount != Auto ? vcount : (s32)vx.v.size();
        a.vused = vused != Auto ? vused : a.vcount;
        a.vx = vx;
        a.vy = vy;
        a.vz = vz;
        a.vlabel = vlabel;
        a.vbits = vbits;
        a.facecount = facecount != Auto ? facecount : (s32)fa.v.size();
        a.fa = fa;
        a.fb = fb;
        a.fc = fc;
        a.ftype = ftype;
        a.fextra = fextra;
        a.ftrans = ftrans;
        a.fmap = fmap;
        a.fhsl = fhsl;
        a.ftex = ftex;
        a.flabel = flabel;
        a.fextradefault = fextradefault;
        a.fbits = fbits;
        a.mapcount = mapcount != Auto ? mapcount : (s32)maptype.v.size();
        a.maptype = maptype;
        a.mapp = mapp;
        a.mapm = mapm;
        a.mapn = mapn;
        a.scalex = scalex;
        a.scaley = scaley;
        a.scalez = scalez;
        a.axisturn = axisturn;
        a.uvturn = uvturn;
        a.offset1 = offset1;
        a.offset2 = offset2;
        a.offset3 = offset3;
        a.psvertices = psvertices;
        a.emittercount = emitters;
        a.effectorcount = effectors;
        a.functionmask = functionmask;
        a.flags = flags;
        a.ambient = ambient;
        a.contrast = contrast;
        a.billboards = billboards;
        return a;
    }
};

// The elements of a model's array, as a vector (empty for an absent array).
template <class T>
std::vector<T> elements(const sharedarray<T>& a) {
    return std::vector<T>(a.elements(), a.elements() + a.count());
}

// A texture description with the fields models read.
struct Texture {
    s32 alphamode = 0;
    u8 type = 0, greymix = 0, brighten = 0;
    s8 speed_u = 0, speed_v = 0;
    bool omit = false, dropfaces = false;
};

class ModelTest : public ToolkitFixture {
protected:
    // A toolkit with n texture descriptions (all zero until described), in place of the one
    // without a texture cache.
    void textures(int n) {
        delete tk;
        tk = new toolkit(&fake.env, reinterpret_cast<jobject>(7), reinterpret_cast<jobject>(8), n);
        toolkit::m_pInstance = tk;
    }
    void describe(u16 id, const Texture& t) {
        texturemetrics m{};
        m.alphamode = t.alphamode;
        m.type = t.type;
        m.greymix = t.greymix;
        m.brighten = t.brighten;
        m.speed_u = t.speed_u;
        m.speed_v = t.speed_v;
        m.omit = t.omit;
        m.dropfaces = t.dropfaces;
        tk->m_pTextureCache->upload_texturemetrics(id, m);
    }
    model* build(const Input& in, memorymanager& p) {
        models.emplace_back(model::build(p, in.arrays()));
        return models.back().get();
    }
    model* build(const Input& in) { return build(in, pool); }
    void TearDown() override {
        models.clear();
        ToolkitFixture::TearDown();
    }

    HookPool pool{1 << 20};
    std::vector<std::unique_ptr<model>> models;
};

}  // namespace model_test
