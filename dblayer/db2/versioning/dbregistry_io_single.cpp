// Folding a version's edits into the business table, and the upgrade of the
// delta tables' indexes of registered tables (dbregistry_io_mv.h).
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbcli.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbdbtune.h"
#include "dberror.h"
#include "dbname.h"
#include "dbregistry_io_mv.h"
#include "dbregistry_scan.h"
#include "dbsystab_util.h"
#include "dbtable_io.h"
#include "dbtable_stats.h"
#include "sql_string.h"
#include "zel_errors.h"
#include "zel_schema.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;

namespace regsingle {

// A text of the connection's pool, given back when the holder ends.
struct PooledText {
    _DB_ConnectionRecord* conn;
    SQLStringBuilder* s = nullptr;
    int rc;
    explicit PooledText(_DB_ConnectionRecord* c) : conn(c), rc(db_get_SQLstring(c, &s)) {}
    ~PooledText() {
        if (s != nullptr)
            db_release_SQLstring(conn, s);
    }
};

std::string decimal(int64_t v) {
    char out[24];
    std::snprintf(out, sizeof out, "%" PRId64, v);
    return out;
}

// Prepared and executed on the main connection; a failure is recorded.
int run(_DB_ConnectionRecord* conn, const WCHAR* sql) {
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql);
    if (rc == 0) {
        rc = db_cli_execute_stmt(&def, 1);
        if (rc == DB_CLI_NO_ROWS)
            rc = 0;
    }
    if (rc != 0)
        db_cli_set_xerr(conn, &def);
    db_cli_free(&def);
    return rc;
}

int deleteStatement(SQLStringBuilder* s, const WCHAR* table, const WCHAR* rowid,
                    const WCHAR* deletes, const std::string& lineage, const std::string& state) {
    int rc = db_SQLstring_addlineW(s, u" DELETE FROM ", table, u" b ", nullptr);
    if (rc == 0)
        rc = db_SQLstring_addlineW(s, u" WHERE b.", rowid, nullptr);
    if (rc == 0)
        rc = db_SQLstring_concat(s, " IN ( SELECT d.zel_deletes_row_id ");
    if (rc == 0)
        rc = db_SQLstring_addlineW(s, u" FROM ", deletes, u" d ", nullptr);
    if (rc == 0)
        rc = db_SQLstring_concat(s, " WHERE deleted_at IN ");
    if (rc == 0)
        rc = db_SQLstring_concat(s, " ( SELECT l.lineage_id FROM ZEL.state_lineages l ");
    if (rc == 0)
        rc = db_SQLstring_concat(s, " WHERE l.lineage_name = ");
    if (rc == 0)
        rc = db_SQLstring_concat(s, lineage.c_str());
    if (rc == 0)
        rc = db_SQLstring_concat(s, " AND l.lineage_id <= ");
    if (rc == 0)
        rc = db_SQLstring_concat(s, state.c_str());
    if (rc == 0)
        rc = db_SQLstring_concat(s, " )) ");
    return rc;
}

int insertStatement(SQLStringBuilder* s, const WCHAR* table, const std::u16string& columns,
                    const WCHAR* adds, const WCHAR* rowid, const WCHAR* deletes,
                    const WCHAR* schema, const std::string& lineage, const std::string& state) {
    const char* ln = lineage.c_str();
    const char* st = state.c_str();
    int rc = db_SQLstring_addlineW(s, u" INSERT INTO ", table, u" ( SELECT ", nullptr);
    if (rc == 0)
        rc = db_SQLstring_concatW(s, columns.c_str());
    if (rc == 0)
        rc = db_SQLstring_addlineW(s, u" FROM ", adds, u" a ", nullptr);
    if (rc == 0)
        rc = db_SQLstring_concat(s, " WHERE a.ZEL_State_ID IN ( SELECT Lineage_ID FROM ");
    if (rc == 0)
        rc = db_SQLstring_addline(s, " ZEL.State_Lineages WHERE Lineage_name = ", ln, nullptr);
    if (rc == 0)
        rc = db_SQLstring_addline(s, " AND Lineage_id <= ", st, " ) AND ", nullptr);
    if (rc == 0)
        rc = db_SQLstring_addlineW(s, u" ( a.", rowid,
                                   u" , a.zel_state_id ) NOT IN ( SELECT d.zel_deletes_row_id ",
                                   nullptr);
    if (rc == 0)
        rc = db_SQLstring_addlineW(s, u" , d.zel_state_id FROM ", deletes, u" d ", nullptr);
    if (rc == 0)
        rc = db_SQLstring_addline(s, "WHERE d.", "DELETED_AT", " IN ", nullptr);
    if (rc == 0)
        rc = db_SQLstring_addline(s, "(SELECT lineage_id ", nullptr);
    if (rc == 0)
        rc = db_SQLstring_addlineW(s, u"FROM ", schema, u".state_lineages ", nullptr);
    if (rc == 0)
        rc = db_SQLstring_addline(s, "WHERE lineage_name = ", ln, " AND ", nullptr);
    if (rc == 0)
        rc = db_SQLstring_addline(s, "lineage_id <= ", st, "))) ", nullptr);
    return rc;
}

// One index statement of an upgrade: a drop (a missing index accepted) or
// a creation (an existing index accepted), committed. A failure is logged
// under the caller's name.
int indexStatement(_DB_ConnectionRecord* conn, const std::u16string& sql,
                   const std::u16string& name, bool create, bool record, const char* caller) {
    int rc = db_execute_ddlsql(conn, sql.c_str(), record ? 1 : 0, 1);
    if (rc == DB_CLI_NO_ROWS)
        rc = 0;
    if (create ? rc == DB_TABLE_ERR_INDEX_EXISTS
               : rc == DB_TABLE_ERR_INDEX_NOEXIST || rc == ZE_TABLE_NOEXIST)
        rc = 0;
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0, "%s Execute Error (%d) creating index %U\n", caller,
                         conn->xerr.zel_error, name.c_str());
        ZES_print_zelerr(conn->error_log, 0, "SQL stmt <%U>\n", sql.c_str());
    }
    return rc;
}

} // namespace regsingle

int DB_registered_table_make_single_version(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                            int64_t state_id, int64_t lineage_name) {
    if (conn == nullptr || reg == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR table[DB_NAME_OUT_UNITS], adds[DB_NAME_OUT_UNITS], deletes[DB_NAME_OUT_UNITS];
    DB_table_make_name(reg->database[0] ? reg->database : conn->current_database, reg->owner,
                       reg->table, table);
    regmv::addsName(conn, *reg, adds);
    regmv::deletesName(conn, *reg, deletes);
    const std::string lineage = regsingle::decimal(lineage_name),
                      state = regsingle::decimal(state_id);
    regsingle::PooledText del(conn);
    if (del.rc != 0)
        return del.rc;
    int rc = regsingle::deleteStatement(del.s, table, reg->rowid_column, deletes, lineage, state);
    if (rc != 0)
        return rc;
    rc = regsingle::run(conn, del.s->text);
    if (rc != 0)
        return rc;
    int16_t n = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    rc = db_table_describe_from_dbms(conn, adds, nullptr, &n, &defs, nullptr, nullptr);
    if (rc != 0)
        return rc;
    std::u16string columns;
    for (int i = 0; i < n; ++i) {
        if (ZES_wstrcmp(defs[i].column_name, u"ZEL_STATE_ID") == 0 ||
            ZES_wstrcmp(defs[i].column_name, u"zel_state_id") == 0)
            continue;
        columns += defs[i].column_name;
        columns += u" , ";
    }
    std::free(defs);
    if (columns.size() >= 2)
        columns.resize(columns.size() - 2);
    regsingle::PooledText ins(conn);
    if (ins.rc != 0)
        return ins.rc;
    rc = regsingle::insertStatement(ins.s, table, columns, adds, reg->rowid_column, deletes,
                                    conn->instance_schema[0] ? conn->instance_schema : u"ZEL",
                                    lineage, state);
    if (rc != 0)
        return rc;
    return regsingle::run(conn, ins.s->text);
}

int S_adds_table_index_upgrade(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    auto* config =
        static_cast<DB_LayerStorageConfig*>(std::calloc(1, sizeof(DB_LayerStorageConfig)));
    if (config == nullptr)
        return ZE_OUT_OF_SVMEM;
    int rc = regmv::readConfig(conn, *reg, config);
    const std::u16string user_text = config->a_index_user;
    std::free(config);
    if (rc != 0)
        return rc;
    static const char* const kCaller = "S_adds_table_index_upgrade";
    const int id = static_cast<int>(reg->id);
    WCHAR adds[DB_NAME_OUT_UNITS];
    regmv::addsName(conn, *reg, adds);
    for (const char* old : {"A%d_sx2", "A%d_rx1"}) {
        const std::u16string name = db2sys::sqlf(old, id);
        rc = regsingle::indexStatement(conn, db2sys::sqlf("DROP INDEX %U ", name.c_str()), name,
                                       false, false, kCaller);
        if (rc != 0)
            return rc;
    }
    const std::u16string name = db2sys::sqlf("A%d_rx2", id);
    const std::u16string sql =
        db2sys::sqlf("CREATE UNIQUE INDEX %U on %U (%U ASC) ", name.c_str(), adds,
                     db2sys::sqlf("%U,%U", u"ZEL_STATE_ID", reg->rowid_column).c_str()) +
        user_text;
    rc = regsingle::indexStatement(conn, sql, name, true, false, kCaller);
    if (rc != 0)
        return rc;
    return db_table_analyze_schema_object(conn, 0, reg->owner, adds, 0, nullptr);
}

int S_deletes_table_index_upgrade(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    auto* config =
        static_cast<DB_LayerStorageConfig*>(std::calloc(1, sizeof(DB_LayerStorageConfig)));
    if (config == nullptr)
        return ZE_OUT_OF_SVMEM;
    int rc = regmv::readConfig(conn, *reg, config);
    const std::u16string index_text = config->d_index_state_rowid;
    std::free(config);
    if (rc != 0)
        return rc;
    static const char* const kCaller = "S_deletes_table_index_upgrade";
    const int id = static_cast<int>(reg->id);
    const std::u16string deletes = reg->database[0] != 0
                                       ? db2sys::sqlf("%U.%U.d%d", reg->database, reg->owner, id)
                                       : db2sys::sqlf("%U.d%d", reg->owner, id);
    for (const char* old : {"D%d_ix1", "D%d_ix2"}) {
        const std::u16string name = db2sys::sqlf(old, id);
        rc = regsingle::indexStatement(conn, db2sys::sqlf("DROP INDEX %U ", name.c_str()), name,
                                       false, false, kCaller);
        if (rc != 0)
            return rc;
    }
    struct Index {
        const char* statement;
        const char* name;
        const char* columns;
    } const indexes[] = {{"CREATE UNIQUE INDEX %U ON %U (%s ASC) ", "D%d_ix4",
                          "DELETED_AT,ZEL_STATE_ID,ZEL_DELETES_ROW_ID"},
                         {"CREATE UNIQUE INDEX %U on %U (%s ASC) ", "D%d_ix5",
                          "ZEL_DELETES_ROW_ID,DELETED_AT,ZEL_STATE_ID"}};
    for (const Index& x : indexes) {
        const std::u16string name = db2sys::sqlf(x.name, id);
        const std::u16string sql =
            db2sys::sqlf(x.statement, name.c_str(), deletes.c_str(), x.columns) + index_text;
        rc = regsingle::indexStatement(conn, sql, name, true, true, kCaller);
        if (rc != 0)
            return rc;
    }
    return db_table_analyze_schema_object(conn, 0, reg->owner, deletes.c_str(), 0, nullptr);
}

int db_registered_table_index_upgrade(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    if (reg == nullptr || (reg->flags & DB_MV_REG_MULTIVERSION) == 0)
        return 0;
    int rc = S_adds_table_index_upgrade(conn, reg);
    if (rc != 0)
        return rc;
    rc = S_deletes_table_index_upgrade(conn, reg);
    if (rc != 0)
        return rc;
    db_transaction_commit(conn);
    return 0;
}

int DB_registered_tables_upgrade(_DB_ConnectionRecord* conn) {
    S_user_logfiles_upgrade(conn);
    ZE_REGINFO reg;
    for (int rc = DB_registration_scan(conn, 1, &reg); rc == 0;
         rc = DB_registration_scan(conn, 0, &reg)) {
        if (db_registered_table_index_upgrade(conn, &reg) == 0)
            S_drop_parameterized_views_by_registration_id(conn, reg.id);
    }
    return 0;
}
