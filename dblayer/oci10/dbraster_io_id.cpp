// The raster id that the row an update stream names holds in its raster
// column.
#include <cstdio>
#include <cstring>

#include "dbconn.h"
#include "dbinsert.h"
#include "dboci.h"
#include "dbparams.h"
#include "dbraster_io.h"
#include "dbraster_io_int.h"
#include "dbstream.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelrecdefs.h"
#include "zelrow.h"
#include "zelwstr.h"

using namespace dbraster;

namespace {

constexpr int kGeoRasterKind = 2;
constexpr int kMultiversioned = 8;

bool equalNoCase(const WCHAR* a, const WCHAR* b) {
    for (; *a != 0 && *b != 0; ++a, ++b) {
        WCHAR x = *a, y = *b;
        if (x >= u'a' && x <= u'z')
            x = WCHAR(x - 32);
        if (y >= u'a' && y <= u'z')
            y = WCHAR(y - 32);
        if (x != y)
            return false;
    }
    return *a == *b;
}

int32_t lastValue(const STREAM_ROW* row) {
    int32_t v = 0;
    if (row != nullptr && row->num_columns > 0 && row->values != nullptr &&
        row->values[row->num_columns - 1] != nullptr)
        std::memcpy(&v, row->values[row->num_columns - 1], sizeof v);
    return v;
}

int queryPlain(_DB_StreamRecord* s, DB_RasterStream& r, const WCHAR* column, const STREAM_ROW* row,
               int row_key, LONG* out) {
    if (column != nullptr && r.raster_column_name[0] != 0 &&
        equalNoCase(column, r.raster_column_name)) {
        *out = row_key ? lastValue(row) : r.raster_id;
        return 0;
    }
    DB_EditStream* edit = s->edit;
    if (edit == nullptr || r.raster_column_name[0] == 0)
        return ZE_INVALID_POINTER;
    DB_SDA_DEF* sda = &s->raster_sda[DB_RASTER_SDA_RASTER_ID];
    openSlot(s->conn, sda);
    if (!slotPrepared(sda) || sda->ndfn_cols == 0) {
        SqlText sql;
        sql.add("SELECT ").add(r.raster_column_name).add(" FROM ").add(edit->target);
        if (edit->where != nullptr && edit->where[0] != 0)
            sql.add(" WHERE ").add(edit->where);
        prepareSlot(sda, s->param_count + 1, 1, sql.c_str());
    }
    if (s->param_count != 0) {
        const int rc = db_stream_set_parameter_values(s, sda);
        if (rc != 0)
            return rc;
    }
    r.row_key_value = lastValue(row);
    if (row_key && row != nullptr) {
        char name[32];
        std::snprintf(name, sizeof name, ":a%d", int(row->num_columns));
        bindInt(sda, name, &r.row_key_value);
    }
    int32_t& value = r.queried_raster_id;
    value = 0;
    defineInt(sda, 1, &value);
    if (executeSlot(sda, 1, false) == 1403) {
        *out = 0;
        return DB_RASTER_NOT_FOUND;
    }
    *out = value;
    const int rc = db_sda_fetch(sda, 1);
    if (rc == 0) {
        ZES_print_zelerr(s->conn->error_log, 0, "\nError: %s\n       %s\n",
                         "DB_stream_query_raster_id", "selection not unique");
        return DB_RASTER_SELECTION_NOT_UNIQUE;
    }
    return 0;
}

} // namespace

int DB_stream_query_raster_id(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                              const _DB_StateSelect*, const WCHAR* column, const STREAM_ROW* row,
                              int row_key, LONG* raster_id) {
    if (stream == nullptr || stream->conn == nullptr || raster_id == nullptr)
        return ZE_INVALID_POINTER;
    *raster_id = 0;
    if (stream->raster_storage == kGeoRasterKind)
        return 0;
    // The versioned view of a multiversioned table is not read here.
    if (registration != nullptr && registration->id != 0 &&
        (registration->flags & kMultiversioned) != 0)
        return DB_RASTER_KIND_NOT_KEPT;
    DB_RasterStream* r = db_raster_stream(stream);
    if (r == nullptr)
        return DB_ERR_NO_MEMORY;
    try {
        return queryPlain(stream, *r, column, row, row_key, raster_id);
    } catch (const RasterOciError& e) {
        return reportStream(stream, "DB_stream_query_raster_id()", e);
    } catch (int code) {
        return code;
    }
}
