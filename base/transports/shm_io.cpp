// The shared-memory transport: no segment is ever attached, so its locks
// fail and every byte mover answers 0.
#include <cstdlib>
#include <cstring>

#include "zelalloc.h"
#include "zelerror.h"
#include "zelshm.h"
#include "zelsock.h"

// shmInit zeroes the record, so segment, length_word and data start as 0 and null. The typed calls
// below do not touch these fields: they go to the codec, whose carrier points back to this record,
// and from there to SHM_writen and SHM_readn.
struct _SHM_Record {
    int32_t segment;      // 0: no segment is attached
    int32_t* length_word; // bytes posted and not read (never attached)
    unsigned char* data;  // the shared data area (never attached)
    ZE_ERRLOG* errlog;
    int32_t read_offset;
    SO_SOCKET* codec; // owned: converters, release, side, conversion buffer
};

namespace {

// The largest piece one lock moves.
const size_t kShmChunk = 100000;

// Gives SHM_writen the signature of a carrier. The codec compares the answer with the count it
// asked for, so anything shorter marks the codec broken.
long shmPipeWrite(void* pipe, const void* bytes, size_t count) {
    return SHM_writen(static_cast<SHM_RECORD*>(pipe), bytes, count);
}
long shmPipeRead(void* pipe, void* dest, size_t count) {
    return SHM_readn(static_cast<SHM_RECORD*>(pipe), dest, count);
}

// Builds the record with its codec and stores it in *out, yet answers -1. The caller therefore
// owns a record after that -1 and must give it to SHM_destroy. When memory runs out, *out stays
// null and there is nothing to destroy.
int shmInit(SHM_RECORD** out, ZE_ERRLOG* log) {
    if (out == nullptr)
        return -1;
    *out = nullptr;
    SHM_RECORD* shm = static_cast<SHM_RECORD*>(ZES_calloc(1, sizeof(SHM_RECORD)));
    if (shm == nullptr)
        return ZE_OUT_OF_CLMEM;
    // SO_create copies the descriptor out of the variable, so a local will do. With -1 for the
    // descriptor and sizes of 0 the codec has neither a socket nor buffers, and each value goes
    // straight to the carrier.
    int none = -1;
    shm->codec = SO_create(&none, 0, 0, log);
    if (shm->codec == nullptr) {
        ZES_free(shm);
        return ZE_OUT_OF_CLMEM;
    }
    // Must be set before any value moves: SO_writen and SO_readn look at the carrier first, and
    // without one they would turn to descriptor -1.
    shm->codec->carrier.pipe = shm;
    shm->codec->carrier.write = shmPipeWrite;
    shm->codec->carrier.read = shmPipeRead;
    shm->errlog = log;
    *out = shm;
    // No shared segment exists in this build: the set-up fails.
    return -1;
}

} // namespace

int SHM_client_init(SHM_RECORD** out) {
    return shmInit(out, nullptr);
}

int SHM_server_init(SHM_RECORD** out, const char*, ZE_ERRLOG* log) {
    return shmInit(out, log);
}

int SHM_alloc_process_handle(SHM_RECORD*, int) {
    return 0;
}

// The codec goes first, because its carrier still points to the record. The flush inside
// SO_destroy finds nothing gathered, as this codec has no write buffer.
void SHM_destroy(SHM_RECORD* shm) {
    if (shm == nullptr)
        return;
    SO_destroy(shm->codec);
    ZES_free(shm);
}

int SHM_flush(SHM_RECORD*) {
    return 0;
}

int SHM_data_waiting(SHM_RECORD* shm) {
    if (shm == nullptr || shm->length_word == nullptr)
        return 0;
    return *shm->length_word > 0 ? 1 : 0;
}

// Only stores the release in the codec. The pair of text functions is chosen in SHM_set_converter,
// so the release must be set before that call to count.
void SHM_set_release(SHM_RECORD* shm, LONG release) {
    if (shm != nullptr)
        SO_set_release(shm->codec, release);
}

void SHM_set_isclient(SHM_RECORD* shm, int isclient) {
    if (shm != nullptr)
        SO_set_isclient(shm->codec, isclient);
}

int SHM_set_converter(SHM_RECORD* shm, int string_flag, ZES_CPGCNV* cpg, UConverter* ucnv) {
    if (shm == nullptr)
        return -1;
    return SO_set_converter(shm->codec, string_flag, cpg, ucnv);
}

ZE_ERRLOG* SHM_errlog(SHM_RECORD* shm) {
    return shm == nullptr ? nullptr : shm->errlog;
}

// The codec still belongs to the record and goes away with it in SHM_destroy.
SO_SOCKET* SHM_codec(SHM_RECORD* shm) {
    return shm == nullptr ? nullptr : shm->codec;
}

// This failure ends the loop of SHM_writen on its first turn, as the one of SHM_get_read_lock does
// for SHM_readn, before either looks at the data area.
int SHM_get_write_lock(SHM_RECORD*) {
    return -1;
}
int SHM_release_write_lock(SHM_RECORD*) {
    return -1;
}
int SHM_get_read_lock(SHM_RECORD*) {
    return -1;
}
int SHM_release_read_lock(SHM_RECORD*) {
    return -1;
}

// Works in pieces of at most kShmChunk bytes, 250000 bytes being split into 100000, 100000 and
// 50000, and answers how many bytes moved. With the lock refused, left keeps its first value and
// the answer is 0. For a count of 0 that answer equals the count, so the codec takes an empty
// write as done.
long SHM_writen(SHM_RECORD* shm, const void* bytes, size_t count) {
    if (shm == nullptr)
        return 0;
    const unsigned char* src = static_cast<const unsigned char*>(bytes);
    size_t left = count;
    while (left > 0) {
        size_t chunk = left < kShmChunk ? left : kShmChunk;
        if (SHM_get_write_lock(shm) != 0)
            break;
        if (shm->data == nullptr || shm->length_word == nullptr) {
            // The lock is held at this point and must be given back before leaving the loop.
            SHM_release_write_lock(shm);
            break;
        }
        std::memcpy(shm->data, src, chunk);
        *shm->length_word = static_cast<int32_t>(chunk);
        if (SHM_release_write_lock(shm) != 0)
            break;
        src += chunk;
        left -= chunk;
    }
    return static_cast<long>(count - left);
}

long SHM_readn(SHM_RECORD* shm, void* dest, size_t count) {
    if (shm == nullptr)
        return 0;
    unsigned char* out = static_cast<unsigned char*>(dest);
    size_t left = count;
    while (left > 0) {
        if (SHM_get_read_lock(shm) != 0)
            break;
        if (shm->data == nullptr || shm->length_word == nullptr) {
            SHM_release_read_lock(shm);
            break;
        }
        size_t chunk = left < kShmChunk ? left : kShmChunk;
        size_t have = *shm->length_word > 0 ? static_cast<size_t>(*shm->length_word) : 0;
        // Takes no more than what is posted. With 10 bytes posted and 4 wanted, 4 are copied, the
        // length word falls to 6 and read_offset moves to 4, where the next read goes on. Once the
        // length word reaches 0 the offset returns to the start of the area.
        size_t take = have >= chunk ? chunk : have;
        std::memcpy(out, shm->data + shm->read_offset, take);
        *shm->length_word -= static_cast<int32_t>(take);
        shm->read_offset += static_cast<int32_t>(take);
        if (*shm->length_word == 0)
            shm->read_offset = 0;
        out += take;
        left -= take;
        if (SHM_release_read_lock(shm) != 0)
            break;
    }
    return static_cast<long>(count - left);
}

// The value goes through the codec and comes back through shmPipeWrite to SHM_writen. The first
// short answer marks the codec broken, after which the codec refuses further values without
// calling the carrier.
int SHM_write_long(SHM_RECORD* shm, LONG v) {
    return shm == nullptr ? -1 : SO_write_long(shm->codec, v);
}
int SHM_read_long(SHM_RECORD* shm, LONG* v) {
    return shm == nullptr ? -1 : SO_read_long(shm->codec, v);
}
int SHM_write_string(SHM_RECORD* shm, const WCHAR* text) {
    return shm == nullptr ? -1 : SO_write_string(shm->codec, text);
}
int SHM_read_string(SHM_RECORD* shm, WCHAR* text, size_t capacity) {
    return shm == nullptr ? -1 : SO_read_string(shm->codec, text, capacity);
}
int SHM_write_block(SHM_RECORD* shm, const void* bytes, LONG length) {
    return shm == nullptr ? -1 : SO_write_block(shm->codec, bytes, length);
}
int SHM_read_block(SHM_RECORD* shm, void* bytes, LONG length) {
    return shm == nullptr ? -1 : SO_read_block(shm->codec, bytes, length);
}

// Packs the three numbers at offsets 0, 8 and 16 and hands them over in one piece, so the carrier
// is called once for the whole point.
int SHM_write_pt3d(SHM_RECORD* shm, const LFLOAT* xyz) {
    if (shm == nullptr || xyz == nullptr)
        return -1;
    unsigned char b[24];
    for (int i = 0; i < 3; ++i)
        zwPutF64(b + 8 * i, xyz[i]);
    return SO_writen(shm->codec, b, sizeof b) == static_cast<long>(sizeof b) ? 0 : -1;
}

// xyz is changed only after all 24 bytes have arrived, so a failed read leaves the caller's point
// as it was.
int SHM_read_pt3d(SHM_RECORD* shm, LFLOAT* xyz) {
    if (shm == nullptr || xyz == nullptr)
        return -1;
    unsigned char b[24];
    if (SO_readn(shm->codec, b, sizeof b) != static_cast<long>(sizeof b))
        return -1;
    for (int i = 0; i < 3; ++i)
        xyz[i] = zwGetF64(b + 8 * i);
    return 0;
}
