// Metadata records on DB2: the keyword-value rows of the instance's
// METADATA table that the engine attaches to tables, locators and the
// instance, written through the engine's procedures zel_insert_metadata,
// zel_update_metadata and zel_delete_metadata, deleted by query in batches
// of ten, and read singly or through the connection's listing.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "dbcli.h"
#include "dbcoltype.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dblocator.h"
#include "dbname.h"
#include "dbproc_call.h"
#include "zel_errors.h"
#include "zeldb_catalog.h"
#include "zeldb_streams.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelsys.h"
#include "zelwstr.h"

using namespace db2cli;
using dbproc::LyProcCall;

namespace {

constexpr int kMdBatch = 10; // ids the delete procedure takes
constexpr int32_t kMdObjectTable = 1;
const char kMdColumns[] = "SELECT record_id, object_name, object_database, object_owner, "
                          "object_type, class_name, property, prop_value, description, "
                          "creation_date";

template <size_t N> void mdCopy(WCHAR (&out)[N], const WCHAR* in, SQLLEN ind) {
    if (ind == SQL_NULL_DATA || in == nullptr) {
        out[0] = 0;
        return;
    }
    ZES_wstrncpy(out, in, N - 1);
    out[N - 1] = 0;
}

// One row of the select list, defined on a statement.
struct MdRow {
    int32_t id = 0, type = 0;
    WCHAR name[161], database[33], owner[33], class_name[33], property[33], value[256],
        description[65];
    SQL_TIMESTAMP_STRUCT created;
    SQLLEN ind[10];

    int define(DB_CLI_DEF* def) {
        int rc = db_cli_define_by_pos(def, SQL_C_SLONG, &id, sizeof id, &ind[0]);
        if (rc == 0)
            rc = db_cli_define_by_pos(def, SQL_C_WCHAR, name, 161, &ind[1]);
        if (rc == 0)
            rc = db_cli_define_by_pos(def, SQL_C_WCHAR, database, 33, &ind[2]);
        if (rc == 0)
            rc = db_cli_define_by_pos(def, SQL_C_WCHAR, owner, 33, &ind[3]);
        if (rc == 0)
            rc = db_cli_define_by_pos(def, SQL_C_SLONG, &type, sizeof type, &ind[4]);
        if (rc == 0)
            rc = db_cli_define_by_pos(def, SQL_C_WCHAR, class_name, 33, &ind[5]);
        if (rc == 0)
            rc = db_cli_define_by_pos(def, SQL_C_WCHAR, property, 33, &ind[6]);
        if (rc == 0)
            rc = db_cli_define_by_pos(def, SQL_C_WCHAR, value, 256, &ind[7]);
        if (rc == 0)
            rc = db_cli_define_by_pos(def, SQL_C_WCHAR, description, 65, &ind[8]);
        if (rc == 0)
            rc = db_cli_define_by_pos(def, SQL_C_TYPE_TIMESTAMP, &created, sizeof created, &ind[9]);
        return rc;
    }
    // Into the record (its tag kept); NULL texts become empty, the creation
    // date seconds since 1970 read as local time.
    void into(ZE_METADATAINFO* r) const {
        r->id = ind[0] == SQL_NULL_DATA ? 0 : id;
        mdCopy(r->object_name, name, ind[1]);
        mdCopy(r->object_database, database, ind[2]);
        mdCopy(r->object_owner, owner, ind[3]);
        r->object_type = ind[4] == SQL_NULL_DATA ? 0 : type;
        mdCopy(r->class_name, class_name, ind[5]);
        mdCopy(r->property, property, ind[6]);
        mdCopy(r->value, value, ind[7]);
        mdCopy(r->description, description, ind[8]);
        r->date_modified = 0;
        if (ind[9] != SQL_NULL_DATA) {
            struct tm calendar;
            db_dbms_to_zel_date(&created, &calendar, SQL_TIMESTAMP);
            r->date_modified = static_cast<LONG>(std::mktime(&calendar));
        }
    }
};

// The connection's listing: its statement and the row it fetches into.
struct MdListing {
    DB_CLI_DEF def;
    MdRow row;
    explicit MdListing(_DB_ConnectionRecord* conn) { db_cli_init(conn, &def); }
    ~MdListing() { db_cli_free(&def); }
    MdListing(const MdListing&) = delete;
    MdListing& operator=(const MdListing&) = delete;
};

std::mutex mdListingsLock;
std::map<const _DB_ConnectionRecord*, std::unique_ptr<MdListing>>& mdListings() {
    static auto* all = new std::map<const _DB_ConnectionRecord*, std::unique_ptr<MdListing>>;
    return *all;
}

void mdEndListing(const _DB_ConnectionRecord* conn) {
    std::unique_ptr<MdListing> gone;
    std::lock_guard<std::mutex> hold(mdListingsLock);
    auto it = mdListings().find(conn);
    if (it != mdListings().end()) {
        gone = std::move(it->second);
        mdListings().erase(it);
    }
}

MdListing* mdListingOf(const _DB_ConnectionRecord* conn) {
    std::lock_guard<std::mutex> hold(mdListingsLock);
    auto it = mdListings().find(conn);
    return it == mdListings().end() ? nullptr : it->second.get();
}

// A statement text of bounded pieces (names of the catalogue's widths; a
// caller's clause is appended on its own).
template <typename... Args> std::u16string mdSql(const char* format, Args... args) {
    std::u16string out(4096, u'\0');
    ZES_wsprintf(&out[0], out.size(), format, args...);
    out.resize(ZES_wstrlen(out.c_str()));
    return out;
}

// A statement failure: the CLI diagnostic recorded, the ordinary
// connection rolled back; -51.
int mdFailed(_DB_ConnectionRecord* conn, DB_CLI_DEF* def) {
    db_cli_set_xerr(conn, def);
    db_transaction_rollback(conn);
    return ZE_DBMS_ERROR;
}

// The ordinary connection committed (rolled back when the commit fails):
// 0 or -51.
int mdCommit(_DB_ConnectionRecord* conn) {
    if (db_transaction_commit(conn) != 0) {
        db_transaction_rollback(conn);
        return ZE_DBMS_ERROR;
    }
    return 0;
}

// A procedure call's end: a message code becomes the engine code with the
// procedure's text (rolled back), a call-level failure -51 (rolled back),
// success is committed.
int mdFinish(_DB_ConnectionRecord* conn, LyProcCall& call, const WCHAR* what) {
    if (call.rc != 0)
        return mdFailed(conn, &call.def);
    if (call.failed()) {
        const int code = call.procedureFailure();
        db_set_xerr_fields(&conn->xerr, code, code == ZE_DBMS_ERROR ? call.code : 0, what,
                           call.message()[0] != 0 ? call.message() : nullptr);
        db_transaction_rollback(conn);
        return code;
    }
    return mdCommit(conn);
}

// The rows of a query of record ids deleted ten at a time.
int mdDeleteByQuery(_DB_ConnectionRecord* conn, const WCHAR* query) {
    LONG kept[kMdBatch];
    int count = 0;
    {
        DB_CLI_DEF def;
        db_cli_init(conn, &def);
        int32_t id = 0;
        SQLLEN ind = 0;
        int rc = db_cli_prepare_stmt(&def, query);
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &id, sizeof id, &ind);
        if (rc == 0)
            rc = db_cli_execute_stmt(&def, 1);
        while (rc == 0 && (rc = db_cli_fetch(&def)) == 0) {
            if (ind == SQL_NULL_DATA)
                continue;
            kept[count++] = id;
            if (count == kMdBatch) {
                const int deleted = DB_sp_metadata_def_delete(conn, count, kept);
                if (deleted != 0) {
                    db_cli_free(&def);
                    return deleted;
                }
                count = 0;
            }
        }
        if (rc != 0 && rc != DB_CLI_END_OF_ROWS) {
            const int failed = mdFailed(conn, &def);
            db_cli_free(&def);
            return failed;
        }
        db_cli_free(&def);
    }
    if (count > 0) {
        const int deleted = DB_sp_metadata_def_delete(conn, count, kept);
        if (deleted != 0 && deleted != DB_METADATA_END)
            return deleted;
    }
    return db_transaction_commit(conn) == 0 ? 0 : ZE_DBMS_ERROR;
}

} // namespace

int db_metadata_delete_by_query(_DB_ConnectionRecord* conn, const WCHAR* query) {
    if (conn == nullptr || query == nullptr)
        return ZE_INVALID_POINTER;
    return mdDeleteByQuery(conn, query);
}

// ---- Writes through the procedures ----------------------------------------------------

int DB_sp_metadata_def_insert(_DB_ConnectionRecord* conn, const ZE_METADATAINFO* records,
                              LONG count) {
    if (conn == nullptr || (count > 0 && records == nullptr))
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    for (LONG i = 0; i < count; ++i) {
        const ZE_METADATAINFO& r = records[i];
        LyProcCall call(conn, "zel_insert_metadata", "?,?,?,?,?,?,?,?,?,?,?");
        int32_t id = r.id, type = r.object_type;
        call.integer(&id);
        call.text16(r.object_name);
        call.text16(r.object_database, true);
        call.text16(r.object_owner);
        call.integer(&type);
        call.text16(r.class_name, true);
        call.text16(r.property, true);
        call.text16(r.value, true);
        call.text16(r.description, true);
        call.execute();
        if (call.rc != 0 || call.failed()) {
            const int rc = mdFinish(
                conn, call, u"Error executing stored procedure zel.metadata_util.insert_metadata");
            return rc;
        }
    }
    return mdCommit(conn);
}

int DB_sp_metadata_def_update(_DB_ConnectionRecord* conn, const ZE_METADATAINFO* record) {
    if (conn == nullptr || record == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    const time_t now = std::time(nullptr);
    struct tm local;
    ZES_localtime(now, &local);
    SQL_TIMESTAMP_STRUCT ts;
    std::memset(&ts, 0, sizeof ts);
    db_zel_date_to_dbms(&local, &ts, SQL_TIMESTAMP);
    char text[64]; // room for any field values the format may meet
    std::snprintf(text, sizeof text, "%4d-%02d-%02d-%02d.%02d.%02d.%06d", ts.year, ts.month, ts.day,
                  ts.hour, ts.minute, ts.second, static_cast<int>(ts.fraction / 1000));
    LyProcCall call(conn, "zel_update_metadata", "?,?,?,?,?,?,?,?");
    int32_t id = record->id;
    call.integer(&id);
    call.text16(record->class_name, true);
    call.text16(record->property, true);
    call.text16(record->value, true);
    call.text16(record->description, true);
    call.text8(text);
    call.execute();
    return mdFinish(conn, call,
                    u"Error executing stored procedure zel.metadata_util.update_metadata");
}

int DB_sp_metadata_def_delete(_DB_ConnectionRecord* conn, LONG count, const LONG* ids) {
    if (conn == nullptr || (count > 0 && ids == nullptr))
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    // The procedure takes ten ids: longer lists go in calls of ten.
    for (LONG from = 0; from < count; from += kMdBatch) {
        int32_t batch[kMdBatch];
        for (int i = 0; i < kMdBatch; ++i)
            batch[i] = from + i < count ? static_cast<int32_t>(ids[from + i]) : -1;
        LyProcCall call(conn, "zel_delete_metadata", "?,?,?,?,?,?,?,?,?,?,?,?");
        for (int32_t& id : batch)
            call.integer(&id);
        call.execute();
        WCHAR what[DB_NAME_OUT_UNITS + 40];
        ZES_wsprintf(what, "Error executing stored procedure %U", call.name);
        const int rc = mdFinish(conn, call, what);
        if (rc != 0)
            return rc;
    }
    return 0;
}

namespace {

// A name as a literal of a statement's text: cut to its units, its quotes
// doubled (out holds twice the units and the terminator).
void mdLiteral(const WCHAR* in, int units, WCHAR* out) {
    ZES_wstrncpy(out, in, units);
    out[units] = 0;
    db_sql_embed_quotes(out);
}

// A registered table's database, owner and table as literals.
struct MdTableLiterals {
    WCHAR database[2 * 33], owner[2 * 33], name[2 * 161];
    explicit MdTableLiterals(const ZE_REGINFO& reg) {
        mdLiteral(reg.database, 32, database);
        mdLiteral(reg.owner, 32, owner);
        mdLiteral(reg.table, 160, name);
    }
};

} // namespace

int DB_sp_metadata_def_rename_table(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                    const WCHAR* new_table) {
    if (conn == nullptr || registration == nullptr || new_table == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    WCHAR table[DB_NAME_OUT_UNITS];
    db_make_zelmetadata_table_name(conn, table);
    const MdTableLiterals was(*registration);
    WCHAR renamed[2 * 161];
    mdLiteral(new_table, 160, renamed);
    std::u16string update;
    try {
        update = mdSql("UPDATE %U SET object_name = '%U' WHERE object_type = %d AND "
                       "object_database = '%U' AND object_owner = '%U' AND object_name = '%U'",
                       table, renamed, static_cast<int>(kMdObjectTable), was.database, was.owner,
                       was.name);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    // Part of the caller's change: committed or rolled back with it.
    const int rc = db_execute_ddlsql(conn, update.c_str(), 1, 0);
    return rc == DB_CLI_NO_ROWS ? 0 : rc;
}

int DB_sp_metadata_def_delete_by_where(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                       const WCHAR* where) {
    if (conn == nullptr || registration == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    const WCHAR* clause = nullptr;
    int rc = db_edit_user_clause(where, &clause);
    if (rc != 0)
        return rc;
    WCHAR table[DB_NAME_OUT_UNITS];
    db_make_zelmetadata_table_name(conn, table);
    const MdTableLiterals names(*registration);
    std::u16string query;
    try {
        query =
            mdSql("SELECT m.record_id FROM %U m WHERE m.object_type = %d AND    "
                  "m.object_database = '%U' AND m.object_owner = '%U' AND    m.object_name = "
                  "'%U'",
                  table, static_cast<int>(kMdObjectTable), names.database, names.owner, names.name);
        // The caller's condition stays one condition in its parentheses.
        if (clause != nullptr)
            query += u" AND (" + std::u16string(clause) + u")";
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    return mdDeleteByQuery(conn, query.c_str());
}

// ---- Reads ----------------------------------------------------------------------------

int DB_metadata_get_info_by_id(_DB_ConnectionRecord* conn, LONG id, ZE_METADATAINFO* record) {
    if (conn == nullptr || record == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    WCHAR table[DB_NAME_OUT_UNITS];
    db_make_zelmetadata_table_name(conn, table);
    const std::u16string sql =
        mdSql("%s FROM %U WHERE record_id = %d", kMdColumns, table, static_cast<int>(id));
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    MdRow row;
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0, "S_metadata_get_info Prepare error (%d).\n", rc);
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return rc;
    }
    rc = row.define(&def);
    if (rc == 0)
        rc = db_cli_execute_fetch(&def);
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0, "S_metadata_get_info Execute/Fetch error (%d).\n", rc);
        if (rc != DB_CLI_END_OF_ROWS)
            db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return ZE_DBMS_ERROR;
    }
    row.into(record);
    db_cli_free(&def);
    return 0;
}

int DB_metadata_first(_DB_ConnectionRecord* conn, ZE_METADATAINFO* record, const WCHAR* where,
                      const WCHAR* object_name) {
    if (conn == nullptr || record == nullptr)
        return ZE_INVALID_POINTER;
    mdEndListing(conn);
    DB_instance_clear_xerr(conn);
    const WCHAR* clause = nullptr;
    int rc = db_edit_user_clause(where, &clause);
    if (rc != 0)
        return rc;
    WCHAR table[DB_NAME_OUT_UNITS];
    db_make_zelmetadata_table_name(conn, table);
    std::u16string sql;
    std::unique_ptr<MdListing> l;
    try {
        if (clause != nullptr) {
            // The caller's condition stays one condition in its parentheses.
            sql = mdSql("%s FROM %U WHERE (", kMdColumns, table) + clause + u") ORDER BY record_id";
        } else if (object_name != nullptr && object_name[0] != 0) {
            WCHAR database[DB_DATABASE_UNITS] = {0}, owner[DB_OWNER_UNITS] = {0},
                  name[DB_TABLE_UNITS] = {0};
            rc = DB_table_parse_name(conn, object_name, database, owner, name);
            if (rc != 0)
                return rc;
            db_sql_embed_quotes(database);
            db_sql_embed_quotes(owner);
            db_sql_embed_quotes(name);
            const std::u16string given = object_name;
            const size_t dots = static_cast<size_t>(std::count(given.begin(), given.end(), u'.'));
            if (dots >= 2)
                sql = mdSql("%s FROM %U WHERE object_name = '%U'  AND object_owner = '%U' AND "
                            "object_database = '%U' ORDER BY record_id",
                            kMdColumns, table, name, owner, database);
            else
                sql = mdSql("%s FROM %U WHERE object_name = '%U'  AND object_owner = '%U' ORDER "
                            "BY record_id",
                            kMdColumns, table, name, owner);
        } else {
            sql = mdSql("%s FROM %U ORDER BY record_id", kMdColumns, table);
        }
        l.reset(new MdListing(conn));
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    rc = db_cli_prepare_stmt(&l->def, sql.c_str());
    if (rc == 0)
        rc = l->row.define(&l->def);
    if (rc == 0)
        rc = db_cli_execute_stmt(&l->def, 1);
    if (rc == 0)
        rc = db_cli_fetch(&l->def);
    if (rc == DB_CLI_END_OF_ROWS)
        return DB_METADATA_END;
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0, "S_get_next_metadata error (%d).\n", rc);
        db_cli_set_xerr(conn, &l->def);
        return ZE_DBMS_ERROR;
    }
    l->row.into(record);
    std::lock_guard<std::mutex> hold(mdListingsLock);
    mdListings()[conn] = std::move(l);
    return 0;
}

int DB_metadata_next(_DB_ConnectionRecord* conn, ZE_METADATAINFO* record, const WCHAR*,
                     const WCHAR*) {
    if (conn == nullptr || record == nullptr)
        return ZE_INVALID_POINTER;
    MdListing* l = mdListingOf(conn);
    if (l == nullptr)
        return DB_METADATA_END;
    const int rc = db_cli_fetch(&l->def);
    if (rc == DB_CLI_END_OF_ROWS) {
        mdEndListing(conn);
        return DB_METADATA_END;
    }
    if (rc != 0) {
        db_cli_set_xerr(conn, &l->def);
        mdEndListing(conn);
        return ZE_DBMS_ERROR;
    }
    l->row.into(record);
    return 0;
}
