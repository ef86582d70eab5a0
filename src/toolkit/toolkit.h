#pragma once
// The render context: one process-wide toolkit through which the Java client drives the
// library. Its fields are read directly by terrain, models, sprites and the canvases.
#include <jni.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "core/Matrix.h"
#include "util/array/pinnedjniarray.h"
#include "util/inuse.h"
#include "util/list/linkable.h"
#include "util/types.h"

class memorymanager;
class texturecache;
struct texturemetrics;
class Sprite_c;
class DepthBuffer_c;
class canvas;
class clippingmask;
class threadresource;

class toolkit {
public:
    toolkit(JNIEnv* env, jobject javaToolkit, jobject textureSource, int textureCount);
    ~toolkit();
    // Deletes tk (null: nothing). IllegalStateException, and tk kept, while Java runs inside
    // a callback, on this thread or another: the export that called it goes on with its
    // toolkit afterwards.
    static void destroy(toolkit* tk);

    // The singleton, or IllegalStateException when no toolkit exists.
    static toolkit& instance();
    // The toolkit's thread is the one that made the latest toolkit: it alone moves pool
    // blocks, which it reads unlocked as it draws.
    static void set_toolkit_thread() { thread_of_toolkit.store(std::this_thread::get_id(), std::memory_order_relaxed); }
    static bool on_toolkit_thread() {
        return thread_of_toolkit.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }
    // Whether t is a toolkit that has been created and not yet destroyed.
    static bool is_live(const toolkit* t);

    void quit() { m_Quit = true; }
    JNIEnv* get_env() const;

    // The callbacks into Java: "SA" for a texture the cache lacks, "h" when a pool is full,
    // "WA" for a new shadow's peer. Java may call any export from inside one, but the export
    // that called back still holds objects that Java can reach; what Java may do to each:
    // - every toolkit: not destroyed ("the toolkit is in use"; `callbacks` below), also not
    //   on the toolkit's thread while a second thread's h.KA or h.pa runs its pool's "h";
    // - the pool that allocates ("h"): not released or destroyed ("pool is allocating");
    // - the models the export works on (model::in_use): not destroyed, edited, animated,
    //   copied (as source, destination or cache), shared, shadowed or drawn, which would
    //   replace or rewrite the arrays it is reading ("the model is in use"); reading them,
    //   picking them and setting their contrast or ambient are free;
    // - the pools of those models, but for a model being drawn: not released or destroyed,
    //   which would empty its arrays ("the pool is in use"; model::hold_c);
    // - the ground the export works on (ground::in_use): not destroyed nor changed by another
    //   operation that may call Java ("the ground is in use");
    // - the thread resource of a draw (threadresource::drawing): not destroyed, and not drawn
    //   or picked with, which would overwrite the outer draw's vertices ("the thread resource
    //   is in use").
    // Each refusal is an IllegalStateException raised in Java; the outer export then goes on.
    // What is not held Java may change or destroy: a model that shares an array with a held
    // one (a copy's source, dst or cache, a sibling made through one cache), whose edits move
    // what the held model reads, the render target, any other pool's blocks. So after a
    // callback an export uses only what it holds or reads afresh: whatever it decided before
    // it from what Java could change (a match, a count, bounds, whether an array is there, an
    // element pointer, the buffers bound) it decides again after its last callback, and
    // where the new answer needs what it did not allocate, it allocates again or refuses and
    // leaves its models as they were. java_calls() tells whether a callback ran meanwhile.
    // What a texture request may still do, a draw takes after every request: the render
    // target may change and the pool of the model or ground drawn may be released (the draw
    // then ends part-drawn: aftercallback_c, and the arrays retaken through their handles);
    // the blocks of any pool may move. A model's draw also ends part-drawn when its
    // lighting's call for space changed the target, and when Java wrote into any model's
    // arrays during a request (model::array_writes): a sharer's edit moves what it reads.
    bool request_texture(u16 id);
    void garbagecollect();
    jobject createshadow();
    // The callbacks into Java made so far on this thread, of any toolkit.
    static u64 java_calls();
    // Held while Java runs inside any callback of any toolkit.
    static inuse_c callbacks;
    // A pool's call for space, on the thread that allocates, which may be a second one (h.KA
    // and h.pa there allocate in their model's pool): "h" of t unless t has been destroyed
    // (serial tells it from a later toolkit at its address). callbacks is held from the
    // look-up on, so t's destroy is refused until Java returns.
    static void garbagecollect_live(toolkit* t, u64 serial);
    // Each toolkit's own number, never reused.
    const u64 m_Serial;

    // What another thread's h.KA reads of the toolkits as it lights a model (the singleton
    // and its texture descriptions) is changed only under this lock, and read under it on any
    // thread but the toolkit's, the only one that changes it.
    static std::mutex& descriptions_lock();

    void setclipping(int left, int top, int right, int bottom);
    void setsubclipping(int left, int top, int right, int bottom);
    void resetclipping();
    void getclipping(int* out) const;
    void updateClippingDerived() {}

    void resetviewport();
    // Viewport rectangle from the client, kept inside the render target.
    void setviewport(int x, int y, int width, int height);
    void setviewportdepth(float minZ, float maxZ);
    void setup_backbuffer(u32* colour, float* depth, int width, int height, int pitch);
    // Makes the canvas's back buffer the render target and clears it; null: no target.
    void set_active_canvas(canvas* c);
    // Makes a sprite and/or a depth buffer the render target, keeping their contents; a depth
    // buffer beside a sprite must have its width and at least its height.
    void start_offscreen_render(Sprite_c* sprite, DepthBuffer_c* depthBuffer);

    // A buffer of a render target is about to be freed or replaced: every live toolkit that
    // draws into it lets go of it, whichever toolkit is current, and so does the rasterizer.
    // Null pointers are ignored.
    static void forget_buffers(const u32* colour, const float* depth);
    // A count moved by every bind of a target, every free or resize of a bound buffer and
    // every swap of the bound canvas's buffers: a draw that called Java tells by it that its
    // target changed (aftercallback_c), even where the new target has the old one's addresses.
    static u64 target_changes() { return s_TargetChanges.load(std::memory_order_relaxed); }
    static void target_changed() { s_TargetChanges.fetch_add(1, std::memory_order_relaxed); }
    // An offscreen target is about to be destroyed: no toolkit keeps it as its record.
    static void forget_target(const Sprite_c* sprite);
    static void forget_target(const DepthBuffer_c* depthBuffer);

    void set_camera(const Matrix_c& c);
    void set_projection(const Matrix_c& p);
    void set_fog(u32 colour, int distance);
    void set_globalsun(int colour, float front, float back, float x, float y, float z);
    void set_globalambient(float a) { m_Ambient = a; }
    void set_pointlights(int count, const int* lights, const float* intensities);
    void underwatermode_enable(int level, int colour, int range, int ignored);
    void underwatermode_adjust(int level, int colour, int range, int ignored);
    void underwatermode_disable();
    void set_shadow_resolution(int n);
    void set_zwrite(bool flag);

    // Texture animation clock (milliseconds); nothing without a texture cache.
    void service(int time);
    // Forwarded to the texture cache; IllegalStateException when there is none.
    void upload_texture(u16 id, pinned_jintArrayRW& texels, const texturemetrics& description);
    void upload_texturemetrics(u16 id, const texturemetrics& description);

    // 2D primitives (toolkit_2d.cpp). All but the thick line write the toolkit's own buffers
    // with m_Width as the pitch and keep to the clip rectangle; blend types 0 replace,
    // 1 alpha, 2 additive, others raise IllegalArgumentException before any pixel is written.
    void rect_fill(int x, int y, int w, int h, u32 colour, u32 type);
    void cls(u32 colour);
    void zbuffer_clear(int x, int y, int w, int h, float value);
    void line_h(int x, int y, int length, u32 colour, u32 type);
    void line_v(int x, int y, int length, u32 colour, u32 type);
    void line(int x1, int y1, int x2, int y2, u32 colour, u32 type);
    void line(int x1, int y1, int x2, int y2, u32 colour, u32 type, const clippingmask& mask,
              int mx, int my);
    void circle_fill(int x, int y, int z, int radius, u32 colour, u32 type) {
        circle_fill(x, y, (float)z, radius, colour, type);
    }
    // The same disc, depth-tested against a depth with a fraction (particles).
    void circle_fill(int x, int y, float z, int radius, u32 colour, u32 type);
    void circle_outline(int x, int y, int z, int radius, u32 colour, u32 type);
    void cls_masked(u32 colour, const clippingmask& mask, int x, int y);
    // Area access and scrolling ignore the clip rectangle; they keep to the target.
    void getarea(int x, int y, int w, int h, pinned_jintArrayRW& out);
    void setarea(int x, int y, int w, int h, const pinned_jintArrayRO& src, int offset, int stride);
    template <bool Colour, bool Depth> void scroll(int dx, int dy);
    // Two flat triangles through the rasterizer, clipped to its viewport.
    void line_thick(threadresource& tr, int x1, int y1, int x2, int y2, u32 colour, int width,
                    u32 type);
    // A Gouraud triangle in screen pixels at depth 0 into the rasterizer's buffers, depth
    // tested when there is a depth buffer, never writing depth; colours 0xAARRGGBB.
    static void triangle_2d(float x1, float y1, float x2, float y2, float x3, float y3, u32 colour1,
                            u32 colour2, u32 colour3);

    // Screen depth of the view-space point (0, 0, d) under the projection and viewport.
    float screen_depth(float d) const;

    bool m_Quit;
    JavaVM* m_pJavaVM;
    jweak m_JavaToolkit;
    memorymanager* m_pCurrentPool;
    texturecache* m_pTextureCache;
    linkable m_ThreadResources;

    s32 m_Width, m_Height;  // m_Width is also the 2D row pitch
    u32* m_pColourBuffer;
    float* m_pDepthBuffer;
    Sprite_c* m_pOffscreenSprite;
    DepthBuffer_c* m_pOffscreenDepth;
    s32 m_ClipLeft, m_ClipTop, m_ClipRight, m_ClipBottom;  // right and bottom exclusive

    float m_SunDirection[3];
    u8 m_SunColour[3];  // R, G, B
    float m_SunFrontFactor;
    float m_SunBackFactor;
    float m_Ambient;

    Matrix_c m_Camera;
    Matrix_c m_Projection;
    Matrix_c m_CameraProjection;
    Vector4_s m_FrustumPlanes[6];

    float m_FogDistance;
    bool m_ZWrite;
    u32 m_FogColour;
    u32 m_SavedFogColour;
    bool m_Underwater;
    float m_UnderwaterLevel;
    float m_UnderwaterScale;
    s32 m_ShadowSkewX, m_ShadowSkewZ;  // shadow shift per unit of height, 1/256 units
    s32 m_ShadowResolution;
    s32 m_ShadowShift;

    s32 m_PointLightCount;  // <= 0 means none
    Vector4_s m_PointLightPositions[4];
    float m_PointLightIntensities[4];  // radius^2 * min(intensity, 1) * 256
    u32 m_PointLightColours[4];

    static toolkit* m_pInstance;
    static std::atomic<std::thread::id> thread_of_toolkit;
    // Looked up again by every creation, as another thread's call for space reads them.
    static std::atomic<jmethodID> mid_request_texture;
    static std::atomic<jmethodID> mid_garbagecollect;
    static std::atomic<jmethodID> mid_createshadow;

    // Allocation through the aligned heap: the matrices are read with aligned loads.
    static void* operator new(size_t size);
    static void operator delete(void* p);

private:
    toolkit(const toolkit&) = delete;
    toolkit& operator=(const toolkit&) = delete;
    void set_underwater(int level, int colour, int range);
    void recompute_fog();
    static std::atomic<u64> s_TargetChanges;
};
