// UUID population (dbtable_io_uuid.h).
#include "dbtable_io_uuid.h"

#include <string>

#include "dbcli.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbname.h"
#include "dbsystab_util.h"
#include "zelrecdefs.h"
#include "zelutil.h"
#include "zelwstr.h"

using namespace db2cli;
using db2sys::sqlf;

namespace {

constexpr LONG kUuidMultiversion = 0x8;
constexpr int kUuidUnits = ZES_UUID_STRING_LEN + 1;

struct Tables {
    WCHAR base[DB_NAME_OUT_UNITS];
    WCHAR adds[DB_NAME_OUT_UNITS];
};

void tableNames(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, Tables& t) {
    DB_table_make_name(reg->database[0] ? reg->database : nullptr, reg->owner, reg->table, t.base);
    db_make_adds_table_name(conn, reg->id, reg->database, reg->owner, t.adds);
}

// One new identifier as UTF-16 text.
int nextUuid(ZES_UUID_GENERATOR* generator, WCHAR* out) {
    ZES_UUID uuid;
    int made = 0;
    char narrow[kUuidUnits];
    if (ZES_UUID_generate(generator, 1, &uuid, &made) != 0 || made != 1 ||
        ZES_UUID_to_string(&uuid, narrow) != 0)
        return DB_UUID_NO_MEMORY;
    for (int i = 0; i < kUuidUnits; ++i)
        out[i] = static_cast<WCHAR>(narrow[i]);
    return 0;
}

// One counted update: commits the main connection once per AUTOCOMMIT of
// them (never when AUTOCOMMIT is 0 or less).
int countUpdate(_DB_ConnectionRecord* conn) {
    if (conn->autocommit <= 0)
        return 0;
    if (++conn->autocommit_count < conn->autocommit)
        return 0;
    conn->autocommit_count = 0;
    return db_commit_ddlsql(conn);
}

// The failed statement's error recorded; its SQLSTATE mapped.
int failure(_DB_ConnectionRecord* conn, DB_CLI_DEF* failed, int rc) {
    if (failed) {
        db_cli_set_xerr(conn, failed);
        db2sys::logDbmsError(conn);
        if (db_cli_current_error(failed, "42S02"))
            return -37;
        if (db_cli_current_error(failed, "42S22"))
            return -38;
    }
    if (rc == -37 || rc == -38)
        return rc;
    return DB_CLI_ERR_DBMS;
}

} // namespace

int S_populate_uuid_column(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const WCHAR* column,
                           int which) {
    Tables t;
    tableNames(conn, reg, t);
    ZES_UUID_GENERATOR* generator = nullptr;
    if (ZES_UUID_create_generator(&generator) != 0)
        return DB_UUID_NO_MEMORY;
    const WCHAR* target = which == DB_UUID_ADDS_TABLE ? t.adds : t.base;
    const std::u16string select =
        which == DB_UUID_ADDS_TABLE
            ? sqlf("SELECT distinct %U FROM %U Where %U NOT IN (Select %U From %U) ",
                   reg->rowid_column, t.adds, reg->rowid_column, reg->rowid_column, t.base)
            : sqlf("SELECT %U FROM %U ", reg->rowid_column, t.base);
    int32_t rowid = 0, key = 0;
    WCHAR uuid[kUuidUnits] = {0};
    SQLLEN ind = 0, uuid_ind = SQL_NTS, key_ind = 0;
    DB_CLI_DEF rows, update;
    db_cli_init(conn, &rows);
    db_cli_init(conn, &update);
    DB_CLI_DEF* failed = &rows;
    int rc = db_cli_prepare_stmt(&rows, select.c_str());
    if (rc == 0)
        rc = db_cli_define_by_pos(&rows, SQL_C_SLONG, &rowid, sizeof rowid, &ind);
    if (rc == 0) {
        rc = db_cli_execute_stmt(&rows, 1);
        if (rc == DB_CLI_NO_ROWS)
            rc = 0;
    }
    if (rc == 0) {
        failed = &update;
        rc = db_cli_prepare_stmt(
            &update,
            sqlf("UPDATE %U SET %U = ? WHERE %U = ?", target, column, reg->rowid_column).c_str());
        if (rc == 0)
            rc = db_cli_bind_by_pos(&update, SQL_C_WCHAR, SQL_CHAR, ZES_UUID_STRING_LEN, uuid,
                                    kUuidUnits, &uuid_ind);
        if (rc == 0)
            rc = db_cli_bind_by_pos(&update, SQL_C_SLONG, SQL_INTEGER, 0, &key, 0, &key_ind);
    }
    while (rc == 0) {
        failed = &rows;
        rc = db_cli_fetch(&rows);
        if (rc == DB_CLI_END_OF_ROWS) {
            rc = 0;
            break;
        }
        if (rc != 0)
            break;
        if (ind == SQL_NULL_DATA)
            continue;
        if (nextUuid(generator, uuid) != 0) {
            rc = DB_UUID_NO_MEMORY;
            failed = nullptr;
            break;
        }
        key = rowid;
        failed = &update;
        rc = db_cli_execute_stmt(&update, 1);
        if (rc == DB_CLI_NO_ROWS)
            rc = 0;
        if (rc == 0 && countUpdate(conn) != 0) {
            failed = nullptr;
            rc = DB_CLI_ERR_DBMS;
        }
    }
    if (rc != 0 && rc != DB_UUID_NO_MEMORY)
        rc = failure(conn, failed, rc);
    db_cli_free(&update);
    db_cli_free(&rows);
    ZES_UUID_free_generator(generator);
    if (rc != 0)
        return rc;
    conn->autocommit_count = 0;
    if (db_commit_ddlsql(conn) != 0) {
        conn->xerr.zel_error = DB_CLI_ERR_DBMS;
        return DB_CLI_ERR_DBMS;
    }
    return 0;
}

int S_populate_update_uuid_column(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                  const WCHAR* column) {
    Tables t;
    tableNames(conn, reg, t);
    int32_t rowid = 0;
    WCHAR uuid[kUuidUnits] = {0}, base_uuid[kUuidUnits] = {0};
    SQLLEN ind[3] = {0, 0, 0}, param_ind = SQL_NTS;
    DB_CLI_DEF adds, update, base;
    db_cli_init(conn, &adds);
    db_cli_init(conn, &update);
    db_cli_init(conn, &base);
    DB_CLI_DEF* failed = &adds;
    int rc = db_cli_prepare_stmt(
        &adds, sqlf("SELECT %U,%U FROM %U Where %U IN (Select %U From %U) For Update ",
                    reg->rowid_column, column, t.adds, reg->rowid_column, reg->rowid_column, t.base)
                   .c_str());
    if (rc == 0)
        rc = db_cli_define_by_pos(&adds, SQL_C_SLONG, &rowid, sizeof rowid, &ind[0]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&adds, SQL_C_WCHAR, uuid, kUuidUnits, &ind[1]);
    if (rc == 0) {
        rc = db_cli_execute_stmt(&adds, 1);
        if (rc == DB_CLI_NO_ROWS)
            rc = 0;
    }
    WCHAR cursor_name[129] = {0};
    SQLSMALLINT length = 0;
    if (rc == 0 &&
        !SQL_SUCCEEDED(SQLGetCursorNameW(db_cli_get_hstmt(&adds), cursor_name, 129, &length))) {
        db_cli_error(&adds);
        rc = DB_CLI_ERR_DBMS;
    }
    if (rc == 0)
        rc = db_cli_fetch(&adds);
    if (rc == DB_CLI_END_OF_ROWS) {
        db_cli_free(&adds);
        return 0;
    }
    if (rc == 0) {
        failed = &update;
        rc = db_cli_prepare_stmt(
            &update,
            sqlf("UPDATE %U SET %U = ? WHERE CURRENT OF %U", t.adds, column, cursor_name).c_str());
        if (rc == 0)
            rc = db_cli_bind_by_pos(&update, SQL_C_WCHAR, SQL_CHAR, ZES_UUID_STRING_LEN, base_uuid,
                                    kUuidUnits, &param_ind);
    }
    while (rc == 0) {
        failed = &base;
        rc = db_cli_prepare_stmt(&base, sqlf("SELECT %U FROM %U Where %U = %d", column, t.base,
                                             reg->rowid_column, static_cast<int>(rowid))
                                            .c_str());
        if (rc == 0)
            rc = db_cli_define_by_pos(&base, SQL_C_WCHAR, base_uuid, kUuidUnits, &ind[2]);
        if (rc == 0)
            rc = db_cli_execute_stmt(&base, 1);
        bool found = false;
        if (rc == 0) {
            rc = db_cli_fetch(&base);
            found = rc == 0 && ind[2] != SQL_NULL_DATA;
            if (rc == DB_CLI_END_OF_ROWS)
                rc = 0;
        } else if (rc == DB_CLI_NO_ROWS) {
            rc = 0;
        }
        db_cli_free(&base);
        if (rc != 0)
            break;
        if (found) {
            failed = &update;
            rc = db_cli_execute_stmt(&update, 1);
            if (rc == DB_CLI_NO_ROWS)
                rc = 0;
            if (rc != 0)
                break;
        }
        if (countUpdate(conn) != 0) {
            failed = nullptr;
            rc = DB_CLI_ERR_DBMS;
            break;
        }
        failed = &adds;
        rc = db_cli_fetch(&adds);
        if (rc == DB_CLI_END_OF_ROWS) {
            rc = 0;
            break;
        }
    }
    if (rc != 0)
        rc = failure(conn, failed, rc);
    db_cli_free(&update);
    db_cli_free(&adds);
    return rc;
}

int DB_table_populate_uuid_column(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                  const WCHAR* column) {
    if (!conn || !reg || !column || !*column || !reg->rowid_column[0])
        return -65;
    if (DB_check_identifier(conn, column) != 0)
        return -322;
    int rc = S_populate_uuid_column(conn, reg, column, DB_UUID_BASE_TABLE);
    if (rc != 0 || (reg->flags & kUuidMultiversion) == 0)
        return rc;
    rc = S_populate_update_uuid_column(conn, reg, column);
    if (rc != 0)
        return rc;
    return S_populate_uuid_column(conn, reg, column, DB_UUID_ADDS_TABLE);
}
