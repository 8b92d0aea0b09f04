// Stream rows and the row buffer in which many rows of one stream cross the
// channel in one exchange; rows too large for a buffer, large objects
// outside it and bound parameters, which travel value by value.
//
// Row layout in a buffer (little-endian): the indicators as shorts (1 NULL,
// 2 present, 3 shape without bytes), the spatial masks as longs, then each
// present value that is not a large object by its type (short, long, float,
// double, text as a byte count with its terminator and the converted bytes,
// 44-byte date, feature: id, point count, entity type, the annotation text
// for columns that carry annotation, buffer length and bytes; raster bands;
// XML document length and bytes; 64-bit integer; 38-byte UUID; national
// text), then the row's large objects as a length and their bytes.
#pragma once

#include <cstddef>
#include <ctime>
#include <vector>

#include "zelrow.h"
#include "zelshape.h"
#include "zeltypes.h"
#include "zelwire.h"

struct ZES_CHANNEL;

// Results of the row buffer.
enum {
    SB_BUFFER_FULL = -3001,
    SB_BUFFER_EMPTY = -3002,
    SB_OUT_OF_BAND = -3003,
    SB_ROW_HAS_BLOBS = -3004,
    SB_BLOB_NOT_IN_BUFFER = -3005,
    SB_WRONG_MODE = -3006,
};
enum { SB_READ_BUFFER = 1, SB_WRITE_BUFFER = 2 };
enum { SB_BLOB_MORE = 2, SB_BLOB_LAST = 3 };

struct _SB_BufferRecord;
typedef _SB_BufferRecord* SB_BUFFER;

int SB_init(int mode, LONG min_size, LONG max_size, LONG min_objects, LONG encoding,
            ZES_CHANNEL* channel, SB_BUFFER* out);
void SB_free(SB_BUFFER b);
void SB_reset(SB_BUFFER b);
int SB_set_type(SB_BUFFER b, int mode);
void SB_info(SB_BUFFER b, LONG* min_size, LONG* max_size, LONG* min_objects, LONG* encoding);
int SB_is_empty(SB_BUFFER b);
int SB_is_last(SB_BUFFER b);
int SB_is_out_of_band(SB_BUFFER b);
LONG SB_get_object_count(SB_BUFFER b);
LONG SB_get_bytes_used(SB_BUFFER b);
SHORT SB_get_partial_blob_column_id(SB_BUFFER b);
int SB_set_last_buffer(SB_BUFFER b);
int SB_set_error(SB_BUFFER b, LONG code);
int SB_put_row(STREAM_ROW* row, int respect_minimums, SB_BUFFER b);
int SB_put_blob(LONG length, const void* data, SHORT column, int kind, SB_BUFFER b);
int SB_put_coordref(STREAM_ROW* row, LONG flags, SG_COORDREF ref, int respect_minimums,
                    SB_BUFFER b);
int SB_get_row(SB_BUFFER b, STREAM_ROW* row);
// A large object of the current row. With a caller's buffer, blob_length on
// entry is that buffer's size in bytes (a larger object is refused, -66).
int SB_get_blob(SB_BUFFER b, STREAM_ROW* row, SHORT column, ZE_BLOB_INFO* blob);
int SB_get_coordref(LONG* flags, SG_COORDREF ref, SB_BUFFER b);
int SB_send_buffer(ZES_CHANNEL* channel, SB_BUFFER b);
int SB_receive_buffer(ZES_CHANNEL* channel, SB_BUFFER b);

// ---- Rows outside buffers, large objects, parameters -----------------------------

// The width of a fixed-width number's value (16-, 32- and 64-bit integers
// and floats) in a row's native form and its storage, else 0.
size_t ZES_fixed_value_width(LONG type);
int ZES_allocate_row_pointers(STREAM_ROW* row, LONG blob_buffer_size);
void ZES_free_row_pointers(STREAM_ROW* row);
// Gives a row without values the block a ZES_allocate_row_pointers of the
// same columns made (its values, storage and indicators), every value and
// indicator cleared and each value at its storage, as a new one is; the
// row owns it.
void ZES_clear_row_pointers(STREAM_ROW* row, void** block);
int ZES_write_out_of_band_row(ZES_CHANNEL* channel, STREAM_ROW* row);
int ZES_read_out_of_band_row(ZES_CHANNEL* channel, STREAM_ROW* row, int use_storage);
int ZES_write_direct_blob(ZES_CHANNEL* channel, const ZE_BLOB_INFO* blob);
// caller_buffer: blob already has a buffer of capacity bytes; discard: keep
// nothing; fd: write the bytes to this descriptor (or -1).
int ZES_read_direct_blob(ZES_CHANNEL* channel, int caller_buffer, LONG capacity, int discard,
                         int fd, ZE_BLOB_INFO* blob);
int ZES_allocate_parameter_pointers(STREAM_ROW* row);
void ZES_free_parameter_pointers(STREAM_ROW* row);
int ZES_write_parameter_data(ZES_CHANNEL* channel, STREAM_ROW* row);
int ZES_read_parameter_data(ZES_CHANNEL* channel, STREAM_ROW* row);

// XML documents as large objects on the channel.
int CH_write_xmldoc(ZES_CHANNEL* channel, const ZE_XMLDOC* doc);
int CH_read_xmldoc(ZES_CHANNEL* channel, ZE_XMLDOC* doc);
