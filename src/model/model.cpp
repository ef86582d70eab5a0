#include "model/model.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "toolkit/texturecache.h"
#include "toolkit/toolkit.h"
#include "util/array/simplearray.h"
#include "util/exception.h"
#include "util/liveregistry.h"
#include "util/memorymanager/memorymanager.h"
#include "util/testpause.h"

// h.pa and h.KA look models up on any thread.
typedef LiveRegistry_c<model, true> live_models;

model::model() : model(nullptr) {}

model::model(memorymanager* p)
    : pool(p),
      functionmask(0),
      flags(0),
      vcount(0),
      vused(0),
      ftexcount(0),
      fcount(0),
      fextradefault(0xFF),
      ambient(0),
      contrast(0),
      boundsvalid(false),
      cylinderradius(0),
      sphereradius(0),
      miny(0),
      maxy(0),
      minx(0),
      maxx(0),
      minz(0),
      maxz(0),
      emittercount(0),
      effectorcount(0),
      animorigin{0.0f, 0.0f, 0.0f},
      originfromvertices(false),
      colourschanged(false),
      hastransparency(false),
      uvanimated(false),
      iscache(false) {
    for (Vector4_s& l : lightpos) l = {0.0f, 0.0f, 0.0f, 0.0f};
    live_models::Add(this);
}

// The members let go of their blocks in reverse order of declaration.
model::~model() { live_models::Remove(this); }

void* model::operator new(size_t size) {
    void* p = _aligned_malloc(size, 16);
    if (!p) throw new OutOfMemory("native(SIA)");  // where the allocator returns null
    return p;
}

void model::operator delete(void* p) { _aligned_free(p); }

bool model::is_live(const model* m) { return live_models::Contains(m); }

model* model::from_address(jlong address) { return live_models::FromAddress(address, "not a model"); }

void model::destroy(model* m) {
    if (!m) return;
    testpause::at(testpause::place::model_destroy);
    // The check and the leave in one step: a hold taken between them would outlive the model.
    live_models::Remove(m, [](model& x) { x.check_not_in_use(); });
    delete m;
}

model::any_thread_c::any_thread_c(model* m)
    : m_Model(m), m_Held(m, [](model& x) -> inuse_c& { return x.in_use; }, [](model& x) {
          x.check_not_cache();
          x.check_not_in_use();
      }) {
    if (!m_Held.held()) throw new IllegalArgumentException("not a model");
}

void model::check_pool() const {
    check_not_cache();
    check_pool_alive();
}

// Read from the positions' handle, never from the pool record, which may be freed, or hold
// a new pool at the same address: releasing or destroying a pool empties every handle into
// it for good. Every model with a pool holds its positions in that pool, if empty (building,
// merging and copying give them there; a copy's are its source's or its cache's, which lie
// in its source's pool); a model without one (h.ba's, or a cache, which let go of its pool
// when it first lent) has no pool to check.
void model::check_pool_alive() const {
    if (pool && !vpos.elements()) throw new IllegalStateException("the model's pool has been released");
}

const texturemetrics* model::metrics_of(u16 id) {
    texturecache* cache = toolkit::instance().m_pTextureCache;
    return cache ? cache->getmetrics(id) : nullptr;
}

void model::require_bits(u32 bits) const {
    if ((functionmask & bits) != bits) throw new IllegalStateException();
}

void model::check_not_in_use() const { in_use.refuse("the model is in use"); }

namespace {
thread_local u64 t_ArrayWrites = 0;
}  // namespace

u64 model::array_writes() { return t_ArrayWrites; }
void model::count_array_write() { ++t_ArrayWrites; }

void model::check_not_cache() const {
    if (iscache) throw new IllegalStateException("the model is a copy's cache");
}

model::hold_c::hold_c(model& m) : m_Model(m.in_use), m_Pool(m.pool) {
    if (m_Pool) m_Pool->in_use.enter();
}

// The pool outlives the hold: destroying it is refused meanwhile.
model::hold_c::~hold_c() {
    if (m_Pool) m_Pool->in_use.leave();
}

// ---- Normals and bounds after the positions change ----
// turn_positions (model.h) calls these from every file that turns a model, so they live
// with the record.

void model::geometrychanged() {
    // Empty models have no pool, and no normals to drop.
    if (pool) pool->monitor_enter();
    vnormal = sharedarray<Vector4_s>();
    vsharednormal = sharedarray<Vector4_s>();
    fnormal = sharedarray<Vector4_s>();
    if (pool) pool->monitor_exit();
    boundsvalid = false;
}

namespace {
// a is present, of n elements, and its handle is the only owner of its block. Read under the
// pool's lock, under which another thread's call changes owner lists.
bool only_owner(const sharedarray<Vector4_s>& a, s32 n) {
    allocatedmemory* b = a.handle.block;
    if (!b || a.count() != n) return false;
    const memorymanager::lock_c lock(b->pool);
    return b->owners.next == &a.handle.node && a.handle.node.next == &b->owners;
}
}  // namespace

void model::allocatenormals(sharedarray<Vector4_s>& vn, sharedarray<Vector4_s>& fn, bool reuse) {
    check_pool();
    const bool keepVertices = reuse && only_owner(vnormal, vused), keepFaces = reuse && only_owner(fnormal, fcount);
    if (keepVertices) vn = vnormal;
    if (keepFaces) fn = fnormal;
    if (keepVertices && keepFaces) return;
    // The pool may call Java, which must leave this model alone meanwhile.
    const hold_c inuse(*this);
    const memorymanager::monitor_c monitor(pool);
    if (!keepVertices) vn = sharedarray<Vector4_s>(pool, (u32)vused);
    if (!keepFaces) fn = sharedarray<Vector4_s>(pool, fcount);
}

void model::setnormals(const sharedarray<Vector4_s>& vertices, const sharedarray<Vector4_s>& faces) {
    vnormal = vertices;
    fnormal = faces;
    Vector4_s* vn = vnormal.elements();
    Vector4_s* fn = fnormal.elements();
    const Vector4_s* pos = vpos.elements();
    const unsigned short *A = fa.elements(), *B = fb.elements(), *C = fc.elements();
    const unsigned char* type = ftype.elements();
    std::memset(vn, 0, (size_t)vused * sizeof(Vector4_s));
    for (s32 i = 0; i < fcount; ++i) {
        const u8 t = type ? type[i] : (u8)FT_SMOOTH;
        if (t != FT_SMOOTH && t != FT_FLAT) continue;
        const Vector4_s &a = pos[A[i]], &b = pos[B[i]], &c = pos[C[i]];
        const float e1x = b.x - a.x, e1y = b.y - a.y, e1z = b.z - a.z;
        const float e2x = c.x - a.x, e2y = c.y - a.y, e2z = c.z - a.z;
        float nx = e1y * e2z - e1z * e2y, ny = e1z * e2x - e1x * e2z, nz = e1x * e2y - e1y * e2x;
        const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
        // A degenerate face keeps (0, 0, 0), and still counts in its vertices' mean.
        if (len != 0.0f) {
            const float r = 1.0f / len;
            nx *= r;
            ny *= r;
            nz *= r;
        }
        if (t == FT_FLAT) {
            fn[i] = {nx, ny, nz, 1.0f};
            continue;
        }
        for (u16 v : {A[i], B[i], C[i]}) {
            vn[v].x += nx;
            vn[v].y += ny;
            vn[v].z += nz;
            vn[v].w += 1.0f;
        }
    }
    // The mean, not normalised again.
    for (s32 v = 0; v < vused; ++v) {
        if (vn[v].w == 0.0f) continue;
        const float r = 1.0f / vn[v].w;
        vn[v] = {vn[v].x * r, vn[v].y * r, vn[v].z * r, 1.0f};
    }
}
