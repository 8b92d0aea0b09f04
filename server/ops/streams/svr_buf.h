// Stream handles and the buffer pool of one connection.
//
// A client names its streams by id: ids start at 1 and are never reused
// within a connection; every lookup goes through the connection's own list,
// so an unknown, freed or other connection's id answers -107 and touches
// nothing. The row and raster buffers streams use are borrowed from a pool
// per connection that keeps at most stream_pool_size free entries of each
// kind for reuse.
//
// Threads: streams and the pool belong to the connection's command-loop
// thread; nothing here locks.
#pragma once

#include "svr_info.h"
#include "zeltypes.h"

struct ServerConfigRecord;

// The ten values of the stream settings, in wire order.
enum SvStreamSpecIndex {
    SV_SPEC_MIN_SIZE = 0,
    SV_SPEC_MAX_SIZE = 1,
    SV_SPEC_MIN_OBJECTS = 2,
    SV_SPEC_MAX_ARRAY_SIZE = 3,
    SV_SPEC_ATTRIBUTE_BYTES = 4,
    SV_SPEC_SHAPE_POINT_BYTES = 5,
    SV_SPEC_BLOB_BYTE = 6,          // no longer used, always 0
    SV_SPEC_MAX_BYTES_PER_BLOB = 7, // no longer used, always 0
    SV_SPEC_STREAM_POOL_SIZE = 8,
    SV_SPEC_RASTER_BUF_SIZE = 9,
    SV_STREAM_SPEC_COUNT = 10,
};

// Statuses of this file that the base library does not name.
enum SvBufStatus : LONG {
    SV_LAYER_IN_USE = -21,           // "Layer in use"
    SV_SPEC_EXCEEDS_DEFAULT = -159,  // "Stream Spec parameter exceeds default PELMOX.DEFS value"
    SV_TABLE_IN_USE = -329,          // "Table in use"
    SV_EXTENT_UPDATE_FAILED = -1010, // "The update of the layer extent failed"
};

// The largest buffer a client may ask for (bytes of min_size, max_size and
// raster_buf_size): above it SetStreamSpec answers -66 before anything is
// allocated.
enum : LONG { SV_STREAM_BUFFER_LIMIT = 64 * 1024 * 1024 };

// Pool entry kinds (stream_pool_buffer_get) and states.
enum { SV_POOL_ROW_READ = 0, SV_POOL_ROW_WRITE = 1, SV_POOL_RASTER = 2 };
enum {
    SV_POOL_ROW_FREE = 0,
    SV_POOL_RASTER_FREE = 1,
    SV_POOL_ROW_LOANED = 2,
    SV_POOL_RASTER_LOANED = 3,
};

// A raster buffer: raster_buf_size bytes.
struct SvRasterBuffer {
    LONG size;
    unsigned char* bytes;
};

struct SvPoolEntry {
    LONG state;
    _SB_BufferRecord* row;  // row buffer (row states)
    SvRasterBuffer* raster; // raster buffer (raster states)
    SvPoolEntry* next;
};

// The starting stream settings from the server configuration: streamSpec and
// configuredSpec both take it (blob values 0).
void stream_spec_init(srvr_info* handle, const ServerConfigRecord* config);

int stream_create(srvr_info* handle, _SV_StreamRecord** stream, LONG xdr);
int stream_close(_SV_StreamRecord* stream, LONG reset);
int stream_free(srvr_info* handle, LONG streamId);
void destroy_server_streams(srvr_info* handle);
int set_stream_spec(srvr_info* handle, LONG spec[SV_STREAM_SPEC_COUNT]);

int stream_pool_buffer_get(srvr_info* handle, LONG kind, const LONG spec[SV_STREAM_SPEC_COUNT],
                           SvPoolEntry** slot);
void stream_pool_buffer_put(srvr_info* handle, SvPoolEntry** slot);
int stream_get_buffers(_SV_StreamRecord* stream, LONG row_type);
void update_buffer_stats(_SV_StreamRecord* stream);

// -21 when an open stream of the connection edits a column of the layer or
// has executed a query of it, else 0.
int stream_check_active_layers(srvr_info* handle, LONG layer_id);
int stream_check_active_table(srvr_info* handle, LONG registration_id);
