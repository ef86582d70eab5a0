#pragma once
// The model: one triangle mesh of a SseModel peer, with its colours, texture mapping,
// transparency, label groups for animation, billboards and particle points, its lighting
// terms, cached bounds and per-draw scratch. Every array lives in the pool that the model
// names, held through shared handles so that copies can share it; an absent array (an empty
// handle) has a meaning of its own for most fields. A pool block moves whenever its pool
// allocates, so element pointers are taken from the handles again after any allocation.
//
// Face order: textured faces first (0 to ftexcount - 1, each with an entry in ftex and the
// three texture-coordinate arrays), then untextured ones; every per-face array that is
// present holds fcount entries in this order.
#include <jni.h>

#include <atomic>
#include <cstddef>
#include <mutex>

#include "core/Matrix.h"
#include "model/billboard.h"
#include "util/array/sharedarray.h"
#include "util/array/sharedarray2d.h"
#include "util/arrayview.h"
#include "util/inuse.h"
#include "util/liveregistry.h"
#include "util/types.h"

class ground;
class shadow;
class memorymanager;
struct texturemetrics;
class threadresource;
template <class T, class JArray, bool ReadOnly> class pinnedjniarray;

// Function-mask bits: each permits one kind of later change, and tells a copy which arrays
// it must own. A model's mask only ever loses bits.
enum : u32 {
    FM_MODIFY_X = 0x1,
    FM_MODIFY_Y = 0x2,
    FM_MODIFY_Z = 0x4,
    FM_MODIFY_NORMALS = 0x8,
    FM_MIRROR_Z = 0x10,
    FM_ANIMATE_VERTICES = 0x20,      // creation builds the vertex label groups
    FM_ANIMATE_COLOURS = 0x80,       // creation builds the face label groups
    FM_ANIMATE_TRANSPARENCY = 0x100, // as FM_ANIMATE_COLOURS
    FM_ANIMATE_NORMALS = 0x200,
    FM_ANIMATE_BILLBOARDS = 0x400,   // creation builds the billboard label groups
    FM_RECOL = 0x4000,
    FM_RETEX = 0x8000,
    FM_SHARELIGHT = 0x10000,
    FM_GETSHADOW = 0x40000,
    FM_TINT = 0x80000,
    // Lighting keeps the HSL colours of a model with any of these.
    FM_KEEP_HSL = 0x97298,
};

// Creation flags.
enum : u32 {
    MF_POINTLIT = 0x10,     // drawn with the toolkit's point lights
    MF_OMIT_TEXTURES = 0x40 // building only: faces of a texture marked omitted become untextured
};

// Face render types.
enum : u8 { FT_SMOOTH = 0, FT_FLAT = 1, FT_HIDDEN = 2 };

struct uv {
    float u, v;  // texels of a 128 x 128 texture; neither wrapped nor clamped
};

struct argb {
    u32 a, b, c;  // 0xAARRGGBB of corners a, b, c
};

// One of the Java arrays of a model's creation: null data is an absent array.
template <class T>
using model_array = arrayview<T>;

// The 43 arguments of a model's creation as plain arrays, in argument order; indices are
// Java face numbers (per-face arrays) and mapping numbers (per-mapping arrays).
struct model_arrays {
    s32 vcount = 0;
    s32 vused = 0;
    model_array<int> vx, vy, vz;
    model_array<int> vlabel;       // vertex labels, negative none
    model_array<short> vbits;      // any length
    s32 facecount = 0;
    model_array<short> fa, fb, fc; // corner vertex indices (unsigned 16-bit)
    model_array<signed char> ftype;   // FT_SMOOTH, FT_FLAT, FT_HIDDEN (dropped)
    model_array<signed char> fextra;
    model_array<signed char> ftrans;  // unsigned: 0 opaque
    model_array<signed char> fmap;    // unsigned: mapping number, 255 none
    model_array<short> fhsl;
    model_array<short> ftex;          // -1 untextured
    model_array<int> flabel;          // any length; negative none
    s8 fextradefault = -1;
    model_array<short> fbits;
    s32 mapcount = 0;
    model_array<signed char> maptype;           // 0 planar, 1 cylinder, 2 cube, 3 sphere
    model_array<short> mapp, mapm, mapn;        // planar: vertices; others: the axis
    model_array<int> scalex, scaley, scalez;
    model_array<signed char> axisturn, uvturn;
    model_array<int> offset1, offset2, offset3;
    model_array<int> psvertices;  // 3 per emitter triangle, then 1 per effector point
    s32 emittercount = 0;
    s32 effectorcount = 0;
    u32 functionmask = 0;
    u32 flags = 0;
    u32 ambient = 0;
    s32 contrast = 0;
    model_array<int> billboards;  // n = length / 8 records of 7 ints, the n labels last
};

class model {
public:
    // The record's limits: vertex indices are 16-bit, a face number indexes a table of 16,768,
    // and labels count in 256 counters. Drawing, the depth-only pass and shadows project
    // vertices into a scratch of threadresource::VertexSlots, picking into all
    // threadresource::ScratchSlots; each refuses more.
    static const s32 MaxVertices = 65535;
    static const s32 MaxFaces = 16768;
    static const s32 MaxLabels = 256;

    // Without pool, arrays or faces: the empty model, and the first step of building.
    model();
    explicit model(memorymanager* pool);
    // Lets go of every array (blocks shared with copies survive); the record is freed by
    // whoever made it.
    ~model();

    // Records are 16-byte aligned: lightpos is written with aligned vector stores.
    static void* operator new(size_t size);
    static void operator delete(void* p);

    // The live model at a native address from Java: 0 raises NullPointerException, an address
    // that names none IllegalArgumentException.
    static model* from_address(jlong address);
    static bool is_live(const model* m);
    // Frees a live model (null: nothing), refused ("the model is in use") while an operation
    // holds it: the check and its leaving the live models are one step against any_thread_c.
    static void destroy(model* m);

    // IllegalStateException once the model's pool has been released or destroyed: its arrays
    // are empty then and the pool may be gone, so nothing may allocate.
    void check_pool() const;
    // As check_pool for a model that may serve as a copy's cache: a copy's dst and cache.
    void check_pool_alive() const;
    // IllegalStateException (empty message) unless the mask holds every one of bits.
    void require_bits(u32 bits) const;
    // IllegalStateException while an operation that may call into Java holds the model:
    // nothing may replace its arrays under it.
    void check_not_in_use() const;
    // IllegalStateException for a model that serves as a copy's cache (iscache).
    void check_not_cache() const;
    // The description of a texture id in the toolkit's texture cache; null without a cache
    // or for 0xFFFF. IllegalStateException without a toolkit, ArrayIndexOutOfBoundsException
    // for an id past the descriptions.
    static const texturemetrics* metrics_of(u16 id);

    // ---- Building (model_build.cpp) ----
    // Validates every count, length and index of a, and the texture ids against the toolkit's
    // texture descriptions, before anything is allocated; then builds the model in pool.
    // Bad input raises ArrayIndexOutOfBoundsException (a short array: its length; a bad index:
    // the index), IllegalArgumentException (a count out of range), NullPointerException (an
    // array needed and null), IllegalStateException (texture ids without a toolkit).
    static model* build(memorymanager& pool, const model_arrays& a);
    // The label groups, replaced by new ones; nothing for a null or empty array. getflist
    // reads table (Java face number -> model face index, -1 none) for the first facecount
    // labels; getbblist the last n ints of the billboard array. Labels must be below 256.
    void getplist(const model_array<int>& labels);
    void getflist(const model_array<int>& labels, const s32* table, s32 facecount);
    void getbblist(const model_array<int>& billboards, s32 n);

    // ---- Texture coordinates (model_texcoords.cpp) ----
    // New ftex, fuva, fuvb, fuvc from the mappings of a, for the textured faces that table
    // (a.facecount entries) places in the model; vpos, fcount and ftexcount are set. The
    // indices it reads were checked by build.
    void calculatetexturecoords(const model_arrays& a, const s32* table);
    // The basis of a mapping, rows 0, 1, 2: across the axis (x, y, z) turned by turn/256 of a
    // turn, the axis, across again; scaled by sx, sy, sz.
    static void getmatrix(int x, int y, int z, int turn, float sx, float sy, float sz, float (&out)[9]);
    static void cylinder_map(float x, float y, float z, float cx, float cy, float cz, const float (&basis)[9],
                             float repeat, int uvturn, float offset, float& u, float& v);
    static void sphere_map(float x, float y, float z, float cx, float cy, float cz, const float (&basis)[9],
                           int uvturn, float offset, float& u, float& v);
    static void cube_map(float x, float y, float z, float cx, float cy, float cz, int cubeface,
                         const float (&basis)[9], int uvturn, float offset1, float offset2, float offset3,
                         float& u, float& v);
    static int getcubeface(float x, float y, float z);

    // ---- Lighting (model_lighting.cpp; the per-draw terms in model_lighting.h) ----
    void setambient(u32 value) { ambient = value; }
    u32 getambient() const { return ambient; }
    void setcontrast(u32 value) { contrast = (s32)value; }
    u32 getcontrast() const { return (u32)contrast; }
    // The unlit colours into frgb, normals first when there are none; gives up fhsl unless
    // the mask keeps it. The flag changes nothing.
    void light(bool flag);
    // New vnormal and fnormal from the positions; on failure the old ones stay.
    void calculatenormals();
    // (This and setnormals: model.cpp, as turn_positions calls them.)
    // Arrays for the normals of vused vertices and fcount faces, in the pool (which may call
    // Java): the model's own stay as they are. With reuse, an array of the model's own that
    // no other handle owns and that has the size is handed back rather than a new one, for
    // a caller that writes it only once nothing can fail (on the toolkit's thread: the owner
    // lists it reads are the ones that thread changes).
    void allocatenormals(sharedarray<Vector4_s>& vertices, sharedarray<Vector4_s>& faces, bool reuse = false);
    // vertices and faces (allocatenormals') become vnormal and fnormal, worked out from the
    // positions.
    void setnormals(const sharedarray<Vector4_s>& vertices, const sharedarray<Vector4_s>& faces);
    // 0x00RRGGBB of an HSL colour under the model's ambient and the texture's grey mix and
    // brightening (texture 0xFFFF: none).
    u32 light_getunlitrgb(u32 hsl, u16 texture) const;
    // The sun's term on colour through normal (w divides the dot product): 0xAARRGGBB with
    // the given alpha; each channel 4..252.
    static inline u32 light_getsunlitrgb(u32 colour, const Vector4_s& normal, u8 alpha, float weight);
    // The toolkit's point lights (at lightpos) added to colour at position through normal.
    inline u32 light_getpointlitrgb(u32 colour, const Vector4_s& position, const Vector4_s& normal) const;

    // ---- Bounds (model_bounds.cpp) ----
    // The bounds of the first vused positions; the getters compute them when not valid.
    void calcbounding();
    // The bounds fields as they stand, to be given back when a call that worked them out
    // raises later.
    struct bounds_s {
        bool valid;
        s16 cylinder, sphere, miny, maxy, minx, maxx, minz, maxz;
        explicit bounds_s(const model& m);
        void restore(model& m) const;
    };
    s16 get_maxz();
    s16 get_minz();
    s16 get_maxy();
    s16 get_miny();
    s16 get_maxx();
    s16 get_minx();
    s16 getradius_sphere();
    s16 getradius_cylinder();

    // ---- Function mask and copies (model_copy.cpp) ----
    // Replaces the mask by a subset of it (IllegalArgumentException otherwise). Losing
    // FM_SHARELIGHT makes hidden faces smooth and relights the model under the old mask.
    void updatefunctionmask(u32 mask);
    // Makes dst a copy of this model under mask, a subset of this model's: it shares the
    // arrays that mask keeps fixed and owns the others, which it takes from cache (reused when
    // large enough and in this model's pool, otherwise allocated there and given to cache).
    // reserve gives a new render-type array 100 spare entries; prelight lights this model
    // first when the copy shares or copies its lit colours. The three models must differ, and
    // none may have a pool that has been released or destroyed (IllegalStateException before
    // any is held). Nothing of dst changes when this raises.
    void copy(model& dst, model& cache, u32 mask, bool reserve, bool prelight);

    // ---- Colour, texture and geometric edits (model_edits.cpp) ----
    // Each tests its mask bits first: IllegalStateException, empty unless said.
    void recol(u16 oldcolour, u16 newcolour);
    void retex(s16 oldtexture, s16 newtexture);
    // Pulls every HSL component toward its target (-1 keeps it) by amount/128, rewrites the
    // billboards' colours from their faces and relights.
    void tint(int hue, int saturation, int lightness, int amount);
    // Scales in 1/128 steps (128 keeps an axis), each coordinate floored.
    void resize(int x, int y, int z);
    void translate(int x, int y, int z);
    // Reflects in z = 0 and swaps corners b and c, so faces keep their winding.
    void mirror_z();
    // The plain turns drop the normals (geometrychanged); the turns with normals turn them
    // too, or turn as the plain ones when there are none. Angles in 14-bit units.
    void xaxis_rotate(int angle);
    void yaxis_rotate(int angle);
    void zaxis_rotate(int angle);
    void xaxis_rotate_withnormals(int angle);
    void yaxis_rotate_withnormals(int angle);
    void zaxis_rotate_withnormals(int angle);
    // Quarter turns about y without rounding; reached only from the two above.
    void yaxis_rotate90();
    void yaxis_rotate180();
    void yaxis_rotate270();
    void yaxis_rotate90_withnormals();
    void yaxis_rotate180_withnormals();
    void yaxis_rotate270_withnormals();
    // After positions turned: normals dropped, bounds invalid (model.cpp).
    void geometrychanged();
    // The positions turned by turn(), then geometrychanged; a point-lit model is drawn through
    // its normals, so it gets new ones at once, whose arrays are had before anything turns: a
    // failure (no room, Java's call for space raising) leaves the model as it was. reuse as
    // for allocatenormals.
    template <class Turn>
    void turn_positions(Turn turn, bool reuse) {
        sharedarray<Vector4_s> vn, fn;
        const bool pointlit = (flags & MF_POINTLIT) != 0;
        if (pointlit) allocatenormals(vn, fn, reuse);
        count_array_write();
        turn();
        geometrychanged();
        if (pointlit) setnormals(vn, fn);
    }

    // ---- Animation by label groups (model_animation.cpp) ----
    // Step types; the others do nothing.
    enum : int {
        AT_ORIGIN = 0,
        AT_TRANSLATE = 1,
        AT_ROTATE = 2,
        AT_SCALE = 3,
        AT_TRANSPARENCY = 5,
        AT_COLOUR = 7,
        AT_BILLBOARD_OFFSET = 8,
        AT_BILLBOARD_ROTATION = 9,
        AT_BILLBOARD_SCALE = 10,
    };
    // 1 with the origin at 0 when the model has vertex labels; 0, changing nothing, without.
    int animate_start();
    // Bounds invalid; lit colours dropped after colour steps.
    void animate_end();
    // A step over the members of the given labels; labels not below a group's label count
    // are skipped. Bit 0 of flags turns about x, z, y rather than z, x, y. normals also turns
    // the members' normals (IllegalStateException, after the positions, without
    // FM_ANIMATE_NORMALS).
    void animate_transform(int type, const model_array<int>& labels, int x, int y, int z, int flags, bool normals);
    // As animate_transform for the members whose mask bits share one with bits (all members
    // when the model has none), turning z, x, y; frame (15-bit fixed point: a 3 x 3 basis B
    // row by row, then for rotations and scales a translation e and an offset k) makes
    // translations, rotations and scales work in that frame. ArrayIndexOutOfBoundsException
    // for a frame of fewer than 9 elements (14 for rotations and scales).
    void animate_partialtransform(int type, const model_array<int>& labels, int x, int y, int z, bool normals,
                                  int bits, const model_array<int>& frame);
    // The step over every vertex, face and billboard.
    void animate_shadowtransform(int type, int x, int y, int z);
    // The used vertices whose mask bits share one with bits, through matrix (or back through
    // its rotation and translation when inverse); nothing without vertex mask bits.
    void matrix_partialtransform(const Matrix_c& matrix, int bits, bool inverse);
    // Each billboard's colour after its face changed: the RGB of the face's HSL colour, or
    // the alpha of its transparency; the array read must be present.
    void billboards_follow_rgb();
    void billboards_follow_alpha();

    // ---- Calls from another thread than the toolkit's (model_copy.cpp, model_fitting.cpp) ----
    // The blocks that updatefunctionmask(mask), and hillchange of a type, will at most
    // allocate in the model's pool, in the order they are allocated, as the model stands:
    // placed beforehand, so that such a call never moves a block, and is refused before
    // anything changes when they do not fit. Each returns their count (at most memorymanager::MaxDemand) into out.
    // A call refused before it allocates (a mask that regains bits, a fit without the bits
    // it needs) has none.
    int mask_demand(u32 mask, memorymanager::demand_s* out) const;
    int fit_demand(int type, memorymanager::demand_s* out) const;
    // The two blocks of calculatenormals, in its order, into out; returns 2.
    int normals_demand(memorymanager::demand_s* out) const;

    // ---- Terrain fitting (model_fitting.cpp) ----
    // Moves the vertices vertically onto ground for the model at world (x, y, z): type 1
    // follows the ground, 2 bends the lower part (value: the height fraction in 1/65536 where
    // the bend ends), 3 tilts and settles (value: footprint and tilt limits in four bytes),
    // 4 hangs from second, 5 stretches between the two (value: the height over second).
    // Nothing moves when the footprint is off the ground or the ground under it is flat.
    int hillchange(int type, int value, ground& first, ground* second, int x, int y, int z);
    // Tilts about x and z to the ground's slope under a sx x sz footprint, within the limits
    // (14-bit units, 0 none), then moves the model onto it.
    void hillrotate(ground& g, int x, int y, int z, int sx, int sz, int xlimit, int zlimit);
    // The positions' turns of xaxis_rotate and zaxis_rotate alone: no check, and the normals
    // and bounds left to the caller (geometrychanged).
    void xaxis_turn(int angle);
    void zaxis_turn(int angle);

    // ---- Shadows (model_shadow.cpp) ----
    // The model's faces projected along the sun onto the plane y = 0 into a mask of the
    // toolkit's shadow cells: reuse when its mask is large enough (cleared), otherwise a new
    // shadow whose mask lies in this model's pool; null without faces. IllegalStateException
    // without FM_GETSHADOW (checked first); IllegalArgumentException for more used vertices
    // than the projection's scratch holds; nothing changes when this raises.
    shadow* getshadow(shadow* reuse);
    // Fills the mask of s, whose bounds are set and whose mask is zero, with the faces that
    // face the sun's way; fully transparent and hidden faces cast none.
    void generateshadow(shadow& s);

    // ---- Merging (model_merge.cpp) ----
    // One model in pool joined from the models of the list in list order (null entries
    // skipped): textured faces of all first, then the untextured ones, the used vertices of
    // all before the extra points of all, billboards renumbered to their faces' new places.
    // Sources without lit colours are lit first. The merged model keeps no mask bits, flags
    // or label groups, and gets normals of its own. IllegalArgumentException for summed
    // counts beyond the record's limits.
    model(memorymanager* pool, sharedarray<model*>& models);

    // ---- Drawing (model_render.cpp, model_faces.h, model_depthpass.cpp, billboard_render.cpp) ----
    // Models drawn (not culled) since the count was last read and reset (Java_ja_oa), which
    // any thread may call beside the draws: the read and the reset are one step.
    static std::atomic<s32> modelcount;
    // The exports that write into a model's arrays (edits, turns, animation, copies, masks,
    // lighting shared or fitted to a ground) count each call on their thread once past their
    // checks, so that a draw tells after a texture request whether Java rewrote what it reads,
    // a sharer's arrays too; a refused call, or one that writes no array (a shadow), does not.
    static u64 array_writes();
    static void count_array_write();
    // Draws the model with its world matrix into the rasterizer's render target through the
    // thread resource's scratch: the frustum test of its bounds, lighting when it has no lit
    // colours, the toolkit's point lights into model space, the count, then the face pipeline.
    // rect (null: none) receives the screen extent in its first six ints when the model is
    // drawn. A model whose counts or arrays do not fit each other or the scratch raises
    // IllegalArgumentException (counts) or IllegalStateException (arrays; a released pool).
    void render(threadresource& tr, const Matrix_c& world, s32* rect);
    // The face pipeline of one combination of point lights, distance fog, underwater fog and
    // buffers bound; the members without colour are the depth-only pass.
    template <bool PointLit, bool Fog, bool Underwater, bool ColourWrite, bool DepthWrite>
    void render2(threadresource& tr, const Matrix_c& world);
    // The depth-only pass, one body for its eight members.
    void render_depthonly(threadresource& tr, const Matrix_c& world);
    // One billboard from its per-draw fields as a scaled sprite of its texture; ZTest against
    // the depth buffer. Reads both records before it may ask Java for the texture.
    template <bool ZTest>
    void render_billboard(const billboard* b, const billboard_properties* p);

    // ---- Picking, particle points and screen extent (model_picking.cpp) ----
    // 1 when screen point (x, y) falls on the model drawn with world and the toolkit's camera,
    // projection and viewport as they stand: strictly inside the screen rectangle of the
    // bounding-box corners at or beyond the near side and, unless boundsOnly, inside the
    // screen box (edges included) of a face with no corner of depth below 0. Computes the
    // bounds when they are not valid; overwrites the thread resource's vertex slots.
    int pixelat(threadresource& tr, int x, int y, const Matrix_c& world, bool boundsOnly);
    // The particle points (for each emitter triangle its three vertices, then the effector
    // points) through matrix, without division, truncated toward zero: x, y, z each into
    // out from start on. ArrayIndexOutOfBoundsException (with its length) for an out too short
    // to hold them all, NullPointerException for none. Returns the number of points.
    s32 getpslocations(threadresource& tr, pinnedjniarray<int, jintArray, false>& out, const Matrix_c& matrix,
                       s32 start);
    // No screen extent is computed between draws: false, answer (6 floats) untouched.
    bool getscreenrect(const Matrix_c& matrix, float* answer);

    // ---- Light sharing (model_sharelight.cpp) ----
    // Fresh bounds and normals for both models, then every smooth vertex of this one, shifted
    // back by (dx, dy, dz), that lies within 0.01 of a smooth vertex of other on each axis adds
    // that vertex's normal into its vsharednormal sum, and the other way round. Both models
    // need FM_SHARELIGHT (IllegalStateException before anything changes). Java, in a call for
    // space, may move either model through a model that shares its positions: the outcome is
    // that of the call made after the move. The thread resource and the flag change nothing.
    void sharelight(threadresource& tr, model& other, s32 dx, s32 dy, s32 dz, bool flag);

    // ---- The record ----
    memorymanager* pool;        // holds every array; null for the empty model and a cache
    u32 functionmask;           // FM_ bits
    u32 flags;                  // MF_ bits; the others are stored and copied
    s32 vcount;
    s32 vused;                  // leading vertices that faces use; the others are extra points
    sharedarray<Vector4_s> vpos;           // vcount: x, y, z; w not set at creation
    sharedarray<Vector4_s> vnormal;        // vused: mean unit normal of the smooth faces, w 1
    sharedarray<Vector4_s> vsharednormal;  // vused: sums of shared normals, w their count
    sharedarray<unsigned short> vbits;     // per-vertex mask bits, the Java array's length
    u16 ftexcount;
    u16 fcount;
    sharedarray<unsigned short> fa, fb, fc;  // fcount corner vertex indices
    sharedarray<argb> frgb;                  // fcount lit colours; absent until lit
    sharedarray<unsigned short> ftex;        // ftexcount texture ids
    sharedarray<uv> fuva, fuvb, fuvc;        // ftexcount texture coordinates
    sharedarray<unsigned char> ftype;        // fcount FT_ types; absent: all smooth
    sharedarray<signed char> fextra;         // fcount; kept, copied, merged
    sharedarray<unsigned char> ftrans;       // fcount: 0 opaque, 255 not drawn; absent: opaque
    sharedarray<unsigned short> fhsl;        // fcount HSL colours
    sharedarray<unsigned short> fbits;       // fcount mask bits
    sharedarray<Vector4_s> fnormal;          // fcount: unit normals of the flat faces, w 1
    sharedarray<unsigned int> psvertices;    // particle vertices, the Java array's length
    sharedarray<billboard> billboards;
    sharedarray<billboard_properties> bbprops;  // one per billboard
    sharedarray2d<unsigned short> plist;     // vertex indices by label
    sharedarray2d<unsigned short> flist;     // model face indices by label
    sharedarray2d<unsigned short> bblist;    // billboard indices by label
    u8 fextradefault;           // 0xFF none
    u32 ambient;                // lightness multiplier of the unlit colour, 1/128 steps
    s32 contrast;               // divides the sun's directional term
    bool boundsvalid;
    s16 cylinderradius;
    s16 sphereradius;
    s16 miny, maxy;
    s16 minx, maxx;
    s16 minz, maxz;
    s32 emittercount;
    s32 effectorcount;
    float animorigin[3];
    bool originfromvertices;
    bool colourschanged;
    bool hastransparency;
    bool uvanimated;
    Vector4_s lightpos[4];      // the toolkit's point lights in model space, per draw

    // Held by an operation that may call into Java (through its pool's "h"): the model must
    // not be destroyed meanwhile, nor its arrays replaced under it (the rule: toolkit.h).
    inuse_c in_use;
    // The model's in_use and its pool's for the length of an operation other than a draw
    // (whose texture requests may release the pool: the draw then ends).
    class hold_c {
    public:
        explicit hold_c(model& m);
        ~hold_c();
        hold_c(const hold_c&) = delete;
        hold_c& operator=(const hold_c&) = delete;

    private:
        inuse_c::hold_c m_Model;
        memorymanager* const m_Pool;
    };
    // in_use of the model at a peer's address, held by h.KA and h.pa on any thread: taken in
    // one step with the look-up and the checks, so that a destroy comes wholly before it
    // (IllegalArgumentException "not a model") or is refused until it ends. A copy's cache
    // and a model that an operation holds raise IllegalStateException, as usable and
    // check_not_in_use do.
    class any_thread_c {
    public:
        explicit any_thread_c(model* m);
        model& operator*() const { return *m_Model; }
        any_thread_c(const any_thread_c&) = delete;
        any_thread_c& operator=(const any_thread_c&) = delete;

    private:
        model* const m_Model;
        const LiveRegistry_c<model, true>::hold_c m_Held;
    };
    // A relight in two steps, so that an edit may change the model between them and still
    // leave it as it was when the relight cannot be had: making it gets all that lighting
    // needs which can fail (normals and lit colours where there are none, every texture
    // description that the colours read, held locked until it ends), changing nothing;
    // fill then lights the model, with nothing left to fail. light() is the two at once.
    class lighting_c {
    public:
        explicit lighting_c(model& m);
        void fill();
        lighting_c(const lighting_c&) = delete;
        lighting_c& operator=(const lighting_c&) = delete;

    private:
        model& m_Model;
        const hold_c m_Hold;
        sharedarray<Vector4_s> m_VertexNormals, m_FaceNormals;  // empty: the model keeps its own
        sharedarray<argb> m_Colours;                             // empty: the model has some
        std::unique_lock<std::mutex> m_Descriptions;
    };
    // Set once the model has lent its arrays to a copy as its cache: its own counts no longer
    // describe them, so it serves only as a cache, or as a copy's destination, from then on.
    // On its first lending it lets go of its pool, and of its own arrays of the kinds that
    // copies take from it: those it holds from then on are lent ones, each in the pool of a
    // copy's source.
    bool iscache;

private:
    model(const model&) = delete;
    model& operator=(const model&) = delete;
};

// The screen box of corners a, b, c holds point (px, py), edges included.
bool fastinsidetriangle(float px, float py, float ya, float yb, float yc, float xa, float xb, float xc);
