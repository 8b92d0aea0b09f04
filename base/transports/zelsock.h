// The socket transport of the message channel: one read buffer and one write
// buffer over a connected stream socket, and the byte forms of values.
//
// Numbers travel little-endian (the byte order of the engine's first
// platform, which the peers of every release share); records are written
// and read field by field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cpgcnv.h"
#include "zeltransport.h"
#include "zeltypes.h"

struct ZES_CHANNEL;

struct ZE_ERRLOG;
struct UConverter;
struct SO_SOCKET;

// The string pair's types (SO_ENCODE_FN, SO_DECODE_FN) are in zeltransport.h.

struct SO_SOCKET {
    int fd;
    unsigned char* rbuf_base;
    int rbuf_size;
    unsigned char* rbuf_next;
    unsigned char* rbuf_end;
    unsigned char* wbuf_base;
    int wbuf_size;
    unsigned char* wbuf_fill;
    ZE_ERRLOG* errlog;
    ZES_CPGCNV* cpg_converter; // not owned
    LONG peer_release;
    UConverter* ucnv_handle; // not owned (the channel's)
    char* cnv_buf;           // owned
    int cnv_buf_size;
    SO_ENCODE_FN encode_string_fn;
    SO_DECODE_FN decode_string_fn;
    // The decoder gives printable ASCII bytes as the same units (the SCSU
    // converter's, for every peer that takes no code page): such texts are
    // widened in place of the converter's call.
    int decode_ascii_as_is;
    int isclient;
    // Until a converter is chosen, texts go through a converter for the
    // client's character set (or the default one), opened on first use.
    char fallback_charset[128];
    UConverter* fallback_ucnv; // owned
    // The largest allocation one count from the peer may cause.
    size_t wire_limit;
    // Set by a failed transfer or a broken record: the transport then refuses
    // every operation.
    int broken;
    // When set, another transport moves the bytes (the in-process memory
    // transports): whole counts, nothing buffered here, no descriptor.
    ZES_CARRIER carrier;
    // Replies the owner asked for and left unread (a pipelined exchange):
    // once set, reader(owner) is called before the next read from the peer,
    // and is cleared first (it reads through this socket itself).
    int (*pending_reader)(void* owner);
    void* pending_owner;
    // When set (a server's socket), a read the read buffer serves leaves
    // what was gathered for writing: the answers to requests that came in
    // together then leave in one write. Unset, every read sends it first.
    int gather_answers;
    // Set for a local (Unix-domain) socket: a read that must wait for the
    // peer first waits until the socket is readable. A reader asleep on
    // such a socket is also woken each time the peer takes in what this
    // side wrote; a readiness wait is woken by input only.
    int wait_readable;
    // Counts the writes that sent bytes (a flush of the write buffer, a
    // write past it or through the carrier): bytes gathered since a count
    // was read are all still in the write buffer while it is the same.
    unsigned long sends;
};

SO_SOCKET* SO_create(int* socket, int write_size, int read_size, ZE_ERRLOG* log);

void SO_destroy(SO_SOCKET* so);
int SO_flush(SO_SOCKET* so);
long SO_writen(SO_SOCKET* so, const void* bytes, size_t count);
// Reads count bytes: from the read buffer, and from the socket only when
// the buffer holds fewer. What was gathered for writing is sent first, by
// a socket that gathers answers only when the read waits for the peer.
long SO_readn(SO_SOCKET* so, void* dest, size_t count);
// A socket that gathers its answers while the peer's requests are in the
// read buffer (on != 0), or sends what it gathered at every read (0).
void SO_set_gather_answers(SO_SOCKET* so, int on);
// 1 when the read buffer holds bytes of the peer's not read yet (no system
// call), else 0.
int SO_input_buffered(const SO_SOCKET* so);
long S_SO_smart_read(int fd, void* dest, size_t minimum, size_t maximum, ZE_ERRLOG* log);
// The same, waiting for the socket to be readable before each read when
// wait_readable is set.
long SO_smart_read_waiting(int fd, void* dest, size_t minimum, size_t maximum, ZE_ERRLOG* log,
                           int wait_readable);
int SO_data_waiting(int* socket);
int SO_set_converter(SO_SOCKET* so, int isclient, ZES_CPGCNV* cpg, UConverter* ucnv);
void SO_set_release(SO_SOCKET* so, LONG release);
void SO_set_isclient(SO_SOCKET* so, int isclient);
void SO_set_fallback_charset(SO_SOCKET* so, const char* charset);
int S_resize_cnv_buffer(SO_SOCKET* so, int size);
// 1 when the string forms of the older releases apply (the code-page pair on
// a client whose server is older than 92007).
int SO_uses_codepage(const SO_SOCKET* so);

// Text conversion through the selected pair (or the fallback converter).
int SO_encode(SO_SOCKET* so, char* out, int capacity, const WCHAR* src, int* length);
int SO_decode(SO_SOCKET* so, WCHAR* out, int capacity, const char* src, int* length);
// Encodes src into the conversion buffer, growing it as needed; *length gets
// the byte count with the terminator.
int SO_encode_to_buffer(SO_SOCKET* so, const WCHAR* src, int* length);

// Scalars and values (0, -1, -999, -393, -394).
int SO_write_long(SO_SOCKET* so, LONG v);
int SO_read_long(SO_SOCKET* so, LONG* v);
int SO_write_ulong(SO_SOCKET* so, ULONG v);
int SO_read_ulong(SO_SOCKET* so, ULONG* v);
int SO_write_short(SO_SOCKET* so, SHORT v);
int SO_read_short(SO_SOCKET* so, SHORT* v);
int SO_write_int64(SO_SOCKET* so, ZE_INT64 v);
int SO_read_int64(SO_SOCKET* so, ZE_INT64* v);
int SO_write_uint64(SO_SOCKET* so, uint64_t v);
int SO_read_uint64(SO_SOCKET* so, uint64_t* v);
int SO_write_float(SO_SOCKET* so, FLOAT v);
int SO_read_float(SO_SOCKET* so, FLOAT* v);
int SO_write_lfloat(SO_SOCKET* so, LFLOAT v);
int SO_read_lfloat(SO_SOCKET* so, LFLOAT* v);
int SO_write_block(SO_SOCKET* so, const void* bytes, LONG length);
int SO_read_block(SO_SOCKET* so, void* bytes, LONG length);
// Reads and drops n bytes.
int SO_skip(SO_SOCKET* so, size_t n);
int SO_write_string(SO_SOCKET* so, const WCHAR* text);
int SO_read_string(SO_SOCKET* so, WCHAR* text, size_t capacity);
int SO_write_dynamic_string(SO_SOCKET* so, const WCHAR* text);
int SO_read_dynamic_string(SO_SOCKET* so, WCHAR** text);
int SO_write_astring(SO_SOCKET* so, const char* text);
int SO_read_astring(SO_SOCKET* so, char* text, size_t capacity);
int SO_write_dynamic_astring(SO_SOCKET* so, const char* text);
int SO_read_dynamic_astring(SO_SOCKET* so, char** text);
// The same string's text when its count n was read already (with what came
// before it): n is checked as SO_read_dynamic_astring checks it.
int SO_read_dynamic_astring_counted(SO_SOCKET* so, LONG n, char** text);
int SO_write_short_array(SO_SOCKET* so, SHORT count, const SHORT* values);
int SO_read_short_array(SO_SOCKET* so, SHORT* count, SHORT* values, int capacity);

// Little-endian field helpers of the wire records. Where the machine keeps
// values low byte first a field is the value's bytes, stored or loaded in
// one move; elsewhere byte by byte.
constexpr bool kZwHostOrder = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
inline void zwPutU16(unsigned char* p, uint16_t v) {
    if (kZwHostOrder) {
        std::memcpy(p, &v, 2);
        return;
    }
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
inline void zwPutU32(unsigned char* p, uint32_t v) {
    if (kZwHostOrder) {
        std::memcpy(p, &v, 4);
        return;
    }
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void zwPutU64(unsigned char* p, uint64_t v) {
    if (kZwHostOrder) {
        std::memcpy(p, &v, 8);
        return;
    }
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline uint16_t zwGetU16(const unsigned char* p) {
    if (kZwHostOrder) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t zwGetU32(const unsigned char* p) {
    if (kZwHostOrder) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}
inline uint64_t zwGetU64(const unsigned char* p) {
    if (kZwHostOrder) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    }
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}
inline void zwPutF64(unsigned char* p, double d) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    zwPutU64(p, v);
}
inline double zwGetF64(const unsigned char* p) {
    uint64_t v = zwGetU64(p);
    double d;
    std::memcpy(&d, &v, 8);
    return d;
}
inline void zwPutF32(unsigned char* p, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    zwPutU32(p, v);
}
inline float zwGetF32(const unsigned char* p) {
    uint32_t v = zwGetU32(p);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}
// A UTF-16 field of units code units (2 bytes each), zero-padded.
inline void zwPutW(unsigned char* p, const WCHAR* s, int units) {
    int i = 0;
    for (; s != nullptr && i < units && s[i] != 0; ++i)
        zwPutU16(p + 2 * i, s[i]);
    if (i < units)
        std::memset(p + 2 * i, 0, 2 * static_cast<size_t>(units - i));
}
// Reads a UTF-16 field; the last unit is always the terminator.
inline void zwGetW(const unsigned char* p, WCHAR* s, int units) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The field's byte order is the host's: the units as they are.
    std::memcpy(s, p, 2 * static_cast<size_t>(units));
#else
    for (int i = 0; i < units; ++i)
        s[i] = static_cast<WCHAR>(zwGetU16(p + 2 * i));
#endif
    s[units - 1] = 0;
}
