// The shared-memory transport of the message channel: a channel to a server
// process on the same machine through a shared data area. This build has no
// shared segment: setting the transport up always fails (the server side
// ends with "Cannot create shared channel IO.\n"), its locks always fail, and
// no byte ever moves through it. It keeps the typed values of the other
// transports so that a channel of this kind dispatches like the others; each
// of them fails (-1) at its first byte.
#pragma once

#include <cstddef>

#include "cpgcnv.h"
#include "zeltypes.h"

struct ZE_ERRLOG;
struct UConverter;
struct SO_SOCKET;
struct _SHM_Record;
typedef _SHM_Record SHM_RECORD;

// Allocate a zeroed record into *out and answer -1 (the set-up failed), or
// -13 when the record cannot be allocated (*out then null). The server's
// record holds its error log; the name offered by the client is not used.
int SHM_client_init(SHM_RECORD** out);
int SHM_server_init(SHM_RECORD** out, const char* name, ZE_ERRLOG* log);
// 0; nothing is done.
int SHM_alloc_process_handle(SHM_RECORD* shm, int pid);
// Frees the record and its conversion buffer; null is ignored.
void SHM_destroy(SHM_RECORD* shm);
int SHM_flush(SHM_RECORD* shm);
// 1 when the shared length word holds bytes not read; 0 when it does not or
// when no segment is attached.
int SHM_data_waiting(SHM_RECORD* shm);
void SHM_set_release(SHM_RECORD* shm, LONG release);
void SHM_set_isclient(SHM_RECORD* shm, int isclient);
int SHM_set_converter(SHM_RECORD* shm, int string_flag, ZES_CPGCNV* cpg, UConverter* ucnv);
// The record's error log (the server's), null for a null record.
ZE_ERRLOG* SHM_errlog(SHM_RECORD* shm);
// The locks: -1, nothing is done.
int SHM_get_write_lock(SHM_RECORD* shm);
int SHM_release_write_lock(SHM_RECORD* shm);
int SHM_get_read_lock(SHM_RECORD* shm);
int SHM_release_read_lock(SHM_RECORD* shm);
// The byte movers: the bytes moved (0 for every count, as the locks fail).
long SHM_writen(SHM_RECORD* shm, const void* bytes, size_t count);
long SHM_readn(SHM_RECORD* shm, void* dest, size_t count);
// The codec the channel's typed operations run over.
SO_SOCKET* SHM_codec(SHM_RECORD* shm);

// Typed values: the same shapes as the in-process ones; -1 at the first byte.
int SHM_write_long(SHM_RECORD* shm, LONG v);
int SHM_read_long(SHM_RECORD* shm, LONG* v);
int SHM_write_string(SHM_RECORD* shm, const WCHAR* text);
int SHM_read_string(SHM_RECORD* shm, WCHAR* text, size_t capacity);
int SHM_write_block(SHM_RECORD* shm, const void* bytes, LONG length);
int SHM_read_block(SHM_RECORD* shm, void* bytes, LONG length);
// A point of three 8-byte values (24 bytes).
int SHM_write_pt3d(SHM_RECORD* shm, const LFLOAT* xyz);
int SHM_read_pt3d(SHM_RECORD* shm, LFLOAT* xyz);
