#include "model/model.h"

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
