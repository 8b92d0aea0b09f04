// Rows outside row buffers, large objects sent directly, the value storage
// of a row, bound parameters and XML documents on the channel.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "zelalloc.h"
#include "zelchanl.h"
#include "zelerror.h"
#include "zelshapewire.h"
#include "zelsock.h"
#include "zelstrmbuf.h"
#include "zelwstr.h"

// Width in bytes of the plain numeric types. 0 means the type has no fixed width, which
// rtStorageSize uses as its signal to look further, so it is not an error code.
size_t ZES_fixed_value_width(LONG type) {
    switch (type) {
    case ZE_INT16_TYPE:
        return 2;
    case ZE_INT32_TYPE:
    case ZE_FLOAT32_TYPE:
        return 4;
    case ZE_INT64_TYPE:
    case ZE_FLOAT64_TYPE:
        return 8;
    default:
        return 0;
    }
}

namespace {

// Large objects are kept apart because their contents don't travel with the row: the row writer
// and reader skip them and they go through the direct blob functions.
bool rtIsLob(LONG type) {
    return type == ZE_BLOB_TYPE || type == ZE_CLOB_TYPE || type == ZE_NCLOB_TYPE;
}

// The storage block of a value of type (size: a text's characters).
size_t rtStorageSize(LONG type, LONG size) {
    // A size of 10 gives 4 * 10 + 4 = 44 bytes for a text, and the readers allow 2 * 10 + 2 = 22
    // units for the same column. The two formulas belong together: enlarging the read bound alone
    // would let a text overrun its block. A negative size counts as 0. A result of 0 means no
    // plain block exists for the type, as for shapes.
    if (const size_t width = ZES_fixed_value_width(type))
        return width;
    switch (type) {
    case ZE_STRING_TYPE:
    case ZE_NSTRING_TYPE:
        return 4 * static_cast<size_t>(size > 0 ? size : 0) + 4;
    case ZE_BLOB_TYPE:
    case ZE_CLOB_TYPE:
    case ZE_NCLOB_TYPE:
        return sizeof(ZE_BLOB_INFO);
    case ZE_DATE_TYPE:
        return sizeof(struct tm);
    case ZE_RASTER_TYPE:
        return sizeof(ZES_ROW_BANDLIST);
    case ZE_XML_TYPE:
        return sizeof(ZE_XMLDOC);
    case ZE_UUID_TYPE:
        return 80;
    default:
        return 0;
    }
}

// Releases one column's storage along with what hangs off it. The type must be the one the storage
// was allocated for, because it decides how the pointer is interpreted.
void rtFreeStorage(LONG type, void* st) {
    if (st == nullptr)
        return;
    switch (type) {
    case ZE_SHAPE_TYPE:
        // A shape is a handle from ZES_shape_create, so its own function releases it. Returning
        // here keeps it from also reaching the plain ZES_free at the end.
        ZES_shape_free(static_cast<ZE_SHAPE>(st));
        return;
    case ZE_BLOB_TYPE:
    case ZE_CLOB_TYPE:
    case ZE_NCLOB_TYPE:
        ZES_free(static_cast<ZE_BLOB_INFO*>(st)->blob_buffer);
        break;
    case ZE_RASTER_TYPE: {
        ZES_ROW_BANDLIST* l = static_cast<ZES_ROW_BANDLIST*>(st);
        // A capacity above 0 marks an array that the list owns. With capacity 0 the pointer is
        // borrowed and must be left alone; the XML case below follows the same rule.
        if (l->capacity > 0)
            ZES_free(l->bands);
        ZES_free(l->colormap);
        break;
    }
    case ZE_XML_TYPE: {
        ZE_XMLDOC* d = static_cast<ZE_XMLDOC*>(st);
        if (d->capacity > 0)
            ZES_free(d->data);
        break;
    }
    default:
        break;
    }
    ZES_free(st);
}

// A missing list or array is sent as a count of 0, so the reader still finds its count and the
// stream stays in step.
int rtWriteBands(ZES_CHANNEL* ch, const ZES_ROW_BANDLIST* l) {
    LONG count = (l != nullptr && l->bands != nullptr) ? l->count : 0;
    if (CH_write_long(ch, count) != 0)
        return -1;
    for (LONG k = 0; k < count; ++k) {
        const ZES_ROW_BAND& b = l->bands[k];
        for (LONG v : b.values)
            if (CH_write_long(ch, v) != 0)
                return -1;
        // The chain stops at the first failing call, and its order is the wire order. It must
        // match the chain in rtReadBands field by field.
        if (CH_write_long(ch, b.block_width) || CH_write_long(ch, b.block_height) ||
            CH_write_lfloat(ch, b.origin_x) || CH_write_lfloat(ch, b.origin_y) ||
            CH_write_long(ch, b.raster_id) || CH_write_long(ch, b.raster_column_id) ||
            CH_write_envp(ch, &b.envelope) || CH_write_string(ch, b.name))
            return -1;
    }
    return 0;
}

// Reads the band count and then the bands, reusing the list's array when it is large enough. Lack
// of memory is reported with its own code and other failures with -1, so the row reader can tell
// them apart.
int rtReadBands(ZES_CHANNEL* ch, ZES_ROW_BANDLIST* l) {
    LONG count = 0;
    if (CH_read_long(ch, &count) != 0)
        return -1;
    // The count is checked before it sizes an allocation. A negative or too large one means the
    // stream can't be followed further, so the channel is failed.
    if (count < 0 || static_cast<size_t>(count) * sizeof(ZES_ROW_BAND) > CH_get_wire_limit(ch)) {
        SO_fail(CH_get_socket(ch));
        return -1;
    }
    // The new array is obtained before the old one is released, so running out of memory leaves
    // the list as it was. Old bands are not copied, since the loop below overwrites them. A
    // borrowed array is just replaced, and from then on the list owns its bands.
    if (l->capacity < count) {
        ZES_ROW_BAND* nb = static_cast<ZES_ROW_BAND*>(
            ZES_calloc(static_cast<size_t>(count), sizeof(ZES_ROW_BAND)));
        if (nb == nullptr)
            return ZE_INTERNAL_NOMEM;
        if (l->capacity > 0)
            ZES_free(l->bands);
        l->bands = nb;
        l->capacity = count;
    }
    l->count = count;
    for (LONG k = 0; k < count; ++k) {
        ZES_ROW_BAND& b = l->bands[k];
        for (LONG& v : b.values)
            if (CH_read_long(ch, &v) != 0)
                return -1;
        if (CH_read_long(ch, &b.block_width) || CH_read_long(ch, &b.block_height) ||
            CH_read_lfloat(ch, &b.origin_x) || CH_read_lfloat(ch, &b.origin_y) ||
            CH_read_long(ch, &b.raster_id) || CH_read_long(ch, &b.raster_column_id) ||
            CH_read_envp(ch, &b.envelope) || CH_read_string(ch, b.name, ZE_ROW_BAND_NAME_UNITS))
            return -1;
    }
    return 0;
}

} // namespace

// Gives a row storage for its columns. Earlier storage is released first, so the row's pointers
// must be null or come from a previous allocation with the same column definitions. On failure the
// part already built is freed and the row holds no arrays.
int ZES_allocate_row_pointers(STREAM_ROW* row, LONG blob_size) {
    if (row == nullptr || row->num_columns < 0 || blob_size < 0)
        return ZE_INVALID_PARAM_VALUE;
    ZES_free_row_pointers(row);
    // At least one slot is counted, so a row without columns still gets a real block and a null
    // result can mean just one thing, no memory.
    size_t n = static_cast<size_t>(row->num_columns > 0 ? row->num_columns : 1);
    // The values, their storage and the indicators in one block, which the
    // values' array heads (the three go together: a row's arrays are made,
    // handed over and freed as one).
    void** block = static_cast<void**>(ZES_calloc(1, n * (2 * sizeof(void*) + sizeof(SHORT))));
    if (block == nullptr)
        return ZE_INTERNAL_NOMEM;
    // With 3 columns and 8-byte pointers the block is 3 * (16 + 2) = 54 bytes: values at 0,
    // storage at 24, indicators at 48. The pointers come first so that they stay aligned; the
    // SHORTs can follow at any such offset.
    row->values = block;
    row->value_storage = block + n;
    row->indicators = reinterpret_cast<SHORT*>(block + 2 * n);
    for (SHORT i = 0; i < row->num_columns; ++i) {
        LONG type = row->column_defs[i].zel_type;
        if (type < 1 || type > 15) {
            // The free walks all columns, including those not reached. Their storage slots are
            // still zero from the allocation, and rtFreeStorage ignores null.
            ZES_free_row_pointers(row);
            return ZE_INVALID_COLUMN_TYPE_CODE;
        }
        void* st = nullptr;
        if (type == ZE_SHAPE_TYPE) {
            ZE_SHAPE s = nullptr;
            if (ZES_shape_create(nullptr, &s) == 0)
                st = s;
        } else {
            st = ZES_calloc(1, rtStorageSize(type, row->column_defs[i].size));
        }
        if (st == nullptr) {
            ZES_free_row_pointers(row);
            return ZE_INTERNAL_NOMEM;
        }
        // Both arrays start out equal but play different parts: value_storage keeps the owned
        // block, while values may be pointed elsewhere by the caller. Freeing goes by
        // value_storage for that reason.
        row->value_storage[i] = st;
        row->values[i] = st;
        if (rtIsLob(type) && blob_size > 0) {
            ZE_BLOB_INFO* b = static_cast<ZE_BLOB_INFO*>(st);
            b->blob_buffer = static_cast<CHAR*>(ZES_calloc(static_cast<size_t>(blob_size), 1));
            if (b->blob_buffer == nullptr) {
                ZES_free_row_pointers(row);
                return ZE_INTERNAL_NOMEM;
            }
            // The length starts as the size of the buffer, not as the number of bytes of data in
            // it.
            b->blob_length = blob_size;
        }
    }
    return 0;
}

// Attaches an existing block to the row again and resets its contents. The block must have been
// built by ZES_allocate_row_pointers for the same columns, because the array offsets are
// recomputed from num_columns and the storage pointers are taken from the block itself.
void ZES_clear_row_pointers(STREAM_ROW* row, void** block) {
    const size_t n = static_cast<size_t>(row->num_columns > 0 ? row->num_columns : 1);
    row->values = block;
    row->value_storage = block + n;
    row->indicators = reinterpret_cast<SHORT*>(block + 2 * n);
    std::memset(row->indicators, 0, n * sizeof(SHORT));
    for (SHORT i = 0; i < row->num_columns; ++i) {
        void* st = row->value_storage[i];
        std::memset(st, 0, rtStorageSize(row->column_defs[i].zel_type, row->column_defs[i].size));
        row->values[i] = st;
    }
}

// Releases storage by column type, so column_defs and num_columns must still be those used for the
// allocation. Change them only after this call.
void ZES_free_row_pointers(STREAM_ROW* row) {
    if (row == nullptr)
        return;
    if (row->value_storage != nullptr)
        for (SHORT i = 0; i < row->num_columns; ++i)
            rtFreeStorage(row->column_defs[i].zel_type, row->value_storage[i]);
    // This one call releases the indicators and the storage array too, as they lie in the same
    // block. The pointers are then cleared, which makes a second call harmless.
    ZES_free(row->values);
    row->indicators = nullptr;
    row->values = nullptr;
    row->value_storage = nullptr;
}

// Sends the indicators, then the masks, then the values in column order, and flushes. A positive
// result, SB_ROW_HAS_BLOBS, is not an error: it tells the caller that large objects were left out
// and have to be sent separately.
int ZES_write_out_of_band_row(ZES_CHANNEL* ch, STREAM_ROW* row) {
    if (row == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    LONG release = CH_get_release(ch);
    if (CH_write_short_array(ch, row->num_columns, row->indicators) != 0)
        return ZE_NET_FAILURE;
    for (SHORT i = 0; i < row->num_masks; ++i)
        if (CH_write_long(ch, row->masks[i]) != 0)
            return ZE_NET_FAILURE;
    bool lobs = false;
    for (SHORT i = 0; i < row->num_columns; ++i) {
        // Indicator 2 marks a column whose value follows. For other indicators nothing more is
        // sent, and the reader skips them by the same test on the array it has just received.
        if (row->indicators[i] != 2)
            continue;
        LONG type = row->column_defs[i].zel_type;
        const void* v = row->values[i];
        if (type < 1 || type > 15)
            return ZE_INVALID_COLUMN_TYPE_CODE;
        if (rtIsLob(type)) {
            lobs = true;
            continue;
        }
        int rc = 0;
        switch (type) {
        case ZE_INT16_TYPE:
            rc = CH_write_short(ch, *static_cast<const SHORT*>(v));
            break;
        case ZE_INT32_TYPE:
            rc = CH_write_long(ch, *static_cast<const LONG*>(v));
            break;
        case ZE_FLOAT32_TYPE:
            rc = CH_write_float(ch, *static_cast<const FLOAT*>(v));
            break;
        case ZE_FLOAT64_TYPE:
            rc = CH_write_lfloat(ch, *static_cast<const LFLOAT*>(v));
            break;
        case ZE_STRING_TYPE:
            rc = CH_write_string(ch, static_cast<const WCHAR*>(v));
            break;
        case ZE_DATE_TYPE:
            rc = CH_write_date(ch, static_cast<const struct tm*>(v));
            break;
        case ZE_SHAPE_TYPE:
            rc = CH_write_compressed_feature(ch, static_cast<const _ZE_ShapeRecord*>(v));
            break;
        case ZE_RASTER_TYPE:
            // Bands go to releases from 89001 on. For older ones nothing is sent, not even a
            // count, and the reader has the same test; changing one side alone would misalign the
            // columns after it.
            if (release >= 89001)
                rc = rtWriteBands(ch, static_cast<const ZES_ROW_BANDLIST*>(v));
            break;
        case ZE_XML_TYPE:
            rc = CH_write_xmldoc(ch, static_cast<const ZE_XMLDOC*>(v));
            break;
        case ZE_INT64_TYPE:
            rc = CH_write_int64(ch, *static_cast<const ZE_INT64*>(v));
            break;
        case ZE_UUID_TYPE:
            rc = CH_write_uuid(ch, static_cast<const WCHAR*>(v));
            break;
        case ZE_NSTRING_TYPE:
            rc = CH_write_nstring(ch, static_cast<const WCHAR*>(v));
            break;
        default:
            break;
        }
        if (rc != 0)
            return ZE_NET_FAILURE;
    }
    if (CH_flush(ch) != 0)
        return ZE_NET_FAILURE;
    return lobs ? SB_ROW_HAS_BLOBS : 0;
}

// Mirror of ZES_write_out_of_band_row. The row must already know its columns and masks, since
// types and sizes are not sent. With use_storage equal to 1 the values land in the row's own
// blocks, otherwise wherever values[i] points.
int ZES_read_out_of_band_row(ZES_CHANNEL* ch, STREAM_ROW* row, int use_storage) {
    if (row == nullptr || row->indicators == nullptr || row->values == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    LONG release = CH_get_release(ch);
    SHORT count = 0;
    // The received count must match the row's own columns.
    int rc = CH_read_short_array(ch, &count, row->indicators, row->num_columns);
    // A differing count means the two ends disagree about the columns, and the rest could not be
    // assigned to types. The array read is also bounded by num_columns.
    if (rc != 0 || count != row->num_columns)
        return ZE_NET_FAILURE;
    for (SHORT i = 0; i < row->num_masks; ++i)
        if (CH_read_long(ch, &row->masks[i]) != 0)
            return ZE_NET_FAILURE;
    for (SHORT i = 0; i < row->num_columns; ++i) {
        if (row->indicators[i] != 2)
            continue;
        LONG type = row->column_defs[i].zel_type;
        if (type < 1 || type > 15)
            return ZE_INVALID_COLUMN_TYPE_CODE;
        // The indicator stays at 2 for a large object, so the caller can see which columns still
        // have contents to fetch.
        if (rtIsLob(type))
            continue;
        // The pointer is reset before the read because values[i] may have been redirected to a
        // caller's buffer for an earlier row.
        if (use_storage == 1)
            row->values[i] = row->value_storage[i];
        void* v = row->values[i];
        if (v == nullptr)
            return ZE_INVALID_PARAM_VALUE;
        // Capacity in units for the text types. A caller who supplies the buffer must provide this
        // many, so 22 units for a column of size 10, not just the 10 characters.
        size_t units =
            2 * static_cast<size_t>(row->column_defs[i].size > 0 ? row->column_defs[i].size : 0) +
            2;
        switch (type) {
        case ZE_INT16_TYPE:
            rc = CH_read_short(ch, static_cast<SHORT*>(v));
            break;
        case ZE_INT32_TYPE:
            rc = CH_read_long(ch, static_cast<LONG*>(v));
            break;
        case ZE_FLOAT32_TYPE:
            rc = CH_read_float(ch, static_cast<FLOAT*>(v));
            break;
        case ZE_FLOAT64_TYPE:
            rc = CH_read_lfloat(ch, static_cast<LFLOAT*>(v));
            break;
        case ZE_STRING_TYPE:
            rc = CH_read_string(ch, static_cast<WCHAR*>(v), units);
            break;
        case ZE_NSTRING_TYPE:
            rc = CH_read_nstring(ch, static_cast<WCHAR*>(v), units);
            break;
        case ZE_DATE_TYPE:
            rc = CH_read_date(ch, static_cast<struct tm*>(v));
            break;
        case ZE_SHAPE_TYPE:
            rc = CH_read_compressed_feature(ch, static_cast<ZE_SHAPE>(v));
            break;
        case ZE_RASTER_TYPE:
            if (release >= 89001) {
                rc = rtReadBands(ch, static_cast<ZES_ROW_BANDLIST*>(v));
                // Lack of memory is returned as it is. Without this test it would fall through to
                // the general check and be reported as a network failure.
                if (rc == ZE_INTERNAL_NOMEM)
                    return rc;
            }
            break;
        case ZE_XML_TYPE: {
            ZE_XMLDOC* d = static_cast<ZE_XMLDOC*>(v);
            // An owned buffer from the previous row is released here. A borrowed one is only
            // forgotten, so it is not written over by the new document.
            if (d->capacity > 0)
                ZES_free(d->data);
            d->data = nullptr;
            d->capacity = 0;
            rc = CH_read_xmldoc(ch, d);
            if (rc == ZE_INTERNAL_NOMEM)
                return rc;
            break;
        }
        case ZE_INT64_TYPE:
            rc = CH_read_int64(ch, static_cast<ZE_INT64*>(v));
            break;
        case ZE_UUID_TYPE:
            rc = CH_read_uuid(ch, static_cast<WCHAR*>(v));
            break;
        default:
            break;
        }
        if (rc != 0)
            return ZE_NET_FAILURE;
    }
    return 0;
}

// Splits the object into segments of at most ZE_BLOB_SEGMENT bytes, then sends the total length
// and flushes. The arguments are checked first, so a bad length or missing buffer sends nothing.
int ZES_write_direct_blob(ZES_CHANNEL* ch, const ZE_BLOB_INFO* blob) {
    if (blob == nullptr || blob->blob_length < 0 ||
        (blob->blob_length > 0 && blob->blob_buffer == nullptr))
        return ZE_INVALID_PARAM_VALUE;
    LONG left = blob->blob_length;
    const CHAR* p = blob->blob_buffer;
    // The body runs at least once, so an empty object still sends one empty segment flagged last,
    // which is what ends the reader's loop. An object of exactly two segments sends two, the
    // second flagged last, with no empty one after it.
    do {
        LONG n = left < ZE_BLOB_SEGMENT ? left : ZE_BLOB_SEGMENT;
        if (CH_write_blob_seg(ch, p, n, left <= ZE_BLOB_SEGMENT ? 1 : 0) != 0)
            return ZE_NET_FAILURE;
        p += n;
        left -= n;
    } while (left > 0);
    if (CH_write_blob_end(ch, blob->blob_length, 1) != 0 || CH_flush(ch) != 0)
        return ZE_NET_FAILURE;
    return 0;
}

// Receives an object in one of three ways: into memory, to a file descriptor, or to nowhere.
// Memory is either the caller's buffer with a fixed capacity or one that grows with the data.
// blob_length is both input and output: bytes are appended at it and it is advanced, so a fresh
// read starts with it at 0.
int ZES_read_direct_blob(ZES_CHANNEL* ch, int caller_buffer, LONG capacity, int discard, int fd,
                         ZE_BLOB_INFO* blob) {
    if (blob == nullptr || blob->blob_length < 0)
        return ZE_INVALID_PARAM_VALUE;
    // Discard wins over a descriptor. Both non-memory ways need a scratch buffer, because the
    // segments must be taken off the channel even when nothing is kept.
    bool memory = fd < 0 && !discard;
    bool own_scratch = false;
    CHAR* scratch = nullptr;
    if (!memory) {
        scratch = static_cast<CHAR*>(ZES_calloc(ZE_BLOB_SEGMENT, 1));
        if (scratch == nullptr)
            return ZE_INTERNAL_NOMEM;
        own_scratch = true;
    }
    size_t limit = CH_get_wire_limit(ch);
    int result = 0;
    LONG last = 0;
    while (!last) {
        LONG n = 0;
        if (memory) {
            LONG length = blob->blob_length;
            LONG room;
            if (caller_buffer) {
                // The room shrinks with each segment. With a capacity of 100 and 70 bytes stored,
                // 30 remain; a starting length beyond the capacity counts as no room.
                room = capacity - length;
                if (room < 0)
                    room = 0;
            } else {
                // The test assumes a full segment before its real size is known, so a growing
                // buffer is refused once less than one segment is left under the limit.
                if (static_cast<size_t>(length) + ZE_BLOB_SEGMENT > limit) {
                    SO_fail(CH_get_socket(ch));
                    return ZE_NET_FAILURE;
                }
                // The result goes to a separate pointer so that the old buffer stays attached to
                // the blob if the growth fails. What has been received remains the caller's to
                // free.
                CHAR* grown = static_cast<CHAR*>(
                    ZES_realloc(blob->blob_buffer, static_cast<size_t>(length) + ZE_BLOB_SEGMENT));
                if (grown == nullptr)
                    return ZE_INTERNAL_NOMEM;
                blob->blob_buffer = grown;
                room = ZE_BLOB_SEGMENT;
            }
            // A segment larger than the room left closes the channel.
            if (CH_read_blob_seg(ch, blob->blob_buffer + length, room, &n, &last) != 0)
                return ZE_NET_FAILURE;
        } else {
            if (CH_read_blob_seg(ch, scratch, ZE_BLOB_SEGMENT, &n, &last) != 0) {
                ZES_free(scratch);
                return ZE_NET_FAILURE;
            }
            // A failed or short write is remembered, not returned at once. Later segments are
            // still read but no longer written, so the channel ends up at the next message and
            // remains usable.
            if (fd >= 0 && !discard && result == 0 && n > 0 &&
                write(fd, scratch, static_cast<size_t>(n)) != n)
                result = ZE_FILE_IO;
        }
        // Written as a subtraction so that the check itself cannot overflow the signed length.
        if (blob->blob_length > INT_MAX - n) {
            if (own_scratch)
                ZES_free(scratch);
            SO_fail(CH_get_socket(ch));
            return ZE_NET_FAILURE;
        }
        blob->blob_length += n;
    }
    if (own_scratch)
        ZES_free(scratch);
    LONG total = 0, flush = 0;
    // The closing record must be consumed before returning, also after a file error; otherwise it
    // would be taken for the start of the next message.
    if (CH_read_blob_end(ch, &total, &flush) != 0)
        return ZE_NET_FAILURE;
    return result;
}

// Gives each bound parameter a value block and an indicator block of its own. Having no parameters
// is a success and leaves the row untouched. Whatever fails, earlier blocks are freed and
// parameter_values is null again.
int ZES_allocate_parameter_pointers(STREAM_ROW* row) {
    if (row == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    if (row->num_parameters <= 0)
        return 0;
    ZES_free_parameter_pointers(row);
    size_t n = static_cast<size_t>(row->num_parameters);
    row->parameter_values = static_cast<ZES_PARAM_VALUE*>(ZES_calloc(n, sizeof(ZES_PARAM_VALUE)));
    if (row->parameter_values == nullptr)
        return ZE_INTERNAL_NOMEM;
    for (SHORT i = 0; i < row->num_parameters; ++i) {
        LONG type = row->parameter_descs[i].type;
        // Shapes, rasters, XML and large objects cannot be bound this way: they are forced to size
        // 0, and so are rejected together with types rtStorageSize doesn't know.
        size_t size = (type == ZE_DATE_TYPE) ? sizeof(struct tm)
                      : (type == ZE_SHAPE_TYPE || type == ZE_RASTER_TYPE || type == ZE_XML_TYPE ||
                         rtIsLob(type))
                          ? 0
                          : rtStorageSize(type, row->parameter_descs[i].length);
        if (size == 0) {
            ZES_free_parameter_pointers(row);
            return ZE_INVALID_COLUMN_TYPE_CODE;
        }
        row->parameter_values[i].value = ZES_calloc(1, size);
        row->parameter_values[i].indicator = static_cast<SHORT*>(ZES_calloc(1, sizeof(SHORT)));
        // Both allocations are stored before either is tested, so the cleanup finds the one that
        // succeeded when the other did not.
        if (row->parameter_values[i].value == nullptr ||
            row->parameter_values[i].indicator == nullptr) {
            ZES_free_parameter_pointers(row);
            return ZE_INTERNAL_NOMEM;
        }
    }
    return 0;
}

// Needs num_parameters unchanged since the allocation, as it is the sole record of the array's
// length. Clearing the pointer makes repeated calls do nothing.
void ZES_free_parameter_pointers(STREAM_ROW* row) {
    if (row == nullptr || row->parameter_values == nullptr)
        return;
    for (SHORT i = 0; i < row->num_parameters; ++i) {
        ZES_free(row->parameter_values[i].value);
        ZES_free(row->parameter_values[i].indicator);
    }
    ZES_free(row->parameter_values);
    row->parameter_values = nullptr;
}

// Sends an indicator for each parameter, followed by its value when the indicator is 2. No count
// or type goes along, so both ends must already agree on num_parameters and the descriptions.
int ZES_write_parameter_data(ZES_CHANNEL* ch, STREAM_ROW* row) {
    if (row == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    for (SHORT i = 0; i < row->num_parameters; ++i) {
        const ZES_PARAM_VALUE& p = row->parameter_values[i];
        // A missing indicator is sent as 1, which carries no value, so the value pointer isn't
        // looked at in that case.
        SHORT ind = p.indicator != nullptr ? *p.indicator : 1;
        if (CH_write_short(ch, ind) != 0)
            return ZE_NET_FAILURE;
        if (ind != 2)
            continue;
        const void* v = p.value;
        int rc = 0;
        switch (row->parameter_descs[i].type) {
        case ZE_INT16_TYPE:
            rc = CH_write_short(ch, *static_cast<const SHORT*>(v));
            break;
        case ZE_INT32_TYPE:
            rc = CH_write_long(ch, *static_cast<const LONG*>(v));
            break;
        case ZE_FLOAT32_TYPE:
            rc = CH_write_float(ch, *static_cast<const FLOAT*>(v));
            break;
        case ZE_FLOAT64_TYPE:
            rc = CH_write_lfloat(ch, *static_cast<const LFLOAT*>(v));
            break;
        case ZE_STRING_TYPE:
            // With narrow set to 1 the converted text is sent in place of the value; the value
            // pointer is then not treated as WCHAR text. UUIDs below follow the same rule.
            rc = CH_write_string(ch, p.narrow == 1 ? p.converted : static_cast<const WCHAR*>(v));
            break;
        case ZE_DATE_TYPE:
            rc = CH_write_date(ch, static_cast<const struct tm*>(v));
            break;
        case ZE_INT64_TYPE:
            rc = CH_write_int64(ch, *static_cast<const ZE_INT64*>(v));
            break;
        case ZE_UUID_TYPE:
            rc = CH_write_uuid(ch, p.narrow == 1 ? p.converted : static_cast<const WCHAR*>(v));
            break;
        case ZE_NSTRING_TYPE:
            rc = CH_write_nstring(ch, static_cast<const WCHAR*>(v));
            break;
        default:
            return ZE_INVALID_COLUMN_TYPE_CODE;
        }
        if (rc != 0)
            return ZE_NET_FAILURE;
    }
    return CH_flush(ch) == 0 ? 0 : ZE_NET_FAILURE;
}

// Reads into the blocks made by ZES_allocate_parameter_pointers, which must have run first:
// indicator and value are written through without a null test. A parameter whose indicator isn't 2
// keeps its old value block.
int ZES_read_parameter_data(ZES_CHANNEL* ch, STREAM_ROW* row) {
    if (row == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    for (SHORT i = 0; i < row->num_parameters; ++i) {
        ZES_PARAM_VALUE& p = row->parameter_values[i];
        if (CH_read_short(ch, p.indicator) != 0)
            return ZE_NET_FAILURE;
        if (*p.indicator != 2)
            continue;
        void* v = p.value;
        // Same bound as for row texts, matching the 4 * length + 4 bytes that rtStorageSize gave
        // the block.
        size_t units = 2 * static_cast<size_t>(row->parameter_descs[i].length > 0
                                                   ? row->parameter_descs[i].length
                                                   : 0) +
                       2;
        int rc = 0;
        switch (row->parameter_descs[i].type) {
        case ZE_INT16_TYPE:
            rc = CH_read_short(ch, static_cast<SHORT*>(v));
            break;
        case ZE_INT32_TYPE:
            rc = CH_read_long(ch, static_cast<LONG*>(v));
            break;
        case ZE_FLOAT32_TYPE:
            rc = CH_read_float(ch, static_cast<FLOAT*>(v));
            break;
        case ZE_FLOAT64_TYPE:
            rc = CH_read_lfloat(ch, static_cast<LFLOAT*>(v));
            break;
        case ZE_STRING_TYPE:
            rc = CH_read_string(ch, static_cast<WCHAR*>(v), units);
            break;
        case ZE_DATE_TYPE:
            rc = CH_read_date(ch, static_cast<struct tm*>(v));
            break;
        case ZE_INT64_TYPE:
            rc = CH_read_int64(ch, static_cast<ZE_INT64*>(v));
            break;
        case ZE_UUID_TYPE:
            rc = CH_read_uuid(ch, static_cast<WCHAR*>(v));
            break;
        case ZE_NSTRING_TYPE:
            rc = CH_read_nstring(ch, static_cast<WCHAR*>(v), units);
            break;
        default:
            return ZE_INVALID_COLUMN_TYPE_CODE;
        }
        if (rc != 0)
            return ZE_NET_FAILURE;
    }
    return 0;
}

// Sends the document as segments and a closing total. It doesn't call CH_flush itself; the row
// writer does so after the last column.
int CH_write_xmldoc(ZES_CHANNEL* ch, const ZE_XMLDOC* doc) {
    if (doc == nullptr)
        return ZE_XMLDOC_NOT_INIT;
    // The stored form is 8 bytes longer when the sixth byte has the bit of
    // value 2; more than the document holds is never sent.
    LONG total = 0;
    if (doc->data != nullptr && doc->length > 0) {
        // A length of 100 with the bit set is sent as 108 bytes if the capacity is at least 108,
        // but as 100 if it is 104. The length test comes first because data[5] exists only from 6
        // bytes on.
        total = doc->length;
        if (doc->length >= 6 && (doc->data[5] & 2) && doc->capacity >= doc->length + 8)
            total = doc->length + 8;
    }
    // Whole segments, then the rest (possibly empty) flagged last.
    LONG left = total;
    const unsigned char* p = doc->data;
    for (;;) {
        // Strictly less than a segment counts as last, unlike in ZES_write_direct_blob. A document
        // of exactly one segment therefore goes out as a full segment and then an empty one
        // flagged last, and an empty document as the empty one alone.
        bool last = left < ZE_BLOB_SEGMENT;
        LONG n = last ? left : ZE_BLOB_SEGMENT;
        if (CH_write_blob_seg(ch, p, n, last ? 1 : 0) != 0)
            return ZE_NET_FAILURE;
        if (last)
            break;
        p += n;
        left -= n;
    }
    return CH_write_blob_end(ch, total, 1) == 0 ? 0 : ZE_NET_FAILURE;
}

// Replaces the document's contents: an owned buffer is released, a new one of one segment is made,
// and it grows until the last segment arrives. After a failed read the buffer stays attached to
// the document, whose capacity tells that it is owned.
int CH_read_xmldoc(ZES_CHANNEL* ch, ZE_XMLDOC* doc) {
    if (doc == nullptr)
        return ZE_XMLDOC_NOT_INIT;
    doc->length = 0;
    if (doc->capacity > 0)
        ZES_free(doc->data);
    doc->data = static_cast<unsigned char*>(ZES_calloc(ZE_BLOB_SEGMENT, 1));
    // Capacity is set along with the pointer, so a failed allocation leaves 0 and a later cleanup
    // won't try to free anything.
    doc->capacity = doc->data != nullptr ? ZE_BLOB_SEGMENT : 0;
    if (doc->data == nullptr)
        return ZE_INTERNAL_NOMEM;
    size_t limit = CH_get_wire_limit(ch);
    for (;;) {
        LONG n = 0, last = 0;
        if (CH_read_blob_seg(ch, doc->data + doc->length, doc->capacity - doc->length, &n, &last) !=
            0)
            return ZE_NET_FAILURE;
        doc->length += n;
        if (last)
            break;
        // Checked only when more data is to come, so a document that fits its present buffer isn't
        // refused for room it doesn't need.
        if (static_cast<size_t>(doc->length) + ZE_BLOB_SEGMENT > limit) {
            SO_fail(CH_get_socket(ch));
            return ZE_NET_FAILURE;
        }
        unsigned char* grown = static_cast<unsigned char*>(
            ZES_realloc(doc->data, static_cast<size_t>(doc->length) + ZE_BLOB_SEGMENT));
        if (grown == nullptr)
            return ZE_INTERNAL_NOMEM;
        // Pointer and capacity are updated together and only after success. The room offered to
        // the next read is then capacity minus length, exactly one segment.
        doc->data = grown;
        doc->capacity = doc->length + ZE_BLOB_SEGMENT;
    }
    LONG total = 0, flush = 0;
    return CH_read_blob_end(ch, &total, &flush) == 0 ? 0 : ZE_NET_FAILURE;
}
