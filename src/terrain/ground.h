#pragma once
// The terrain of one scene: a square grid of width x length tiles over corner heights,
// normals and soft shadows, the tiles built one by one, 255 point-light slots and, when
// asked for, a shadow map. Corner (i, j) is element i * (width + 1) + j of a per-corner
// array, tile (x, z) element x * width + z of a per-tile array.
#include <jni.h>

#include "core/Matrix.h"
#include "terrain/genericground.h"
#include "util/array/sharedarray.h"
#include "util/array/simplearray.h"
#include "util/arrayview.h"
#include "util/list/linkable.h"
#include "util/inuse.h"
#include "util/liveregistry.h"
#include "util/types.h"

class complexground;
class memorymanager;
class shadow;
class shadow_map;
class threadresource;

// Ground flags.
enum {
    GF_TRANSLUCENT = 0x08,     // faces of texture type 4, 8 or 9 are translucent
    GF_SHADOWMAP = 0x10,       // keep a shadow map and per-tile dirty flags
    GF_OMIT_TEXTURES = 0x20,   // textures marked omitted count as absent; no shadow map
};

struct pointlight {
    linkable node;  // in freelights or activelights (must stay first)
    s32 key;
    u16 intensity;  // 0..256
    u32 colour;
};

// One of a tile's Java int arrays: null data is an absent array.
using tile_array = arrayview<int>;

// The eight Java arrays of one tile. Face f uses entries 3f, 3f+1, 3f+2 of each.
struct tile_arrays {
    tile_array vx, vy, vz, wd, colour, plancolour, texture, scale;
};

// The term 0..256 of a light at (lx, ly, lz) of reach r on the point (px, py, pz) of the
// given normal: 256 * 2 * cosine * (1 - (d / r)^2), each factor clamped at 0, capped at 256.
int pl_getlightingterm(int lx, int ly, int lz, int px, int py, int pz, const Vector4_s& normal, int r);

namespace peer {
template <class T> struct binding;
}

class ground {
public:
    static const s32 LightSlots = 255;

    // heights and lightheights: (width + 1) * (length + 1) ints laid as the corners; both
    // are read, neither kept. IllegalArgumentException for a grid that is not square, not
    // positive, or wider than world coordinates reach; IllegalStateException for a shadow
    // map without a toolkit.
    ground(memorymanager* manager, int width, int length, const int* heights, const int* lightheights,
           int tilesize, unsigned int, unsigned int flags);
    ~ground();
    // Deletes g (null: nothing). IllegalStateException "the ground is in use", and g kept,
    // while an operation holds it, on this thread or on another (h.pa).
    static void destroy(ground* g);

    // Corner height; 0 outside the grid.
    int geth(int x, int z) const;
    // Height at world (x, z), bilinear over the tile that holds it; 0 outside the grid.
    int getavh(int x, int z) const;
    // Releases the soft shadows: no tile may be built and no soft shadow added afterwards.
    void finish();
    bool finished() const { return !softshadow.handle.block; }
    bool get_shadow_tex_dirty(int x, int z) const;
    void set_shadow_tex_dirty(int x, int z, bool dirty);

    // Tile builder. Validates the arrays against count, the faces and vertices against a
    // tile's limits and the position against the grid before it changes anything.
    void add_tile_blended(s32 x, s32 z, const tile_arrays& a, u32 wdEnable, u32 tileColour, bool caster);
    u32 add_point(float X, float Z, float lx, int dy, float lz, unsigned short wd, unsigned int& count);
    void add_hsl(int index, short texture, unsigned short hsl, unsigned short planhsl, int lx, int lz,
                 unsigned short wd, const Vector4_s& norm00, const Vector4_s& norm01, const Vector4_s& norm11,
                 const Vector4_s& norm10, unsigned char s00, unsigned char s01, unsigned char s11,
                 unsigned char s10, unsigned int, unsigned int);
    void add_uv(int F, int lx0, int lx1, int lx2, int lz0, int lz1, int lz2, uv_data& out) const;
    void add_scale(int x, int z, int index, int, int, int s);
    u32 light_getunlitrgb(unsigned int rgb, unsigned int k, unsigned short texture) const;
    static u32 light_getlitrgb(unsigned int rgb, const Vector4_s& normal, unsigned char alpha, float factor);
    bool rendertranslucent(int type) const;
    bool is_texture_omitted(int texture) const;
    // Keeps the strongest soft shadow of a corner (the low byte of value).
    void add_soft_shadow(int x, int z, int value);

    // Shadow masks and the shadow map.
    shadow* getshadow(int x, int z, shadow* reuse);
    void addshadow(shadow* s, int x, int y, int z, int, bool);
    void delshadow(shadow* s, int x, int y, int z, int, bool);
    // A column range of the ground's current shadow-texture block for one tile.
    void allocate_shadow_tex(sharedarray<unsigned char>& tex, int& column);

    // Point lights of the ground. mask holds one entry per tile of the light's square of
    // tiles, row after row along x (entry (tz - zmin) * (xmax - xmin + 1) + (tx - xmin)): 0
    // skips the tile, 1 lights it whole, 2-5 one half (see complexground::fillfacegridmask).
    // Only tiles inside the grid read their entry; the entries they read must be there
    // (NullPointerException, ArrayIndexOutOfBoundsException, checked before anything changes).
    void add_pointlight(s32 key, s32 x, s32 y, s32 z, s32 radius, u32 colour, const int* mask, s32 masklength);
    void del_pointlight(int key);
    // Intensity i (clamped to 0..1, then x 256) goes to the i-th light in adding order, for
    // the first min(count, active lights) lights.
    void update_pointlights(const float* intensities, s32 count);

    // Drawing. rendertile draws tile (x, z) into the current render target;
    // ArrayIndexOutOfBoundsException for a position outside the grid.
    void rendertile(threadresource& tr, int x, int z);

    // The map view of tiles x0..x1-1 by z0..z1-1 (exclusive ends) anchored at screen (sx, sy),
    // step/256 pixels a tile (8.8 fixed point), tile z upwards. rows holds x1 - x0 boolean
    // arrays of z1 - z0 entries, entry z - z0 of row x - x0 selecting tile (x, z); tiles
    // outside the grid are skipped. NullPointerException for a null array or row,
    // ArrayIndexOutOfBoundsException for one too short (with its length).
    void renderplan(JNIEnv* env, threadresource& tr, int sx, int sy, int step, int x0, int z0, int x1, int z1,
                    jobjectArray rows);

    // ArrayIndexOutOfBoundsException unless (x, z) names a tile, or a corner.
    void check_tile(int x, int z) const;
    void check_corner(int x, int z) const;
    // IllegalStateException once the ground's pool has been released or destroyed: the
    // ground's arrays are then empty and its pool may be gone.
    void check_pool() const;
    genericground* tile(int x, int z) const { return tiles[x * width + z]; }

    static bool is_live(const ground* g);

    // The grid's corner count, (w + 1) * (l + 1), without int overflow.
    static u64 corner_count(int w, int l) { return ((u64)w + 1) * ((u64)l + 1); }
    // The tile count of a w x l grid of tiles of the given size; IllegalArgumentException when
    // the ground cannot hold such a grid. Checked before anything is allocated or read.
    static u32 checked_tiles(int w, int l, int tilesize);

    // Held by an operation that may call into Java (through its pool): the ground must not
    // be destroyed, nor another such operation begin, meanwhile.
    inuse_c in_use;
    bool busy() const { return in_use.held(); }
    // Held by h.pa, on any thread, while it reads the heights: only the destroy refuses.
    inuse_c fitting;
    // fitting of a live ground (none for null) entered in one step with the look-up, so that
    // a destroy on the toolkit's thread cannot come between; IllegalArgumentException
    // "not a ground" when g is not live.
    class fit_c {
    public:
        explicit fit_c(const ground* g);

    private:
        LiveRegistry_c<ground, true>::hold_c m_Held;
    };

    simplearray<genericground*> tiles;
    sharedarray<unsigned char> shadow_tex_pool;
    s32 shadow_tex_next;
    memorymanager* manager;
    s32 width;
    s32 length;
    s32 tilesize;
    s32 tileshift;
    u32 flags;
    sharedarray<int> heights;
    sharedarray<Vector4_s> normals;
    sharedarray<unsigned char> softshadow;
    pointlight lights[LightSlots];
    linkable freelights;
    linkable activelights;
    shadow_map* shadowmap;
    sharedarray<bool> shadow_tex_dirty;

    // The builder's work arrays, shared by every ground and empty between builds.
    static sharedarray<Vector4_s> pc;
    static sharedarray<unsigned short> wd;
    static sharedarray<unsigned int> vertex_rgba;
    static sharedarray<unsigned int> vertex_planrgba;
    static sharedarray<unsigned short> vertex_tex;
    static sharedarray<scale_data> tex_scale;

private:
    // The only way from an address that Java hands back to the object is peer::at.
    friend struct peer::binding<ground>;
    // The live ground at a native address from Java: 0 raises NullPointerException, an
    // address that names none IllegalArgumentException.
    static ground* from_address(jlong address);
    ground(const ground&) = delete;
    ground& operator=(const ground&) = delete;
    s32 corner_index(int i, int j) const { return i * (width + 1) + j; }
    template <bool Add> void placeshadow(shadow* s, int x, int y, int z);
    // The tile at (tx, tz) cut along a diagonal, stored in tiles; tile itself when the cut
    // cannot be made (more than 256 vertices) or is there already.
    complexground* cut(complexground* tile, int tx, int tz, bool diagonal);
};
