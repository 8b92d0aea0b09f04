// The documents of XML columns when versioning removes rows: in a
// multiversion table one document id may be referred to by the base table
// and by adds rows of several states, so a document goes only when no row
// refers to it any more. Before a versioning operation removes rows, the
// ids of their documents are saved in log files (one per XML column); after
// it, the logged documents that no row refers to are deleted. Grants on a
// table carry over to its document and index tables.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dbinsert.h"
#include "dblog_io.h"
#include "dbname.h"
#include "dbstream.h"
#include "dbtable_io.h"
#include "dbxml_int.h"
#include "zelalloc.h"
#include "zeldata.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelrow.h"

using namespace dbxml;

namespace {

enum {
    kSelect = 2,
    kUpdate = 4,
    kInsert = 8,
    kDelete = 16,
    kLogTable = 0x02,
    kLogDeleteMode = 0x08,
    kXmlStateLogStandalone = 0x10,
    kNoRows = 1403
};

std::u16string stateText(int64_t state) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(state));
    return W(buf);
}

// The log's ids are kept under its data id in a shared data table.
bool boundLog(const _ZE_LogFile& log) {
    return !((log.flags & kXmlStateLogStandalone) && log.logfile_pool_id < 1);
}

std::u16string logData(_DB_ConnectionRecord* conn, const _ZE_LogFile& log) {
    WCHAR name[DB_TABLE_UNITS * 2 + 2] = {0};
    db_make_logfile_data_table_name(conn, &log, conn->logfile_owner, name);
    return name;
}

// Adds one column's ids to an open log (the kinds of the four entries).
struct IdSource {
    enum Kind { kBySql, kByState, kByRowLog, kByQuery } kind;
    const WCHAR* table;         // T (the adds table for kByQuery)
    const WCHAR* where;         // kBySql
    const WCHAR* states;        // kByState; the deleted states for kByQuery
    const WCHAR* added;         // kByQuery: the added states
    const WCHAR* deletes;       // kByQuery: the deletes table
    const _ZE_LogFile* row_log; // kByRowLog
    int64_t state;              // kByRowLog
};

int addIds(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const IdSource& src,
           const std::u16string& column, LONG handle, const _ZE_LogFile& log) {
    switch (src.kind) {
    case IdSource::kBySql: {
        // A row without a document has no id to log.
        const std::u16string w = sqlf("(%U) AND %U IS NOT NULL", src.where, column.c_str());
        return db_log_add_user_ids_by_query(conn, handle, column.c_str(), nullptr, src.table,
                                            w.c_str());
    }
    case IdSource::kByState: {
        const std::u16string w =
            sqlf("%U IN (%U) AND %U IS NOT NULL", u"ZEL_STATE_ID", src.states, column.c_str());
        return db_log_add_user_ids_by_query(conn, handle, column.c_str(), nullptr, src.table,
                                            w.c_str());
    }
    case IdSource::kByRowLog: {
        std::u16string w =
            sqlf("%U = %U AND %U IS NOT NULL AND %U IN (SELECT zel_row_id FROM   %U ",
                 u"ZEL_STATE_ID", stateText(src.state).c_str(), column.c_str(), reg->rowid_column,
                 logData(conn, *src.row_log).c_str());
        if (boundLog(*src.row_log))
            w += sqlf("%U WHERE  logfile_data_id = %d", u"", int(src.row_log->logfile_data_id));
        w += u") ";
        return db_log_add_user_ids_by_query(conn, handle, column.c_str(), nullptr, src.table,
                                            w.c_str());
    }
    case IdSource::kByQuery: {
        const std::u16string business = tableName(conn, reg);
        const bool bound = boundLog(log);
        std::u16string q = bound ? sqlf("SELECT %d,b.%U ", int(log.logfile_data_id), column.c_str())
                                 : sqlf("SELECT b.%U ", column.c_str());
        q += sqlf("%U FROM   %U b WHERE  b.%U IN (SELECT DISTINCT %U FROM   %U WHERE  %U IN (%U)) "
                  "AND b.%U IS NOT NULL UNION ",
                  u"", business.c_str(), reg->rowid_column, u"ZEL_DELETES_ROW_ID", src.deletes,
                  u"DELETED_AT", src.states, column.c_str());
        q += bound ? sqlf("%U SELECT %d,a.%U ", u"", int(log.logfile_data_id), column.c_str())
                   : sqlf("%U SELECT a.%U ", u"", column.c_str());
        q += sqlf("%U FROM   %U a WHERE  %U IN (%U) AND %U IS NOT NULL", u"", src.table,
                  u"ZEL_STATE_ID", src.added, column.c_str());
        return db_log_add_ids_by_complete_query(conn, handle, q.c_str());
    }
    }
    return ZE_INVALID_PARAM_VALUE;
}

// The common part of the four entries.
int createLogs(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const IdSource& src, LONG* count,
               DB_XmlLoggedColumn** columns, _ZE_LogFile** logs) {
    if (conn == nullptr || reg == nullptr || count == nullptr || columns == nullptr ||
        logs == nullptr || src.table == nullptr)
        return ZE_INVALID_POINTER;
    *count = 0;
    *columns = nullptr;
    *logs = nullptr;
    try {
        int rc = 0;
        const std::vector<const DB_XmlColumnEntry*> entries =
            tableColumns(conn, reg->owner, reg->table, &rc);
        if (rc != 0)
            return rc;
        if (entries.empty())
            return 0;
        const size_t n = entries.size();
        auto* cols = static_cast<DB_XmlLoggedColumn*>(ZES_calloc(n, sizeof(DB_XmlLoggedColumn)));
        auto* made = static_cast<_ZE_LogFile*>(ZES_calloc(n, sizeof(_ZE_LogFile)));
        if (cols == nullptr || made == nullptr) {
            ZES_free(cols);
            ZES_free(made);
            return DB_ERR_NO_MEMORY;
        }
        for (size_t k = 0; k < n; ++k) {
            cols[k].column_id = entries[k]->column_id;
            copyText(cols[k].column, 33, entries[k]->column);
        }
        auto undo = [&](size_t upto) {
            KeptError kept(conn);
            for (size_t j = 0; j < upto; ++j)
                DB_log_delete(conn, made[j].logfile_name);
            ZES_free(cols);
            ZES_free(made);
        };
        for (size_t k = 0; k < n; ++k) {
            _ZE_LogFile& log = made[k];
            ZES_loginfo_initialize(&log);
            rc = DB_log_make_name(conn, log.logfile_name);
            LONG handle = 0;
            if (rc == 0) {
                copyText(log.table_name, ZE_LOGFILE_NAME_UNITS, src.table);
                log.registration_id = reg->id;
                log.registration = *reg;
                log.flags = kLogTable | kLogDeleteMode;
                rc = DB_log_open(conn, &log, 1, &handle);
            }
            if (rc != 0) {
                undo(k);
                return rc;
            }
            rc = addIds(conn, reg, src, W(cols[k].column), handle, log);
            const int closed = DB_log_close(conn, handle);
            if (rc == 0)
                rc = closed;
            if (rc != 0) {
                undo(k + 1);
                return rc;
            }
        }
        *count = static_cast<LONG>(n);
        *columns = cols;
        *logs = made;
        return 0;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

} // namespace

int db_xml_create_deleted_logfiles(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                   const WCHAR* table, const _ZE_LogFile* row_log, int64_t state,
                                   LONG* count, DB_XmlLoggedColumn** columns, _ZE_LogFile** logs) {
    if (row_log == nullptr)
        return ZE_INVALID_POINTER;
    IdSource src{IdSource::kByRowLog, table, nullptr, nullptr, nullptr, nullptr, row_log, state};
    return createLogs(conn, registration, src, count, columns, logs);
}

int db_xml_create_deleted_logfiles_by_state(_DB_ConnectionRecord* conn,
                                            const ZE_REGINFO* registration, const WCHAR* table,
                                            const WCHAR* states, LONG* count,
                                            DB_XmlLoggedColumn** columns, _ZE_LogFile** logs) {
    if (states == nullptr)
        return ZE_INVALID_POINTER;
    IdSource src{IdSource::kByState, table, nullptr, states, nullptr, nullptr, nullptr, 0};
    return createLogs(conn, registration, src, count, columns, logs);
}

int db_xml_create_deleted_logfiles_by_query(_DB_ConnectionRecord* conn,
                                            const ZE_REGINFO* registration, const WCHAR* adds,
                                            const WCHAR* deletes, const WCHAR* deleted_states,
                                            const WCHAR* added_states, LONG* count,
                                            DB_XmlLoggedColumn** columns, _ZE_LogFile** logs) {
    if (deletes == nullptr || deleted_states == nullptr || added_states == nullptr)
        return ZE_INVALID_POINTER;
    IdSource src{IdSource::kByQuery, adds,    nullptr, deleted_states,
                 added_states,       deletes, nullptr, 0};
    return createLogs(conn, registration, src, count, columns, logs);
}

int db_xml_create_deleted_logfiles_by_sql(_DB_ConnectionRecord* conn,
                                          const ZE_REGINFO* registration, const WCHAR* table,
                                          const WCHAR* where, LONG* count,
                                          DB_XmlLoggedColumn** columns, _ZE_LogFile** logs) {
    if (where == nullptr)
        return ZE_INVALID_POINTER;
    IdSource src{IdSource::kBySql, table, where, nullptr, nullptr, nullptr, nullptr, 0};
    return createLogs(conn, registration, src, count, columns, logs);
}

int db_xml_delete_orphan_docs_by_log(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                     LONG count, const DB_XmlLoggedColumn* columns,
                                     const _ZE_LogFile* logs, int commit) {
    if (conn == nullptr || registration == nullptr ||
        (count > 0 && (columns == nullptr || logs == nullptr)))
        return ZE_INVALID_POINTER;
    try {
        const std::u16string business = tableName(conn, registration);
        const std::u16string adds = addsName(registration);
        for (LONG k = 0; k < count; ++k) {
            const std::u16string doc = docTable(columns[k].column_id, W(registration->owner));
            const WCHAR* c = columns[k].column;
            std::u16string sql = sqlf("DELETE FROM %U WHERE %U IN (SELECT zel_row_id FROM %U ",
                                      doc.c_str(), u"ZEL_XML_ID", logData(conn, logs[k]).c_str());
            if (boundLog(logs[k]))
                sql += sqlf("%U WHERE logfile_data_id = %d", u"", int(logs[k].logfile_data_id));
            sql +=
                sqlf("%U) AND NOT EXISTS (SELECT %U FROM %U WHERE %U.%U = %U.%U) AND  NOT EXISTS "
                     "(SELECT %U FROM %U WHERE %U.%U = %U.%U)",
                     u"", c, business.c_str(), business.c_str(), c, doc.c_str(), u"ZEL_XML_ID", c,
                     adds.c_str(), adds.c_str(), c, doc.c_str(), u"ZEL_XML_ID");
            const int number = run(conn, sql);
            if (number != 0) {
                ZES_print_zelerr(conn->error_log, 0,
                                 "db_xml_delete_orphan_docs_by_log Execute  error (%d).\nError "
                                 "when deleting orphan xml docs from the %U table.\n",
                                 number, doc.c_str());
                return dbmsFailure(conn, number);
            }
        }
        if (commit && count > 0)
            db_transaction_commit(conn);
        return 0;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

void db_xml_delete_logfiles(_DB_ConnectionRecord* conn, DB_XmlLogFiles* files,
                            const char* failure_text) {
    if (conn == nullptr || files == nullptr)
        return;
    KeptError kept(conn);
    for (LONG k = 0; k < files->count; ++k)
        if (DB_log_delete(conn, files->logs[k].logfile_name) != 0 && failure_text != nullptr) {
            char name[ZE_LOGFILE_NAME_UNITS * 3 + 1] = {0};
            int n = 0;
            ZES_wstrtoUTF8(name, sizeof name, files->logs[k].logfile_name,
                           static_cast<int>(ZES_wstrlen(files->logs[k].logfile_name)), &n);
            ZES_print_zelerr(conn->error_log, 1, failure_text, name);
        }
    ZES_free(files->columns);
    ZES_free(files->logs);
    files->count = 0;
    files->columns = nullptr;
    files->logs = nullptr;
}

int DB_XmlDeletedLogs::finish(const ZE_REGINFO* registration, int rc, int commit) {
    if (rc == 0 && files.count > 0)
        rc = db_xml_delete_orphan_docs_by_log(conn, registration, files.count, files.columns,
                                              files.logs, commit);
    db_xml_delete_logfiles(conn, &files, failure_text);
    return rc;
}

// ---- Documents of rows a state delete removes ----------------------------------------------

int db_is_xml_multiply_used(_DB_StreamRecord* stream, const WCHAR* base, const WCHAR* adds,
                            const WCHAR* row_id_column, const WCHAR* xml_column, int32_t doc_id,
                            int prepare, DB_XmlUseQuery* slot, int* flag) {
    if (stream == nullptr || stream->conn == nullptr || base == nullptr || adds == nullptr ||
        row_id_column == nullptr || xml_column == nullptr || slot == nullptr || flag == nullptr)
        return ZE_INVALID_POINTER;
    *flag = 0;
    _DB_ConnectionRecord* conn = stream->conn;
    try {
        if (prepare || !slot->prepared) {
            db_xml_use_query_free(slot);
            db_sda_init(conn, &slot->sda);
            slot->sda.nbnd_cols = 2;
            slot->sda.ndfn_cols = 2;
            const std::u16string sql = sqlf(
                "SELECT %U,0 as ZEL_STATE_ID FROM %U WHERE %U = :base_xml_id UNION ALL        "
                "SELECT %U,%U FROM %U WHERE %U = :adds_xml_id",
                row_id_column, base, xml_column, row_id_column, u"ZEL_STATE_ID", adds, xml_column);
            if (db_sda_prepare_stmt(&slot->sda, sql.c_str()) != 0) {
                const DB_OCI_ERROR err = db_sda_oci_error(&slot->sda);
                ZES_print_zelerr(conn->error_log, 0,
                                 "db_is_xml_multiply_used() parse error (%d).\n",
                                 static_cast<int>(err.code));
                dberr(conn, err);
                db_xml_use_query_free(slot);
                return DB_ERR_DBMS;
            }
            slot->prepared = 1;
        }
        slot->doc_id = doc_id;
        db_sda_reset_bind_by_name_index(&slot->sda);
        if (db_sda_bind_by_name(&slot->sda, ":base_xml_id", &slot->doc_id, 4, oradrv::ext::INT,
                                nullptr, nullptr) != 0 ||
            db_sda_bind_by_name(&slot->sda, ":adds_xml_id", &slot->doc_id, 4, oradrv::ext::INT,
                                nullptr, nullptr) != 0 ||
            db_sda_define_by_pos(&slot->sda, 1, &slot->row_id, 4, oradrv::ext::INT, nullptr,
                                 nullptr, nullptr) != 0 ||
            db_sda_define_by_pos(&slot->sda, 2, &slot->state_id, 8, oradrv::ext::FLT, nullptr,
                                 nullptr, nullptr) != 0) {
            dberr(conn, db_sda_oci_error(&slot->sda));
            db_xml_use_query_free(slot);
            return DB_ERR_DBMS;
        }
        int rc = db_sda_execute_and_fetch(&slot->sda, 1);
        int rows = 0;
        if (rc == 0) {
            rows = 1;
            rc = db_sda_fetch(&slot->sda, 1);
            if (rc == 0)
                rows = 2;
        }
        if (rc != 0 && rc != kNoRows) {
            dberr(conn, db_sda_oci_error(&slot->sda));
            return DB_ERR_DBMS;
        }
        *flag = rows >= 2 ? 1 : 0;
        return 0;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

void db_xml_use_query_free(DB_XmlUseQuery* slot) {
    if (slot == nullptr)
        return;
    if (slot->sda.tag[0] != 0)
        db_sda_free(&slot->sda);
    std::memset(&slot->sda, 0, sizeof slot->sda);
    slot->prepared = 0;
}

int db_xml_state_delete_init(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                             DB_XmlStateDelete* context) {
    if (stream == nullptr || stream->conn == nullptr || registration == nullptr ||
        context == nullptr)
        return ZE_INVALID_POINTER;
    std::memset(context, 0, sizeof *context);
    try {
        int rc = 0;
        const std::vector<const DB_XmlColumnEntry*> entries =
            tableColumns(stream->conn, registration->owner, registration->table, &rc);
        if (rc != 0 || entries.empty())
            return rc;
        context->columns = static_cast<DB_XmlStateDeleteColumn*>(
            ZES_calloc(entries.size(), sizeof(DB_XmlStateDeleteColumn)));
        if (context->columns == nullptr)
            return DB_ERR_NO_MEMORY;
        context->count = static_cast<int32_t>(entries.size());
        for (size_t k = 0; k < entries.size(); ++k) {
            context->columns[k].column_id = entries[k]->column_id;
            copyText(context->columns[k].column, 33, entries[k]->column);
        }
        copyText(context->base, DB_NAME_OUT_UNITS, tableName(stream->conn, registration));
        copyText(context->adds, DB_NAME_OUT_UNITS, addsName(registration));
        copyText(context->row_id_column, 33, registration->rowid_column);
        copyText(context->owner, 33, registration->owner);
        return 0;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

void db_xml_state_delete_free(DB_XmlStateDelete* context) {
    if (context == nullptr)
        return;
    for (int32_t k = 0; k < context->count; ++k) {
        DB_XmlStateDeleteColumn& c = context->columns[k];
        db_xml_use_query_free(&c.use);
        if (c.del.tag[0] != 0)
            db_sda_free(&c.del);
    }
    ZES_free(context->columns);
    std::memset(context, 0, sizeof *context);
}

int db_state_delete_xml(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                        DB_XmlStateDelete* context, int row) {
    if (stream == nullptr || registration == nullptr || context == nullptr || row < 0 ||
        row >= DB_XML_STATE_DELETE_BATCH)
        return ZE_INVALID_POINTER;
    for (int32_t k = 0; k < context->count; ++k) {
        DB_XmlStateDeleteColumn& c = context->columns[k];
        if (c.inds[row] == -1 || c.doc_ids[row] <= 0)
            continue;
        int shared = 0;
        const int rc = db_is_xml_multiply_used(stream, context->base, context->adds,
                                               context->row_id_column, c.column, c.doc_ids[row],
                                               c.use.prepared ? 0 : 1, &c.use, &shared);
        if (rc != 0)
            return rc;
        if (shared == 0 && c.pending_count < DB_XML_STATE_DELETE_BATCH)
            c.pending[c.pending_count++] = c.doc_ids[row];
    }
    return 0;
}

int db_state_delete_xmldocs(_DB_StreamRecord* stream, DB_XmlStateDelete* context) {
    if (stream == nullptr || stream->conn == nullptr || context == nullptr)
        return ZE_INVALID_POINTER;
    const int n = context->rows;
    if (n < 1 || n > DB_XML_STATE_DELETE_BATCH)
        return ZE_INVALID_PARAM_VALUE;
    _DB_ConnectionRecord* conn = stream->conn;
    auto freeDeletes = [&] {
        for (int32_t j = 0; j < context->count; ++j)
            if (context->columns[j].del.tag[0] != 0) {
                db_sda_free(&context->columns[j].del);
                std::memset(&context->columns[j].del, 0, sizeof context->columns[j].del);
                context->columns[j].del_prepared_for = 0;
            }
    };
    try {
        for (int32_t k = 0; k < context->count; ++k) {
            DB_XmlStateDeleteColumn& c = context->columns[k];
            if (c.del_prepared_for != n) {
                if (c.del.tag[0] != 0)
                    db_sda_free(&c.del);
                std::memset(&c.del, 0, sizeof c.del);
                db_sda_init(conn, &c.del);
                c.del.nbnd_cols = n;
                std::u16string sql =
                    sqlf("DELETE FROM %U WHERE %U IN (",
                         docTable(c.column_id, W(context->owner)).c_str(), u"ZEL_XML_ID");
                for (int j = 1; j <= n; ++j)
                    sql += sqlf("%U :%d,", u"", j);
                sql.back() = u')';
                if (db_sda_prepare_stmt(&c.del, sql.c_str()) != 0) {
                    dberr(conn, db_sda_oci_error(&c.del));
                    freeDeletes();
                    return DB_ERR_DBMS;
                }
                c.del_prepared_for = n;
            }
            db_sda_reset_bind_by_name_index(&c.del);
            for (int j = 0; j < n; ++j) {
                c.del_ids[j] = j < c.pending_count ? c.pending[j] : 0;
                c.del_inds[j] = j < c.pending_count ? 0 : -1;
                char name[16];
                std::snprintf(name, sizeof name, ":%d", j + 1);
                if (db_sda_bind_by_name(&c.del, name, &c.del_ids[j], 4, oradrv::ext::INT,
                                        &c.del_inds[j], nullptr) != 0) {
                    dberr(conn, db_sda_oci_error(&c.del));
                    freeDeletes();
                    return DB_ERR_DBMS;
                }
            }
            if (db_sda_execute_stmt(&c.del, 1, DB_EXEC_DEFAULT) != 0) {
                const DB_OCI_ERROR err = db_sda_oci_error(&c.del);
                ZES_print_zelerr(conn->error_log, 0,
                                 "db_state_delete_xmldocs: Oracle Execute error %d.\n\n",
                                 static_cast<int>(err.code));
                dberr(conn, err);
                freeDeletes();
                return DB_ERR_DBMS;
            }
            c.pending_count = 0;
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

// ---- Row updates of multiversioned tables -------------------------------------------------

void db_xml_state_update_free(DB_XmlStateUpdate* context) {
    if (context == nullptr)
        return;
    for (int32_t k = 0; context->use != nullptr && k < context->count; ++k)
        db_xml_use_query_free(&context->use[k]);
    ZES_free(context->pending_ids);
    ZES_free(context->values);
    ZES_free(context->use);
    std::memset(context, 0, sizeof *context);
}

int db_xml_update_state(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                        const int16_t* indicators, void** values, const int32_t* previous_ids,
                        DB_XmlStateUpdate* context, int* in_place) {
    if (stream == nullptr || stream->conn == nullptr || stream->edit == nullptr ||
        registration == nullptr || indicators == nullptr || values == nullptr ||
        previous_ids == nullptr || context == nullptr || in_place == nullptr)
        return ZE_INVALID_POINTER;
    *in_place = 0;
    _DB_ConnectionRecord* conn = stream->conn;
    DB_EditStream* e = stream->edit;
    try {
        const int32_t n = e->column_count;
        if (context->count != n) {
            db_xml_state_update_free(context);
            context->pending_ids = static_cast<int32_t*>(ZES_calloc(size_t(n), sizeof(int32_t)));
            context->values =
                static_cast<const ZE_XMLDOC**>(ZES_calloc(size_t(n), sizeof(ZE_XMLDOC*)));
            context->use =
                static_cast<DB_XmlUseQuery*>(ZES_calloc(size_t(n), sizeof(DB_XmlUseQuery)));
            if (context->pending_ids == nullptr || context->values == nullptr ||
                context->use == nullptr) {
                db_xml_state_update_free(context);
                return DB_ERR_NO_MEMORY;
            }
            context->count = n;
        }
        const std::u16string base = tableName(conn, registration);
        const std::u16string adds = addsName(registration);
        for (int32_t i = 0; i < n; ++i) {
            context->pending_ids[i] = 0;
            context->values[i] = nullptr;
            if (e->defs[i].zel_type != ZE_XML_TYPE || (indicators[i] != 1 && indicators[i] != 2))
                continue;
            const DB_XmlColumnEntry* column =
                db_xml_cache_find(conn, e->owner, e->table, e->columns[i].name);
            if (column == nullptr)
                return DB_XML_COLUMN_NOT_FOUND;
            auto* doc = indicators[i] == 2 ? static_cast<ZE_XMLDOC*>(values[i]) : nullptr;
            if (indicators[i] == 2 &&
                (doc == nullptr || doc->length < 0 || (doc->length > 0 && doc->data == nullptr)))
                return ZE_INVALID_PARAM_VALUE;
            const int32_t previous = previous_ids[i];
            int shared = 0;
            if (previous > 0) {
                const int rc = db_is_xml_multiply_used(
                    stream, base.c_str(), adds.c_str(), registration->rowid_column, column->column,
                    previous, context->use[i].prepared ? 0 : 1, &context->use[i], &shared);
                if (rc != 0)
                    return rc;
            }
            if (doc == nullptr) {
                // NULL: the previous document goes when nothing else uses it.
                if (previous > 0 && shared == 0)
                    context->pending_ids[i] = previous;
                continue;
            }
            if (previous > 0 && shared == 0) {
                // Changed in place: the new version keeps pointing at it.
                doc->xml_id = previous;
                context->pending_ids[i] = previous;
                context->values[i] = doc;
                continue;
            }
            const int id =
                db_table_get_xml_id_range(conn, column->registration_id, column->column, 1);
            if (id <= 0)
                return id < 0 ? id : DB_ERR_DBMS;
            int rc = db_xml_store_document(conn, column, id, doc->data, doc->length);
            if (rc == DB_XML_TAG_CONFLICT) {
                if (stream->xerr.zel_error == 0)
                    db_copy_dberrno_to_stream(conn, stream);
                rc = 0;
            }
            if (rc != 0) {
                if (stream->xerr.zel_error == 0)
                    db_copy_dberrno_to_stream(conn, stream);
                return rc;
            }
            doc->xml_id = id;
        }
        for (int32_t i = 0; i < n; ++i)
            if (context->pending_ids[i] > 0)
                *in_place = 1;
        return 0;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

int db_xml_finish_update_state(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                               DB_XmlStateUpdate* context) {
    if (stream == nullptr || stream->conn == nullptr || stream->edit == nullptr ||
        registration == nullptr || context == nullptr)
        return ZE_INVALID_POINTER;
    _DB_ConnectionRecord* conn = stream->conn;
    DB_EditStream* e = stream->edit;
    try {
        const std::u16string base = tableName(conn, registration);
        const std::u16string adds = addsName(registration);
        for (int32_t i = 0; i < context->count && i < e->column_count; ++i) {
            const int32_t id = context->pending_ids[i];
            if (id <= 0)
                continue;
            context->pending_ids[i] = 0;
            const DB_XmlColumnEntry* column =
                db_xml_cache_find(conn, e->owner, e->table, e->columns[i].name);
            if (column == nullptr)
                return DB_XML_COLUMN_NOT_FOUND;
            const ZE_XMLDOC* doc = context->values[i];
            context->values[i] = nullptr;
            int rc = doc != nullptr
                         ? db_xml_replace_document(conn, column, id, doc->data, doc->length)
                         : deleteOrphans(conn, docTable(column->column_id, W(column->owner)),
                                         W(column->column), base, adds, "only", id);
            if (rc == DB_XML_TAG_CONFLICT) {
                if (stream->xerr.zel_error == 0)
                    db_copy_dberrno_to_stream(conn, stream);
                rc = 0;
            }
            if (rc != 0) {
                ZES_print_zelerr(conn->error_log, 0,
                                 "db_execute_update_xml set conflict error (%d,%d)\n", rc,
                                 int(stream->xerr.zel_error));
                if (stream->xerr.zel_error == 0)
                    db_copy_dberrno_to_stream(conn, stream);
                return rc;
            }
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

// ---- Privileges -------------------------------------------------------------------------------

namespace {

// The column ids of the registration's XML columns: 0 or -51.
int columnIds(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, std::vector<int32_t>* ids) {
    WCHAR table[DB_NAME_OUT_UNITS];
    db_make_xmlcolumns_table_name(conn, table);
    Stmt st(conn, 0, 1);
    int rc = st.prepare(
        sqlf("SELECT column_id from %U WHERE registration_id = %d\n", table, int(reg->id)));
    if (rc != 0)
        return rc;
    int32_t id = 0;
    if (db_sda_define_by_pos(&st.sda, 1, &id, 4, oradrv::ext::INT, nullptr, nullptr, nullptr) != 0)
        return st.failed();
    rc = db_sda_execute_and_fetch(&st.sda, 1);
    while (rc == 0) {
        ids->push_back(id);
        rc = db_sda_fetch(&st.sda, 1);
    }
    return rc == kNoRows ? 0 : st.failed();
}

} // namespace

int db_xml_grant_access(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration, int privileges,
                        int with_grant, const WCHAR* user) {
    if (conn == nullptr || registration == nullptr || user == nullptr)
        return ZE_INVALID_POINTER;
    try {
        int p = privileges;
        if (p & (kUpdate | kInsert | kDelete))
            p |= kSelect;
        const std::u16string business = tableName(conn, registration);
        int rc = db_table_grant_access(conn, business.c_str(), p, with_grant, user);
        if (rc != 0)
            return rc;
        std::vector<int32_t> ids;
        rc = columnIds(conn, registration, &ids);
        if (rc != 0)
            return rc;
        const int p2 = (privileges & kUpdate) ? (p | kInsert | kDelete) : p;
        for (int32_t n : ids) {
            rc = db_table_grant_access(conn, docTable(n, W(registration->owner)).c_str(), p2,
                                       with_grant, user);
            if (rc != 0)
                return rc;
            // A column without an index has no index table.
            KeptError kept(conn);
            db_table_grant_access(conn, idxTable(n, W(registration->owner)).c_str(), p2, with_grant,
                                  user);
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

int db_xml_revoke_access(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration, int privileges,
                         const WCHAR* user, int held) {
    if (conn == nullptr || registration == nullptr || user == nullptr)
        return ZE_INVALID_POINTER;
    if (privileges == 0)
        return 0;
    try {
        int r2 = privileges;
        const int others = (kUpdate | kInsert | kDelete) & held & ~privileges;
        if ((privileges & kSelect) && others != 0)
            r2 &= ~kSelect;
        if (r2 == 0)
            return -441;
        const std::u16string business = tableName(conn, registration);
        int rc = db_table_revoke_access(conn, business.c_str(), r2, user);
        if (rc != 0)
            return rc;
        if (privileges & kUpdate) {
            if (!(held & kInsert))
                r2 |= kInsert;
            if (!(held & kDelete))
                r2 |= kDelete;
        } else {
            if ((privileges & kInsert) && (held & kUpdate))
                r2 &= ~kInsert;
            if ((privileges & kDelete) && (held & kUpdate))
                r2 &= ~kDelete;
        }
        if (r2 == 0)
            return 0;
        std::vector<int32_t> ids;
        rc = columnIds(conn, registration, &ids);
        if (rc != 0)
            return rc;
        for (int32_t n : ids) {
            rc =
                db_table_revoke_access(conn, docTable(n, W(registration->owner)).c_str(), r2, user);
            if (rc != 0)
                return rc;
            KeptError kept(conn);
            db_table_revoke_access(conn, idxTable(n, W(registration->owner)).c_str(), r2, user);
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}
