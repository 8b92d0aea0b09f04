#include "MtchLib.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "MtchUtil.h"

struct _mtchHandle {
    void* clientData;
    MTCH_Callback cb[MTCH_CB_COUNT];
};

namespace {

// The default callbacks: the standard library's functions.
void* libDefMalloc(_mtchHandle*, int size) {
    return size < 0 ? nullptr : std::calloc(1, static_cast<size_t>(size));
}
void* libDefRealloc(_mtchHandle*, void* p, int size) {
    return size < 0 ? nullptr : std::realloc(p, static_cast<size_t>(size));
}
void libDefFree(_mtchHandle*, void* p) {
    std::free(p);
}
void* libDefFopen(_mtchHandle*, const char* path, const char* mode) {
    return std::fopen(path, mode);
}
int libDefFclose(_mtchHandle*, void* f) {
    return std::fclose(static_cast<FILE*>(f));
}
int libDefFflush(_mtchHandle*, void* f) {
    return std::fflush(static_cast<FILE*>(f));
}
int libDefFeof(_mtchHandle*, void* f) {
    return std::feof(static_cast<FILE*>(f));
}
int libDefFseek(_mtchHandle*, void* f, int offset, int whence) {
    return std::fseek(static_cast<FILE*>(f), offset, whence);
}
void libDefRewind(_mtchHandle*, void* f) {
    std::rewind(static_cast<FILE*>(f));
}
int libDefFgetc(_mtchHandle*, void* f) {
    return std::fgetc(static_cast<FILE*>(f));
}
char* libDefFgets(_mtchHandle*, char* b, int size, void* f) {
    return std::fgets(b, size, static_cast<FILE*>(f));
}
unsigned libDefFread(_mtchHandle*, void* b, unsigned size, unsigned count, void* f) {
    return static_cast<unsigned>(std::fread(b, size, count, static_cast<FILE*>(f)));
}
unsigned libDefFwrite(_mtchHandle*, const void* d, unsigned size, unsigned count, void* f) {
    return static_cast<unsigned>(std::fwrite(d, size, count, static_cast<FILE*>(f)));
}
int libDefVPrintf(_mtchHandle*, const char* format, va_list args) {
    return std::vfprintf(stdout, format, args);
}
int libDefVFprintf(_mtchHandle*, void* f, const char* format, va_list args) {
    return std::vfprintf(static_cast<FILE*>(f), format, args);
}

template <class F> F libCb(_mtchHandle* h, int n) {
    return reinterpret_cast<F>(h->cb[n]);
}

// The fixed single-byte tables for codes 128 to 255 (Windows-1252 letters).
struct LibCharTables {
    unsigned char upper[256];
    unsigned char lower[256];
    unsigned char alpha[256];
    unsigned char isLower[256];
    unsigned char space[256];
    LibCharTables() {
        for (int c = 0; c < 256; ++c) {
            upper[c] = lower[c] = static_cast<unsigned char>(c);
            alpha[c] = isLower[c] = space[c] = 0;
        }
        for (int c = 'A'; c <= 'Z'; ++c) {
            alpha[c] = alpha[c + 32] = 1;
            isLower[c + 32] = 1;
            upper[c + 32] = static_cast<unsigned char>(c);
            lower[c] = static_cast<unsigned char>(c + 32);
        }
        const int pairs[][2] = {{0x8A, 0x9A}, {0x8C, 0x9C}, {0x8E, 0x9E}, {0x9F, 0xFF}};
        for (const auto& p : pairs) {
            alpha[p[0]] = alpha[p[1]] = 1;
            isLower[p[1]] = 1;
            upper[p[1]] = static_cast<unsigned char>(p[0]);
            lower[p[0]] = static_cast<unsigned char>(p[1]);
        }
        for (int c = 0xC0; c <= 0xDE; ++c) {
            if (c == 0xD7)
                continue;
            alpha[c] = alpha[c + 32] = 1;
            isLower[c + 32] = 1;
            upper[c + 32] = static_cast<unsigned char>(c);
            lower[c] = static_cast<unsigned char>(c + 32);
        }
        // Letters without a case partner.
        for (int c : {0xAA, 0xB5, 0xBA, 0xDF}) {
            alpha[c] = 1;
            isLower[c] = 1;
        }
        for (int c : {9, 10, 11, 12, 13, 32, 0xA0})
            space[c] = 1;
    }
};
const LibCharTables& libChars() {
    static const LibCharTables t;
    return t;
}

int libByteOf(int c, bool* ok) {
    if (c >= 0 && c <= 255) {
        *ok = true;
        return c;
    }
    if (c >= -128 && c < 0) {
        *ok = true;
        return c + 256;
    }
    *ok = false;
    return c;
}

} // namespace

extern "C" {

const int32_t ASCII_UPPER[128] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,  14,  15,  16,  17, 18, 19, 20, 21,
    22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35,  36,  37,  38,  39, 40, 41, 42, 43,
    44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57,  58,  59,  60,  61, 62, 63, 64, 65,
    66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79,  80,  81,  82,  83, 84, 85, 86, 87,
    88, 89, 90, 91, 92, 93, 94, 95, 96, 65, 66, 67, 68, 69,  70,  71,  72,  73, 74, 75, 76, 77,
    78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 123, 124, 125, 126, 127};

const int32_t ASCII_LOWER[128] = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,  18,
    19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,  37,
    38,  39,  40,  41,  42,  43,  44,  45,  46,  47,  48,  49,  50,  51,  52,  53,  54,  55,  56,
    57,  58,  59,  60,  61,  62,  63,  64,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107,
    108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 91,  92,  93,  94,
    95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113,
    114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127};

int MTCH_LibInit(_mtchHandle** out) {
    if (!out)
        return 0;
    *out = static_cast<_mtchHandle*>(std::calloc(1, sizeof(_mtchHandle)));
    if (!*out)
        return 0;
    MTCH_cbReset(*out);
    return 1;
}

void MTCH_LibExit(_mtchHandle* h) {
    std::free(h);
}

void MTCH_LibSetClientData(_mtchHandle* h, void* word) {
    if (h)
        h->clientData = word;
}

void* MTCH_LibGetClientData(_mtchHandle* h) {
    return h ? h->clientData : nullptr;
}

_mtchHandle* MTCH_cbReset(_mtchHandle* h) {
    if (!h)
        return h;
    h->cb[MTCH_CB_MALLOC] = reinterpret_cast<MTCH_Callback>(&libDefMalloc);
    h->cb[MTCH_CB_REALLOC] = reinterpret_cast<MTCH_Callback>(&libDefRealloc);
    h->cb[MTCH_CB_FREE] = reinterpret_cast<MTCH_Callback>(&libDefFree);
    h->cb[MTCH_CB_FOPEN] = reinterpret_cast<MTCH_Callback>(&libDefFopen);
    h->cb[MTCH_CB_FCLOSE] = reinterpret_cast<MTCH_Callback>(&libDefFclose);
    h->cb[MTCH_CB_FFLUSH] = reinterpret_cast<MTCH_Callback>(&libDefFflush);
    h->cb[MTCH_CB_FEOF] = reinterpret_cast<MTCH_Callback>(&libDefFeof);
    h->cb[MTCH_CB_FSEEK] = reinterpret_cast<MTCH_Callback>(&libDefFseek);
    h->cb[MTCH_CB_REWIND] = reinterpret_cast<MTCH_Callback>(&libDefRewind);
    h->cb[MTCH_CB_FGETC] = reinterpret_cast<MTCH_Callback>(&libDefFgetc);
    h->cb[MTCH_CB_FGETS] = reinterpret_cast<MTCH_Callback>(&libDefFgets);
    h->cb[MTCH_CB_FREAD] = reinterpret_cast<MTCH_Callback>(&libDefFread);
    h->cb[MTCH_CB_FWRITE] = reinterpret_cast<MTCH_Callback>(&libDefFwrite);
    h->cb[MTCH_CB_VPRINTF] = reinterpret_cast<MTCH_Callback>(&libDefVPrintf);
    h->cb[MTCH_CB_VFPRINTF] = reinterpret_cast<MTCH_Callback>(&libDefVFprintf);
    return h;
}

void MTCH_cbSet(_mtchHandle* h, int number, MTCH_Callback function) {
    if (h && number >= 0 && number < MTCH_CB_COUNT)
        h->cb[number] = function;
}

MTCH_Callback MTCH_cbGet(_mtchHandle* h, int number) {
    if (!h || number < 0 || number >= MTCH_CB_COUNT)
        return nullptr;
    return h->cb[number];
}

void* MTCHCB_Malloc(_mtchHandle* h, int size) {
    return libCb<MTCH_MallocFn>(h, MTCH_CB_MALLOC)(h, size);
}
void* MTCHCB_Realloc(_mtchHandle* h, void* p, int size) {
    return libCb<MTCH_ReallocFn>(h, MTCH_CB_REALLOC)(h, p, size);
}
void MTCHCB_Free(_mtchHandle* h, void* p) {
    if (p)
        libCb<MTCH_FreeFn>(h, MTCH_CB_FREE)(h, p);
}
void* MTCHCB_Fopen(_mtchHandle* h, const char* path, const char* mode) {
    return libCb<MTCH_FopenFn>(h, MTCH_CB_FOPEN)(h, path, mode);
}
int MTCHCB_Fclose(_mtchHandle* h, void* file) {
    return libCb<MTCH_FcloseFn>(h, MTCH_CB_FCLOSE)(h, file);
}
int MTCHCB_Fflush(_mtchHandle* h, void* file) {
    return libCb<MTCH_FflushFn>(h, MTCH_CB_FFLUSH)(h, file);
}
int MTCHCB_Feof(_mtchHandle* h, void* file) {
    return libCb<MTCH_FeofFn>(h, MTCH_CB_FEOF)(h, file);
}
int MTCHCB_Fseek(_mtchHandle* h, void* file, int offset, int whence) {
    return libCb<MTCH_FseekFn>(h, MTCH_CB_FSEEK)(h, file, offset, whence);
}
void MTCHCB_Rewind(_mtchHandle* h, void* file) {
    libCb<MTCH_RewindFn>(h, MTCH_CB_REWIND)(h, file);
}
int MTCHCB_Fgetc(_mtchHandle* h, void* file) {
    return libCb<MTCH_FgetcFn>(h, MTCH_CB_FGETC)(h, file);
}
char* MTCHCB_Fgets(_mtchHandle* h, char* buffer, int size, void* file) {
    return libCb<MTCH_FgetsFn>(h, MTCH_CB_FGETS)(h, buffer, size, file);
}
unsigned MTCHCB_Fread(_mtchHandle* h, void* buffer, unsigned size, unsigned count, void* file) {
    return libCb<MTCH_FreadFn>(h, MTCH_CB_FREAD)(h, buffer, size, count, file);
}
unsigned MTCHCB_Fwrite(_mtchHandle* h, const void* data, unsigned size, unsigned count,
                       void* file) {
    return libCb<MTCH_FwriteFn>(h, MTCH_CB_FWRITE)(h, data, size, count, file);
}
int MTCHCB_Printf(_mtchHandle* h, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int r = libCb<MTCH_VPrintfFn>(h, MTCH_CB_VPRINTF)(h, format, args);
    va_end(args);
    return r;
}
int MTCHCB_Fprintf(_mtchHandle* h, void* file, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int r = libCb<MTCH_VFprintfFn>(h, MTCH_CB_VFPRINTF)(h, file, format, args);
    va_end(args);
    return r;
}

void MTCH_ErrMsg(_mtchHandle* h, const char* format, ...) {
    if (!h || !format)
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    MTCHCB_Printf(h, "%s", text);
}

int TOUPPER(int c) {
    bool ok;
    int b = libByteOf(c, &ok);
    if (!ok)
        return c;
    if (b < 128)
        return ASCII_UPPER[b];
    return libChars().upper[b];
}

int TOLOWER(int c) {
    bool ok;
    int b = libByteOf(c, &ok);
    if (!ok)
        return c;
    if (b < 128)
        return ASCII_LOWER[b];
    return libChars().lower[b];
}

int CHAR_IsCharAlpha(int c) {
    bool ok;
    int b = libByteOf(c, &ok);
    return ok ? libChars().alpha[b] : 0;
}

int CHAR_IsCharLower(int c) {
    bool ok;
    int b = libByteOf(c, &ok);
    return ok ? libChars().isLower[b] : 0;
}

int CHAR_IsCharSpace(int c) {
    bool ok;
    int b = libByteOf(c, &ok);
    return ok ? libChars().space[b] : 0;
}

char* STR_Dup(_mtchHandle* h, const char* text) {
    return qm::dupText(h, text);
}

char* STR_ToUpper(char* text) {
    if (!text)
        return text;
    for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p; ++p)
        if (CHAR_IsCharLower(*p))
            *p = static_cast<unsigned char>(TOUPPER(*p));
    return text;
}

int STR_CmpI(const char* a, const char* b) {
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a ? a : "");
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b ? b : "");
    for (;; ++x, ++y) {
        int cx = TOUPPER(*x) & 0xff;
        int cy = TOUPPER(*y) & 0xff;
        if (cx != cy)
            return cx < cy ? -1 : 1;
        if (!*x)
            return 0;
    }
}

int STR_NCmpI(const char* a, const char* b, int n) {
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a ? a : "");
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b ? b : "");
    for (int i = 0; i < n; ++i, ++x, ++y) {
        int cx = TOUPPER(*x) & 0xff;
        int cy = TOUPPER(*y) & 0xff;
        if (cx != cy)
            return cx < cy ? -1 : 1;
        if (!*x)
            return 0;
    }
    return 0;
}

char* STR_Rev(char* text) {
    if (!text)
        return text;
    size_t n = std::strlen(text);
    for (size_t i = 0; i < n / 2; ++i) {
        char t = text[i];
        text[i] = text[n - 1 - i];
        text[n - 1 - i] = t;
    }
    return text;
}

char* STR_StripBlanks(char* text) {
    if (!text)
        return text;
    size_t start = 0;
    while (text[start] == ' ')
        ++start;
    size_t n = std::strlen(text + start);
    std::memmove(text, text + start, n + 1);
    while (n > 0 && text[n - 1] == ' ')
        text[--n] = 0;
    return text;
}

char* STR_RemoveTailBlanks(char* buffer, int n) {
    if (!buffer || n < 0)
        return buffer;
    buffer[n] = 0;
    while (n > 0 && buffer[n - 1] == ' ')
        buffer[--n] = 0;
    return buffer;
}

int MemBufCreate(_mtchHandle* h, MemBuf** out) {
    if (!out)
        return -1;
    *out = static_cast<MemBuf*>(qm::zalloc(h, sizeof(MemBuf)));
    if (!*out)
        return -1;
    (*out)->h = h;
    return 0;
}

void MemBufInit(MemBuf* pool) {
    if (!pool || pool->first)
        return;
    MemBufPage* p = static_cast<MemBufPage*>(MTCHCB_Malloc(pool->h, sizeof(MemBufPage)));
    if (!p)
        return;
    p->used = 0;
    p->next = nullptr;
    pool->first = pool->current = p;
}

void* MemBufAllocMem(MemBuf* pool, int n) {
    if (!pool || n < 0 || n > MEMBUF_PAGE_SIZE)
        return nullptr;
    if (!pool->current) {
        MemBufInit(pool);
        if (!pool->current)
            return nullptr;
    }
    // Blocks start at 8-byte boundaries so that records with pointers may
    // live in them.
    int start = (pool->current->used + 7) & ~7;
    if (start + n > MEMBUF_PAGE_SIZE) {
        MemBufPage* p = static_cast<MemBufPage*>(MTCHCB_Malloc(pool->h, sizeof(MemBufPage)));
        if (!p)
            return nullptr;
        p->used = 0;
        p->next = pool->current->next;
        pool->current->next = p;
        pool->current = p;
        start = 0;
    }
    pool->current->used = start + n;
    return pool->current->data + start;
}

void MemBufReset(MemBuf* pool) {
    if (!pool || !pool->first)
        return;
    MemBufPage* keep = pool->first;
    MemBufPage* p = keep->next;
    while (p) {
        MemBufPage* next = p->next;
        MTCHCB_Free(pool->h, p);
        p = next;
    }
    keep->next = nullptr;
    keep->used = 0;
    pool->current = keep;
}

void MemBufDelete(MemBuf* pool) {
    if (!pool)
        return;
    MemBufReset(pool);
    MTCHCB_Free(pool->h, pool->first);
    MTCHCB_Free(pool->h, pool);
}

char* MemBufStrdup(MemBuf* pool, const char* text) {
    if (!text)
        text = "";
    size_t n = std::strlen(text);
    if (n >= MEMBUF_PAGE_SIZE)
        return nullptr;
    char* p = static_cast<char*>(MemBufAllocMem(pool, static_cast<int>(n + 1)));
    if (p)
        std::memcpy(p, text, n + 1);
    return p;
}

int SmartListInit(SmartList* list, _mtchHandle* h) {
    if (!list)
        return -1;
    std::memset(list, 0, sizeof *list);
    list->h = h;
    list->cacheKey = -1;
    if (MemBufCreate(h, &list->pool) != 0)
        return -1;
    MemBufInit(list->pool);
    list->heads = qm::createArray<SmartListItem*>(h, 65536);
    if (!list->heads || !list->pool->first) {
        SmartListDelete(list);
        return -1;
    }
    return 0;
}

void SmartListDelete(SmartList* list) {
    if (!list)
        return;
    MemBufDelete(list->pool);
    MTCHCB_Free(list->h, list->heads);
    list->pool = nullptr;
    list->heads = nullptr;
    list->cacheItem = nullptr;
    list->cacheKey = -1;
}

SmartListItem* SmartListFind(SmartList* list, uint16_t chain, int32_t key,
                             const unsigned char* reference) {
    if (!list || !list->heads)
        return nullptr;
    if (list->cacheItem && list->cacheChain == chain && list->cacheKey == key)
        return list->cacheItem;
    SmartListItem* prev = nullptr;
    SmartListItem* it = list->heads[chain];
    while (it && it->key < key) {
        prev = it;
        it = it->next;
    }
    if (!it || it->key != key) {
        SmartListItem* n =
            static_cast<SmartListItem*>(MemBufAllocMem(list->pool, sizeof(SmartListItem)));
        if (!n)
            return nullptr;
        n->counter = 4;
        n->key = key;
        n->page = reference ? qm::getI32(reference) : 0;
        n->slot = reference ? reference[5] : 0;
        n->next = it;
        n->highest = 0;
        n->stamp = 0;
        if (prev)
            prev->next = n;
        else
            list->heads[chain] = n;
        it = n;
    }
    list->cacheItem = it;
    list->cacheChain = chain;
    list->cacheKey = key;
    return it;
}

int SmartListGetPtr(SmartList* list, uint16_t chain, int32_t key, unsigned char* reference,
                    int32_t* counter) {
    SmartListItem* it = SmartListFind(list, chain, key, reference);
    if (!it)
        return -1;
    if (reference) {
        qm::putI32(reference, it->page);
        reference[5] = it->slot;
    }
    if (counter)
        *counter = it->counter;
    it->counter++;
    return 0;
}

int SmartListUpdatePtr(SmartList* list, uint16_t chain, int32_t key,
                       const unsigned char* reference) {
    SmartListItem* it = SmartListFind(list, chain, key, reference);
    if (!it)
        return -1;
    if (reference) {
        it->page = qm::getI32(reference);
        it->slot = reference[5];
    }
    return 0;
}

int SmartListGetBitmaskPtr(SmartList* list, uint16_t chain, int32_t key, int32_t* page,
                           int32_t* counter) {
    unsigned char ref[8] = {0};
    if (page)
        qm::putI32(ref, *page);
    SmartListItem* it = SmartListFind(list, chain, key, ref);
    if (!it)
        return -1;
    if (page)
        *page = it->page;
    if (counter)
        *counter = it->counter;
    return 0;
}

int SmartListUpdateBitmaskPtr(SmartList* list, uint16_t chain, int32_t key, int32_t page,
                              int32_t counter) {
    unsigned char ref[8] = {0};
    qm::putI32(ref, page);
    SmartListItem* it = SmartListFind(list, chain, key, ref);
    if (!it)
        return -1;
    it->page = page;
    it->counter = counter;
    it->slot = 0;
    return 0;
}

} // extern "C"

namespace {

bool libMachineIsLittle() {
    const uint16_t one = 1;
    unsigned char b;
    std::memcpy(&b, &one, 1);
    return b == 1;
}

void libSwapItems(void* items, int width, int count) {
    if (!items || count <= 0 || (width != 2 && width != 4))
        return;
    unsigned char* p = static_cast<unsigned char*>(items);
    for (int i = 0; i < count; ++i, p += width) {
        for (int a = 0, b = width - 1; a < b; ++a, --b) {
            unsigned char t = p[a];
            p[a] = p[b];
            p[b] = t;
        }
    }
}

} // namespace

extern "C" {

void SWAP_IntBN(void* items, int width, int count) {
    if (libMachineIsLittle())
        libSwapItems(items, width, count);
}
void SWAP_IntNB(void* items, int width, int count) {
    SWAP_IntBN(items, width, count);
}
void SWAP_IntLN(void* items, int width, int count) {
    if (!libMachineIsLittle())
        libSwapItems(items, width, count);
}
void SWAP_IntNL(void* items, int width, int count) {
    SWAP_IntLN(items, width, count);
}
void SWAP_FloatBN(void*, int, int) {}
void SWAP_FloatLN(void*, int, int) {}
void SWAP_FloatNB(void*, int, int) {}
void SWAP_FloatNL(void*, int, int) {}

} // extern "C"

namespace qm {

LineResult readLine(_mtchHandle* h, void* file, char* buf, int size) {
    if (!file || !buf || size < 2)
        return LINE_EOF;
    if (!MTCHCB_Fgets(h, buf, size, file))
        return LINE_EOF;
    size_t n = std::strlen(buf);
    if (n + 1 < static_cast<size_t>(size) || (n > 0 && buf[n - 1] == '\n'))
        return LINE_OK;
    // The buffer is full without a line end: drop the rest of the line.
    char rest[256];
    bool sawEnd = false;
    bool more = false;
    while (!sawEnd && MTCHCB_Fgets(h, rest, sizeof rest, file)) {
        size_t m = std::strlen(rest);
        if (m == 0)
            break;
        // A lone line end right behind a full buffer only ends the line.
        if (!more && m == 1 && rest[0] == '\n')
            return LINE_OK;
        more = true;
        if (rest[m - 1] == '\n')
            sawEnd = true;
    }
    return more ? LINE_TOO_LONG : LINE_OK;
}

char* dupText(_mtchHandle* h, const char* text) {
    if (!text)
        text = "";
    size_t n = std::strlen(text);
    char* p = static_cast<char*>(zalloc(h, n + 1));
    if (p)
        std::memcpy(p, text, n + 1);
    return p;
}

bool parseInt(const char* text, int32_t* out, bool allowSign) {
    if (!text || !*text)
        return false;
    bool neg = false;
    if (allowSign && (*text == '-' || *text == '+')) {
        neg = *text == '-';
        ++text;
    }
    if (!*text)
        return false;
    int64_t v = 0;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9')
            return false;
        v = v * 10 + (*text - '0');
        if (v > 2147483648LL)
            return false;
    }
    if (neg)
        v = -v;
    if (v > 2147483647LL || v < -2147483648LL)
        return false;
    *out = static_cast<int32_t>(v);
    return true;
}

} // namespace qm
