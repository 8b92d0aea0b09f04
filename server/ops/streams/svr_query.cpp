// The query set-up commands of a client stream (see svr_query.h).
#include "svr_query.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sgshapeops.h"
#include "shapegeom.h"
#include "svr_buf.h"
#include "svr_funcs.h"
#include "svr_sql.h"
#include "svr_state_cache.h"
#include "svr_state_select.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelcheck.h"
#include "zeldata.h"
#include "zeldatawire.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelshape.h"
#include "zelshapewire.h"
#include "zelsock.h"
#include "zelstrmbuf.h"
#include "zelutil.h"
#include "zelwstr.h"

namespace {

enum : LONG {
    kLoadOnlyTable = 0x80000, // registration flag: the table is in load-only mode
    kOlderDescription =
        SV_CLIENT_QUERY_FORMS, // clients up to this release send columns and a construct
};

// A query description read from the channel, released on every way out.
struct SvDescription {
    _ZE_QueryInfo info;
    SvDescription() { ZES_initialize_queryinfo(&info); }
    ~SvDescription() { ZES_queryinfo_clear(&info); }
    SvDescription(const SvDescription&) = delete;
    SvDescription& operator=(const SvDescription&) = delete;
};

struct QuerySvText {
    WCHAR* p = nullptr;
    ~QuerySvText() { ZES_free(p); }
};

// Column names of a request (each ZES_free'd).
struct SvNames {
    SHORT count = 0;
    WCHAR** names = nullptr;
    ~SvNames() {
        for (SHORT i = 0; names != nullptr && i < count; ++i)
            ZES_free(names[i]);
        std::free(names);
    }
};

void querySetStreamCode(_SV_StreamRecord* stream, LONG code) {
    stream->streamError.zel_error = code;
    stream->streamErrorFlag = 1;
}

// A request that could not be read whole cannot be framed again: the
// answer goes out while the channel still carries one, and the channel is
// left broken so that the command loop ends the connection.
int svUnreadable(ZES_CHANNEL* ch, int rc) {
    const LONG code = rc == ZE_INTERNAL_NOMEM || rc == ZE_OUT_OF_SVMEM
                          ? static_cast<LONG>(ZE_OUT_OF_SVMEM)
                          : static_cast<LONG>(ZE_NET_FAILURE);
    if (!CH_is_broken(ch)) {
        clntret(ch, code);
        CH_flush(ch);
        if (SO_SOCKET* so = CH_get_socket(ch))
            SO_fail(so);
    }
    return code;
}

// A text into a slot of `units` (terminator included): false when it does
// not fit.
bool copyInto(WCHAR* slot, size_t units, const WCHAR* text) {
    const size_t n = text != nullptr ? ZES_wstrlen(text) : 0;
    if (n >= units)
        return false;
    if (n > 0)
        std::memcpy(slot, text, n * sizeof(WCHAR));
    slot[n] = 0;
    return true;
}

// `count` names read one by one as dynamic strings into `names`: 0, -12, or
// -10 when the channel failed (the names read so far stay counted).
int readNames(ZES_CHANNEL* ch, SHORT count, SvNames* names) {
    names->names =
        static_cast<WCHAR**>(std::calloc(static_cast<size_t>(count) + 1, sizeof(WCHAR*)));
    if (names->names == nullptr)
        return ZE_OUT_OF_SVMEM;
    for (SHORT i = 0; i < count; ++i) {
        if (CH_read_dynamic_string(ch, &names->names[i]) != 0)
            return ZE_NET_FAILURE;
        names->count = static_cast<SHORT>(i + 1);
    }
    return 0;
}

// Column names into the description's block of slots: 0, -66 for a name
// longer than a slot, -12.
int setColumns(_ZE_QueryInfo* q, SHORT count, WCHAR* const* names) {
    if (count <= 0)
        return 0;
    if (ZES_allocate_wstring_array(&q->columns, count, ZE_QUERYINFO_COLUMN_UNITS) != 0)
        return ZE_OUT_OF_SVMEM;
    q->num_columns = count;
    for (SHORT i = 0; i < count; ++i)
        if (!copyInto(q->columns[i], ZE_QUERYINFO_COLUMN_UNITS, names[i]))
            return ZE_INVALID_PARAM_VALUE;
    return 0;
}

// The description in the form of the client's release (every_release: the
// query-information record whatever the release). A negative result means
// the request could not be read whole; *refusal gets a code for a
// description that was read but cannot be taken.
int readDescription(srvr_info* handle, _ZE_QueryInfo* q, bool every_release, int* refusal) {
    ZES_CHANNEL* ch = handle->channel;
    *refusal = 0;
    if (every_release || client_release_above(handle, kOlderDescription))
        return CH_read_query_info(ch, q);
    // Older clients: the result columns, then the SQL construct.
    SHORT count = 0;
    if (CH_read_short(ch, &count) != 0)
        return ZE_NET_FAILURE;
    if (count < 0)
        return ZE_NET_FAILURE; // no request carries a negative count
    SvNames names;
    int rc = readNames(ch, count, &names);
    if (rc != 0)
        return rc;
    q->construct = static_cast<ZE_SQL_CONSTRUCTW*>(ZES_calloc(1, sizeof(ZE_SQL_CONSTRUCTW)));
    if (q->construct == nullptr)
        return ZE_OUT_OF_SVMEM;
    if (CH_read_construct(ch, q->construct) != 0)
        return ZE_NET_FAILURE;
    *refusal = setColumns(q, names.count, names.names);
    return 0;
}

// What a description asks that this server does not serve, and the texts
// that could leave their place in the statement, refused before any SQL
// runs.
int checkDescription(const _ZE_QueryInfo* q) {
    // XPath and doc_property constraints reach the database layer, which
    // splices none of their texts.
    // Bind parameters the layer could not bind are refused here.
    const int params =
        sql_check_parameters(q->param_types != nullptr ? q->num_parameters : 0, q->param_types);
    if (params != 0)
        return params;
    const ZE_SQL_CONSTRUCTW* c = q->construct;
    if (c == nullptr || c->num_tables < 1 || c->tables == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    for (LONG i = 0; i < c->num_tables; ++i)
        if (c->tables[i] == nullptr || db_check_query_table(c->tables[i]) != 0)
            return SV_QUERY_SQL_SYNTAX;
    for (LONG i = 0; i < q->num_columns; ++i)
        if (q->columns == nullptr || db_check_query_column(q->columns[i]) != 0)
            return SV_QUERY_SQL_SYNTAX;
    if (c->where != nullptr && db_check_user_clause(c->where) != 0)
        return SV_QUERY_SQL_SYNTAX;
    if (q->by_clause != nullptr && db_check_by_clause(q->by_clause) != 0)
        return SV_QUERY_SQL_SYNTAX;
    return 0;
}

bool hasLogFile(const _ZE_QueryInfo* q) {
    return q->logfile != nullptr && q->logfile[0] != 0;
}

// The three commands that define a stream's query from a description.
enum class SvDefine { QueryLayer, QueryLogfile, QueryWithInfo };

int svDefine(srvr_info* handle, SvDefine form) {
    ZES_CHANNEL* ch = handle->channel;
    LONG id = 0;
    QuerySvText logName;
    if (CH_read_long(ch, &id) != 0)
        return svUnreadable(ch, ZE_NET_FAILURE);
    if (form == SvDefine::QueryLogfile && CH_read_dynamic_string(ch, &logName.p) != 0)
        return svUnreadable(ch, ZE_NET_FAILURE);
    SvDescription d;
    int refusal = 0;
    int rc = readDescription(handle, &d.info, form == SvDefine::QueryWithInfo, &refusal);
    if (rc != 0)
        return svUnreadable(ch, rc);
    _SV_StreamRecord* stream = nullptr;
    rc = get_stream_handle(id, handle, &stream);
    if (rc != 0)
        return clntret(ch, rc) == 0 ? rc : ZE_NET_FAILURE;
    stream_clear_error(stream);
    if (form == SvDefine::QueryWithInfo) {
        // The query type stays as sent: one of the five plans.
        if (d.info.query_type < ZE_QUERYTYPE_ATTRIBUTE_FIRST || d.info.query_type > ZE_QUERYTYPE_V3)
            refusal = refusal != 0 ? refusal : ZE_INVALID_PARAM_VALUE;
    } else {
        d.info.query_type = ZE_QUERYTYPE_JSFA;
    }
    if (form == SvDefine::QueryLogfile) {
        ZES_free(d.info.logfile);
        d.info.logfile = logName.p;
        logName.p = nullptr;
    }
    if (refusal == 0)
        refusal = checkDescription(&d.info);
    if (refusal != 0) {
        rc = refusal;
        querySetStreamCode(stream, rc);
    } else if (form == SvDefine::QueryLogfile ||
               (form == SvDefine::QueryWithInfo && hasLogFile(&d.info))) {
        rc = query_logfile(stream, &d.info);
    } else {
        rc = init_query(stream, &d.info);
    }
    if (rc == 0 && d.info.num_parameters > 0 && d.info.param_types != nullptr) {
        // The parameters whose values come with every execution.
        rc = sql_set_parameters(stream, d.info.num_parameters, d.info.param_types);
        if (rc != 0) {
            sql_stream_release(stream);
            querySetStreamCode(stream, rc);
        }
    }
    if (clntret(ch, rc) != 0 || rc != 0)
        return rc;
    return send_query_results(ch, stream);
}

// The query state of a stream that init_query defined.
SvQueryState* definedQuery(_SV_StreamRecord* stream) {
    return stream != nullptr && stream->query != nullptr && stream->query->queryFlag == 1
               ? stream->query
               : nullptr;
}

// Log-file queries: the rows of the query whose row ids (or, for a layer
// target, feature ids) the log file holds. The log file's target must be
// the query's first table; its condition is joined to the query's where
// clause after that clause passed the checks.
// The storage kinds of a layer that keep its shapes in a feature table
// (binary, well-known binary, LOB).
constexpr ULONG kFeatureTableStorage = 0x1000000 | 0x2000000 | 0x10000000;

int svLogConstraint(_SV_StreamRecord* stream, _ZE_QueryInfo* q) {
    srvr_info* h = stream->owner;
    if (h == nullptr || q->construct == nullptr || q->construct->num_tables < 1 ||
        q->construct->tables == nullptr || q->construct->tables[0] == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    _ZE_LogFile log;
    std::memset(&log, 0, sizeof log);
    int rc = DB_log_get_by_name(h->dbConnection, q->logfile, &log);
    if (rc != 0) {
        stream->streamError = DB_instance_get_xerr(h->dbConnection);
        return rc;
    }
    ZE_REGINFO reg;
    rc = query_registration(stream, q->construct->tables[0], &reg);
    if (rc != 0)
        return rc;
    if (reg.id != log.registration_id)
        return ZE_INVALID_PARAM_VALUE;
    // A layer's log holds feature ids, kept in the spatial column, when the
    // layer keeps its shapes in a feature table; a layer keeping them in
    // its rows logs their row ids.
    bool features = (log.flags & ZE_LOG_TARGET_LAYER) != 0 && log.spatial_column[0] != 0;
    _ZE_LayerRecord* layer = nullptr;
    if (features && log.layer_id > 0 &&
        DB_layer_get_info(h->dbConnection, nullptr, log.layer_id, &layer) == 0 &&
        layer != nullptr && (layer->eflags & kFeatureTableStorage) == 0 &&
        (reg.flags & DB_REG_HAS_ROWID) != 0)
        features = false;
    // A DB2 layer's feature ids are the row ids of its table, whatever its
    // storage kind.
    constexpr int kDbmsDb2 = 8; // DB_dbms_get_id of the DB2 layer
    if (features && DB_dbms_get_id() == kDbmsDb2 && (reg.flags & DB_REG_HAS_ROWID) != 0)
        features = false;
    const WCHAR* column = features ? log.spatial_column : reg.rowid_column;
    if (column[0] == 0 ||
        ((log.flags & ZE_LOG_TARGET_LAYER) == 0 && (reg.flags & DB_REG_HAS_ROWID) == 0))
        return SV_QUERY_NO_ROW_ID;
    if (db_check_query_name(column, 1) != 0)
        return SV_QUERY_INVALID_NAME;
    WCHAR table[ZE_QUERYINFO_TABLE_UNITS];
    if (!tableWithoutAlias(q->construct->tables[0], table, ZE_QUERYINFO_TABLE_UNITS))
        return SV_QUERY_SQL_SYNTAX;
    // The first table's alias (or name) qualifies the column.
    const WCHAR* alias = tableAlias(q->construct->tables[0], table);
    WCHAR qualified[ZE_QUERYINFO_TABLE_UNITS + 40];
    if (ZES_wsprintf(qualified, "%U.%U", alias[0] != 0 ? alias : table, column) < 0)
        return ZE_INVALID_PARAM_VALUE;
    WCHAR* condition = nullptr;
    rc = db_log_make_query_condition(h->dbConnection, &log, qualified, &condition);
    if (rc != 0)
        return rc;
    const WCHAR* where = q->construct->where;
    const bool has_where = where != nullptr && where[0] != 0;
    const size_t units = ZES_wstrlen(condition) + (has_where ? ZES_wstrlen(where) + 10 : 0) + 1;
    WCHAR* joined = static_cast<WCHAR*>(ZES_malloc(units * sizeof(WCHAR)));
    if (joined == nullptr) {
        std::free(condition);
        return ZE_OUT_OF_SVMEM;
    }
    if (has_where)
        ZES_wsprintf(joined, units, "(%U) AND %U", where, condition);
    else
        ZES_wstrcpy(joined, condition);
    std::free(condition);
    ZES_free(q->construct->where);
    q->construct->where = joined;
    return 0;
}

// ---- Spatial filters -----------------------------------------------------------------

enum : LONG {
    kCoordrefsIncompatible = -138, // "The given coordinate references are incompatible"
    kOneSpatialColumn = -133,      // "Only one spatial column is supported in this operation"
    kNoPermission = -25,           // "Insufficient permissions"
    kSelectPrivilege = 0x2,        // a layer's privilege bit of reading
};

// Filters read from the channel, freed unless handed on.
struct SvFilterArray {
    ZE_FILTER* p;
    SHORT n;
    ~SvFilterArray() { ZES_filter_array_free(p, n); }
};

// The stream searches no more: the layer stream drops its filters.
int svDropFilters(_SV_StreamRecord* stream) {
    const int64_t none[4] = {INT64_MAX, INT64_MAX, 0, 0};
    if (stream->query != nullptr)
        stream->query->emptyResult = 0;
    return DB_stream_set_spatial_constraints(stream->dbStream, 0, nullptr, none, 0);
}

// The layer the filters are searched in: the layer of the stream's query,
// or, for a query that does not read its shape column, the layer of the
// table the filters name (bound to the layer stream). A filter naming
// another layer than the query's is refused (-133); without any layer the
// filters cannot be searched (-66).
int svFilterLayer(_SV_StreamRecord* stream, const ZE_FILTER* filters, SHORT count,
                  _ZE_LayerRecord** layer) {
    _DB_StreamRecord* db = stream->dbStream;
    *layer = DB_stream_layer(db);
    for (SHORT i = 0; i < count; ++i) {
        const ZE_FILTER& f = filters[i];
        if ((f.table[0] == 0) != (f.column[0] == 0))
            return ZE_INVALID_PARAM_VALUE; // a table names its column, and the reverse
        if (f.table[0] == 0)
            continue;
        if (db_check_query_table(f.table) != 0 || db_check_query_name(f.column, 1) != 0)
            return SV_QUERY_INVALID_NAME;
        _ZE_LayerRecord* named = nullptr;
        int rc = DB_layer_get_info_by_table_name(DB_stream_connection(db), db, f.table, f.column,
                                                 nullptr, &named);
        if (rc != 0) {
            stream->streamError = DB_instance_get_xerr(DB_stream_connection(db));
            return rc;
        }
        if (*layer == nullptr && definedQuery(stream) != nullptr) {
            rc = DB_stream_set_layer(db, f.table, nullptr);
            if (rc != 0)
                return rc;
            *layer = DB_stream_layer(db);
        }
        if (*layer == nullptr)
            return SV_STREAM_NOT_DEFINED;
        if (named == nullptr || named->layer_id != (*layer)->layer_id)
            return kOneSpatialColumn;
    }
    return *layer != nullptr ? 0 : static_cast<int>(SV_STREAM_NOT_DEFINED);
}

// The temporary stream of an id filter on a multiversion table reads the
// table in the stream's source state (the state the client named, or the
// DEFAULT version's it follows), which the user must be allowed to read.
int svReadInStreamState(_SV_StreamRecord* stream, _SV_StreamRecord* temporary) {
    int rc = stream_lock_filter_state(stream);
    if (rc == 0)
        rc = user_state_read_access(stream);
    if (rc == 0) {
        const SvStreamStates* states = stream->states;
        const SvStateFilter* source =
            states != nullptr ? &states->filter[SV_FILTER_SOURCE] : nullptr;
        const ZE_INT64 id =
            source != nullptr && source->active != 0 && source->refresh == SV_FILTER_EXPLICIT
                ? source->state.state_id
                : static_cast<ZE_INT64>(SV_STATE_DEFAULT_ID);
        rc = set_state(temporary, id, 0, 0);
    }
    stream_unlock_filter_state(stream);
    return rc;
}

// Id filters made shape filters: the shape of the named row of the named
// table, read through a temporary stream of the connection (opened once for
// all of them), in the stream's state for a multiversion table. The user
// needs select permission on the table's layer (-25); a row that does not
// exist (in that state) gives -22.
int svResolveIdFilters(_SV_StreamRecord* stream, ZE_FILTER* filters, SHORT count) {
    srvr_info* h = stream->owner;
    _SV_StreamRecord* temporary = nullptr;
    int rc = 0;
    for (SHORT i = 0; rc == 0 && i < count; ++i) {
        ZE_FILTER& f = filters[i];
        if (f.filter_type != ZE_ID_FILTER)
            continue;
        if (f.id <= 0) {
            rc = SV_QUERY_SHAPE_OR_ROW_NOT_FOUND;
            break;
        }
        if (db_check_query_table(f.id_table) != 0) {
            rc = SV_QUERY_INVALID_NAME;
            break;
        }
        _ZE_LayerRecord* layer = nullptr;
        rc = DB_layer_get_info_by_table_name(h->dbConnection, stream->dbStream, f.id_table, nullptr,
                                             nullptr, &layer);
        if (rc != 0) {
            stream->streamError = DB_instance_get_xerr(h->dbConnection);
            break;
        }
        if (layer == nullptr || (layer->privileges & kSelectPrivilege) == 0) {
            rc = kNoPermission;
            break;
        }
        if (temporary == nullptr && (rc = stream_create(h, &temporary, 0)) != 0)
            break;
        ZE_REGINFO reg;
        rc = query_registration(stream, f.id_table, &reg);
        if (rc == 0 && (reg.flags & DB_REG_MULTIVERSION) != 0)
            rc = svReadInStreamState(stream, temporary);
        if (rc != 0)
            break;
        WCHAR column[ZE_FILTER_COLUMN_UNITS];
        if (!copyInto(column, ZE_FILTER_COLUMN_UNITS, layer->spatial_column)) {
            rc = SV_QUERY_INVALID_NAME;
            break;
        }
        WCHAR* columns[] = {column};
        rc = init_fetch_row(nullptr, temporary, f.id_table, f.id, 1, columns);
        if (rc != 0)
            break;
        const STREAM_ROW& row = temporary->query->row;
        ZE_SHAPE shape = nullptr;
        rc = ZES_shape_create(layer->coordref, &shape);
        if (rc == 0 && row.indicators[0] == 2) {
            // The feature as the layer keeps it, rebuilt into points.
            ZE_SHAPE value = static_cast<ZE_SHAPE>(row.values[0]);
            rc = ZES_feature_uncompress(1, value, layer);
            ZES_settle_length_and_area(value); // as read, before the reference below
            if (rc == 0)
                rc = ZES_shape_copy(value, shape);
            // In the layer's coordinate reference (the row's value has none).
            if (rc == 0 && SgCoordRefDuplicate(layer->coordref, shape->coordref) != 0)
                rc = ZE_OUT_OF_SVMEM;
        }
        if (rc != 0) {
            ZES_shape_free(shape);
            rc = rc == ZE_INTERNAL_NOMEM ? static_cast<int>(ZE_OUT_OF_SVMEM) : rc;
            break;
        }
        f.filter_type = ZE_SHAPE_FILTER;
        f.shape = shape;
    }
    if (temporary != nullptr) {
        const ZE_ERRORW kept = temporary->streamError;
        stream_free(h, temporary->streamId);
        if (rc != 0 && kept.zel_error != 0)
            stream->streamError = kept;
    }
    return rc;
}

// A shape filter as the search reads it: its shape checked with the
// shape-geometry library (a peer's points are never trusted), its envelope
// computed from its points, its coordinate reference the layer's. An
// area's build is its check (the rings nested, crossings and touching
// rings refused, and what it gives passes the library's check as it
// stands); other shapes are checked after their build. A filter this
// thread built and checked before (the same type, points and coordinate
// reference) is taken from the thread's built filters instead: the same
// build and check give the same shape and envelope. With may_wait, an
// equal filter whose points are in the library's stored form is left to
// the layer's search, which builds it (with its refusal) unless a
// candidate stored with the filter's own points proves it valid: *waits
// says so, and its envelope is its points' (the built shape's).
int svPrepareFilter(const _ZE_LayerRecord* layer, ZE_FILTER* f, bool may_wait = false,
                    bool* waits = nullptr) {
    if (waits != nullptr)
        *waits = false;
    if (f->filter_type != ZE_SHAPE_FILTER)
        return ZE_INVALID_FILTER_TYPE;
    ZE_SHAPE shape = f->shape;
    if (shape == nullptr || shape->coordref == nullptr)
        return ZE_INVALID_POINTER;
    if (layer->coordref == nullptr || SgCoordRefIsEqual(layer->coordref, shape->coordref) == 0)
        return kCoordrefsIncompatible;
    if (shape->numofpts <= 0) {
        shape->entity = 0; // a nil shape: no row can relate to it
        return 0;
    }
    // The shape as built, before a check rewrites it: the layer's search
    // takes it instead of building the filter again (the same build of the
    // same record).
    ZE_INT64 envelope[4];
    SG_SHAPE built = ZES_built_filter_copy(shape, envelope);
    if (built != nullptr) {
        std::memcpy(shape->envelope, envelope, sizeof envelope);
        ZES_checked_filter_keep(shape, built);
        return 0;
    }
    if (may_wait && ZES_filter_may_wait(f->method, f->truth, shape) &&
        ZES_area_in_stored_form(shape, envelope)) {
        std::memcpy(shape->envelope, envelope, sizeof envelope);
        ZES_waiting_filter_offer(shape);
        if (waits != nullptr)
            *waits = true;
        return 0;
    }
    // Built before but not yet checked (by the layer), or built now.
    // A new build goes into the room of a filter the layer gave back from
    // the thread's last filters (built afresh from the record, with its
    // coordinate reference, as into a new shape).
    built = ZES_built_filter_copy(shape, nullptr);
    int rc = 0;
    if (built == nullptr) {
        built = db_filter_shape_take();
        if (built == nullptr)
            rc = SgShapeCreate(shape->coordref, &built);
        if (rc == 0)
            rc = ZES_shape_to_sg(shape, built);
        else
            rc = ZES_map_shape_error_to_zel(rc);
    }
    if (rc == 0 && (shape->entity & 0xff) != ZE_AREA_SHAPE) {
        SG_SHAPE g = db_filter_shape_take();
        rc = g != nullptr ? 0 : SgShapeCreate(shape->coordref, &g);
        if (rc == 0)
            rc = SgShapeDuplicate(built, g);
        if (rc == 0)
            rc = SgsShapeVerify(g);
        if (rc != 0)
            rc = ZES_map_shape_error_to_zel(rc);
        db_filter_shape_give(g);
    }
    if (rc == 0 && (rc = SgsNvelop(built, shape->envelope)) != 0)
        rc = ZES_map_shape_error_to_zel(rc);
    if (rc == 0) {
        ZES_built_filter_keep(shape, built, shape->envelope);
        ZES_checked_filter_keep(shape, built);
    } else {
        db_filter_shape_give(built);
    }
    return rc == ZE_INTERNAL_NOMEM ? static_cast<int>(ZE_OUT_OF_SVMEM) : rc;
}

} // namespace

bool tableWithoutAlias(const WCHAR* table, WCHAR* out, size_t units) {
    size_t n = 0;
    bool quoted = false;
    for (; table[n] != 0; ++n) {
        if (table[n] == u'"')
            quoted = !quoted;
        else if (!quoted && (table[n] == u' ' || table[n] == u'\t' || table[n] == u'\n'))
            break;
    }
    if (n >= units)
        return false;
    std::memcpy(out, table, n * sizeof(WCHAR));
    out[n] = 0;
    return true;
}

const WCHAR* tableAlias(const WCHAR* table, const WCHAR* name) {
    const WCHAR* alias = table + ZES_wstrlen(name);
    while (*alias == u' ' || *alias == u'\t' || *alias == u'\n')
        ++alias;
    return alias;
}

// ---- Operations --------------------------------------------------------------------

int query_registration(_SV_StreamRecord* stream, const WCHAR* table, ZE_REGINFO* reg,
                       bool* by_registry) {
    if (by_registry != nullptr)
        *by_registry = false;
    if (stream == nullptr || stream->owner == nullptr || table == nullptr || reg == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    std::memset(reg, 0, sizeof *reg);
    if (db_check_query_table(table) != 0)
        return SV_QUERY_SQL_SYNTAX;
    WCHAR name[ZE_QUERYINFO_TABLE_UNITS];
    if (!tableWithoutAlias(table, name, ZE_QUERYINFO_TABLE_UNITS))
        return SV_QUERY_SQL_SYNTAX;
    srvr_info* h = stream->owner;
    int rc = CB_registration_get_by_name(h, name, reg);
    // The server keeps no registry of its own yet (its lookup answers -66
    // for every table): the instance's table registry answers.
    if (rc == ZE_INVALID_PARAM_VALUE)
        rc = DBS_registration_get_by_name(h->dbConnection, name, reg);
    else if (by_registry != nullptr)
        *by_registry = true;
    if (rc == DB_REG_NOT_REGISTERED) {
        std::memset(reg, 0, sizeof *reg);
        return SV_QUERY_NOT_REGISTERED;
    }
    if (rc != 0) {
        stream->streamError = DB_instance_get_xerr(h->dbConnection);
        querySetStreamCode(stream, rc);
    }
    return rc;
}

int query_logfile(_SV_StreamRecord* stream, _ZE_QueryInfo* description) {
    if (stream == nullptr)
        return SV_STREAM_NOT_FOUND;
    int rc = svLogConstraint(stream, description);
    if (rc != 0) {
        querySetStreamCode(stream, rc);
        return rc;
    }
    return init_query(stream, description);
}

int set_logfile(_SV_StreamRecord* stream, LONG log, LONG log_only) {
    if (stream == nullptr)
        return SV_STREAM_NOT_FOUND;
    // An edit or a defined query: the layer stream takes the log file as
    // its automatic log (its table must be the log file's) and logs the
    // rows it writes or fetches; a stream not yet defined takes it for the
    // query, the FetchRow or the edit that follows (a FetchRow's row the
    // server logs).
    const bool editing =
        stream->edit != nullptr || (stream->streamKind != 0 && stream->streamKind != 3);
    const bool querying = !editing && definedQuery(stream) != nullptr;
    int rc = log < 0 ? static_cast<int>(ZE_INVALID_PARAM_VALUE) : 0;
    if (rc == 0 && log > 0 && (editing || querying) && stream->dbStream != nullptr) {
        rc = DB_stream_set_auto_log(stream->dbStream, log);
        if (rc != 0)
            DB_stream_get_xerr(stream->dbStream, &stream->streamError);
    } else if (rc == 0 && log > 0) {
        _ZE_LogFile record;
        rc = DB_log_get_by_fdes(stream->owner->dbConnection, log, &record);
        if (rc != 0)
            stream->streamError = DB_instance_get_xerr(stream->owner->dbConnection);
    }
    if (rc != 0) {
        querySetStreamCode(stream, rc);
        return rc;
    }
    stream->autoLog = log > 0 ? log : -1;
    stream->autoLogOnly = log > 0 && log_only != 0 ? 1 : 0;
    return 0;
}

int set_spatial_constraints(_SV_StreamRecord* stream, SHORT search_order, SHORT count,
                            ZE_FILTER* filters) {
    SvFilterArray owned{filters, count};
    // The filters' shapes the preparation below keeps for the layer go
    // once the layer has them (or the filters are refused).
    struct CheckedFilters {
        ~CheckedFilters() {
            ZES_checked_filters_drop();
            ZES_waiting_filters_drop();
        }
    } checked;
    if (stream == nullptr || stream->dbStream == nullptr || stream->owner == nullptr)
        return SV_STREAM_NOT_FOUND;
    _DB_StreamRecord* db = stream->dbStream;
    int rc =
        count < 0 || (count > 0 && filters == nullptr) ? static_cast<int>(ZE_INVALID_POINTER) : 0;
    if (rc == 0 && (search_order < 1 || search_order > 3))
        rc = ZE_INVALID_PARAM_VALUE;
    if (rc == 0 && count == 0) {
        // No filters: the stream keeps none and searches no more.
        rc = svDropFilters(stream);
        if (rc != 0)
            querySetStreamCode(stream, rc);
        return rc;
    }
    _ZE_LayerRecord* layer = nullptr;
    if (rc == 0)
        rc = svFilterLayer(stream, filters, count, &layer);
    if (rc == 0)
        rc = svResolveIdFilters(stream, filters, count);
    // An equal filter may wait for the search's candidates when no result
    // words are asked for (built below when no search reads it).
    std::vector<SHORT> waiting;
    for (SHORT i = 0; rc == 0 && i < count; ++i) {
        bool waits = false;
        rc = svPrepareFilter(layer, &filters[i], stream->calcMasks == 0, &waits);
        if (waits)
            waiting.push_back(i);
    }
    // The filters' search envelope. The database layer tests rows against
    // the filters only on the search road, so every search order is
    // analysed; filters that cannot drive a search (none is true) are
    // searched over the whole layer.
    ZE_INT64 envelope[4];
    ZES_whole_layer_envelope(envelope);
    LONG no_rows = 0;
    if (rc == 0) {
        int64_t sizes[3] = {0, 0, 0};
        const ZE_INT64 grid = db_layer_grid_sizes(layer, sizes) == 0 ? sizes[0] : 0;
        rc = ZES_analyze_filters(count, filters, grid, &no_rows, envelope);
        if (rc == ZE_INVALID_SPATIAL_FILTERS && (search_order != 2 || stream->logHandle > 0)) {
            ZES_whole_layer_envelope(envelope);
            no_rows = 0;
            rc = 0;
        }
    }
    // Filters no search will read (filters that cannot overlap, or a
    // refusal) are built and checked now; a refusal of the build comes
    // first, as it did before the analysis.
    if (!waiting.empty() && (rc != 0 || no_rows != 0)) {
        for (SHORT i : waiting) {
            const int built = svPrepareFilter(layer, &filters[i]);
            if (built != 0) {
                rc = built;
                break;
            }
        }
    }
    if (rc != 0) {
        querySetStreamCode(stream, rc);
        return rc;
    }
    // The layer stream takes the filters over from here on.
    const LONG calc_masks = stream->calcMasks != 0 ? 1 : 0;
    owned.p = nullptr;
    rc = DB_stream_set_spatial_constraints(db, count, filters, envelope, calc_masks);
    if (rc != 0) {
        DB_stream_get_xerr(db, &stream->streamError);
        if (DB_stream_filters(db) != filters)
            ZES_filter_array_free(filters, count);
        svDropFilters(stream);
        querySetStreamCode(stream, rc);
        return rc;
    }
    // A filter left waiting that the layer did not take (a layer that
    // builds its filters itself) is built and checked now, as any other.
    for (SHORT i : waiting) {
        if (ZES_waiting_filter_taken(filters[i].shape))
            continue;
        rc = svPrepareFilter(layer, &filters[i]);
        if (rc != 0) {
            svDropFilters(stream);
            querySetStreamCode(stream, rc);
            return rc;
        }
    }
    if (stream->query != nullptr)
        stream->query->emptyResult = no_rows != 0 ? 1 : 0;
    return 0;
}

int query_filter_masks(_SV_StreamRecord* stream) {
    SvQueryState* q = definedQuery(stream);
    if (q == nullptr || stream->dbStream == nullptr)
        return 0;
    const _DB_StreamRecord* db = stream->dbStream;
    const SHORT want =
        DB_stream_filter_masks_wanted(db) ? static_cast<SHORT>(DB_stream_filter_count(db)) : 0;
    if (q->row.num_masks == want && (want == 0 || q->row.masks != nullptr))
        return 0;
    std::free(q->row.masks);
    q->row.masks = nullptr;
    q->row.num_masks = 0;
    if (want == 0)
        return 0;
    q->row.masks = static_cast<LONG*>(std::calloc(static_cast<size_t>(want), sizeof(LONG)));
    if (q->row.masks == nullptr)
        return ZE_OUT_OF_SVMEM;
    q->row.num_masks = want;
    return 0;
}

int query_search_feature_to_row(_SV_StreamRecord* stream) {
    SvQueryState* q = definedQuery(stream);
    _DB_StreamRecord* db = stream != nullptr ? stream->dbStream : nullptr;
    if (q == nullptr || db == nullptr || DB_stream_search_with_attributes(db) != 0 ||
        !db_stream_is_search(db) || q->row.num_columns != 1 ||
        q->row.column_defs[0].zel_type != ZE_SHAPE_TYPE || q->row.indicators[0] != 2)
        return 0;
    const _ZE_ShapeRecord* from = db_stream_search_feature(db);
    ZE_SHAPE to = static_cast<ZE_SHAPE>(q->row.values[0]);
    if (from == nullptr || to == nullptr)
        return ZE_INVALID_POINTER;
    // The feature travels compressed, as the layer keeps it.
    const LONG size = ZES_get_compressed_buffer_size(from);
    if (size > 0) {
        const int rc = ZES_comp_feature_alloc_by_size(to, 0, size);
        if (rc != 0)
            return rc == ZE_INTERNAL_NOMEM ? static_cast<int>(ZE_OUT_OF_SVMEM) : rc;
        std::memcpy(to->comp, from->comp, static_cast<size_t>(size));
    } else {
        ZES_comp_feature_free(to);
    }
    to->fid = from->fid;
    to->numofpts = from->numofpts;
    to->entity = from->entity;
    return 0;
}

int init_fetch_row(ZES_CHANNEL*, _SV_StreamRecord* stream, const WCHAR* table, LONG row_id,
                   SHORT count, WCHAR** columns) {
    if (stream == nullptr || stream->dbStream == nullptr || stream->owner == nullptr)
        return SV_STREAM_NOT_FOUND;
    if (table == nullptr || count < 0 || (count > 0 && columns == nullptr))
        return ZE_INVALID_PARAM_VALUE;
    // The query of the row: the table and the columns, checked before
    // anything runs, then the row-id condition, which the layer places
    // inside its own WHERE ( ).
    SvDescription d;
    d.info.query_type = ZE_QUERYTYPE_JSFA;
    int rc = db_table_check_name(stream->owner->dbConnection, table);
    if (rc == 0 && ZES_construct_alloc(1, &d.info.construct) != 0)
        rc = ZE_OUT_OF_SVMEM;
    if (rc == 0 && !copyInto(d.info.construct->tables[0], ZE_QUERYINFO_TABLE_UNITS, table))
        rc = SV_QUERY_INVALID_NAME;
    if (rc == 0)
        rc = setColumns(&d.info, count, columns);
    if (rc == 0)
        rc = checkDescription(&d.info);
    ZE_REGINFO reg;
    if (rc == 0)
        rc = query_registration(stream, table, &reg);
    if (rc == 0 && (reg.flags & kLoadOnlyTable) != 0)
        rc = SV_QUERY_LOAD_ONLY_TABLE;
    if (rc == 0 && ((reg.flags & DB_REG_HAS_ROWID) == 0 || reg.rowid_column[0] == 0))
        rc = SV_QUERY_NO_ROW_ID;
    if (rc == 0 && db_check_query_name(reg.rowid_column, 1) != 0)
        rc = SV_QUERY_INVALID_NAME;
    WCHAR where[64];
    if (rc == 0 && ZES_wsprintf(where, "%U = %d", reg.rowid_column, static_cast<int>(row_id)) < 0)
        rc = ZE_INVALID_PARAM_VALUE;
    if (rc == 0 && (d.info.construct->where = ZES_wstrdup(where)) == nullptr)
        rc = ZE_OUT_OF_SVMEM;
    if (rc != 0) {
        querySetStreamCode(stream, rc);
        return rc;
    }
    rc = init_query(stream, &d.info);
    if (rc != 0)
        return rc;
    SvQueryState* q = stream->query;
    rc = DB_stream_execute_query(stream->dbStream, 0, 0, nullptr, q->row.values);
    if (rc == 0)
        rc = sql_fetch_database_row(stream);
    if (rc != 0) {
        // The stream closes; its error record keeps the failure.
        ZE_ERRORW kept = {};
        if (rc != ZE_FINISHED)
            DB_stream_get_xerr(stream->dbStream, &kept);
        stream_close(stream, 0);
        if (rc == ZE_FINISHED)
            rc = SV_QUERY_SHAPE_OR_ROW_NOT_FOUND;
        stream->streamError = kept;
        querySetStreamCode(stream, rc);
        return rc;
    }
    srvr_info* h = stream->owner;
    if (stream->autoLog > 0) {
        // The row's id goes to the stream's log file; a failure is the
        // call's, and the stream closes as for a failed fetch.
        rc = DB_log_add_id_list(h->dbConnection, stream->autoLog, &row_id, 1);
        if (rc != 0) {
            const ZE_ERRORW kept = DB_instance_get_xerr(h->dbConnection);
            stream_close(stream, 0);
            stream->streamError = kept;
            querySetStreamCode(stream, rc);
            return rc;
        }
    }
    sql_row_for_client(stream);
    q->executed = 1;
    if (h->processInfo != nullptr) {
        h->processInfo->rcount += 1;
        if (h->sharedState != nullptr)
            SM_pinfo_update(h->sharedState, h->processInfo);
    }
    return 0;
}

int send_fetch_row_data(ZES_CHANNEL* channel, _SV_StreamRecord* stream) {
    SvQueryState* q = definedQuery(stream);
    if (q == nullptr || q->executed == 0)
        return SV_STREAM_NOT_DEFINED;
    if (stream->autoLog > 0 && stream->autoLogOnly != 0)
        return 0;
    int rc = ZES_write_out_of_band_row(channel, &q->row);
    if (rc == SB_ROW_HAS_BLOBS) {
        // The client takes the row's large values with SendBlob.
        q->blobsPending = 1;
        return 0;
    }
    return rc == 0 ? 0 : static_cast<int>(ZE_NET_FAILURE);
}

int send_query_results(ZES_CHANNEL* channel, _SV_StreamRecord* stream) {
    const SvQueryState* q = definedQuery(stream);
    const SHORT count = q != nullptr && q->row.column_defs != nullptr ? q->row.num_columns : 0;
    if (CH_write_column_def(channel, count, count > 0 ? q->row.column_defs : nullptr) != 0)
        return ZE_NET_FAILURE;
    // A shape column: its layer's entity flags, the layer's precision flags
    // and the layer's coordinate reference, which the client reads the
    // shapes with; a layer raised to high precision (flag 0x8) keeps the
    // shapes stored before the raise on its former grid, and its secondary
    // (basic) reference follows for the client to move them onto the new.
    // A raster column: the raster column's id.
    const _ZE_LayerRecord* layer = S_query_shape_layer(stream);
    const bool mixed = layer != nullptr && (layer->layer_flags & ZE_LAYER_PRECISION_MIXED) != 0 &&
                       layer->secondary_coordref != nullptr;
    ULONG precision = layer != nullptr ? layer->layer_flags : 0;
    if (!mixed)
        precision &= ~static_cast<ULONG>(ZE_LAYER_PRECISION_MIXED);
    for (SHORT i = 0; i < count; ++i) {
        if (q->row.column_defs[i].zel_type == ZE_RASTER_TYPE &&
            CH_write_long(channel, i == q->rasterColumn ? q->rasterColumnId : 0) != 0)
            return ZE_NET_FAILURE;
        if (q->row.column_defs[i].zel_type != ZE_SHAPE_TYPE)
            continue;
        if (layer == nullptr || CH_write_long(channel, static_cast<LONG>(layer->eflags)) != 0 ||
            CH_write_long(channel, static_cast<LONG>(precision)) != 0 ||
            CH_write_coordref(channel, layer->coordref) != 0 ||
            (mixed && CH_write_coordref(channel, layer->secondary_coordref) != 0))
            return ZE_NET_FAILURE;
    }
    return 0;
}

// ---- Handlers ---------------------------------------------------------------------

int SV_query(srvr_info* handle) {
    return svDefine(handle, SvDefine::QueryLayer);
}

int SV_query_logfile(srvr_info* handle) {
    return svDefine(handle, SvDefine::QueryLogfile);
}

int SV_query_with_info(srvr_info* handle) {
    return svDefine(handle, SvDefine::QueryWithInfo);
}

int SV_set_spatial_constraints(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    LONG id = 0, calc_masks = 0;
    SHORT search_order = 0, count = 0;
    ZE_FILTER* filters = nullptr;
    if (CH_read_long(ch, &id) != 0 || CH_read_short(ch, &search_order) != 0 ||
        CH_read_long(ch, &calc_masks) != 0)
        return svUnreadable(ch, ZE_NET_FAILURE);
    // The reader checks the count against what the channel can carry before
    // it allocates; a request read only in part frees what was read.
    const int read = CH_read_filter_array(ch, &count, &filters);
    if (read != 0) {
        ZES_filter_array_free(filters, count);
        return svUnreadable(ch, read == ZE_INTERNAL_NOMEM ? read : ZE_NET_FAILURE);
    }
    _SV_StreamRecord* stream = nullptr;
    int rc = get_stream_handle(id, handle, &stream);
    if (rc == 0) {
        stream_clear_error(stream);
        stream->calcMasks = calc_masks;
        // The stream owns the filters from here on.
        rc = set_spatial_constraints(stream, search_order, filters != nullptr ? count : 0, filters);
    } else {
        ZES_filter_array_free(filters, count);
    }
    // A request already on its way was written before the client could
    // read this refusal: an execution of the stream is refused with it.
    handle->refusedAheadStream = 0;
    if (rc != 0 && stream != nullptr && SV_request_waiting(handle)) {
        handle->refusedAheadStream = stream->streamId;
        handle->refusedAheadCode = rc;
    }
    clntret(ch, rc);
    return rc;
}

int SV_fetch_row(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    LONG id = 0, row_id = 0;
    SHORT count = 0;
    WCHAR table[ZE_MAX_TABLE_NAME_LEN] = {0};
    SvNames columns;
    if (CH_read_long(ch, &id) != 0)
        return svUnreadable(ch, ZE_NET_FAILURE);
    // A table name longer than any table's is refused once the request is
    // read (the channel stays in step past it).
    const int tableRead = CH_read_string(ch, table, ZE_MAX_TABLE_NAME_LEN);
    if ((tableRead != 0 && tableRead != ZE_STRING_TOO_SMALL) || CH_read_long(ch, &row_id) != 0 ||
        CH_read_short(ch, &count) != 0 || count < 0)
        return svUnreadable(ch, ZE_NET_FAILURE);
    int rc = readNames(ch, count, &columns);
    if (rc != 0)
        return svUnreadable(ch, rc);
    _SV_StreamRecord* stream = nullptr;
    rc = get_stream_handle(id, handle, &stream);
    if (rc == 0 && tableRead != 0) {
        rc = SV_QUERY_INVALID_NAME;
        querySetStreamCode(stream, rc);
    } else if (rc == 0) {
        rc = init_fetch_row(ch, stream, table, row_id, columns.count, columns.names);
    }
    if (clntret(ch, rc) != 0 || rc != 0)
        return rc;
    if (send_query_results(ch, stream) != 0)
        return ZE_NET_FAILURE;
    return send_fetch_row_data(ch, stream);
}

int SV_set_logfile(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    LONG id = 0, log = 0, mode = 0;
    if (CH_read_long(ch, &id) != 0 || CH_read_long(ch, &log) != 0 || CH_read_long(ch, &mode) != 0)
        return svUnreadable(ch, ZE_NET_FAILURE);
    _SV_StreamRecord* stream = nullptr;
    int rc = get_stream_handle(id, handle, &stream);
    if (rc == 0) {
        stream_clear_error(stream);
        rc = set_logfile(stream, log, mode);
    }
    clntret(ch, rc);
    return rc;
}
