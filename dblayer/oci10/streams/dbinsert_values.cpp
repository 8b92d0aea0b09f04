// The edited row's values: the value area laid out for one row or an array
// buffer, and its binds (see dbinsert_values.h).

#include "dbinsert_values.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "OraDriver.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbinsert.h"
#include "dbinsert_sql.h"
#include "dbstream.h"
#include "dbutil.h"
#include "dbvalue.h"
#include "dbvalue_charbind.h"
#include "zelerrlog.h"
#include "zelrecords.h"
#include "zelwstr.h"

namespace {

namespace ext = oradrv::ext;

bool isLob(int32_t zel_type) {
    return zel_type == ZE_BLOB_TYPE || zel_type == ZE_CLOB_TYPE || zel_type == ZE_NCLOB_TYPE;
}

int bindFailed(_DB_StreamRecord* stream, DB_SDA_DEF* sda, const char* format) {
    DB_OCI_ERROR err = db_sda_oci_error(sda);
    ZES_print_zelerr(stream->conn->error_log, 0, format, static_cast<int>(err.code));
    db_stream_err(stream, err);
    return DB_ERR_DBMS;
}

// The placeholder of column i: an UPDATE numbers every column i + 1; an
// INSERT numbers its listed columns from 1 and gives the held-back ones
// (LONG RAW, BLOB, CLOB) the numbers it wrote at the end.
int placeholderNumber(const DB_EditStream* e, int i, int numbering) {
    if (numbering == DB_EDIT_NUMBER_UPDATE)
        return i + 1;
    if (db_edit_is_held_back_type(e->columns[i].dbms_type) && e->columns[i].lob_number > 0)
        return e->columns[i].lob_number;
    int held = 0;
    for (int k = 0; k < i; ++k)
        if (db_edit_is_held_back_type(e->columns[k].dbms_type))
            ++held;
    return i + 1 - held;
}

// Bind size and external type of a slot in an array buffer.
bool arrayForm(const ZE_COLUMN_DEFW& def, int32_t* bytes, uint16_t* type) {
    switch (def.zel_type) {
    case ZE_INT16_TYPE:
        *bytes = 2, *type = ext::INT;
        return true;
    case ZE_INT32_TYPE:
    case ZE_SHAPE_TYPE: // the feature id
        *bytes = 4, *type = ext::INT;
        return true;
    case ZE_FLOAT32_TYPE:
        *bytes = 4, *type = ext::FLT;
        return true;
    case ZE_FLOAT64_TYPE:
        *bytes = 8, *type = ext::FLT;
        return true;
    case ZE_STRING_TYPE:
    case ZE_NSTRING_TYPE:
        *bytes = def.size * 4 + 2, *type = ext::CHR;
        return true;
    case ZE_DATE_TYPE:
        *bytes = DB_SLOT_DATE_BYTES, *type = ext::DAT;
        return true;
    case ZE_INT64_TYPE:
        *bytes = DB_SLOT_INT64_BYTES, *type = ext::VNU;
        return true;
    case ZE_UUID_TYPE:
        *bytes = DB_SLOT_UUID_BYTES, *type = ext::CHR;
        return true;
    default:
        return false;
    }
}

} // namespace

int db_edit_take_column_defs(_DB_StreamRecord* stream, DB_EditStream* e, int count,
                             const ZE_COLUMN_DEFW* defs, const char* who) {
    if (!defs || count != e->column_count)
        return -65;
    std::free(e->defs);
    e->defs = static_cast<ZE_COLUMN_DEFW*>(std::calloc(size_t(count), sizeof(ZE_COLUMN_DEFW)));
    if (!e->defs)
        return DB_ERR_NO_MEMORY;
    std::memcpy(e->defs, defs, size_t(count) * sizeof(ZE_COLUMN_DEFW));
    e->has_xml = 0;
    for (int i = 0; i < count; ++i) {
        const LONG type = defs[i].zel_type;
        if (type < 1 || type > 15) {
            ZES_print_zelerr(stream->conn->error_log, 0, "%s::Invalid column data type (%d)\n", who,
                             static_cast<int>(type));
            return -114;
        }
        // Shapes need the layer's feature writer, rasters and XML documents
        // their writers; a large column takes a large value only.
        // An insert's raster column takes the id of the raster the server
        // stored before the row (the slot's first word); an update's the id
        // of the raster its raster update left in the row.
        if ((type == ZE_SHAPE_TYPE && i != e->shape_column) ||
            (type == ZE_RASTER_TYPE && e->kind != DB_EDIT_INSERT && e->kind != DB_EDIT_UPDATE) ||
            (type == ZE_XML_TYPE && e->kind == DB_EDIT_DELETE))
            return -114;
        // A row with documents is written at once, its documents with it.
        if (type == ZE_XML_TYPE)
            e->has_xml = 1;
        if (db_edit_is_held_back_type(e->columns[i].dbms_type) && !isLob(type))
            return -114;
        if (isLob(type))
            e->has_lob = 1;
    }
    return 0;
}

int db_edit_values_single(_DB_StreamRecord* stream, DB_EditStream* e, int numbering) {
    int rc = db_value_area_init(stream, e->defs, e->column_count, 1, 0);
    if (rc != 0)
        return rc;
    DB_ValueArea* a = stream->values;
    a->bind_sda = &e->sda;
    for (int i = 0; i < e->column_count; ++i) {
        a->inds[i] = -1;
        if (isLob(e->defs[i].zel_type) && db_edit_is_held_back_type(e->columns[i].dbms_type))
            a->db_lob_types[i] = e->columns[i].dbms_type;
    }
    if (numbering == DB_EDIT_NUMBER_INSERT) {
        rc = S_bind_insert_table(stream);
    } else {
        for (int i = 0; i < e->column_count && rc == 0; ++i) {
            if (isLob(e->defs[i].zel_type))
                continue;
            char name[16];
            std::snprintf(name, sizeof name, ":a%d", i + 1);
            rc = S_bind_column(stream, &e->sda, name, &e->defs[i], db_value_slot(stream, i, 0),
                               &a->inds[i], &a->lens[i], 0, i);
        }
    }
    if (rc == 0 && e->state_id > 0) {
        e->state_ids = static_cast<uint8_t*>(std::calloc(1, DB_VARNUM_SLOT));
        if (!e->state_ids)
            return DB_ERR_NO_MEMORY;
        db_int64_to_varnumber(e->state_id, e->state_ids);
        if (db_sda_bind_by_name(&e->sda, ":s1", e->state_ids, DB_VARNUM_SLOT, ext::VNU, nullptr,
                                nullptr) != 0)
            return bindFailed(stream, &e->sda, "S_bind_column OCI Bind Error (%d).\n");
    }
    if (rc != 0 && e->sda.tag[0] == 0)
        e->sda_ready = 0; // a failed bind freed the descriptor
    return rc;
}

int db_edit_bind_array(_DB_StreamRecord* stream, DB_EditStream* e, const char* who) {
    char format[96];
    std::snprintf(format, sizeof format, "%s OCI Bind Error (%%d).\n", who);
    DB_ValueArea* a = stream->values;
    const int32_t cellSkip = a->columns * int32_t(sizeof(int16_t));
    for (int i = 0; i < e->column_count; ++i) {
        // An ST_GEOMETRY shape is the statement's ":st1", bound to its objects.
        if (e->st_shape && i == e->shape_column)
            continue;
        int32_t bytes = 0;
        uint16_t type = 0;
        if (!arrayForm(e->defs[i], &bytes, &type))
            return -114;
        char name[16];
        std::snprintf(name, sizeof name, ":a%d", i + 1);
        bytes = db_char_bind_length(type, bytes);
        if (db_sda_bind_array_of_struct(&e->sda, name, db_value_slot(stream, i, 0), bytes, type,
                                        &a->inds[i], &a->lens[i], a->row_bytes, cellSkip,
                                        cellSkip) != 0)
            return bindFailed(stream, &e->sda, format);
        if (db_char_bind_national(stream, &e->sda, name, e->defs[i].zel_type, type, bytes,
                                  DB_CHARBIND_ARRAY) != 0)
            return DB_ERR_DBMS;
    }
    if (e->state_id > 0 &&
        db_sda_bind_array_of_struct(&e->sda, ":s1", e->state_ids, DB_VARNUM_SLOT, ext::VNU, nullptr,
                                    nullptr, DB_VARNUM_SLOT, 0, 0) != 0)
        return bindFailed(stream, &e->sda, format);
    return 0;
}

int db_edit_values_array(_DB_StreamRecord* stream, DB_EditStream* e) {
    // Rows per buffer: the byte limit over the row and its 4 bytes of
    // indicator and length; at least one row, at most the array size.
    int64_t row = 0;
    for (int i = 0; i < e->column_count; ++i) {
        int error = 0;
        row += db_value_slot_bytes(&e->defs[i], 0, &error);
        if (error != 0)
            return error;
    }
    const int64_t m = e->array_limit / (row + 4);
    int rows = int(m < 1 ? 1 : (m < e->array_size ? m : e->array_size));
    int rc = db_value_area_init(stream, e->defs, e->column_count, rows, 0);
    if (rc != 0)
        return rc;
    stream->values->row_count = 0;
    if (e->state_id > 0) {
        e->state_ids = static_cast<uint8_t*>(std::calloc(size_t(rows), DB_VARNUM_SLOT));
        if (!e->state_ids)
            return DB_ERR_NO_MEMORY;
        uint8_t number[DB_VARNUM_SLOT] = {};
        db_int64_to_varnumber(e->state_id, number);
        for (int r = 0; r < rows; ++r)
            std::memcpy(e->state_ids + size_t(r) * DB_VARNUM_SLOT, number, DB_VARNUM_SLOT);
    }
    e->rows_per_buffer = rows;
    e->total = 0;
    e->attributes_flushed = 0;
    return db_edit_bind_array(stream, e, "S_allocate_insert_attr_array");
}

int db_edit_bind_held_back(_DB_StreamRecord* stream, DB_EditStream* e, const int16_t* indicators,
                           void* const* values, int numbering) {
    for (int i = 0; i < e->column_count; ++i) {
        const LONG zel = e->defs[i].zel_type;
        if (!isLob(zel))
            continue;
        DB_EditColumn& c = e->columns[i];
        char name[16];
        std::snprintf(name, sizeof name, ":a%d", placeholderNumber(e, i, numbering));
        // A CLOB or NCLOB column takes characters (LONG), any other bytes
        // (LONG RAW).
        const uint16_t type = zel == ZE_BLOB_TYPE ? ext::LBI : ext::LNG;
        const ZE_BLOB_INFO* lob = static_cast<const ZE_BLOB_INFO*>(values[i]);
        const bool present = indicators[i] == 2 && lob != nullptr;
        // A length the value cannot have is refused, not cut.
        if (present && lob->blob_length < 0)
            return -66;
        if (present && lob->blob_length > 0 && lob->blob_buffer == nullptr)
            return -65;
        // Every large value's length is in bytes (an NCLOB's are UTF-16).
        int32_t bytes = 0;
        void* data = nullptr;
        if (present) {
            if (zel == ZE_NCLOB_TYPE && lob->blob_length % 2 != 0)
                return -66;
            bytes = lob->blob_length;
            data = lob->blob_buffer;
        }
        c.lob_ind = present ? 0 : -1;
        int rc;
        if (zel == ZE_NCLOB_TYPE)
            rc = db_sda_bind_by_name_with_charset(&e->sda, name, data, bytes, type, &c.lob_ind,
                                                  nullptr, 2, DB_OCI_UTF16ID);
        else
            rc = db_sda_bind_by_name(&e->sda, name, data, bytes, type, &c.lob_ind, nullptr);
        if (rc != 0)
            return bindFailed(stream, &e->sda, "BLOB/CLOB OCI Bind Error (%d).\n");
    }
    return 0;
}
