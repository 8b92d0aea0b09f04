// The interface of the transports of the message channel: the kinds of
// transport a channel may stand on, the table of operations every kind
// offers, the byte carrier that moves whole counts of bytes for the
// in-process transports, the exact reads and writes of a descriptor, and the
// start-up link of direct connect.
//
// A transport knows nothing of the channel above it, and the channel knows
// the transports only through this header: it opens the transport of its
// kind (ZES_transport_open) and hands every value to the operations of its
// table. The socket, memory and shared-memory kinds carry the socket's byte
// forms of values (zelsock.h); the XDR kind carries XDR records
// (xdr_chanl.h).
#pragma once

#include <rpc/xdr.h>

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "zeltypes.h"
#include "zelwire.h"

enum {
    CH_KIND_SOCKET = 0,
    CH_KIND_XDR = 1,
    CH_KIND_MEMORY = 2,
    CH_KIND_SHARED_MEMORY = 3,
};

// The default largest single allocation a peer's count may ask for.
enum { CH_DEFAULT_WIRE_LIMIT = 64 * 1024 * 1024 };

// A byte carrier: moves whole counts of bytes between two ends. write
// answers count, or -1; read answers count, 0 at the end, or -1.
struct ZES_CARRIER {
    void* pipe;
    long (*write)(void* pipe, const void* bytes, size_t count);
    long (*read)(void* pipe, void* dest, size_t count);
};

struct ZE_ERRLOG;
struct UConverter;
struct SO_SOCKET;
struct _SHM_Record;
struct ZES_CPGCNV;

// UTF-16 text to bytes (capacity in bytes; length out: bytes written with the
// terminating zero byte, or needed on -393) and back (capacity in units;
// length in: the received byte count with its terminator; out: units with
// the terminator).
typedef int (*SO_ENCODE_FN)(SO_SOCKET* so, char* out, int capacity, const WCHAR* src, int* length);
typedef int (*SO_DECODE_FN)(SO_SOCKET* so, WCHAR* out, int capacity, const char* src, int* length);

// The forms a value may travel in, chosen by the channel from the peer's
// release and protocol: the current one, the older one, the 3.0 one.
enum { ZES_FORM_CURRENT = 0, ZES_FORM_OLDER = 1, ZES_FORM_30 = 2 };

// The operations of one kind of transport. self is the transport the kind
// opened. Operations answer as the channel's typed operations do (0, -1,
// -999, -393, -394); a null entry is an operation the kind does not carry
// (the channel answers -1).
struct ZES_TRANSPORT_OPS {
    // 1 when the channel writes the values of this kind to its intercept log.
    int logged;
    void (*destroy)(void* self);
    int (*flush)(void* self);
    // 1 when the peer sent something not read yet, 0 when not, -1 on error.
    int (*data_waiting)(void* self);
    void (*set_release)(void* self, LONG release);
    void (*set_isclient)(void* self, int client);
    void (*set_fallback_charset)(void* self, const char* charset);
    int (*set_converter)(void* self, int client, ZES_CPGCNV* cpg, UConverter* ucnv);
    void (*set_wire_limit)(void* self, size_t bytes);
    size_t (*get_wire_limit)(void* self);
    int (*is_broken)(void* self);
    // The socket codec, or the XDR stream, of the transport (null when the
    // kind has none).
    SO_SOCKET* (*socket)(void* self);
    XDR* (*xdr)(void* self);
    // Links two transports of the memory kind (0), or gives a shared-memory
    // transport its record (the negated result of attaching process pid).
    int (*link)(void* self, void* other);
    int (*attach)(void** self, _SHM_Record* record, int pid);
    // Text conversion as the transport converts texts, and its string pair.
    int (*encode_text)(void* self, char* out, int capacity, const WCHAR* src, int* length);
    int (*decode_text)(void* self, WCHAR* out, int capacity, const char* src, int* length);
    int (*string_pair)(void* self, SO_ENCODE_FN* encode, SO_DECODE_FN* decode);

    int (*read_long)(void* self, LONG* value);
    int (*write_long)(void* self, LONG value);
    int (*read_ulong)(void* self, ULONG* value);
    int (*write_ulong)(void* self, ULONG value);
    int (*read_short)(void* self, SHORT* value);
    int (*write_short)(void* self, SHORT value);
    int (*read_int64)(void* self, ZE_INT64* value);
    int (*write_int64)(void* self, ZE_INT64 value);
    int (*read_float)(void* self, FLOAT* value);
    int (*write_float)(void* self, FLOAT value);
    int (*read_lfloat)(void* self, LFLOAT* value);
    int (*write_lfloat)(void* self, LFLOAT value);
    int (*read_envp)(void* self, ZE_ENVELOPE* envelope);
    int (*write_envp)(void* self, const ZE_ENVELOPE* envelope);
    int (*read_fid_array)(void* self, LONG* ids, LONG count);
    int (*write_fid_array)(void* self, const LONG* ids, LONG count);
    int (*read_lfloat_array)(void* self, LFLOAT* values, LONG count);
    int (*write_lfloat_array)(void* self, const LFLOAT* values, LONG count);
    int (*read_short_array)(void* self, SHORT* count, SHORT* values, int capacity);
    int (*write_short_array)(void* self, SHORT count, const SHORT* values);
    int (*read_block)(void* self, void* bytes, LONG length);
    int (*write_block)(void* self, const void* bytes, LONG length);
    int (*read_date)(void* self, struct tm* date);
    int (*write_date)(void* self, const struct tm* date);
    int (*read_uuid)(void* self, WCHAR* uuid);
    int (*write_uuid)(void* self, const WCHAR* uuid);
    int (*read_blob_seg)(void* self, void* data, LONG capacity, LONG* length, LONG* last);
    int (*write_blob_seg)(void* self, const void* data, LONG length, LONG last);
    int (*read_blob_end)(void* self, LONG* total, LONG* flush);
    int (*write_blob_end)(void* self, LONG total, LONG flush);
    // Texts; form: ZES_FORM_CURRENT or ZES_FORM_OLDER.
    int (*read_string)(void* self, WCHAR* text, size_t capacity, int form);
    int (*write_string)(void* self, const WCHAR* text, int form);
    int (*read_dynamic_string)(void* self, WCHAR** text, int form);
    int (*write_dynamic_string)(void* self, const WCHAR* text, int form);
    // The older national-character form.
    int (*read_older_nstring)(void* self, WCHAR* text, size_t capacity);
    int (*write_older_nstring)(void* self, const WCHAR* text);
    int (*read_astring)(void* self, char* text, size_t capacity);
    int (*write_astring)(void* self, const char* text);
    int (*read_dynamic_astring)(void* self, char** text);
    int (*write_dynamic_astring)(void* self, const char* text);
    // Records; form: one of ZES_FORM_*.
    int (*read_release)(void* self, ZE_RELEASEW* release, int form);
    int (*write_release)(void* self, const ZE_RELEASEW* release, int form);
    int (*read_construct)(void* self, ZE_SQL_CONSTRUCTW* construct, int form);
    int (*write_construct)(void* self, const ZE_SQL_CONSTRUCTW* construct, int form);
    int (*read_column_def)(void* self, SHORT* count, ZE_COLUMN_DEFW** defs, int form);
    int (*write_column_def)(void* self, SHORT count, const ZE_COLUMN_DEFW* defs, int form);
    int (*read_input_desc)(void* self, SHORT* count, ZE_INPUT_DESC** descs);
    int (*write_input_desc)(void* self, SHORT count, const ZE_INPUT_DESC* descs);
    int (*read_keyset_params)(void* self, ZE_KEYSET_PARAMS** keyset);
    int (*write_keyset_params)(void* self, const ZE_KEYSET_PARAMS* keyset);
};

// One transport: its kind's operations and itself.
struct ZES_TRANSPORT {
    const ZES_TRANSPORT_OPS* ops;
    void* self;
};

// Opens the transport of kind over *socket (the variable must live as long
// as the transport; the memory kinds take none): 0, or -1 when it cannot be
// made. A shared-memory transport opens without a record (self stays null)
// until its record is attached.
int ZES_transport_open(ZES_TRANSPORT* transport, int kind, int three_oh, int* socket,
                       ZE_ERRLOG* log);

// Exactly n bytes on a descriptor (interrupted calls resumed); the number of
// bytes transferred, or -1 on an error.
long CH_readn(int fd, void* buf, size_t n);
long CH_writen(int fd, const void* buf, size_t n);

// ---- The start-up link of direct connect --------------------------------------
// Longs are 4 raw bytes in host order; strings a 4-byte byte count
// (terminator included; 0 and no bytes for an empty text) and the bytes;
// nstrings a 4-byte count of UTF-16 units (terminator included, 0 for an
// empty text) and the units.
int LO_write_long(int fd, LONG value);
int LO_read_long(int fd, LONG* value);
int LO_write_short(int fd, SHORT value);
int LO_read_short(int fd, SHORT* value);
int LO_write_string(int fd, const char* text);
// Reads into text of capacity bytes; a longer text fails (-1).
int LO_read_string(int fd, char* text, size_t capacity);
int LO_write_nstring(int fd, const WCHAR* text);
int LO_read_nstring(int fd, WCHAR* text, size_t capacity);
// Nothing to do on the server side: 0.
int LO_open_server();
// Opens the read FIFO first, then the write FIFO: 0, or -1 with nothing open.
int LO_open_client(const char* write_path, const char* read_path, int* write_fd, int* read_fd);
// 1 when fd is readable within seconds, else 0; an interrupted wait resumes
// while process pid lives.
int LO_wait_for_client(int fd, int seconds, int pid);
// Reads whatever is waiting, then closes.
void LO_disconnect(int fd);
// The result of close (-1 for no descriptor).
int LO_close(int fd);

// ---- The socket codec seen from the channel (sock_io.cpp) ------------------------

// Marks the transport broken and answers -1.
int SO_fail(SO_SOCKET* so);
// Pipelined exchanges: reader(owner) is called once before the next read
// from the peer (see SO_SOCKET). 0, or -1 for a null codec or one whose
// bytes another transport carries (its writer waits for the reader).
int SO_set_pending_reader(SO_SOCKET* so, int (*reader)(void* owner), void* owner);
// A place in what the socket has gathered to write, for a socket that
// gathers (a write buffer, no carrier) and converts texts by the current
// protocol's converter: 0 with the place, the count of its sends and its
// converter's identity (two words); -1 for any other.
int SO_write_mark(const SO_SOCKET* so, size_t* offset, unsigned long* sends, uintptr_t form[2]);
// The bytes gathered since the place while none of them has gone out:
// their count and *bytes (valid until the next write), else -1.
long SO_written_since(const SO_SOCKET* so, size_t offset, unsigned long sends,
                      const unsigned char** bytes);
