// The in-process memory transport of the message channel: two threads of one
// process, each owning one record, linked to each other.
//
// A writer posts a pointer to its own bytes and their count and stays blocked
// until the peer thread has copied every byte; the reader copies straight
// out of the writer's memory, so each byte is copied once and nothing is
// buffered. One posting may be consumed by several copies, and a copy that
// asks for more than is posted takes what is there and goes on with the
// writer's next posting, as a read on a stream socket would: the writer's
// postings need not match the reader's copies.
//
// Values and records travel in the same byte forms as on the socket
// transport (little-endian numbers, records field by field): the record's
// codec is a socket transport without a descriptor whose bytes move through
// this transport. Both ends of a pair therefore exchange exactly what a
// socket pair would carry.
//
// Ending one side (CMEM_destroy) wakes the other: a reader waiting for a
// posting and a writer waiting for its posting to be consumed then fail
// instead of waiting for ever or touching freed memory. A record that is not
// linked fails every transfer at once.
#pragma once

#include <cstddef>

#include "cpgcnv.h"
#include "zeltypes.h"

struct ZE_ERRLOG;
struct UConverter;
struct SO_SOCKET;
struct _CMEM_Record;
typedef _CMEM_Record CMEM_RECORD;

// A new unlinked record (null when memory is exhausted). log may be null.
CMEM_RECORD* CMEM_create(ZE_ERRLOG* log);
// Links a and b as each other's peer; returns b (null when either is null).
CMEM_RECORD* CMEM_readjust_chanlsys(CMEM_RECORD* a, CMEM_RECORD* b);
// Ends this side and frees the record; a peer that waits on it is woken and
// fails. Null is ignored.
void CMEM_destroy(CMEM_RECORD* cm);
// 0: nothing is ever buffered.
int CMEM_flush(CMEM_RECORD* cm);
// 1 while the peer has posted bytes this side has not copied yet, else 0.
int CMEM_data_waiting(CMEM_RECORD* cm);
void CMEM_set_release(CMEM_RECORD* cm, LONG release);
void CMEM_set_isclient(CMEM_RECORD* cm, int isclient);
// Chooses the string pair: the code-page pair when string_flag is set and
// the peer release is 92006 or lower, else the converter pair; allocates the
// 1024-byte conversion buffer. 0 or -999.
int CMEM_set_converter(CMEM_RECORD* cm, int string_flag, ZES_CPGCNV* cpg, UConverter* ucnv);

// The byte movers. CMEM_writen: count once the peer copied all of it (0 for
// 0 bytes); 0 when there is no peer or the peer ended before copying all.
// CMEM_readn: count when count bytes were copied; 0 for 0 bytes, and when
// there is no peer or the peer ended before count bytes came (what came is
// in dest).
long CMEM_writen(CMEM_RECORD* cm, const void* bytes, size_t count);
long CMEM_readn(CMEM_RECORD* cm, void* dest, size_t count);

// The codec of the record: the channel's typed operations run over it.
SO_SOCKET* CMEM_codec(CMEM_RECORD* cm);
// The side's error log, peer release and client flag.
ZE_ERRLOG* CMEM_errlog(CMEM_RECORD* cm);
LONG CMEM_get_release(CMEM_RECORD* cm);
int CMEM_get_isclient(CMEM_RECORD* cm);
// 1 when the string writer is the code-page pair.
int CMEM_uses_codepage(CMEM_RECORD* cm);

// Test seam: the next n calls of CMEM_create fail as on an exhausted heap.
void CMEM_fail_next_creates(int n);

// Typed values (0, -1 for a short move, -999, or a text conversion's code).
int CMEM_write_long(CMEM_RECORD* cm, LONG v);
int CMEM_read_long(CMEM_RECORD* cm, LONG* v);
int CMEM_write_ulong(CMEM_RECORD* cm, ULONG v);
int CMEM_read_ulong(CMEM_RECORD* cm, ULONG* v);
int CMEM_write_short(CMEM_RECORD* cm, SHORT v);
int CMEM_read_short(CMEM_RECORD* cm, SHORT* v);
int CMEM_write_int64(CMEM_RECORD* cm, ZE_INT64 v);
int CMEM_read_int64(CMEM_RECORD* cm, ZE_INT64* v);
int CMEM_write_float(CMEM_RECORD* cm, FLOAT v);
int CMEM_read_float(CMEM_RECORD* cm, FLOAT* v);
int CMEM_write_lfloat(CMEM_RECORD* cm, LFLOAT v);
int CMEM_read_lfloat(CMEM_RECORD* cm, LFLOAT* v);
int CMEM_write_block(CMEM_RECORD* cm, const void* bytes, LONG length);
int CMEM_read_block(CMEM_RECORD* cm, void* bytes, LONG length);
int CMEM_write_string(CMEM_RECORD* cm, const WCHAR* text);
int CMEM_read_string(CMEM_RECORD* cm, WCHAR* text, size_t capacity);
int CMEM_write_dynamic_string(CMEM_RECORD* cm, const WCHAR* text);
int CMEM_read_dynamic_string(CMEM_RECORD* cm, WCHAR** text);
int CMEM_write_astring(CMEM_RECORD* cm, const char* text);
int CMEM_read_astring(CMEM_RECORD* cm, char* text, size_t capacity);
int CMEM_write_dynamic_astring(CMEM_RECORD* cm, const char* text);
int CMEM_read_dynamic_astring(CMEM_RECORD* cm, char** text);
int CMEM_write_short_array(CMEM_RECORD* cm, SHORT count, const SHORT* values);
int CMEM_read_short_array(CMEM_RECORD* cm, SHORT* count, SHORT* values, int capacity);
