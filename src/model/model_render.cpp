// The one road by which a model is drawn: nothing without faces or buffers, then the capsule
// of its bounds against the frustum, the optional screen extent, lighting when its lit
// colours are missing, the toolkit's point lights into model space, the count, and the face
// pipeline member of its point lights, fog, underwater mode and buffers.
#include <algorithm>
#include <iterator>

#include "model/model_draw.h"

std::atomic<s32> model::modelcount{0};

namespace {
using namespace modeldraw_n;

typedef void (model::*member_t)(threadresource&, const Matrix_c&);

// [point lights][distance fog][underwater][0 colour and depth, 1 colour only, 2 depth only]
#define VANTREL_MEMBERS(P, F, U)                                                                     \
    {&model::render2<P, F, U, true, true>, &model::render2<P, F, U, true, false>,                   \
     &model::render2<P, F, U, false, true>}
const member_t members[2][2][2][3] = {
    {{VANTREL_MEMBERS(false, false, false), VANTREL_MEMBERS(false, false, true)},
     {VANTREL_MEMBERS(false, true, false), VANTREL_MEMBERS(false, true, true)}},
    {{VANTREL_MEMBERS(true, false, false), VANTREL_MEMBERS(true, false, true)},
     {VANTREL_MEMBERS(true, true, false), VANTREL_MEMBERS(true, true, true)}},
};
#undef VANTREL_MEMBERS

// The four-component dot product, added in x, y, z, w order.
inline float dot4(const Vector4_s& p, __m128 v) {
    alignas(16) float w[4];
    _mm_store_ps(w, v);
    return ((p.x * w[0] + p.y * w[1]) + p.z * w[2]) + p.w * w[3];
}
}  // namespace

void model::render(threadresource& tr, const Matrix_c& world, s32* rect) {
    if (fcount == 0) return;
    if (!Rasterizer_n::m_pColourBuffer && !Rasterizer_n::m_pDepthBuffer) return;
    check_not_cache();
    // Lighting may ask Java for pool space, a texture request runs Java: the model must stay
    // as it is meanwhile, and is not drawn again from inside its own draw or lighting.
    check_not_in_use();
    // Counts and arrays that the drawing scratch and the face loop rely on, checked before
    // anything is computed from them; frgb may still be missing (lighting makes it).
    faces_s checked;
    checked.require(*this, false);
    toolkit& tk = toolkit::instance();
    inuse_c::hold_c inuse(in_use);

    const Matrix_c mvp = world * tk.m_CameraProjection;
    const bounds_s was(*this);
    if (!boundsvalid) calcbounding();
    // The capsule about the model's y axis from miny to maxy, radius cylinderradius (not
    // scaled by the world matrix), against each plane: outside when both ends are farther
    // out than the radius. NaN does not reject.
    const float r = (float)cylinderradius;
    const float ylow = (float)miny, yhigh = (float)maxy;
    const __m128 wlow = transform_point(world, 0.0f, ylow, 0.0f), whigh = transform_point(world, 0.0f, yhigh, 0.0f);
    for (const Vector4_s& plane : tk.m_FrustumPlanes)
        if (-r > dot4(plane, wlow) && -r > dot4(plane, whigh)) return;

    const __m128 slow = project(mvp, 0.0f, ylow, 0.0f);
    const __m128 shigh = project(mvp, 0.0f, yhigh, 0.0f);
    const float zlow = SSEMath::lane<2>(slow), zhigh = SSEMath::lane<2>(shigh);
    const float zfar = zhigh > zlow ? zhigh : zlow;

    if (rect) {
        rect[0] = SSEMath::truncate_to_int(_mm_cvtss_f32(slow));
        rect[1] = SSEMath::truncate_to_int(SSEMath::lane<1>(slow));
        rect[2] = SSEMath::truncate_to_int(_mm_cvtss_f32(shigh));
        rect[3] = SSEMath::truncate_to_int(SSEMath::lane<1>(shigh));
        // The radius on the screen at the nearer end (the greater world z; the upper on a tie),
        // along the camera's x axis.
        const bool low = SSEMath::lane<2>(wlow) > SSEMath::lane<2>(whigh);
        const __m128 w = low ? wlow : whigh;
        const __m128 camx = _mm_setr_ps(tk.m_Camera.m[0][0], tk.m_Camera.m[1][0], tk.m_Camera.m[2][0], 0.0f);
        const __m128 q = _mm_add_ps(w, _mm_mul_ps(_mm_set1_ps(r), camx));
        const __m128 sq = project(tk.m_CameraProjection, q);
        rect[4] = magnitude(SSEMath::round_to_int(_mm_cvtss_f32(sq) - _mm_cvtss_f32(low ? slow : shigh)));
        rect[5] = 1;
    }

    // The toolkit's point lights into model space: (p - R3) against the rows R0, R1, R2,
    // which undoes a rotation and a translation (not a scale).
    auto place_lights = [&] {
        for (s32 i = 0; i < tk.m_PointLightCount && i < 4; ++i) {
            const Vector4_s& p = tk.m_PointLightPositions[i];
            const float dx = p.x - world.m[3][0], dy = p.y - world.m[3][1], dz = p.z - world.m[3][2];
            float out[3];
            for (int k = 0; k < 3; ++k) out[k] = (dx * world.m[k][0] + dy * world.m[k][1]) + dz * world.m[k][2];
            lightpos[i] = {out[0], out[1], out[2], 0.0f};
        }
    };
    auto draw = [&] {
        // Nothing is ordered by the count: relaxed.
        modelcount.fetch_add(1, std::memory_order_relaxed);
        const bool pointLit = (flags & MF_POINTLIT) && tk.m_PointLightCount > 0;
        const bool fog = tk.m_FogDistance > 0.0f && zfar > Rasterizer_n::m_DistanceFogStart;
        const bool underwater = tk.m_Underwater;
        const int target = !Rasterizer_n::m_pColourBuffer ? 2 : !Rasterizer_n::m_pDepthBuffer ? 1 : 0;
        (this->*members[pointLit][fog][underwater][target])(tr, world);
    };
    if (!frgb.isnull()) {
        place_lights();
        draw();
        return;
    }

    // What lighting replaces (the normals when there are none, the HSL colours it may give
    // up), held back on this path alone: a draw that raises after lighting, in the lighting
    // or in a texture request, gives the model back unlit, as it was, its bounds too; only
    // the extent has been written.
    const sharedarray<Vector4_s> vertexNormals = vnormal, faceNormals = fnormal;
    const sharedarray<unsigned short> hsl = fhsl;
    Vector4_s lights[4];
    std::copy(std::begin(lightpos), std::end(lightpos), lights);
    const aftercallback_c bound(Rasterizer_n::m_pColourBuffer, Rasterizer_n::m_pDepthBuffer);
    try {
        light(false);
        place_lights();
        // The pool's call for space ran Java, which may have changed or taken away the
        // target: the draw ends there, part-drawn, the model having what a draw sets of it.
        if (bound.target_changed()) return;
        draw();
    } catch (...) {
        frgb = sharedarray<argb>();
        vnormal = vertexNormals;
        fnormal = faceNormals;
        fhsl = hsl;
        std::copy(std::begin(lights), std::end(lights), lightpos);
        was.restore(*this);
        throw;
    }
}
