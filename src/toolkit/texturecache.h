#pragma once
// The texture cache: the 200 most recently used textures, blurred once on arrival, in one
// block of texels that the textured spans address in place (texel index u + 256 v).
#include <jni.h>

#include <xmmintrin.h>

#include <cstddef>

#include "util/array/pinnedjniarray.h"
#include "util/types.h"

// texturemetrics::alphamode: texel 0 is a hole (colour-keyed), or texels blend by their
// alpha; any other value is opaque.
enum : s32 { TEXALPHA_KEYED = 1, TEXALPHA_BLENDED = 2 };
// texturemetrics::type of a texture whose model faces are drawn unlit.
enum : u8 { TEXTYPE_UNLIT = 6 };

// The description of one texture id, uploaded from Java; every field is stored as given.
// Uploads carry it whole, so no field can land in another's place on the way.
struct texturemetrics {
    u16 averagecolour;  // 16-bit HSL
    s32 alphamode;      // TEXALPHA_KEYED, TEXALPHA_BLENDED, else opaque
    u8 type;            // TEXTYPE_UNLIT: model faces drawn unlit
    u8 extra_byte_a;
    u32 extra_word_a;
    bool extra_flag_a;
    u8 greymix;   // weight 0-255 toward grey of the unlit colour
    u8 brighten;  // unlit channels times (256 + brighten) / 256
    s8 speed_u;   // animation: 2 * speed texels per second
    s8 speed_v;
    bool omit;
    bool dropfaces;
    bool extra_flag_b;
    bool wrap_u;
    bool wrap_v;
    u8 extra_byte_b;
    bool extra_flag_c;
    bool extra_flag_d;
    u32 extra_word_b;
};

// One slot of the cache, as gettex hands it out.
struct cachedtexture {
    texturemetrics metrics;  // the description that came with the slot's texels
    alignas(16) float u_offset[4];  // animation offset in texels, one value in all lanes
    alignas(16) float v_offset[4];
    bool scheduled;  // in the service list
    u32* texels;     // first texel; row pitch 256 texels
};

class texturecache {
public:
    static const int SlotCount = 200;
    static const int TextureSize = 128;
    static const int TexelCount = TextureSize * TextureSize;
    static const int PagePitch = 256;  // texels per row of a page: two slots side by side
    static const u16 NoTexture = 0xFFFF;
    static const u8 NoSlot = 255;

    // textureCount: ids below it have a description; at most one per 16-bit id.
    texturecache(JNIEnv* env, jobject textureSource, int textureCount);
    ~texturecache();

    // The id's slot, asking Java ("SA") for a missing texture; null for 0xFFFF or when Java
    // supplies none. Valid until an upload reuses the slot: use it within one drawing call.
    cachedtexture* gettex(u16 id);
    // Whether gettex(id) answers without asking Java: a drawing path re-reads what a request
    // may have moved only after a fetch that was not resident.
    bool resident(u16 id) const { return id == NoTexture || slot_of_id[id] != NoSlot; }
    // The id's description; null for 0xFFFF; ArrayIndexOutOfBoundsException beyond the
    // descriptions.
    texturemetrics* getmetrics(u16 id);
    // A texture id that Java gives as an int, checked whole before it is cut to 16 bits: -1
    // (no texture) or an id of a description; ArrayIndexOutOfBoundsException with the id.
    void require_id(int id) const;
    // The same where no descriptions are known: -1 or an id that 16 bits keep apart from no
    // texture (0..65534).
    static void require_storable_id(int id);

    // Installs 16,384 texels (u + 128 v) in the least recently used slot, blurred.
    void upload_texture(u16 id, pinned_jintArrayRW& texels, const texturemetrics& description);
    void upload_texturemetrics(u16 id, const texturemetrics& description);

    // Animation clock: offsets of the slots fetched since the last call, at time milliseconds.
    void service(int time);

    // Separable five-tap Gaussian of a 128 x 128 source into slot s. Not opaque: zero texels
    // stay zero and take no part in their neighbours' sums.
    void copy_and_blur_texture(const u32* src, int s, bool wrapU, bool wrapV, bool opaque);

    static void* operator new(size_t size);
    static void operator delete(void* p);

    u32* texels;  // 100 pages of 256 x 128 texels; slot i: page i / 2, columns (i % 2) * 128
    cachedtexture entries[SlotCount];
    texturemetrics* metrics;  // metrics_count records indexed by texture id
    u8 slot_of_id[65536];     // NoSlot = not resident
    u16 id_of_slot[SlotCount];  // NoTexture = empty
    u8 lru_head, lru_tail;    // least and most recently used slot
    u8 lru_next[SlotCount], lru_prev[SlotCount];  // NoSlot = none
    u8 service_count;
    u8 service_list[SlotCount];
    jweak texture_source;  // kept for the cache's life, used for nothing else
    s32 metrics_count;
    JavaVM* java_vm;  // for deleting texture_source whichever toolkit is current then

private:
    texturecache(const texturecache&) = delete;
    texturecache& operator=(const texturecache&) = delete;
    void check_id(u16 id) const;
    void make_most_recent(u8 s);
    template <bool Opaque> void blur(const u32* src, u32* dst, bool wrapU, bool wrapV);

    // The horizontal pass of the blur, as texels and as their bytes in float lanes.
    u32 scratch[TexelCount];
    __m128 scratch_lanes[TexelCount];
};
