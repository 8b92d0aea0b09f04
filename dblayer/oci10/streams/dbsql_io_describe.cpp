// The describe of a SQL stream (see dbsql_io_describe.h).

#include "dbsql_io_describe.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbarray_fetch.h"
#include "dbcoldesc.h"
#include "dbconn.h"
#include "dbdesc_cache.h"
#include "dberror.h"
#include "dbname.h"
#include "dbs_registry.h"
#include "dbselect_origins.h"
#include "dbspat_io.h"
#include "dbstream.h"
#include "dbtable_io.h"
#include "dbvquery.h"
#include "dbxml.h"
#include "zelalloc.h"
#include "zeldata.h"
#include "zeldb_codes.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

namespace {

enum {
    kJoinPlan = 2,               // the join plan appends the feature-join columns
    kJoinColumns = 5,            //   five of them,
    kExtraJoinFlag = 0x200000,   //   six with this layer flag
    kTypedRegistration = 0x2044, // registrations whose columns get typed here
    kRegXmlColumns = 0x2000,
    kUuidTextUnits = 38,    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
    kRowIdDefineUnits = 19, // a row id as text, as the DBMS describes one
    kUnboundedWidth = 2147483647,
    kInt32Digits = 10, // the digits of a 32-bit integer column
};

// The statement the stream runs: a predefined query's cached one, else
// the main statement.
DB_SDA_DEF* describedStatement(_DB_StreamRecord* s) {
    if (s->diff_cursor)
        return s->diff_cursor;
    if (s->predefined_query && s->pdq_sda)
        return s->pdq_sda;
    return &s->sda;
}

// The describe-cache entry the query set-up took for the statement the
// stream runs, once: a describe after it (or of another statement) asks the
// DBMS.
const _DB_DescribeListRecord* takeCachedDescription(_DB_StreamRecord* s) {
    const _DB_DescribeListRecord* e = s->describe_list;
    const DB_SDA_DEF* d = describedStatement(s);
    const bool mine = e != nullptr && (d == &s->sda || d == s->diff_cursor) &&
                      d->stmthp != nullptr && d->stmthp == s->describe_list_stmt;
    s->describe_list = nullptr;
    s->describe_list_stmt = nullptr;
    return mine ? e : nullptr;
}

// The entry's columns as db_describe_select gives them (malloc'ed copies).
int copyCachedDescription(const _DB_DescribeListRecord& e, int16_t* count, ZE_COLUMN_DEFW** defs,
                          int32_t** sizes, int32_t** types) {
    const size_t n = static_cast<size_t>(e.column_def_count);
    *defs = static_cast<ZE_COLUMN_DEFW*>(ZES_malloc((n ? n : 1) * sizeof(ZE_COLUMN_DEFW)));
    *sizes = static_cast<int32_t*>(ZES_malloc((n ? n : 1) * sizeof(int32_t)));
    *types = static_cast<int32_t*>(ZES_malloc((n ? n : 1) * sizeof(int32_t)));
    if (!*defs || !*sizes || !*types || n > 32767) {
        ZES_free(*defs);
        ZES_free(*sizes);
        ZES_free(*types);
        *defs = nullptr;
        *sizes = *types = nullptr;
        return ZE_OUT_OF_SVMEM;
    }
    if (n > 0) {
        std::memcpy(*defs, e.column_defs, n * sizeof(ZE_COLUMN_DEFW));
        std::memcpy(*sizes, e.define_sizes, n * sizeof(int32_t));
        std::memcpy(*types, e.dbms_types, n * sizeof(int32_t));
    }
    *count = static_cast<int16_t>(n);
    return 0;
}

// *array grown to n elements: false when memory runs out (*array as it was).
template <class T> bool growTo(T** array, size_t n) {
    auto* grown = static_cast<T*>(ZES_realloc(*array, n * sizeof(T)));
    if (grown == nullptr)
        return false;
    *array = grown;
    return true;
}

// The row-lock row-id column behind a cached description's n columns: a
// copy of the column of that name. 0 or -12 (-38 without such a column).
int appendRowLockColumn(const _DB_StreamRecord* st, int16_t* n, ZE_COLUMN_DEFW** defs,
                        int32_t** sizes, int32_t** types) {
    int16_t at = -1;
    for (int16_t i = 0; i < *n && at < 0; ++i)
        if (ZES_wstrcasecmp((*defs)[i].column_name, st->rowlock_rowid_column) == 0)
            at = i;
    if (at < 0)
        return ZE_ATTR_NOEXIST;
    const size_t total = size_t(*n) + 1;
    if (!growTo(defs, total) || !growTo(sizes, total) || !growTo(types, total))
        return ZE_OUT_OF_SVMEM;
    ZE_COLUMN_DEFW* d = *defs;
    int32_t *s = *sizes, *t = *types;
    d[*n] = d[at];
    s[*n] = s[at];
    t[*n] = t[at];
    ++*n;
    return 0;
}

// The row-id positions of the blob statements behind a cached
// description's n columns: text of a row id's length. 0 or -12.
int appendRowIdPositions(const _DB_StreamRecord* st, int32_t hidden, int16_t n, int32_t** sizes,
                         int32_t** types) {
    const size_t total = size_t(n) + size_t(hidden);
    if (!growTo(sizes, total) || !growTo(types, total))
        return ZE_OUT_OF_SVMEM;
    int32_t *s = *sizes, *t = *types;
    for (size_t i = size_t(n); i < total; ++i) {
        s[i] = kRowIdDefineUnits;
        t[i] = oradrv::ext::STR;
        // A versioned table's state id and registered row-id column.
        for (int32_t k = 0; k < st->blob_count && st->blobs != nullptr; ++k) {
            if (st->blobs[k].state_position == int32_t(i)) {
                s[i] = DB_VARNUM_BYTES;
                t[i] = oradrv::ext::VNU;
            } else if (st->blobs[k].registered_rowid_position == int32_t(i)) {
                s[i] = 4;
                t[i] = oradrv::ext::INT;
            }
        }
    }
    return 0;
}

// One of the tables a construct queries: its name parts and registered
// columns (none for a table without them).
struct QueriedTable {
    WCHAR owner[DB_OWNER_UNITS] = {0};
    WCHAR table[DB_TABLE_UNITS] = {0};
    ZE_COLUMNINFO* columns = nullptr;
    int32_t count = 0;
};

// What a select item names in the queried tables: an XML column (found in
// the instance's XML columns, when `xml`) or a registered UUID column, in the table the
// item names or, for a bare name, the one table that has it; else 0.
int32_t registeredTypeOfItem(_DB_ConnectionRecord* conn, const WCHAR* item,
                             const std::vector<QueriedTable>& tables, bool xml) {
    if (item == nullptr || ZES_wstrchr(item, u'(') != nullptr || ZES_wstrchr(item, u'*') != nullptr)
        return 0;
    WCHAR owner[DB_OWNER_UNITS] = {0}, table[DB_TABLE_UNITS] = {0}, column[DB_OWNER_UNITS] = {0};
    if (db_parse_column_name(conn, item, nullptr, nullptr, owner, table, column) != 0)
        return 0;
    int matches = 0;
    int32_t type = 0;
    for (const QueriedTable& t : tables) {
        if ((table[0] != 0 && ZES_wstrcasecmp(t.table, table) != 0) ||
            (owner[0] != 0 && ZES_wstrcasecmp(t.owner, owner) != 0))
            continue;
        int32_t here = 0;
        for (int32_t k = 0; k < t.count && here == 0; ++k)
            if (ZES_wstrcasecmp(t.columns[k].column, column) == 0)
                here = t.columns[k].column_type == ZE_UUID_TYPE ? ZE_UUID_TYPE : -1;
        if (xml && db_xml_cache_find(conn, t.owner, t.table, column) != nullptr)
            here = ZE_XML_TYPE;
        if (here != 0) {
            ++matches;
            type = here;
        }
    }
    return matches == 1 && type > 0 ? type : 0;
}

// Whether a select item may give a column of the queried table `written`
// (as the query names it, with its alias), whose name parts are e's
// (db_select_item_covers).
bool describeItemCovers(_DB_ConnectionRecord* conn, const WCHAR* item, const WCHAR* written,
                        const QueriedTable& e) {
    return db_select_item_covers(
        item, e.owner, e.table, db_query_table_alias(written),
        [conn](const WCHAR* column, std::u16string* qualifier) {
            WCHAR owner[DB_OWNER_UNITS] = {0}, table[DB_TABLE_UNITS] = {0};
            WCHAR name[DB_OWNER_UNITS] = {0};
            if (db_parse_column_name(conn, column, nullptr, nullptr, owner, table, name) != 0)
                return false;
            *qualifier = table[0] == 0   ? std::u16string()
                         : owner[0] != 0 ? std::u16string(owner) + u"." + table
                                         : std::u16string(table);
            return true;
        });
}

// The name parts of the construct's tables, in its order (empty where a
// name does not parse).
std::vector<QueriedTable> queriedTables(_DB_StreamRecord* s) {
    std::vector<QueriedTable> tables(static_cast<size_t>(s->num_tables > 0 ? s->num_tables : 0));
    for (LONG t = 0; t < s->num_tables; ++t) {
        QueriedTable& e = tables[static_cast<size_t>(t)];
        WCHAR database[DB_OWNER_UNITS] = {0};
        if (s->tables[t] == nullptr ||
            DB_table_parse_name(s->conn, s->tables[t], database, e.owner, e.table) != 0)
            e = QueriedTable();
    }
    return tables;
}

// The queried table each described column comes from (see
// db_select_origins), each table's columns as the dictionary describes
// them.
std::vector<int32_t> describedOrigins(_DB_StreamRecord* s, const std::vector<QueriedTable>& tables,
                                      int16_t n, const ZE_COLUMN_DEFW* d) {
    const _ZE_QueryInfo* q = s->queryinfo;
    auto parsed = [&](size_t t) { return tables[t].table[0] != 0; };
    auto covers = [&](const WCHAR* item, size_t t) {
        return describeItemCovers(s->conn, item, s->tables[t], tables[t]);
    };
    auto columnsOf = [&](size_t t, std::vector<std::u16string>* names) {
        const std::u16string qualified = std::u16string(tables[t].owner) + u"." + tables[t].table;
        int16_t count = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        if (db_table_describe_from_dbms(s->conn, qualified.c_str(), nullptr, &count, &defs, nullptr,
                                        nullptr) != 0)
            return false;
        *names = db_select_column_names(defs, count);
        ZES_free(defs);
        return true;
    };
    return db_select_origins(q->num_columns, q->columns, tables.size(), parsed, covers, columnsOf,
                             n, d);
}

// The DBMS describes an XML column as the integer id of its documents and
// a registered UUID column as text: the columns a query construct selects
// get those types back, whatever the number of its tables. Each column is
// the select item at its place; where a star of a query of several tables
// stands for columns, each described column is taken by its name in the
// tables the items can give columns of, and a name two of the columns have
// by the table its place comes from (as described where the place does not
// tell).
void typeRegisteredColumns(_DB_StreamRecord* s, int16_t n, ZE_COLUMN_DEFW* d, int32_t* sizes) {
    const _ZE_QueryInfo* q = s->queryinfo;
    if (q == nullptr || q->construct == nullptr || q->columns == nullptr || s->tables == nullptr ||
        s->num_tables < 1)
        return;
    bool stars = false;
    for (LONG i = 0; i < q->num_columns && !stars; ++i)
        stars = db_select_item_is_star(q->columns[i]);
    const bool byName = stars && s->num_tables > 1;
    if (!byName && q->num_columns != n)
        return;
    // UUID columns are texts of their length; XML columns of a single table
    // are typed by its registration.
    bool uuids = false, xml = false;
    for (int16_t i = 0; i < n; ++i) {
        const int32_t t = d[i].zel_type;
        uuids = uuids || (t == ZE_STRING_TYPE && d[i].size == kUuidTextUnits);
        xml = xml || (s->num_tables > 1 &&
                      (t == ZE_INT16_TYPE || t == ZE_INT32_TYPE || t == ZE_INT64_TYPE));
    }
    if (xml && db_xml_cache_refresh(s->conn) != 0)
        xml = false;
    if (!uuids && !xml) {
        db_clear_zel_error(s->conn);
        return;
    }
    std::vector<QueriedTable> tables = queriedTables(s);
    for (LONG t = 0; t < s->num_tables; ++t) {
        QueriedTable& e = tables[static_cast<size_t>(t)];
        if (e.table[0] == 0)
            continue;
        bool covered = !byName;
        for (LONG i = 0; i < q->num_columns && !covered; ++i)
            covered = describeItemCovers(s->conn, q->columns[i], s->tables[t], e);
        if (!covered) {
            e = QueriedTable(); // (no item gives its columns)
            continue;
        }
        if (uuids && db_get_reg_cols_list(s->conn, s->tables[t], &e.columns, &e.count) != 0) {
            std::free(e.columns);
            e.columns = nullptr;
            e.count = 0;
        }
    }
    db_clear_zel_error(s->conn); // a table without registered columns keeps its described types
    std::vector<int32_t> origins;
    bool originsRead = false;
    for (int16_t i = 0; i < n; ++i) {
        const int32_t t = d[i].zel_type;
        bool shared = false; // (by name: a name another described column has too)
        for (int16_t k = 0; byName && k < n && !shared; ++k)
            shared = k != i && ZES_wstrcasecmp(d[k].column_name, d[i].column_name) == 0;
        int32_t registered = 0;
        if (shared) {
            if (!originsRead) {
                originsRead = true;
                origins = describedOrigins(s, tables, n, d);
                db_clear_zel_error(s->conn);
            }
            if (origins.empty() || origins[size_t(i)] < 0)
                continue;
            const std::vector<QueriedTable> own(1, tables[size_t(origins[size_t(i)])]);
            registered = registeredTypeOfItem(s->conn, d[i].column_name, own, xml);
        } else {
            registered = registeredTypeOfItem(s->conn, byName ? d[i].column_name : q->columns[i],
                                              tables, xml);
        }
        if (registered == ZE_XML_TYPE &&
            (t == ZE_INT16_TYPE || t == ZE_INT32_TYPE || t == ZE_INT64_TYPE)) {
            d[i].zel_type = ZE_XML_TYPE;
            d[i].size = 0;
            d[i].decimal_digits = 0;
        } else if (registered == ZE_UUID_TYPE && t == ZE_STRING_TYPE) {
            d[i].zel_type = ZE_UUID_TYPE;
            d[i].size = kUuidTextUnits;
            d[i].decimal_digits = 0;
            if (sizes[i] < kUuidTextUnits + 1)
                sizes[i] = kUuidTextUnits + 1;
        }
    }
    for (QueriedTable& e : tables)
        std::free(e.columns);
}

} // namespace

const int32_t* db_describe_column_tables(_DB_StreamRecord* s) {
    if (s == nullptr || s->column_defs == nullptr || s->column_def_count <= 0)
        return nullptr;
    if (s->column_tables != nullptr)
        return s->column_tables;
    const auto n = static_cast<int16_t>(s->column_def_count);
    std::vector<int32_t> origins;
    const _ZE_QueryInfo* q = s->queryinfo;
    if (q != nullptr && q->columns != nullptr && s->tables != nullptr && s->num_tables > 0) {
        origins = describedOrigins(s, queriedTables(s), n, s->column_defs);
        db_clear_zel_error(s->conn);
    }
    auto* out = static_cast<int32_t*>(ZES_calloc(size_t(n), sizeof(int32_t)));
    if (out == nullptr)
        return nullptr;
    for (int16_t i = 0; i < n; ++i)
        out[i] = origins.empty() ? -1 : origins[size_t(i)];
    s->column_tables = out;
    return out;
}

namespace {

// The describe of the stream's statement, from the cached description when
// one is given, else by the DBMS.
int describeStatement(_DB_StreamRecord* s, const ZE_REGINFO* registration, SHORT* count,
                      ZE_COLUMN_DEFW** defs, _ZE_LayerRecord*** layers,
                      const _DB_DescribeListRecord* cached) {
    db_clear_zel_error(s->conn);
    DB_stream_clear_xerr(s);
    *defs = nullptr;
    *count = 0;
    if (layers)
        *layers = nullptr;
    s->described_columns = 0;

    int16_t n = 0;
    ZE_COLUMN_DEFW* d = nullptr;
    int32_t* sizes = nullptr;
    int32_t* types = nullptr;
    int rc = cached != nullptr
                 ? copyCachedDescription(*cached, &n, &d, &sizes, &types)
                 : db_describe_select(s->conn, s, describedStatement(s), &n, &d, &sizes, &types);
    if (rc == 0 && !cached)
        rc = db_describe_versioned_as_business(s, n, d, sizes, types);
    // A select of all columns whose fetches lock or unlock rows reads the
    // row-id column once more behind them.
    if (rc == 0 && cached && (cached->flags & DB_DESC_ALL_COLUMNS) && s->rowlock_names_set &&
        (s->rowlock_mask & (DB_RL_LOCK_ON_FETCH | DB_RL_UNLOCK_ON_FETCH)))
        rc = appendRowLockColumn(s, &n, &d, &sizes, &types);
    // Long and large columns have no width of their own: the DBMS gives
    // them the largest. A raster column holds its raster's id, which the
    // DBMS describes as the 32-bit integer it is (the registration types
    // it again).
    for (int16_t i = 0; rc == 0 && cached && i < n; ++i) {
        const int32_t t = d[i].zel_type;
        if ((t == ZE_BLOB_TYPE || t == ZE_CLOB_TYPE || t == ZE_NCLOB_TYPE) && d[i].size == 0) {
            d[i].size = kUnboundedWidth;
        } else if ((t == ZE_SHAPE_TYPE || t == ZE_RASTER_TYPE) && types[i] == oradrv::ext::NTY) {
            // An object of the DBMS's spatial or raster type, as the DBMS
            // describes it.
            d[i].size = 0;
            d[i].decimal_digits = 0;
        } else if (t == ZE_RASTER_TYPE) {
            d[i].zel_type = ZE_INT32_TYPE;
            d[i].size = kInt32Digits;
            d[i].decimal_digits = 0;
        } else if (t == ZE_SHAPE_TYPE) {
            // A binary layer's shape column holds its feature's id.
            d[i].zel_type = ZE_INT32_TYPE;
            d[i].size = kInt32Digits;
            d[i].decimal_digits = 0;
            sizes[i] = 4;
            types[i] = oradrv::ext::INT;
        }
    }
    if (rc != 0) {
        ZES_free(d);
        ZES_free(sizes);
        ZES_free(types);
        return rc;
    }

    // The join plan's feature-join columns are the stream's, not the
    // caller's (a cached description has none).
    if (!cached && s->query_plan == kJoinPlan && !s->union_select) {
        const int hidden =
            kJoinColumns + ((s->layer && (s->layer->eflags & kExtraJoinFlag)) ? 1 : 0);
        n = static_cast<int16_t>(n > hidden ? n - hidden : 0);
    }

    // The row ids of the blob statements follow the caller's columns; they
    // are fetched with them.
    int16_t hidden = 0;
    if (cached && s->longs_by_rowid && s->blob_hidden > 0 &&
        (rc = appendRowIdPositions(s, s->blob_hidden, n, &sizes, &types)) == 0) {
        // A cached description holds the caller's columns: the row ids
        // come behind them.
        hidden = static_cast<int16_t>(s->blob_hidden);
        if (s->array_columns < n + hidden)
            s->array_columns = n + hidden;
    } else if (rc != 0) {
        ZES_free(d);
        ZES_free(sizes);
        ZES_free(types);
        return rc;
    } else if (!cached && s->blob_hidden > 0 && n > s->blob_hidden) {
        hidden = static_cast<int16_t>(s->blob_hidden);
        n = static_cast<int16_t>(n - hidden);
        if (s->array_columns < n + hidden)
            s->array_columns = n + hidden;
    }

    // The XML columns of a table registered with them hold document ids:
    // they are described as XML values.
    if (registration && (registration->flags & kRegXmlColumns) &&
        (rc = db_find_xml_column(s->conn, registration, n, d)) != 0) {
        ZES_free(d);
        ZES_free(sizes);
        ZES_free(types);
        return rc;
    }

    if (!cached)
        typeRegisteredColumns(s, n, d, sizes);

    auto* mine = static_cast<ZE_COLUMN_DEFW*>(ZES_calloc(n ? n : 1, sizeof(ZE_COLUMN_DEFW)));
    auto* out = static_cast<ZE_COLUMN_DEFW*>(ZES_calloc(n ? n : 1, sizeof(ZE_COLUMN_DEFW)));
    auto* kinds = static_cast<uint16_t*>(ZES_calloc(n + hidden ? n + hidden : 1, sizeof(uint16_t)));
    _ZE_LayerRecord** l = nullptr;
    if (layers)
        l = static_cast<_ZE_LayerRecord**>(ZES_calloc(n ? n : 1, sizeof *l));
    if (!mine || !out || !kinds || (layers && !l)) {
        ZES_free(mine);
        ZES_free(out);
        ZES_free(kinds);
        ZES_free(l);
        ZES_free(d);
        ZES_free(sizes);
        ZES_free(types);
        return ZE_OUT_OF_SVMEM;
    }

    // Row ids: the registration's row-id column (the first of that name)
    // is the engine's or the user's; every other column is none.
    const bool hasRowId = registration && (registration->flags & DB_REG_HAS_ROWID);
    bool rowIdSeen = false;
    for (int i = 0; i < n; ++i) {
        d[i].row_id_type = ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE;
        if (hasRowId && !rowIdSeen &&
            ZES_wstrcmp(d[i].column_name, registration->rowid_column) == 0) {
            d[i].row_id_type = (registration->flags & DB_REG_ROWID_ENGINE)
                                   ? ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_ZEL
                                   : ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_USER;
            rowIdSeen = true;
        }
    }

    // The layer's shape column becomes ZE_SHAPE, with the stream's layer.
    if (!registration || (registration->flags & kTypedRegistration)) {
        for (int i = 0; i < n && s->layer; ++i) {
            const int32_t t = d[i].zel_type;
            if (t != ZE_INT32_TYPE && t != ZE_SHAPE_TYPE && t != ZE_RASTER_TYPE)
                continue;
            if (ZES_wstrcasecmp(d[i].column_name, s->layer->spatial_column) != 0)
                continue;
            d[i].zel_type = ZE_SHAPE_TYPE;
            d[i].size = 0;
            d[i].decimal_digits = 0;
            if (l)
                l[i] = s->layer;
            break;
        }
    }

    std::memcpy(mine, d, sizeof(ZE_COLUMN_DEFW) * n);
    std::memcpy(out, d, sizeof(ZE_COLUMN_DEFW) * n);
    for (int i = 0; i < n + hidden; ++i)
        kinds[i] = static_cast<uint16_t>(types[i]);
    ZES_free(d);
    ZES_free(types);

    // The stream's copy: definitions, fetch sizes and types.
    ZES_free(s->column_defs);
    s->column_defs = mine;
    s->column_def_count = n;
    ZES_free(s->column_tables);
    s->column_tables = nullptr;
    if (!s->cached_cursor) {
        ZES_free(s->column_sizes);
        ZES_free(s->column_types);
    }
    s->column_sizes = sizes;
    s->column_types = kinds;
    s->described_columns = n;

    *defs = out;
    *count = n;
    if (layers)
        *layers = l;
    return 0;
}

// What a describe gave: the caller's columns and the stream's fetch plan.
struct Described {
    int rc = 0;
    std::vector<ZE_COLUMN_DEFW> defs;
    std::vector<int32_t> sizes;
    std::vector<int32_t> types;
};

Described keepDescribed(const _DB_StreamRecord* s, int rc, SHORT count, const ZE_COLUMN_DEFW* d) {
    Described k;
    k.rc = rc;
    if (rc != 0)
        return k;
    k.defs.assign(d, d + count);
    const int32_t positions = count + (s->longs_by_rowid ? s->blob_hidden : 0);
    for (int32_t i = 0; i < positions && s->column_sizes && s->column_types; ++i) {
        k.sizes.push_back(s->column_sizes[i]);
        k.types.push_back(s->column_types[i]);
    }
    return k;
}

std::string narrow(const WCHAR* w) {
    std::string out;
    for (; w && *w; ++w)
        out += *w < 128 ? char(*w) : '?';
    return out;
}

// The side-by-side check of the describe cache (ZELDESCCHECK, set before the
// connection opens, names a file):
// each cached describe is made by the DBMS as well, and every difference
// between the two is appended to the file with the statement's text.
void compareDescribes(const _DB_StreamRecord* s, const char* path, const Described& dbms,
                      const Described& cache) {
    std::string diff;
    auto note = [&](const std::string& what) { diff += "  " + what + "\n"; };
    if (dbms.rc != cache.rc)
        note("rc " + std::to_string(dbms.rc) + " / " + std::to_string(cache.rc));
    if (dbms.defs.size() != cache.defs.size())
        note("count " + std::to_string(dbms.defs.size()) + " / " +
             std::to_string(cache.defs.size()));
    for (size_t i = 0; i < dbms.defs.size() && i < cache.defs.size(); ++i) {
        const ZE_COLUMN_DEFW& a = dbms.defs[i];
        const ZE_COLUMN_DEFW& b = cache.defs[i];
        if (ZES_wstrcmp(a.column_name, b.column_name) != 0 || a.zel_type != b.zel_type ||
            a.size != b.size || a.decimal_digits != b.decimal_digits ||
            a.nulls_allowed != b.nulls_allowed || a.row_id_type != b.row_id_type)
            note("column " + std::to_string(i) + " " + narrow(a.column_name) + " type " +
                 std::to_string(a.zel_type) + " size " + std::to_string(a.size) + "." +
                 std::to_string(a.decimal_digits) + " nulls " + std::to_string(a.nulls_allowed) +
                 " rowid " + std::to_string(a.row_id_type) + " / " + narrow(b.column_name) +
                 " type " + std::to_string(b.zel_type) + " size " + std::to_string(b.size) + "." +
                 std::to_string(b.decimal_digits) + " nulls " + std::to_string(b.nulls_allowed) +
                 " rowid " + std::to_string(b.row_id_type));
    }
    if (dbms.sizes.size() != cache.sizes.size())
        note("positions " + std::to_string(dbms.sizes.size()) + " / " +
             std::to_string(cache.sizes.size()));
    for (size_t i = 0; i < dbms.sizes.size() && i < cache.sizes.size(); ++i)
        if (dbms.sizes[i] != cache.sizes[i] || dbms.types[i] != cache.types[i])
            note("define " + std::to_string(i) + " " + std::to_string(dbms.types[i]) + ":" +
                 std::to_string(dbms.sizes[i]) + " / " + std::to_string(cache.types[i]) + ":" +
                 std::to_string(cache.sizes[i]));
    std::FILE* f = std::fopen(path, "a");
    if (f == nullptr)
        return;
    std::fprintf(f, "%s %s %s %s\n%s", diff.empty() ? "same" : "DIFF",
                 narrow(s->select_text).c_str(), narrow(s->from_text).c_str(),
                 narrow(s->where_text).c_str(), diff.c_str());
    std::fclose(f);
}

} // namespace

int DB_stream_describe_sql(_DB_StreamRecord* s, const ZE_REGINFO* registration, SHORT* count,
                           ZE_COLUMN_DEFW** defs, _ZE_LayerRecord*** layers) {
    if (!s || !s->conn || !count || !defs)
        return ZE_INVALID_POINTER;
    const _DB_DescribeListRecord* cached = takeCachedDescription(s);
    // The check's file is the connection's, named when its cache was made.
    const char* check = cached != nullptr && s->conn->describe_cache != nullptr
                            ? s->conn->describe_cache->check_file
                            : nullptr;
    if (check == nullptr || check[0] == 0)
        return describeStatement(s, registration, count, defs, layers, cached);
    // Side by side: the DBMS's describe first, then the cache's, which the
    // stream keeps.
    const int32_t arrayColumns = s->array_columns;
    int rc = describeStatement(s, registration, count, defs, layers, nullptr);
    const Described dbms = keepDescribed(s, rc, *count, *defs);
    ZES_free(*defs);
    if (layers)
        ZES_free(*layers);
    s->array_columns = arrayColumns;
    rc = describeStatement(s, registration, count, defs, layers, cached);
    compareDescribes(s, check, dbms, keepDescribed(s, rc, *count, *defs));
    return rc;
}
