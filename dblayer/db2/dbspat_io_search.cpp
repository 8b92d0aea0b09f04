// The spatial constraints of a query stream (see dbspat_io_search.h).

#include "dbspat_io_search.h"

#include <cstdint>
#include <cstring>

#include "dbcatalog_cache_layers.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dbname.h"
#include "dbquery.h"
#include "dbstream.h"
#include "zel_stream.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

namespace {

// Checks a query stream's spatial filters against a single layer and keeps them, with the search
// envelope, on the stream record. DB_stream_set_spatial_constraints first looks up the
// registration of a layer the stream already has, then lets S_verify_filter_compatibility resolve
// the filters' table names to layers, and stores the constraints last. A stream without a layer
// takes that of the first filter naming a table, once layerFitsQuery accepts it. Storing new
// constraints marks the stream as not executed.
constexpr int kNotRegistered = -220;

// The layer names one of the query's tables (or, without tables, the
// stream's layer names are empty or its own).
bool layerFitsQuery(_DB_StreamRecord* s, const _ZE_LayerRecord* layer) {
    if (s->num_tables > 0 && s->tables != nullptr) {
        for (int32_t i = 0; i < s->num_tables; ++i) {
            // Fresh zeroed buffers for each table keep parts of the previous name out of the
            // comparison.
            WCHAR database[DB_DATABASE_UNITS] = {0}, owner[DB_OWNER_UNITS] = {0},
                  table[DB_TABLE_UNITS] = {0};
            db_parse_table_name(s->conn, s->tables[i], s->user, database, owner, table);
            if (db_are_tables_equal(owner, table, database, layer->owner, layer->table, nullptr))
                return true;
        }
        return false;
    }
    // Without tables, an empty attr.table accepts whatever layer the filter names.
    return s->attr.table[0] == 0 || db_are_tables_equal(s->attr.owner, s->attr.table, nullptr,
                                                        layer->owner, layer->table, nullptr);
}

// The layer and the three names in attr change together, because layerFitsQuery compares against
// these names when the query has no tables.
void takeLayer(_DB_StreamRecord* s, _ZE_LayerRecord* layer) {
    db_stream_set_layer(s, layer);
    ZES_wstrncpy(s->attr.owner, layer->owner, DB_STREAM_NAME_UNITS - 1);
    ZES_wstrncpy(s->attr.table, layer->table, DB_STREAM_NAME_UNITS - 1);
    ZES_wstrncpy(s->attr.spatial_column, layer->spatial_column, DB_STREAM_NAME_UNITS - 1);
}

} // namespace

int S_verify_filter_compatibility(_DB_StreamRecord* s, SHORT count, const ZE_FILTER* filters) {
    if (count <= 0)
        return 0;
    if (filters == nullptr)
        return ZE_INVALID_POINTER;
    _ZE_LayerRecord* first = nullptr;
    for (SHORT i = 0; i < count; ++i) {
        const ZE_FILTER& f = filters[i];
        // A filter without a table names no layer of its own, so it takes no part in the
        // comparison.
        if (f.table[0] == 0)
            continue;
        WCHAR table[ZE_FILTER_TABLE_UNITS], column[ZE_FILTER_COLUMN_UNITS];
        ZES_wstrncpy(table, f.table, ZE_FILTER_TABLE_UNITS - 1);
        table[ZE_FILTER_TABLE_UNITS - 1] = 0;
        ZES_wstrncpy(column, f.column, ZE_FILTER_COLUMN_UNITS - 1);
        column[ZE_FILTER_COLUMN_UNITS - 1] = 0;
        _ZE_LayerRecord* layer = nullptr;
        const int rc = DB_layer_get_info_by_table_name(s->conn, s, table, column, s->user, &layer);
        if (rc != 0)
            return rc;
        // The first named layer is held against the stream, later ones against the first: filters
        // on layers 4, 4 and 6 stop at the third with DB_SEARCH_LAYER_MISMATCH.
        if (first == nullptr) {
            first = layer;
            _ZE_LayerRecord* current = db_stream_get_layer(s);
            if (current == nullptr) {
                if (!layerFitsQuery(s, layer))
                    return DB_SEARCH_LAYER_MISMATCH;
                takeLayer(s, layer);
            } else if (current->layer_id != layer->layer_id) {
                return DB_SEARCH_LAYER_MISMATCH;
            }
        } else if (layer->layer_id != first->layer_id) {
            return DB_SEARCH_LAYER_MISMATCH;
        }
    }
    // The layer is still null here when the stream had none and no filter named a table.
    return db_stream_get_layer(s) == nullptr ? DB_SEARCH_NO_LAYER : 0;
}

int DB_stream_set_spatial_constraints(_DB_StreamRecord* s, SHORT count, ZE_FILTER* filters,
                                      const int64_t envelope[4], LONG want_results) {
    if (s == nullptr || s->conn == nullptr || envelope == nullptr || count < 0 ||
        (count > 0 && filters == nullptr))
        return ZE_INVALID_POINTER;
    _DB_ConnectionRecord* conn = s->conn;
    DB_instance_clear_xerr(conn);
    DB_stream_clear_xerr(s);
    if (_ZE_LayerRecord* layer = db_stream_get_layer(s)) {
        WCHAR table[DB_NAME_OUT_UNITS];
        DB_table_make_name(nullptr, layer->owner, layer->table, table);
        ZE_REGINFO reg;
        std::memset(&reg, 0, sizeof reg);
        const int rc = db_registration_get_by_name(conn, table, &reg);
        // An unregistered table passes this test so that it is reported below as a missing row id,
        // like a registration with an empty rowid_column.
        if (rc != 0 && rc != kNotRegistered)
            return rc;
        if (rc == kNotRegistered || reg.rowid_column[0] == 0) {
            s->xerr.zel_error = DB_SEARCH_NO_ROWID;
            return DB_SEARCH_NO_ROWID;
        }
    }
    int rc = S_verify_filter_compatibility(s, count, filters);
    if (rc != 0)
        return rc;
    s->filter_count = count;
    s->filters = count > 0 ? filters : nullptr;
    s->filter_results = want_results ? 1 : 0;
    // Equal bounds count as an envelope, so a point such as {10, 10, 10, 10} is set, while {0, 0,
    // -1, 5} clears the search.
    if (envelope[2] >= envelope[0] && envelope[3] >= envelope[1]) {
        std::memcpy(s->search_env, envelope, sizeof s->search_env);
        s->search_set = 1;
    } else {
        s->search_set = 0;
        // The unset envelope is inverted, minima at INT64_MAX and maxima at 0, so it would fail
        // the test above as well.
        s->search_env[0] = s->search_env[1] = INT64_MAX;
        s->search_env[2] = s->search_env[3] = 0;
    }
    // The earlier execution and its bound parameters belong to the old constraints, so both marks
    // are reset.
    s->executed = 0;
    if (DB_QueryStream* q = db_query_stream(s, 0))
        q->params_bound = 0;
    return 0;
}
