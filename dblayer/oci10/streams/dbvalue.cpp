// Row value slots of edit streams: the slot of each engine column type, the
// copy of a client row into the slots and the binds of the slots.

#include "dbvalue.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "dbconn.h"
#include "dbinsert.h"
#include "dbmisc_io.h"
#include "dbobject.h"
#include "dbstream.h"
#include "dbutil.h"
#include "dbvalue_charbind.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelrecords.h"
#include "zelshape.h"
#include "zelwstr.h"

namespace {

// OCI external types of the binds.
enum : uint16_t {
    // The type decides what the bound address means: LONG RAW binds the client's own buffer, CLOB
    // and BLOB bind a locator, and the others bind the value slot itself.
    EXT_CHAR = 1,
    EXT_INTEGER_value = 3,
    EXT_FLOAT_value = 4,
    EXT_VARNUM_value = 6,
    EXT_DATE_value = 12,
    EXT_LONG_RAW_value = 24,
    EXT_CLOB_value = 112,
    EXT_BLOB_value = 113,
};

// Adding 7 and clearing the low three bits moves a size up to the next multiple of 8 and leaves a
// multiple as it is: 162 becomes 168, and 168 stays 168. Slots follow each other directly, so this
// keeps every slot's offset a multiple of 8.
int32_t valueRound8(int64_t n) {
    return static_cast<int32_t>((n + 7) & ~int64_t{7});
}

// The engine types whose slot is a ZE_BLOB_INFO. S_bind_insert_table and db_insert_placeholder
// both number placeholders with this test, and their numbers agree only while they share it.
bool lobType(LONG t) {
    return t == ZE_BLOB_TYPE || t == ZE_CLOB_TYPE || t == ZE_NCLOB_TYPE;
}

// Raw bytes of a slot (before rounding); -1 for an invalid type.
int64_t rawSlotBytes(const ZE_COLUMN_DEFW& def, int shape_tail) {
    switch (def.zel_type) {
    case ZE_INT16_TYPE:
        return 2;
    case ZE_INT32_TYPE:
    case ZE_FLOAT32_TYPE:
        return 4;
    case ZE_FLOAT64_TYPE:
        return 8;
    case ZE_STRING_TYPE:
    case ZE_NSTRING_TYPE:
        // Room for twice the width in UTF-16 units plus a terminator: width 40 gives 162 bytes.
        // The product is taken in 64 bits, so a large width cannot overflow here. A negative width
        // is reported like an invalid type.
        return def.size < 0 ? -1 : int64_t{def.size} * 4 + 2;
    case ZE_DATE_TYPE:
        return DB_SLOT_DATE_BYTES;
    case ZE_SHAPE_TYPE:
        return DB_SLOT_SHAPE_BYTES + (shape_tail ? DB_SLOT_SHAPE_TAIL_BYTES : 0);
    case ZE_RASTER_TYPE:
        return DB_SLOT_RASTER_BYTES;
    case ZE_XML_TYPE:
        return DB_SLOT_XML_BYTES;
    case ZE_INT64_TYPE:
        return DB_SLOT_INT64_BYTES;
    case ZE_UUID_TYPE:
        return DB_SLOT_UUID_BYTES;
    case ZE_BLOB_TYPE:
    case ZE_CLOB_TYPE:
    case ZE_NCLOB_TYPE:
        return sizeof(ZE_BLOB_INFO);
    default:
        return -1;
    }
}

// The largest string width a slot takes (a 16-bit bind length holds its
// UTF-16 bytes).
constexpr LONG kMaxStringWidth = 16383;

ZE_ERRLOG* logOf(_DB_StreamRecord* s) {
    return s && s->conn ? s->conn->error_log : nullptr;
}

} // namespace

// *error is cleared first, so a caller can test it alone after the call and need not interpret the
// returned size.
int db_value_slot_bytes(const ZE_COLUMN_DEFW* def, int shape_tail, int* error) {
    *error = 0;
    if (!def) {
        *error = ZE_INVALID_POINTER;
        return 0;
    }
    // A string that is too wide gets ZE_INVALID_COLUMN_DEF, apart from the ZE_WRONG_COLUMN_TYPE of
    // an unknown type; db_value_area_init logs just the latter. The widest string allowed takes
    // 16383 * 4 + 2 = 65534 bytes, rounded to 65536.
    if ((def->zel_type == ZE_STRING_TYPE || def->zel_type == ZE_NSTRING_TYPE) &&
        def->size > kMaxStringWidth) {
        *error = ZE_INVALID_COLUMN_DEF;
        return 0;
    }
    const int64_t raw = rawSlotBytes(*def, shape_tail);
    if (raw < 0) {
        *error = ZE_WRONG_COLUMN_TYPE;
        return 0;
    }
    return valueRound8(raw);
}

// Also takes an area that db_value_area_init left half built: the record is zeroed when allocated,
// so members not reached yet are null and free ignores them. The column definitions are borrowed
// and stay. Clearing stream->values at the end makes a second call do nothing.
void db_value_area_free(_DB_StreamRecord* stream) {
    if (!stream || !stream->values)
        return;
    DB_ValueArea* a = stream->values;
    // The descriptors have to go before the array that holds their pointers. The array itself is
    // null when the set-up ran out of memory early.
    if (a->lob_locators) {
        for (int32_t i = 0; i < a->columns; ++i)
            if (a->lob_locators[i])
                db_oci_LOB_free_descriptor(reinterpret_cast<OCILobLocator**>(&a->lob_locators[i]));
    }
    std::free(a->lob_locators);
    std::free(a->offsets);
    std::free(a->slot_bytes);
    std::free(a->data);
    std::free(a->inds);
    std::free(a->lens);
    std::free(a->anno_cad);
    std::free(a->curve_scratch);
    std::free(a->db_lob_types);
    std::free(a);
    stream->values = nullptr;
}

int db_value_area_init(_DB_StreamRecord* stream, ZE_COLUMN_DEFW* defs, int32_t count, int32_t rows,
                       int shape_tail) {
    if (!stream || (!defs && count > 0))
        return ZE_INVALID_POINTER;
    if (count <= 0 || rows <= 0 || rows > DB_MAX_ARRAY_SIZE)
        return ZE_INVALID_PARAM_VALUE;
    db_value_area_free(stream);
    auto* a = static_cast<DB_ValueArea*>(std::calloc(1, sizeof(DB_ValueArea)));
    if (!a)
        return ZE_OUT_OF_SVMEM;
    // The area hangs on the stream before its arrays are allocated, so each later failure can
    // release everything through db_value_area_free.
    stream->values = a;
    a->columns = count;
    a->defs = defs;
    a->rows = rows;
    a->shape_tail = shape_tail;
    // 0 is a valid column index, so the zeroed record cannot stand for "no such column" and both
    // indexes are set to -1.
    a->anno_cad_column = -1;
    a->anno_text_column = -1;
    a->offsets = static_cast<int32_t*>(std::calloc(count, sizeof(int32_t)));
    a->slot_bytes = static_cast<int32_t*>(std::calloc(count, sizeof(int32_t)));
    a->db_lob_types = static_cast<int32_t*>(std::calloc(count, sizeof(int32_t)));
    a->lob_locators = static_cast<void**>(std::calloc(count, sizeof(void*)));
    if (!a->offsets || !a->slot_bytes || !a->db_lob_types || !a->lob_locators) {
        db_value_area_free(stream);
        return ZE_OUT_OF_SVMEM;
    }
    // Each slot starts where the previous one ended. An INT32 column takes 8 bytes at offset 0, an
    // NSTRING of width 20 takes 82 bytes rounded to 88 at offset 8, and row_bytes becomes 96.
    int64_t row = 0;
    for (int32_t i = 0; i < count; ++i) {
        int error = 0;
        const int bytes = db_value_slot_bytes(&defs[i], shape_tail, &error);
        if (error != 0) {
            if (error == ZE_WRONG_COLUMN_TYPE)
                ZES_print_zelerr(logOf(stream), 0,
                                 "S_copy_row_data::Invalid column data type (%d)\n",
                                 static_cast<int>(defs[i].zel_type));
            db_value_area_free(stream);
            return error;
        }
        a->offsets[i] = static_cast<int32_t>(row);
        a->slot_bytes[i] = bytes;
        row += bytes;
    }
    a->row_bytes = static_cast<int32_t>(row);
    const size_t cells = static_cast<size_t>(rows) * static_cast<size_t>(count);
    a->data =
        static_cast<uint8_t*>(std::calloc(static_cast<size_t>(rows), static_cast<size_t>(row)));
    a->inds = static_cast<int16_t*>(std::calloc(cells, sizeof(int16_t)));
    a->lens = static_cast<uint16_t*>(std::calloc(cells, sizeof(uint16_t)));
    if (!a->data || !a->inds || !a->lens) {
        db_value_area_free(stream);
        return ZE_OUT_OF_SVMEM;
    }
    return 0;
}

// The row is checked against the capacity, not against row_count, because S_copy_row_data asks for
// the slot of a row before it counts that row.
void* db_value_slot(_DB_StreamRecord* stream, int32_t column, int32_t row) {
    if (!stream || !stream->values)
        return nullptr;
    DB_ValueArea* a = stream->values;
    if (column < 0 || column >= a->columns || row < 0 || row >= a->rows)
        return nullptr;
    return a->data + static_cast<size_t>(row) * static_cast<size_t>(a->row_bytes) +
           a->offsets[column];
}

// Mode 0 overwrites row 0, whose addresses S_bind_insert_table has bound. Mode 1 fills the row at
// row_count and counts it only after the last column, so a row refused halfway stays uncounted and
// the next call writes over it.
int S_copy_row_data(_DB_StreamRecord* stream, const int16_t* indicators, void* const* values,
                    int mode) {
    if (!stream || !stream->values || !indicators || !values)
        return ZE_INVALID_POINTER;
    DB_ValueArea* a = stream->values;
    int32_t row = 0;
    if (mode == 1) {
        row = a->row_count;
        if (row >= a->rows)
            return ZE_INVALID_PARAM_VALUE; // the array buffer is full: flush first
    }
    for (int32_t i = 0; i < a->columns; ++i) {
        const ZE_COLUMN_DEFW& def = a->defs[i];
        // Indicators and lengths are stored row by row: with 9 columns, column 3 of row 2 is entry
        // 2 * 9 + 3 = 21.
        int16_t& ind = a->inds[static_cast<size_t>(row) * a->columns + i];
        uint16_t& len = a->lens[static_cast<size_t>(row) * a->columns + i];
        uint8_t* slot = static_cast<uint8_t*>(db_value_slot(stream, i, row));
        // The type is checked before the NULL test, so a column of an invalid type is refused even
        // when its value is NULL.
        if (def.zel_type <= 0 || def.zel_type > ZE_NCLOB_TYPE) {
            ZES_print_zelerr(logOf(stream), 0, "S_copy_row_data::Invalid column data type (%d)\n",
                             static_cast<int>(def.zel_type));
            return ZE_WRONG_COLUMN_TYPE;
        }
        // A null value pointer counts as NULL whatever the indicator says. The slot keeps its
        // earlier bytes; the -1 indicator tells Oracle to ignore them.
        if (indicators[i] == DB_VALUE_NULL || !values[i]) {
            ind = -1;
            len = 0;
            continue;
        }
        ind = 0;
        const void* v = values[i];
        switch (def.zel_type) {
        case ZE_INT16_TYPE:
        case ZE_INT32_TYPE:
        case ZE_FLOAT32_TYPE:
        case ZE_FLOAT64_TYPE:
        case ZE_RASTER_TYPE:
        case ZE_UUID_TYPE:
        case ZE_BLOB_TYPE:
        case ZE_CLOB_TYPE:
        case ZE_NCLOB_TYPE: {
            // These types are copied as they are. For a large value that is just the ZE_BLOB_INFO,
            // its length and buffer pointer, so the client's buffer must stay valid for as long as
            // the slot is used. The shape tail plays no part for these types, hence the 0.
            const int64_t n = rawSlotBytes(def, 0);
            std::memcpy(slot, v, static_cast<size_t>(n));
            len = static_cast<uint16_t>(n);
            break;
        }
        case ZE_XML_TYPE: {
            // The column holds the document's id (the document is written
            // before the row); a value without an id names no document.
            const int32_t id = db_xml_value_id(v);
            std::memset(slot, 0, DB_SLOT_XML_BYTES);
            std::memcpy(slot, &id, sizeof id);
            len = sizeof id;
            // Takes back the "has a value" indicator set before the switch.
            if (id <= 0) {
                ind = -1;
                len = 0;
            }
            break;
        }
        case ZE_STRING_TYPE:
        case ZE_NSTRING_TYPE: {
            // Up to the column's width in UTF-16 units (what the bind
            // passes), terminated.
            const WCHAR* text = static_cast<const WCHAR*>(v);
            size_t units = 0;
            // Width 40 has a slot of 168 bytes, so 83 units fit beside the terminator, but the
            // column width lowers the limit to 40. Longer text is cut there and no error is
            // returned.
            const size_t max_units = static_cast<size_t>(a->slot_bytes[i] / 2 - 1);
            const size_t width = def.size > 0 ? static_cast<size_t>(def.size) : max_units;
            const size_t limit = width < max_units ? width : max_units;
            while (units < limit && text[units])
                ++units;
            std::memcpy(slot, text, units * sizeof(WCHAR));
            reinterpret_cast<WCHAR*>(slot)[units] = 0;
            // The length is in bytes without the terminator. At the greatest width it is 16383 * 2
            // = 32766, which fits the 16-bit length.
            len = static_cast<uint16_t>(units * 2);
            break;
        }
        case ZE_DATE_TYPE:
            db_zel_date_to_dbms(static_cast<const struct tm*>(v), slot);
            len = DB_SLOT_DATE_BYTES;
            break;
        case ZE_INT64_TYPE: {
            int64_t value = 0;
            std::memcpy(&value, v, sizeof value);
            // The slot holds the number in Oracle's VARNUM form, not as an int64_t; S_bind_column
            // binds it with the matching type.
            db_int64_to_varnumber(value, slot);
            len = DB_SLOT_INT64_BYTES;
            break;
        }
        case ZE_SHAPE_TYPE:
            if (mode == 1) {
                len = 4; // the feature id follows with the array insert
            } else {
                // The whole shape record is copied, but the length is 4 because S_bind_column
                // binds only the first four bytes of the slot, as an integer.
                std::memcpy(slot, v, DB_SLOT_SHAPE_BYTES);
                len = 4;
            }
            break;
        default:
            break;
        }
    }
    if (mode == 1)
        ++a->row_count;
    return 0;
}

// Returns 0 when the bytes are in the plain form and 1 when they are not, which includes an empty
// or undecodable value. Other results are errors, so a caller must not treat every nonzero result
// as 1.
int S_check_cad_for_curve(_DB_StreamRecord* stream, const uint8_t* cad_bytes, int32_t length) {
    if (!stream || !stream->values || (!cad_bytes && length > 0))
        return ZE_INVALID_POINTER;
    DB_ValueArea* a = stream->values;
    if (length > a->curve_scratch_bytes) {
        // The result goes into a separate pointer first: if realloc fails, the old buffer is still
        // valid and still belongs to the area.
        auto* grown = static_cast<uint8_t*>(std::realloc(a->curve_scratch, length));
        if (!grown)
            return ZE_OUT_OF_SVMEM;
        a->curve_scratch = grown;
        a->curve_scratch_bytes = length;
    }
    if (length > 0)
        std::memcpy(a->curve_scratch, cad_bytes, static_cast<size_t>(length));
    const unsigned char* end = a->curve_scratch + (length > 0 ? length : 0);
    LONG lead = 0;
    const unsigned char* p =
        length > 0 ? ZES_decode_varLONG_bounded(a->curve_scratch, end, &lead) : nullptr;
    // Bytes too short to hold the plain form's word are not the plain form.
    if (!p || end - p < 4)
        return 1;
    // Built low byte first, so the result does not depend on the machine's byte order: bytes 01 02
    // 03 04 give 0x04030201.
    const uint32_t word =
        uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    return word == DB_CAD_PLAIN_WORD ? 0 : 1;
}

// OCI keeps the addresses of value, indicator and length and reads them at execute. They must stay
// in place until then, and building the value area anew calls for new binds. For the fixed-size
// types length must not be null, since it is preset here.
int S_bind_column(_DB_StreamRecord* stream, DB_SDA_DEF* sda, const char* name,
                  const ZE_COLUMN_DEFW* column, void* value, int16_t* indicator, uint16_t* length,
                  int32_t lob_type, int32_t locator_slot) {
    if (!stream || !sda || !name || !column || !value)
        return ZE_INVALID_POINTER;
    uint16_t type = 0;
    int32_t size = 0;
    void* where = value;
    switch (column->zel_type) {
    case ZE_INT16_TYPE:
        type = EXT_INTEGER_value;
        size = 2;
        *length = 2;
        break;
    case ZE_INT32_TYPE:
    // These three bind the first word of their slot as a 4-byte integer; the rest of the slot is
    // not sent.
    case ZE_SHAPE_TYPE:
    case ZE_RASTER_TYPE:
    case ZE_XML_TYPE:
        type = EXT_INTEGER_value;
        size = 4;
        *length = 4;
        break;
    case ZE_FLOAT32_TYPE:
        type = EXT_FLOAT_value;
        size = 4;
        *length = 4;
        break;
    case ZE_FLOAT64_TYPE:
        type = EXT_FLOAT_value;
        size = 8;
        *length = 8;
        break;
    case ZE_STRING_TYPE:
    case ZE_NSTRING_TYPE:
        type = EXT_CHAR;
        // The terminator is included: width 40 binds 82 bytes. The length is not preset, because
        // S_copy_row_data stores the actual one for each row.
        size = column->size * 2 + 2;
        break;
    case ZE_DATE_TYPE:
        type = EXT_DATE_value;
        size = DB_SLOT_DATE_BYTES;
        *length = DB_SLOT_DATE_BYTES;
        break;
    case ZE_INT64_TYPE:
        type = EXT_VARNUM_value;
        size = DB_SLOT_INT64_BYTES;
        *length = DB_SLOT_INT64_BYTES;
        break;
    case ZE_UUID_TYPE:
        type = EXT_CHAR;
        size = DB_SLOT_UUID_BYTES;
        *length = DB_SLOT_UUID_BYTES;
        break;
    case ZE_BLOB_TYPE:
    case ZE_CLOB_TYPE:
    case ZE_NCLOB_TYPE: {
        if (column->zel_type == ZE_BLOB_TYPE && lob_type == EXT_LONG_RAW_value) {
            auto* info = static_cast<ZE_BLOB_INFO*>(value);
            // The bind's length is 16 bits wide, so 65535 bytes is the most this path takes; 65536
            // would wrap to 0.
            if (info->blob_length < 0 || info->blob_length > 0xFFFF)
                return ZE_INVALID_PARAM_VALUE;
            type = EXT_LONG_RAW_value;
            where = info->blob_buffer;
            size = info->blob_length;
            *length = static_cast<uint16_t>(info->blob_length);
            break;
        }
        DB_ValueArea* a = stream->values;
        if (!a || locator_slot < 0 || locator_slot >= a->columns)
            return ZE_INVALID_PARAM_VALUE;
        auto** locator = reinterpret_cast<OCILobLocator**>(&a->lob_locators[locator_slot]);
        // A repeated bind takes a fresh locator, so the one of the previous bind is released
        // first.
        if (*locator)
            db_oci_LOB_free_descriptor(locator);
        const int rc = db_oci_LOB_alloc_descriptor(stream->conn, locator);
        if (rc != 0)
            return rc;
        type = column->zel_type == ZE_BLOB_TYPE ? EXT_BLOB_value : EXT_CLOB_value;
        where = locator;
        size = sizeof(OCILobLocator*);
        // A locator bind has neither indicator nor length. The value's bytes are not passed here,
        // only the place where Oracle returns the locator.
        indicator = nullptr;
        length = nullptr;
        break;
    }
    default:
        ZES_print_zelerr(logOf(stream), 0, "S_bind_column::Invalid column data type (%d)\n",
                         static_cast<int>(column->zel_type));
        return ZE_WRONG_COLUMN_TYPE;
    }
    // Must come before the bind: the same, possibly capped, length is handed to
    // db_char_bind_national afterwards as the maximum data size.
    size = db_char_bind_length(type, size);
    const int rc = db_sda_bind_by_name(sda, name, where, size, type, indicator, length);
    if (rc != 0) {
        ZES_print_zelerr(logOf(stream), 0, "S_bind_column OCI Bind Error (%d).\n", rc);
        // The Oracle error is read from the descriptor, so it has to be recorded before the
        // descriptor is freed. After ZE_DBMS_ERROR the caller must not go on with sda.
        db_stream_err(stream, db_sda_oci_error(sda));
        db_sda_free(sda);
        return ZE_DBMS_ERROR;
    }
    if (db_char_bind_national(stream, sda, name, column->zel_type, type, size,
                              DB_CHARBIND_SINGLE) != 0) {
        db_sda_free(sda);
        return ZE_DBMS_ERROR;
    }
    return 0;
}

// Computes the number exactly as S_bind_insert_table does. For NAME, a BLOB and ID, column 2 gives
// 2 + 1 - 1, so ID is ":a2", as in the INSERT text that puts large columns last.
int db_insert_placeholder(const _DB_StreamRecord* stream, int32_t column, char* name, size_t size) {
    if (!stream || !stream->values || column < 0 || column >= stream->values->columns)
        return ZE_INVALID_POINTER;
    const DB_ValueArea* a = stream->values;
    int32_t lobs_before = 0;
    for (int32_t i = 0; i < column; ++i) {
        const int32_t t = a->db_lob_types[i];
        if (lobType(a->defs[i].zel_type) &&
            (t == EXT_LONG_RAW_value || t == EXT_BLOB_value || t == EXT_CLOB_value))
            ++lobs_before;
    }
    std::snprintf(name, size, ":a%d", static_cast<int>(column + 1 - lobs_before));
    return 0;
}

// Binds row 0 only, once for the statement; later single rows just refill the same slots through
// S_copy_row_data in mode 0. It stops at the first failure, when S_bind_column may already have
// freed the descriptor.
int S_bind_insert_table(_DB_StreamRecord* stream) {
    if (!stream || !stream->values || !stream->values->bind_sda)
        return ZE_INVALID_POINTER;
    DB_ValueArea* a = stream->values;
    int32_t lobs_before = 0;
    for (int32_t i = 0; i < a->columns; ++i) {
        const ZE_COLUMN_DEFW& def = a->defs[i];
        // Large columns stand at the end of the INSERT, so each one lowers the numbers of the
        // ordinary columns after it.
        if (lobType(def.zel_type)) {
            const int32_t t = a->db_lob_types[i];
            if (t == EXT_LONG_RAW_value || t == EXT_BLOB_value || t == EXT_CLOB_value)
                ++lobs_before;
            continue; // bound at execute time
        }
        // The skipped shape keeps its number: with the shape at index 1 and no large column before
        // it, ":a2" is left to its writer and index 2 is still ":a3".
        if (stream->edit && (stream->edit->sdo_shape || stream->edit->st_shape) &&
            i == stream->edit->shape_column)
            continue; // the SDO_GEOMETRY or ST_GEOMETRY object, bound by its writer
        char name[16];
        std::snprintf(name, sizeof name, ":a%d", static_cast<int>(i + 1 - lobs_before));
        const int rc = S_bind_column(stream, a->bind_sda, name, &def, db_value_slot(stream, i, 0),
                                     &a->inds[i], &a->lens[i], 0, i);
        if (rc != 0)
            return rc;
    }
    return 0;
}
