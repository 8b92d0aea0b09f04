// Table privileges of the DB2 layer: the mask a user, a group or PUBLIC
// holds (SYSCAT.TABAUTH, SYSCAT.DBAUTH), GRANT and REVOKE, and the grants of
// one table copied to another.
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dblayer_cache.h"
#include "dbname.h"
#include "dbparams.h"
#include "dbsystab_util.h"
#include "dbtable_io.h"
#include "dbtable_io_detail.h"
#include "dbtrans.h"
#include "zel_errors.h"
#include "zelerrlog.h"
#include "zelwstr.h"

using namespace db2cli;

// The text in out lands right after 'PUBLIC', in two IN lists, so it has to be a non-empty,
// comma-separated run of quoted names.
int db2tab_grantee_list(_DB_ConnectionRecord* conn, const WCHAR* user, std::u16string& out);

namespace {

// Length in characters bound for an owner name. The grantee buffers of db_table_duplicate_grants
// add one unit to it for the terminator.
constexpr int kGrantOwnerUnits = 32;
constexpr int kGrantTableUnits = 160;

// The position in auth is the column order of both SELECTs in S_get_permissions: delete, insert,
// select, update. A change there has to be made in kBits too. 'Y' (held) and 'G' (held with the
// right to grant it on) count alike, so Y,N,G,N gives DELETE | SELECT.
int32_t bitsOf(const WCHAR auth[4][2]) {
    static const int32_t kBits[4] = {DB_TABLE_PRIV_DELETE, DB_TABLE_PRIV_INSERT,
                                     DB_TABLE_PRIV_SELECT, DB_TABLE_PRIV_UPDATE};
    int32_t mask = 0;
    for (int i = 0; i < 4; ++i)
        if (auth[i][0] == u'Y' || auth[i][0] == u'G')
            mask |= kBits[i];
    return mask;
}

// Copies the statement's error to the connection before logging it. It has to run before
// ReadStmt::finish, which gives up the statement that def describes.
void logPermissionFailure(_DB_ConnectionRecord* conn, const DB_CLI_DEF& def) {
    db_cli_set_xerr(conn, &def);
    ZES_print_zelerr(conn->error_log, 0, "S_get_permissions: %d, %U\nS_get_permissions: %U\n",
                     static_cast<int>(def.native_error), def.sqlstate, def.message);
}

// The statement of a read: the connection's kept statement of the slot
// (prepared on first use), or a fresh one for a slot of DB_CONN_CURSORS.
struct ReadStmt {
    _DB_ConnectionRecord* conn;
    int slot;
    // Initialised and freed only when slot is DB_CONN_CURSORS; a kept statement leaves it
    // untouched.
    DB_CLI_DEF own;
    // Points at own or into the connection's conn_cursors. It is null until prepare has run, so
    // finish and the error logging need a prior prepare, even a failed one.
    DB_CLI_DEF* def = nullptr;

    ReadStmt(_DB_ConnectionRecord* c, int s) : conn(c), slot(s) {}
    int prepare(const WCHAR* text) {
        if (slot == DB_CONN_CURSORS) {
            db_cli_init(conn, &own);
            def = &own;
            return db_cli_prepare_stmt(def, text);
        }
        const int rc = db_conn_cursor_prepare(conn, static_cast<DB_ConnCursorId>(slot), text, 0);
        // Set even when the prepare failed, because the caller reads the error out of def.
        def = &conn->conn_cursors[slot].def;
        // Bind calls carry no position and simply add the next parameter. A reused statement
        // therefore has to drop the bindings of its last run, or the new ones would be counted
        // after them.
        if (rc == 0)
            db_cli_reset_bind_params(def);
        return rc;
    }
    // The end of a read: a kept statement stays prepared (or is freed after
    // a failure); a fresh one is freed.
    void finish(bool failed) {
        // There is no destructor, so each path out of a read has to call finish exactly once.
        if (slot == DB_CONN_CURSORS) {
            db_cli_free(&own);
            return;
        }
        if (failed) {
            db_conn_cursor_failed(conn, static_cast<DB_ConnCursorId>(slot));
            return;
        }
        db_cli_close(def);
        db_cache_check_max_cursors(conn, &conn->conn_cursors[slot]);
    }
};

// Runs a TABAUTH query with up to four text parameters and ORs the masks of
// its rows into *mask: 0 or -51.
int readMask(_DB_ConnectionRecord* conn, int slot, const std::u16string& sql,
             const WCHAR* const* params, int nparams, int32_t* mask) {
    // The caller zeroes *mask, since rows are only ORed in. After a failure it may hold the bits
    // of rows fetched before the error.
    ReadStmt stmt(conn, slot);
    WCHAR auth[4][2] = {};
    int rc = stmt.prepare(sql.c_str());
    // Parameters are bound in array order, which has to be the order of the ? markers. Each one
    // gets the table-name length, the larger of the two limits, so that one loop serves owners,
    // groups and tables.
    for (int i = 0; rc == 0 && i < nparams; ++i)
        rc = db_cli_bind_by_pos(stmt.def, SQL_C_WCHAR, SQL_VARCHAR, kGrantTableUnits,
                                const_cast<WCHAR*>(params[i]), kGrantTableUnits, nullptr);
    // Each column gets one letter plus its terminator. The buffers stay attached to the statement,
    // and each fetch overwrites them.
    for (int i = 0; rc == 0 && i < 4; ++i)
        rc = db_cli_define_by_pos(stmt.def, SQL_C_WCHAR, auth[i], 2, nullptr);
    if (rc == 0)
        rc = db_cli_execute_stmt(stmt.def, 1);
    while (rc == 0 && (rc = db_cli_fetch(stmt.def)) == 0)
        *mask |= bitsOf(auth);
    // End of rows is the one good way out. A failed prepare, bind or execute skips the loop and
    // arrives here with its own code. A query without rows succeeds and leaves *mask as it was.
    if (rc != DB_CLI_END_OF_ROWS) {
        logPermissionFailure(conn, *stmt.def);
        stmt.finish(true);
        return ZE_DBMS_ERROR;
    }
    stmt.finish(false);
    return 0;
}

// The number of TABAUTH rows of owner.table: 0 or -51.
int countGrants(_DB_ConnectionRecord* conn, int slot, const WCHAR* owner, const WCHAR* table,
                int32_t* count) {
    ReadStmt stmt(conn, slot);
    *count = 0;
    int rc =
        stmt.prepare(u"SELECT COUNT(*) FROM SYSCAT.TABAUTH WHERE TABSCHEMA = ? AND TABNAME = ?");
    if (rc == 0)
        rc = db_cli_bind_by_pos(stmt.def, SQL_C_WCHAR, SQL_VARCHAR, kGrantOwnerUnits,
                                const_cast<WCHAR*>(owner), kGrantOwnerUnits, nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(stmt.def, SQL_C_WCHAR, SQL_VARCHAR, kGrantTableUnits,
                                const_cast<WCHAR*>(table), kGrantTableUnits, nullptr);
    if (rc == 0)
        rc = db_cli_define_by_pos(stmt.def, SQL_C_SLONG, count, sizeof *count, nullptr);
    if (rc == 0)
        rc = db_cli_execute_stmt(stmt.def, 1);
    if (rc == 0)
        rc = db_cli_fetch(stmt.def);
    // End of rows is accepted too and leaves the count at the 0 set on entry.
    if (rc != 0 && rc != DB_CLI_END_OF_ROWS) {
        logPermissionFailure(conn, *stmt.def);
        stmt.finish(true);
        return ZE_DBMS_ERROR;
    }
    stmt.finish(false);
    return 0;
}

// The prefix is matched in any letter case and is six characters long, which is why callers step
// over it with + 6: "Group:staff" yields "staff".
bool isGroup(const WCHAR* grantee) {
    return ZES_wstrncasecmp(grantee, u"group:", 6) == 0;
}

// " <privileges> ON table TO|FROM grantee" of a GRANT or REVOKE, the user
// form (TO USER) when asked.
std::u16string permissionText(const char* verb, const std::u16string& privileges,
                              const WCHAR* table, const WCHAR* grantee, bool as_user,
                              bool grant_option) {
    // Only the first letter of verb is tested; anything but 'G' produces the FROM form of a
    // REVOKE.
    const bool grant = verb[0] == 'G';
    // The privileges are appended here, so the first %U of each format below receives an empty
    // string. The table name goes into the text as given, which is why the callers check it first.
    std::u16string sql = db2sys::sqlf("%s ", verb) + privileges;
    if (as_user)
        sql += db2sys::sqlf(grant ? "%U ON %U TO USER %U" : "%U ON %U FROM USER %U", u"", table,
                            grantee);
    else if (isGroup(grantee))
        sql += db2sys::sqlf(grant ? "%U ON %U TO %s%U" : "%U ON %U FROM %s%U", u"", table, "GROUP ",
                            grantee + 6);
    else
        sql += db2sys::sqlf(grant ? "%U ON %U TO %U" : "%U ON %U FROM %U", u"", table, grantee);
    if (grant_option)
        sql += u" WITH GRANT OPTION";
    return sql;
}

// "UPDATE, INSERT, " ... with the final comma turned into a blank.
std::u16string privilegeList(int32_t mask, bool select_first) {
    // Bits outside the four privileges are ignored, and a mask without any of them gives an empty
    // list. Callers turn such masks away beforehand, as the statement would have no privilege in
    // it.
    std::u16string list;
    if (select_first && (mask & DB_TABLE_PRIV_SELECT))
        list += u"SELECT, ";
    if (mask & DB_TABLE_PRIV_UPDATE)
        list += u"UPDATE, ";
    if (mask & DB_TABLE_PRIV_INSERT)
        list += u"INSERT, ";
    if (mask & DB_TABLE_PRIV_DELETE)
        list += u"DELETE, ";
    if (!select_first && (mask & DB_TABLE_PRIV_SELECT))
        list += u"SELECT, ";
    // Each entry ends in a comma and a blank, so the last comma sits two from the end: "SELECT,
    // DELETE, " becomes "SELECT, DELETE" followed by two blanks.
    if (list.size() >= 2)
        list.replace(list.size() - 2, 1, u" ");
    return list;
}

int alterPermissions(_DB_ConnectionRecord* conn, const char* verb, const WCHAR* table, int32_t mask,
                     int grant_option, const WCHAR* grantee) {
    const bool grant = verb[0] == 'G';
    // A REVOKE names SELECT first, a GRANT names it last.
    const std::u16string list = privilegeList(mask, !grant);
    int rc = db_execute_permission_stmt(
        conn, permissionText(verb, list, table, grantee, false, grant_option != 0).c_str(), 0);
    // The first attempt leaves open whether the name is a user or a group. When DB2 can't decide,
    // the same statement is sent again with the USER keyword. A "group:" grantee already carries
    // GROUP in the first attempt.
    if (rc == DB_TABLE_ERR_USER_OR_GROUP)
        rc = db_execute_permission_stmt(
            conn, permissionText(verb, list, table, grantee, true, grant_option != 0).c_str(), 0);
    // A missing right of the caller is reported as DB_TABLE_ERR_GRANT for a REVOKE as well as for
    // a GRANT.
    return rc == DB_TABLE_ERR_NO_PRIVILEGE ? static_cast<int>(DB_TABLE_ERR_GRANT) : rc;
}

} // namespace

int db_execute_permission_stmt(_DB_ConnectionRecord* conn, const WCHAR* text, int ignore) {
    if (conn == nullptr || text == nullptr)
        return ZE_INVALID_POINTER;
    const int rc = db_execute_ddlsql(conn, text, 0, 1);
    // DB_CLI_NO_ROWS counts as success, since a GRANT or REVOKE has no rows to report. A non-zero
    // ignore turns the remaining execution failures into 0 as well, but not the null checks above.
    return rc == 0 || rc == DB_CLI_NO_ROWS || ignore ? 0 : rc;
}

int S_get_permissions(_DB_ConnectionRecord* conn, const WCHAR* grantee, const WCHAR* table,
                      int32_t* mask, int) {
    if (conn == nullptr || grantee == nullptr || mask == nullptr)
        return ZE_INVALID_POINTER;
    *mask = 0;
    if (db_table_check_name(conn, table) != 0 || db_table_check_grantee(grantee) != 0)
        return DB_TABLE_ERR_NOT_IDENTIFIER;
    WCHAR owner[DB_OWNER_UNITS] = {0}, bare[DB_TABLE_UNITS] = {0};
    // The grantee is the default owner: for grantee BOB an unqualified T is looked up as BOB.T.
    // Callers that mean another schema have to pass a qualified name.
    db_parse_table_name(conn, table, grantee, nullptr, owner, bare);
    db_strip_delimiters(owner);
    WCHAR who[DB_NAME_UNITS + 1] = {0};
    ZES_wstrncpy(who, grantee, DB_NAME_UNITS);
    // DB2 stores ordinary identifiers in upper case, so an undelimited name is folded to match the
    // catalog. A delimited one keeps its case.
    if (who[0] != u'"')
        UPPERCASE(conn, who, DB_NAME_UNITS + 1);
    // An owner holds the full mask without its privileges being read one by one. The TABAUTH count
    // only shows whether the table exists.
    if (ZES_wstrcmp(who, owner) == 0) {
        int32_t count = 0;
        const int rc = countGrants(conn, DB_CC_TABAUTH_COUNT, owner, bare, &count);
        if (rc != 0)
            return rc;
        *mask = DB_TABLE_PRIV_OWNER;
        DB_trans_def_commit(conn);
        return count < 1 ? static_cast<int>(ZE_TABLE_NOEXIST) : 0;
    }
    int rc = 0;
    if (isGroup(who)) {
        const WCHAR* group = who + 6;
        // The group is bound twice, once for each half of the UNION. The text is constant, so this
        // query can use a kept statement of the connection.
        const WCHAR* params[4] = {group, owner, bare, group};
        rc = readMask(conn, DB_CC_TABAUTH_QUERY,
                      u"SELECT DELETEAUTH, INSERTAUTH, SELECTAUTH, UPDATEAUTH FROM SYSCAT.TABAUTH "
                      u"WHERE GRANTEE = ? AND TABSCHEMA = ? AND TABNAME = ? UNION SELECT "
                      u"'Y','Y','Y','Y' FROM SYSCAT.DBAUTH WHERE GRANTEE = ? AND DBADMAUTH = 'Y'",
                      params, 4, mask);
    } else {
        std::u16string list;
        // PUBLIC needs no list of its own: the query then reads IN ('PUBLIC','PUBLIC'), and the
        // repeat changes nothing.
        if (ZES_wstrncasecmp(who, u"PUBLIC", 6) == 0)
            list = db2sys::sqlf("'%U'", db2sys::literal(who).c_str());
        else if ((rc = db2tab_grantee_list(conn, who, list)) != 0)
            return rc;
        // The grantee list varies in length, so names are written into the text instead of bound,
        // and the query runs on a fresh statement. The DBAUTH half adds a row of four 'Y' for a
        // database administrator, which sets all four bits even without a TABAUTH row.
        const std::u16string sql = db2sys::sqlf(
            "SELECT DELETEAUTH, INSERTAUTH, SELECTAUTH, UPDATEAUTH FROM SYSCAT.TABAUTH WHERE "
            "GRANTEE IN ('PUBLIC',%U) AND TABSCHEMA = '%U' AND TABNAME = '%U' UNION SELECT "
            "'Y','Y','Y','Y' FROM SYSCAT.DBAUTH WHERE GRANTEE IN ('PUBLIC',%U) AND DBADMAUTH = "
            "'Y'",
            list.c_str(), db2sys::literal(owner).c_str(), db2sys::literal(bare).c_str(),
            list.c_str());
        rc = readMask(conn, DB_CONN_CURSORS, sql, nullptr, 0, mask);
    }
    if (rc != 0)
        return rc;
    DB_trans_def_commit(conn);
    return 0;
}

// Like the two functions below, a plain entry to S_get_permissions: an unqualified table is taken
// to be the user's own. DB_table_get_user_permissions takes it to be the current user's.
int DB_table_get_permissions(_DB_ConnectionRecord* conn, const WCHAR* user, const WCHAR* table,
                             int32_t* mask) {
    return S_get_permissions(conn, user, table, mask, 1);
}

int DB_table_get_grantee_permissions(_DB_ConnectionRecord* conn, const WCHAR* grantee,
                                     const WCHAR* table, int32_t* mask) {
    return S_get_permissions(conn, grantee, table, mask, 1);
}

int db_table_get_granted_permissions(_DB_ConnectionRecord* conn, const WCHAR* grantee,
                                     const WCHAR* table, int32_t* mask) {
    return S_get_permissions(conn, grantee, table, mask, 1);
}

int DB_table_grant_access(_DB_ConnectionRecord* conn, const WCHAR* table, int32_t mask,
                          int grant_option, const WCHAR* grantee) {
    // Write rights bring SELECT along, so a request for INSERT alone grants INSERT and SELECT. The
    // lower-case db_table_grant_access grants the mask exactly as given.
    if (mask & DB_TABLE_PRIV_WRITE)
        mask |= DB_TABLE_PRIV_SELECT;
    return db_table_grant_access(conn, table, mask, grant_option, grantee);
}

int db_table_grant_access(_DB_ConnectionRecord* conn, const WCHAR* table, int32_t mask,
                          int grant_option, const WCHAR* grantee) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    if (db_table_check_name(conn, table) != 0 || db_table_check_grantee(grantee) != 0)
        return DB_TABLE_ERR_NOT_IDENTIFIER;
    // Granting nothing is an error, while both revoke functions answer an empty mask with 0.
    if ((mask & DB_TABLE_PRIV_OWNER) == 0)
        return ZE_INVALID_PARAM_VALUE;
    return alterPermissions(conn, "GRANT", table, mask, grant_option, grantee);
}

int DB_table_revoke_access(_DB_ConnectionRecord* conn, const WCHAR* table, int32_t mask,
                           const WCHAR* grantee) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    if ((mask & DB_TABLE_PRIV_OWNER) == 0)
        return 0;
    if (db_table_check_name(conn, table) != 0 || db_table_check_grantee(grantee) != 0)
        return DB_TABLE_ERR_NOT_IDENTIFIER;
    WCHAR database[DB_DATABASE_UNITS] = {0}, owner[DB_OWNER_UNITS] = {0},
          bare[DB_TABLE_UNITS] = {0}, full[DB_NAME_OUT_UNITS];
    // The name is resolved against the current user and rebuilt in full, because the permission
    // lookup would default the owner to the grantee. With current user ALICE, table T and grantee
    // BOB, it would otherwise read BOB.T instead of ALICE.T.
    db_parse_table_name(conn, table, conn->current_user, database, owner, bare);
    DB_table_make_name(database[0] ? database : nullptr, owner, bare, full);
    int32_t held = 0;
    const int rc = DB_table_get_grantee_permissions(conn, grantee, full, &held);
    if (rc != 0)
        return rc;
    // SELECT has to stay while a write right remains that this call doesn't remove. With SELECT,
    // INSERT and UPDATE held, revoking SELECT | UPDATE removes only UPDATE and still returns 0.
    // Revoking SELECT alone leaves an empty mask and ends in DB_TABLE_ERR_REVOKE_WRITE_FIRST.
    if ((mask & DB_TABLE_PRIV_SELECT) && (held & DB_TABLE_PRIV_WRITE & ~mask) != 0) {
        mask &= ~DB_TABLE_PRIV_SELECT;
        if ((mask & DB_TABLE_PRIV_OWNER) == 0)
            return DB_TABLE_ERR_REVOKE_WRITE_FIRST;
    }
    return db_table_revoke_access(conn, table, mask, grantee);
}

// Revokes the mask as given, without the rule that ties SELECT to the write rights.
int db_table_revoke_access(_DB_ConnectionRecord* conn, const WCHAR* table, int32_t mask,
                           const WCHAR* grantee) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    if (db_table_check_name(conn, table) != 0 || db_table_check_grantee(grantee) != 0)
        return DB_TABLE_ERR_NOT_IDENTIFIER;
    if ((mask & DB_TABLE_PRIV_OWNER) == 0)
        return 0;
    return alterPermissions(conn, "REVOKE", table, mask, 0, grantee);
}

int db_table_duplicate_grants(_DB_ConnectionRecord* conn, const WCHAR* source, const WCHAR* target,
                              int) {
    WCHAR owner[DB_OWNER_UNITS] = {0}, bare[DB_TABLE_UNITS] = {0};
    const int checked = db2tab::duplicateSource(conn, source, target, owner, bare);
    if (checked != 0)
        return checked;
    // The second column is one string of eight letters whose order has to match kNames below. The
    // source's owner is left out of the result. ORDER BY puts rows of one grantee side by side,
    // which the comparison with previous relies on.
    const std::u16string sql = db2sys::sqlf(
        "SELECT DISTINCT auth.grantee, auth.CONTROLAUTH || auth.ALTERAUTH || auth.DELETEAUTH || "
        "auth.INDEXAUTH || auth.INSERTAUTH || auth.SELECTAUTH || auth.REFAUTH || auth.UPDATEAUTH "
        "FROM syscat.tabauth auth WHERE auth.tabschema = UPPER ('%U') AND auth.tabname = UPPER "
        "('%U')  AND auth.grantee != UPPER ('%U') ORDER BY GRANTEE",
        db2sys::literal(owner).c_str(), db2sys::literal(bare).c_str(),
        db2sys::literal(owner).c_str());
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    WCHAR grantee[kGrantOwnerUnits + 1] = {0}, previous[kGrantOwnerUnits + 1] = {0}, auth[9] = {0};
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, grantee, kGrantOwnerUnits + 1, nullptr);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, auth, 9, nullptr);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    static const char16_t* const kNames[8] = {u"CONTROL", u"ALTER",  u"DELETE",     u"INDEX",
                                              u"INSERT",  u"SELECT", u"REFERENCES", u"UPDATE"};
    int result = 0;
    while (result == 0 && rc == 0 && (rc = db_cli_fetch(&def)) == 0) {
        if (ZES_wstrcmp(grantee, previous) == 0)
            continue;
        ZES_wstrcpy(previous, grantee);
        // PUBLIC is let through even if the name check refuses it; other refused names are passed
        // over without an error.
        if (db_table_check_grantee(grantee) != 0 && ZES_wstrcmp(grantee, u"PUBLIC") != 0)
            continue;
        std::u16string with_option, plain;
        // Sorts the letters into two lists, because WITH GRANT OPTION applies to a whole
        // statement. "NNGNYYNN" gives " DELETE" with the option and " INSERT,SELECT" without it;
        // an 'N' adds nothing. The leading blank separates the list from the word GRANT.
        for (int i = 0; i < 8 && auth[i] != 0; ++i) {
            std::u16string& list = auth[i] == u'G' ? with_option : plain;
            if (auth[i] == u'Y' || auth[i] == u'G')
                list += std::u16string(list.empty() ? u" " : u",") + kNames[i];
        }
        // This grantee gets the USER keyword from the start; there is no second attempt here as in
        // alterPermissions.
        const bool admin = ZES_wstrcmp(grantee, u"ZEL") == 0;
        if (!with_option.empty())
            result = db_execute_ddlsql(
                conn,
                (u"GRANT" + db2sys::sqlf(admin ? "%U ON %U TO USER %U WITH GRANT OPTION"
                                               : "%U ON %U TO %U WITH GRANT OPTION",
                                         with_option.c_str(), target, grantee))
                    .c_str(),
                0, 1);
        if (result == 0 && !plain.empty())
            result = db_execute_ddlsql(
                conn,
                (u"GRANT" + db2sys::sqlf(admin ? "%U ON %U TO USER %U" : "%U ON %U TO %U",
                                         plain.c_str(), target, grantee))
                    .c_str(),
                0, 1);
        if (result == DB_CLI_NO_ROWS)
            result = 0;
    }
    // A failed GRANT keeps its own code. Otherwise anything but end of rows means that the query
    // failed, including a prepare or execute error that skipped the loop. Grants made before a
    // failure are not undone here.
    if (result == 0 && rc != DB_CLI_END_OF_ROWS) {
        db_cli_set_xerr(conn, &def);
        result = ZE_DBMS_ERROR;
    }
    db_cli_free(&def);
    return result;
}

int DB_table_get_user_permissions(_DB_ConnectionRecord* conn, const WCHAR* user, const WCHAR* table,
                                  int32_t* mask) {
    if (conn == nullptr || user == nullptr || mask == nullptr)
        return ZE_INVALID_POINTER;
    *mask = 0;
    if (db_table_check_name(conn, table) != 0 || db_table_check_grantee(user) != 0)
        return DB_TABLE_ERR_NOT_IDENTIFIER;
    WCHAR database[DB_DATABASE_UNITS] = {0}, owner[DB_OWNER_UNITS] = {0},
          bare[DB_TABLE_UNITS] = {0};
    // The default owner is the current user, not the user being asked about.
    db_parse_table_name(conn, table, conn->current_user, database, owner, bare);
    // The raster lookup below compares the database name, so a table given without one takes the
    // current database.
    if (database[0] == 0)
        ZES_wstrncpy(database, conn->current_database, DB_DATABASE_UNITS - 1);
    if (db_compare_names(conn, user, owner) == 0) {
        // The catalog holds schema names without delimiters, so they come off before the owner is
        // bound.
        db_strip_delimiters(owner);
        int32_t count = 0;
        const int rc = countGrants(conn, DB_CONN_CURSORS, owner, bare, &count);
        if (rc != 0)
            return rc;
        if (count < 1)
            return ZE_TABLE_NOEXIST;
        *mask = DB_TABLE_PRIV_OWNER;
        return 0;
    }
    WCHAR full[DB_NAME_OUT_UNITS];
    DB_table_make_name(nullptr, owner, bare, full);
    LONG held = 0;
    int rc = db_get_user_access_info_table(conn, user, full, &held);
    // Runs before rc is looked at, so the access info is cleared on the failure path too.
    db_get_access_info_clear(conn);
    // Having no privilege is an answer, not an error: the call returns 0 and *mask keeps the 0 set
    // on entry.
    if (rc != 0 || held == 0)
        return rc == DB_TABLE_ERR_NO_PRIVILEGE ? 0 : rc;
    // The raster data of the table: its block table's rights bound the mask.
    WCHAR rascols[DB_NAME_OUT_UNITS];
    db_make_rascol_table_name(conn, rascols);
    const std::u16string sql =
        db2sys::sqlf("SELECT rastercolumn_id FROM %U WHERE database_name = ? "
                     "AND owner = ? AND table_name = ?",
                     rascols);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    // A negative id stands for a table without a raster column and skips the block table check.
    int32_t id = -1;
    rc = db_cli_prepare_stmt(&def, sql.c_str());
    // In the order of the three ? markers; units holds the matching lengths.
    const WCHAR* params[3] = {database, owner, bare};
    const int units[3] = {kGrantOwnerUnits, kGrantOwnerUnits, kGrantTableUnits};
    for (int i = 0; rc == 0 && i < 3; ++i)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, units[i],
                                const_cast<WCHAR*>(params[i]), units[i], nullptr);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &id, sizeof id, nullptr);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc == 0)
        rc = db_cli_fetch(&def);
    // No row means that the table has no raster column, which is a normal result.
    if (rc == DB_CLI_END_OF_ROWS) {
        id = -1;
        rc = 0;
    }
    if (rc != 0) {
        // The error is taken from def before the free.
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return ZE_DBMS_ERROR;
    }
    db_cli_free(&def);
    if (id >= 0) {
        // The block table lives in the owner's schema and carries the raster column's id: owner
        // GIS and id 7 give GIS.ZEL_blk_7.
        const std::u16string block = db2sys::sqlf("%U.ZEL_blk_%d", owner, static_cast<int>(id));
        LONG block_mask = 0;
        rc = db_get_user_access_info_table(conn, user, block.c_str(), &block_mask);
        db_get_access_info_clear(conn);
        if (rc != 0 && rc != DB_TABLE_ERR_NO_PRIVILEGE)
            return rc;
        // No rights on the block table leave the table's own.
        if (block_mask != 0)
            held &= block_mask;
    }
    *mask = held;
    return 0;
}
