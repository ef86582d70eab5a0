#include "toolkit/texturecache.h"

#include <emmintrin.h>

#include <cmath>
#include <cstring>
#include <new>

#include "toolkit/toolkit.h"
#include "util/array/simplearray.h"
#include "util/exception.h"

namespace {

const size_t TexelBlockBytes = (size_t)texturecache::SlotCount / 2 * texturecache::PagePitch *
                               texturecache::TextureSize * sizeof(u32);  // 13,107,200

// Weights of the taps at offsets -2..+2 (bit patterns 0x3D5D25A2, 0x3E77C72C, 0x3ECC422A).
const float BlurWeights[5] = {0.053990968f, 0.24197072f, 0.3989423f, 0.24197072f, 0.053990968f};

// The four bytes of a texel as float lanes, bits 0-7 in lane 0.
inline __m128 texel_lanes(u32 t) {
    __m128i zero = _mm_setzero_si128();
    __m128i words = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)t), zero);
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero));
}

// Four lanes in 0..255 back into the bytes of one texel.
inline u32 lanes_texel(__m128i v) {
    __m128i words = _mm_packs_epi32(v, v);
    return (u32)_mm_cvtsi128_si32(_mm_packus_epi16(words, words));
}

// One output texel, as four truncated byte lanes, from its taps at offsets -2..+2: their
// bytes as float lanes and their 32-bit values. Sums run in tap order with one rounding per
// operation; a tap left out adds 0 * w to the sums and 0 to the weight sum, which leaves
// both exactly as they were.
template <bool Opaque> inline __m128i blur_taps(const __m128* lanes, const u32* raw) {
    if (!Opaque && raw[2] == 0) return _mm_setzero_si128();
    __m128 sum = _mm_setzero_ps();
    float weights = 0.0f;
    for (int k = 0; k < 5; ++k) {
        float w = (Opaque || raw[k] != 0) ? BlurWeights[k] : 0.0f;
        sum = _mm_add_ps(sum, _mm_mul_ps(lanes[k], _mm_set1_ps(w)));
        weights += w;
    }
    // weights >= 0.3989423 (the centre counts), so the quotients lie in 0..255.
    float inv = 1.0f / weights;
    return _mm_cvttps_epi32(_mm_mul_ps(sum, _mm_set1_ps(inv)));
}

// A tap position outside 0..127 wraps or repeats the edge texel.
inline int edge(int i, bool wrap) {
    if (wrap) return i & (texturecache::TextureSize - 1);
    return i < 0 ? 0 : i > texturecache::TextureSize - 1 ? texturecache::TextureSize - 1 : i;
}

}  // namespace

void* texturecache::operator new(size_t size) {
    void* p = _aligned_malloc(size, 16);
    if (!p) throw new OutOfMemory("native(SIA)");
    return p;
}
void texturecache::operator delete(void* p) { _aligned_free(p); }

texturecache::texturecache(JNIEnv* env, jobject textureSource, int textureCount)
    : texels(nullptr),
      entries(),
      metrics(nullptr),
      lru_head(0),
      lru_tail(SlotCount - 1),
      service_count(0),
      texture_source(nullptr),
      metrics_count(textureCount),
      java_vm(nullptr) {
    // One description per 16-bit id at most.
    if (textureCount < 0 || textureCount > 65536)
        throw new IllegalArgumentException("texture count");
    if (env->GetJavaVM(&java_vm) != 0) throw new RuntimeException("no Java VM");

    texels = static_cast<u32*>(_aligned_malloc(TexelBlockBytes, 64));
    if (!texels) throw new OutOfMemory("native(SIA)");
    // Zeroed, so that a description read before its upload holds valid flags.
    metrics = new (std::nothrow) texturemetrics[(size_t)textureCount]();
    if (!metrics) {
        _aligned_free(texels);
        throw new OutOfMemory("native(SIA)");
    }
    texture_source = env->NewWeakGlobalRef(textureSource);

    for (int i = 0; i < SlotCount; ++i) {
        cachedtexture& e = entries[i];
        e.scheduled = false;
        e.texels = texels + (size_t)(i / 2) * PagePitch * TextureSize + (i % 2) * TextureSize;
        lru_next[i] = i + 1 < SlotCount ? (u8)(i + 1) : NoSlot;
        lru_prev[i] = i > 0 ? (u8)(i - 1) : NoSlot;
        id_of_slot[i] = NoTexture;
    }
    std::memset(slot_of_id, NoSlot, sizeof slot_of_id);
}

texturecache::~texturecache() {
    _aligned_free(texels);
    delete[] metrics;
    JNIEnv* env = nullptr;
    java_vm->GetEnv(reinterpret_cast<void**>(&env), 0x10001);
    if (env) env->DeleteWeakGlobalRef(texture_source);
}

void texturecache::check_id(u16 id) const {
    if (id == NoTexture || id >= metrics_count)
        throw new ArrayIndexOutOfBoundsException(id, metrics_count);
}

void texturecache::require_storable_id(int id) {
    if (id != -1 && (id < 0 || id >= (int)NoTexture)) throw new ArrayIndexOutOfBoundsException(id, NoTexture);
}

void texturecache::require_id(int id) const {
    require_storable_id(id);
    if (id != -1) check_id((u16)id);
}

texturemetrics* texturecache::getmetrics(u16 id) {
    if (id == NoTexture) return nullptr;
    check_id(id);
    return &metrics[id];
}

void texturecache::make_most_recent(u8 s) {
    if (s == lru_tail) return;
    u8 prev = lru_prev[s], next = lru_next[s];  // not the tail: next is a slot
    if (prev == NoSlot)
        lru_head = next;
    else
        lru_next[prev] = next;
    lru_prev[next] = prev;
    lru_prev[s] = lru_tail;
    lru_next[s] = NoSlot;
    lru_next[lru_tail] = s;
    lru_tail = s;
}

cachedtexture* texturecache::gettex(u16 id) {
    if (id == NoTexture) return nullptr;
    u8 s = slot_of_id[id];
    if (s == NoSlot) {
        // Java uploads through the library (re-entering upload_texture) before it answers.
        // Destroying the toolkit, and with it this cache, is refused meanwhile.
        if (!toolkit::instance().request_texture(id)) return nullptr;
        s = slot_of_id[id];
        if (s == NoSlot) return nullptr;
    }
    make_most_recent(s);
    cachedtexture& e = entries[s];
    if (!e.scheduled && (e.metrics.speed_u != 0 || e.metrics.speed_v != 0)) {
        service_list[service_count++] = s;  // each slot at most once: never more than 200
        e.scheduled = true;
    }
    return &e;
}

void texturecache::upload_texture(u16 id, pinned_jintArrayRW& src, const texturemetrics& description) {
    check_id(id);
    src.require(TexelCount);
    // The least recently used slot; its recency changes only when gettex returns it.
    u8 s = lru_head;
    u16 old = id_of_slot[s];
    if (old != NoTexture) slot_of_id[old] = NoSlot;
    // A texture uploaded again while resident elsewhere leaves that slot empty, so that
    // reusing the slot later cannot unmap the new copy.
    u8 previous = slot_of_id[id];
    if (previous != NoSlot) id_of_slot[previous] = NoTexture;
    id_of_slot[s] = id;
    slot_of_id[id] = s;

    cachedtexture& e = entries[s];
    e.metrics = description;
    for (int i = 0; i < 4; ++i) e.u_offset[i] = e.v_offset[i] = 0.0f;
    copy_and_blur_texture(reinterpret_cast<const u32*>(src.elements), s, description.wrap_u,
                          description.wrap_v, description.alphamode != TEXALPHA_KEYED);
}

void texturecache::upload_texturemetrics(u16 id, const texturemetrics& description) {
    check_id(id);
    metrics[id] = description;
}

void texturecache::service(int time) {
    if (service_count == 0) return;
    // The clock repeats every 128 s; the remainder keeps the sign of time.
    float seconds = (float)(time % 128000) / 1000.0f;
    for (int i = 0; i < service_count; ++i) {
        cachedtexture& e = entries[service_list[i]];
        float u = std::fmod((((float)e.metrics.speed_u * seconds) * 0.015625f) * 128.0f, 128.0f);
        float v = std::fmod((((float)e.metrics.speed_v * seconds) * 0.015625f) * 128.0f, 128.0f);
        for (int k = 0; k < 4; ++k) {
            e.u_offset[k] = u;
            e.v_offset[k] = v;
        }
        e.scheduled = false;
    }
    service_count = 0;
}

template <bool Opaque>
void texturecache::blur(const u32* src, u32* dst, bool wrapU, bool wrapV) {
    const int n = TextureSize;
    // Horizontal: each source row with its two wrapped or repeated texels on either side,
    // converted to float lanes once.
    for (int v = 0; v < n; ++v) {
        const u32* row = src + v * n;
        u32 raw[TextureSize + 4];
        __m128 lanes[TextureSize + 4];
        for (int i = 0; i < n + 4; ++i) {
            raw[i] = row[edge(i - 2, wrapU)];
            lanes[i] = texel_lanes(raw[i]);
        }
        for (int u = 0; u < n; ++u) {
            __m128i r = blur_taps<Opaque>(lanes + u, raw + u);
            scratch[v * n + u] = lanes_texel(r);
            scratch_lanes[v * n + u] = _mm_cvtepi32_ps(r);
        }
    }
    // Vertical: from the scratch rows into the slot, rows 256 texels apart.
    for (int v = 0; v < n; ++v) {
        int rows[5];
        for (int k = 0; k < 5; ++k) rows[k] = edge(v + k - 2, wrapV) * n;
        u32* out = dst + v * PagePitch;
        for (int u = 0; u < n; ++u) {
            const u32 raw[5] = {scratch[rows[0] + u], scratch[rows[1] + u], scratch[rows[2] + u],
                                scratch[rows[3] + u], scratch[rows[4] + u]};
            const __m128 lanes[5] = {scratch_lanes[rows[0] + u], scratch_lanes[rows[1] + u],
                                     scratch_lanes[rows[2] + u], scratch_lanes[rows[3] + u],
                                     scratch_lanes[rows[4] + u]};
            out[u] = lanes_texel(blur_taps<Opaque>(lanes, raw));
        }
    }
}

void texturecache::copy_and_blur_texture(const u32* src, int s, bool wrapU, bool wrapV,
                                         bool opaque) {
    VANTREL_CHECK(s >= 0 && s < SlotCount);
    if (opaque)
        blur<true>(src, entries[s].texels, wrapU, wrapV);
    else
        blur<false>(src, entries[s].texels, wrapU, wrapV);
}
