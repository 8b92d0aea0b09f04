// The in-process memory transport: the record, the hand-off between the two
// threads of a linked pair, and the typed values over the record's codec.
//
// Each record owns a hand-off slot (its lock, its two conditions, the posted
// pointer and count). A linked peer holds a reference to the slot as well,
// so a slot outlives whichever side ends first: the side that ends marks its
// own slot closed and the peer's slot orphaned, wakes every waiter, and
// drops its references; the last reference frees the slot. A thread holds at
// most one slot lock at a time (its own while posting, the peer's while
// copying).
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "zelalloc.h"
#include "zelcmem.h"
#include "zelerror.h"
#include "zelsock.h"
#include "zeltransport.h"

// One side's hand-off.
struct ZesCmemSlot {
    pthread_mutex_t lock;
    pthread_cond_t consumed; // signalled after each copy
    pthread_cond_t posted;   // signalled on a posting
    const unsigned char* ptr;
    int32_t length;
    int closed;   // the owner ended
    int orphaned; // the peer that copies from this slot ended
    int refs;
};

namespace {

typedef ZesCmemSlot CmemSlot;

std::atomic<int> g_cmemFailCreates{0};

CmemSlot* cmemSlotNew() {
    CmemSlot* s = static_cast<CmemSlot*>(ZES_calloc(1, sizeof(CmemSlot)));
    if (s == nullptr)
        return nullptr;
    if (pthread_mutex_init(&s->lock, nullptr) != 0) {
        ZES_free(s);
        return nullptr;
    }
    if (pthread_cond_init(&s->consumed, nullptr) != 0) {
        pthread_mutex_destroy(&s->lock);
        ZES_free(s);
        return nullptr;
    }
    if (pthread_cond_init(&s->posted, nullptr) != 0) {
        pthread_cond_destroy(&s->consumed);
        pthread_mutex_destroy(&s->lock);
        ZES_free(s);
        return nullptr;
    }
    s->refs = 1;
    return s;
}

// Drops one reference after marking what the ending side is (closed: the
// owner, else the peer); frees the slot with the last one.
void cmemSlotRelease(CmemSlot* s, bool owner) {
    if (s == nullptr)
        return;
    pthread_mutex_lock(&s->lock);
    if (owner)
        s->closed = 1;
    else
        s->orphaned = 1;
    pthread_cond_broadcast(&s->posted);
    pthread_cond_broadcast(&s->consumed);
    bool last = --s->refs == 0;
    pthread_mutex_unlock(&s->lock);
    if (last) {
        pthread_cond_destroy(&s->posted);
        pthread_cond_destroy(&s->consumed);
        pthread_mutex_destroy(&s->lock);
        ZES_free(s);
    }
}

long cmemPipeWrite(void* pipe, const void* bytes, size_t count) {
    return CMEM_writen(static_cast<CMEM_RECORD*>(pipe), bytes, count);
}
long cmemPipeRead(void* pipe, void* dest, size_t count) {
    return CMEM_readn(static_cast<CMEM_RECORD*>(pipe), dest, count);
}

} // namespace

struct _CMEM_Record {
    ZesCmemSlot* own;  // this side's postings
    ZesCmemSlot* peer; // the peer's postings (a reference), null until linked
    _CMEM_Record* peer_record;
    ZE_ERRLOG* errlog;
    SO_SOCKET* codec; // owned: converters, release, side, conversion buffer
};

void CMEM_fail_next_creates(int n) {
    g_cmemFailCreates.store(n < 0 ? 0 : n);
}

CMEM_RECORD* CMEM_create(ZE_ERRLOG* log) {
    int pending = g_cmemFailCreates.load();
    while (pending > 0 && !g_cmemFailCreates.compare_exchange_weak(pending, pending - 1)) {
    }
    if (pending > 0)
        return nullptr;
    CMEM_RECORD* cm = static_cast<CMEM_RECORD*>(ZES_calloc(1, sizeof(CMEM_RECORD)));
    if (cm == nullptr)
        return nullptr;
    cm->errlog = log;
    cm->own = cmemSlotNew();
    int none = -1;
    cm->codec = cm->own != nullptr ? SO_create(&none, 0, 0, log) : nullptr;
    if (cm->codec == nullptr) {
        cmemSlotRelease(cm->own, true);
        ZES_free(cm);
        return nullptr;
    }
    cm->codec->carrier.pipe = cm;
    cm->codec->carrier.write = cmemPipeWrite;
    cm->codec->carrier.read = cmemPipeRead;
    return cm;
}

namespace {
// Takes a reference to the other side's slot in place of any earlier one.
void cmemLinkTo(CMEM_RECORD* cm, CMEM_RECORD* other) {
    if (cm->peer != nullptr)
        cmemSlotRelease(cm->peer, false);
    pthread_mutex_lock(&other->own->lock);
    ++other->own->refs;
    other->own->orphaned = 0;
    pthread_mutex_unlock(&other->own->lock);
    cm->peer = other->own;
    cm->peer_record = other;
}
} // namespace

CMEM_RECORD* CMEM_readjust_chanlsys(CMEM_RECORD* a, CMEM_RECORD* b) {
    if (a == nullptr || b == nullptr)
        return b;
    if (a == b)
        return b;
    cmemLinkTo(a, b);
    cmemLinkTo(b, a);
    return b;
}

void CMEM_destroy(CMEM_RECORD* cm) {
    if (cm == nullptr)
        return;
    cmemSlotRelease(cm->peer, false);
    cmemSlotRelease(cm->own, true);
    SO_destroy(cm->codec);
    ZES_free(cm);
}

int CMEM_flush(CMEM_RECORD*) {
    return 0;
}

int CMEM_data_waiting(CMEM_RECORD* cm) {
    if (cm == nullptr || cm->peer == nullptr)
        return 0;
    pthread_mutex_lock(&cm->peer->lock);
    int waiting = cm->peer->length > 0 ? 1 : 0;
    pthread_mutex_unlock(&cm->peer->lock);
    return waiting;
}

void CMEM_set_release(CMEM_RECORD* cm, LONG release) {
    if (cm != nullptr)
        SO_set_release(cm->codec, release);
}

void CMEM_set_isclient(CMEM_RECORD* cm, int isclient) {
    if (cm != nullptr)
        SO_set_isclient(cm->codec, isclient);
}

int CMEM_set_converter(CMEM_RECORD* cm, int string_flag, ZES_CPGCNV* cpg, UConverter* ucnv) {
    if (cm == nullptr)
        return -1;
    return SO_set_converter(cm->codec, string_flag, cpg, ucnv);
}

SO_SOCKET* CMEM_codec(CMEM_RECORD* cm) {
    return cm == nullptr ? nullptr : cm->codec;
}
ZE_ERRLOG* CMEM_errlog(CMEM_RECORD* cm) {
    return cm == nullptr ? nullptr : cm->errlog;
}
LONG CMEM_get_release(CMEM_RECORD* cm) {
    return cm == nullptr ? 0 : cm->codec->peer_release;
}
int CMEM_get_isclient(CMEM_RECORD* cm) {
    return cm == nullptr ? 0 : cm->codec->isclient;
}
int CMEM_uses_codepage(CMEM_RECORD* cm) {
    return cm == nullptr ? 0 : SO_uses_codepage(cm->codec);
}

long CMEM_writen(CMEM_RECORD* cm, const void* bytes, size_t count) {
    if (count == 0)
        return 0;
    if (cm == nullptr || cm->peer == nullptr || count > static_cast<size_t>(INT32_MAX))
        return 0;
    CmemSlot* s = cm->own;
    pthread_mutex_lock(&s->lock);
    // A second posting waits until the first is consumed.
    while (s->length != 0 && !s->orphaned)
        pthread_cond_wait(&s->consumed, &s->lock);
    if (s->orphaned) {
        pthread_mutex_unlock(&s->lock);
        return 0;
    }
    s->ptr = static_cast<const unsigned char*>(bytes);
    s->length = static_cast<int32_t>(count);
    pthread_cond_signal(&s->posted);
    while (s->length != 0 && !s->orphaned)
        pthread_cond_wait(&s->consumed, &s->lock);
    bool whole = s->length == 0;
    // The bytes are the caller's: never leave them posted.
    s->ptr = nullptr;
    s->length = 0;
    pthread_mutex_unlock(&s->lock);
    return whole ? static_cast<long>(count) : 0;
}

long CMEM_readn(CMEM_RECORD* cm, void* dest, size_t count) {
    if (count == 0)
        return 0;
    if (cm == nullptr || cm->peer == nullptr)
        return 0;
    CmemSlot* p = cm->peer;
    unsigned char* out = static_cast<unsigned char*>(dest);
    size_t got = 0;
    pthread_mutex_lock(&p->lock);
    while (got < count) {
        while (p->length == 0 && !p->closed)
            pthread_cond_wait(&p->posted, &p->lock);
        if (p->length <= 0 || p->ptr == nullptr)
            break; // the peer ended
        size_t take = count - got;
        if (take > static_cast<size_t>(p->length))
            take = static_cast<size_t>(p->length);
        std::memcpy(out + got, p->ptr, take);
        p->ptr += take;
        p->length -= static_cast<int32_t>(take);
        got += take;
        // The last byte of a posting releases its writer.
        if (p->length == 0)
            pthread_cond_signal(&p->consumed);
    }
    pthread_mutex_unlock(&p->lock);
    return got == count ? static_cast<long>(count) : 0;
}

// ---- Typed values ----------------------------------------------------------

#define ZE_CMEM_PASS(name, sig, call)                                                              \
    int CMEM_##name sig {                                                                          \
        if (cm == nullptr)                                                                         \
            return -1;                                                                             \
        return SO_##name call;                                                                     \
    }

ZE_CMEM_PASS(write_long, (CMEM_RECORD * cm, LONG v), (cm->codec, v))
ZE_CMEM_PASS(read_long, (CMEM_RECORD * cm, LONG* v), (cm->codec, v))
ZE_CMEM_PASS(write_ulong, (CMEM_RECORD * cm, ULONG v), (cm->codec, v))
ZE_CMEM_PASS(read_ulong, (CMEM_RECORD * cm, ULONG* v), (cm->codec, v))
ZE_CMEM_PASS(write_short, (CMEM_RECORD * cm, SHORT v), (cm->codec, v))
ZE_CMEM_PASS(read_short, (CMEM_RECORD * cm, SHORT* v), (cm->codec, v))
ZE_CMEM_PASS(write_int64, (CMEM_RECORD * cm, ZE_INT64 v), (cm->codec, v))
ZE_CMEM_PASS(read_int64, (CMEM_RECORD * cm, ZE_INT64* v), (cm->codec, v))
ZE_CMEM_PASS(write_float, (CMEM_RECORD * cm, FLOAT v), (cm->codec, v))
ZE_CMEM_PASS(read_float, (CMEM_RECORD * cm, FLOAT* v), (cm->codec, v))
ZE_CMEM_PASS(write_lfloat, (CMEM_RECORD * cm, LFLOAT v), (cm->codec, v))
ZE_CMEM_PASS(read_lfloat, (CMEM_RECORD * cm, LFLOAT* v), (cm->codec, v))
ZE_CMEM_PASS(write_block, (CMEM_RECORD * cm, const void* b, LONG n), (cm->codec, b, n))
ZE_CMEM_PASS(read_block, (CMEM_RECORD * cm, void* b, LONG n), (cm->codec, b, n))
ZE_CMEM_PASS(write_string, (CMEM_RECORD * cm, const WCHAR* t), (cm->codec, t))
ZE_CMEM_PASS(read_string, (CMEM_RECORD * cm, WCHAR* t, size_t c), (cm->codec, t, c))
ZE_CMEM_PASS(write_dynamic_string, (CMEM_RECORD * cm, const WCHAR* t), (cm->codec, t))
ZE_CMEM_PASS(read_dynamic_string, (CMEM_RECORD * cm, WCHAR** t), (cm->codec, t))
ZE_CMEM_PASS(write_astring, (CMEM_RECORD * cm, const char* t), (cm->codec, t))
ZE_CMEM_PASS(read_astring, (CMEM_RECORD * cm, char* t, size_t c), (cm->codec, t, c))
ZE_CMEM_PASS(write_dynamic_astring, (CMEM_RECORD * cm, const char* t), (cm->codec, t))
ZE_CMEM_PASS(read_dynamic_astring, (CMEM_RECORD * cm, char** t), (cm->codec, t))
ZE_CMEM_PASS(write_short_array, (CMEM_RECORD * cm, SHORT n, const SHORT* v), (cm->codec, n, v))
ZE_CMEM_PASS(read_short_array, (CMEM_RECORD * cm, SHORT* n, SHORT* v, int c), (cm->codec, n, v, c))

#undef ZE_CMEM_PASS
