// The matching engine's library frame: the library handle with its client
// data word and 15 replaceable callbacks, the dispatchers through which the
// whole engine reaches memory, files and the console, diagnostics, the small
// string and character routines, the page pool, the keyed chain table and the
// byte-order routines.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

struct _mtchHandle;

extern "C" {

// Callback numbers (callers that register their own functions depend on them).
enum {
    MTCH_CB_MALLOC = 0,
    MTCH_CB_REALLOC = 1,
    MTCH_CB_FREE = 2,
    MTCH_CB_FOPEN = 3,
    MTCH_CB_FCLOSE = 4,
    MTCH_CB_FFLUSH = 5,
    MTCH_CB_FEOF = 6,
    MTCH_CB_FSEEK = 7,
    MTCH_CB_REWIND = 8,
    MTCH_CB_FGETC = 9,
    MTCH_CB_FGETS = 10,
    MTCH_CB_FREAD = 11,
    MTCH_CB_FWRITE = 12,
    MTCH_CB_VPRINTF = 13,
    MTCH_CB_VFPRINTF = 14,
    MTCH_CB_COUNT = 15
};

// A callback as stored in the table; cast to the role's own type to call it.
typedef void (*MTCH_Callback)(void);

typedef void* (*MTCH_MallocFn)(_mtchHandle*, int size);
typedef void* (*MTCH_ReallocFn)(_mtchHandle*, void* p, int size);
typedef void (*MTCH_FreeFn)(_mtchHandle*, void* p);
typedef void* (*MTCH_FopenFn)(_mtchHandle*, const char* path, const char* mode);
typedef int (*MTCH_FcloseFn)(_mtchHandle*, void* file);
typedef int (*MTCH_FflushFn)(_mtchHandle*, void* file);
typedef int (*MTCH_FeofFn)(_mtchHandle*, void* file);
typedef int (*MTCH_FseekFn)(_mtchHandle*, void* file, int offset, int whence);
typedef void (*MTCH_RewindFn)(_mtchHandle*, void* file);
typedef int (*MTCH_FgetcFn)(_mtchHandle*, void* file);
typedef char* (*MTCH_FgetsFn)(_mtchHandle*, char* buffer, int size, void* file);
typedef unsigned (*MTCH_FreadFn)(_mtchHandle*, void* buffer, unsigned size, unsigned count,
                                 void* file);
typedef unsigned (*MTCH_FwriteFn)(_mtchHandle*, const void* data, unsigned size, unsigned count,
                                  void* file);
typedef int (*MTCH_VPrintfFn)(_mtchHandle*, const char* format, va_list args);
typedef int (*MTCH_VFprintfFn)(_mtchHandle*, void* file, const char* format, va_list args);

// Library handle.
int MTCH_LibInit(_mtchHandle** out);
void MTCH_LibExit(_mtchHandle* h);
void MTCH_LibSetClientData(_mtchHandle* h, void* word);
void* MTCH_LibGetClientData(_mtchHandle* h);
_mtchHandle* MTCH_cbReset(_mtchHandle* h);
void MTCH_cbSet(_mtchHandle* h, int number, MTCH_Callback function);
MTCH_Callback MTCH_cbGet(_mtchHandle* h, int number);

// Dispatchers.
void* MTCHCB_Malloc(_mtchHandle* h, int size);
void* MTCHCB_Realloc(_mtchHandle* h, void* p, int size);
void MTCHCB_Free(_mtchHandle* h, void* p);
void* MTCHCB_Fopen(_mtchHandle* h, const char* path, const char* mode);
int MTCHCB_Fclose(_mtchHandle* h, void* file);
int MTCHCB_Fflush(_mtchHandle* h, void* file);
int MTCHCB_Feof(_mtchHandle* h, void* file);
int MTCHCB_Fseek(_mtchHandle* h, void* file, int offset, int whence);
void MTCHCB_Rewind(_mtchHandle* h, void* file);
int MTCHCB_Fgetc(_mtchHandle* h, void* file);
char* MTCHCB_Fgets(_mtchHandle* h, char* buffer, int size, void* file);
unsigned MTCHCB_Fread(_mtchHandle* h, void* buffer, unsigned size, unsigned count, void* file);
unsigned MTCHCB_Fwrite(_mtchHandle* h, const void* data, unsigned size, unsigned count, void* file);
int MTCHCB_Printf(_mtchHandle* h, const char* format, ...) __attribute__((format(printf, 2, 3)));
int MTCHCB_Fprintf(_mtchHandle* h, void* file, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Diagnostics: formats into 1024 bytes (cut there) and prints the text as is.
void MTCH_ErrMsg(_mtchHandle* h, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Strings and characters. Bytes 128 to 255 are classified by one fixed
// single-byte table (Windows-1252 letters), never by the process locale.
extern const int32_t ASCII_UPPER[128];
extern const int32_t ASCII_LOWER[128];
char* STR_Dup(_mtchHandle* h, const char* text);
char* STR_ToUpper(char* text);
int STR_CmpI(const char* a, const char* b);
int STR_NCmpI(const char* a, const char* b, int n);
char* STR_Rev(char* text);
char* STR_StripBlanks(char* text);
char* STR_RemoveTailBlanks(char* buffer, int n);
int CHAR_IsCharAlpha(int c);
int TOUPPER(int c);
int TOLOWER(int c);
// Companions of the letter test on the same fixed table.
int CHAR_IsCharLower(int c);
int CHAR_IsCharSpace(int c);

// Page memory pool.
enum { MEMBUF_PAGE_SIZE = 16384 };
struct MemBufPage {
    int32_t used;
    MemBufPage* next;
    alignas(8) unsigned char data[MEMBUF_PAGE_SIZE];
};
struct MemBuf {
    _mtchHandle* h;
    MemBufPage* first;
    MemBufPage* current;
};
int MemBufCreate(_mtchHandle* h, MemBuf** out);
void MemBufInit(MemBuf* pool);
void* MemBufAllocMem(MemBuf* pool, int n);
void MemBufReset(MemBuf* pool);
void MemBufDelete(MemBuf* pool);
char* MemBufStrdup(MemBuf* pool, const char* text);

// Keyed chain table.
struct SmartListItem {
    int32_t counter;
    int32_t key;
    int32_t page;
    uint8_t slot;
    SmartListItem* next;
    // Free for the user of the table, 0 in a new item.
    int32_t highest;
    int32_t stamp;
};
struct SmartList {
    MemBuf* pool;
    SmartListItem** heads;
    SmartListItem* cacheItem;
    uint16_t cacheChain;
    int32_t cacheKey;
    _mtchHandle* h;
};
// The entry reference is an 8-byte record laid out like a key entry's data
// bytes: page number in its first four bytes, slot number in its sixth byte.
int SmartListInit(SmartList* list, _mtchHandle* h);
void SmartListDelete(SmartList* list);
SmartListItem* SmartListFind(SmartList* list, uint16_t chain, int32_t key,
                             const unsigned char* reference);
int SmartListGetPtr(SmartList* list, uint16_t chain, int32_t key, unsigned char* reference,
                    int32_t* counter);
int SmartListUpdatePtr(SmartList* list, uint16_t chain, int32_t key,
                       const unsigned char* reference);
int SmartListGetBitmaskPtr(SmartList* list, uint16_t chain, int32_t key, int32_t* page,
                           int32_t* counter);
int SmartListUpdateBitmaskPtr(SmartList* list, uint16_t chain, int32_t key, int32_t page,
                              int32_t counter);

// Byte order of integer arrays, in place (2- and 4-byte items only).
void SWAP_IntBN(void* items, int width, int count);
void SWAP_IntNB(void* items, int width, int count);
void SWAP_IntLN(void* items, int width, int count);
void SWAP_IntNL(void* items, int width, int count);
void SWAP_FloatBN(void* items, int width, int count);
void SWAP_FloatLN(void* items, int width, int count);
void SWAP_FloatNB(void* items, int width, int count);
void SWAP_FloatNL(void* items, int width, int count);

} // extern "C"
