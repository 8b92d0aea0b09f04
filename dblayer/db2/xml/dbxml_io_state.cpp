// Documents shared by row versions, and the documents of a state's deleted
// rows set aside and deleted a batch at a time (dbxml_io.h); new document
// ids from the server.
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbcatalog_cache.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbxml_io.h"
#include "dbxml_io_int.h"
#include "zelerrlog.h"
#include "zelwstr.h"

using namespace db2cli;
using namespace db2xml;

// Clearing prepared makes a second call do nothing and lets the next db_is_xml_multiply_used
// prepare the statement again.
void db_xml_use_query_free(DB_XmlUseQuery* query) {
    if (query == nullptr)
        return;
    if (query->prepared)
        db_cli_free(&query->def);
    query->prepared = 0;
}

// Sets *flag to 1 when at least two rows of the table and its adds table together hold the
// document. The statement is prepared on the first call and kept in query, so the table and column
// names count only then; use a separate query object for each XML column.
int db_is_xml_multiply_used(_DB_ConnectionRecord* conn, DB_XmlUseQuery* query, const WCHAR* table,
                            const WCHAR* adds, const WCHAR* row_id_column, const WCHAR* xml_column,
                            int32_t doc_id, int* flag) {
    if (conn == nullptr || query == nullptr || table == nullptr || adds == nullptr ||
        row_id_column == nullptr || xml_column == nullptr || flag == nullptr)
        return -65;
    *flag = 0;
    int rc = 0;
    if (!query->prepared) {
        db_cli_init(conn, &query->def);
        // UNION ALL keeps a result row for each row that holds the document. Row 5 in the table
        // and again in state 12 of the adds table gives (5,0) and (5,12), which makes two holders.
        rc = db_cli_prepare_stmt(
            &query->def,
            sqlf("SELECT %U,0 as ZEL_STATE_ID_W FROM %U WHERE %U = ? UNION ALL        SELECT "
                 "%U,%U FROM %U WHERE %U = ?",
                 row_id_column, table, xml_column, row_id_column, u"ZEL_STATE_ID", adds, xml_column)
                .c_str());
        // Both markers are bound to the same field, so later calls only store a new doc_id before
        // executing. The query object must therefore stay at its address while it is prepared.
        for (int i = 0; i < 2 && rc == 0; ++i)
            rc = db_cli_bind_by_pos(&query->def, SQL_C_SLONG, SQL_INTEGER, 0, &query->doc_id, 0,
                                    &query->doc_ind);
        if (rc == 0)
            rc = db_cli_define_by_pos(&query->def, SQL_C_SLONG, &query->row_id, 0, &query->row_ind);
        if (rc != 0) {
            db_cli_set_xerr(conn, &query->def);
            // prepared is still 0 here, so the next call starts again from a fresh statement.
            db_cli_free(&query->def);
            ZES_print_zelerr(conn->error_log, 0, "db_is_xml_multiply_used() error (%d).\n", rc);
            return rc;
        }
        query->prepared = 1;
    }
    query->doc_id = doc_id;
    query->doc_ind = 0;
    rc = db_cli_execute_stmt(&query->def, 1);
    int rows = 0;
    // Two rows settle the question, so fetching stops there. rc is then 0 with two rows and
    // DB_CLI_END_OF_ROWS with fewer, and both are good outcomes below.
    while (rc == 0 && rows < 2 && (rc = db_cli_fetch(&query->def)) == 0)
        ++rows;
    // Ends the result set but keeps the prepared statement for the next document.
    db_cli_close(&query->def);
    if (rc != 0 && rc != DB_CLI_END_OF_ROWS) {
        db_cli_set_xerr(conn, &query->def);
        ZES_print_zelerr(conn->error_log, 0, "db_is_xml_multiply_used() error (%d).\n", rc);
        return rc;
    }
    *flag = rows >= 2 ? 1 : 0;
    return 0;
}

// Queues the documents of one row; doc_ids runs parallel to pending->columns, and a value of 0 or
// less means no document. Nothing is deleted until a queue is full, so the caller has to finish
// with db_state_delete_xmldocs for the remainder.
int db_state_delete_xml(_DB_ConnectionRecord* conn, DB_XmlStateDeletes* pending,
                        const int32_t* doc_ids) {
    if (conn == nullptr || pending == nullptr || doc_ids == nullptr)
        return -65;
    for (int32_t i = 0; i < pending->count; ++i) {
        DB_XmlPendingColumn& c = pending->columns[i];
        if (doc_ids[i] <= 0)
            continue;
        int shared = 0;
        const int rc =
            db_is_xml_multiply_used(conn, &c.use, pending->table, pending->adds,
                                    pending->row_id_column, c.column, doc_ids[i], &shared);
        if (rc != 0)
            return rc;
        // Another row version still refers to the document, so it has to stay. A single holder
        // does not count as shared, which leaves room for the row being deleted itself.
        if (shared)
            continue;
        // Checked before the id is added, so pending_count stays a valid index. With a batch of 3,
        // the fourth id first sends the three waiting ones and then goes into slot 0. The flush
        // covers the queues of the other columns as well.
        if (c.pending_count >= c.batch) {
            const int flushed = db_state_delete_xmldocs(conn, pending);
            if (flushed != 0)
                return flushed;
        }
        c.pending[c.pending_count++] = doc_ids[i];
    }
    return 0;
}

int db_state_delete_xmldocs(_DB_ConnectionRecord* conn, DB_XmlStateDeletes* pending) {
    if (conn == nullptr || pending == nullptr)
        return -65;
    for (int32_t i = 0; i < pending->count; ++i) {
        DB_XmlPendingColumn& c = pending->columns[i];
        if (c.pending_count == 0)
            continue;
        int rc = 0;
        if (!c.prepared) {
            // Each marker is added with a comma and the last comma becomes the closing bracket: a
            // batch of 3 gives "IN (?,?,?)". This relies on batch being above 0, which
            // db_xml_state_deletes_init checks.
            std::u16string sql = sqlf("DELETE FROM %U WHERE %U IN (",
                                      docTable(conn, c.column_id).c_str(), u"zel_xml_id");
            for (int32_t k = 0; k < c.batch; ++k)
                sql += u"?,";
            sql.back() = u')';
            db_cli_init(conn, &c.del);
            rc = db_cli_prepare_stmt(&c.del, sql.c_str());
            for (int32_t k = 0; k < c.batch && rc == 0; ++k)
                rc = db_cli_bind_by_pos(&c.del, SQL_C_SLONG, SQL_INTEGER, 0, &c.slots[k], 0,
                                        &c.slot_inds[k]);
            if (rc != 0) {
                db_cli_set_xerr(conn, &c.del);
                db_cli_free(&c.del);
                return rc;
            }
            c.prepared = 1;
        }
        // The pending ids, NULL in every slot beyond them.
        for (int32_t k = 0; k < c.batch; ++k) {
            // The statement has a fixed number of markers, so a shorter queue is padded. A NULL in
            // an IN list equals nothing: with ids 7 and 9 and a batch of 3, the list (7,9,NULL)
            // deletes just those two.
            c.slots[k] = k < c.pending_count ? c.pending[k] : 0;
            c.slot_inds[k] = k < c.pending_count ? 0 : SQL_NULL_DATA;
        }
        rc = db_cli_execute_stmt(&c.del, 1);
        db_cli_close(&c.del);
        if (rc != 0 && rc != DB_CLI_NO_ROWS) {
            db_cli_set_xerr(conn, &c.del);
            return rc;
        }
        // Emptied only after the delete went through; on a failure the ids of this column and the
        // later ones stay queued.
        c.pending_count = 0;
    }
    return 0;
}

// Prepares an empty queue of batch ids for each XML column. A table without XML columns succeeds
// with a count of 0, which turns the other calls on pending into loops over nothing. The result is
// released with db_xml_state_deletes_free.
int db_xml_state_deletes_init(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                              int32_t batch, DB_XmlStateDeletes* pending) {
    if (conn == nullptr || registration == nullptr || pending == nullptr || batch <= 0)
        return -65;
    // Zeroing first means that db_xml_state_deletes_free can run on a half-built structure: null
    // pointers and cleared prepared flags tell it what was not made yet.
    std::memset(pending, 0, sizeof *pending);
    int32_t n = 0;
    const DB_XmlCacheEntry** entries = nullptr;
    int rc = db_xml_cache_table(conn, registration, &n, &entries);
    if (rc != 0 || n == 0)
        return rc;
    pending->columns =
        static_cast<DB_XmlPendingColumn*>(std::calloc(size_t(n), sizeof(DB_XmlPendingColumn)));
    if (pending->columns == nullptr) {
        std::free(entries);
        return -12;
    }
    pending->count = n;
    for (int32_t i = 0; i < n; ++i) {
        DB_XmlPendingColumn& c = pending->columns[i];
        c.column_id = entries[i]->column_id;
        ZES_wstrncpy(c.column, entries[i]->column, 32);
        c.batch = batch;
        c.pending = static_cast<int32_t*>(std::calloc(size_t(batch), sizeof(int32_t)));
        c.slots = static_cast<int32_t*>(std::calloc(size_t(batch), sizeof(int32_t)));
        c.slot_inds = static_cast<SQLLEN*>(std::calloc(size_t(batch), sizeof(SQLLEN)));
        // The loop goes on after a failed allocation; the release at the end frees what each
        // column did get.
        if (c.pending == nullptr || c.slots == nullptr || c.slot_inds == nullptr)
            rc = -12;
    }
    std::free(entries);
    ZES_wstrncpy(pending->table, userTable(registration).c_str(), DB_XML_TABLE_UNITS - 1);
    ZES_wstrncpy(pending->adds, addsTable(conn, registration).c_str(), DB_XML_TABLE_UNITS - 1);
    ZES_wstrncpy(pending->row_id_column, registration->rowid_column, 32);
    if (rc != 0)
        db_xml_state_deletes_free(pending);
    return rc;
}

// Ids still queued are dropped without deleting their documents. The delete statement is freed
// before the slot arrays bound to it.
void db_xml_state_deletes_free(DB_XmlStateDeletes* pending) {
    if (pending == nullptr)
        return;
    for (int32_t i = 0; i < pending->count; ++i) {
        DB_XmlPendingColumn& c = pending->columns[i];
        db_xml_use_query_free(&c.use);
        if (c.prepared)
            db_cli_free(&c.del);
        std::free(c.pending);
        std::free(c.slots);
        std::free(c.slot_inds);
    }
    std::free(pending->columns);
    pending->columns = nullptr;
    pending->count = 0;
}

int db_table_get_xml_id_range(_DB_ConnectionRecord* conn, LONG registration_id,
                              const WCHAR* column_name, LONG count) {
    typedef int (*IdRange)(void* ctx, LONG registration_id, const WCHAR* column, LONG count);
    // The server supplies the id generator as an untyped pointer, so the signature above has to
    // match its function exactly. Without a connection or a generator the result is -1.
    if (conn == nullptr || conn->server_link.table_get_xml_id_range == nullptr)
        return -1;
    return reinterpret_cast<IdRange>(conn->server_link.table_get_xml_id_range)(
        conn->server_link.server_ctx, registration_id, column_name, count);
}

// Reads the document ids of one row, doc_ids[i] belonging to column_ids[i], with -1 where the
// column is NULL. The caller releases the arrays with db_xml_ids_free; on a failure they are
// already freed.
int db_xml_fetch_ids(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                     const WCHAR* row_id_column, int32_t row_id, DB_XmlRowIds* ids) {
    if (conn == nullptr || registration == nullptr || row_id_column == nullptr || ids == nullptr)
        return -65;
    std::memset(ids, 0, sizeof *ids);
    int32_t n = 0;
    const DB_XmlCacheEntry** entries = nullptr;
    int rc = db_xml_cache_table(conn, registration, &n, &entries);
    if (rc != 0 || n == 0)
        return rc;
    ids->column_ids = static_cast<int32_t*>(std::calloc(size_t(n), sizeof(int32_t)));
    ids->doc_ids = static_cast<int32_t*>(std::calloc(size_t(n), sizeof(int32_t)));
    auto* inds = static_cast<SQLLEN*>(std::calloc(size_t(n), sizeof(SQLLEN)));
    if (ids->column_ids == nullptr || ids->doc_ids == nullptr || inds == nullptr) {
        std::free(entries);
        std::free(inds);
        db_xml_ids_free(ids);
        return -12;
    }
    ids->count = n;
    // The select list follows the order of the entries, so the result column at index i belongs to
    // ids->doc_ids[i]. Columns DOC and NOTE give "SELECT DOC,NOTE FROM ...".
    std::u16string sql = u"SELECT ";
    for (int32_t i = 0; i < n; ++i) {
        ids->column_ids[i] = entries[i]->column_id;
        ids->doc_ids[i] = -1;
        sql += (i > 0 ? u"," : u"") + std::u16string(entries[i]->column);
    }
    std::free(entries);
    sql += sqlf(" FROM %U WHERE %U = ?", userTable(registration).c_str(), row_id_column);
    Stmt st(conn);
    int32_t id = row_id;
    SQLLEN id_ind = 0;
    rc = st.prepare(sql);
    if (rc == 0)
        rc = st.bindInt(&id, &id_ind);
    for (int32_t i = 0; i < n && rc == 0; ++i)
        rc = st.defineInt(&ids->doc_ids[i], &inds[i]);
    if (rc == 0)
        rc = st.execute();
    if (rc == 0)
        rc = st.fetch();
    // The fetch writes straight into doc_ids; for a NULL only the indicator is meaningful, so the
    // -1 is set again here.
    if (rc == 0)
        for (int32_t i = 0; i < n; ++i)
            if (inds[i] == SQL_NULL_DATA)
                ids->doc_ids[i] = -1;
    std::free(inds);
    // No such row is no failure: every id stays -1.
    if (rc == DB_CLI_END_OF_ROWS) {
        for (int32_t i = 0; i < n; ++i)
            ids->doc_ids[i] = -1;
        return 0;
    }
    if (rc != 0) {
        // The diagnostic is recorded from the statement before it goes out of scope.
        st.failed(rc);
        db_xml_ids_free(ids);
        return rc;
    }
    return 0;
}

void db_xml_ids_free(DB_XmlRowIds* ids) {
    if (ids == nullptr)
        return;
    std::free(ids->column_ids);
    std::free(ids->doc_ids);
    std::memset(ids, 0, sizeof *ids);
}
