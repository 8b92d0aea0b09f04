// Engine buffers: small ones from the heap, large ones mapped anonymously.
#include <sys/mman.h>

#include <cstdlib>

#include "zelalloc.h"
#include "zelerrlog.h"
#include "zelerror.h"

namespace {
const size_t kZesMapThreshold = 4096;
}

// Sizes below 4096 take the heap path, so 4095 goes to ZES_calloc and 4096 to mmap.
void* ZES_buffer_alloc(size_t size) {
    if (size == 0)
        return nullptr;
    if (size < kZesMapThreshold)
        return ZES_calloc(1, size);
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

int ZES_buffer_free(void* buffer, size_t size) {
    if (buffer == nullptr)
        return ZE_INVALID_POINTER;
    if (size == 0)
        return ZE_INVALID_PARAM_VALUE;
    // size must match the allocation's, since it alone picks the release call: a mapped buffer
    // passed with 100 would wrongly reach ZES_free.
    if (size < kZesMapThreshold) {
        ZES_free(buffer);
        return 0;
    }
    return munmap(buffer, size) == 0 ? 0 : -1;
}
