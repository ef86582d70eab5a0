#include "toolkit/threadresource.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/objconvert.h"
#include "toolkit/toolkit.h"
#include "util/array/simplearray.h"
#include "util/exception.h"

static_assert(offsetof(threadresource, vertexvalues) ==
                  offsetof(threadresource, vertices) + sizeof(Vector4_s) * threadresource::VertexSlots,
              "vertex values follow the vertices");
static_assert(sizeof(threadresource::scratch) ==
                  sizeof(threadresource::vertices) + sizeof(threadresource::vertexvalues),
              "the scratch slots cover vertices and values");

// Thread resources created and not yet destroyed: Java hands them over as bare addresses.
static std::vector<const threadresource*> live_threadresources;

void* threadresource::operator new(size_t size) { return _aligned_malloc(size, 16); }
void threadresource::operator delete(void* p) { _aligned_free(p); }

threadresource::threadresource(toolkit& tk, int f, int s) : m_pToolkit(&tk), second(s), first(f), stamp(1) {
    std::memset(vertices, 0, sizeof vertices);
    std::memset(stamps1, 0, sizeof stamps1);
    std::memset(stamps2, 0, sizeof stamps2);
    tk.m_ThreadResources.append(&node);
    live_threadresources.push_back(this);
}

threadresource::~threadresource() {
    node.unlink();
    auto it = std::find(live_threadresources.begin(), live_threadresources.end(), this);
    if (it != live_threadresources.end()) live_threadresources.erase(it);
}

bool threadresource::is_live(const threadresource* p) {
    return p && std::find(live_threadresources.begin(), live_threadresources.end(), p) !=
                    live_threadresources.end();
}

threadresource* threadresource::from_address(jlong address) {
    threadresource* p = objconvert::from_jlong<threadresource>(address);
    if (!p) throw new NullPointerException();
    if (!is_live(p)) throw new IllegalArgumentException("not a thread resource");
    return p;
}
