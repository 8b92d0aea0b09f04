// The XDR transport of the message channel (channel kind 1) and the XDR
// value coders under it.
//
// XDRMEM_*: one typed value in or out of any XDR stream, turning the
// stream's direction first when needed (0, or -1 when the value fails).
// XDRBUF_*: a buffered XDR stream over a memory buffer whose bytes move
// through the owner's read and write callbacks (typed coders answer 1 or 0).
// XDR_*: the channel over a connected stream socket in record-marking form:
// every value is a record of its own (4-byte header: last-fragment bit and
// length), a request leaves in as few writes as the send buffer allows, and
// a reader drops what it did not decode of a record. Operations answer 0;
// -1 a failed transfer or a record that does not hold its value (the channel
// is then unusable: every later operation fails too); -999 an exhausted
// heap; -393/-394 a text that does not fit or cannot be converted.
//
// Every count and length read from the peer is checked against the
// caller's room and the channel's wire limit before anything is allocated.
#pragma once

#include <rpc/xdr.h>

#include <cstddef>
#include <ctime>

#include "cpgcnv.h"
#include "zelrecdefs.h"
#include "zelshape.h"
#include "zeltypes.h"
#include "zelwire.h"

struct ZES_CHANNEL;
struct _ZE_LayerRecord;

// ---- Single values on any XDR stream --------------------------------------------

int XDRMEM_read_long(XDR* xdrs, LONG* value);
int XDRMEM_write_long(XDR* xdrs, LONG value);
int XDRMEM_read_ulong(XDR* xdrs, ULONG* value);
int XDRMEM_write_ulong(XDR* xdrs, ULONG value);
int XDRMEM_read_int64(XDR* xdrs, ZE_INT64* value);
int XDRMEM_write_int64(XDR* xdrs, ZE_INT64 value);
int XDRMEM_read_uint64(XDR* xdrs, uint64_t* value);
int XDRMEM_write_uint64(XDR* xdrs, uint64_t value);
int XDRMEM_read_float(XDR* xdrs, FLOAT* value);
int XDRMEM_write_float(XDR* xdrs, FLOAT value);
int XDRMEM_read_lfloat(XDR* xdrs, LFLOAT* value);
int XDRMEM_write_lfloat(XDR* xdrs, LFLOAT value);
int XDRMEM_read_short(XDR* xdrs, SHORT* value);
int XDRMEM_write_short(XDR* xdrs, SHORT value);
// An XDR string of at most 4096 bytes; the reader's buffer holds 4097.
enum { XDRMEM_ASTRING_MAX = 4096 };
int XDRMEM_read_astring(XDR* xdrs, char* text);
int XDRMEM_write_astring(XDR* xdrs, const char* text);
// count UTF-16 units as XDR shorts, no count on the wire.
int XDRMEM_read_string(XDR* xdrs, int count, WCHAR* text);
int XDRMEM_write_string(XDR* xdrs, int count, const WCHAR* text);
int XDRMEM_read_date(XDR* xdrs, struct tm* date);
int XDRMEM_write_date(XDR* xdrs, const struct tm* date);
// 38 characters and 2 padding bytes; the reader's buffer holds 39.
int XDRMEM_read_uuid(XDR* xdrs, char* uuid);
int XDRMEM_write_uuid(XDR* xdrs, const char* uuid);
// n raw bytes and zero padding to a multiple of 4, no length.
int XDRMEM_read_block(XDR* xdrs, void* data, LONG n);
int XDRMEM_write_block(XDR* xdrs, const void* data, LONG n);

// ---- Buffered XDR streams -----------------------------------------------------------

typedef int (*XDRBUF_READ_FN)(void* context, char* buffer, int length);
typedef int (*XDRBUF_WRITE_FN)(void* context, const char* data, int length);

struct XDRBUF {
    int size;
    char* buffer;
    XDR mem;
    u_int begin;
    u_int end;
    u_int consumed;
    u_int fill;
    u_int threshold;
    void* work;
    size_t work_size;
    char* scratch;
    int scratch_size;
    void* context;
    XDRBUF_READ_FN read_fn;
    XDRBUF_WRITE_FN write_fn;
};

// op: 0 encode, 1 decode. 0, -65, -66, -13.
int XDRBUF_create(XDRBUF** out, int size, int op, void* context, XDRBUF_READ_FN read_fn,
                  XDRBUF_WRITE_FN write_fn, int work_size);
int XDRBUF_destroy(XDRBUF* stream);
int XDRBUF_send_end_of_file(XDRBUF* stream);
int XDRBUF_flush(XDRBUF* stream);
int XDRBUF_load(XDRBUF* stream, int needed);
void XDRBUF_trash(XDRBUF* stream);
int XDRBUF_get_operation_code(XDRBUF* stream, int* op);
int XDRBUF_is_encode(XDRBUF* stream);
int XDRBUF_is_decode(XDRBUF* stream);
int XDRBUF_long(XDRBUF* stream, LONG* value);
int XDRBUF_u_long(XDRBUF* stream, ULONG* value);
int XDRBUF_int(XDRBUF* stream, int* value);
int XDRBUF_u_int(XDRBUF* stream, unsigned int* value);
int XDRBUF_short(XDRBUF* stream, SHORT* value);
int XDRBUF_bool(XDRBUF* stream, int* value);
int XDRBUF_float(XDRBUF* stream, FLOAT* value);
int XDRBUF_double(XDRBUF* stream, LFLOAT* value);
int XDRBUF_int64(XDRBUF* stream, ZE_INT64* value);
// *text holds capacity + 1 bytes.
int XDRBUF_string(XDRBUF* stream, char** text, int capacity);
// Decoding stores the padding too: data holds length rounded up to 4.
int XDRBUF_opaque(XDRBUF* stream, char* data, int length);
void* XDRBUF_mem_alloc(int length);
void* XDRBUF_mem_realloc(void* block, int length);

// ---- The channel ----------------------------------------------------------------------

typedef int (*XDR_COMPRESS_FN)(UConverter* cnv, char* out, int capacity, const WCHAR* src,
                               int src_length, int* out_length);
typedef int (*XDR_DECOMPRESS_FN)(UConverter* cnv, WCHAR* out, int capacity, const char* src,
                                 int src_length, int* out_length);

// A channel over *socket (the variable must live as long as the channel):
// null when memory runs out.
XDR* XDR_create(int* socket, int send_size, int receive_size);
void XDR_destroy(XDR* xdrs, int flush);
int XDR_flush(XDR* xdrs);
void XDR_flush_xdrin(XDR* xdrs);
int XDR_data_waiting(XDR* xdrs);
LONG XDR_set_release(XDR* xdrs, LONG release);
LONG XDR_get_release(XDR* xdrs);
int XDR_set_isclient(XDR* xdrs, int client);
int XDR_get_isclient(XDR* xdrs);
void XDR_set_read_mode(XDR* xdrs);
void XDR_set_write_mode(XDR* xdrs);
int XDR_set_converter(XDR* xdrs, int client, ZES_CPGCNV* cpg, UConverter* cnv,
                      XDR_COMPRESS_FN compress, XDR_DECOMPRESS_FN decompress);
// The largest allocation one count from the peer may cause.
void XDR_set_wire_limit(XDR* xdrs, size_t bytes);
size_t XDR_get_wire_limit(XDR* xdrs);
// 1 once a transfer failed or a record broke.
int XDR_is_broken(XDR* xdrs);
// The 3.0 protocol's forms (construct, column definitions, layers).
void XDR_set_zel30(XDR* xdrs, int zel30);
int XDR_readn(void* socket, void* buffer, int length);
int XDR_writen(void* socket, void* data, int length);

int XDR_wstring_to_astring(XDR* xdrs, char* out, int capacity, const WCHAR* src, int* count);
int XDR_wstring_from_astring(XDR* xdrs, WCHAR* out, int capacity, const char* src, int* count);
int XDR_compress_wstring(XDR* xdrs, char* out, int capacity, const WCHAR* src, int* count);
int XDR_decompress_wstring(XDR* xdrs, WCHAR* out, int capacity, const char* src, int* count);

// Texts. Fixed readers fill capacity units (a longer text fails, -393).
int XDR_read_string(XDR* xdrs, WCHAR* text, size_t capacity);
int XDR_write_string(XDR* xdrs, const WCHAR* text);
int XDR_read_string_91(XDR* xdrs, WCHAR* text, size_t capacity);
int XDR_write_string_91(XDR* xdrs, const WCHAR* text);
int XDR_read_dynamic_string(XDR* xdrs, WCHAR** text);
int XDR_write_dynamic_string(XDR* xdrs, const WCHAR* text);
int XDR_read_dynamic_string_91(XDR* xdrs, WCHAR** text);
int XDR_write_dynamic_string_91(XDR* xdrs, const WCHAR* text);
int XDR_read_astring(XDR* xdrs, char* text, size_t capacity);
int XDR_write_astring(XDR* xdrs, const char* text);
int XDR_read_dynamic_astring(XDR* xdrs, char** text);
int XDR_write_dynamic_astring(XDR* xdrs, const char* text);

// Large objects in segments of one record. The reader's buffer holds
// capacity bytes (a larger segment fails).
int XDR_write_blob_seg(XDR* xdrs, const void* data, LONG* size, LONG* flag);
int XDR_read_blob_seg(XDR* xdrs, void* buffer, LONG capacity, LONG* size, LONG* flag);
int XDR_write_blob_end(XDR* xdrs, LONG total, LONG flush);
int XDR_read_blob_end(XDR* xdrs, LONG total, LONG skip);

// ---- Typed operations -------------------------------------------------------------------

int XDR_read_long(XDR* xdrs, LONG* value);
int XDR_write_long(XDR* xdrs, LONG value);
int XDR_read_ulong(XDR* xdrs, ULONG* value);
int XDR_write_ulong(XDR* xdrs, ULONG value);
int XDR_read_int64(XDR* xdrs, ZE_INT64* value);
int XDR_write_int64(XDR* xdrs, ZE_INT64 value);
int XDR_read_uint64(XDR* xdrs, uint64_t* value);
int XDR_write_uint64(XDR* xdrs, uint64_t value);
int XDR_read_float(XDR* xdrs, FLOAT* value);
int XDR_write_float(XDR* xdrs, FLOAT value);
int XDR_read_lfloat(XDR* xdrs, LFLOAT* value);
int XDR_write_lfloat(XDR* xdrs, LFLOAT value);
int XDR_read_short(XDR* xdrs, SHORT* value);
int XDR_write_short(XDR* xdrs, SHORT value);
int XDR_read_date(XDR* xdrs, struct tm* date);
int XDR_write_date(XDR* xdrs, const struct tm* date);
int XDR_read_uuid(XDR* xdrs, WCHAR* uuid);
int XDR_write_uuid(XDR* xdrs, const WCHAR* uuid);
int XDR_read_block(XDR* xdrs, void* data, LONG n);
int XDR_write_block(XDR* xdrs, const void* data, LONG n);
int XDR_read_short_array(XDR* xdrs, SHORT* count, SHORT* values, int capacity);
int XDR_write_short_array(XDR* xdrs, SHORT count, const SHORT* values);
int XDR_read_lfloat_array(XDR* xdrs, LFLOAT* values, LONG count);
int XDR_write_lfloat_array(XDR* xdrs, const LFLOAT* values, LONG count);
int XDR_read_fid_array(XDR* xdrs, LONG* ids, LONG count);
int XDR_write_fid_array(XDR* xdrs, const LONG* ids, LONG count);
int XDR_read_fid_array_83(XDR* xdrs, LONG* ids, LONG count);
int XDR_write_fid_array_83(XDR* xdrs, const LONG* ids, LONG count);
int XDR_read_envp(XDR* xdrs, ZE_ENVELOPE* envelope);
int XDR_write_envp(XDR* xdrs, const ZE_ENVELOPE* envelope);
int XDR_read_release(XDR* xdrs, ZE_RELEASEW* release);
int XDR_write_release(XDR* xdrs, const ZE_RELEASEW* release);
int XDR_read_release_83(XDR* xdrs, ZE_RELEASEW* release);
int XDR_write_release_83(XDR* xdrs, const ZE_RELEASEW* release);
// Coordinate references in the current, 9.1, 8.3 and 3.0 forms.
int XDR_read_coordref(XDR* xdrs, SG_COORDREF ref, int form);
int XDR_write_coordref(XDR* xdrs, SG_COORDREF ref, int form);
enum { XDR_CREF_CURRENT = 0, XDR_CREF_91 = 1, XDR_CREF_83 = 2, XDR_CREF_30 = 3 };

// The SQL construct (the reader allocates as CH_read_construct does).
int XDR_read_construct(XDR* xdrs, ZE_SQL_CONSTRUCTW* construct);
int XDR_write_construct(XDR* xdrs, const ZE_SQL_CONSTRUCTW* construct);
int XDR_read_construct_91(XDR* xdrs, ZE_SQL_CONSTRUCTW* construct);
int XDR_write_construct_91(XDR* xdrs, const ZE_SQL_CONSTRUCTW* construct);
int XDR_read_construct_30(XDR* xdrs, ZE_SQL_CONSTRUCTW* construct);
int XDR_write_construct_30(XDR* xdrs, const ZE_SQL_CONSTRUCTW* construct);
int XDR_read_column_def(XDR* xdrs, SHORT* count, ZE_COLUMN_DEFW** defs);
int XDR_write_column_def(XDR* xdrs, SHORT count, const ZE_COLUMN_DEFW* defs);
int XDR_read_column_def_30(XDR* xdrs, SHORT* count, ZE_COLUMN_DEFW** defs);
int XDR_write_column_def_30(XDR* xdrs, SHORT count, const ZE_COLUMN_DEFW* defs);
int XDR_read_input_desc(XDR* xdrs, SHORT* count, ZE_INPUT_DESC** descs);
int XDR_write_input_desc(XDR* xdrs, SHORT count, const ZE_INPUT_DESC* descs);
int XDR_read_rasconstraint(XDR* xdrs, ZE_RASCONSTRAINT** constraint);
int XDR_write_rasconstraint(XDR* xdrs, const ZE_RASCONSTRAINT* constraint);

// Fixed records of zelrecdefs.h by kind (zelrecords_io.h) and form (the
// channel's record form: 0 current, 1 and 2 older). count_width 0 sends a
// single record; otherwise a list with its count.
int XDR_write_records(XDR* xdrs, int kind, int form, const void* records, LONG count, size_t stride,
                      int count_width);
int XDR_read_records(XDR* xdrs, int kind, int form, void* records, LONG capacity, LONG* count,
                     size_t stride, int count_width);

// The channel's XDR transport (null for other kinds of channel).
XDR* CH_get_xdr(ZES_CHANNEL* ch);
// Creates the XDR transport of a channel of that kind (send 4096, receive
// 8192 bytes).
XDR* ZES_xdr_channel_create(int* socket);
