#pragma once
// The ordinary tile: faces grouped by kind 0..5 (kind k's faces follow those of kinds
// below k), with uv data for the faces of kinds 0-3.
#include "terrain/genericground.h"

class memorymanager;

// Face kinds.
enum {
    FACE_TEXTURE_SCALE_PER_CORNER = 0,  // 3 texture ids, 3 scale records
    FACE_TEXTURE_PER_CORNER = 1,        // 3 texture ids
    FACE_TEXTURE_SCALE = 2,             // 1 texture id, 1 scale record
    FACE_TEXTURE = 3,                   // 1 texture id
    FACE_GOURAUD = 4,                   // colours only
    FACE_MAP_ONLY = 5,                  // drawn by the map view only
    FACE_KINDS = 6,
};

// The builder's scratch limits: 255 face corners, byte vertex indices.
constexpr s32 TILE_MAX_FACES = 85;
constexpr s32 TILE_MAX_VERTICES = 256;

class complexground : public genericground {
public:
    // The builder's constructor: shares the six arrays, copies the first N faces and the
    // first c0+c1+c2+c3 uv records (already in grouped order) into the pool.
    complexground(memorymanager* manager, sharedarray<Vector4_s>& pc, sharedarray<unsigned short>& wd,
                  sharedarray<unsigned int>& vertex_rgba, sharedarray<unsigned int>& vertex_planrgba,
                  sharedarray<unsigned short>& vertex_tex, sharedarray<scale_data>& tex_scale,
                  const corners (&faces)[255], const uv_data (&uvs)[255], const unsigned char* facecount,
                  unsigned char tileflags, unsigned int tilecolour);
    // Empty faces; facecount and tilecolour are the caller's to fill.
    explicit complexground(unsigned char tileflags);
    ~complexground() override;

    void generateshadow(ground& g, int x, int z, shadow* s) override;
    void render(threadresource& tr, ground& g, int x, int z) override;
    void renderplan(threadresource& tr, ground& g, int x, int z, float X, float Y, float d) override;
    template <bool ColourWrite, bool DepthWrite> void renderComplex(threadresource& tr, ground& g, int x, int z);

    // Marks each face of kinds 0-4 with the half of the tile (x, z) it lies in, for the cut
    // x = z (diagonal false: 4 for z >= x, 2 for x >= z) or x + z = 128 (true: 3 for the
    // lower, 5 for the upper half), 1 for a face in neither.
    void fillfacegridmask(memorymanager& manager, ground& g, int tx, int tz, bool diagonal);

    // Faces of kinds 0-4, the ones drawn in the 3D view.
    s32 drawnfaces() const;

    sharedarray<corners> faces;
    sharedarray<uv_data> uvs;
    sharedarray<unsigned char> facegridmask;
    u32 tilecolour;
    u8 facecount[FACE_KINDS];
};
