// Long binary columns read by row id (see dbblob_query.h).
#include "dbblob_query.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbcoldesc.h"
#include "dbconn.h"
#include "dbdesc_cache.h"
#include "dberror.h"
#include "dbname.h"
#include "dbobject.h"
#include "dboci.h"
#include "dbspat_io.h"
#include "dbsql_elements.h"
#include "dbstate_select.h"
#include "dbstream.h"
#include "dbvquery.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelwstr.h"

namespace {

using namespace oradrv;

enum : int32_t {
    kPiece = 60000,            // the first piece in the array and each later piece
    kRowIdUnits = 20,          // a row id's text and its terminator
    kDescribeEnd = 24334,      // no column at that position
    kJoinColumns = 5,          // plan 2's feature columns,
    kExtraJoinFlag = 0x200000, // six with this layer flag
};

ZE_ERRLOG* blobQueryStreamLog(_DB_StreamRecord* s) {
    return s->conn ? s->conn->error_log : nullptr;
}

std::u16string W_blobquery(const WCHAR* s) {
    return s != nullptr ? std::u16string(s) : std::u16string();
}

// The table of a long binary column: the owner and name of the query's
// table its requested text names, or the one table of the query, or the
// first of the query's tables that has a column of that name.
int blobTable(_DB_StreamRecord* s, const WCHAR* requested, const WCHAR* column, WCHAR* owner,
              WCHAR* table) {
    _DB_ConnectionRecord* conn = s->conn;
    const ZE_SQL_CONSTRUCTW* c = s->queryinfo->construct;
    owner[0] = table[0] = 0;
    if (requested != nullptr && ZES_wstrchr(requested, u'.') != nullptr &&
        ZES_wstrchr(requested, u'*') == nullptr) {
        WCHAR database[DB_OWNER_UNITS] = {0}, name[DB_OWNER_UNITS] = {0};
        if (db_parse_column_name(conn, requested, nullptr, database, owner, table, name) == 0 &&
            table[0] != 0) {
            if (owner[0] == 0)
                ZES_wstrcpy(owner, s->user_name != nullptr ? s->user_name : u"");
            return 0;
        }
    }
    for (LONG t = 0; t < c->num_tables; ++t) {
        WCHAR database[DB_OWNER_UNITS] = {0};
        WCHAR o[DB_OWNER_UNITS] = {0}, n[DB_TABLE_UNITS] = {0};
        std::u16string name = W_blobquery(c->tables[t]);
        const size_t blank = name.find(u' ');
        if (blank != std::u16string::npos)
            name.resize(blank);
        if (DB_table_parse_name(conn, name.c_str(), database, o, n) != 0)
            continue;
        if (c->num_tables == 1) {
            ZES_wstrcpy(owner, o);
            ZES_wstrcpy(table, n);
            return 0;
        }
        DB_COLUMN_PARAMS* columns = nullptr;
        int count = 0;
        const int rc = db_oci_describe_all_columns(conn, o, n, &columns, &count);
        if (rc != 0) {
            std::free(columns);
            return rc;
        }
        bool found = false;
        for (int k = 0; k < count && !found; ++k)
            found = ZES_wstrcasecmp(columns[k].name, column) == 0;
        std::free(columns);
        if (found) {
            ZES_wstrcpy(owner, o);
            ZES_wstrcpy(table, n);
            return 0;
        }
    }
    return ZE_ATTR_NOEXIST;
}

WCHAR* copyText(const std::u16string& t) {
    auto* out = static_cast<WCHAR*>(std::malloc((t.size() + 1) * sizeof(WCHAR)));
    if (out != nullptr) {
        std::memcpy(out, t.data(), t.size() * sizeof(WCHAR));
        out[t.size()] = 0;
    }
    return out;
}

// The columns of owner.table, each written by `write`.
int describedColumns(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table,
                     const std::u16string& prefix, std::vector<std::u16string>* out) {
    DB_COLUMN_PARAMS* columns = nullptr;
    int count = 0;
    const int rc = db_oci_describe_all_columns(conn, owner, table, &columns, &count);
    for (int k = 0; rc == 0 && k < count; ++k)
        out->push_back(prefix + W_blobquery(columns[k].name));
    std::free(columns);
    return rc;
}

// The query's table whose bare name is `bare` (any case): its owner and
// name; false when none is.
bool queryTableNamed(_DB_ConnectionRecord* conn, const ZE_SQL_CONSTRUCTW* c, const WCHAR* bare,
                     WCHAR* owner, WCHAR* table) {
    for (LONG t = 0; t < c->num_tables; ++t) {
        WCHAR database[DB_OWNER_UNITS] = {0};
        std::u16string name = W_blobquery(c->tables[t]);
        const size_t blank = name.find(u' ');
        if (blank != std::u16string::npos)
            name.resize(blank);
        if (DB_table_parse_name(conn, name.c_str(), database, owner, table) == 0 &&
            ZES_wstrcasecmp(table, bare) == 0)
            return true;
    }
    return false;
}

// The blob statement's first use: prepared with one define (the long
// binary column, read in pieces) and its row-id bind.
int prepareBlob(_DB_StreamRecord* s, DB_StreamBlob& b) {
    if (b.sda == nullptr) {
        b.sda = static_cast<DB_SDA_DEF*>(std::calloc(1, sizeof(DB_SDA_DEF)));
        if (b.sda == nullptr)
            return DB_ERR_NO_MEMORY;
    }
    DB_SDA_DEF* sda = b.sda;
    if (!b.prepared) {
        db_sda_free(sda);
        db_sda_init(s->conn, sda);
        sda->ndfn_cols = 1;
        sda->nbnd_cols = 2;
        int rc = db_sda_prepare_stmt(sda, b.text);
        if (rc != 0) {
            db_stream_err(s, db_sda_oci_error(sda));
            s->xerr.zel_error = DB_ERR_DBMS;
            db_sda_free(sda);
            return DB_ERR_DBMS;
        }
        rc = db_sda_define_by_pos(sda, 1, nullptr, 0, ext::LBI, &b.indicator, nullptr, &b.rcode);
        if (rc != 0) {
            ZES_print_zelerr(blobQueryStreamLog(s), 0,
                             "S_init_blob_statement OCI Define Error (%d).\n", rc);
            db_stream_err(s, db_sda_oci_error(sda));
            db_sda_free(sda);
            return DB_ERR_DBMS;
        }
        b.prepared = 1;
        b.bound_row = -1;
    }
    return 0;
}

int bindFailed(_DB_StreamRecord* s, DB_StreamBlob& b) {
    db_stream_err(s, db_sda_oci_error(b.sda));
    s->xerr.zel_error = DB_ERR_DBMS;
    b.prepared = 0;
    db_sda_free(b.sda);
    return DB_ERR_DBMS;
}

// The state id of a versioned row as the main statement fetched it.
int64_t stateIdOf(_DB_ConnectionRecord* conn, const void* cell, int32_t type, int32_t bytes) {
    if (type == ext::VNU) {
        OCINumber n;
        std::memcpy(&n, cell, sizeof n);
        double v = 0;
        return db_oci_NUMBER_to_double(conn, &n, &v) == 0 ? int64_t(v) : -1;
    }
    if (type == ext::INT || type == ext::UIN) {
        if (bytes == 8) {
            int64_t v = 0;
            std::memcpy(&v, cell, 8);
            return v;
        }
        int32_t v = 0;
        std::memcpy(&v, cell, 4);
        return v;
    }
    if (type == ext::FLT) {
        if (bytes == 4) {
            float v = 0;
            std::memcpy(&v, cell, 4);
            return int64_t(v);
        }
        double v = 0;
        std::memcpy(&v, cell, 8);
        return int64_t(v);
    }
    return -1;
}

// The current row's state id into the statement's ":state_id0", bound once
// on the record's own buffer with the type the main statement fetched it
// with (every execution reads what the buffer then holds).
int bindState(_DB_StreamRecord* s, DB_StreamBlob& b, int32_t row, bool bind) {
    const int32_t at = b.state_position;
    if (at < 0 || at >= s->array_positions || s->column_inds[at][row] == -1)
        return DB_ERR_DBMS;
    const int32_t type = s->column_types[at];
    const int32_t bytes = s->value_bytes[at];
    if (bytes <= 0 || size_t(bytes) > sizeof b.state_bind ||
        (type != ext::INT && type != ext::UIN && type != ext::FLT && type != ext::VNU))
        return DB_ERR_DBMS;
    const char* cell = static_cast<const char*>(s->column_data[at]) + int64_t(bytes) * row;
    std::memcpy(b.state_bind, cell, size_t(bytes));
    b.state_id = stateIdOf(s->conn, cell, type, bytes);
    if (!bind)
        return 0;
    const int rc = db_sda_bind_by_name(b.sda, ":state_id0", b.state_bind, bytes, uint16_t(type),
                                       nullptr, nullptr);
    if (rc != 0) {
        ZES_print_zelerr(blobQueryStreamLog(s), 0,
                         type == ext::VNU
                             ? "S_init_blob_statement OCI Bind (state_id64) Error (%d).\n"
                             : "S_init_blob_statement OCI Bind (state_id32) Error (%d).\n",
                         rc);
        return bindFailed(s, b);
    }
    ZES_print_zelerr(blobQueryStreamLog(s), 1,
                     "S_init_blob_statement OCI Bind stateid: dbType=%d colIndex=%d Nrow=%d "
                     "stateid=%lld\n",
                     type, at, row, static_cast<long long>(b.state_id));
    return 0;
}

// The current row's row id into the statement's bind (S_init_blob_statement):
// the bind is made once, on the record's own buffer; every execution reads
// the row id the buffer then holds.
int bindRow(_DB_StreamRecord* s, DB_StreamBlob& b) {
    const bool fresh = !b.prepared;
    int rc = prepareBlob(s, b);
    if (rc != 0)
        return rc;
    const int32_t row = s->current_row;
    const int32_t at = b.rowid_position;
    if (at < 0 || at >= s->array_positions || row < 0 || row >= s->array_rows ||
        s->column_inds[at][row] == -1)
        return DB_ERR_DBMS;
    if (b.rowid_text == nullptr &&
        (b.rowid_text = static_cast<WCHAR*>(std::calloc(kRowIdUnits, sizeof(WCHAR)))) == nullptr)
        return DB_ERR_NO_MEMORY;
    // The row id as the main statement fetched it, as text.
    const char* cell =
        static_cast<const char*>(s->column_data[at]) + int64_t(s->value_bytes[at]) * row;
    uint32_t n = s->column_lens[at][row] / 2;
    if (n >= kRowIdUnits)
        n = kRowIdUnits - 1;
    std::memcpy(b.rowid_text, cell, n * sizeof(WCHAR));
    b.rowid_text[n] = 0;
    if (fresh || b.bound_row < 0) {
        rc = db_sda_bind_by_name(b.sda, ":rowid0", b.rowid_text, kRowIdUnits * sizeof(WCHAR),
                                 ext::STR, nullptr, nullptr);
        if (rc != 0) {
            ZES_print_zelerr(blobQueryStreamLog(s), 0,
                             "S_init_blob_statement OCI Bind Error (%d).\n", rc);
            return bindFailed(s, b);
        }
    }
    if (b.versioned) {
        rc = bindState(s, b, row, fresh || b.bound_row < 0);
        if (rc != 0)
            return rc;
    }
    b.bound_row = row;
    return 0;
}

// The next piece of the statement's value into the caller's buffer: the
// piece's status (99 while more follow, 0 at the value's end).
int nextPiece(_DB_StreamRecord* s, DB_StreamBlob& b, void* buffer, int32_t segment) {
    uint32_t length = uint32_t(segment);
    b.indicator = 0;
    b.rcode = 0;
    int rc = db_sda_set_piecewise_info(b.sda, buffer, uint32_t(segment), &b.indicator, &length,
                                       &b.rcode);
    if (rc == 0)
        rc = db_sda_fetch(b.sda, 1);
    if (rc == 0 || rc == 99) {
        b.piece_length = int32_t(length);
    } else {
        b.piece_length = 0;
        if (rc != 1403) {
            db_stream_err(s, db_sda_oci_error(b.sda));
            s->xerr.zel_error = DB_ERR_DBMS;
        }
    }
    b.piece_state = rc;
    return rc;
}

// The requested items with every "*" among them expanded (used: one was).
struct ExpandedItems {
    bool used = false;
    std::vector<WCHAR*> items;
    std::vector<WCHAR**> blocks;
    ~ExpandedItems() {
        for (WCHAR** b : blocks)
            std::free(b);
    }
};

int expandStars(_DB_StreamRecord* s, ExpandedItems* out) {
    const _ZE_QueryInfo* q = s->queryinfo;
    for (LONG i = 0; q->columns != nullptr && i < q->num_columns; ++i)
        out->used = out->used || (q->columns[i] != nullptr && ZES_wstrchr(q->columns[i], u'*'));
    if (!out->used)
        return 0;
    for (LONG i = 0; i < q->num_columns; ++i) {
        if (q->columns[i] == nullptr || ZES_wstrchr(q->columns[i], u'*') == nullptr) {
            out->items.push_back(q->columns[i]);
            continue;
        }
        SHORT n = 0;
        WCHAR** list = nullptr;
        const int rc = S_expand_asterisk(s->conn, q->columns[i], q->construct, &n, &list);
        if (rc != 0)
            return rc;
        out->blocks.push_back(list);
        for (SHORT k = 0; k < n; ++k)
            out->items.push_back(list[k]);
    }
    return 0;
}

} // namespace

int S_expand_asterisk(_DB_ConnectionRecord* conn, const WCHAR* column,
                      const ZE_SQL_CONSTRUCTW* construct, SHORT* count, WCHAR*** expanded) {
    if (conn == nullptr || column == nullptr || construct == nullptr || count == nullptr ||
        expanded == nullptr)
        return ZE_INVALID_POINTER;
    *count = 0;
    *expanded = nullptr;
    std::vector<std::u16string> items;
    std::u16string text = W_blobquery(column);
    while (!text.empty() && text.back() == u' ')
        text.pop_back();
    while (!text.empty() && text.front() == u' ')
        text.erase(0, 1);
    const size_t star = text.rfind(u'*');
    int rc = 0;
    if (star != std::u16string::npos && star >= 2 && text[star - 1] == u'.') {
        // "T.*" or "O.T.*": the table as written before the star.
        const std::u16string written = text.substr(0, star - 1);
        const size_t dots = std::count(written.begin(), written.end(), u'.');
        WCHAR owner[DB_OWNER_UNITS] = {0}, table[DB_TABLE_UNITS] = {0};
        if (dots == 1) {
            WCHAR database[DB_OWNER_UNITS] = {0};
            rc = DB_table_parse_name(conn, written.c_str(), database, owner, table);
        } else if (!queryTableNamed(conn, construct, written.c_str(), owner, table)) {
            ZES_wstrncpy(owner, conn->session_user, DB_OWNER_UNITS - 1);
            ZES_wstrncpy(table, written.c_str(), DB_TABLE_UNITS - 1);
        }
        if (rc == 0)
            rc = describedColumns(conn, owner, table, u" " + written + u".", &items);
    } else {
        // A bare star: every table of the query in order.
        for (LONG t = 0; rc == 0 && t < construct->num_tables; ++t) {
            WCHAR database[DB_OWNER_UNITS] = {0};
            WCHAR owner[DB_OWNER_UNITS] = {0}, table[DB_TABLE_UNITS] = {0};
            std::u16string name = W_blobquery(construct->tables[t]);
            const size_t blank = name.find(u' ');
            if (blank != std::u16string::npos)
                name.resize(blank);
            rc = DB_table_parse_name(conn, name.c_str(), database, owner, table);
            if (rc == 0)
                rc = describedColumns(conn, owner, table, u"", &items);
        }
    }
    if (rc != 0)
        return rc;
    if (items.size() > 32767)
        return ZE_OUT_OF_SVMEM;
    // One block: the pointers, then a slot of 260 units per item (as a
    // query's own column list).
    const size_t slot = 260;
    auto* block = static_cast<char*>(
        std::calloc(1, items.size() * (sizeof(WCHAR*) + slot * sizeof(WCHAR)) + sizeof(WCHAR*)));
    if (block == nullptr)
        return ZE_OUT_OF_SVMEM;
    auto** list = reinterpret_cast<WCHAR**>(block);
    auto* slots = reinterpret_cast<WCHAR*>(block + items.size() * sizeof(WCHAR*));
    for (size_t i = 0; i < items.size(); ++i) {
        list[i] = slots + i * slot;
        ZES_wstrncpy(list[i], items[i].c_str(), slot - 1);
    }
    *count = SHORT(items.size());
    *expanded = list;
    return 0;
}

DB_StreamBlob* db_stream_blob_of(_DB_StreamRecord* s, int32_t position) {
    if (s == nullptr || !s->longs_by_rowid)
        return nullptr;
    for (int32_t i = 0; i < s->blob_count && s->blobs != nullptr; ++i)
        if (s->blobs[i].position == position && s->blobs[i].text != nullptr)
            return &s->blobs[i];
    return nullptr;
}

int S_make_blob_nonblob_sql_stmt(_DB_StreamRecord* s, const _DB_StateSelect* state,
                                 _ZE_LogFile* log_file, WCHAR** rebuilt, int* shape_selected,
                                 DB_SDA_DEF* described) {
    *rebuilt = nullptr;
    db_free_blob_cursors(s);
    const _ZE_QueryInfo* q = s->queryinfo;
    // A versioned read finds its rows again by the branch address and state
    // id every branch of its filter (standard, difference or edit) writes.
    const bool versioned = db_state_select_is_versioned(state);
    if (q == nullptr || q->construct == nullptr)
        return 0;
    DB_SDA_DEF* sda = described != nullptr ? described : &s->sda;
    // A join with the feature table (plan 2) selects the feature columns
    // after the caller's: they are not the caller's values.
    const int32_t joined =
        s->query_plan == ZE_QUERYTYPE_JFA && !s->union_select
            ? kJoinColumns + ((s->layer != nullptr && (s->layer->eflags & kExtraJoinFlag)) ? 1 : 0)
            : 0;
    // 1. The long binary columns among the described ones, and the number
    // of select-list items.
    std::vector<DB_COLUMN_PARAMS> blobs;
    std::vector<int32_t> positions;
    int32_t items = 0;
    for (int position = 1;; ++position) {
        DB_COLUMN_PARAMS p;
        const int rc = db_sda_describe_params(sda, &p, position);
        if (rc == kDescribeEnd || (rc != 0 && position > 1))
            break;
        if (rc != 0)
            return 0; // the caller's describe reports it
        items = position;
        if (p.type == DB_ORA_LONG_RAW) {
            blobs.push_back(p);
            positions.push_back(position - 1);
        }
    }
    items = items > joined ? items - joined : 0;
    while (!positions.empty() && positions.back() >= items) {
        positions.pop_back();
        blobs.pop_back();
    }
    if (blobs.empty())
        return 0;
    // A versioned read names the items of a "*" one by one: the filters'
    // subqueries carry the row addresses and state ids as columns of their
    // own, which a star would select too.
    ExpandedItems expanded;
    if (versioned) {
        const int rc = expandStars(s, &expanded);
        if (rc != 0)
            return rc;
    }
    // The requested texts line up with the select list unless "*" is among
    // them.
    const LONG requested = expanded.used ? LONG(expanded.items.size()) : q->num_columns;
    WCHAR* const* texts = expanded.used ? expanded.items.data() : q->columns;
    bool lined = texts != nullptr && requested == items;
    for (LONG i = 0; lined && i < requested; ++i)
        lined = texts[i] != nullptr && ZES_wstrchr(texts[i], u'*') == nullptr;
    // 2-5. A record per blob column: its table, its statement, its row-id
    // item (and for a versioned table its state id) after the caller's.
    auto* records = static_cast<DB_StreamBlob*>(std::calloc(blobs.size(), sizeof(DB_StreamBlob)));
    if (records == nullptr)
        return DB_ERR_NO_MEMORY;
    s->blobs = records;
    s->blob_count = int32_t(blobs.size());
    std::u16string extra;
    int32_t next = items;
    bool anyVersioned = false;
    for (size_t k = 0; k < blobs.size(); ++k) {
        DB_StreamBlob& b = records[k];
        b.position = positions[k];
        b.type = ext::LBI;
        b.nullable = blobs[k].nullable;
        b.state_position = -1;
        b.bound_row = b.cursor_row = -1;
        WCHAR owner[DB_OWNER_UNITS] = {0}, table[DB_TABLE_UNITS] = {0};
        int rc = blobTable(s, lined ? texts[b.position] : nullptr, blobs[k].name, owner, table);
        if (rc != 0) {
            db_free_blob_cursors(s);
            return rc == ZE_ATTR_NOEXIST ? 0 : rc;
        }
        const std::u16string qualified = W_blobquery(owner) + u"." + W_blobquery(table);
        const std::u16string select = u"SELECT " + W_blobquery(blobs[k].name) + u" ";
        std::u16string text = select + u" FROM " + qualified + u" WHERE  " + qualified;
        const int32_t entry =
            versioned ? db_state_select_entry_of(s->conn, state, owner, table) : -1;
        if (entry >= 0 && state->tables[entry].alias != nullptr) {
            // A versioned table: the row is the base table's (state id 0)
            // or the adds table's of its state, found by the row address of
            // its branch.
            WCHAR adds[DB_NAME_OUT_UNITS] = {0};
            db_make_adds_table_name(state->tables[entry].registration_id, owner, adds);
            const std::u16string alias = W_blobquery(state->tables[entry].alias);
            text += u".rowid = :rowid0 AND :state_id0 = 0 UNION ALL " + select + u" FROM " +
                    W_blobquery(adds) + u" WHERE " + W_blobquery(adds) + u".rowid = :rowid0 AND " +
                    W_blobquery(adds) + u".ZEL_STATE_ID = :state_id0";
            b.versioned = 1;
            b.rowid_position = next++;
            b.state_position = next++;
            extra += u", " + alias + u".union_rowid , " + alias + u".ZEL_STATE_ID ";
            anyVersioned = true;
        } else {
            text += u".rowid = :rowid0";
            b.rowid_position = next++;
            extra += u", " + qualified + u".rowid ";
        }
        if ((b.text = copyText(text)) == nullptr) {
            db_free_blob_cursors(s);
            return DB_ERR_NO_MEMORY;
        }
    }
    if ((s->blob_select_extra = copyText(extra)) == nullptr) {
        db_free_blob_cursors(s);
        return DB_ERR_NO_MEMORY;
    }
    s->blob_hidden = next - items;
    // The branches of the versioned tables write their row address and
    // state id for the items above.
    s->blob_row_address = anyVersioned ? 1 : 0;
    // The statement is made of the expanded items.
    _ZE_QueryInfo* query = s->queryinfo;
    const LONG keptCount = query->num_columns;
    WCHAR** keptColumns = query->columns;
    if (expanded.used) {
        query->num_columns = LONG(expanded.items.size());
        query->columns = expanded.items.data();
    }
    const int rc = S_make_sql_stmt(s, state, log_file, rebuilt, shape_selected, nullptr);
    query->num_columns = keptCount;
    query->columns = keptColumns;
    if (rc != 0) {
        db_free_blob_cursors(s);
        return rc;
    }
    s->longs_by_rowid = 1;
    s->blobs_present = 1;
    return 0;
}

int S_check_for_binary_columns(_DB_StreamRecord* s) {
    _DB_DescribeListRecord* e = s != nullptr ? s->describe_list : nullptr;
    if (e == nullptr || s->queryinfo == nullptr || s->queryinfo->construct == nullptr ||
        e->dbms_types == nullptr || e->column_defs == nullptr)
        return 0;
    db_free_blob_cursors(s);
    std::vector<int32_t> positions;
    for (int32_t i = 0; i < e->column_def_count && i < e->define_count; ++i)
        if (e->dbms_types[i] == DB_ORA_LONG_RAW)
            positions.push_back(i);
    if (positions.empty())
        return 0;
    // 1. The blob records from the cached column definitions, each with its
    // table (the query's one table: the cache describes no join).
    auto* records =
        static_cast<DB_StreamBlob*>(std::calloc(positions.size(), sizeof(DB_StreamBlob)));
    if (records == nullptr)
        return DB_ERR_NO_MEMORY;
    s->blobs = records;
    s->blob_count = int32_t(positions.size());
    const _ZE_QueryInfo* q = s->queryinfo;
    const auto* state = static_cast<const _DB_StateSelect*>(s->state_select);
    const bool versioned = db_state_select_is_versioned(state);
    // A select of all columns: a versioned statement's star gives the row
    // address and the state id of its rows right after the entry's columns
    // (the version filter adds them for the blob statements).
    const bool star = (e->flags & DB_DESC_ALL_COLUMNS) != 0;
    const bool starAddress = star && versioned;
    std::u16string extra;
    int32_t next = e->column_def_count + (starAddress ? 2 : 0);
    bool anyVersioned = false;
    bool rowidColumnAdded = false;
    for (size_t k = 0; k < positions.size(); ++k) {
        DB_StreamBlob& b = records[k];
        const ZE_COLUMN_DEFW& def = e->column_defs[positions[k]];
        b.position = positions[k];
        b.type = ext::LBI;
        b.nullable = def.nulls_allowed ? 1 : 0;
        b.state_position = -1;
        b.registered_rowid_position = -1;
        b.bound_row = b.cursor_row = -1;
        WCHAR owner[DB_OWNER_UNITS] = {0}, table[DB_TABLE_UNITS] = {0};
        const WCHAR* requested = !star && q->columns != nullptr && b.position < q->num_columns
                                     ? q->columns[b.position]
                                     : nullptr;
        int rc = blobTable(s, requested, def.column_name, owner, table);
        if (rc != 0) {
            db_free_blob_cursors(s);
            return rc == ZE_ATTR_NOEXIST ? 0 : rc;
        }
        const std::u16string qualified = W_blobquery(owner) + u"." + W_blobquery(table);
        const std::u16string select = u"SELECT " + W_blobquery(def.column_name) + u" ";
        std::u16string text = select + u" FROM " + qualified + u" WHERE  " + qualified;
        const int32_t entry =
            versioned ? db_state_select_entry_of(s->conn, state, owner, table) : -1;
        if (entry >= 0 && state->tables[entry].alias != nullptr) {
            // A versioned table: the row is the base table's (state id 0)
            // or the adds table's of its state, found by the row address of
            // its branch.
            const _DB_StateSelectTable& t = state->tables[entry];
            WCHAR adds[DB_NAME_OUT_UNITS] = {0};
            db_make_adds_table_name(t.registration_id, owner, adds);
            const std::u16string alias = W_blobquery(t.alias);
            text += u".rowid = :rowid0 AND :state_id0 = 0 UNION ALL " + select + u" FROM " +
                    W_blobquery(adds) + u" WHERE " + W_blobquery(adds) + u".rowid = :rowid0 AND " +
                    W_blobquery(adds) + u".ZEL_STATE_ID = :state_id0";
            b.versioned = 1;
            // 2. The table's row-id column, when the entry's columns lack it.
            if (e->row_id_index < 0 && t.row_id_column != nullptr && t.row_id_column[0] != 0) {
                b.registered_rowid_position = next++;
                extra += u", " + alias + u"." + W_blobquery(t.row_id_column) + u" ";
                rowidColumnAdded = true;
            } else {
                b.registered_rowid_position = e->row_id_index;
            }
            // 3. and 4. The row address of its branch and its state id
            // (a star gives them).
            if (starAddress) {
                b.rowid_position = e->column_def_count;
                b.state_position = e->column_def_count + 1;
            } else {
                b.rowid_position = next++;
                extra += u", " + alias + u".union_rowid ";
                b.state_position = next++;
                extra += u", " + alias + u".ZEL_STATE_ID ";
            }
            if ((e->flags & DB_SELECT_STATE_ID_FLAG) == 0)
                ZES_print_zelerr(blobQueryStreamLog(s), 0,
                                 "S_check_for_binary_columns: blobNum=%d stateid_idx=%d  "
                                 "DB_SELECT_STATE_ID_FLAG not set in properties.flags\n",
                                 int(k), int(b.state_position));
            anyVersioned = true;
        } else {
            // 3. The row id of its table after the caller's columns.
            text += u".rowid = :rowid0";
            b.rowid_position = next++;
            extra += u", " + qualified + u".rowid ";
        }
        if ((b.text = copyText(text)) == nullptr) {
            db_free_blob_cursors(s);
            return DB_ERR_NO_MEMORY;
        }
    }
    if ((s->blob_select_extra = copyText(extra)) == nullptr) {
        db_free_blob_cursors(s);
        return DB_ERR_NO_MEMORY;
    }
    // 5. What the entry's queries add for its long binary columns.
    e->flags |= DB_DESC_BLOB_ROWIDS;
    if (anyVersioned)
        e->flags |= DB_SELECT_STATE_ID_FLAG;
    if (rowidColumnAdded)
        e->flags |= DB_DESC_BLOB_ROWID_COLUMN;
    s->blob_hidden = next - e->column_def_count;
    s->blob_row_address = anyVersioned ? 1 : 0;
    s->longs_by_rowid = 1;
    s->blobs_present = 1;
    return 0;
}

int db_stream_get_blob_by_rowid(_DB_StreamRecord* s, DB_StreamBlob* blob, int32_t segment,
                                LONG* length, void* buffer) {
    DB_StreamBlob& b = *blob;
    if (b.done) {
        b.done = 0;
        *length = 0;
        return 0;
    }
    const int32_t row = s->current_row;
    if (*length < 0) {
        // A value that did not fit its first piece: read from its start.
        int rc = bindRow(s, b);
        if (rc != 0)
            return rc;
        rc = db_sda_execute_nrows(b.sda, 0);
        if (rc == 0)
            rc = db_sda_fetch(b.sda, 1);
        if (rc == 1403) {
            // The row is gone since the main statement read it.
            *length = 0;
            b.cursor_row = -1;
            return 0;
        }
        if (rc != 0 && rc != 99) {
            db_stream_err(s, db_sda_oci_error(b.sda));
            s->xerr.zel_error = DB_ERR_DBMS;
            return DB_ERR_DBMS;
        }
        b.cursor_row = row;
        b.piece_state = rc;
        if (rc == 0) {
            // The whole value came with the execute (an empty value).
            *length = 0;
            b.skip_delivered = -1;
            return 0;
        }
        // A value taken again after a segment did not fit: the segments
        // the caller already holds are passed over, the one it lacks comes
        // next.
        if (b.skip_delivered > 0 && segment > 0 && s->blob_offsets != nullptr &&
            b.position < s->row_slots) {
            const int64_t pieces = b.skip_delivered / segment;
            std::vector<char> scratch(static_cast<size_t>(segment));
            int skip = 99;
            for (int64_t i = 0; i < pieces && skip == 99; ++i)
                skip = nextPiece(s, b, scratch.data(), segment);
            if (skip != 99) {
                b.skip_delivered = -1;
                return skip == 0 || skip == 1403 ? (*length = 0, 0) : DB_ERR_DBMS;
            }
            s->blob_offsets[b.position] = int32_t(pieces * segment);
        }
        b.skip_delivered = -1;
    } else if (b.cursor_row != row || b.piece_state != 99) {
        // The value ended with the last segment.
        *length = 0;
        return 0;
    }
    const int rc = nextPiece(s, b, buffer, segment);
    if (rc != 0 && rc != 99)
        return rc == 1403 ? (*length = 0, 0) : DB_ERR_DBMS;
    // A value that ended exactly on the segment's size still owes the
    // caller the short segment that ends it.
    if (rc == 0 && b.piece_length == segment)
        b.done = 1;
    *length = b.piece_length;
    if (s->blob_offsets != nullptr && b.position < s->row_slots)
        s->blob_offsets[b.position] += b.piece_length;
    return 0;
}

int db_stream_close_blob_by_rowid(_DB_StreamRecord* s, DB_StreamBlob* blob) {
    DB_StreamBlob& b = *blob;
    b.done = 0;
    if (b.cursor_row < 0 || b.piece_state != 99)
        return 0;
    std::vector<char> scratch(kPiece);
    int rc = 99;
    while (rc == 99)
        rc = nextPiece(s, b, scratch.data(), kPiece);
    b.cursor_row = -1;
    return rc == 1403 ? 0 : rc;
}
