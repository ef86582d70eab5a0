/*
 * Holds the render context's state and hands the rasterizer what it needs to draw. Setters turn
 * client input into derived values: camera and projection yield frustum planes, the far plane and
 * the fog start, while a sun vector yields shadow skews. Calls into Java go through one guard that
 * keeps every toolkit from being destroyed until Java returns. A process-wide registry of live
 * toolkits lets pools and freed buffers reach the right toolkit from any thread. Rasterizer state
 * is global, so the destructor and the forget functions clear pointers there as well as in the
 * toolkits.
 */
#include "toolkit/toolkit.h"

#include <cmath>
#include <cstring>
#include <xmmintrin.h>

#include "raster/Rasterizer.h"
#include "toolkit/texturecache.h"
#include "util/array/simplearray.h"
#include "util/colourutils.h"
#include "util/exception.h"
#include "util/floatmode.h"
#include "util/liveregistry.h"
#include "util/mymath.h"

toolkit* toolkit::m_pInstance = nullptr;
std::atomic<std::thread::id> toolkit::thread_of_toolkit{};
// Incremented before use, so the first toolkit gets serial 1 and a later one at the same address
// still differs.
static std::atomic<u64> serials{0};
inuse_c toolkit::callbacks;
std::atomic<jmethodID> toolkit::mid_request_texture{nullptr};
std::atomic<jmethodID> toolkit::mid_garbagecollect{nullptr};
std::atomic<jmethodID> toolkit::mid_createshadow{nullptr};

// Toolkits created and not yet destroyed; pools check theirs before calling into Java, on
// any thread, and a released buffer is looked for in every one of them.
typedef LiveRegistry_c<toolkit, true> live_toolkits;

// A function-local static is built on first use, even when two threads arrive together, so the
// lock does not depend on the order in which globals are initialised.
std::mutex& toolkit::descriptions_lock() {
    static std::mutex lock;
    return lock;
}

// The toolkit whose render target the rasterizer was given last.
static const toolkit* rasterizer_target_owner = nullptr;

std::atomic<u64> toolkit::s_TargetChanges{0};

// The Matrix_c members are read with aligned SSE loads, which fault on an address that is not a
// multiple of 16. Memory from here must go back through the matching operator delete, which also
// runs when the constructor throws.
void* toolkit::operator new(size_t size) {
    void* p = _aligned_malloc(size, 16);
    if (!p) throw new OutOfMemory("native(SIA)");  // where the allocator returns null
    return p;
}
void toolkit::operator delete(void* p) { _aligned_free(p); }

// Reads the pointer without a lock: a thread other than the toolkit's must hold
// descriptions_lock() around the call and its use of the result.
toolkit& toolkit::instance() {
    if (!m_pInstance) throw new IllegalStateException("no toolkit");
    return *m_pInstance;
}

bool toolkit::is_live(const toolkit* t) { return live_toolkits::Contains(t); }

// Until a target is bound the buffers are null and the size and clip are 0, so the 2D fills and
// lines return without writing. The shadow defaults agree with each other: 1 << 3 is 8.
toolkit::toolkit(JNIEnv* env, jobject javaToolkit, jobject textureSource, int textureCount)
    : m_Serial(++serials),
      m_Quit(false),
      m_pJavaVM(nullptr),
      m_JavaToolkit(nullptr),
      m_pCurrentPool(nullptr),
      m_pTextureCache(nullptr),
      m_Width(0),
      m_Height(0),
      m_pColourBuffer(nullptr),
      m_pDepthBuffer(nullptr),
      m_pOffscreenSprite(nullptr),
      m_pOffscreenDepth(nullptr),
      m_ClipLeft(0),
      m_ClipTop(0),
      m_ClipRight(0),
      m_ClipBottom(0),
      m_SunDirection{0, 0, 0},
      m_SunColour{0, 0, 0},
      m_SunFrontFactor(0.69921875f),
      m_SunBackFactor(1.2f),
      m_Ambient(1.15234375f),
      m_FrustumPlanes{},
      m_FogDistance(255.0f),
      m_ZWrite(true),
      m_FogColour(0),
      m_SavedFogColour(0),
      m_Underwater(false),
      m_UnderwaterLevel(0),
      m_UnderwaterScale(0),
      m_ShadowSkewX(0),
      m_ShadowSkewZ(0),
      m_ShadowResolution(8),
      m_ShadowShift(3),
      m_PointLightCount(0),
      m_PointLightPositions{},
      m_PointLightIntensities{0, 0, 0, 0},
      m_PointLightColours{0, 0, 0, 0} {
    // An empty list is a head linked to itself, which is the end test of the destructor's
    // unlinking loop.
    m_ThreadResources.make_head();
    // Paired with restore_se_handling() in both the catch block and the destructor, as only one of
    // the two runs for a given toolkit.
    setup_se_handling(env);
    try {
        if (env->GetJavaVM(&m_pJavaVM) != 0) throw new RuntimeException("no Java VM");
        // A weak reference lets Java collect the peer while this object exists; a strong one would
        // keep it reachable until the toolkit was deleted.
        m_JavaToolkit = env->NewWeakGlobalRef(javaToolkit);
        mymath::init();
        colourutils::init();
        if (textureSource) m_pTextureCache = new texturecache(env, textureSource, textureCount);
        jclass cls = env->FindClass("ja");
        throw_if_java_exception(env);
        jmethodID request = env->GetMethodID(cls, "SA", "(S)Z");
        // Each lookup runs only if the one before succeeded, because JNI does not allow a further
        // lookup with an exception pending. DeleteLocalRef is allowed then, so the class reference
        // is released before the exception is rethrown natively.
        jmethodID gc = request ? env->GetMethodID(cls, "h", "()V") : nullptr;
        jmethodID shadow = gc ? env->GetMethodID(cls, "WA", "()Ljava/lang/Object;") : nullptr;
        env->DeleteLocalRef(cls);
        throw_if_java_exception(env);
        // The same ids for the same class: nothing is ordered by them.
        mid_request_texture.store(request, std::memory_order_relaxed);
        mid_garbagecollect.store(gc, std::memory_order_relaxed);
        mid_createshadow.store(shadow, std::memory_order_relaxed);
    } catch (...) {
        // No destructor runs for an object whose constructor throws, so what was acquired so far
        // is released here by hand.
        delete m_pTextureCache;
        if (m_JavaToolkit) env->DeleteWeakGlobalRef(m_JavaToolkit);
        restore_se_handling();
        throw;
    }
    // The thread's MXCSR is left alone: every export sets the drawing mode for its own length.
    live_toolkits::Add(this);
}

void toolkit::destroy(toolkit* tk) {
    if (!tk) return;
    // The refusal is raised from within the removal, so a refused toolkit stays registered and is
    // not deleted. Once removed, no other thread can find it through the registry while it is
    // being deleted.
    live_toolkits::Remove(tk, [](toolkit&) { callbacks.refuse("the toolkit is in use"); });
    delete tk;
}

toolkit::~toolkit() {
    restore_se_handling();
    // destroy() has already removed the toolkit; this covers one that is deleted directly.
    live_toolkits::Remove(this);
    {
        // Once no longer the singleton, no other thread reaches its texture cache.
        std::lock_guard<std::mutex> descriptions(descriptions_lock());
        if (m_pInstance == this) m_pInstance = nullptr;
    }
    // Its target is no one's now: triangles drawn from here on reach none of its buffers.
    if (rasterizer_target_owner == this) {
        Rasterizer_n::m_pColourBuffer = nullptr;
        Rasterizer_n::m_pDepthBuffer = nullptr;
        rasterizer_target_owner = nullptr;
        target_changed();
    }
    get_env()->DeleteWeakGlobalRef(m_JavaToolkit);
    if (m_pTextureCache) {
        delete m_pTextureCache;
        m_pTextureCache = nullptr;
    }
    // Thread resources still alive unlink themselves later: leave them a list of their own.
    while (m_ThreadResources.next != &m_ThreadResources) m_ThreadResources.next->unlink();
}

// The calling thread must be attached to the Java VM: GetEnv gives null on any other.
JNIEnv* toolkit::get_env() const {
    JNIEnv* env = nullptr;
    m_pJavaVM->GetEnv(reinterpret_cast<void**>(&env), 0x10001);
    return env;
}

// The callbacks reach Java through a local reference taken from the weak one: a peer that
// has been collected gets no call, which is the answer of a callback that declines. Java
// runs in its own floating-point mode, and no toolkit may be destroyed meanwhile.
namespace {
// Counted per thread, so an export that compares the count before and after a step sees only
// callbacks made by its own thread.
thread_local u64 t_JavaCalls = 0;

// Scope guard for one callback. Its destructor body runs before its members are destroyed, so the
// local reference is dropped while the hold on the callbacks is still in place.
class java_peer {
public:
    java_peer(JNIEnv* env, jweak weak) : m_pEnv(env), m_Peer(env->NewLocalRef(weak)), m_Held(toolkit::callbacks) {
        // A collected peer is not counted, since no Java code will run for it.
        if (m_Peer) ++t_JavaCalls;
    }
    ~java_peer() {
        if (m_Peer) m_pEnv->DeleteLocalRef(m_Peer);
    }
    jobject get() const { return m_Peer; }

private:
    java_peer(const java_peer&) = delete;
    java_peer& operator=(const java_peer&) = delete;
    JNIEnv* m_pEnv;
    jobject m_Peer;
    inuse_c::hold_c m_Held;
};
}  // namespace

u64 toolkit::java_calls() { return t_JavaCalls; }

bool toolkit::request_texture(u16 id) {
    JNIEnv* env = get_env();
    java_peer peer(env, m_JavaToolkit);
    if (!peer.get()) return false;
    jboolean r;
    {
        // The inner scope ends Java's floating-point mode before a pending Java exception is
        // turned into a native throw.
        JavaFloatMode_c mode;
        // The Java method takes a short, so the id passes as the same 16 bits: 40000 arrives as
        // -25536.
        r = env->CallBooleanMethod(peer.get(), mid_request_texture.load(std::memory_order_relaxed), (jshort)id);
    }
    throw_if_java_exception(env);
    return r == 1;
}

void toolkit::garbagecollect() {
    JNIEnv* env = get_env();
    java_peer peer(env, m_JavaToolkit);
    if (!peer.get()) return;
    {
        JavaFloatMode_c mode;
        env->CallVoidMethod(peer.get(), mid_garbagecollect.load(std::memory_order_relaxed));
    }
    throw_if_java_exception(env);
}

void toolkit::garbagecollect_live(toolkit* t, u64 serial) {
    // Once held, t stays live: its serial is read safely.
    live_toolkits::hold_c held(t, [](toolkit&) -> inuse_c& { return callbacks; });
    // If a pool remembers address A with serial 3 and a new toolkit with serial 4 now lives at A,
    // the hold succeeds but the serials differ, and no call is made.
    if (held.held() && t->m_Serial == serial) t->garbagecollect();
}

// The result is a JNI local reference of its own and outlives the peer guard; null when the peer
// has been collected.
jobject toolkit::createshadow() {
    JNIEnv* env = get_env();
    java_peer peer(env, m_JavaToolkit);
    if (!peer.get()) return nullptr;
    jobject r;
    {
        JavaFloatMode_c mode;
        r = env->CallObjectMethod(peer.get(), mid_createshadow.load(std::memory_order_relaxed));
    }
    throw_if_java_exception(env);
    return r;
}

// Left and top are limited only from below, right and bottom only from above. An inverted
// rectangle is kept as given: left 50 with right 20 leaves a width of -30, which the fills treat
// as empty.
void toolkit::setclipping(int l, int t, int r, int b) {
    m_ClipLeft = l < 0 ? 0 : l;
    m_ClipTop = t < 0 ? 0 : t;
    m_ClipRight = r > m_Width ? m_Width : r;
    m_ClipBottom = b > m_Height ? m_Height : b;
    updateClippingDerived();
}

// Intersects with the current clip, so it can only shrink: columns 0 to 100 cut by 20 to 150
// become 20 to 100. Disjoint rectangles leave an empty or inverted clip.
void toolkit::setsubclipping(int l, int t, int r, int b) {
    if (l > m_ClipLeft) m_ClipLeft = l;
    if (t > m_ClipTop) m_ClipTop = t;
    if (r < m_ClipRight) m_ClipRight = r;
    if (b < m_ClipBottom) m_ClipBottom = b;
    updateClippingDerived();
}

void toolkit::resetclipping() {
    m_ClipLeft = 0;
    m_ClipTop = 0;
    m_ClipRight = m_Width;
    m_ClipBottom = m_Height;
    updateClippingDerived();
}

// out must have room for four ints.
void toolkit::getclipping(int* out) const {
    out[0] = m_ClipLeft;
    out[1] = m_ClipTop;
    out[2] = m_ClipRight;
    out[3] = m_ClipBottom;
}

void toolkit::resetviewport() {
    // Starting from a copy of the current viewport preserves its depth range.
    Rasterizer_n::Viewport_s v = *Rasterizer_n::GetViewport();
    v.X = 0;
    v.Y = 0;
    v.Width = m_Width;
    v.Height = m_Height;
    Rasterizer_n::SetViewport(v);
}

// Clamps [start, start + length) to [0, limit) in 64 bits.
static void clamp_span(int start, int length, int limit, s32& outStart, s32& outLength) {
    // A negative length counts as 0. With limit 30, start -10 and length 50 give the ends -10 and
    // 40, clamped to start 0, length 30; start 40 and length 10 give start 30, length 0.
    s64 a = start, b = (s64)start + (length > 0 ? length : 0);
    if (a < 0) a = 0;
    if (b > limit) b = limit;
    if (a > limit) a = limit;
    outStart = (s32)a;
    outLength = (s32)(b > a ? b - a : 0);
}

void toolkit::setviewport(int x, int y, int width, int height) {
    Rasterizer_n::Viewport_s v = *Rasterizer_n::GetViewport();
    // Triangles are drawn within the viewport without further column or row tests.
    clamp_span(x, width, m_Width, v.X, v.Width);
    clamp_span(y, height, m_Height, v.Y, v.Height);
    Rasterizer_n::SetViewport(v);
}

void toolkit::setviewportdepth(float minZ, float maxZ) {
    Rasterizer_n::Viewport_s v = *Rasterizer_n::GetViewport();
    v.MinZ = minZ;
    v.MaxZ = maxZ;
    Rasterizer_n::SetViewport(v);
}

void toolkit::setup_backbuffer(u32* colour, float* depth, int width, int height, int pitch) {
    target_changed();
    Rasterizer_n::m_pColourBuffer = colour;
    Rasterizer_n::m_pDepthBuffer = depth;
    Rasterizer_n::m_ScreenPitch = pitch;
    // Triangles never reach past the buffers, whatever viewport is set later.
    Rasterizer_n::SetTargetSize(width, height);
    // Uses m_Width and m_Height, not the parameters, so the caller must have set both for the new
    // target beforehand.
    resetviewport();
    rasterizer_target_owner = this;
}

void toolkit::forget_buffers(const u32* colour, const float* depth) {
    // Records whether anyone held a buffer: freeing one that is not bound leaves the target count
    // alone and so does not cut short a draw in progress.
    bool bound = false;
    live_toolkits::ForEach([&](toolkit& tk) {
        if (colour && tk.m_pColourBuffer == colour) tk.m_pColourBuffer = nullptr, bound = true;
        if (depth && tk.m_pDepthBuffer == depth) tk.m_pDepthBuffer = nullptr, bound = true;
    });
    // Whoever published them, these pointers would be left dangling.
    if (colour && Rasterizer_n::m_pColourBuffer == colour) Rasterizer_n::m_pColourBuffer = nullptr, bound = true;
    if (depth && Rasterizer_n::m_pDepthBuffer == depth) Rasterizer_n::m_pDepthBuffer = nullptr, bound = true;
    if (bound) target_changed();
}

void toolkit::forget_target(const Sprite_c* sprite) {
    // Only addresses are compared, so the sprite is not dereferenced. The pixel pointers are
    // dropped separately, by forget_buffers().
    live_toolkits::ForEach([&](toolkit& tk) {
        if (tk.m_pOffscreenSprite == sprite) tk.m_pOffscreenSprite = nullptr;
    });
}

void toolkit::forget_target(const DepthBuffer_c* depthBuffer) {
    live_toolkits::ForEach([&](toolkit& tk) {
        if (tk.m_pOffscreenDepth == depthBuffer) tk.m_pOffscreenDepth = nullptr;
    });
}

float toolkit::screen_depth(float d) const {
    const Matrix_c& p = m_Projection;
    __m128 zero = _mm_setzero_ps();
    // Row vector times matrix: (0, 0, d, 1) gives d * row 2 + row 3.
    __m128 clip = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(zero, p.row(0)), _mm_mul_ps(zero, p.row(1))),
                                        _mm_mul_ps(_mm_set1_ps(d), p.row(2))),
                             p.row(3));
    __m128 w = _mm_shuffle_ps(clip, clip, _MM_SHUFFLE(3, 3, 3, 3));
    __m128 ndc = _mm_div_ps(clip, w);
    // A point whose clip z is negative keeps a negative depth whatever the sign of w.
    __m128 sign = _mm_and_ps(clip, _mm_load_ps(reinterpret_cast<const float*>(Matrix_c::ZSignMask)));
    // With clip z -2 and w -4 the quotient is 0.5, which the sign bit turns into -0.5.
    ndc = _mm_or_ps(ndc, sign);
    __m128 s = _mm_add_ps(_mm_mul_ps(ndc, _mm_load_ps(Rasterizer_n::m_ViewportMul)),
                          _mm_load_ps(Rasterizer_n::m_ViewportAdd));
    float out[4] __attribute__((aligned(16)));
    _mm_store_ps(out, s);
    return out[2];
}

void toolkit::recompute_fog() {
    // Fog starts m_FogDistance in front of the far plane: far 3500 and distance 500 give the
    // screen depth of 3000. The result depends on the projection, the far plane and the viewport,
    // so those must be current first.
    Rasterizer_n::RecomputeDistanceFogParams(screen_depth(Rasterizer_n::m_ZFar - m_FogDistance), m_FogColour);
}

void toolkit::set_camera(const Matrix_c& c) {
    m_Camera = c;
    // Vectors are rows multiplied from the left, so the camera comes first in the product.
    m_CameraProjection = m_Camera * m_Projection;
    m_CameraProjection.ExtractFrustumPlanes(m_FrustumPlanes);
}

void toolkit::set_projection(const Matrix_c& p) {
    m_Projection = p;
    m_CameraProjection = m_Camera * m_Projection;
    m_CameraProjection.ExtractFrustumPlanes(m_FrustumPlanes);
    Vector4_s planes[6];
    // Planes taken from the projection alone are in view space, where the near plane z >= 50 has w
    // -50 and a far plane at 3500 has w 3500; hence the sign change on the near one only.
    m_Projection.ExtractFrustumPlanes(planes);
    Rasterizer_n::m_ZNear = -planes[4].w;
    Rasterizer_n::m_ZFar = planes[5].w;
    // Must follow the assignment of m_ZFar, from which the fog start is measured.
    recompute_fog();
}

void toolkit::set_fog(u32 colour, int distance) {
    m_FogColour = colour;
    // A negative distance counts as 0, which puts the fog start on the far plane.
    m_FogDistance = distance < 0 ? 0.0f : (float)distance;
    recompute_fog();
}

// Truncation toward zero; a quotient that is not finite (sun on the horizon) gives no skew.
static s32 skew(float q) { return std::isfinite(q) ? _mm_cvttss_si32(_mm_set_ss(q)) : 0; }

void toolkit::set_globalsun(int colour, float front, float back, float x, float y, float z) {
    m_SunColour[0] = (u8)(colour >> 16);
    m_SunColour[1] = (u8)(colour >> 8);
    m_SunColour[2] = (u8)colour;
    m_SunFrontFactor = front;
    m_SunBackFactor = back;
    // The vector must not be all zero, or the direction becomes NaN.
    float n = 1.0f / sqrtf(x * x + y * y + z * z);
    m_SunDirection[0] = x * n;
    m_SunDirection[1] = y * n;
    m_SunDirection[2] = z * n;
    // A direction proportional to (3, 4, 0) gives 0.6 * 256 / 0.8 = 192, a shift of three quarters
    // of a unit per unit of height.
    m_ShadowSkewX = skew((m_SunDirection[0] * 256.0f) / m_SunDirection[1]);
    m_ShadowSkewZ = skew((m_SunDirection[2] * 256.0f) / m_SunDirection[1]);
}

void toolkit::set_pointlights(int count, const int* lights, const float* intensities) {
    // Lights beyond the fourth are dropped, and a negative count is stored but runs no iteration.
    // Both arrays must cover the lights kept, with five ints each: x, y, z, radius and colour.
    m_PointLightCount = count <= 4 ? count : 4;
    for (int i = 0; i < m_PointLightCount; ++i) {
        const int* l = lights + 5 * i;
        m_PointLightPositions[i].x = (float)l[0];
        m_PointLightPositions[i].y = (float)l[1];
        m_PointLightPositions[i].z = (float)l[2];
        s32 r2 = (s32)((u32)l[3] * (u32)l[3]);  // wraps as the 32-bit product does
        float f = intensities[i] < 1.0f ? intensities[i] : 1.0f;
        // Radius 100 at intensity 0.5 gives 10000 * 0.5 * 256 = 1280000.
        m_PointLightIntensities[i] = (float)r2 * f * 256.0f;
        m_PointLightColours[i] = (u32)l[4];
    }
}

void toolkit::set_underwater(int level, int colour, int range) {
    // The distance fog takes this colour at the next recompute_fog(), whereas the height fog
    // colour is set below at once.
    m_FogColour = (u32)colour;
    m_UnderwaterLevel = (float)level;
    m_UnderwaterScale = -1.0f / (float)range;
    Rasterizer_n::ColourToFogLanes((u32)colour, Rasterizer_n::m_HeightFogColour);
}

void toolkit::underwatermode_enable(int level, int colour, int range, int) {
    // Must precede set_underwater(), which overwrites m_FogColour. A second enable without a
    // disable would save the underwater colour instead; changes in between belong to
    // underwatermode_adjust().
    m_SavedFogColour = m_FogColour;
    m_Underwater = true;
    set_underwater(level, colour, range);
}

void toolkit::underwatermode_adjust(int level, int colour, int range, int) {
    set_underwater(level, colour, range);
}

void toolkit::underwatermode_disable() {
    m_Underwater = false;
    m_FogColour = m_SavedFogColour;
}

// Rounds down to a power of two: 100 halves six times before reaching 1, so the shift is 6 and the
// resolution 64. Values of 1 or less give shift 0 and resolution 1.
void toolkit::set_shadow_resolution(int n) {
    int shift = 0;
    if (n > 1)
        for (int v = n; v > 1; v >>= 1) ++shift;
    m_ShadowShift = shift;
    m_ShadowResolution = 1 << shift;
}

void toolkit::set_zwrite(bool flag) {
    m_ZWrite = flag;
    Rasterizer_n::SetZWrite(flag);
}

void toolkit::service(int time) {
    if (m_pTextureCache) m_pTextureCache->service(time);
}

// Uploads need a cache and fail loudly without one, unlike service(), which then does nothing.
static texturecache& require_cache(texturecache* cache) {
    if (!cache) throw new IllegalStateException("no texture cache");
    return *cache;
}

void toolkit::upload_texture(u16 id, pinned_jintArrayRW& texels, const texturemetrics& description) {
    require_cache(m_pTextureCache).upload_texture(id, texels, description);
}

void toolkit::upload_texturemetrics(u16 id, const texturemetrics& description) {
    texturecache& cache = require_cache(m_pTextureCache);
    // Other threads read the descriptions under this lock while lighting a model, so they do not
    // see one half replaced.
    std::lock_guard<std::mutex> descriptions(descriptions_lock());
    cache.upload_texturemetrics(id, description);
}
