#pragma once
// What the tests of copies, edits, animation and fitting share: a model with every array,
// who holds a block, the message a call raises, and positions as plain triples.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <type_traits>
#include <vector>

#include "model_fixture.h"

namespace model_test {

// Both hold the same block (and there is one).
template <class T>
bool shares(const sharedarray<T>& a, const sharedarray<T>& b) {
    return a.handle.block && a.handle.block == b.handle.block;
}

// The message of the exception of class E that f raises; "<none>" when it raises nothing.
template <class E, class F>
std::string message_of(F f) {
    try {
        f();
    } catch (Exception* e) {
        const bool typed = dynamic_cast<E*>(e) != nullptr;
        const std::string m = e->message() ? e->message() : "";
        delete e;
        if (!typed) return "<other class: " + m + ">";
        return m;
    }
    return "<none>";
}

// The blocks of a pool.
inline int blocks(const memorymanager& p) {
    int n = 0;
    for (const linkable* l = p.blocks.next; l != &p.blocks; l = l->next) ++n;
    return n;
}

typedef std::array<float, 3> P3;

inline std::vector<P3> positions(const model& m) {
    std::vector<P3> r;
    for (s32 i = 0; i < m.vcount; ++i) r.push_back({m.vpos[i].x, m.vpos[i].y, m.vpos[i].z});
    return r;
}

inline std::vector<P3> normals(const model& m) {
    std::vector<P3> r;
    for (s32 i = 0; i < m.vnormal.count(); ++i) r.push_back({m.vnormal[i].x, m.vnormal[i].y, m.vnormal[i].z});
    return r;
}

// A row of n vertices (i, 0, 0), and one face (i, i, i) per Java face i, of colour 100 + i.
inline Input row_of_faces(int n) {
    Input in;
    for (int i = 0; i < n; ++i) in.vertex(i, 0, 0).face(i, i, i, 100 + i);
    return in;
}

// Five faces over nine vertices and an extra point: face 0 textured (id 5), face 4 the
// anchor of a billboard on vertices of its own; a flat face, a transparency, face and vertex
// mask bits, labels of every kind. Mask: every bit.
inline Input rich() {
    Input in;
    in.vertex(0, 0, 0).vertex(100, 0, 0).vertex(0, 100, 0).vertex(0, 0, 100);
    in.vertex(50, 50, 50).vertex(60, 50, 50).vertex(50, 60, 50).vertex(10, -20, 30).vertex(-30, 40, 20);
    in.vertex(7, 7, 7);  // extra
    in.vused = 9;
    in.face(0, 1, 2, 0x1111).face(0, 2, 3, 0x2222).face(0, 3, 1, 0x3333).face(7, 8, 1, 0x4444);
    in.face(4, 5, 6, 0x5555);
    in.ftex = {5, -1, -1, -1, -1};
    in.ftype = {0, 1, 0, 0, 0};
    in.ftrans = {0, 10, 0, 0, 0};
    in.fextra = {1, 2, 3, 4, 5};
    in.fbits = {1, 2, 4, 8, 16};
    in.vbits = {1, 1, 2, 2, 4, 4, 4, 8, 8, 8};
    in.vlabel = {0, 0, 1, 1, 2, 2, 2, 3, 3, 3};
    in.flabel = {0, 1, 1, 2, 3};
    in.board(4, 10, 20, -1, 1, 0, 0);
    in.billboards.push(0);  // its label
    in.psvertices = {0, 1, 2, 3};
    in.emitters = 1;
    in.effectors = 1;
    in.functionmask = 0xFFFFFFFFu;
    return in;
}

}  // namespace model_test
