// The set-up of a query stream: the catalogues the query needs, the select
// list, and the assembled statement prepared on the stream.

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dbcatalog_cache_layers.h"
#include "dbconn.h"
#include "dbdesc_cache.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dbname.h"
#include "dbquery.h"
#include "dbspat_io_search.h"
#include "dbstate_select.h"
#include "dbstream.h"
#include "dbsystab_util.h"
#include "zelconfig.h"
#include "zeldata.h"
#include "zeldb_codes.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelshape.h"
#include "zelwstr.h"

namespace {

constexpr LONG kDqsRegHasRowId = 1;
constexpr LONG kDqsRegHasLayer = 4;
constexpr LONG kDqsRegHasXml = 8192;

void dqsRelease(_DB_StreamRecord* s, void* record) {
    auto* q = static_cast<DB_QueryStream*>(record);
    db_cli_free(&q->def);
    db_query_xml_free(s, q);
    db_free_attribute_buffers(q);
    db_free_feature_array_handle(q, 1);
    std::free(q->defs);
    std::free(q->sizes);
    std::free(q->types);
    db_SQLstring_free(&q->select_text);
    db_SQLstring_free(&q->from_text);
    db_SQLstring_free(&q->where_text);
    db_SQLstring_free(&q->sql_text);
    db_free_filters(q->exact);
    std::free(q->desc_reg_ids);
    std::free(q->desc_key);
    std::free(q);
}

bool dqsIsRowIdWord(const WCHAR* column) {
    const WCHAR* dot = nullptr;
    for (const WCHAR* p = column; *p; ++p)
        if (*p == u'.')
            dot = p;
    return ZES_wstrcasecmp(dot ? dot + 1 : column, u"ZE_ROW_ID") == 0;
}

// The registration of a query table through the server: 0, -220, or the
// server's code.
int dqsRegistration(_DB_StreamRecord* s, const WCHAR* table, ZE_REGINFO* reg) {
    _DB_ConnectionRecord* conn = s->conn;
    if (conn->server_link.CB_registration_get_by_name == nullptr)
        return -220;
    WCHAR owner[DB_OWNER_UNITS], name[DB_TABLE_UNITS];
    db_parse_table_name(conn, table, s->user, nullptr, owner, name);
    WCHAR joined[DB_OWNER_UNITS + DB_TABLE_UNITS + 2];
    DB_table_make_name(nullptr, owner, name, joined);
    std::memset(reg, 0, sizeof *reg);
    typedef int (*ByName)(void* ctx, const WCHAR* table, ZE_REGINFO* reg);
    auto by_name = reinterpret_cast<ByName>(conn->server_link.CB_registration_get_by_name);
    return by_name(conn->server_link.server_ctx, joined, reg);
}

// A query through a log file: the log file's table is one of the query's
// tables (else -24); a query of no layer takes the log file's layer; a log
// of a layer's features needs that layer to be the stream's (else -133).
int dqsLogfileFits(_DB_StreamRecord* s, const _ZE_LogFile* log, _ZE_LayerRecord* log_layer) {
    constexpr int kLogOfAnotherLayer = -133;
    WCHAR owner[DB_OWNER_UNITS] = {0}, table[DB_TABLE_UNITS] = {0};
    if (log->table_name[0] != 0) {
        db_parse_table_name(s->conn, log->table_name, s->user, nullptr, owner, table);
    } else {
        ZES_wstrncpy(owner, log->registration.owner, DB_OWNER_UNITS - 1);
        ZES_wstrncpy(table, log->registration.table, DB_TABLE_UNITS - 1);
    }
    bool named = false;
    for (int32_t i = 0; !named && i < s->num_tables; ++i) {
        WCHAR o[DB_OWNER_UNITS] = {0}, t[DB_TABLE_UNITS] = {0};
        db_parse_table_name(s->conn, s->tables[i], s->user, nullptr, o, t);
        named = db_are_tables_equal(o, t, nullptr, owner, table, nullptr) != 0;
    }
    if (!named)
        return DB_QUERY_LAYER_MISMATCH;
    if (db_stream_get_layer(s) == nullptr && log_layer != nullptr) {
        const int rc = db_query_take_layer(s, log_layer);
        if (rc != 0)
            return rc;
    }
    if ((log->flags & DB_LOG_FLAG_LAYER) != 0) {
        const _ZE_LayerRecord* layer = db_stream_get_layer(s);
        if (layer == nullptr || layer->layer_id != log->layer_id)
            return kLogOfAnotherLayer;
    }
    return 0;
}

// The catalogues of the query's tables (a raster column is read as its
// raster id, its bands with each row; an XML column as its document id, the
// document with each row); *layers is set when the layer catalogue is
// consulted (a one-table query whose registration has a layer, or two and
// more tables). *single receives the registration of a one-table query (id
// 0: none), *xml whether a table has XML columns.
int dqsCatalogues(_DB_StreamRecord* s, ZE_REGINFO* single, bool* layers, bool* xml) {
    std::memset(single, 0, sizeof *single);
    *layers = s->num_tables > 1;
    *xml = false;
    for (int32_t i = 0; i < s->num_tables; ++i) {
        ZE_REGINFO reg;
        if (dqsRegistration(s, s->tables[i], &reg) != 0)
            continue;
        if (reg.flags & kDqsRegHasXml)
            *xml = true;
        if (s->num_tables == 1) {
            *single = reg;
            *layers = (reg.flags & kDqsRegHasLayer) != 0;
        }
    }
    return 0;
}

// 1 when the select-list item names the registered row-id column of the
// query's table.
bool dqsIsRegisteredRowId(_DB_StreamRecord* s, const ZE_REGINFO* reg, const WCHAR* column) {
    if (reg == nullptr || (reg->flags & kDqsRegHasRowId) == 0 || reg->rowid_column[0] == 0)
        return false;
    WCHAR owner[DB_OWNER_UNITS], table[DB_TABLE_UNITS], name[DB_COLUMN_UNITS];
    db_parse_column_name(s->conn, column, s->user, nullptr, owner, table, name);
    if (ZES_wstrcasecmp(name, reg->rowid_column) != 0)
        return false;
    return table[0] == 0 || ZES_wstrcasecmp(table, reg->table) == 0;
}

// "*" or "{table}.*".
bool dqsIsStar(const WCHAR* column) {
    const size_t n = ZES_wstrlen(column);
    return n > 0 && column[n - 1] == u'*' && (n == 1 || column[n - 2] == u'.');
}

// The result columns of "*" (every query table's) or "{table}.*" (the
// query table it names; none named: 1, the statement's prepare tells).
int dqsStarColumns(_DB_StreamRecord* s, const WCHAR* column, int32_t* count) {
    *count = 0;
    WCHAR owner[DB_OWNER_UNITS] = {0}, table[DB_TABLE_UNITS] = {0}, name[DB_COLUMN_UNITS] = {0};
    db_parse_column_name(s->conn, column, s->user, nullptr, owner, table, name);
    for (int32_t k = 0; k < s->num_tables; ++k) {
        WCHAR o[DB_OWNER_UNITS] = {0}, t[DB_TABLE_UNITS] = {0};
        db_parse_table_name(s->conn, s->tables[k], s->user, nullptr, o, t);
        if (table[0] != 0 && ZES_wstrcasecmp(t, table) != 0)
            continue;
        int32_t n = 0;
        const int rc = db_query_table_column_count(s, s->tables[k], &n);
        if (rc != 0)
            return rc;
        *count += n;
        if (table[0] != 0)
            return 0;
    }
    if (*count == 0)
        *count = 1;
    return 0;
}

int dqsAddItem(SQLStringBuilder* b, const WCHAR* item) {
    int rc = db_SQLstring_concatW(b, item);
    if (rc == 0)
        rc = db_SQLstring_concat(b, ", ");
    return rc;
}

// "{table}.*" for each query table (a versioned one by its alias).
int dqsTablesStar(_DB_StreamRecord* s, DB_QueryStream* q, SQLStringBuilder* b) {
    int rc = 0;
    for (int32_t k = 0; rc == 0 && k < s->num_tables; ++k) {
        WCHAR owner[DB_OWNER_UNITS] = {0}, table[DB_TABLE_UNITS] = {0};
        db_parse_table_name(s->conn, s->tables[k], s->user, nullptr, owner, table);
        const _DB_StateSelectTable* entry =
            q->versioned != nullptr ? db_query_version_entry(s, q->versioned, owner, table, nullptr)
                                    : nullptr;
        rc = db_SQLstring_concatW(b, entry != nullptr ? entry->alias : s->tables[k]);
        if (rc == 0)
            rc = db_SQLstring_concat(b, ".*, ");
    }
    return rc;
}

// The select list: "select " and one item per column, the last comma a blank.
int S_make_select_statement(_DB_StreamRecord* s, DB_QueryStream* q, const ZE_REGINFO* reg) {
    const _ZE_QueryInfo* info = s->queryinfo;
    SQLStringBuilder* b = &q->select_text;
    db_SQLstring_reset(b);
    q->fetch_shapes = 0;
    q->shape_index = -1;
    q->annotation_added = 0;
    q->annotation_pos = -1;
    q->shape_arg[0] = 0;
    // A row id added at an earlier execution goes with the statement.
    if (q->rowid_added) {
        q->rowid_pos = -1;
        q->rowid_added = 0;
        q->rowid_ref[0] = 0;
    }
    q->user_columns = int32_t(info->num_columns);
    int rc = db_SQLstring_concat(b, "select ");
    if (info->num_columns <= 0 || info->columns == nullptr)
        return DB_QUERY_SYNTAX;
    int32_t pos = 0; // the result column the next item begins at
    std::vector<int32_t> widths(size_t(info->num_columns), 1);
    for (LONG i = 0; rc == 0 && i < info->num_columns; ++i) {
        const WCHAR* column = info->columns[i];
        if (db_query_check_column(column) != 0)
            return DB_QUERY_SYNTAX;
        int handled = 0;
        int32_t written = 1;
        rc = db_query_layer_item(s, q, b, column, pos, &handled, &written);
        if (rc != 0 || handled) {
            widths[size_t(i)] = written;
            pos += written;
            continue;
        }
        // "*" written as it stands: its columns counted when a later item
        // or a selected XML column needs their places.
        if ((i + 1 < info->num_columns || q->has_xml) && dqsIsStar(column) &&
            (rc = dqsStarColumns(s, column, &written)) != 0)
            return rc;
        widths[size_t(i)] = written;
        // Joined document and log tables bring columns of their own: "*"
        // names the query's tables one by one.
        if (q->has_xml && ZES_wstrcmp(column, u"*") == 0) {
            rc = dqsTablesStar(s, q, b);
            pos += written;
            continue;
        }
        if (q->versioned != nullptr) {
            // The row id of a versioned table, and columns by their aliases.
            if (dqsIsRowIdWord(column)) {
                rc = db_query_version_rowid(s, q->versioned, column, b, &handled);
                if (rc != 0)
                    return rc;
                if (!handled)
                    return DB_QUERY_ROW_ID_UNRESOLVED;
                q->rowid_pos = pos++;
                continue;
            }
            if (q->rowid_pos < 0 && dqsIsRegisteredRowId(s, reg, column))
                q->rowid_pos = pos;
            rc = db_query_version_item(s, q->versioned, column, b);
            pos += written;
            continue;
        }
        // The row id of a layer table, and no layer.
        if (dqsIsRowIdWord(column))
            return DB_QUERY_ROW_ID_UNRESOLVED;
        if (q->rowid_pos < 0 && dqsIsRegisteredRowId(s, reg, column))
            q->rowid_pos = pos;
        rc = dqsAddItem(b, column);
        pos += written;
    }
    q->user_columns = pos;
    // The documents of the selected XML columns come with the rows.
    if (rc == 0)
        rc = S_add_xml_select_columns(s, q, b, widths.data(), pos);
    // The annotation texts of a layer that keeps them travel beside its shapes.
    if (rc == 0 && s->layer != nullptr && q->fetch_shapes && q->shape_index >= 0 &&
        q->shape_arg[0] != 0 && (q->shape_eflags & ZE_EFLAG_ANNOTATION) != 0) {
        try {
            rc = db_SQLstring_concatW(
                b, db2sys::sqlf("%s.ZelAnnotation(%U), ", "DB2GSE", q->shape_arg).c_str());
        } catch (const std::bad_alloc&) {
            return ZE_OUT_OF_SVMEM;
        }
        q->annotation_added = 1;
        q->annotation_pos = pos + db_query_xml_document_count(q);
    }
    if (rc != 0)
        return rc;
    // ", " at the end: the comma becomes a blank, the blank goes.
    const uint32_t units = b->used / sizeof(WCHAR);
    b->text[units - 2] = u' ';
    b->text[units - 1] = 0;
    b->used -= sizeof(WCHAR);
    return 0;
}

// The registration ids of the query's tables for the describe cache: none
// while the cache is switched off or a table is not registered.
void dqsDescribeKey(_DB_StreamRecord* s, DB_QueryStream* q) {
    std::free(q->desc_reg_ids);
    q->desc_reg_ids = nullptr;
    q->desc_reg_count = 0;
    q->desc_entry = nullptr;
    _DB_ConnectionRecord* conn = s->conn;
    if ((conn->server_config != nullptr && conn->server_config->disabledc != 0) ||
        conn->describe_cache.slots == nullptr || s->num_tables <= 0)
        return;
    auto* ids = static_cast<int32_t*>(std::calloc(size_t(s->num_tables), sizeof(int32_t)));
    if (ids == nullptr)
        return;
    const ZE_ERRORW kept = conn->xerr;
    for (int32_t i = 0; i < s->num_tables; ++i) {
        ZE_REGINFO reg;
        if (dqsRegistration(s, s->tables[i], &reg) != 0 || reg.id <= 0) {
            conn->xerr = kept;
            std::free(ids);
            return;
        }
        ids[i] = reg.id;
    }
    conn->xerr = kept;
    q->desc_reg_ids = ids;
    q->desc_reg_count = s->num_tables;
}

int S_make_sql_stmt(_DB_StreamRecord* s, DB_QueryStream* q, const ZE_REGINFO* reg,
                    bool cached = false) {
    int rc = S_make_select_statement(s, q, reg);
    if (rc == 0)
        rc = S_make_from_clause(s, q);
    if (rc == 0)
        rc = S_make_where_clause(s, q);
    const WCHAR* by = s->queryinfo->by_clause;
    if (rc == 0 && by != nullptr && *by != 0)
        rc = db_query_check_clause(by);
    // The by clause of a versioned query names the aliases.
    WCHAR* rewritten = nullptr;
    if (rc == 0 && by != nullptr && *by != 0 && q->versioned != nullptr) {
        rc = db_parse_user_clause(s, q->versioned, by, &rewritten);
        by = rewritten;
    }
    struct Owned {
        WCHAR* text;
        ~Owned() { std::free(text); }
    } owned{rewritten};
    if (rc != 0)
        return rc;
    db_SQLstring_reset(&q->sql_text);
    rc = db_SQLstring_concatW(&q->sql_text, q->select_text.text);
    if (rc == 0)
        rc = db_SQLstring_concatW(&q->sql_text, q->from_text.text);
    if (rc == 0)
        rc = db_SQLstring_concatW(&q->sql_text, q->where_text.text);
    if (rc == 0 && by != nullptr)
        rc = db_SQLstring_concatW(&q->sql_text, by);
    if (rc != 0)
        return rc;
    // A statement the describe cache knows is prepared at its execution.
    // Its columns follow from its select list and its FROM clause.
    std::free(q->desc_key);
    q->desc_key = nullptr;
    if (cached && q->desc_reg_ids != nullptr) {
        const size_t a = ZES_wstrlen(q->select_text.text), f = ZES_wstrlen(q->from_text.text);
        q->desc_key = static_cast<WCHAR*>(std::malloc((a + f + 1) * sizeof(WCHAR)));
        if (q->desc_key != nullptr) {
            std::memcpy(q->desc_key, q->select_text.text, a * sizeof(WCHAR));
            std::memcpy(q->desc_key + a, q->from_text.text, f * sizeof(WCHAR));
            q->desc_key[a + f] = 0;
        }
    }
    _DB_DescribeListRecord* entry =
        q->desc_key != nullptr
            ? db_describe_cache_find(s->conn, q->desc_reg_ids, q->desc_reg_count, q->desc_key)
            : nullptr;
    if (q->desc_key != nullptr && s->conn->sql_stats != nullptr) {
        ++s->conn->sql_stats->describe_lookups;
        if (entry != nullptr)
            ++s->conn->sql_stats->describe_hits;
    }
    if (entry != nullptr) {
        q->described = 0;
        q->desc_entry = entry;
        q->user_columns = entry->client_columns;
        q->params_bound = 0;
    } else {
        rc = db_query_prepare(s, q->sql_text.text);
        if (rc != 0)
            return rc;
        // The client's columns are the statement's result columns ("*"
        // among them as many as its tables have) before the documents of
        // its XML columns.
        db2cli::SQLSMALLINT result_columns = 0;
        if (db2cli::SQL_SUCCEEDED(db2cli::SQLNumResultCols(q->def.hstmt, &result_columns)) &&
            result_columns - db_query_xml_document_count(q) - q->annotation_added > 0)
            q->user_columns = result_columns - db_query_xml_document_count(q) - q->annotation_added;
    }
    // The markers of the statement: the log file's data id, those of the
    // version filters, the client's dynamic parameters in the where clause,
    // then the keyset id (inside its table's version filter when that table
    // is versioned).
    q->params_bound = 0;
    q->version_markers = 0;
    if (q->versioned != nullptr)
        db_query_version_markers(s, q->versioned, &q->version_markers);
    q->param_first_marker = 1 + q->logfile_marker + q->version_markers;
    if (q->logfile_marker != 0)
        q->logfile_data_id = q->logfile->logfile_data_id;
    q->keyset_marker = 0;
    if (s->keyset != nullptr && s->keyset_index < 0) {
        q->keyset_marker = 1;
        q->keyset_value = s->keyset_id;
    }
    q->query_ready = 1;
    db_stats_count_describe(s->conn);
    return 0;
}

// The selection a versioned query is written for and the state it reads.
void db_query_version_keep(_DB_StreamRecord* s, DB_QueryStream* q, const _DB_StateSelect* sel) {
    q->versioned = sel != nullptr && s->state_select == sel ? sel : nullptr;
    if (q->versioned == nullptr)
        return;
    q->version_key[0] = sel->select_type;
    q->version_key[1] = sel->source_state_id;
    q->version_key[2] = sel->source_lineage_name;
    q->version_key[3] = sel->diff_state_id;
}

} // namespace

int db_query_registration(_DB_StreamRecord* s, const WCHAR* table, ZE_REGINFO* reg) {
    return dqsRegistration(s, table, reg);
}

int db_query_version_refresh(_DB_StreamRecord* s, const _DB_StateSelect* sel) {
    DB_QueryStream* q = db_query_stream(s, 0);
    if (q == nullptr || q->versioned == nullptr || sel != q->versioned)
        return 0;
    if (q->version_key[0] == sel->select_type && q->version_key[1] == sel->source_state_id &&
        q->version_key[2] == sel->source_lineage_name && q->version_key[3] == sel->diff_state_id)
        return 0;
    // The state moved since the statement was written: its version filters
    // are written again for the state the selection holds now.
    q->logfile = q->kept_logfile_set ? &q->kept_logfile : nullptr;
    q->logfile_marker = 0;
    db_query_version_keep(s, q, sel);
    const int rc = S_make_sql_stmt(s, q, q->kept_reg_set ? &q->kept_reg : nullptr);
    q->logfile = nullptr;
    return rc;
}

DB_QueryStream* db_query_stream(_DB_StreamRecord* s, int create) {
    if (s->query.record != nullptr || !create)
        return static_cast<DB_QueryStream*>(s->query.record);
    auto* q = static_cast<DB_QueryStream*>(std::calloc(1, sizeof(DB_QueryStream)));
    if (q == nullptr)
        return nullptr;
    db_cli_init(s->conn, &q->def);
    q->rowid_pos = q->logid_pos = q->shape_index = q->user_columns = -1;
    q->annotation_pos = -1;
    q->array_bytes = -1;
    s->query.record = q;
    s->query.release = dqsRelease;
    return q;
}

const WCHAR* db_check_for_aliased_feature_columns(_DB_ConnectionRecord*, const WCHAR* prefix,
                                                  const WCHAR* text) {
    if (prefix == nullptr || text == nullptr)
        return nullptr;
    const size_t n = ZES_wstrlen(prefix);
    for (const WCHAR* p = text; *p; ++p)
        if (ZES_wstrncasecmp(p, prefix, n) == 0 && p[n] == u'.')
            return p;
    return nullptr;
}

int DB_stream_init_query_layer_known(_DB_StreamRecord* s, const _ZE_QueryInfo* queryinfo,
                                     const _DB_StateSelect* state_select, _ZE_LogFile* logfile,
                                     _ZE_LayerRecord* logfile_layer, const WCHAR*,
                                     const ZE_REGINFO*) {
    return DB_stream_init_query_layer(s, queryinfo, state_select, logfile, logfile_layer);
}

int DB_stream_init_query_layer(_DB_StreamRecord* s, const _ZE_QueryInfo* queryinfo,
                               const _DB_StateSelect* state_select, _ZE_LogFile* logfile,
                               _ZE_LayerRecord* logfile_layer) {
    if (s == nullptr || s->conn == nullptr)
        return ZE_INVALID_POINTER;
    _DB_ConnectionRecord* conn = s->conn;
    DB_instance_clear_xerr(conn);
    DB_stream_clear_xerr(s);
    int rc = db_set_queryinfo(s, queryinfo);
    if (rc != 0)
        return rc;
    // A statement of an earlier query on this stream goes first.
    if (s->query.record != nullptr) {
        dqsRelease(s, s->query.record);
        s->query.record = nullptr;
        s->query.release = nullptr;
    }
    s->executed = 0;
    // Tables of a state selection are read through their version filters.
    if (state_select != nullptr) {
        void* kept = s->state_select;
        s->state_select = const_cast<_DB_StateSelect*>(state_select);
        if (db_query_state_select(s) == nullptr)
            s->state_select = kept;
    }
    ZE_REGINFO reg;
    bool layers = false, xml = false;
    rc = dqsCatalogues(s, &reg, &layers, &xml);
    if (rc == 0)
        rc = db_query_find_layer(s, layers);
    if (rc == 0 && logfile != nullptr)
        rc = dqsLogfileFits(s, logfile, logfile_layer);
    if (rc != 0)
        return rc;
    DB_QueryStream* q = db_query_stream(s, 1);
    if (q == nullptr)
        return ZE_OUT_OF_SVMEM;
    q->logfile = logfile;
    q->logfile_marker = 0;
    q->has_xml = xml ? 1 : 0;
    db_query_version_keep(s, q, state_select);
    rc = db_xml_column_init(s, q);
    if (rc != 0) {
        q->logfile = nullptr;
        return rc;
    }
    if (q->versioned != nullptr) {
        // Kept for writing the version filters again in another state.
        q->kept_reg_set = reg.id != 0 || reg.rowid_column[0] != 0;
        q->kept_reg = reg;
        q->kept_logfile_set = logfile != nullptr;
        if (logfile != nullptr)
            q->kept_logfile = *logfile;
    }
    dqsDescribeKey(s, q);
    rc = S_make_sql_stmt(s, q, reg.id != 0 || reg.rowid_column[0] != 0 ? &reg : nullptr, true);
    q->logfile = nullptr;
    if (rc != 0) {
        db_SQLstring_free(&q->select_text);
        db_SQLstring_free(&q->from_text);
        db_SQLstring_free(&q->where_text);
        db_SQLstring_free(&q->sql_text);
        q->query_ready = 0;
        if (conn->xerr.zel_error != 0)
            db_copy_dberrno_to_stream(conn, s);
    }
    return rc;
}
