#pragma once
// The render context: one process-wide toolkit through which the Java client drives the
// library. Its fields are read directly by terrain, models, sprites and the canvases.
#include <jni.h>

#include "Matrix.h"
#include "util/array/pinnedjniarray.h"
#include "util/list/linkable.h"
#include "util/types.h"

class memorymanager;
class texturecache;
class Sprite_c;
class DepthBuffer_c;

class toolkit {
public:
    toolkit(JNIEnv* env, jobject javaToolkit, jobject textureSource, int textureCount);
    ~toolkit();

    // The singleton, or IllegalStateException when no toolkit exists.
    static toolkit& instance();
    // Whether t is a toolkit that has been created and not yet destroyed.
    static bool is_live(const toolkit* t);

    void quit() { m_Quit = true; }
    JNIEnv* get_env() const;

    bool request_texture(u16 id);
    void garbagecollect();
    jobject createshadow();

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
    static jmethodID mid_request_texture;
    static jmethodID mid_garbagecollect;
    static jmethodID mid_createshadow;

    // Allocation through the aligned heap: the matrices are read with aligned loads.
    static void* operator new(size_t size);
    static void operator delete(void* p);

private:
    toolkit(const toolkit&) = delete;
    toolkit& operator=(const toolkit&) = delete;
    void set_underwater(int level, int colour, int range);
    void recompute_fog();
};
