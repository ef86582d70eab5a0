#pragma once
// A tile whose faces were cut along one diagonal so that no face straddles it; it owns the
// tile it was cut from, which the map view still draws.
#include "terrain/complexground.h"

class splitground : public complexground {
public:
    // The cut, in local coordinates: diagonal false is x = z ("right" z >= x, "left" x >= z),
    // true is x + z = 128 ("right" x + z >= 128, "left" x + z <= 128). A point on the cut is
    // on both sides; exact single-precision tests.
    static bool isright(float x, float z, bool diagonal) { return diagonal ? x + z >= 128.0f : z >= x; }
    static bool isleft(float x, float z, bool diagonal) { return diagonal ? x + z <= 128.0f : x >= z; }
    static bool onedge(float x, float z, bool diagonal) { return diagonal ? x + z == 128.0f : x == z; }
    // Whether the tile has a face that the 3D view draws.
    static bool needssplitting(ground& g, float x0, float z0, complexground& tile, bool diagonal);

    // Rebuilds source with every face that crosses the cut cut in two or three, in the
    // ground's pool. The split tile takes ownership of source only through the caller, who
    // stores it (source is held, not deleted, when construction throws).
    splitground(ground& g, float x0, float z0, complexground& source, bool diagonal);
    ~splitground() override;

    void renderplan(threadresource& tr, ground& g, int x, int z, float X, float Y, float d) override;

    // More than 256 vertices would have been needed: faces name vertices by a byte, so the
    // tile is unusable and the caller keeps the unsplit one.
    bool overflowed() const { return m_Overflow; }

    complexground* source;
    bool diagonal;

private:
    struct edgepoint {
        u32 colour;
        float u, v;
        u8 index;
    };
    // Running positions of one construction.
    struct cursor {
        s32 outface = 0, outcolour = 0, outtex = 0, outscale = 0, srctex = 0, srcscale = 0;
        u32 vertexcount = 0;
    };

    u32 getsplitfacecount(complexground& source, float x0, float z0, bool diagonal);
    bool needs_split(int face, float x0, float z0, int a, int b, bool diagonal) const;
    // 0 copy, 2 cut in two at corner *first, 3 cut in three from corner *first.
    int classify(const complexground& src, int face, float x0, float z0, bool diagonal, int* first) const;
    void copyface(int face, int colourbase, int ntex, int nscale, cursor& c);
    void splitface_3(ground& g, float x0, float z0, int face, int colourbase, int ntex, int nscale, cursor& c,
                     int first, bool diagonal);
    void splitface_2(ground& g, float x0, float z0, int face, int colourbase, int ntex, int nscale, cursor& c,
                     int first, bool diagonal);
    // Writes one output face from corners that are the source's (index 0..2) or split points.
    void emit(int face, int colourbase, int ntex, int nscale, cursor& c, const int* order, const edgepoint* points,
              int npoints, const int* texorder);
    edgepoint split_edge(ground& g, int face, float x0, float z0, int a, int b, bool diagonal, u32& vertexcount);
    int add_point(ground& g, float x0, float z0, float lx, int yoffset, float lz, unsigned short wd,
                  u32& vertexcount);

    bool m_Overflow;
};
