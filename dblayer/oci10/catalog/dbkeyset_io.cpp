// Keyset tables. See dbkeyset_io.h.
#include "dbkeyset_io.h"

#include <cstring>
#include <string>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbname.h"
#include "dboci.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace {

// Gives a connection one scratch table for keysets and hands out the ids under which sets of
// values are stored in it. The table is made in the user's own schema when that works, else by the
// engine's package, and the connection remembers which way was taken, because deleting a keyset
// and dropping the table must go the same way. That state lives in the connection record: creation
// sets it, ids and deletions require it, and a successful removal clears it. Ids are counted in
// memory, without a statement.
enum {
    ZE_OUT_OF_SEQUENCE = -113,
    ZE_KEYSET_NOT_CREATED = -430,
    ZE_KEYSET_NOT_REMOVED = -431,
    ORA_NAME_USED_keysetio = 955,
    kKsNameUnits = 226,
};

// "keyset_<engine id>", unqualified.
std::u16string ksBaseName(_DB_ConnectionRecord* conn) {
    // An engine id of 42 gives keyset_42; with an engine id of 0 and a session id of 17 the name
    // is keyset_17.
    const int id = conn->zel_id > 0 ? conn->zel_id : conn->session_id;
    return dbadm::sqlf("keyset_%d", id);
}

// Inside a transaction of the user nothing is committed, since a commit here would make the user's
// own pending changes permanent too.
int ksCommit(_DB_ConnectionRecord* conn) {
    return conn->user_transaction || db_transaction_commit(conn) == 0 ? 0 : ZE_DBMS_ERROR;
}

// The message receives the table first and the code second, so its text needs a %U and a %d in
// that order.
void ksLogFailure(_DB_ConnectionRecord* conn, const char* what, const std::u16string& table,
                  int code) {
    ZES_print_zelerr(conn->error_log, 0, what, table.c_str(), code);
    dbadm::logDbmsError(conn);
}

// A call of the engine's keyset package with its text arguments bound, by
// the call-block rule.
struct KsTexts {
    const char* names[3];
    std::u16string values[3];
    int16_t inds[3];
    int count;
    const char* int_name; // an integer argument after the texts, or null
    int32_t int_value;
};

int ksPackage(_DB_ConnectionRecord* conn, const char* procedure, KsTexts& texts) {
    // The arguments are passed by position: the texts in array order, then the integer, must
    // follow the order of the procedure's parameters.
    std::string args;
    for (int i = 0; i < texts.count; ++i)
        args += std::string(i ? "," : "") + texts.names[i];
    if (texts.int_name)
        args += std::string(",") + texts.int_name;
    const std::u16string owner(conn->instance_owner);
    // The block catches the procedure's exceptions and reports them through its binds. So a
    // failure of the call itself shows in rc, and a failure inside the procedure in
    // result.sql_code.
    const std::u16string block = dbadm::sqlf(
        "BEGIN /* VelZEL plsql */ %U.keyset_util.%s (%s); :sql_code := %U.zel_util.ZE_SUCCESS; "
        "EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; :error_string := SQLERRM; END;",
        owner.c_str(), procedure, args.c_str(), owner.c_str());
    dbadm::BlockResult result;
    int rc = dbadm::callBlock(
        conn, block, texts.count + (texts.int_name ? 1 : 0),
        [](DB_SDA_DEF* sda, void* ctx) {
            KsTexts* t = static_cast<KsTexts*>(ctx);
            if (t->int_name && db_sda_bind_by_name(sda, t->int_name, &t->int_value, 4,
                                                   oradrv::ext::INT, nullptr, nullptr) != 0)
                return -1;
            for (int i = 0; i < t->count; ++i) {
                // An empty text goes out as null through its indicator. The bound length counts
                // the terminator, and the values and indicators sit in the caller's structure
                // because their addresses must still hold when the block runs.
                t->inds[i] = t->values[i].empty() ? -1 : 0;
                int bad = db_sda_bind_by_name(
                    sda, t->names[i], &t->values[i][0],
                    static_cast<int32_t>((t->values[i].size() + 1) * sizeof(WCHAR)),
                    oradrv::ext::STR, &t->inds[i], nullptr);
                if (bad != 0)
                    return bad;
            }
            return 0;
        },
        &texts, result);
    if (rc != 0)
        return rc;
    if (result.sql_code == 0)
        return 0;
    return dbadm::packageError(conn, result, true,
                               dbadm::sqlf("Error executing stored procedure %U.keyset_util.%s",
                                           owner.c_str(), procedure));
}

// Called once the table exists. A next id of 1 means that no id has been given out yet, which the
// deletion of a keyset relies on.
void ksKeep(_DB_ConnectionRecord* conn, const std::u16string& name, int by_package) {
    ZES_wstrncpy(conn->keyset_table_name, name.c_str(), DB_NAME_UNITS * 2 + 1);
    conn->keyset_table_name[DB_NAME_UNITS * 2 + 1] = 0;
    conn->keyset_by_package = by_package;
    conn->keyset_table = 1;
    conn->keyset_next_id = 1;
}

} // namespace

int DB_keysettable_create_ZEL(_DB_ConnectionRecord* conn, WCHAR* name) {
    if (!conn || !name)
        return ZE_FAILURE;
    const std::u16string base = ksBaseName(conn);
    // The tuning text is one blank and not empty, since an empty text would be bound as null.
    KsTexts t{{":table_name", ":user_name", ":dbtune_str_param"},
              {base, std::u16string(conn->session_user), u" "},
              {0, 0, 0},
              3,
              nullptr,
              0};
    int rc = ksPackage(conn, "create_keyset_table", t);
    if (rc != 0) {
        ksLogFailure(conn, "Unable to create keyset table %U, error = %d.\n ", base, rc);
        // Just the general DBMS error is turned into -430; a more specific code reaches the caller
        // unchanged.
        return rc == ZE_DBMS_ERROR ? ZE_KEYSET_NOT_CREATED : rc;
    }
    const std::u16string full = dbadm::sqlf("%U.%U", conn->instance_owner, base.c_str());
    ksKeep(conn, full, 1);
    ZES_wstrcpy(name, full.c_str());
    return 0;
}

int DB_keysettable_create(_DB_ConnectionRecord* conn, WCHAR* name) {
    if (!conn || !name)
        return ZE_FAILURE;
    db_clear_zel_error(conn);
    // A second creation on the same connection returns the kept name and leaves the table and its
    // id counter alone.
    if (conn->keyset_table && conn->keyset_table_name[0] != 0) {
        ZES_wstrcpy(name, conn->keyset_table_name);
        return 0;
    }
    const std::u16string table = ksBaseName(conn);
    std::u16string sql = dbadm::sqlf("CREATE TABLE %U (KEYSET_ID INTEGER NOT NULL, LONG_VAL "
                                     "INTEGER, STR_VAL VARCHAR2(256), DBL_VAL FLOAT(64), DATE_VAL "
                                     "DATE) ",
                                     table.c_str());
    int oracle = db_execute_ddlsql(conn, sql.c_str(), 0, DB_EXEC_DEFAULT);
    // A table of the same engine id belongs to a connection that is gone
    // (a live connection holds its id): taken over, emptied.
    if (oracle == ORA_NAME_USED_keysetio) {
        sql = dbadm::sqlf("DELETE FROM %U", table.c_str());
        oracle = db_execute_ddlsql(conn, sql.c_str(), 0, DB_EXEC_DEFAULT);
    }
    if (oracle != 0) {
        // The user may not make tables (or the name is taken otherwise):
        // the engine's package makes one in the engine owner's schema.
        ksLogFailure(conn, "Unable to create keyset table %U, error = %d.\n ", table, oracle);
        // The failure is logged first and cleared afterwards, so that the error of the user's own
        // attempt does not remain on the connection when the package succeeds.
        db_clear_zel_error(conn);
        return DB_keysettable_create_ZEL(conn, name);
    }
    int rc = ksCommit(conn);
    if (rc != 0)
        return rc;
    ksKeep(conn, table, 0);
    ZES_wstrcpy(name, table.c_str());
    return 0;
}

int DB_keysettable_get_keyset_id(_DB_ConnectionRecord* conn, LONG* id) {
    if (!conn || !id)
        return ZE_INVALID_POINTER;
    // Ids run 1, 2, 3 and so on for the life of the table; they are unique within this
    // connection's table and are not reused after a deletion.
    if (!conn->keyset_table)
        return ZE_OUT_OF_SEQUENCE;
    *id = conn->keyset_next_id++;
    return 0;
}

int DB_keysettable_delete_keyset(_DB_ConnectionRecord* conn, LONG id) {
    if (!conn)
        return ZE_INVALID_POINTER;
    if (!conn->keyset_table)
        return ZE_OUT_OF_SEQUENCE;
    // With the counter still at 1 no keyset can have been filled under an id from here, so no
    // statement is run.
    if (conn->keyset_next_id <= 1)
        return 0;
    db_clear_zel_error(conn);
    if (conn->keyset_by_package) {
        KsTexts t{{":table_name"}, {conn->keyset_table_name}, {0}, 1, ":keyset_id", id};
        int rc = ksPackage(conn, "delete_keyset", t);
        return rc != 0 ? rc : ksCommit(conn);
    }
    const std::u16string sql = dbadm::sqlf("DELETE FROM %U WHERE keyset_id = %d",
                                           conn->keyset_table_name, static_cast<int>(id));
    int oracle = db_execute_ddlsql(conn, sql.c_str(), 0, DB_EXEC_DEFAULT);
    if (oracle != 0)
        return ZE_DBMS_ERROR;
    return ksCommit(conn);
}

int DB_keysettable_remove(_DB_ConnectionRecord* conn, const WCHAR* name) {
    if (!conn || !name)
        return ZE_FAILURE;
    db_clear_zel_error(conn);
    // Only the connection's own keyset table is dropped here: the name
    // never reaches a statement.
    if (!conn->keyset_table || ZES_wstrcmp(name, conn->keyset_table_name) != 0)
        return ZE_INVALID_PARAM_VALUE;
    const std::u16string table(conn->keyset_table_name);
    if (conn->keyset_by_package) {
        KsTexts t{{":table_name"}, {table}, {0}, 1, nullptr, 0};
        int rc = ksPackage(conn, "remove_keyset_table", t);
        if (rc != 0) {
            ksLogFailure(conn, "Unable to drop keyset table %U, error = %d.\n ", table, rc);
            return ZE_KEYSET_NOT_REMOVED;
        }
    } else {
        const std::u16string sql = dbadm::sqlf("DROP TABLE %U", table.c_str());
        int oracle = db_execute_ddlsql(conn, sql.c_str(), 0, DB_EXEC_DEFAULT);
        if (oracle != 0) {
            ksLogFailure(conn, "Unable to drop keyset table %U, error = %d.\n ", table, oracle);
            return ZE_KEYSET_NOT_REMOVED;
        }
    }
    // The state is cleared after the drop has worked. After a failure the connection still knows
    // its table, and the removal can be tried again under the same name.
    conn->keyset_table = 0;
    conn->keyset_next_id = 0;
    conn->keyset_by_package = 0;
    conn->keyset_table_name[0] = 0;
    return 0;
}
