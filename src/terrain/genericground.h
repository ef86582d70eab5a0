#pragma once
// The tile class tree: every built tile of a ground is a genericground. The ground owns its
// tiles and reaches them through the virtual operations only.
#include "core/Matrix.h"
#include "util/array/sharedarray.h"
#include "util/types.h"

class ground;
class shadow;
class threadresource;
struct pointlight;

// Tile flags.
enum {
    TF_CASTER = 0x01,
    TF_HIDDEN = 0x02,  // no face of kinds 0-4
    TF_TRANSLUCENT = 0x08,
};

// Vertex slots of a tile's corners in pc, by local (x, z).
enum {
    PC_CORNER_00 = 0,  // (0, 0)
    PC_CORNER_T0 = 1,  // (tilesize, 0)
    PC_CORNER_TT = 2,  // (tilesize, tilesize)
    PC_CORNER_0T = 3,  // (0, tilesize)
    PC_FIRST_FREE = 4,
};

// Grid corners of a tile in the order that point-light terms and the builder's corner
// normals and soft shadows use: (x, z), (x, z+1), (x+1, z+1), (x+1, z).
enum { GRID_00 = 0, GRID_01 = 1, GRID_11 = 2, GRID_10 = 3 };

// Three indices into the tile's pc, in the order the builder was given them.
struct corners {
    u8 v[3];
};

// u = local x * 127 / tilesize, v likewise from z, so a tile spans texels 0 to 127.
struct uv_data {
    float u2, u1, u0;
    float v2, v1, v0;
};

// scale = tilesize / s (1.0 for s 0); offsets (tile x * 128) * scale, (tile z * 128) * scale.
struct scale_data {
    float scale;
    float uoffset;
    float voffset;
};

struct tile_pldata {
    u8 count;                // lights recorded, 0..4
    s16 term[4][4];          // [grid corner][light]
    pointlight* light[4];
    u8 mask[4];              // 1 whole tile, 2-5 one half
};

class genericground {
public:
    explicit genericground(u8 tileflags);
    virtual void generateshadow(ground& g, int x, int z, shadow* s) = 0;
    virtual ~genericground();
    // Draws the tile into the current render target.
    virtual void render(threadresource& tr, ground& g, int x, int z) = 0;
    // Draws the tile in the map view, its origin at screen (X, Y), d pixels a tile.
    virtual void renderplan(threadresource& tr, ground& g, int x, int z, float X, float Y, float d) = 0;
    // The tile's shadow mask, reusing reuse when it is large enough; null for a tile that
    // casts none (tileflags 0).
    virtual shadow* getshadow(ground& g, int x, int z, shadow* reuse);

    // Brings the tile's shadow texture up to date from the ground's shadow map when the
    // tile is marked, and points shadow_tex_data at it (null when the tile has none).
    void update_shadow_tex(ground& g, int x, int z);

    // One face projected into tr's scratch: culled, lit and rasterized. Kind 0..4 is the face
    // kind, HeightFog the toolkit's underwater mode, ColourWrite and DepthWrite the buffers
    // bound. texIndex and scaleIndex are the face's first entries of vertex_tex and
    // tex_scale, uv its texture coordinates (kinds 0-3), rec the tile's point lights (null
    // for none) and facemask the face's half of the tile (1 whole, 0 in height-fog mode).
    template <int Kind, bool HeightFog, bool ColourWrite, bool DepthWrite>
    void renderface(threadresource& tr, ground& g, int x, int z, int face, corners c, int texIndex,
                    int scaleIndex, const uv_data* uv, const tile_pldata* rec, unsigned char facemask);
    // One face of the map view: flat Gouraud in screen pixels, colour buffer only. texIndex
    // names the face's texture id, or -1 for a face without one.
    void renderface_plan(threadresource& tr, ground& g, int x, int z, int face, corners c, int texIndex, float X,
                         float Y, float d);

    s32 vertexcount() const { return pc.count(); }

    sharedarray<unsigned char> shadow_tex;
    s32 shadow_tex_column;
    sharedarray<Vector4_s> pc;
    sharedarray<unsigned short> wd;
    sharedarray<unsigned int> vertex_rgba;
    sharedarray<unsigned int> vertex_planrgba;
    sharedarray<unsigned short> vertex_tex;
    sharedarray<scale_data> tex_scale;
    u8* shadow_tex_data;
    u32 shadow_tex_shift;
    u8 tileflags;
    sharedarray<tile_pldata> pldata;
    u16 pldata_index;

private:
    genericground(const genericground&) = delete;
    genericground& operator=(const genericground&) = delete;
};
