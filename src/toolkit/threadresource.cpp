/*
 * Ties a thread's scratch block to two memberships for its whole life: the toolkit's list, whose
 * link tells live_toolkit() whether the toolkit still exists, and a registry that from_address
 * consults before an address from Java serves as a pointer.
 */
#include "toolkit/threadresource.h"

#include <cstring>

#include "toolkit/toolkit.h"
#include "util/array/simplearray.h"
#include "util/exception.h"
#include "util/liveregistry.h"

static_assert(offsetof(threadresource, vertexvalues) ==
                  offsetof(threadresource, vertices) + sizeof(Vector4_s) * threadresource::VertexSlots,
              "vertex values follow the vertices");
// In bytes: 16768 * 16 + 16768 * 4 = 335360 = 20960 * 16, so the last scratch slot ends with the
// last vertex value.
static_assert(sizeof(threadresource::scratch) ==
                  sizeof(threadresource::vertices) + sizeof(threadresource::vertexvalues),
              "the scratch slots cover vertices and values");

// Java hands thread resources over as bare addresses.
typedef LiveRegistry_c<threadresource> live_threadresources;

void* threadresource::operator new(size_t size) {
    void* p = _aligned_malloc(size, 16);
    if (!p) throw new OutOfMemory("native(SIA)");  // where the allocator returns null
    return p;
}
void threadresource::operator delete(void* p) { _aligned_free(p); }

threadresource::threadresource(toolkit& tk, int f, int s) : m_pToolkit(&tk), second(s), first(f), stamp(1) {
    // Stamps start at 0 and stamp at 1, so no entry matches the current stamp yet; vertexlevels
    // stays uninitialised.
    std::memset(vertices, 0, sizeof vertices);
    std::memset(stamps1, 0, sizeof stamps1);
    std::memset(stamps2, 0, sizeof stamps2);
    tk.m_ThreadResources.append(&node);
    live_threadresources::Add(this);
}

threadresource::~threadresource() {
    node.unlink();
    live_threadresources::Remove(this);
}

bool threadresource::is_live(const threadresource* p) { return live_threadresources::Contains(p); }

threadresource* threadresource::from_address(jlong address) {
    return live_threadresources::FromAddress(address, "not a thread resource");
}
