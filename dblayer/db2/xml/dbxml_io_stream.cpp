// The XML side of the DB2 layer's insert streams (dbxml_io.h): the stream's
// XML columns, and the documents of each inserted row stored before the row
// that refers to them.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dbcatalog_cache.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbinsert.h"
#include "dbname.h"
#include "dbselect_origins.h"
#include "dbstream.h"
#include "dbtable_io.h"
#include "dbtrans.h"
#include "dbxml_io.h"
#include "xmldoc_stored.h"
#include "zelalloc.h"
#include "zeldata.h"
#include "zelerrlog.h"
#include "zelrow.h"
#include "zelwstr.h"

using namespace db2cli;

// The XML columns of an insert stream: the table they belong to and, per
// XML column, its place among the stream's values and its name.
struct DB_XmlStreamHandle {
    WCHAR database[DB_DATABASE_UNITS];
    WCHAR owner[DB_OWNER_UNITS];
    WCHAR table[DB_TABLE_UNITS];
    // The two lists run in parallel: names[k] is the column whose value stands at positions[k],
    // counted from 0, in the stream's indicators and values.
    std::vector<int> positions;
    std::vector<std::u16string> names;
    // An update's registration and its row-id column (empty: none).
    int32_t registration_id = 0;
    std::u16string rowid_column;
};

namespace {

constexpr int kDxsNoRowId = -186; // a row to get its first document has no row id

// Besides freeing the record, the address of this function tells which kind of handle a stream
// carries: xml.release equal to dxsRelease means a DB_XmlStreamHandle, and dxsQueryRelease a
// DxsQueryHandle.
void dxsRelease(_DB_StreamRecord*, void* record) {
    delete static_cast<DB_XmlStreamHandle*>(record);
}

DB_XmlStreamHandle* dxsHandle(_DB_StreamRecord* s) {
    return static_cast<DB_XmlStreamHandle*>(s->xml.record);
}

} // namespace

// The record is freed by the function stored with it, since only that one knows its type. Both
// fields are cleared so that a second call does nothing and no later test of xml.release matches
// an old handle.
void db_free_xml_handle(_DB_StreamRecord* stream) {
    if (stream == nullptr || stream->xml.record == nullptr)
        return;
    if (stream->xml.release != nullptr)
        stream->xml.release(stream, stream->xml.record);
    stream->xml.record = nullptr;
    stream->xml.release = nullptr;
}

// Has to come before db_xml_insert_init or db_xml_update_init, which work on the handle made here.
// A handle left from earlier use of the stream is released first. A null database is kept as an
// empty name.
int db_init_insert_update_xml_handle(_DB_StreamRecord* stream, const WCHAR* database,
                                     const WCHAR* owner, const WCHAR* table) {
    if (stream == nullptr || owner == nullptr || table == nullptr)
        return -65;
    db_free_xml_handle(stream);
    // The empty parentheses zero the name arrays, so copies of at most one unit less than the
    // array size stay terminated.
    auto* h = new (std::nothrow) DB_XmlStreamHandle();
    if (h == nullptr)
        return -12;
    ZES_wstrncpy(h->database, database != nullptr ? database : u"", DB_DATABASE_UNITS - 1);
    ZES_wstrncpy(h->owner, owner, DB_OWNER_UNITS - 1);
    ZES_wstrncpy(h->table, table, DB_TABLE_UNITS - 1);
    stream->xml.record = h;
    stream->xml.release = dxsRelease;
    return 0;
}

// Records which columns are XML and changes their type in the caller's defs to a 32-bit integer.
// It must therefore see the definitions before the columns are bound by type.
int db_xml_insert_init(_DB_StreamRecord* stream, ZE_COLUMN_DEFW* defs, int16_t count) {
    if (stream == nullptr || defs == nullptr)
        return -65;
    DB_XmlStreamHandle* h = dxsHandle(stream);
    for (int16_t i = 0; i < count; ++i) {
        if (defs[i].zel_type != ZE_XML_TYPE)
            continue;
        // The handle is made for a table with XML columns: a column given as
        // XML on any other table is none of its XML columns.
        if (h == nullptr)
            return DB_XML_COLUMN_NOT_FOUND;
        const DB_XmlCacheEntry* e = nullptr;
        const int rc = db_xml_cache_get(stream->conn, h->database, h->owner, h->table,
                                        defs[i].column_name, &e);
        if (rc != 0) {
            db_copy_dberrno_to_stream(stream->conn, stream);
            return rc;
        }
        h->positions.push_back(i);
        // The name is taken from the cache entry, not from the caller's definition, and is later
        // used in lookups and SQL texts.
        h->names.emplace_back(e->column);
        // The row holds the document's id.
        defs[i].zel_type = ZE_INT32_TYPE;
    }
    return 0;
}

// Call this for each row before the row itself is inserted. The values at XML positions point to
// ZE_XMLDOC structures, and an indicator of 1 means NULL. A stream without an XML handle gives 0
// at once.
int db_execute_insert_xml(_DB_StreamRecord* stream, const int16_t* indicators, void** values) {
    if (stream == nullptr || stream->conn == nullptr || indicators == nullptr || values == nullptr)
        return -65;
    DB_XmlStreamHandle* h = dxsHandle(stream);
    DB_InsertStream* ins = db_insert_stream(stream, 0);
    if (h == nullptr || ins == nullptr)
        return 0;
    _DB_ConnectionRecord* conn = stream->conn;
    for (size_t k = 0; k < h->positions.size(); ++k) {
        const int i = h->positions[k];
        if (indicators[i] == 1 || values[i] == nullptr)
            continue;
        const auto* doc = static_cast<const ZE_XMLDOC*>(values[i]);
        // A value without an id stores nothing and leaves the column NULL.
        if (doc->xml_id <= 0) {
            // The indicator belongs to the insert statement's own bindings, so the row about to be
            // inserted gets NULL in this column.
            ins->ind[i] = SQL_NULL_DATA;
            continue;
        }
        // An empty document may come with a null data pointer; a negative length, or a length
        // without data, is refused.
        if (doc->length < 0 || (doc->length > 0 && doc->data == nullptr))
            return -65;
        const DB_XmlCacheEntry* e = nullptr;
        // The entry is looked up for each document and not kept in the handle, because the cache
        // can be read again between calls and an old pointer would then be of no use.
        int rc = db_xml_cache_get(conn, h->database, h->owner, h->table, h->names[k].c_str(), &e);
        if (rc == 0)
            rc = db_xml_store_document(conn, e, doc->xml_id, doc->data, doc->length);
        // The row goes on after a conflict. It is reported on the stream only if no error or
        // message stands there yet, so the first report is the one the caller sees.
        if (rc == DB_XML_TAG_CONFLICT) {
            if (stream->xerr.zel_error == 0 && stream->xerr.err_msg1[0] == 0)
                db_copy_dberrno_to_stream(conn, stream);
            continue;
        }
        if (rc != 0) {
            // The error is copied to the stream before the rollback, which could replace it on the
            // connection.
            db_copy_dberrno_to_stream(conn, stream);
            DB_trans_user_rollback(conn);
            ZES_print_zelerr(conn->error_log, 0, "db_execute_insert_xml  Error (%d)\n", rc);
            return rc;
        }
    }
    return 0;
}

// ---- Query streams ------------------------------------------------------------------

namespace {

// One XML column among a query's described columns.
struct DxsQueryColumn {
    // Index of the column among the described columns, counted from 0; dxsQueryColumnEntry
    // searches by it.
    int position;
    WCHAR database[DB_DATABASE_UNITS];
    WCHAR owner[DB_OWNER_UNITS];
    WCHAR table[DB_TABLE_UNITS];
    WCHAR column[DB_COLUMN_UNITS];
};
struct DxsQueryHandle {
    std::vector<DxsQueryColumn> columns;
};

void dxsQueryRelease(_DB_StreamRecord*, void* record) {
    delete static_cast<DxsQueryHandle*>(record);
}

// The alias after a queried table's name ("T A": "A"), or empty.
std::u16string dxsTableAlias(const WCHAR* written) {
    const std::u16string t = written != nullptr ? written : u"";
    size_t end = 0;
    bool quoted = false;
    // Blanks inside double quotes belong to the name: for "MY TAB" T, with the first part quoted,
    // the scan stops after the closing quote and the alias is T. A doubled quote inside a name
    // switches the flag twice and so changes nothing.
    for (; end < t.size(); ++end) {
        if (t[end] == u'"')
            quoted = !quoted;
        else if (!quoted && (t[end] == u' ' || t[end] == u'\t'))
            break;
    }
    const size_t start = t.find_first_not_of(u" \t", end);
    if (start == std::u16string::npos)
        return std::u16string();
    const size_t stop = t.find_first_of(u" \t", start);
    // With no blank after the alias, stop is npos, which as a length takes the rest of the text.
    return t.substr(start, stop == std::u16string::npos ? stop : stop - start);
}

// Whether a select item may give a column of queried table k, whose name
// parts are c's (db_select_item_covers).
bool dxsItemCovers(_DB_StreamRecord* stream, const WCHAR* item, int32_t k,
                   const DxsQueryColumn& c) {
    // The callback reduces a select item's name to its qualifier: "O.T" for O.T.C, "T" for T.C and
    // empty for C alone. A name that does not parse makes it return false.
    return db_select_item_covers(item, c.owner, c.table, dxsTableAlias(stream->tables[k]),
                                 [stream](const WCHAR* name, std::u16string* qualifier) {
                                     WCHAR owner[DB_OWNER_UNITS] = {0}, table[DB_TABLE_UNITS] = {0},
                                           column[DB_COLUMN_UNITS] = {0};
                                     if (db_parse_column_name(stream->conn, name, nullptr, nullptr,
                                                              owner, table, column) != 0)
                                         return false;
                                     *qualifier = table[0] == 0 ? std::u16string()
                                                  : owner[0] != 0
                                                      ? std::u16string(owner) + u"." + table
                                                      : std::u16string(table);
                                     return true;
                                 });
}

// The queried table each of the count described columns comes from (see
// db_select_origins; empty where the items do not tell), each table's
// columns as the database describes them.
std::vector<int32_t> dxsDescribedOrigins(_DB_StreamRecord* stream,
                                         const std::vector<DxsQueryColumn>& tables, int16_t count,
                                         const ZE_COLUMN_DEFW* defs) {
    const _ZE_QueryInfo* q = stream->queryinfo;
    if (q == nullptr || q->columns == nullptr)
        return {};
    // A table whose name could not be parsed was left zeroed by db_xml_query_describe, so an empty
    // table name marks it.
    auto parsed = [&](size_t t) { return tables[t].table[0] != 0; };
    auto covers = [&](const WCHAR* item, size_t t) {
        return dxsItemCovers(stream, item, int32_t(t), tables[t]);
    };
    auto columnsOf = [&](size_t t, std::vector<std::u16string>* names) {
        const std::u16string qualified = std::u16string(tables[t].owner) + u"." + tables[t].table;
        int16_t n = 0;
        ZE_COLUMN_DEFW* d = nullptr;
        // The described columns are allocated for this call and freed as soon as their names are
        // copied out; a failed describe is passed on as false.
        if (db_table_describe_in_work(stream->conn, qualified.c_str(), nullptr, &n, &d) != 0)
            return false;
        *names = db_select_column_names(d, n);
        std::free(d);
        return true;
    };
    return db_select_origins(q->num_columns, q->columns, tables.size(), parsed, covers, columnsOf,
                             count, defs);
}

} // namespace

// Finds the integer columns of a query that are really XML columns, changes their type in defs and
// remembers their origin for the extract calls. A column that cannot be traced to one XML column
// stays an integer and is not a failure.
int db_xml_query_describe(_DB_StreamRecord* stream, int16_t count, ZE_COLUMN_DEFW* defs) {
    if (stream == nullptr || stream->conn == nullptr || (count > 0 && defs == nullptr))
        return -65;
    db_free_xml_handle(stream);
    _DB_ConnectionRecord* conn = stream->conn;
    const _ZE_QueryInfo* q = stream->queryinfo;
    auto* h = new (std::nothrow) DxsQueryHandle();
    if (h == nullptr)
        return -12;
    // Lookups for ordinary integer columns are expected to fail and leave an error behind, so the
    // connection's error is saved here and put back at the end.
    const ZE_ERRORW kept = conn->xerr;
    // The queried tables' name parts, in the query's order.
    std::vector<DxsQueryColumn> tables(size_t(stream->num_tables > 0 ? stream->num_tables : 0));
    for (int32_t k = 0; k < stream->num_tables; ++k) {
        DxsQueryColumn& c = tables[size_t(k)];
        c = DxsQueryColumn{};
        // The slot is zeroed again, since a failed parse may have filled part of it. It is not
        // dropped, because an index into tables must stay the same as in stream->tables.
        if (stream->tables[k] == nullptr ||
            DB_table_parse_name(conn, stream->tables[k], c.database, c.owner, c.table) != 0)
            c = DxsQueryColumn{};
    }
    std::vector<int32_t> origins;
    bool originsRead = false;
    for (int16_t i = 0; i < count; ++i) {
        // An XML column holds its document's id in the table, so only integer columns can be one.
        const LONG t = defs[i].zel_type;
        if (t != ZE_INT16_TYPE && t != ZE_INT32_TYPE && t != ZE_INT64_TYPE)
            continue;
        // A name two described columns have (a star over tables with columns
        // of one name): the column of the table its place comes from.
        bool shared = false;
        // "SELECT * FROM A, B" with a column DOC in both tables describes DOC twice, and the name
        // alone cannot tell which table each one belongs to.
        for (int16_t k = 0; k < count && !shared; ++k)
            shared = k != i && ZES_wstrcasecmp(defs[k].column_name, defs[i].column_name) == 0;
        if (shared) {
            if (!originsRead) {
                // Set before the call, so that an empty answer is not worked out again for the
                // next shared name; working it out can mean describing the tables.
                originsRead = true;
                origins = dxsDescribedOrigins(stream, tables, count, defs);
                conn->xerr = kept;
            }
            // A negative origin means that the items do not tell the table, and the column then
            // stays an integer.
            const int32_t k = origins.empty() ? -1 : origins[size_t(i)];
            if (k < 0)
                continue;
            DxsQueryColumn c = tables[size_t(k)];
            c.position = i;
            const DB_XmlCacheEntry* e = nullptr;
            if (db_xml_cache_get(conn, c.database, c.owner, c.table, defs[i].column_name, &e) != 0)
                continue;
            ZES_wstrncpy(c.column, e->column, DB_COLUMN_UNITS - 1);
            h->columns.push_back(c);
            defs[i].zel_type = ZE_XML_TYPE;
            // Size and digits described the integer and say nothing about a document.
            defs[i].size = 0;
            defs[i].decimal_digits = 0;
            continue;
        }
        // The select item as the client named it, else the described name.
        const WCHAR* item = q != nullptr && q->columns != nullptr && q->num_columns == count &&
                                    q->columns[i] != nullptr
                                ? q->columns[i]
                                : defs[i].column_name;
        // Expressions such as MAX(DOC) and stars name no single column. The client's items are
        // used only when there are as many of them as described columns, as otherwise item i need
        // not be column i.
        if (ZES_wstrchr(item, u'(') != nullptr || ZES_wstrchr(item, u'*') != nullptr)
            continue;
        WCHAR owner[DB_OWNER_UNITS] = {0}, table[DB_TABLE_UNITS] = {0},
              column[DB_COLUMN_UNITS] = {0};
        if (db_parse_column_name(conn, item, nullptr, nullptr, owner, table, column) != 0)
            continue;
        // The one queried table that has an XML column of that name.
        int matches = 0;
        DxsQueryColumn found{};
        // Take "SELECT A.*, B.ID FROM A, B" with an XML column DOC in both tables: two items give
        // more described columns, so the plain name DOC is looked up, both tables match, and the
        // column stays an integer. An item written A.DOC in a list that lines up matches A alone.
        for (int32_t k = 0; k < stream->num_tables; ++k) {
            DxsQueryColumn c{};
            c.position = i;
            if (stream->tables[k] == nullptr ||
                DB_table_parse_name(conn, stream->tables[k], c.database, c.owner, c.table) != 0)
                continue;
            // A missing qualifier rules out no table; a given one is compared without regard to
            // case.
            if ((table[0] != 0 && ZES_wstrcasecmp(table, c.table) != 0) ||
                (owner[0] != 0 && ZES_wstrcasecmp(owner, c.owner) != 0))
                continue;
            const DB_XmlCacheEntry* e = nullptr;
            if (db_xml_cache_get(conn, c.database, c.owner, c.table, column, &e) != 0)
                continue;
            ZES_wstrncpy(c.column, e->column, DB_COLUMN_UNITS - 1);
            found = c;
            ++matches;
        }
        if (matches != 1)
            continue;
        h->columns.push_back(found);
        defs[i].zel_type = ZE_XML_TYPE;
        defs[i].size = 0;
        defs[i].decimal_digits = 0;
    }
    // A table without XML columns is no failure.
    conn->xerr = kept;
    // With no XML column found, the stream is left without a handle, and extract calls on it
    // answer DB_XML_COLUMN_NOT_FOUND.
    if (h->columns.empty()) {
        delete h;
        return 0;
    }
    stream->xml.record = h;
    stream->xml.release = dxsQueryRelease;
    return 0;
}

namespace {

// The query column at position of the stream's handle, with its cache
// entry: 0, -343, or the cache's failure.
int dxsQueryColumnEntry(_DB_StreamRecord* stream, int column, const DB_XmlCacheEntry** e) {
    // An insert or update handle has a different layout, so the record is read only when its
    // release function marks it as a query handle.
    const auto* h = stream->xml.release == dxsQueryRelease
                        ? static_cast<const DxsQueryHandle*>(stream->xml.record)
                        : nullptr;
    const DxsQueryColumn* c = nullptr;
    for (size_t k = 0; h != nullptr && k < h->columns.size() && c == nullptr; ++k)
        if (h->columns[k].position == column)
            c = &h->columns[k];
    if (c == nullptr)
        return DB_XML_COLUMN_NOT_FOUND;
    return db_xml_cache_get(stream->conn, c->database, c->owner, c->table, c->column, e);
}

// A fetched form handed out: the prefix with the length and the mark of
// byte 5, then the document; the length counts the document alone.
int dxsHandOut(_DB_StreamRecord* stream, ZE_XMLDOC* out, int rc, unsigned char* fetched,
               LONG fetched_length) {
    // Takes over fetched and frees it whatever rc is, so the callers can pass an earlier failure
    // through here and have it put on the stream in one place.
    unsigned char* doc = nullptr;
    LONG n = 0;
    if (rc == 0)
        rc = db_xml_document_bytes(fetched, fetched_length, &doc, &n);
    ZES_free(fetched);
    if (rc != 0) {
        db_copy_dberrno_to_stream(stream->conn, stream);
        return rc;
    }
    rc = db_xml_hand_out(out, doc, n);
    ZES_free(doc);
    return rc;
}

} // namespace

// Reads a document with a statement of its own, given the id found in the row. The caller's
// structure is emptied first, so a NULL column gives length 0 and id 0.
int db_extract_xml_column(_DB_StreamRecord* stream, int column, int32_t doc_id, void* value) {
    if (stream == nullptr || stream->conn == nullptr || value == nullptr)
        return -65;
    auto* out = static_cast<ZE_XMLDOC*>(value);
    out->length = 0;
    out->xml_id = doc_id > 0 ? doc_id : 0;
    if (doc_id <= 0)
        return 0;
    _DB_ConnectionRecord* conn = stream->conn;
    const DB_XmlCacheEntry* e = nullptr;
    int rc = dxsQueryColumnEntry(stream, column, &e);
    // Not an XML column of this query: the code goes back directly, without copying the
    // connection's error to the stream, as there is none for this case.
    if (rc == DB_XML_COLUMN_NOT_FOUND)
        return rc;
    unsigned char* fetched = nullptr;
    LONG fetched_length = 0;
    if (rc == 0)
        rc = db_xml_read_document(conn, e, doc_id, &fetched, &fetched_length);
    // A row whose document is gone reads as NULL.
    if (rc == DB_CLI_NO_ROWS) {
        out->xml_id = 0;
        return 0;
    }
    return dxsHandOut(stream, out, rc, fetched, fetched_length);
}

// The counterpart of db_extract_xml_column for a query that already brought the stored document
// along with the row. It does not read the document again; db_xml_fetched_form builds the fetched
// form from the given bytes, and the hand-out is the same.
int db_extract_xml_document(_DB_StreamRecord* stream, int column, int32_t doc_id,
                            const void* stored, int64_t bytes, void* value) {
    if (stream == nullptr || stream->conn == nullptr || value == nullptr)
        return -65;
    auto* out = static_cast<ZE_XMLDOC*>(value);
    out->length = 0;
    out->xml_id = doc_id > 0 ? doc_id : 0;
    if (doc_id <= 0)
        return 0;
    // A row whose document is gone reads as NULL.
    if (bytes <= 0 || stored == nullptr) {
        out->xml_id = 0;
        return 0;
    }
    const DB_XmlCacheEntry* e = nullptr;
    int rc = dxsQueryColumnEntry(stream, column, &e);
    if (rc == DB_XML_COLUMN_NOT_FOUND)
        return rc;
    unsigned char* fetched = nullptr;
    LONG fetched_length = 0;
    if (rc == 0)
        rc = db_xml_fetched_form(stream->conn, e, stored, bytes, &fetched, &fetched_length);
    return dxsHandOut(stream, out, rc, fetched, fetched_length);
}

// ---- Update streams -------------------------------------------------------------

int db_xml_update_init(_DB_StreamRecord* stream, const ZE_REGINFO* registration) {
    DB_XmlStreamHandle* h =
        stream != nullptr && stream->xml.release == dxsRelease ? dxsHandle(stream) : nullptr;
    if (h == nullptr || registration == nullptr)
        return -65;
    // Needed later to draw new document ids for rows that have none yet.
    h->registration_id = registration->id;
    // Without the flag the name stays empty, dxsReadRows then collects no row ids, and a row
    // without a document cannot be given one (kDxsNoRowId).
    h->rowid_column = (registration->flags & 1) != 0 ? registration->rowid_column : u"";
    return 0;
}

// Tells whether the value at position is an XML column of an insert or update stream; with a query
// handle or none the answer is 0.
int db_xml_stream_column(_DB_StreamRecord* stream, int position) {
    const DB_XmlStreamHandle* h =
        stream != nullptr && stream->xml.release == dxsRelease ? dxsHandle(stream) : nullptr;
    if (h == nullptr)
        return 0;
    for (int p : h->positions)
        if (p == position)
            return 1;
    return 0;
}

namespace {

// The rows an update names: their row ids (when the table has a row-id
// column) and, per XML column of the stream, their document ids (0 for
// NULL).
struct DxsRows {
    // Empty when the table has no row-id column; otherwise entry r belongs to the same row as
    // doc_ids[k][r], with -1 for a NULL row id.
    std::vector<int32_t> row_ids;
    std::vector<std::vector<int32_t>> doc_ids; // per XML column
};

// The key column wins over the where text when both are given; with neither, the statement reads
// the whole table. The where text is put into the SQL as it stands, in brackets.
int dxsReadRows(_DB_StreamRecord* s, const DB_XmlStreamHandle* h, const WCHAR* where,
                const WCHAR* key_column, const int32_t* key, DxsRows* out) {
    _DB_ConnectionRecord* conn = s->conn;
    WCHAR table[DB_NAME_OUT_UNITS];
    DB_table_make_name(nullptr, h->owner, h->table, table);
    // With row-id column ID and XML columns DOC and NOTE the text begins "SELECT ID, DOC, NOTE";
    // without a row-id column the document ids come first.
    const bool ids = !h->rowid_column.empty();
    std::u16string sql = u"SELECT ";
    if (ids)
        sql += h->rowid_column + u", ";
    for (size_t k = 0; k < h->names.size(); ++k)
        sql += (k > 0 ? u", " : u"") + h->names[k];
    sql += std::u16string(u" FROM ") + table;
    if (key_column != nullptr)
        sql += std::u16string(u" WHERE ") + key_column + u" = ?";
    else if (where != nullptr)
        sql += std::u16string(u" WHERE (") + where + u")";
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    // Frees the statement on each way out of the function.
    struct Free {
        DB_CLI_DEF* d;
        ~Free() { db_cli_free(d); }
    } freed{&def};
    const size_t n = h->names.size() + (ids ? 1 : 0);
    // Both vectors have their final size before the elements are bound by address; growing them
    // afterwards would leave the statement writing to freed memory.
    std::vector<int32_t> values(n, 0);
    std::vector<SQLLEN> inds(n, 0);
    int32_t key_value = key != nullptr ? *key : 0;
    SQLLEN key_ind = 0;
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    if (rc == 0 && key_column != nullptr)
        rc = db_cli_bind_by_pos(&def, SQL_C_LONG, SQL_INTEGER, 0, &key_value, 0, &key_ind);
    for (size_t i = 0; rc == 0 && i < n; ++i) {
        db_cli_set_define_pos(&def, int(i + 1));
        rc = db_cli_define_by_pos(&def, SQL_C_LONG, &values[i], sizeof(int32_t), &inds[i]);
    }
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    // Sized before the first fetch, so that the caller can index it by column even when no row
    // matched.
    out->doc_ids.assign(h->names.size(), {});
    while (rc == 0 && (rc = db_cli_fetch(&def)) == 0) {
        size_t at = 0;
        // The row id, if read, is the first value. at then stands on 1, or stays on 0 without row
        // ids, and walks over the document ids.
        if (ids)
            out->row_ids.push_back(inds[at++] == SQL_NULL_DATA ? -1 : values[0]);
        for (size_t k = 0; k < h->names.size(); ++k, ++at)
            out->doc_ids[k].push_back(inds[at] == SQL_NULL_DATA ? 0 : values[at]);
    }
    if (rc == DB_CLI_END_OF_ROWS || rc == DB_CLI_NO_ROWS)
        return 0;
    // The diagnostic goes to the connection and the stream, and the caller gets the one code
    // DB_CLI_ERR_DBMS whatever the call layer returned.
    db_cli_set_xerr(conn, &def);
    db_cli_set_stream_err(&def, s);
    return DB_CLI_ERR_DBMS;
}

// A row's XML column given a document id: 0 or the failure (on the stream).
int dxsSetId(_DB_StreamRecord* s, const DB_XmlStreamHandle* h, const std::u16string& column,
             int32_t doc_id, int32_t row_id) {
    WCHAR table[DB_NAME_OUT_UNITS];
    DB_table_make_name(nullptr, h->owner, h->table, table);
    // Works only with a row-id column. The caller makes sure of it by refusing rows without a row
    // id before it gets here.
    const std::u16string sql = std::u16string(u"UPDATE ") + table + u" SET " + column +
                               u" = ? WHERE " + h->rowid_column + u" = ?";
    DB_CLI_DEF def;
    db_cli_init(s->conn, &def);
    int32_t id = doc_id, row = row_id;
    SQLLEN ind[2] = {0, 0};
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_LONG, SQL_INTEGER, 0, &id, 0, &ind[0]);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_LONG, SQL_INTEGER, 0, &row, 0, &ind[1]);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    // A code of 1 and an update that touched no row both count as success and are turned into 0.
    if (rc != 0 && rc != 1 && rc != DB_CLI_NO_ROWS) {
        db_cli_set_xerr(s->conn, &def);
        db_cli_set_stream_err(&def, s);
        rc = DB_CLI_ERR_DBMS;
    } else {
        rc = 0;
    }
    db_cli_free(&def);
    return rc;
}

} // namespace

// Runs the caller's update between reading the rows' document ids and changing the documents. The
// same document goes to each row the update names, and an XML column given as NULL loses its
// documents. Failures found before the callback leave the data as it was.
int db_execute_update_xml(_DB_StreamRecord* stream, const int16_t* indicators, void** values,
                          const WCHAR* where, const WCHAR* key_column, const int32_t* key,
                          int (*update)(void* context), void* context) {
    if (stream == nullptr || stream->conn == nullptr || indicators == nullptr ||
        values == nullptr || update == nullptr)
        return -65;
    DB_XmlStreamHandle* h = stream->xml.release == dxsRelease ? dxsHandle(stream) : nullptr;
    if (h == nullptr || h->positions.empty())
        return update(context);
    _DB_ConnectionRecord* conn = stream->conn;
    // A document that is not well formed changes nothing.
    for (size_t k = 0; k < h->positions.size(); ++k) {
        const int i = h->positions[k];
        if (indicators[i] == 1 || values[i] == nullptr)
            continue;
        const auto* doc = static_cast<const ZE_XMLDOC*>(values[i]);
        if (doc->length < 0 || (doc->length > 0 && doc->data == nullptr))
            return -65;
        DB_XmlTagValues parsed{0, nullptr};
        // The parse is a check only and its tag values are thrown away. Codes other than
        // DB_XML_PARSE_ERROR are not acted on here; storing or replacing the document returns its
        // own code later.
        const int rc = DB_xml_parse_doc(conn, doc->data, doc->length, nullptr, 0, &parsed, nullptr,
                                        nullptr, nullptr, nullptr);
        DB_xml_free_tag_values(parsed.first, parsed.count);
        if (rc == DB_XML_PARSE_ERROR) {
            db_copy_dberrno_to_stream(conn, stream);
            return rc;
        }
    }
    DxsRows rows;
    // The ids must be read first. An update such as SET STATUS = 2 WHERE STATUS = 1 would no
    // longer find its rows afterwards, and the ids in columns it sets to NULL would be lost.
    int rc = dxsReadRows(stream, h, where, key_column, key, &rows);
    if (rc != 0)
        return rc;
    // The row's other columns (and the NULLs of its XML columns) first.
    rc = update(context);
    if (rc != 0)
        return rc;
    for (size_t k = 0; k < h->positions.size() && rc == 0; ++k) {
        const int i = h->positions[k];
        const DB_XmlCacheEntry* e = nullptr;
        rc = db_xml_cache_get(conn, h->database, h->owner, h->table, h->names[k].c_str(), &e);
        if (rc != 0)
            break;
        const std::vector<int32_t>& old = rows.doc_ids[k];
        if (indicators[i] == 1 || values[i] == nullptr) {
            // A NULL takes the rows' documents away.
            std::vector<LONG> gone;
            // Rows that had no document carry 0 and give nothing to delete.
            for (int32_t id : old)
                if (id > 0)
                    gone.push_back(id);
            if (!gone.empty())
                rc = db_xml_delete_documents(conn, e, gone.data(), int(gone.size()));
            continue;
        }
        const auto* doc = static_cast<const ZE_XMLDOC*>(values[i]);
        // With old ids {12, 0}, document 12 is replaced where it is, while the second row gets a
        // new id, say 40, under which the document is stored before the row's column is set to 40.
        for (size_t r = 0; r < old.size() && rc == 0; ++r) {
            if (old[r] > 0) {
                // In place: the row keeps its document id.
                rc = db_xml_replace_document(conn, e, old[r], doc->data, doc->length);
            } else {
                // A row without a document gets one under a new id.
                if (rows.row_ids.empty() || rows.row_ids[r] < 0) {
                    // No statement failed here, so the code is put into the connection's error by
                    // hand for the copy to the stream at the end.
                    rc = kDxsNoRowId;
                    conn->xerr.zel_error = rc;
                    break;
                }
                const int id =
                    db_table_get_xml_id_range(conn, h->registration_id, h->names[k].c_str(), 1);
                // An id of 0 is a failure too and becomes -1, since an rc of 0 would pass for
                // success.
                if (id <= 0) {
                    rc = id < 0 ? id : -1;
                    break;
                }
                // The server's id range may have read the cache again.
                rc = db_xml_cache_get(conn, h->database, h->owner, h->table, h->names[k].c_str(),
                                      &e);
                if (rc == 0)
                    rc = db_xml_store_document(conn, e, id, doc->data, doc->length);
                // The document is stored in the conflict case as well, so the row must be given
                // its id all the same. rc keeps the conflict for the report below.
                if (rc == 0 || rc == DB_XML_TAG_CONFLICT) {
                    const int set = dxsSetId(stream, h, h->names[k], id, rows.row_ids[r]);
                    if (set != 0) {
                        // dxsSetId has already put its error on the stream, so this path returns
                        // without the copy from the connection made for other failures.
                        DB_trans_user_rollback(conn);
                        return set;
                    }
                }
            }
            // A tag conflict is no failure: the document is stored and marked.
            if (rc == DB_XML_TAG_CONFLICT) {
                if (stream->xerr.zel_error == 0 && stream->xerr.err_msg1[0] == 0)
                    db_copy_dberrno_to_stream(conn, stream);
                // Cleared so that the loops go on with the next row and column and the call ends
                // with 0.
                rc = 0;
            }
        }
    }
    if (rc != 0) {
        // Copied first, because the rollback could replace the connection's error.
        db_copy_dberrno_to_stream(conn, stream);
        DB_trans_user_rollback(conn);
        ZES_print_zelerr(conn->error_log, 0, "db_execute_update_xml  Error (%d)\n", rc);
        return rc;
    }
    return 0;
}
