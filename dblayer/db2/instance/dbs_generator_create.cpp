// The creation of a registration's id generator: its table on the second
// connection, the base row of the id type, and the registered table's
// grants copied to it.
#include <string>

#include "dbcli.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbdbtune.h"
#include "dberror.h"
#include "dbname.h"
#include "dbparams.h"
#include "dbs_generator.h"
#include "dbsystab_util.h"
#include "dbtable_io.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;
using db2sys::literal;
using db2sys::sqlf;

namespace {

// The grants of table (owner, name) that other users hold, given to the
// generator with the same grant option: 0 or the first failure.
int genCopyGrants(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const WCHAR* generator) {
    const std::u16string query =
        sqlf("SELECT grantee, selectauth, insertauth, updateauth, deleteauth FROM "
             "SYSCAT.TABAUTH WHERE tabschema = '%U' AND tabname = '%U'",
             literal(reg->owner).c_str(), literal(reg->table).c_str());
    DB_CLI_DEF def;
    db_cli_init2(conn, &def);
    WCHAR grantee[DB_NAME_UNITS * 4 + 1] = {0};
    char auth[4][4] = {{0}};
    SQLLEN ind[5] = {0};
    int rc = db_cli_prepare_stmt(&def, query.c_str());
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, grantee, DB_NAME_UNITS * 4 + 1, &ind[0]);
    for (int i = 0; rc == 0 && i < 4; ++i)
        rc = db_cli_define_by_pos(&def, SQL_C_CHAR, auth[i], sizeof auth[i], &ind[i + 1]);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    std::u16string grants;
    static const char* const kPrivileges[] = {"SELECT", "INSERT", "UPDATE", "DELETE"};
    while (rc == 0 && (rc = db_cli_fetch(&def)) == 0) {
        if (db_compare_names(conn, grantee, reg->owner) == 0)
            continue;
        for (const bool option : {false, true}) {
            std::u16string list;
            for (int i = 0; i < 4; ++i)
                if (auth[i][0] == (option ? 'G' : 'Y'))
                    list += (list.empty() ? u"" : u", ") + sqlf("%s", kPrivileges[i]);
            if (list.empty())
                continue;
            const bool pub = ZES_wstrcasecmp(grantee, u"PUBLIC") == 0;
            grants += sqlf("GRANT %U ON %U TO %s%U%s", list.c_str(), generator, pub ? "" : "USER ",
                           grantee, option ? " WITH GRANT OPTION" : "");
            grants.push_back(0);
        }
    }
    if (rc != DB_CLI_END_OF_ROWS) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return rc;
    }
    db_cli_free(&def);
    for (size_t at = 0; at < grants.size(); at = grants.find(u'\0', at) + 1) {
        rc = db_execute_ddlsql2(conn, grants.c_str() + at, 1, 1);
        if (rc != 0)
            return rc;
    }
    return 0;
}

int S_create_component_table_generator(_DB_ConnectionRecord* conn, int32_t id_type,
                                       const ZE_REGINFO* reg, int32_t first) {
    WCHAR full[DB_NAME_OUT_UNITS], owned[DB_NAME_OUT_UNITS], bare[DB_NAME_OUT_UNITS];
    db_make_id_table_name(reg->id, reg->database, reg->owner, full);
    db_make_id_table_name(reg->id, nullptr, reg->owner, owned);
    db_make_id_table_name(reg->id, nullptr, nullptr, bare);
    std::u16string text = sqlf("CREATE TABLE %U (id_type INTEGER NOT NULL,    base_id INTEGER NOT "
                               "NULL, num_ids INTEGER NOT NULL, last_id INTEGER,    CONSTRAINT "
                               "%U_pk PRIMARY KEY (id_type, num_ids, base_id))",
                               owned, bare);
    if (reg->config_keyword[0] != 0) {
        DB_LayerStorageConfig config;
        int rc = db_read_layer_config(conn, &config, reg->config_keyword);
        if (rc != 0)
            return rc;
        if (config.marker < 100)
            return -87;
        if (config.b_storage[0] != 0)
            text += u" " + std::u16string(config.b_storage);
    }
    int rc = db_execute_ddlsql2(conn, text.c_str(), 0, 1);
    if (rc == -62) {
        const ZE_ERRORW kept = conn->xerr;
        rc = db_execute_ddlsql2(
            conn, sqlf("SELECT id_type, base_id, num_ids, last_id from %U", full).c_str(), 0, 0);
        if (rc == DB_CLI_NO_ROWS)
            rc = 0;
        if (rc == -38)
            conn->xerr = kept;
    }
    if (rc != 0)
        return rc;
    // The key (id_type, num_ids, base_id) would take a second base row of
    // the type with another first id: the row goes in only when the type
    // has none, else -62.
    rc = db_execute_ddlsql2(conn,
                            sqlf("INSERT INTO %U (id_type, base_id, num_ids, last_id) SELECT %d, "
                                 "%d, -1, %d FROM SYSIBM.SYSDUMMY1 WHERE NOT EXISTS (SELECT 1 "
                                 "FROM %U WHERE id_type = %d AND num_ids = -1)",
                                 full, id_type, first, first, full, id_type)
                                .c_str(),
                            0, 1);
    if (rc == DB_CLI_NO_ROWS || (rc == 0 && conn->last_row_count == 0))
        return -62;
    if (rc != 0)
        return rc;
    return genCopyGrants(conn, reg, full);
}

} // namespace

int DBS_generator_create(_DB_ConnectionRecord* conn, int32_t id_type, const ZE_REGINFO* reg,
                         int32_t first) {
    const int type = db_generator_id_type(id_type);
    if (type < 0)
        return -1;
    return S_create_component_table_generator(conn, type, reg, first);
}

int DBS_generator_reset(_DB_ConnectionRecord* conn, int32_t id_type, const ZE_REGINFO* reg,
                        int32_t first) {
    if (conn == nullptr || reg == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR table[DB_NAME_OUT_UNITS];
    db_make_id_table_name(reg->id, reg->database[0] != 0 ? reg->database : conn->current_database,
                          reg->owner, table);
    int rc = db_execute_ddlsql2(
        conn, sqlf("DELETE FROM %U WHERE id_type = %d AND num_ids <> -1", table, id_type).c_str(),
        1, 0);
    if (rc != 0 && rc != 100)
        return rc;
    rc = db_execute_ddlsql2(conn,
                            sqlf("UPDATE %U SET base_id = %d, last_id = %d WHERE id_type = %d",
                                 table, first, first, id_type)
                                .c_str(),
                            1, 0);
    if (rc != 0 && rc != 100)
        return rc;
    return db_commit_ddlsql2(conn);
}

int DBS_generator_delete(_DB_ConnectionRecord* conn, int32_t id_type, int32_t registration_id) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    const std::u16string table = sqlf("I%d", registration_id);
    int rc = db_execute_ddlsql(
        conn, sqlf("DELETE FROM %U WHERE id_type = %d", table.c_str(), id_type).c_str(), 1, 1);
    int count = 0;
    if (rc == 0 || rc == 100) {
        // The ids the table still serves.
        count = db_fetch_int(conn, sqlf("SELECT COUNT(*) FROM %U", table.c_str()).c_str());
        if (count < 0 && count != DB_CLI_END_OF_ROWS)
            return count == -37 ? 0 : count;
        if (count == DB_CLI_END_OF_ROWS)
            count = 0;
    } else if (rc != -37) {
        return rc;
    }
    if (count == 0)
        rc = DB_table_drop(conn, table.c_str());
    return rc == -37 || rc == 100 ? 0 : rc;
}
