// Row values of edit streams: the value slots of a stream, the copy of the
// server's row into them and the bind of each slot to its marker.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "dbcoltype.h"
#include "dbconn.h"
#include "dbinsert.h"
#include "dbstream.h"
#include "zeldata.h"
#include "zelerrlog.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

constexpr int kDivUuidUnits = 39;
constexpr LONG kDivMaxTextWidth = 32672; // the longest DB2 VARCHAR, characters

bool divLob(LONG type) {
    return type == ZE_BLOB_TYPE || type == ZE_CLOB_TYPE || type == ZE_NCLOB_TYPE;
}

bool divText(LONG type) {
    return type == ZE_STRING_TYPE || type == ZE_NSTRING_TYPE || type == ZE_UUID_TYPE;
}

// The characters a text slot holds (its terminator not counted).
size_t divTextUnits(const ZE_COLUMN_DEFW* def) {
    const size_t width = def->size > 0 ? size_t(def->size) : 0;
    if (def->zel_type == ZE_UUID_TYPE)
        return kDivUuidUnits - 1;
    if (def->zel_type == ZE_NSTRING_TYPE)
        return 2 * width + 1;
    return width;
}

bool divNoWidth(const ZE_COLUMN_DEFW* def) {
    return def->zel_type != ZE_UUID_TYPE && def->size <= 0;
}

// The bytes of a column's slot, 0 for an invalid type.
size_t divSlotBytes(const ZE_COLUMN_DEFW* def) {
    switch (def->zel_type) {
    case ZE_INT16_TYPE:
        return sizeof(int16_t);
    case ZE_INT32_TYPE:
    case ZE_FLOAT32_TYPE:
        return 4;
    case ZE_FLOAT64_TYPE:
    case ZE_INT64_TYPE:
        return 8;
    case ZE_BLOB_TYPE:
    case ZE_CLOB_TYPE:
    case ZE_NCLOB_TYPE:
        return sizeof(ZE_BLOB_INFO);
    case ZE_STRING_TYPE:
    case ZE_NSTRING_TYPE:
    case ZE_UUID_TYPE:
        if (def->size > kDivMaxTextWidth)
            return 0; // no text column is this wide
        return (divTextUnits(def) + 1) * sizeof(WCHAR);
    case ZE_DATE_TYPE:
        return sizeof(SQL_TIMESTAMP_STRUCT);
    case ZE_SHAPE_TYPE:
        return sizeof(void*); // the row's shape goes through the shape blob
    default:
        return 0;
    }
}

size_t divRound8(size_t n) {
    return (n + 7) & ~size_t(7);
}

int divBadType(_DB_StreamRecord* s, const char* who, LONG type) {
    ZES_print_zelerr(s->conn->error_log, 0, "%s::Invalid column data type (%d)\n", who, int(type));
    return DB_INSERT_BAD_TYPE;
}

} // namespace

int db_insert_layout_slots(_DB_StreamRecord* s, DB_InsertStream* ins) {
    const size_t n = size_t(ins->num_columns > 0 ? ins->num_columns : 0);
    size_t total = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t bytes = divSlotBytes(&ins->defs[i]);
        if (bytes == 0)
            return divBadType(s, "DB_stream_init_array_insert", ins->defs[i].zel_type);
        total += divRound8(bytes);
        if (divLob(ins->defs[i].zel_type))
            ins->has_lobs = 1;
    }
    ins->slot_buffer = static_cast<unsigned char*>(std::calloc(total ? total : 1, 1));
    if (ins->slot_buffer == nullptr)
        return ZE_OUT_OF_SVMEM;
    size_t at = 0;
    for (size_t i = 0; i < n; ++i) {
        ins->slots[i] = ins->slot_buffer + at;
        at += divRound8(divSlotBytes(&ins->defs[i]));
    }
    return 0;
}

void S_zel_date_to_dbms(const struct tm* in, void* out, int16_t kind) {
    if (kind != SQL_DATE && kind != SQL_TIME)
        kind = SQL_TIMESTAMP;
    db_zel_date_to_dbms(in, out, kind);
}

int S_copy_row_data(_DB_StreamRecord* s, const int16_t* indicators, void** values) {
    auto* ins = db_insert_stream(s, 0);
    if (ins == nullptr || indicators == nullptr || values == nullptr)
        return ZE_INVALID_POINTER;
    for (int i = 0; i < ins->num_columns; ++i) {
        const ZE_COLUMN_DEFW* def = &ins->defs[i];
        void* slot = ins->slots[i];
        if (def->zel_type <= 0 || def->zel_type > ZE_NCLOB_TYPE)
            return divBadType(s, "S_copy_row_data", def->zel_type);
        if (indicators[i] == 1 || values[i] == nullptr) {
            ins->ind[i] = SQL_NULL_DATA;
            continue;
        }
        ins->ind[i] = divText(def->zel_type) ? SQL_NTS : 0;
        if (divText(def->zel_type) && divNoWidth(def)) {
            ins->ind[i] = SQL_NULL_DATA; // a column of no width takes no text
            continue;
        }
        switch (def->zel_type) {
        case ZE_INT16_TYPE:
            std::memcpy(slot, values[i], sizeof(int16_t));
            break;
        case ZE_INT32_TYPE:
        case ZE_FLOAT32_TYPE:
            std::memcpy(slot, values[i], 4);
            break;
        case ZE_FLOAT64_TYPE:
        case ZE_INT64_TYPE:
            std::memcpy(slot, values[i], 8);
            break;
        case ZE_BLOB_TYPE:
        case ZE_CLOB_TYPE:
        case ZE_NCLOB_TYPE: {
            std::memcpy(slot, values[i], sizeof(ZE_BLOB_INFO));
            const auto* lob = static_cast<const ZE_BLOB_INFO*>(slot);
            if (lob->blob_length < 0 || (lob->blob_length > 0 && lob->blob_buffer == nullptr))
                return ZE_INVALID_POINTER;
            ins->ind[i] = lob->blob_length;
            break;
        }
        case ZE_STRING_TYPE:
        case ZE_NSTRING_TYPE:
        case ZE_UUID_TYPE: {
            const size_t units = divTextUnits(def);
            auto* out = static_cast<WCHAR*>(slot);
            const auto* in = static_cast<const WCHAR*>(values[i]);
            size_t k = 0;
            for (; k < units && in[k] != 0; ++k)
                out[k] = in[k];
            out[k] = 0;
            break;
        }
        case ZE_DATE_TYPE:
            S_zel_date_to_dbms(static_cast<const struct tm*>(values[i]), slot, ins->date_kinds[i]);
            break;
        case ZE_SHAPE_TYPE:
            if (i != ins->shape_index)
                return divBadType(s, "S_copy_row_data", def->zel_type);
            if (int rc =
                    db_insert_shape_blob(s, ins, static_cast<const _ZE_ShapeRecord*>(values[i])))
                return rc;
            ins->ind[i] = SQLLEN(ins->shape_blob_used);
            break;
        default: // rasters and XML never reach these slots
            return divBadType(s, "S_copy_row_data", def->zel_type);
        }
    }
    return 0;
}

int S_bind_column(_DB_StreamRecord* s, DB_CLI_DEF* def, int column, int position,
                  const ZE_COLUMN_DEFW* cd, void* data, SQLLEN* ind) {
    auto* ins = db_insert_stream(s, 0);
    if (ins != nullptr && ins->shape_index >= 0 && column > ins->shape_index)
        ++position; // the shape writer takes two markers
    int16_t c_type = 0, sql_type = 0;
    SQLULEN size = 0;
    SQLLEN length = 0;
    const LONG type = cd->zel_type;
    switch (type) {
    case ZE_INT16_TYPE:
        c_type = SQL_C_SHORT, sql_type = SQL_SMALLINT, size = 2, length = 2;
        break;
    case ZE_INT32_TYPE:
        c_type = SQL_C_LONG, sql_type = SQL_INTEGER, length = 4;
        break;
    case ZE_FLOAT32_TYPE:
        c_type = SQL_C_FLOAT, sql_type = SQL_FLOAT, size = 4, length = 4;
        break;
    case ZE_FLOAT64_TYPE:
        c_type = SQL_C_DOUBLE, sql_type = SQL_DOUBLE, size = 8, length = 8;
        break;
    case ZE_INT64_TYPE:
        c_type = SQL_C_SBIGINT, sql_type = SQL_BIGINT, length = 8;
        break;
    case ZE_STRING_TYPE:
    case ZE_NSTRING_TYPE:
    case ZE_UUID_TYPE: {
        // Sizes in characters: the call layer gives the driver bytes.
        c_type = SQL_C_WCHAR, sql_type = SQL_WCHAR;
        size = divTextUnits(cd) + 1;
        length = SQLLEN(size);
        if (divNoWidth(cd))
            *ind = SQL_NULL_DATA; // a column of no width takes no text
        break;
    }
    case ZE_BLOB_TYPE:
    case ZE_CLOB_TYPE:
    case ZE_NCLOB_TYPE: {
        const auto* lob = static_cast<const ZE_BLOB_INFO*>(data);
        // A NULL points nowhere: the slot may still hold an earlier row's data.
        const bool null = *ind == SQL_NULL_DATA;
        const SQLLEN bytes = null ? 0 : lob->blob_length;
        data = null ? nullptr : lob->blob_buffer;
        // The server hands both kinds of character large object over as
        // UTF-16 (its CLOB record holds UTF-16 text), bound as wide text.
        if (type == ZE_BLOB_TYPE)
            c_type = SQL_C_BINARY, sql_type = SQL_BLOB;
        else if (type == ZE_CLOB_TYPE)
            c_type = SQL_C_WCHAR, sql_type = SQL_CLOB;
        else
            c_type = SQL_C_WCHAR, sql_type = SQL_DBCLOB;
        // UTF-16 lengths go to the call layer in characters.
        const SQLLEN units = type != ZE_BLOB_TYPE ? bytes / SQLLEN(sizeof(WCHAR)) : bytes;
        size = SQLULEN(units > 0 ? units : 1);
        length = units;
        break;
    }
    case ZE_DATE_TYPE: {
        const int16_t kind = ins != nullptr ? ins->date_kinds[column] : SQL_TIMESTAMP;
        c_type = sql_type = kind;
        length = kind == SQL_TIMESTAMP ? 16 : 6;
        break;
    }
    default:
        return divBadType(s, "S_bind_column", type);
    }
    db_cli_set_bind_pos(def, position);
    const int rc = db_cli_bind_by_pos(def, c_type, sql_type, size, data, length, ind);
    if (rc != 0) {
        ZES_print_zelerr(s->conn->error_log, 0, "S_bind_column Bind Error (%d).\n", rc);
        db_cli_set_stream_err(def, s);
        db_cli_close(def);
        return DB_CLI_ERR_DBMS;
    }
    return 0;
}

int db_shape_writer_text(int geo_type, int32_t srid, SQLStringBuilder* text) {
    static const char* const kNames[] = {"GeometryFromZel",
                                         "PointFromZel",
                                         "LineFromZel",
                                         "LineFromZel",
                                         "PolyFromZel",
                                         "PolyFromZel",
                                         "GeometryCollectionFromZel",
                                         "MPointFromZel",
                                         "MLineFromZel",
                                         "MLineFromZel",
                                         "MPolyFromZel",
                                         "MPolyFromZel"};
    if (text == nullptr || geo_type < 0 || geo_type > 11)
        return DB_INSERT_BAD_TYPE;
    char call[160];
    if (srid >= 2000000000 && srid <= 2000001000)
        std::snprintf(call, sizeof call, "%s.%s(cast (? as blob(4M)),cast (? as varchar(%d)),%d)",
                      "DB2GSE", kNames[geo_type], 255, int(srid));
    else
        std::snprintf(call, sizeof call, "%s.%s(cast (? as blob(4M)),cast (? as varchar(%d)))",
                      "DB2GSE", kNames[geo_type], 255);
    return db_SQLstring_concat(text, call);
}

int db_insert_take_columns(_DB_StreamRecord* s, DB_InsertStream* ins, const ZE_COLUMN_DEFW* defs,
                           int16_t count) {
    std::free(ins->defs);
    std::free(ins->slot_buffer);
    ins->slot_buffer = nullptr;
    ins->defs = static_cast<ZE_COLUMN_DEFW*>(std::malloc(size_t(count) * sizeof(ZE_COLUMN_DEFW)));
    if (ins->defs == nullptr)
        return ZE_OUT_OF_SVMEM;
    std::memcpy(ins->defs, defs, size_t(count) * sizeof(ZE_COLUMN_DEFW));
    for (int16_t i = 0; i < count; ++i)
        ins->date_kinds[i] = SQL_TIMESTAMP;
    return db_insert_layout_slots(s, ins);
}
