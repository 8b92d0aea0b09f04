#include "kellutil.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "COruUString.h"
#include "IOruErrorHandler.h"
#include "OruObjectImpl.h"

IOruErrorHandler* g_pOruErrorHandler = nullptr;

namespace {

void reportNoMemory(std::size_t size) {
    if (!g_pOruErrorHandler)
        return;
    Formattable arg(static_cast<int64_t>(size));
    g_pOruErrorHandler->printMsg(ORU_LEVEL_ERROR, "kellutil", "msg_UTIL_E_NOTENOUGHMEMORY", &arg,
                                 nullptr, nullptr);
}

} // namespace

void* oruMalloc(std::size_t size) {
    void* p = std::malloc(size);
    if (!p)
        reportNoMemory(size);
    return p;
}

void* oruCalloc(std::size_t count, std::size_t size) {
    void* p = std::calloc(count, size);
    if (!p)
        reportNoMemory(size);
    return p;
}

void* oruRealloc(void* p, std::size_t size) {
    void* q = std::realloc(p, size);
    if (!q && size != 0)
        reportNoMemory(size);
    return q;
}

void oruDelete(void* p) {
    std::free(p);
}

void* COruAllocated::operator new(std::size_t size) noexcept {
    return oruMalloc(size);
}
void COruAllocated::operator delete(void* p) noexcept {
    oruDelete(p);
}
void* COruAllocated::operator new[](std::size_t size) noexcept {
    return oruMalloc(size);
}
void COruAllocated::operator delete[](void* p) noexcept {
    oruDelete(p);
}

void printMsg(int level, const COruUString& text) {
    if (g_pOruErrorHandler)
        g_pOruErrorHandler->printMsg(level, text);
}

void printMsg(int level, const char* bundle, const char* key, Formattable* first,
              Formattable* second, Formattable* third) {
    if (g_pOruErrorHandler)
        g_pOruErrorHandler->printMsg(level, bundle, key, first, second, third);
}

void sendMsg(const char* bundle, const char* key, Formattable* first, Formattable* second,
             Formattable* third) {
    if (g_pOruErrorHandler)
        g_pOruErrorHandler->sendMsg(bundle, key, first, second, third);
}

void sendWarning(const char* bundle, const char* key, Formattable* first, Formattable* second,
                 Formattable* third) {
    if (g_pOruErrorHandler)
        g_pOruErrorHandler->sendWarning(bundle, key, first, second, third);
}

int getMsg(COruUString& text, const char* bundle, const char* key, Formattable* first,
           Formattable* second, Formattable* third) {
    if (!g_pOruErrorHandler)
        return 0;
    return g_pOruErrorHandler->getMsg(text, bundle, key, first, second, third);
}

void printFmt(int level, const char* format, ...) {
    if (!g_pOruErrorHandler)
        return;
    char buf[1024]; // at most 1023 bytes of text; longer output is cut
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    COruUString text(buf, static_cast<const char*>(nullptr));
    g_pOruErrorHandler->printMsg(level, text);
}
