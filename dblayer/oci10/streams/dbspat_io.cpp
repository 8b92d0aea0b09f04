// The set-up of a query stream: the query checked against the registration
// of its table, its statement built (dbspat_io_sql.cpp), prepared on the
// stream's main statement and described, and its keyset bound.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dbblob_query.h"
#include "dbconn.h"
#include "dbdesc_cache.h"
#include "dberror.h"
#include "dbinstance_io.h"
#include "dblayer_io.h"
#include "dbname.h"
#include "dbraster.h"
#include "dbregistry_io.h"
#include "dbrowlock_io.h"
#include "dbs_registry.h"
#include "dbspat_io.h"
#include "dbsql_io.h"
#include "dbstate_select.h"
#include "dbstream.h"
#include "dbutil.h"
#include "dbvquery.h"
#include "dbxml.h"
#include "zelalloc.h"
#include "zeldata.h"
#include "zeldb_raster.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelwstr.h"

namespace {

enum {
    ROW_LOCK_BITS = 0x01 | 0x08 | 0x20 | 0x40 | 0x80,
    kLockOnFetch = 0x01,
    kUnlockOnFetch = 0x08,
    SQLT_NTY = 108, // a named object type
    SQLT_INT = 3,
};

// The name of a construct's table for look-ups: cut at its first blank (a
// name that begins with a blank becomes empty).
std::u16string_view cutNameView(const WCHAR* table) {
    const std::u16string_view t = table != nullptr ? table : u"";
    return t.substr(0, t.find(u' '));
}
std::u16string cutName(const WCHAR* table) {
    return std::u16string(cutNameView(table));
}

// Whether `text` holds `name` followed by a dot.
bool namesQualifier(std::u16string_view text, std::u16string_view name) {
    for (size_t at = text.find(name); at != std::u16string_view::npos; at = text.find(name, at + 1))
        if (at + name.size() < text.size() && text[at + name.size()] == u'.')
            return true;
    return false;
}

void freeTexts(_DB_StreamRecord* stream) {
    std::free(stream->select_text);
    std::free(stream->from_text);
    std::free(stream->where_text);
    stream->select_text = nullptr;
    stream->from_text = nullptr;
    stream->where_text = nullptr;
}

void clearLayerNames(_DB_StreamRecord* stream) {
    stream->layer_owner[0] = 0;
    stream->layer_table[0] = 0;
    stream->layer_spatial_column[0] = 0;
    stream->feature_table[0] = 0;
}

} // namespace

// A layer query's definition kept across the close (dbspat_io.h): the
// stream's copy of the query description, the texts of its statement and
// what they were built for.
struct DB_KeptQuery {
    int32_t held;  // kept by the last close: the fields below are this record's
    int32_t ready; // the stream's current definition may be kept by its close
    _ZE_QueryInfo* queryinfo;
    WCHAR* select_text;
    WCHAR* from_text;
    WCHAR* where_text;
    WCHAR* statement;
    // What the texts were built for.
    const _DB_DescribeListRecord* entry;
    int32_t registration_id;
    const _ZE_LayerRecord* layer;
    int32_t layer_id;
    ULONG layer_eflags;
    WCHAR layer_owner[ZE_LAYER_NAME_LEN];
    WCHAR layer_table[ZE_LAYER_TABLE_LEN];
    WCHAR layer_spatial_column[ZE_LAYER_NAME_LEN];
    int32_t feature_table_joined;
    int32_t features_only;
    int32_t filtered; // spatial constraints or filters were set
    int32_t query_plan;
    int32_t shape_selected;
    int32_t selects_spatial_column;
};

namespace {

void keptFreeTexts(DB_KeptQuery* k) {
    if (k->queryinfo != nullptr) {
        ZES_queryinfo_clear(k->queryinfo);
        ZES_free(k->queryinfo);
    }
    std::free(k->select_text);
    std::free(k->from_text);
    std::free(k->where_text);
    std::free(k->statement);
    k->queryinfo = nullptr;
    k->select_text = k->from_text = k->where_text = k->statement = nullptr;
}

// What a kept definition holds goes (the record stays for the stream's next
// definition).
void keptDrop(_DB_StreamRecord* stream) {
    DB_KeptQuery* k = stream->kept_query;
    if (k == nullptr)
        return;
    if (k->held != 0 && stream->conn != nullptr && stream->conn->kept_queries > 0)
        --stream->conn->kept_queries;
    keptFreeTexts(k);
    k->held = 0;
    k->ready = 0;
}

bool keptSameText(const WCHAR* a, const WCHAR* b) {
    const bool blankA = a == nullptr || a[0] == 0, blankB = b == nullptr || b[0] == 0;
    if (blankA || blankB)
        return blankA && blankB;
    return ZES_wstrcmp(a, b) == 0;
}

// Whether a description asks exactly what the kept copy of the stream's
// last one asked, in the forms a kept definition is made for.
bool sameQuery(const _ZE_QueryInfo* kept, const _ZE_QueryInfo* q) {
    const ZE_SQL_CONSTRUCTW* a = kept->construct;
    const ZE_SQL_CONSTRUCTW* b = q->construct;
    if (a == nullptr || b == nullptr || b->tables == nullptr || b->num_tables != 1 ||
        a->num_tables != 1 || q->columns == nullptr || q->num_columns < 1 ||
        q->num_columns != kept->num_columns || q->query_type != kept->query_type ||
        q->num_parameters != kept->num_parameters || q->keyset != nullptr ||
        !keptSameText(q->logfile, nullptr) || !keptSameText(q->by_clause, nullptr) ||
        !keptSameText(kept->by_clause, nullptr) || q->entity_type != 0 || kept->entity_type != 0 ||
        q->num_xpath_exprs != 0 || q->num_doc_properties != 0 ||
        (q->num_hints > 0 && q->hints != nullptr && q->hints[0] != nullptr) !=
            (kept->num_hints > 0))
        return false;
    if (b->tables[0] == nullptr || ZES_wstrcmp(a->tables[0], b->tables[0]) != 0 ||
        !keptSameText(a->where, b->where))
        return false;
    for (LONG i = 0; i < q->num_columns; ++i)
        if (q->columns[i] == nullptr || ZES_wstrcmp(kept->columns[i], q->columns[i]) != 0)
            return false;
    if (kept->num_hints > 0) {
        if (q->num_hints != kept->num_hints)
            return false;
        for (LONG i = 0; i < q->num_hints; ++i)
            if (q->hints[i] == nullptr || ZES_wstrcmp(kept->hints[i], q->hints[i]) != 0)
                return false;
    }
    return true;
}

// Whether the stream, at a set-up that passed every check, is in the state
// the kept texts were built in.
bool keptFits(const _DB_StreamRecord* stream, const DB_KeptQuery* k,
              const _DB_DescribeListRecord* entry, int32_t registration_id) {
    const _ZE_LayerRecord* layer = stream->layer;
    return k->entry == entry && k->registration_id == registration_id && k->layer == layer &&
           (layer == nullptr ||
            (k->layer_id == layer->layer_id && k->layer_eflags == layer->eflags &&
             ZES_wstrcmp(k->layer_owner, layer->owner) == 0 &&
             ZES_wstrcmp(k->layer_table, layer->table) == 0 &&
             ZES_wstrcmp(k->layer_spatial_column, layer->spatial_column) == 0)) &&
           k->feature_table_joined == stream->feature_table_joined &&
           k->features_only == stream->features_only &&
           k->filtered == (stream->spatial_constraints > 0 || stream->filter_count > 0 ? 1 : 0);
}

// A described column of a user-defined object type is refused: on the
// table road there is no layer whose spatial column it could be; only
// SDO_GEORASTER columns pass.
int checkForADTColumns(_DB_StreamRecord* stream, DB_SDA_DEF* sda) {
    DB_COLUMN_PARAMS column;
    int rc = db_sda_describe_params(sda, &column, 1);
    const int count = sda->ndfn_cols;
    for (int position = 1; rc == 0 && position <= count; ++position) {
        if (position > 1)
            rc = db_sda_describe_params(sda, &column, position);
        // The spatial column of a layer kept in a spatial type is its shape.
        const bool sdo_shape = stream->layer != nullptr &&
                               (stream->layer->eflags & (0x8000000 | 0x4000000 | 0x800000)) != 0 &&
                               ZES_wstrcasecmp(column.name, stream->layer->spatial_column) == 0;
        if (rc == 0 && column.type == SQLT_NTY &&
            ZES_wstrcasecmp(column.type_name, u"SDO_GEORASTER") != 0 && !sdo_shape)
            return DB_ADT_COLUMN;
    }
    if (rc > 0) {
        db_stream_err(stream, db_sda_oci_error(sda));
        return db_oci_error_to_zel(rc);
    }
    return rc;
}

// The query's keyset id bound as ":keyset_id" (a 4-byte integer).
int bindKeysetId(_DB_StreamRecord* stream) {
    DB_SDA_DEF* sda = stream->diff_cursor != nullptr ? stream->diff_cursor : &stream->sda;
    int rc = db_sda_bind_by_name(sda, ":keyset_id", &stream->keyset_id, sizeof stream->keyset_id,
                                 SQLT_INT, nullptr, nullptr);
    if (rc > 0) {
        db_stream_err(stream, db_sda_oci_error(sda));
        return ZE_DBMS_ERROR;
    }
    return rc;
}

// Whether a statement that names an unknown column may try again with the
// layer's feature table joined: once, for a layer whose features the
// engine keeps in F<n>, under a condition that can name them.
// A stream without a layer takes the first layer among the query's tables.
bool canJoinFeatureTable(_DB_StreamRecord* stream) {
    const ZE_SQL_CONSTRUCTW* construct =
        stream->queryinfo != nullptr ? stream->queryinfo->construct : nullptr;
    if (stream->feature_table_joined != 0 || stream->feature_table_in_from != 0 ||
        construct == nullptr || construct->where == nullptr)
        return false;
    bool condition = false;
    for (const WCHAR* w = construct->where; *w != 0 && !condition; ++w)
        condition = *w != u' ' && *w != u'\t' && *w != u'\n' && *w != u'\r';
    if (!condition)
        return false;
    for (LONG i = 0; i < construct->num_tables && stream->layer == nullptr; ++i) {
        const std::u16string name = cutName(construct->tables[i]);
        if (DB_stream_set_layer(stream, name.c_str(), nullptr) != 0)
            stream->layer = nullptr;
    }
    const _ZE_LayerRecord* layer = stream->layer;
    return layer != nullptr && db_layer_storage_is_engine(db_layer_storage_of_flags(layer->eflags));
}

// The first layer among the query's tables whose feature table the query
// lists too becomes the stream's; none leaves the stream without one.
void takeLayerOfListedFeatureTable(_DB_StreamRecord* stream) {
    const ZE_SQL_CONSTRUCTW* construct = stream->queryinfo->construct;
    // Only a query that may list one is looked at: a table named F<n>, or
    // one without an owner whose name qualifies a column of the condition.
    const std::u16string_view where = construct->where != nullptr ? construct->where : u"";
    bool candidate = false;
    for (LONG j = 0; j < construct->num_tables && !candidate; ++j) {
        const std::u16string_view name = cutNameView(construct->tables[j]);
        const size_t dot = name.find_last_of(u'.');
        const std::u16string_view bare =
            dot == std::u16string_view::npos ? name : name.substr(dot + 1);
        bool numbered = bare.size() > 1 && (bare[0] == u'F' || bare[0] == u'f');
        for (size_t k = 1; numbered && k < bare.size(); ++k)
            numbered = bare[k] >= u'0' && bare[k] <= u'9';
        candidate = numbered || (!name.empty() && dot == std::u16string_view::npos &&
                                 namesQualifier(where, name));
    }
    if (!candidate)
        return;
    for (LONG i = 0; i < construct->num_tables && stream->layer == nullptr; ++i) {
        const std::u16string name = cutName(construct->tables[i]);
        if (DB_stream_set_layer(stream, name.c_str(), nullptr) != 0) {
            stream->layer = nullptr;
            continue;
        }
        bool listed = false;
        for (LONG j = 0; j < construct->num_tables && !listed; ++j) {
            WCHAR feature[DB_NAME_OUT_UNITS] = {0};
            listed = j != i && db_stream_names_feature_table(stream, construct->tables[j], feature,
                                                             DB_NAME_OUT_UNITS);
        }
        if (!listed)
            stream->layer = nullptr;
    }
    db_clear_zel_error(stream->conn);
    DB_stream_clear_xerr(stream);
}

// Whether the query's condition names the layer's feature rows' columns
// through the spatial column's name ("SHAPE." in it, as the name is
// written), for a layer kept in a feature table that no table of the query
// stands for under that name. A stream without a layer finds its layer
// only after the statement's describe (the retry below).
bool conditionNamesFeatureColumns(_DB_StreamRecord* stream) {
    const ZE_SQL_CONSTRUCTW* construct = stream->queryinfo->construct;
    if (construct->where == nullptr || construct->where[0] == 0)
        return false;
    const std::u16string where = construct->where;
    auto names = [&](const _ZE_LayerRecord* layer) {
        if (layer == nullptr ||
            !db_layer_storage_is_engine(db_layer_storage_of_flags(layer->eflags)) ||
            where.find(std::u16string(layer->spatial_column) + u".") == std::u16string::npos)
            return false;
        for (LONG i = 0; i < construct->num_tables; ++i) {
            const std::u16string t = construct->tables[i] != nullptr ? construct->tables[i] : u"";
            const size_t blank = t.find_last_of(u' ');
            const std::u16string alias =
                blank == std::u16string::npos ? std::u16string() : t.substr(blank + 1);
            if (ZES_wstrcasecmp(cutName(t.c_str()).c_str(), layer->spatial_column) == 0 ||
                (!alias.empty() && ZES_wstrcasecmp(alias.c_str(), layer->spatial_column) == 0))
                return false;
        }
        return true;
    };
    return names(stream->layer);
}

// The set-up without a cached description: build, prepare, describe.
int initNonSpatialQuery(_DB_StreamRecord* stream, const _DB_StateSelect* state,
                        _ZE_LogFile* log_file) {
    _DB_ConnectionRecord* conn = stream->conn;
    WCHAR* statement = nullptr;
    int shape_selected = 0;
    int rc = S_make_sql_stmt(stream, state, log_file, &statement, &shape_selected, nullptr);
    if (rc != 0)
        return rc;
    DB_SDA_DEF* sda = &stream->sda;
    db_sda_free(sda);
    db_sda_init(conn, sda);
    const int params = stream->queryinfo->num_parameters;
    sda->nbnd_cols = params + 2;
    sda->ndfn_cols = stream->queryinfo->num_columns;
    const bool versioned = db_state_select_is_versioned(state);
    // Room for the state values and a log file's data id.
    if (versioned)
        sda->nbnd_cols += 7;
    if (versioned && state->select_type >= DB_SELECT_STANDARD_INSERT) {
        // A difference or edit read: a cached cursor of the same statement,
        // else one prepared for the cache (or the stream's own).
        const int32_t registration = state->tables[0].registration_id;
        rc = db_cache_diff_initialize(conn);
        DB_DiffCursor* node = nullptr;
        if (rc == 0 && db_cache_diff_scan_by_id(conn, stream, registration, statement, &node) == 0)
            db_cache_diff_use(stream, node);
        else if (rc == 0)
            rc = db_cache_diff_add_cursor(stream, registration, statement, &sda);
        if (stream->diff_cursor != nullptr)
            sda = stream->diff_cursor;
    } else {
        rc = db_stream_prepare_stmt(stream, sda, statement);
    }
    std::free(statement);
    if (rc > 0)
        rc = db_oci_error_to_zel(rc);
    // Without a layer, a column of an object type is refused; the describe
    // also reports an unknown column (-38) before anything runs.
    if (rc == 0)
        rc = checkForADTColumns(stream, sda);
    // A column the tables do not have may be one of the layer's feature
    // rows, named through the shape column (SHAPE.AREA): the statement is
    // made once more with the feature table joined under that name. (A
    // difference or edit read gives its cursor back first: a cached cursor
    // whose prepare failed keeps no text and is never found again.)
    if (rc == ZE_ATTR_NOEXIST && canJoinFeatureTable(stream)) {
        db_cache_diff_release(stream);
        stream->feature_table_joined = 1;
        return initNonSpatialQuery(stream, state, log_file);
    }
    if (rc != 0)
        return rc;
    // Long binary columns are read by row id: the statement is made again
    // with the row ids they need.
    WCHAR* rebuilt = nullptr;
    const bool difference = sda != &stream->sda && sda == stream->diff_cursor;
    rc = sda == &stream->sda || difference
             ? S_make_blob_nonblob_sql_stmt(stream, state, log_file, &rebuilt, &shape_selected, sda)
             : 0;
    if (rc != 0)
        return rc;
    if (rebuilt != nullptr && difference) {
        // A difference or edit read: the cursor of the statement with the
        // row ids, from the cache or prepared for it (the cursor of the
        // statement without them stays in the cache, free again).
        db_cache_diff_release(stream);
        const int32_t registration = state->tables[0].registration_id;
        DB_DiffCursor* node = nullptr;
        if (db_cache_diff_scan_by_id(conn, stream, registration, rebuilt, &node) == 0)
            db_cache_diff_use(stream, node);
        else
            rc = db_cache_diff_add_cursor(stream, registration, rebuilt, &sda);
        std::free(rebuilt);
        if (rc > 0)
            return db_oci_error_to_zel(rc);
        if (rc != 0)
            return rc;
        if (stream->diff_cursor == nullptr)
            return ZE_INVALID_POINTER;
        sda = stream->diff_cursor;
    } else if (rebuilt != nullptr) {
        const int binds = sda->nbnd_cols;
        db_sda_free(sda);
        db_sda_init(conn, sda);
        sda->nbnd_cols = binds;
        sda->ndfn_cols = stream->queryinfo->num_columns + stream->blob_hidden;
        rc = db_stream_prepare_stmt(stream, sda, rebuilt);
        std::free(rebuilt);
        if (rc > 0)
            return db_oci_error_to_zel(rc);
        if (rc != 0)
            return rc;
    }
    rc = versioned ? S_bind_version_state_id(stream, sda) : db_stream_bind_log_data_id(stream, sda);
    if (rc != 0)
        return rc;
    if (stream->keyset != nullptr && stream->keyset_id > 0) {
        rc = bindKeysetId(stream);
        if (rc != 0)
            return rc;
    }
    stream->shape_column_selected = shape_selected;
    // (The describe counted itself in the session's statistics.)
    stream->attribute_statement_needed = 1;
    return 0;
}

// Whether the entry's shape column is the stream's layer's, a layer whose
// shapes the engine keeps in its binary form: the business table holds the
// feature's id, which the statement selects as it stands (the join plan's
// feature columns follow the query's, defined into the feature array). A
// stream without a layer (a select of all columns names none) reads the
// feature id of such a layer's column as the number it is.
bool binaryShapeColumn(_DB_StreamRecord* stream, const _DB_DescribeListRecord* entry) {
    if (entry->spatial_index >= entry->column_def_count)
        return false;
    const WCHAR* column = entry->column_defs[entry->spatial_index].column_name;
    const _ZE_LayerRecord* layer = stream->layer;
    if (layer == nullptr) {
        _ZE_LayerRecord* found = nullptr;
        const std::u16string table = cutName(stream->queryinfo->construct->tables[0]);
        if (DB_layer_get_info_by_table_name(stream->conn, nullptr, table.c_str(), column,
                                            stream->conn->session_user, &found) != 0 ||
            found == nullptr) {
            db_clear_zel_error(stream->conn);
            return false;
        }
        return db_layer_storage_is_engine(db_layer_storage_of_flags(found->eflags));
    }
    if (!db_layer_storage_is_engine(db_layer_storage_of_flags(layer->eflags)))
        return false;
    return ZES_wstrcasecmp(column, layer->spatial_column) == 0;
}

// Whether the entry's shape column is the stream's layer's, a layer whose
// shapes are objects of the DBMS's spatial types (ST_GEOMETRY,
// SDO_GEOMETRY): the statement selects the column as it stands and the
// describe types it as the layer's shape.
bool spatialTypeShapeColumn(_DB_StreamRecord* stream, const _DB_DescribeListRecord* entry) {
    const _ZE_LayerRecord* layer = stream->layer;
    if (layer == nullptr || entry->spatial_index >= entry->column_def_count ||
        (layer->eflags & (DB_LAYER_STORAGE_SQLTYPE | DB_LAYER_STORAGE_SDO)) == 0 ||
        entry->dbms_types == nullptr || entry->dbms_types[entry->spatial_index] != SQLT_NTY)
        return false;
    return ZES_wstrcasecmp(entry->column_defs[entry->spatial_index].column_name,
                           layer->spatial_column) == 0;
}

// Whether the stream's row locks are set up for the statement (a
// lock-state filter is a condition of the statement only).
bool rowLocksKnown(const _DB_StreamRecord* stream) {
    return (stream->rowlock_mask & ROW_LOCK_BITS) == 0 || stream->rowlock_names_set != 0;
}

// Whether the statement adds the row-lock row-id column behind the query's
// items: locks taken or released on fetch read each row's id, and no item
// names the column (of the locked table). A select of all columns lists
// them, the row-id column among them, and adds it once more behind.
bool rowLockColumnAdded(_DB_StreamRecord* stream) {
    if (stream->rowlock_names_set == 0 ||
        (stream->rowlock_mask & (kLockOnFetch | kUnlockOnFetch)) == 0)
        return false;
    const _ZE_QueryInfo* query = stream->queryinfo;
    _DB_ConnectionRecord* conn = stream->conn;
    for (LONG i = 0; i < query->num_columns; ++i) {
        WCHAR owner[DB_OWNER_UNITS] = {0}, table[DB_TABLE_UNITS] = {0}, name[DB_OWNER_UNITS] = {0};
        db_parse_column_name(conn, query->columns[i], conn->session_user, nullptr, owner, table,
                             name);
        const std::u16string qualified = std::u16string(owner) + u"." + table;
        if (ZES_wstrcasecmp(name, stream->rowlock_rowid_column) == 0 &&
            (table[0] == 0 ||
             ZES_wstrcasecmp(qualified.c_str(), stream->rowlock_queried_table) == 0))
            return false;
    }
    return true;
}

// The server's registry stamp (0 without one that caches).
int32_t registryStamp(_DB_ConnectionRecord* conn) {
    const DB_ServerLink& link = conn->server_link;
    if (link.CB_registration_get_TLM == nullptr)
        return 0;
    return reinterpret_cast<int32_t (*)(void*)>(link.CB_registration_get_TLM)(link.server_ctx);
}

// The describe cache's entry of the query (db_describe_cache_get_select_info
// with the checks of this set-up), or null: the query is then described by
// the DBMS. Taken for a select of one registered table whose registered
// columns describe it now as the entry does (or, with items that are no
// registered columns such as function calls, whose entry is the DBMS's
// describe of the select), with nothing the statement adds to its select
// list but the row-lock row-id column (which the entry describes as one
// more item; a key set's values and a log file's ids are joined under
// their own aliases; the join plan's feature columns follow the query's)
// (shape columns of the layer of any storage kind, rasters of either kind,
// no engine columns), so that the statement's columns are the entry's one
// for one (a star: the entry's columns in its order), long binary columns
// with the row ids their statements read by behind them; a by clause
// orders or groups those columns as it stands. A where clause is the
// entry's when it names the layer's feature columns through the spatial
// column's name exactly when the entry's did (the cache's own check), and
// such a clause is taken only with the feature table joined from the
// start (the statement then joins it as the described road's retry
// would). Only under a server, whose
// registry answers from memory (without one the registered columns are
// read from the database, which costs what a describe does). A look-up
// that fails leaves the query to the DBMS, which reports the failure; a
// where clause's unknown names are then reported by the execution.
_DB_DescribeListRecord* cachedDescription(_DB_StreamRecord* stream, const _DB_StateSelect* state,
                                          bool registered, const ZE_REGINFO& registration) {
    _DB_ConnectionRecord* conn = stream->conn;
    _DB_DescribeCacheRecord* cache = conn->describe_cache;
    const _ZE_QueryInfo* query = stream->queryinfo;
    const ZE_SQL_CONSTRUCTW* construct = query->construct;
    // A versioned read of the table is served as its plain read (the
    // statement reads the state's rows through the table's version
    // source); any other state selection goes to the DBMS.
    const bool versioned = db_state_select_is_versioned(state);
    if (cache == nullptr || conn->dc_disabled || !registered || (state != nullptr && !versioned) ||
        conn->server_link.CB_registered_column_get_list == nullptr || !rowLocksKnown(stream) ||
        construct->num_tables != 1 || query->num_columns < 1 || query->columns == nullptr ||
        (registration.flags & DB_REG_IS_VIEW) != 0 ||
        ((registration.flags & DB_REG_MULTIVERSION) != 0 && !versioned))
        return nullptr;
    const int32_t ids[1] = {registration.id};
    std::vector<const WCHAR*> items(query->columns, query->columns + query->num_columns);
    // The row-lock row-id column the statement adds is described as one
    // more item (a select of all columns adds it at its describe).
    const bool allColumns = query->num_columns == 1 && ZES_wstrcmp(query->columns[0], u"*") == 0;
    const int32_t rowLockItems = rowLockColumnAdded(stream) && !allColumns ? 1 : 0;
    if (rowLockItems != 0)
        items.push_back(stream->rowlock_rowid_column);
    const WCHAR* tables[1] = {construct->tables[0]};
    const DB_DescribeQuery q{static_cast<int32_t>(items.size()), items.data(), 1, tables,
                             construct->where};
    _DB_DescribeListRecord* entry = nullptr;
    if (db_describe_cache_scan(cache, ids, &q, 0, &entry) != 0 || entry == nullptr) {
        db_clear_zel_error(conn);
        DB_instance_clear_xerr(conn);
        return nullptr;
    }
    // A condition on the feature columns: the statement joins the feature
    // table of the query's layer from the start (the stream takes the
    // first layer among the tables when it has none), as the described
    // road's retry would; an ST_GEOMETRY layer's condition reaches the
    // type's attributes through the table. Another layer is left to the
    // DBMS.
    if ((entry->flags & DB_DESC_ALIASED_FEATURE_COLUMNS) != 0 &&
        stream->feature_table_joined == 0) {
        _ZE_LayerRecord* const kept = stream->layer;
        if (canJoinFeatureTable(stream)) {
            stream->feature_table_joined = 1;
        } else if (stream->layer == nullptr ||
                   db_layer_storage_of_flags(stream->layer->eflags) != DB_LAYER_STORAGE_SQLTYPE) {
            stream->layer = kept;
            db_clear_zel_error(conn);
            DB_stream_clear_xerr(stream);
            return nullptr;
        }
    }
    // A select of all columns (a star) is the entry's columns in its order:
    // the statement lists them (a versioned one reads them from the state's
    // rows under the star).
    const bool star = (entry->flags & DB_DESC_ALL_COLUMNS) != 0;
    // (The registered row-id column is an ordinary column of a select.)
    // (An item with a function call is the DBMS's describe of it.)
    const int32_t own = DB_DESC_ROWID_MOVED | DB_DESC_SPATIAL_TYPE_COLUMNS | DB_DESC_KEYSET_JOIN |
                        DB_DESC_ROWID_DROPPED;
    // (Long binary columns are read by row id: S_check_for_binary_columns
    // adds what their blob statements need, the positions the entry counts
    // as its extra ones for them.)
    // (Large objects count one position each for their locators.)
    // (An object of the DBMS's spatial types counts one to three
    // positions: its registration's kind or the DBMS's describe.)
    int32_t longRaws = 0, lobs = 0, objects = 0;
    for (int32_t i = 0;
         entry->dbms_types != nullptr && i < entry->column_def_count && i < entry->define_count;
         ++i) {
        if (entry->column_defs[i].zel_type == ZE_BLOB_TYPE &&
            entry->dbms_types[i] == DB_ORA_LONG_RAW)
            ++longRaws;
        else if (entry->dbms_types[i] == DB_ORA_BLOB || entry->dbms_types[i] == DB_ORA_CLOB)
            ++lobs;
        else if (entry->dbms_types[i] == SQLT_NTY &&
                 (i == entry->spatial_index || i == entry->raster_index))
            ++objects;
    }
    // (A multiversioned registration counts one extra position of its
    // own.)
    const int32_t ownExtra = (registration.flags & DB_REG_MULTIVERSION) != 0 ? 1 : 0;
    const int32_t extra = entry->extra_count - (3 * longRaws + lobs + ownExtra);
    bool plain = (entry->flags & own) == 0 && extra >= 0 && extra <= 3 * objects &&
                 (star ? query->num_columns == 1 && entry->column_def_count > 0
                       : entry->column_def_count == query->num_columns + rowLockItems) &&
                 (entry->spatial_index < 0 || binaryShapeColumn(stream, entry) ||
                  spatialTypeShapeColumn(stream, entry));
    for (int32_t p : entry->positions)
        plain = plain && p < 0;
    // XML columns are the ids of their documents, large objects their
    // locators and a raster column its rasters' ids (a raster of the
    // DBMS's raster type its object), as the DBMS describes them, a binary
    // layer's shape column its feature's id, an ST or SDO layer's its
    // object; a shape column that is not the entry's is left to the DBMS.
    for (int32_t i = 0; plain && i < entry->column_def_count; ++i)
        plain = entry->column_defs[i].zel_type != ZE_SHAPE_TYPE || i == entry->spatial_index;
    if (plain && entry->raster_index >= 0) {
        ZE_RASCOLINFO raster{};
        const int found = db_registration_rastercolumn(conn, &registration, &raster);
        db_coordref_free(&raster.coordref);
        // (A raster of the DBMS's raster type is its object, as the
        // registration describes the column.)
        plain = found == 0 &&
                (db_raster_storage_kind(raster.mask) != DB_RASTER_GEORASTER ||
                 (entry->dbms_types != nullptr && entry->raster_index < entry->column_def_count &&
                  entry->dbms_types[entry->raster_index] == SQLT_NTY));
    }
    if (!plain ||
        db_describe_cache_registry_agrees_under(cache, &q, entry, registryStamp(conn)) != 1) {
        db_clear_zel_error(conn);
        return nullptr;
    }
    return entry;
}

// The set-up with a cached description: build and prepare; the describe
// of the stream takes the entry's columns.
int initCachedQuery(_DB_StreamRecord* stream, const _DB_StateSelect* state, _ZE_LogFile* log_file,
                    _DB_DescribeListRecord* entry, int32_t registration_id) {
    _DB_ConnectionRecord* conn = stream->conn;
    // A select of all columns: unversioned, the statement lists the
    // entry's columns in its order; versioned, it reads all columns of the
    // state's rows, which its version filter gives in the entry's order
    // (followed by the row address and state id when long binary columns
    // are read by them).
    _ZE_QueryInfo* query = stream->queryinfo;
    const bool star = (entry->flags & DB_DESC_ALL_COLUMNS) != 0;
    const bool versioned = db_state_select_is_versioned(state);
    // A key set's values join under the alias KS and a log file's ids
    // under LF_, whose columns may carry the name of one of the table's:
    // the columns are then named through the table (or its alias).
    std::u16string through;
    if (star && !versioned &&
        ((stream->keyset != nullptr && stream->keyset_id > 0) || log_file != nullptr)) {
        const WCHAR* table = query->construct->tables[0];
        const std::u16string alias = db_query_table_alias(table);
        through = (alias.empty() ? cutName(table) : alias) + u".";
    }
    std::vector<std::u16string> qualified;
    for (int32_t i = 0; star && i < entry->column_def_count; ++i)
        qualified.push_back(through + entry->column_defs[i].column_name);
    std::vector<WCHAR*> names;
    for (std::u16string& name : qualified)
        names.push_back(&name[0]);
    // Locks taken or released on fetch read the row-id column the
    // statement adds behind all columns, as a select of "*" has it (a
    // versioned star's statement adds it behind the state's rows itself).
    std::u16string lockColumn = through + stream->rowlock_rowid_column;
    if (star && !versioned && rowLockColumnAdded(stream))
        names.push_back(&lockColumn[0]);
    _DB_StateSelect sel{};
    std::vector<_DB_StateSelectTable> tables;
    if (star && versioned) {
        WCHAR owner[DB_OWNER_UNITS] = {0}, table[DB_TABLE_UNITS] = {0};
        const std::u16string name = cutName(query->construct->tables[0]);
        if (DB_table_parse_name(conn, name.c_str(), nullptr, owner, table) != 0)
            return ZE_INVALID_PARAM_VALUE;
        const int32_t at = db_state_select_entry_of(conn, state, owner, table);
        if (at < 0)
            return ZE_INVALID_PARAM_VALUE;
        tables.assign(state->tables, state->tables + state->table_count);
        tables[size_t(at)].columns = names.data();
        tables[size_t(at)].column_count = static_cast<int16_t>(names.size());
        sel = *state;
        sel.tables = tables.data();
        state = &sel;
    }
    void* const keptState = stream->state_select;
    const LONG keptCount = query->num_columns;
    WCHAR** const keptColumns = query->columns;
    if (star && versioned)
        stream->state_select = &sel;
    else if (star) {
        query->num_columns = static_cast<LONG>(names.size());
        query->columns = names.data();
    }
    // Long binary columns of the entry: their blob statements, and the row
    // ids they read by after the caller's columns.
    stream->describe_list = entry;
    int rc = S_check_for_binary_columns(stream);
    stream->describe_list = nullptr;
    WCHAR* statement = nullptr;
    int shape_selected = 0;
    // The texts of the same query kept by the last close, built for this
    // registration, entry and layer: taken as they are.
    DB_KeptQuery* kept = stream->kept_query;
    const bool keepable = rc == 0 && kept != nullptr && !star && state == nullptr &&
                          log_file == nullptr && stream->keyset == nullptr &&
                          stream->rowlock_mask == 0 && stream->rowlock_names_set == 0 &&
                          stream->blob_select_extra == nullptr && stream->blob_hidden == 0 &&
                          stream->view_query == 0 && query->entity_type == 0;
    if (keepable && kept->held != 0 && keptFits(stream, kept, entry, registration_id)) {
        freeTexts(stream);
        stream->select_text = kept->select_text;
        stream->from_text = kept->from_text;
        stream->where_text = kept->where_text;
        statement = kept->statement;
        kept->select_text = kept->from_text = kept->where_text = kept->statement = nullptr;
        // (What building them sets besides: a definition whose from
        // clause lists the feature table itself is not kept.)
        stream->keyset_table_index = -1;
        stream->feature_table_in_from = 0;
        stream->query_plan = kept->query_plan;
        stream->selects_spatial_column = kept->selects_spatial_column;
        shape_selected = kept->shape_selected;
    } else if (rc == 0) {
        rc = S_make_sql_stmt(stream, state, log_file, &statement, &shape_selected, nullptr);
    }
    if (kept != nullptr && kept->held != 0)
        keptDrop(stream); // what was not taken is stale
    stream->state_select = keptState;
    query->num_columns = keptCount;
    query->columns = keptColumns;
    if (rc != 0)
        return rc;
    DB_SDA_DEF* sda = &stream->sda;
    db_sda_free(sda);
    db_sda_init(conn, sda);
    sda->nbnd_cols = stream->queryinfo->num_parameters + 2;
    sda->ndfn_cols = entry->define_count + stream->blob_hidden;
    if (versioned && state->select_type >= DB_SELECT_STANDARD_INSERT) {
        // A difference or edit read: a kept cursor of the same statement,
        // else one prepared for the connection's difference cursors (or the
        // stream's own once their budget is spent).
        const int32_t registration = state->tables[0].registration_id;
        rc = db_cache_diff_initialize(conn);
        DB_DiffCursor* node = nullptr;
        if (rc == 0 && db_cache_diff_scan_by_id(conn, stream, registration, statement, &node) == 0)
            db_cache_diff_use(stream, node);
        else if (rc == 0)
            rc = db_cache_diff_add_cursor(stream, registration, statement, &sda);
        if (rc == 0 && stream->diff_cursor == nullptr)
            rc = ZE_INVALID_POINTER;
        if (rc == 0)
            sda = stream->diff_cursor;
    } else {
        rc = db_stream_prepare_stmt(stream, sda, statement);
    }
    if (rc == 0 && keepable && stream->feature_table_in_from == 0) {
        // The definition the close may keep: its statement's text and what
        // it was built for.
        kept->statement = statement;
        kept->entry = entry;
        kept->registration_id = registration_id;
        kept->layer = stream->layer;
        kept->layer_id = stream->layer != nullptr ? stream->layer->layer_id : 0;
        kept->layer_eflags = stream->layer != nullptr ? stream->layer->eflags : 0;
        const _ZE_LayerRecord none{};
        const _ZE_LayerRecord* layer = stream->layer != nullptr ? stream->layer : &none;
        std::memcpy(kept->layer_owner, layer->owner, sizeof kept->layer_owner);
        std::memcpy(kept->layer_table, layer->table, sizeof kept->layer_table);
        std::memcpy(kept->layer_spatial_column, layer->spatial_column,
                    sizeof kept->layer_spatial_column);
        kept->feature_table_joined = stream->feature_table_joined;
        kept->features_only = stream->features_only;
        kept->filtered = stream->spatial_constraints > 0 || stream->filter_count > 0 ? 1 : 0;
        kept->query_plan = stream->query_plan;
        kept->shape_selected = shape_selected;
        kept->selects_spatial_column = stream->selects_spatial_column;
        kept->ready = 1;
    } else {
        std::free(statement);
    }
    if (rc > 0)
        return db_oci_error_to_zel(rc);
    if (rc != 0)
        return rc;
    // The state values, else a log file's data id when its rows share
    // their table with other log files'.
    rc = versioned ? S_bind_version_state_id(stream, sda) : db_stream_bind_log_data_id(stream, sda);
    if (rc != 0)
        return rc;
    // A key set joins its values under the alias KS: the select list stays
    // the query's.
    if (stream->keyset != nullptr && stream->keyset_id > 0) {
        rc = bindKeysetId(stream);
        if (rc != 0)
            return rc;
    }
    stream->shape_column_selected = shape_selected;
    stream->attribute_statement_needed = 1;
    stream->describe_list = entry;
    stream->describe_list_stmt = sda->stmthp;
    return 0;
}

// A query of its layer's shape column alone (one table, the layer's, no
// condition, order, key set, row locks, log file or version): its features
// are the feature table's, read whole without the business table.
bool featuresOnly(_DB_StreamRecord* stream, const _DB_StateSelect* state,
                  const _ZE_LogFile* log_file) {
    const _ZE_LayerRecord* layer = stream->layer;
    const _ZE_QueryInfo* q = stream->queryinfo;
    const ZE_SQL_CONSTRUCTW* construct = q->construct;
    if (layer == nullptr || log_file != nullptr || db_state_select_is_versioned(state) ||
        stream->keyset != nullptr || (stream->rowlock_mask & ROW_LOCK_BITS) ||
        q->query_type == ZE_QUERYTYPE_JFA || q->num_columns != 1 || construct->num_tables != 1 ||
        (layer->eflags & DB_LAYER_ANNOTATION) != 0 ||
        !db_layer_storage_is_engine(db_layer_storage_of_flags(layer->eflags)))
        return false;
    for (const WCHAR* text :
         {static_cast<const WCHAR*>(construct->where), static_cast<const WCHAR*>(q->by_clause)})
        for (const WCHAR* p = text; p != nullptr && *p != 0; ++p)
            if (*p != u' ' && *p != u'\t' && *p != u'\n' && *p != u'\r')
                return false;
    // The table and the column: the layer's, as the query spells them.
    WCHAR owner[DB_OWNER_UNITS] = {0};
    WCHAR table[DB_TABLE_UNITS] = {0};
    const std::u16string name = cutName(construct->tables[0]);
    if (name != construct->tables[0] ||
        DB_table_parse_name(stream->conn, name.c_str(), nullptr, owner, table) != 0 ||
        ZES_wstrcasecmp(owner, layer->owner) != 0 || ZES_wstrcasecmp(table, layer->table) != 0)
        return false;
    WCHAR cowner[DB_OWNER_UNITS] = {0};
    WCHAR ctable[DB_TABLE_UNITS] = {0};
    WCHAR column[DB_OWNER_UNITS] = {0};
    if (db_parse_column_name(stream->conn, q->columns[0], layer->owner, nullptr, cowner, ctable,
                             column) != 0 ||
        ZES_wstrcasecmp(column, layer->spatial_column) != 0)
        return false;
    return ctable[0] == 0 ||
           (ZES_wstrcasecmp(ctable, layer->table) == 0 && ZES_wstrcasecmp(cowner, owner) == 0);
}

} // namespace

int db_query_rebind_fixed(_DB_StreamRecord* stream) {
    if (stream == nullptr || stream->sda.stmthp == nullptr)
        return ZE_INVALID_POINTER;
    const auto* state = static_cast<const _DB_StateSelect*>(stream->state_select);
    int rc = db_state_select_is_versioned(state) ? S_bind_version_state_id(stream, &stream->sda)
                                                 : db_stream_bind_log_data_id(stream, &stream->sda);
    if (rc == 0 && stream->keyset != nullptr && stream->keyset_id > 0 && !stream->diff_cursor)
        rc = bindKeysetId(stream);
    return rc;
}

namespace {

// `looked_up` and `known`: the caller's answer for that table name, as
// DB_stream_init_query_layer_known hands it (null: none).
int initQueryLayer(_DB_StreamRecord* stream, const _ZE_QueryInfo* query,
                   const _DB_StateSelect* state, _ZE_LogFile* log_file, _ZE_LayerRecord* log_layer,
                   const WCHAR* looked_up, const ZE_REGINFO* known) {
    _DB_ConnectionRecord* conn = stream->conn;
    db_clear_zel_error(conn);
    DB_stream_clear_xerr(stream);
    db_stream_start_statement(stream);
    stream->shape_column_selected = 0;
    stream->feature_table_joined = 0;
    stream->layer_query = 0;
    stream->view_query = 0;
    stream->state_select = const_cast<_DB_StateSelect*>(state);
    stream->describe_list = nullptr;
    stream->describe_list_stmt = nullptr;
    stream->lf_data_bind = 0;
    stream->log_query = log_file != nullptr ? 1 : 0;
    stream->autolog = 0; // no automatic log's column in the select list yet
    conn->lf_data_bind_pending = 0;
    // A difference cursor of an earlier set-up goes back to its cache.
    db_cache_diff_release(stream);

    // The description kept by the last close serves again for the same
    // query; any other goes with what was kept for it.
    if (stream->kept_query == nullptr) // (none without memory: nothing is kept)
        stream->kept_query = static_cast<DB_KeptQuery*>(std::calloc(1, sizeof(DB_KeptQuery)));
    DB_KeptQuery* kept = stream->kept_query;
    int rc = 0;
    if (kept != nullptr && kept->held == 0) {
        std::free(kept->statement); // of a definition no close ended
        kept->statement = nullptr;
        kept->ready = 0;
    }
    if (kept != nullptr && kept->held != 0 && kept->queryinfo != nullptr && query != nullptr &&
        sameQuery(kept->queryinfo, query)) {
        db_free_queryinfo(stream);
        stream->queryinfo = kept->queryinfo;
        kept->queryinfo = nullptr;
        stream->num_tables = stream->queryinfo->construct->num_tables;
        stream->tables = stream->queryinfo->construct->tables;
        stream->where = stream->queryinfo->construct->where;
        stream->keyset = nullptr;
        stream->keyset_id = -1;
        stream->keyset_state = -1;
    } else {
        if (kept != nullptr)
            keptDrop(stream);
        rc = db_set_queryinfo(stream, query);
    }
    if (rc != 0)
        return rc;
    // The number of bind parameters the where clause's markers stand for
    // (their descriptions and values come with DB_stream_set_parameter_info).
    stream->queryinfo->num_parameters = query->num_parameters > 0 ? query->num_parameters : 0;
    // Constraints on XML columns become conditions of the where clause.
    rc = db_xml_column_init(stream, query);
    if (rc != 0)
        return rc;

    // The registration of a single table (looked up by its name alone; the
    // caller's answer when it asked for the same name). The caller's answer
    // is read where it stands (a registration is about a kilobyte: neither
    // cleared nor copied); one looked up here is read into a cleared record
    // of the set-up's own, and none is an empty one.
    const ZE_SQL_CONSTRUCTW* construct = stream->queryinfo->construct;
    static const ZE_REGINFO kNoRegistration{};
    const ZE_REGINFO* found = &kNoRegistration;
    ZE_REGINFO own;
    bool registered = false;
    if (construct->num_tables == 1) {
        const std::u16string_view name = cutNameView(construct->tables[0]);
        if (looked_up != nullptr && name == looked_up) {
            registered = known != nullptr;
            if (registered)
                found = known;
        } else {
            const std::u16string copy(name);
            own = ZE_REGINFO{};
            registered = db_registration_get_by_name(conn, copy.c_str(), &own) == 0;
            found = &own;
        }
    }
    const ZE_REGINFO& registration = *found;

    // A log file restricts the query to the rows of one of its tables
    // whose ids it holds; one of a layer, to that layer's features.
    if (log_file != nullptr) {
        rc = db_stream_check_log_file(stream, log_file);
        if (rc != 0)
            return rc;
        if (stream->layer == nullptr && log_layer != nullptr)
            stream->layer = log_layer;
        if ((log_file->flags & ZE_LOG_TARGET_LAYER) != 0 &&
            (stream->layer == nullptr || stream->layer->layer_id != log_file->layer_id))
            return DB_LOG_LAYER_MISMATCH;
    }
    // A query that lists the feature table of a layer among its tables (as
    // F<n> or by the spatial column's name) reads it beside that layer's
    // table: a stream without a layer takes that layer.
    if (stream->layer == nullptr && construct->num_tables > 1)
        takeLayerOfListedFeatureTable(stream);
    // Row locks: the table must allow them; the row-lock state is set up
    // and the row-lock table, the table and its row-id column are kept for
    // the statement.
    stream->rowlock_names_set = 0;
    if (stream->rowlock_mask & ROW_LOCK_BITS) {
        if (!registered)
            return DB_TABLE_NOT_REGISTERED;
        if (!DB_row_lock_is_enable(&registration, nullptr))
            return DB_ROW_LOCKS_NOT_ALLOWED;
        rc = DB_row_lock_init(stream, &registration, 1, 0, DB_RL_BATCH_MAX, 0);
        if (rc != 0)
            return rc;
        const bool owner = registration.owner[0] != 0;
        if (db_make_row_lock_table_name(
                registration.id, registration.owner, stream->rowlock_table,
                static_cast<int>(sizeof stream->rowlock_table / sizeof(WCHAR))) != 0 ||
            (owner ? ZES_wsprintf(stream->rowlock_queried_table, "%U.%U", registration.owner,
                                  registration.table)
                   : ZES_wsprintf(stream->rowlock_queried_table, "%U", registration.table)) < 0 ||
            ZES_wsprintf(stream->rowlock_rowid_column, "%U", registration.rowid_column) < 0)
            return ZE_INVALID_PARAM_VALUE;
        stream->rowlock_names_set = 1;
    }
    // Spatial filters need a layer.
    if (stream->filter_count > 0 && stream->layer == nullptr)
        return DB_NEED_LAYER;
    if (stream->layer == nullptr)
        clearLayerNames(stream);

    // A view among the tables changes the outer-join marker of a feature
    // join on old releases.
    if (conn->dbms_release <= DB_RELEASE_8_2) {
        for (LONG i = 0; i < construct->num_tables; ++i) {
            ZE_REGINFO r{};
            const std::u16string name = cutName(construct->tables[i]);
            if (db_registration_get_by_name(conn, name.c_str(), &r) == 0 &&
                (r.flags & DB_REG_IS_VIEW))
                stream->view_query = 1;
        }
    }

    // A condition that names the feature rows' columns through the spatial
    // column's name (SHAPE.AREA > 10) is given the feature table under that
    // name from the start, on either road of the set-up.
    if (conditionNamesFeatureColumns(stream))
        stream->feature_table_joined = 1;

    stream->layer_query = 1;
    stream->features_only = featuresOnly(stream, state, log_file) ? 1 : 0;
    _DB_DescribeListRecord* cached = cachedDescription(stream, state, registered, registration);
    rc = cached != nullptr ? initCachedQuery(stream, state, log_file, cached, registration.id)
                           : initNonSpatialQuery(stream, state, log_file);
    if (rc != 0) {
        freeTexts(stream);
        if (stream->xerr.zel_error == 0)
            db_copy_dberrno_to_stream(conn, stream);
        stream->xerr.zel_error = rc;
    }
    return rc;
}

} // namespace

int DB_stream_init_query_layer(_DB_StreamRecord* stream, const _ZE_QueryInfo* query,
                               const _DB_StateSelect* state, _ZE_LogFile* log_file,
                               _ZE_LayerRecord* log_layer) {
    return DB_stream_init_query_layer_known(stream, query, state, log_file, log_layer, nullptr,
                                            nullptr);
}

int DB_stream_init_query_layer_known(_DB_StreamRecord* stream, const _ZE_QueryInfo* query,
                                     const _DB_StateSelect* state, _ZE_LogFile* log_file,
                                     _ZE_LayerRecord* log_layer, const WCHAR* looked_up,
                                     const ZE_REGINFO* registration) {
    if (stream == nullptr || stream->conn == nullptr)
        return ZE_INVALID_POINTER;
    const int rc =
        initQueryLayer(stream, query, state, log_file, log_layer, looked_up, registration);
    if (DB_KeptQuery* kept = stream->kept_query) {
        // A kept definition the set-up did not take is stale; a failed
        // set-up leaves nothing for the close to keep.
        if (kept->held != 0)
            keptDrop(stream);
        if (rc != 0) {
            std::free(kept->statement);
            kept->statement = nullptr;
            kept->ready = 0;
        }
    }
    return rc;
}

void db_query_keep_on_close(_DB_StreamRecord* stream, int release) {
    DB_KeptQuery* k = stream->kept_query;
    if (k == nullptr)
        return;
    _DB_ConnectionRecord* conn = stream->conn;
    const bool keep =
        release == 0 && k->ready != 0 && k->held == 0 && conn != nullptr &&
        conn->kept_queries < DB_KEPT_QUERIES && stream->queryinfo != nullptr &&
        stream->select_text != nullptr && stream->from_text != nullptr &&
        stream->where_text != nullptr && k->statement != nullptr && stream->autolog == 0 &&
        (stream->select_text2 == nullptr || stream->select_text2 == stream->select_text) &&
        (stream->from_text2 == nullptr || stream->from_text2 == stream->from_text) &&
        (stream->where_text2 == nullptr || stream->where_text2 == stream->where_text);
    if (!keep) {
        keptDrop(stream);
        return;
    }
    k->queryinfo = stream->queryinfo;
    k->select_text = stream->select_text;
    k->from_text = stream->from_text;
    k->where_text = stream->where_text;
    stream->queryinfo = nullptr;
    stream->num_tables = 0;
    stream->tables = nullptr;
    stream->where = nullptr;
    stream->select_text = stream->select_text2 = nullptr;
    stream->from_text = stream->from_text2 = nullptr;
    stream->where_text = stream->where_text2 = nullptr;
    k->held = 1;
    k->ready = 0;
    ++conn->kept_queries;
}

void db_query_kept_release(_DB_StreamRecord* stream) {
    if (stream == nullptr || stream->kept_query == nullptr)
        return;
    keptDrop(stream);
    std::free(stream->kept_query);
    stream->kept_query = nullptr;
}
