// Streams as the engine client hands them to programs: the records of the
// stream calls and every public ZE_stream_ operation of queries and fetches
// (the implementation under the name with _API added and the public entry
// under the plain name), declared from one list, zelstream_entries.h.
#pragma once

#include "zelcheck.h"
#include "zelconn.h"
#include "zeldata.h"
#include "zelentry.h"
#include "zelrecords.h"
#include "zelrow.h"
#include "zelshape.h"
#include "zelstable.h"
#include "zelstats.h"
#include "zelstream.h"
#include "zeltypes.h"
#include "zelwire.h"

struct pe_object;

// The connection-wide stream settings: the three sizes of a row buffer
// (smallest and largest byte count, fewest rows), the largest value array,
// the byte estimates of attributes, shape points and large objects, the
// largest large object, the connection's pool size and the byte capacity of
// a raster buffer.
struct ZE_STREAM_SPEC {
    LONG min_size;
    LONG max_size;
    LONG min_objects;
    LONG max_array_size;
    LONG attribute_bytes;
    LONG shape_point_bytes;
    LONG blob_byte;
    LONG max_bytes_per_blob;
    LONG stream_pool_size;
    LONG raster_buffer_size;
};

// Character large objects: a length in bytes and the text (UTF-16, or the
// connection's code page for the narrow form).
struct ZE_CLOB_INFO {
    LONG clob_length;
    WCHAR* clob_buffer;
};
struct ZE_CLOB_INFOA {
    LONG clob_length;
    CHAR* clob_buffer;
};
struct ZE_NCLOB_INFO {
    LONG nclob_length;
    WCHAR* nclob_buffer;
};

#define ZEL_API_ENTRY ZEL_DECLARE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DECLARE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zelstream_entries.h"
#undef ZEL_ENTRY
#undef ZEL_TRACED_ENTRY
#undef ZEL_API_ENTRY
