// Long binary columns read by row id (see dbblob_query.h).
#include "dbblob_query.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbcoldesc.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbname.h"
#include "dboci.h"
#include "dbspat_io.h"
#include "dbstate_select.h"
#include "dbstream.h"
#include "dbvquery.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace {

using namespace oradrv;

enum : int32_t {
    kPiece = 60000,       // the first piece in the array and each later piece
    kRowIdUnits = 20,     // a row id's text and its terminator
    kDescribeEnd = 24334, // no column at that position
};

ZE_ERRLOG* streamLog(_DB_StreamRecord* s) {
    return s->conn ? s->conn->error_log : nullptr;
}

std::u16string W(const WCHAR* s) {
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
        std::u16string name = W(c->tables[t]);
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
            ZES_print_zelerr(streamLog(s), 0, "S_init_blob_statement OCI Define Error (%d).\n", rc);
            db_stream_err(s, db_sda_oci_error(sda));
            db_sda_free(sda);
            return DB_ERR_DBMS;
        }
        b.prepared = 1;
        b.bound_row = -1;
    }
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
            ZES_print_zelerr(streamLog(s), 0, "S_init_blob_statement OCI Bind Error (%d).\n", rc);
            db_stream_err(s, db_sda_oci_error(b.sda));
            s->xerr.zel_error = DB_ERR_DBMS;
            b.prepared = 0;
            db_sda_free(b.sda);
            return DB_ERR_DBMS;
        }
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

} // namespace

DB_StreamBlob* db_stream_blob_of(_DB_StreamRecord* s, int32_t position) {
    if (s == nullptr || !s->longs_by_rowid)
        return nullptr;
    for (int32_t i = 0; i < s->blob_count && s->blobs != nullptr; ++i)
        if (s->blobs[i].position == position && s->blobs[i].text != nullptr)
            return &s->blobs[i];
    return nullptr;
}

int S_make_blob_nonblob_sql_stmt(_DB_StreamRecord* s, const _DB_StateSelect* state,
                                 _ZE_LogFile* log_file, WCHAR** rebuilt, int* shape_selected) {
    *rebuilt = nullptr;
    db_free_blob_cursors(s);
    const _ZE_QueryInfo* q = s->queryinfo;
    if (q == nullptr || q->construct == nullptr || s->diff_cursor != nullptr ||
        db_state_select_is_versioned(state) || s->query_plan == ZE_QUERYTYPE_JFA)
        return 0;
    // 1. The long binary columns among the described ones, and the number
    // of select-list items.
    std::vector<DB_COLUMN_PARAMS> blobs;
    std::vector<int32_t> positions;
    int32_t items = 0;
    for (int position = 1;; ++position) {
        DB_COLUMN_PARAMS p;
        const int rc = db_sda_describe_params(&s->sda, &p, position);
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
    if (blobs.empty())
        return 0;
    // The requested texts line up with the select list unless "*" is among
    // them.
    bool lined = q->columns != nullptr && q->num_columns == items;
    for (LONG i = 0; lined && i < q->num_columns; ++i)
        lined = q->columns[i] != nullptr && ZES_wstrchr(q->columns[i], u'*') == nullptr;
    // 2-5. A record per blob column: its table, its statement, its row-id
    // item after the caller's.
    auto* records = static_cast<DB_StreamBlob*>(std::calloc(blobs.size(), sizeof(DB_StreamBlob)));
    if (records == nullptr)
        return DB_ERR_NO_MEMORY;
    s->blobs = records;
    s->blob_count = int32_t(blobs.size());
    std::u16string extra;
    for (size_t k = 0; k < blobs.size(); ++k) {
        DB_StreamBlob& b = records[k];
        b.position = positions[k];
        b.type = ext::LBI;
        b.nullable = blobs[k].nullable;
        b.rowid_position = items + int32_t(k);
        b.state_position = -1;
        b.bound_row = b.cursor_row = -1;
        WCHAR owner[DB_OWNER_UNITS] = {0}, table[DB_TABLE_UNITS] = {0};
        const int rc =
            blobTable(s, lined ? q->columns[b.position] : nullptr, blobs[k].name, owner, table);
        if (rc != 0) {
            db_free_blob_cursors(s);
            return rc == ZE_ATTR_NOEXIST ? 0 : rc;
        }
        const std::u16string qualified = W(owner) + u"." + W(table);
        const std::u16string text = u"SELECT " + W(blobs[k].name) + u"  FROM " + qualified +
                                    u" WHERE  " + qualified + u".rowid = :rowid0";
        if ((b.text = copyText(text)) == nullptr) {
            db_free_blob_cursors(s);
            return DB_ERR_NO_MEMORY;
        }
        extra += u", " + qualified + u".rowid ";
    }
    if ((s->blob_select_extra = copyText(extra)) == nullptr) {
        db_free_blob_cursors(s);
        return DB_ERR_NO_MEMORY;
    }
    s->blob_hidden = s->blob_count;
    const int rc = S_make_sql_stmt(s, state, log_file, rebuilt, shape_selected, nullptr);
    if (rc != 0) {
        db_free_blob_cursors(s);
        return rc;
    }
    s->longs_by_rowid = 1;
    s->blobs_present = 1;
    return 0;
}

void db_stream_blobs_in_place(_DB_StreamRecord* s) {
    if (s == nullptr || !s->longs_by_rowid)
        return;
    s->longs_by_rowid = 0;
    if (s->array_columns == s->described_columns + s->blob_hidden)
        s->array_columns = s->described_columns;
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
            return 0;
        }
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
