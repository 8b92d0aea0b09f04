// Query streams on the server and their row buffers (see svr_sql.h).
#include "svr_sql.h"
#include "svr_state_select.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "svr_buf.h"
#include "svr_query.h"
#include "svr_raster.h"
#include "svr_ssa.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zeldata.h"
#include "zeldb.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelrecords.h"
#include "zelschema.h"
#include "zelshape.h"
#include "zelsock.h"
#include "zelstrmbuf.h"
#include "zelwire.h"
#include "zelwstr.h"
#include <string>

namespace {

// A status to the client, at once (the buffer fill that follows takes
// time), unless the client's next request is already here: an execution's
// status then leaves with the first buffer the request asked for.
int reply(ZES_CHANNEL* channel, LONG status) {
    int rc = clntret(channel, status);
    if (rc == 0 && SV_flush_answers(channel) != 0)
        rc = -1;
    return rc;
}

enum : LONG {
    kSegment = ZE_BLOB_SEGMENT,    // 60000 bytes: the largest large-value segment
    kOutsideGeodeticExtent = -369, // the search window lies outside the geodetic extent
    kOperationModeQuery = 3,
    kOneRasterColumn = -247,     // "Only one raster column is supported in this operation"
    kSqlOneSpatialColumn = -133, // "Only one spatial column is supported in this operation"
    kOlderClientRelease =
        SV_CLIENT_QUERY_FORMS, // clients up to it know no 64-bit integers or UUIDs
};

bool isLob(LONG type) {
    return type == ZE_BLOB_TYPE || type == ZE_CLOB_TYPE || type == ZE_NCLOB_TYPE;
}

// The layer stream's extended error into the server stream's record.
void copyStreamError(_SV_StreamRecord* stream) {
    if (stream->dbStream == nullptr)
        return;
    DB_stream_get_xerr(stream->dbStream, &stream->streamError);
    stream->streamErrorFlag = 1;
}

void setStreamCode(_SV_StreamRecord* stream, LONG code) {
    stream->streamError.zel_error = code;
    stream->streamErrorFlag = 1;
}

void logLine(_SV_StreamRecord* stream, const char* format, LONG a, LONG b = 0) {
    srvr_info* h = stream->owner;
    if (h != nullptr && h->errorLogOpen != 0)
        ZES_print_zelerr(&h->errorLog, 0, format, static_cast<int>(a), static_cast<int>(b));
}

// Frees the bind parameters of a query state; the layer stream forgets
// them first (it keeps pointers to their values).
void freeParams(_DB_StreamRecord* db, SvQueryState* q) {
    if (q->params.num_parameters > 0 && db != nullptr)
        DB_stream_set_parameter_info(db, 0, nullptr, nullptr);
    ZES_free_parameter_pointers(&q->params);
    std::free(q->params.parameter_descs);
    std::memset(&q->params, 0, sizeof q->params);
}

// Frees the row layout of a query state (the state itself stays).
void freeRow(SvQueryState* q) {
    std::free(q->int64AsDouble);
    q->int64AsDouble = nullptr;
    ZES_free_row_pointers(&q->row);
    std::free(q->row.masks);
    std::free(q->row.column_defs);
    std::free(q->row.shape_flags);
    std::memset(&q->row, 0, sizeof q->row);
}

// A fresh query state for a stream being defined: the old one released (the
// layer starts its own statement afresh when the stream is defined again).
int newQueryState(_SV_StreamRecord* stream) {
    sql_stream_release(stream);
    // Parameters an earlier statement of the stream gave the layer stream
    // are not this one's.
    if (stream->dbStream != nullptr)
        DB_stream_set_parameter_info(stream->dbStream, 0, nullptr, nullptr);
    auto* q = static_cast<SvQueryState*>(std::calloc(1, sizeof(SvQueryState)));
    if (q == nullptr)
        return ZE_OUT_OF_SVMEM;
    q->rowId = -1;
    q->rasterColumn = -1;
    stream->query = q;
    return 0;
}

// Describes the prepared statement into the stream's row and lays out the
// value slots (large values with a first segment of 60000 bytes).
// registration (may be null) is the queried table's.
int describeAndLayOut(_SV_StreamRecord* stream, bool allowNoSelect,
                      const ZE_REGINFO* registration = nullptr) {
    SvQueryState* q = stream->query;
    SHORT count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    int rc = DB_stream_describe_sql(stream->dbStream, registration, &count, &defs, nullptr);
    if (rc == SV_NOT_A_SELECT && allowNoSelect) {
        std::free(defs);
        defs = nullptr;
        count = 0;
        rc = 0;
    }
    if (rc != 0) {
        std::free(defs);
        copyStreamError(stream);
        return rc;
    }
    if (count < 0) {
        std::free(defs);
        return ZE_INVALID_PARAM_VALUE;
    }
    q->row.num_columns = count;
    q->row.column_defs = defs;
    q->row.shape_flags = static_cast<LONG*>(std::calloc(count > 0 ? count : 1, sizeof(LONG)));
    if (q->row.shape_flags == nullptr)
        return ZE_OUT_OF_SVMEM;
    return 0;
}

int allocateRow(_SV_StreamRecord* stream) {
    SvQueryState* q = stream->query;
    if (q->row.num_columns == 0)
        return 0;
    int rc = ZES_allocate_row_pointers(&q->row, kSegment);
    if (rc == ZE_INTERNAL_NOMEM || rc == -999)
        return ZE_OUT_OF_SVMEM;
    return rc;
}

int getReadBuffers(_SV_StreamRecord* stream) {
    int rc = stream_get_buffers(stream, SB_WRITE_BUFFER);
    if (rc == -1)
        rc = 0;
    if (rc == 0 && stream->rowBuffer == nullptr)
        rc = ZE_OUT_OF_SVMEM;
    return rc;
}

// Text of a large value into the wire's byte order.
void lobTextToWire(LONG type, ZE_BLOB_INFO* blob) {
    if ((type == ZE_NCLOB_TYPE || type == ZE_CLOB_TYPE) && blob->blob_length > 0)
        ZES_wstr_to_storage(reinterpret_cast<WCHAR*>(blob->blob_buffer),
                            static_cast<int>(blob->blob_length / 2));
}

// A query stream that has been defined and can fill buffers.
bool isDefinedQuery(const _SV_StreamRecord* stream) {
    return stream != nullptr && stream->query != nullptr &&
           (stream->query->queryFlag == 1 || ssa_produces_rows(stream)) &&
           stream->dbStream != nullptr;
}

int fetchDatabaseRow(_SV_StreamRecord* stream) {
    int rc = sql_fetch_database_row(stream);
    if (rc == 0)
        rc = query_search_feature_to_row(stream);
    return rc;
}

// Returns the stream's row buffers to the connection's pool.
void returnBuffers(_SV_StreamRecord* stream) {
    srvr_info* h = stream->owner;
    if (h == nullptr)
        return;
    stream_pool_buffer_put(h, &stream->rowBuffer);
    stream_pool_buffer_put(h, &stream->rasterBuffer);
}

// The raster value of the row: the bands the layer stream read with the
// batch for the row's raster id, as the row carries them.
int fillRasterValue(_SV_StreamRecord* stream) {
    SvQueryState* q = stream->query;
    auto* list = static_cast<ZES_ROW_BANDLIST*>(q->row.value_storage[q->rasterColumn]);
    q->row.values[q->rasterColumn] = list;
    if (list == nullptr)
        return ZE_OUT_OF_SVMEM;
    list->count = 0;
    if (q->row.indicators[q->rasterColumn] != 2)
        return 0;
    int count = 0;
    const ZE_RASBANDINFO* bands = nullptr;
    int rc = db_raster_current_row_bands(stream->dbStream, &count, &bands);
    if (rc != 0)
        return rc;
    if (count <= 0 || bands == nullptr)
        return 0;
    if (list->capacity < count) {
        auto* grown = static_cast<ZES_ROW_BAND*>(
            ZES_calloc(static_cast<size_t>(count), sizeof(ZES_ROW_BAND)));
        if (grown == nullptr)
            return ZE_OUT_OF_SVMEM;
        if (list->capacity > 0)
            ZES_free(list->bands);
        list->bands = grown;
        list->capacity = count;
    }
    for (int i = 0; i < count; ++i) {
        const ZE_RASBANDINFO& from = bands[i];
        ZES_ROW_BAND& to = list->bands[i];
        std::memset(&to, 0, sizeof to);
        for (int k = 0; k < 8; ++k)
            to.values[k] = from.values[k];
        to.block_width = from.values[ZE_RASBAND_BLOCK_WIDTH];
        to.block_height = from.values[ZE_RASBAND_BLOCK_HEIGHT];
        to.origin_x = from.origin_x;
        to.origin_y = from.origin_y;
        to.raster_id = from.raster_id;
        to.raster_column_id = q->rasterColumnId;
        to.envelope = from.envelope;
        static_assert(sizeof from.name <= sizeof to.name, "a band name fits");
        std::memcpy(to.name, from.name, sizeof from.name);
        to.name[ZE_ROW_BAND_NAME_UNITS - 1] = 0;
    }
    list->count = count;
    return 0;
}

} // namespace

int sql_fetch_database_row(_SV_StreamRecord* stream) {
    SvQueryState* q = stream->query;
    // The layer stream hands out the raster column's raster id.
    const bool raster = q->rasterColumn >= 0 && q->rasterColumn < q->row.num_columns;
    if (raster)
        q->row.values[q->rasterColumn] = &q->rasterId;
    int rc = DB_stream_fetch_row(stream->dbStream, 1, q->row.values, q->row.indicators,
                                 q->row.masks, &q->rowId);
    if (raster && rc != 0) {
        // No row: the slot is the row's again, its value empty.
        auto* list = static_cast<ZES_ROW_BANDLIST*>(q->row.value_storage[q->rasterColumn]);
        q->row.values[q->rasterColumn] = list;
        if (list != nullptr)
            list->count = 0;
    } else if (raster) {
        rc = fillRasterValue(stream);
    }
    return rc;
}

// ---- Query set-up ------------------------------------------------------------------------------

namespace {

// The registration of a one-table query (id 0 when the table is not
// registered, or the query names several tables).
int queryRegistration(_SV_StreamRecord* stream, const _ZE_QueryInfo* description, ZE_REGINFO* reg,
                      bool* by_registry = nullptr) {
    std::memset(reg, 0, sizeof *reg);
    if (by_registry != nullptr)
        *by_registry = false;
    const ZE_SQL_CONSTRUCTW* c = description->construct;
    if (c == nullptr || c->num_tables != 1 || c->tables == nullptr || c->tables[0] == nullptr)
        return 0;
    int rc = query_registration(stream, c->tables[0], reg, by_registry);
    if (rc == SV_QUERY_NOT_REGISTERED) {
        std::memset(reg, 0, sizeof *reg);
        return 0;
    }
    return rc;
}

// The raster column of a queried table among the result columns: the
// database describes it as the integer that holds the raster id; it is
// served as that table's raster (its first mention), its bands read by the
// layer stream with each batch. The tables are taken in order; a column
// named after its table belongs to that table only, a bare name to the
// first table whose raster column it names. A second table whose raster
// column is selected as well refuses the query (-247: one raster column a
// stream).
bool namesTable(const WCHAR* requested, const WCHAR* table) {
    if (requested == nullptr || table == nullptr)
        return true;
    const std::u16string r(requested);
    const size_t dot = r.rfind(u'.');
    if (dot == std::u16string::npos)
        return true;
    // "table.column" or "owner.table.column" against "table" or "owner.table".
    const std::u16string qualifier = r.substr(0, dot);
    const std::u16string t(table);
    auto bare = [](const std::u16string& n) {
        const size_t d = n.rfind(u'.');
        return d == std::u16string::npos ? n : n.substr(d + 1);
    };
    if (qualifier.find(u'.') != std::u16string::npos && t.find(u'.') != std::u16string::npos)
        return ZES_wstrcasecmp(qualifier.c_str(), t.c_str()) == 0;
    return ZES_wstrcasecmp(bare(qualifier).c_str(), bare(t).c_str()) == 0;
}

int findRasterColumn(_SV_StreamRecord* stream, const _ZE_QueryInfo* description,
                     const ZE_REGINFO* single) {
    SvQueryState* q = stream->query;
    const ZE_SQL_CONSTRUCTW* c = description != nullptr ? description->construct : nullptr;
    if (stream->owner == nullptr || c == nullptr || c->tables == nullptr || c->num_tables < 1)
        return 0;
    // The requested names line up with the result columns unless "*" was
    // asked for; then the described names alone decide.
    const bool lined = description->columns != nullptr &&
                       description->num_columns == static_cast<LONG>(q->row.num_columns);
    for (LONG t = 0; t < c->num_tables; ++t) {
        if (c->tables[t] == nullptr)
            continue;
        ZE_REGINFO reg;
        if (c->num_tables == 1 && single != nullptr) {
            reg = *single;
        } else {
            const int rc = query_registration(stream, c->tables[t], &reg);
            if (rc == SV_QUERY_NOT_REGISTERED)
                continue;
            if (rc != 0)
                return rc;
        }
        if (reg.id == 0 || (reg.flags & DB_REG_HAS_RASTER) == 0)
            continue;
        ZE_RASCOLINFO info;
        const int rc = SV_registration_rastercolumn(stream->owner, &reg, &info);
        if (rc == DB_RASTER_NO_COLUMN || (rc == 0 && info.id <= 0))
            continue;
        if (rc != 0)
            return rc;
        for (SHORT i = 0; i < q->row.num_columns; ++i) {
            ZE_COLUMN_DEFW& d = q->row.column_defs[i];
            const bool integer = d.zel_type == ZE_INT16_TYPE || d.zel_type == ZE_INT32_TYPE ||
                                 d.zel_type == ZE_INT64_TYPE || d.zel_type == ZE_RASTER_TYPE;
            if (!integer || ZES_wstrcasecmp(d.column_name, info.column) != 0 ||
                (q->rasterColumn >= 0 && i == q->rasterColumn))
                continue;
            if (lined && !namesTable(description->columns[i], c->tables[t]))
                continue;
            if (q->rasterColumn >= 0)
                return kOneRasterColumn;
            d.zel_type = ZE_RASTER_TYPE;
            d.decimal_digits = 0;
            q->rasterColumn = i;
            q->rasterColumnId = info.id;
            const int set = DB_stream_set_rastercolumn_id(stream->dbStream, info.id);
            if (set != 0)
                return set;
            break;
        }
    }
    return 0;
}

// Result columns this road does not serve: shapes of a query without its
// layer, a raster column other than the queried table's.
int serveColumns(_SV_StreamRecord* stream, const _ZE_QueryInfo* description,
                 const ZE_REGINFO* reg) {
    int rc = findRasterColumn(stream, description, reg);
    if (rc != 0)
        return rc;
    const SvQueryState* q = stream->query;
    for (SHORT i = 0; i < q->row.num_columns; ++i) {
        const LONG t = q->row.column_defs[i].zel_type;
        if (t == ZE_SHAPE_TYPE && S_query_shape_layer(stream) == nullptr)
            return ZE_IOMGR_NOT_AVAILABLE;
        if (t == ZE_RASTER_TYPE && i != q->rasterColumn)
            return ZE_IOMGR_NOT_AVAILABLE;
    }
    return 0;
}

// The shape columns read with their layer's entity flags; the shapes of a
// layer with annotation get an annotation record, which the layer fills
// with each feature's text.
int setShapeFlags(_SV_StreamRecord* stream) {
    SvQueryState* q = stream->query;
    const _ZE_LayerRecord* layer = S_query_shape_layer(stream);
    for (SHORT i = 0; layer != nullptr && q->row.shape_flags != nullptr && i < q->row.num_columns;
         ++i) {
        if (q->row.column_defs[i].zel_type != ZE_SHAPE_TYPE)
            continue;
        q->row.shape_flags[i] = static_cast<LONG>(layer->eflags);
        auto* shape = q->row.value_storage != nullptr
                          ? static_cast<ZE_SHAPE>(q->row.value_storage[i])
                          : nullptr;
        if (shape != nullptr && (q->row.shape_flags[i] & ZE_EFLAG_ANNOTATION) != 0 &&
            shape->anno == nullptr && ZES_anno_create(&shape->anno) != 0)
            return ZE_OUT_OF_SVMEM;
    }
    return 0;
}

// Clients up to release 88999 know neither 64-bit integers nor UUIDs: the
// columns are described to them as doubles and strings (the value slots
// stay as the layer fills them; sql_row_for_client converts each row).
int describeForOlderClient(_SV_StreamRecord* stream) {
    SvQueryState* q = stream->query;
    return sql_describe_for_client(stream->owner, q->row.num_columns, q->row.column_defs,
                                   &q->int64AsDouble);
}

} // namespace

namespace {

constexpr int kInvalidColumnValue = -41; // "Invalid column value"

} // namespace

int sql_describe_for_client(const srvr_info* owner, SHORT count, ZE_COLUMN_DEFW* defs,
                            unsigned char** int64_as_double) {
    if (owner == nullptr || client_release_above(owner, kOlderClientRelease))
        return 0;
    for (SHORT i = 0; i < count; ++i) {
        ZE_COLUMN_DEFW& d = defs[i];
        if (d.zel_type != ZE_UUID_TYPE && d.zel_type != ZE_INT64_TYPE)
            continue;
        if (*int64_as_double == nullptr)
            *int64_as_double =
                static_cast<unsigned char*>(std::calloc(static_cast<size_t>(count), 1));
        if (*int64_as_double == nullptr)
            return ZE_OUT_OF_SVMEM;
        if (d.zel_type == ZE_UUID_TYPE) {
            (*int64_as_double)[i] = SV_CLIENT_UUID_AS_STRING;
            d.zel_type = ZE_STRING_TYPE;
        } else {
            (*int64_as_double)[i] = SV_CLIENT_INT64_AS_DOUBLE;
            d.zel_type = ZE_FLOAT64_TYPE;
        }
    }
    return 0;
}

void sql_row_for_client(_SV_StreamRecord* stream) {
    SvQueryState* q = stream != nullptr ? stream->query : nullptr;
    if (q == nullptr || q->int64AsDouble == nullptr)
        return;
    for (SHORT i = 0; i < q->row.num_columns; ++i) {
        if (q->int64AsDouble[i] != SV_CLIENT_INT64_AS_DOUBLE || q->row.indicators[i] != 2)
            continue;
        ZE_INT64 v = 0;
        std::memcpy(&v, q->row.values[i], sizeof v);
        const LFLOAT d = static_cast<LFLOAT>(v);
        std::memcpy(q->row.values[i], &d, sizeof d);
    }
}

int sql_row_from_client(STREAM_ROW* row, const unsigned char* int64_as_double) {
    if (row == nullptr || int64_as_double == nullptr)
        return 0;
    // 2^63: the first double beyond the 64-bit range on either side.
    constexpr LFLOAT kLimit = 9223372036854775808.0;
    for (SHORT i = 0; i < row->num_columns; ++i) {
        if (int64_as_double[i] == 0 || row->indicators[i] != 2 || row->values[i] == nullptr)
            continue;
        if (int64_as_double[i] == SV_CLIENT_UUID_AS_STRING) {
            // The string must be a UUID in the engine's text form.
            if (!ssa_uuid_text(static_cast<const WCHAR*>(row->values[i])))
                return kInvalidColumnValue;
            continue;
        }
        LFLOAT d = 0;
        std::memcpy(&d, row->values[i], sizeof d);
        d = std::trunc(d);
        if (!(d >= -kLimit && d < kLimit))
            return ZE_INVALID_PARAM_VALUE;
        const ZE_INT64 v = static_cast<ZE_INT64>(d);
        std::memcpy(row->values[i], &v, sizeof v);
    }
    return 0;
}

namespace {

// Whether a select item is a star that covers the query's table t (by its
// name or by its alias): a bare star in a query of one table, or the table's
// star.
bool starCovers(const WCHAR* item, const ZE_SQL_CONSTRUCTW* c, LONG t) {
    const size_t n = ZES_wstrlen(item);
    if (n == 1 && item[0] == u'*')
        return c->num_tables == 1;
    if (n < 3 || item[n - 2] != u'.' || item[n - 1] != u'*')
        return false;
    const std::u16string qualifier(item, n - 2);
    WCHAR name[ZE_QUERYINFO_TABLE_UNITS];
    if (!tableWithoutAlias(c->tables[t], name, ZE_QUERYINFO_TABLE_UNITS))
        return false;
    const WCHAR* alias = tableAlias(c->tables[t], name);
    return ZES_wstrcasecmp(qualifier.c_str(), name) == 0 ||
           (alias[0] != 0 && ZES_wstrcasecmp(qualifier.c_str(), alias) == 0);
}

// A table's text (as the query spells it), a dot and a column: written into
// room when it fits (room holds kQualifiedUnits), else into longer.
constexpr size_t kQualifiedUnits = ZE_QUERYINFO_TABLE_UNITS + ZE_LAYER_NAME_LEN + 1;
const WCHAR* qualifiedName(const WCHAR* table, const WCHAR* column, WCHAR* room,
                           std::u16string& longer) {
    const size_t t = ZES_wstrlen(table), n = ZES_wstrlen(column);
    if (t + 1 + n >= kQualifiedUnits) {
        longer = std::u16string(table) + u"." + column;
        return longer.c_str();
    }
    std::memcpy(room, table, t * sizeof(WCHAR));
    room[t] = u'.';
    std::memcpy(room + t + 1, column, n * sizeof(WCHAR));
    room[t + 1 + n] = 0;
    return room;
}

// The layer whose spatial column a query's columns name is bound to the
// layer stream, which then reads the column's shapes: its column after the
// table, or bare; a bare name in a query of several tables is the first
// table's (in the query's order) whose layer has a spatial column of that
// name, as the database resolves it. A query that names no spatial column
// takes the layer of the first table a star of its select list covers
// (all columns of a table with a layer give its shapes); a bare star over
// several tables covers the one of them that carries a layer, and over
// tables of more than one layer it is refused (-133): a stream reads one
// spatial column. Any other query keeps no layer. 0 or -133.
int bindShapeLayer(_SV_StreamRecord* stream, const _ZE_QueryInfo* d) {
    _DB_StreamRecord* db = stream->dbStream;
    db_stream_set_layer(db, nullptr);
    const ZE_SQL_CONSTRUCTW* c = d->construct;
    if (c == nullptr || c->num_tables < 1 || c->tables == nullptr || d->columns == nullptr)
        return 0;
    bool bareStar = false;
    for (LONG i = 0; i < d->num_columns && !bareStar; ++i)
        bareStar = d->columns[i] != nullptr && d->columns[i][0] == u'*' && d->columns[i][1] == 0;
    LONG qualifiedAt = -1, bareAt = -1, starAt = -1, firstLayerAt = -1;
    // The first table's layer, and whether another table has another one.
    LONG firstLayerId = 0;
    bool otherLayer = false;
    WCHAR room[kQualifiedUnits];
    std::u16string longer;
    for (LONG t = 0; t < c->num_tables; ++t) {
        _ZE_LayerRecord* layer = nullptr;
        if (c->tables[t] == nullptr ||
            DB_layer_get_info_by_table_name(DB_stream_connection(db), db, c->tables[t], nullptr,
                                            nullptr, &layer) != 0 ||
            layer == nullptr)
            continue;
        if (firstLayerAt < 0) {
            firstLayerAt = t;
            firstLayerId = layer->layer_id;
        } else if (layer->layer_id != firstLayerId) {
            otherLayer = true;
        }
        const WCHAR* column = layer->spatial_column;
        const WCHAR* qualified = qualifiedName(c->tables[t], column, room, longer);
        for (LONG i = 0; i < d->num_columns && qualifiedAt < 0; ++i) {
            const WCHAR* name = d->columns[i];
            if (name == nullptr)
                continue;
            if (ZES_wstrcasecmp(name, qualified) == 0)
                qualifiedAt = t; // a qualified name decides at once
            else if (bareAt < 0 && ZES_wstrcasecmp(name, column) == 0)
                bareAt = t;
            else if (starAt < 0 && starCovers(name, c, t))
                starAt = t;
        }
        // (Past a qualified name only a bare star needs the other layers.)
        if (qualifiedAt >= 0 && !bareStar)
            break;
    }
    if (bareStar && otherLayer)
        return kSqlOneSpatialColumn;
    if (bareStar && starAt < 0)
        starAt = firstLayerAt;
    const LONG at = qualifiedAt >= 0 ? qualifiedAt : bareAt >= 0 ? bareAt : starAt;
    if (at >= 0 && DB_stream_set_layer(db, c->tables[at], nullptr) != 0)
        db_stream_set_layer(db, nullptr);
    return 0;
}

} // namespace

const _ZE_LayerRecord* S_query_shape_layer(const _SV_StreamRecord* stream) {
    return stream != nullptr && stream->dbStream != nullptr ? DB_stream_layer(stream->dbStream)
                                                            : nullptr;
}

namespace {
int initLayerOrLogfileQuery(_SV_StreamRecord* stream, _ZE_QueryInfo* description,
                            _ZE_LogFile* log_record, _ZE_LayerRecord* layer);
}

int S_init_layer_or_logfile_query(_SV_StreamRecord* stream, _ZE_QueryInfo* description,
                                  _ZE_LogFile* log_record, _ZE_LayerRecord* layer) {
    const int rc = initLayerOrLogfileQuery(stream, description, log_record, layer);
    if (rc != 0 && stream != nullptr)
        state_select_free(stream); // a failed definition keeps no state selection
    // The filter states are held again by the execution.
    stream_release_filter_locks(stream);
    return rc;
}

namespace {
int initLayerOrLogfileQuery(_SV_StreamRecord* stream, _ZE_QueryInfo* description,
                            _ZE_LogFile* log_record, _ZE_LayerRecord* layer) {
    if (stream == nullptr || stream->dbStream == nullptr)
        return SV_STREAM_NOT_FOUND;
    if (description == nullptr)
        return ZE_INVALID_POINTER;
    int rc = newQueryState(stream);
    if (rc != 0)
        return rc;
    SvQueryState* q = stream->query;
    q->emptyResult = 0;
    // The state the query's multiversion tables are read in.
    // The selection looks the table of a one-table query up: its answer is
    // the query's registration (the same request, looked up once).
    const ZE_SQL_CONSTRUCTW* construct = description->construct;
    ZE_REGINFO reg;
    bool looked = false, byRegistry = false;
    rc = state_select_initialize(stream, construct != nullptr ? construct->num_tables : 0,
                                 construct != nullptr ? construct->tables : nullptr,
                                 description->columns, static_cast<SHORT>(description->num_columns),
                                 0, &reg, &looked, &byRegistry);
    if (rc != 0) {
        sql_stream_release(stream);
        return rc;
    }
    if (!looked)
        rc = queryRegistration(stream, description, &reg, &byRegistry);
    if (rc == 0 && reg.id != 0) {
        rc = DB_row_lock_set_reginfo(stream->dbStream, &reg);
        if (rc != 0)
            copyStreamError(stream);
    }
    if (rc != 0) {
        sql_stream_release(stream);
        return rc;
    }
    q->registrationId = reg.id;
    q->registrationFlags = reg.flags;
    rc = bindShapeLayer(stream, description);
    if (rc != 0) {
        setStreamCode(stream, rc);
        sql_stream_release(stream);
        return rc;
    }
    // The layer's set-up asks the registry for the one table too: it is
    // handed this request's answer for the name it was asked by.
    WCHAR lookedUp[ZE_QUERYINFO_TABLE_UNITS];
    const bool known = byRegistry && construct != nullptr && construct->num_tables == 1 &&
                       construct->tables != nullptr && construct->tables[0] != nullptr &&
                       tableWithoutAlias(construct->tables[0], lookedUp, ZE_QUERYINFO_TABLE_UNITS);
    rc = DB_stream_init_query_layer_known(stream->dbStream, description, state_select_of(stream),
                                          log_record, layer, known ? lookedUp : nullptr,
                                          known && reg.id != 0 ? &reg : nullptr);
    if (rc != 0) {
        copyStreamError(stream);
        DB_stream_close(stream->dbStream, 0, 0);
        sql_stream_release(stream);
        return rc;
    }
    rc = describeAndLayOut(stream, false, reg.id != 0 ? &reg : nullptr);
    if (rc == 0)
        rc = serveColumns(stream, description, &reg);
    if (rc == 0)
        rc = getReadBuffers(stream);
    if (rc == 0)
        rc = allocateRow(stream);
    if (rc == 0)
        rc = setShapeFlags(stream);
    if (rc == 0)
        rc = describeForOlderClient(stream);
    if (rc == 0)
        rc = DB_stream_set_operation_mode(stream->dbStream, kOperationModeQuery);
    if (rc != 0) {
        sql_stream_release(stream); // a failed definition leaves no query behind
        return rc;
    }
    // The layer stream reads the keyset while the query lives.
    q->keyset = description->keyset;
    description->keyset = nullptr;
    return 0;
}
} // namespace

int init_query(_SV_StreamRecord* stream, _ZE_QueryInfo* description) {
    int rc = S_init_layer_or_logfile_query(stream, description, nullptr, nullptr);
    if (stream != nullptr && stream->query != nullptr)
        stream->query->queryFlag = 1;
    if (stream != nullptr && rc != 0)
        setStreamCode(stream, rc);
    return rc;
}

// ---- Bind parameters ------------------------------------------------------------------

namespace {

bool bindableType(LONG type) {
    switch (type) {
    case ZE_INT16_TYPE:
    case ZE_INT32_TYPE:
    case ZE_INT64_TYPE:
    case ZE_FLOAT32_TYPE:
    case ZE_FLOAT64_TYPE:
    case ZE_STRING_TYPE:
    case ZE_NSTRING_TYPE:
    case ZE_UUID_TYPE:
    case ZE_DATE_TYPE:
        return true;
    default:
        return false;
    }
}

} // namespace

int sql_check_parameters(SHORT count, const ZE_INPUT_DESC* descriptions) {
    if (count < 0 || (count > 0 && descriptions == nullptr))
        return ZE_INVALID_PARAM_VALUE;
    for (SHORT i = 0; i < count; ++i) {
        if (!bindableType(descriptions[i].zel_type))
            return ZE_WRONG_COLUMN_TYPE;
        if (descriptions[i].length < 0 || descriptions[i].length > SV_MAX_PARAMETER_UNITS)
            return ZE_INVALID_PARAM_VALUE;
    }
    return 0;
}

int sql_parameter_row(STREAM_ROW* row, SHORT count, const ZE_INPUT_DESC* descriptions) {
    row->parameter_descs = static_cast<ZES_PARAM_DESC*>(
        std::calloc(static_cast<size_t>(count), sizeof(ZES_PARAM_DESC)));
    if (row->parameter_descs == nullptr)
        return ZE_INTERNAL_NOMEM;
    for (SHORT i = 0; i < count; ++i)
        row->parameter_descs[i] = {descriptions[i].zel_type, descriptions[i].length};
    row->num_parameters = count;
    return ZES_allocate_parameter_pointers(row);
}

int sql_set_parameters(_SV_StreamRecord* stream, SHORT count, const ZE_INPUT_DESC* descriptions) {
    if (stream == nullptr || stream->query == nullptr || stream->dbStream == nullptr)
        return SV_STREAM_NOT_DEFINED;
    SvQueryState* q = stream->query;
    freeParams(stream->dbStream, q);
    int rc = sql_check_parameters(count, descriptions);
    if (rc != 0 || count == 0)
        return rc;
    rc = sql_parameter_row(&q->params, count, descriptions);
    if (rc == 0 && DB_stream_set_parameter_info(stream->dbStream, count, q->params.parameter_descs,
                                                q->params.parameter_values) < 0)
        rc = ZE_OUT_OF_SVMEM;
    if (rc != 0) {
        freeParams(stream->dbStream, q);
        return rc == ZE_INTERNAL_NOMEM || rc == ZE_OUT_OF_SVMEM
                   ? static_cast<int>(ZE_OUT_OF_SVMEM)
                   : static_cast<int>(ZE_WRONG_COLUMN_TYPE);
    }
    return 0;
}

namespace {
int prepareSql(_SV_StreamRecord* stream, const WCHAR* sql_text, SHORT first = 0, SHORT last = 0);
}

int prepare_sql(_SV_StreamRecord* stream, const WCHAR* sql_text) {
    int rc = prepareSql(stream, sql_text);
    if (rc != 0 && stream != nullptr)
        sql_stream_release(stream); // a failed definition leaves no query behind
    return rc;
}

int prepare_sql_with_integer_columns(_SV_StreamRecord* stream, const WCHAR* sql_text, SHORT first,
                                     SHORT last) {
    int rc = prepareSql(stream, sql_text, first, last);
    if (rc != 0 && stream != nullptr)
        sql_stream_release(stream);
    return rc;
}

namespace {
// Result columns first to last (1-based) as 32-bit integers of 10 digits,
// for the client and for the layer stream's fetch.
void integerColumns(_SV_StreamRecord* stream, SHORT first, SHORT last) {
    SvQueryState* q = stream->query;
    _DB_StreamRecord* db = stream->dbStream;
    for (SHORT i = first; first > 0 && i <= last && i <= q->row.num_columns; ++i) {
        for (ZE_COLUMN_DEFW* d : {&q->row.column_defs[i - 1], DB_stream_column_def(db, i)}) {
            if (d == nullptr)
                continue;
            d->zel_type = ZE_INT32_TYPE;
            d->size = 10;
            d->decimal_digits = 0;
        }
    }
}

int prepareSql(_SV_StreamRecord* stream, const WCHAR* sql_text, SHORT first, SHORT last) {
    if (stream == nullptr || stream->dbStream == nullptr || stream->owner == nullptr)
        return SV_STREAM_NOT_FOUND;
    if (sql_text == nullptr)
        return ZE_INVALID_POINTER;
    int rc = newQueryState(stream);
    if (rc != 0)
        return rc;
    rc = DB_trans_defwr_start(stream->owner->dbConnection);
    if (rc != 0) {
        copyStreamError(stream);
        return rc;
    }
    rc = DB_stream_prepare_sql(stream->dbStream, sql_text, 0);
    if (rc != 0) {
        copyStreamError(stream);
        return rc;
    }
    rc = describeAndLayOut(stream, true);
    if (rc != 0)
        return rc;
    integerColumns(stream, first, last);
    SvQueryState* q = stream->query;
    for (SHORT i = 0; i < q->row.num_columns; ++i) {
        if (q->row.column_defs[i].zel_type == ZE_SHAPE_TYPE) {
            freeRow(q);
            setStreamCode(stream, SV_DBMS_OBJECT_TYPES);
            return SV_DBMS_OBJECT_TYPES;
        }
    }
    rc = getReadBuffers(stream);
    if (rc == 0)
        rc = allocateRow(stream);
    if (rc != 0) {
        freeRow(q);
        return rc;
    }
    q->queryFlag = 1;
    return 0;
}
} // namespace

// ---- Execution
// ------------------------------------------------------------------------------------

namespace {

// A stream whose rows a plug-in produces: the plug-in is started, the
// status answered and the first buffer filled.
int executePlugin(ZES_CHANNEL* channel, _SV_StreamRecord* stream) {
    int rc = getReadBuffers(stream);
    if (rc != 0) {
        reply(channel, rc);
        return rc;
    }
    SvQueryState* q = stream->query;
    SB_reset(stream->rowBuffer->row);
    q->carryRow = 0;
    q->blobsPending = 0;
    q->previousOutOfBand = 0;
    rc = SSA_stream_execute(stream, 0);
    if (rc != 0 && rc != ZE_FINISHED) {
        reply(channel, rc);
        return rc;
    }
    q->executed = 1;
    if (reply(channel, 0) != 0)
        return ZE_NET_FAILURE;
    return load_buffer(channel, stream, 1);
}

} // namespace

int execute_stream(ZES_CHANNEL* channel, _SV_StreamRecord* stream) {
    // Every road answers the client exactly once.
    if (!isDefinedQuery(stream)) {
        const int code = stream == nullptr ? static_cast<int>(SV_STREAM_NOT_FOUND)
                                           : static_cast<int>(SV_STREAM_NOT_DEFINED);
        reply(channel, code);
        return code;
    }
    SvQueryState* q = stream->query;
    ssa_restart(stream);
    if (ssa_produces_rows(stream))
        return executePlugin(channel, stream);
    // The parameters' values follow the command: read before anything can
    // answer. A request read only in part cannot be framed again.
    if (q->params.num_parameters > 0 && q->serverParams == 0 &&
        ZES_read_parameter_data(channel, &q->params) != 0) {
        if (!CH_is_broken(channel)) {
            reply(channel, ZE_NET_FAILURE);
            if (SO_SOCKET* so = CH_get_socket(channel))
                SO_fail(so);
        }
        return ZE_NET_FAILURE;
    }
    int rc = getReadBuffers(stream);
    if (rc != 0) {
        reply(channel, rc);
        return rc;
    }
    SB_BUFFER b = stream->rowBuffer->row;
    SB_reset(b);
    q->carryRow = 0;
    q->blobsPending = 0;
    q->previousOutOfBand = 0;
    bool empty = false;
    // The filters' result words travel with every row when asked for.
    rc = q->executed == 0 ? query_filter_masks(stream) : 0;
    if (rc != 0) {
        setStreamCode(stream, rc);
        reply(channel, rc);
        return rc;
    }
    if (q->emptyResult != 0) {
        // Filters that cannot overlap: one empty, last buffer, and the
        // database is not asked.
        SB_set_last_buffer(b);
        DB_reset_search_query(stream->dbStream);
        q->executed = 1;
        empty = true;
    } else {
        // The filter states are held for the first execution; the lineage
        // follows the state they hold now (a second execution reads the same).
        rc = q->executed == 0 ? S_state_select_for_execution(stream) : 0;
        if (rc != 0) {
            setStreamCode(stream, rc);
            reply(channel, rc);
            return rc;
        }
        // With an automatic log the layer stream adds the id of every row
        // it hands out to the log file.
        rc = DB_stream_execute_query(stream->dbStream, stream->autoLog > 0 ? stream->autoLog : 0,
                                     stream->autoLog > 0 ? stream->autoLogOnly : 0,
                                     state_select_of(stream), q->row.values);
        stream_release_filter_locks(stream);
        if (rc == kOutsideGeodeticExtent) {
            SB_set_last_buffer(b);
            empty = true;
        } else if (rc != 0) {
            copyStreamError(stream);
            reply(channel, rc);
            return rc;
        }
        q->executed = 1;
    }
    if (!empty && q->row.num_columns == 0) {
        // A statement without rows: its work is committed before the client
        // hears of it, so that what it wrote is seen by whatever the client
        // does next (on any connection) and a failed commit is the answer.
        SB_set_last_buffer(b);
        rc = DB_trans_def_commit(stream->owner->dbConnection);
        if (rc != 0)
            copyStreamError(stream);
        return reply(channel, rc) != 0 ? ZE_NET_FAILURE : rc;
    }
    if (reply(channel, 0) != 0)
        return ZE_NET_FAILURE;
    if (empty)
        return rc == kOutsideGeodeticExtent ? ZE_FINISHED : 0;
    return load_buffer(channel, stream, 1);
}

// ---- Row buffers
// ----------------------------------------------------------------------------------

int S_reset_previous_blobs(_SV_StreamRecord* stream) {
    if (!isDefinedQuery(stream))
        return 0;
    SvQueryState* q = stream->query;
    int first = 0;
    for (SHORT i = 0; i < q->row.num_columns; ++i) {
        if (!isLob(q->row.column_defs[i].zel_type) || q->row.indicators[i] != 2)
            continue;
        auto* blob = static_cast<ZE_BLOB_INFO*>(q->row.values[i]);
        int rc = DB_stream_reset_previous_blob(stream->dbStream, i, blob->blob_buffer,
                                               &blob->blob_length);
        if (rc != 0 && first == 0) {
            first = rc;
            if (stream->rowBuffer != nullptr)
                SB_set_error(stream->rowBuffer->row, rc);
            logLine(stream, "S_reset_previous_blobs error Column %d Return Code:%d \n", i, rc);
        }
    }
    return first;
}

int S_put_blobs_in_chunks(_SV_StreamRecord* stream) {
    if (!isDefinedQuery(stream) || stream->rowBuffer == nullptr)
        return SV_STREAM_NOT_DEFINED;
    SvQueryState* q = stream->query;
    SB_BUFFER b = stream->rowBuffer->row;
    for (SHORT i = 0; i < q->row.num_columns; ++i) {
        const LONG type = q->row.column_defs[i].zel_type;
        if (!isLob(type) || q->row.indicators[i] != 2)
            continue;
        auto* blob = static_cast<ZE_BLOB_INFO*>(q->row.values[i]);
        // A plug-in's row holds each value whole, in its one segment.
        const bool whole = ssa_produces_rows(stream);
        if (whole && (blob->blob_length < 0 || blob->blob_length > kSegment))
            return ZE_INVALID_PARAM_VALUE;
        if (blob->blob_length < 0) {
            int rc = DB_stream_get_blob_segment(stream->dbStream, i, kSegment, &blob->blob_length,
                                                blob->blob_buffer);
            if (rc != 0) {
                copyStreamError(stream);
                return rc;
            }
        }
        for (;;) {
            if (blob->blob_length < 0 || blob->blob_length > kSegment)
                return ZE_INVALID_PARAM_VALUE; // the layer promised at most one segment
            const int kind =
                !whole && blob->blob_length > kSegment - 1 ? SB_BLOB_MORE : SB_BLOB_LAST;
            lobTextToWire(type, blob);
            int rc = SB_put_blob(blob->blob_length, blob->blob_buffer, i, kind, b);
            if (rc == SB_BUFFER_FULL)
                return SB_BUFFER_FULL;
            if (rc != 0)
                break; // this column ends here
            DB_stream_reset_reset_blob(stream->dbStream, i);
            if (kind == SB_BLOB_LAST)
                break;
            rc = DB_stream_get_blob_segment(stream->dbStream, i, kSegment, &blob->blob_length,
                                            blob->blob_buffer);
            if (rc != 0) {
                copyStreamError(stream);
                return rc;
            }
        }
    }
    return 0;
}

namespace {

// Whether the client has already asked for the next buffer: the buffer then
// goes out as soon as it holds its minimum (MINBUFSIZE bytes or
// MINBUFOBJECTS rows). Each question is a system call on the socket, and a
// question per row made thousands a second while a layer was served; so
// the socket is asked only once the buffer holds its minimum (before, the
// answer changes nothing), then again only after each further eighth of
// the room above the minimum (at most 8 KB), and no more once the client
// is known to wait.
class ClientWaiting {
  public:
    ClientWaiting(ZES_CHANNEL* channel, SB_BUFFER b, bool first)
        : channel_(channel), b_(b), waiting_(first) {
        LONG maxSize = 0;
        SB_info(b, &minSize_, &maxSize, &minObjects_, nullptr);
        step_ = (maxSize - minSize_) / 8;
        step_ = step_ < 1 ? 1 : step_ > kLargestStep ? kLargestStep : step_;
    }
    int flag() {
        if (waiting_)
            return 1;
        const LONG used = SB_get_bytes_used(b_);
        if ((used <= minSize_ && SB_get_object_count(b_) < minObjects_) || used < askAt_)
            return 0;
        askAt_ = used + step_;
        waiting_ = CH_data_waiting(channel_) > 0;
        return waiting_ ? 1 : 0;
    }

  private:
    enum : LONG { kLargestStep = 8192 };
    ZES_CHANNEL* channel_;
    SB_BUFFER b_;
    bool waiting_;
    LONG minSize_ = 0, minObjects_ = 0, step_ = 1, askAt_ = 0;
};

} // namespace

int load_buffer(ZES_CHANNEL* channel, _SV_StreamRecord* stream, LONG first) {
    if (!isDefinedQuery(stream) || stream->rowBuffer == nullptr)
        return SV_STREAM_NOT_DEFINED;
    SvQueryState* q = stream->query;
    SB_BUFFER b = stream->rowBuffer->row;
    bool carry =
        first == 0 && q->blobsPending == 0 && q->previousOutOfBand == 0 && q->carryRow != 0;
    SB_reset(b);
    if (q->blobsPending != 0) {
        S_reset_previous_blobs(stream);
        q->blobsPending = 0;
    }
    q->carryRow = 0;
    int rc = 0;
    ClientWaiting client(channel, b, first != 0);
    // A plug-in's rows carry their shapes' coordinate references.
    const bool plugin = ssa_produces_rows(stream) || ssa_filters_rows(stream);
    for (;;) {
        const int waiting = client.flag();
        if (!carry) {
            rc = plugin ? ssa_next_row(stream, fetchDatabaseRow) : fetchDatabaseRow(stream);
            if (rc != 0) {
                SB_set_last_buffer(b);
                break;
            }
            // A row that only feeds the automatic log is not sent.
            if (stream->autoLog > 0 && stream->autoLogOnly != 0 && q->rowId >= 1)
                continue;
            sql_row_for_client(stream);
        }
        carry = false;
        rc = plugin ? ssa_put_coordrefs(stream, &q->row, waiting, b) : 0;
        if (rc == 0)
            rc = SB_put_row(&q->row, waiting, b);
        if (rc == SB_ROW_HAS_BLOBS) {
            rc = S_put_blobs_in_chunks(stream);
            if (rc == SB_BUFFER_FULL) {
                q->blobsPending = 1;
                break;
            }
        } else if (rc == SB_BUFFER_FULL) {
            q->carryRow = 1; // the row waits in the stream for the next buffer
        }
        if (rc != 0)
            break;
    }
    const bool filled = rc == SB_BUFFER_FULL || rc == SB_OUT_OF_BAND || rc == ZE_FINISHED;
    if (!filled && rc != 0) {
        copyStreamError(stream);
        SB_set_error(b, rc);
        SB_set_last_buffer(b);
        logLine(stream, "load_buffer error %d \n", rc);
        return rc;
    }
    // The row locks the buffer's fetches took or gave back are written,
    // and, outside the client's transaction, committed: the rows are locked
    // (or free) for every connection once the client has them.
    int32_t mask = 0;
    if (DB_stream_get_rowlocking(stream->dbStream, &mask) == 0 &&
        (mask & (DB_RL_LOCK_ON_FETCH | DB_RL_UNLOCK_ON_FETCH)) != 0) {
        int written = DB_row_lock_flush(stream->dbStream);
        if (written == 0)
            written = DB_trans_def_commit(stream->owner->dbConnection);
        if (written != 0) {
            copyStreamError(stream);
            SB_set_error(b, written);
            SB_set_last_buffer(b);
            logLine(stream, "load_buffer error %d \n", written);
            return written;
        }
    }
    return 0;
}

int next_buffer(ZES_CHANNEL* channel, _SV_StreamRecord* stream) {
    if (!isDefinedQuery(stream) || stream->query->executed == 0 || stream->rowBuffer == nullptr) {
        // Nothing to send: the answer is the code, as a buffer's status (a
        // stream whose last buffer went out is finished).
        const int code = stream == nullptr ? static_cast<int>(SV_STREAM_NOT_FOUND)
                         : isDefinedQuery(stream) && stream->query->executed != 0
                             ? static_cast<int>(ZE_FINISHED)
                             : static_cast<int>(SV_STREAM_NOT_DEFINED);
        reply(channel, code);
        return code;
    }
    SvQueryState* q = stream->query;
    SB_BUFFER b = stream->rowBuffer->row;
    if (SB_is_empty(b) && !SB_is_last(b) && !SB_is_out_of_band(b))
        load_buffer(channel, stream, 0);
    update_buffer_stats(stream);
    if (SB_send_buffer(channel, b) != 0)
        return ZE_NET_FAILURE;
    const bool outOfBand = SB_is_out_of_band(b) != 0;
    q->previousOutOfBand = outOfBand ? 1 : 0;
    if (outOfBand) {
        if ((ssa_produces_rows(stream) || ssa_filters_rows(stream)) &&
            ssa_write_coordrefs(channel, stream, &q->row) != 0)
            return ZE_NET_FAILURE;
        int rc = ZES_write_out_of_band_row(channel, &q->row);
        if (rc == SB_ROW_HAS_BLOBS)
            q->blobsPending = 1;
        else if (rc != 0)
            return ZE_NET_FAILURE;
    }
    const bool last = SB_is_last(b) != 0;
    if (last) {
        returnBuffers(stream);
        return 0;
    }
    if (q->blobsPending != 0) {
        // The client takes the pending values with SendBlob; the next
        // NextBuffer fills the emptied buffer.
        SB_reset(b);
        S_reset_previous_blobs(stream);
        return 0;
    }
    return load_buffer(channel, stream, 0);
}

// ---- SendBlob ---------------------------------------------------------------------------------

int send_blob_on_socket(_SV_StreamRecord* stream, ZES_CHANNEL* channel, SHORT column) {
    if (!isDefinedQuery(stream) || stream->query->executed == 0)
        return SV_STREAM_NOT_DEFINED;
    SvQueryState* q = stream->query;
    if (column < 0 || column >= q->row.num_columns || q->row.indicators == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    const LONG type = q->row.column_defs[column].zel_type;
    if (!isLob(type) || q->row.indicators[column] != 2)
        return ZE_INVALID_PARAM_VALUE;
    auto* blob = static_cast<ZE_BLOB_INFO*>(q->row.values[column]);
    LONG total = 0;
    int error = 0;
    for (;;) {
        bool last = false;
        if (blob->blob_length < 0) {
            int rc = DB_stream_get_blob_segment(stream->dbStream, column, kSegment,
                                                &blob->blob_length, blob->blob_buffer);
            if (rc != 0) {
                copyStreamError(stream);
                error = rc;
                last = true;
                blob->blob_length = 0;
            }
        }
        if (blob->blob_length > kSegment)
            blob->blob_length = kSegment; // never more than the segment area holds
        if (blob->blob_length <= kSegment - 1)
            last = true;
        lobTextToWire(type, blob);
        if (CH_write_blob_seg(channel, blob->blob_buffer, blob->blob_length, last ? 1 : 0) != 0)
            return ZE_NET_FAILURE;
        total += blob->blob_length;
        DB_stream_reset_reset_blob(stream->dbStream, column);
        if (last)
            break;
        int rc = DB_stream_get_blob_segment(stream->dbStream, column, kSegment, &blob->blob_length,
                                            blob->blob_buffer);
        if (rc != 0) {
            copyStreamError(stream);
            error = rc;
            blob->blob_length = 0;
            if (CH_write_blob_seg(channel, blob->blob_buffer, 0, 1) != 0)
                return ZE_NET_FAILURE;
            break;
        }
    }
    if (error != 0)
        return error;
    if (CH_write_blob_end(channel, total, 1) != 0)
        return ZE_NET_FAILURE;
    return 0;
}

void sql_stream_release(_SV_StreamRecord* stream) {
    if (stream == nullptr || stream->query == nullptr)
        return;
    freeParams(stream->dbStream, stream->query);
    freeRow(stream->query);
    ZES_free(stream->query->keyset);
    std::free(stream->query);
    stream->query = nullptr;
}

int sql_ssa_result(_SV_StreamRecord* stream, SHORT count, ZE_COLUMN_DEFW* defs,
                   unsigned char* int64_as_double) {
    int rc = newQueryState(stream);
    if (rc != 0) {
        std::free(defs);
        std::free(int64_as_double);
        return rc;
    }
    SvQueryState* q = stream->query;
    q->int64AsDouble = int64_as_double;
    q->queryFlag = 0;
    q->row.num_columns = count;
    q->row.column_defs = defs;
    q->row.shape_flags = static_cast<LONG*>(std::calloc(count > 0 ? count : 1, sizeof(LONG)));
    rc = q->row.shape_flags == nullptr ? static_cast<int>(ZE_OUT_OF_SVMEM) : 0;
    if (rc == 0)
        rc = getReadBuffers(stream);
    if (rc == 0)
        rc = allocateRow(stream);
    if (rc != 0)
        sql_stream_release(stream);
    return rc;
}
