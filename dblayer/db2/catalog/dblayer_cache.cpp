// Privileges on tables and the spatial index of a layer (dblayer_cache.h).
#include "dblayer_cache.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dbinstance.h"
#include "dbname.h"
#include "dbstream.h"
#include "dbsystab_util.h"
#include "zel_errors.h"
#include "zelerrlog.h"
#include "zellayer.h"
#include "zelwstr.h"

using namespace db2cli;

// The grantee list of a user: its groups upper-cased, then the user (dbtable_io_describe).
int db2tab_grantee_list(_DB_ConnectionRecord* conn, const WCHAR* user, std::u16string& out);

namespace {

// SYSCAT.TABAUTH marks a held privilege with Y and one that may also be granted to others with G;
// N means not held.
bool grants(const char* v) {
    return v[0] == 'Y' || v[0] == 'G';
}

// The failure of a privilege question: recorded, logged; the statement
// dropped. -51.
int permissionFailed(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, DB_AccessQuery* q,
                     const WCHAR* table) {
    // The error is copied out of the statement first, because db_get_access_info_clear frees both
    // the statement and q. The next question then prepares a new one.
    DB_CliErrorRecord e = odbc_error(conn, &q->def.hstmt, DB_CLI_ERR_DBMS);
    ZES_print_zelerr(conn->error_log, 0, "Error in S_execute_permission_query (%U)\n", table);
    if (stream != nullptr)
        db_stream_err(stream, e);
    else
        dberr(conn, e);
    db_get_access_info_clear(conn);
    return ZE_DBMS_ERROR;
}

// Prepares the statement for user's grantees: 0 or the failure.
int prepareQuery(_DB_ConnectionRecord* conn, DB_AccessQuery* q, const WCHAR* user) {
    std::u16string list;
    int rc = db2tab_grantee_list(conn, user, list);
    if (rc != 0)
        return rc;
    // The same list ends both IN clauses, each already opened with 'PUBLIC', so the closing
    // bracket is added once here. The second half yields a row of four Y for a database
    // administrator, who thus holds all four privileges without a grant on the table.
    list += u") ";
    const std::u16string sql = db2sys::sqlf(
        "%s%U%s%U",
        "SELECT SELECTAUTH, DELETEAUTH, INSERTAUTH, UPDATEAUTH FROM SYSCAT.TABAUTH WHERE "
        "TABSCHEMA = ? AND TABNAME = ? AND GRANTEE IN ('PUBLIC',",
        list.c_str(),
        " UNION SELECT 'Y', 'Y', 'Y', 'Y' FROM SYSCAT.DBAUTH WHERE DBADMAUTH = 'Y' AND GRANTEE "
        "IN ('PUBLIC',",
        list.c_str());
    db_cli_init(conn, &q->def);
    rc = db_cli_prepare_stmt(&q->def, sql.c_str());
    // Columns and markers are tied to q's own buffers, so asking about another table only means
    // refilling owner and table and executing again. q must not move while the statement lives.
    for (int i = 0; rc == 0 && i < 4; ++i)
        rc = db_cli_define_by_pos(&q->def, SQL_C_CHAR, q->auth[i], sizeof q->auth[i],
                                  &q->auth_ind[i]);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&q->def, SQL_C_WCHAR, SQL_CHAR, 64, q->owner, 33, &q->owner_ind);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&q->def, SQL_C_WCHAR, SQL_CHAR, 320, q->table, 161, &q->table_ind);
    if (rc != 0)
        return ZE_DBMS_ERROR;
    ZES_wstrncpy(q->user, user, 32);
    return 0;
}

// The walk's privileges of owner.table in database: the first fetched
// layer of that table; 0 for a table the walk does not hold.
LONG S_get_table_permissions(_DB_ConnectionRecord* conn, const WCHAR* database, const WCHAR* owner,
                             const WCHAR* table) {
    _ZE_LayerRecord* records = nullptr;
    int32_t* privileges = nullptr;
    const int32_t n = db_layer_walk_records(conn, &records, &privileges);
    for (int32_t i = 0; i < n; ++i)
        if (ZES_wstrcmp(records[i].table, table) == 0 &&
            ZES_wstrcmp(records[i].owner, owner) == 0 &&
            (database[0] == 0 || ZES_wstrcasecmp(records[i].database, database) == 0))
            return privileges[i];
    return 0;
}

// Takes the shortest way to an answer: the owner needs no query, a finished walk already holds the
// current user's bits, and only then is the catalogue asked. A result without any bit is returned
// as DB_PRIV_NONE, so 0 means that at least one privilege is held.
int accessInfo(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, const WCHAR* user,
               const WCHAR* table, LONG* privileges) {
    if (conn == nullptr || table == nullptr || privileges == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR current[DB_NAME_UNITS + 1] = {0};
    DB_instance_get_current_user(conn, current);
    const WCHAR* who = user != nullptr ? user : current;
    WCHAR database[DB_DATABASE_UNITS] = {0}, owner[DB_OWNER_UNITS] = {0},
          bare[DB_TABLE_UNITS] = {0};
    int rc = db_parse_table_name(conn, table, who, database, owner, bare);
    if (rc != 0)
        return rc;
    db_strip_delimiters(owner);
    *privileges = 0;
    if (ZES_wstrcasecmp(owner, who) == 0) {
        *privileges = DB_PRIV_OWNER;
        return 0;
    }
    // The walk's bits belong to the current user, so a named user goes to the catalogue even when
    // a walk is there.
    if (user == nullptr && db_layer_walk_records(conn, nullptr, nullptr) > 0)
        *privileges = S_get_table_permissions(conn, database, owner, bare);
    else if ((rc = S_execute_permission_query(conn, stream, database, owner, bare, user,
                                              privileges)) != 0)
        return rc;
    return *privileges == 0 ? static_cast<int>(DB_PRIV_NONE) : 0;
}

} // namespace

// Keeps one prepared statement on the connection while the user stays the same, and ORs the rows
// of all grantees: if PUBLIC has Y,N,N,N and a group N,N,G,N, the answer is select and insert. A
// null user stands for the current one; the owner shortcut applies only to a named user. No grant
// at all gives 0 with no bits set.
int S_execute_permission_query(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                               const WCHAR* database, const WCHAR* owner, const WCHAR* table,
                               const WCHAR* user, LONG* privileges) {
    if (conn == nullptr || owner == nullptr || table == nullptr || privileges == nullptr)
        return ZE_INVALID_POINTER;
    *privileges = 0;
    WCHAR current[DB_NAME_UNITS + 1] = {0};
    DB_instance_get_current_user(conn, current);
    if (user != nullptr && ZES_wstrcasecmp(user, owner) == 0) {
        *privileges = DB_PRIV_OWNER;
        return 0;
    }
    // Catalogue names of users are upper case unless they were delimited.
    WCHAR who[DB_NAME_UNITS + 1] = {0};
    ZES_wstrncpy(who, user != nullptr ? user : current, DB_NAME_UNITS);
    if (who[0] == u'"')
        db_strip_delimiters(who);
    else
        UPPERCASE(conn, who, DB_NAME_UNITS + 1);
    DB_AccessQuery* q = conn->access_query;
    // A statement made for another user holds that user's groups: made again.
    if (q != nullptr && db_access_query_is_initialized(conn) && ZES_wstrcmp(q->user, who) != 0)
        db_get_access_info_clear(conn);
    if (conn->access_query == nullptr) {
        q = new (std::nothrow) DB_AccessQuery();
        if (q == nullptr)
            return ZE_OUT_OF_SVMEM;
        conn->access_query = q;
    }
    q = conn->access_query;
    ZES_wstrncpy(q->database, database != nullptr ? database : u"", 32);
    ZES_wstrncpy(q->owner, owner, 32);
    ZES_wstrncpy(q->table, table, 160);
    q->owner_ind = q->table_ind = SQL_NTS;
    if (!db_access_query_is_initialized(conn)) {
        const int rc = prepareQuery(conn, q, who);
        if (rc == ZE_DBMS_ERROR)
            return permissionFailed(conn, stream, q, table);
        if (rc != 0) {
            db_get_access_info_clear(conn);
            return rc;
        }
        db_access_query_set_init_flag(conn, 1);
    } else {
        // The cursor of the last execution has to be closed before the prepared statement can run
        // again.
        db_cli_close(&q->def);
    }
    int rc = db_cli_execute_stmt(&q->def, 1);
    if (rc == DB_CLI_NO_ROWS)
        rc = 0;
    static const LONG kBits[4] = {DB_PRIV_SELECT, DB_PRIV_DELETE, DB_PRIV_INSERT, DB_PRIV_UPDATE};
    while (rc == 0) {
        // The literal is eight bytes with its closing null, four times the text N. Resetting it
        // for each row keeps a Y of the previous row from counting again.
        std::memcpy(q->auth, "N\0N\0N\0N", sizeof q->auth);
        if ((rc = db_cli_fetch(&q->def)) != 0)
            break;
        for (int i = 0; i < 4; ++i)
            if (q->auth_ind[i] != SQL_NULL_DATA && grants(q->auth[i]))
                *privileges |= kBits[i];
    }
    // Bits gathered before a failed fetch are thrown away, so the caller gets no partial answer.
    if (rc != DB_CLI_END_OF_ROWS) {
        *privileges = 0;
        return permissionFailed(conn, stream, q, table);
    }
    db_cli_close(&q->def);
    return 0;
}

// Asks for the current user, which lets a finished walk answer. A failed query is recorded on the
// stream when there is one, else on the connection.
int db_get_access_info_table(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                             const WCHAR* table, LONG* privileges) {
    return accessInfo(conn, stream, nullptr, table, privileges);
}

// A null user is refused here, because accessInfo would take it for the current user.
int db_get_user_access_info_table(_DB_ConnectionRecord* conn, const WCHAR* user, const WCHAR* table,
                                  LONG* privileges) {
    if (user == nullptr)
        return ZE_INVALID_POINTER;
    return accessInfo(conn, nullptr, user, table, privileges);
}

void db_get_access_info_clear(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return;
    // The statement is freed while the record that holds it still exists. With pointer and flag
    // both reset, a second call finds nothing to free and the next question prepares again.
    if (conn->access_query != nullptr) {
        db_cli_free(&conn->access_query->def);
        delete conn->access_query;
        conn->access_query = nullptr;
    }
    db_access_query_set_init_flag(conn, 0);
}

int db_access_info_get(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                       _ZE_LayerRecord* layer) {
    if (conn == nullptr || layer == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR name[DB_NAME_OUT_UNITS];
    db_make_user_table_name(layer, name);
    LONG bits = 0;
    int rc = db_get_access_info_table(conn, stream, name, &bits);
    db_get_access_info_clear(conn);
    if (rc != 0)
        return rc;
    // Without the select privilege the layer counts as not accessible, even if other bits are
    // held, and its privileges field stays untouched.
    if ((bits & DB_PRIV_SELECT) == 0)
        return DB_PRIV_NONE;
    // A view layer keeps at most the select bits; insert, update and delete are taken away even
    // when granted.
    if (layer->eflags & ZE_LAYER_VIEW)
        bits &= DB_PRIV_SELECT;
    layer->privileges = bits;
    return 0;
}

// Fills the privilege slots of a finished walk in place, from which S_get_table_permissions later
// answers. Without such a walk n is 0 and nothing is asked. A failure stops at the layer
// concerned, with the slots before it already filled.
int S_get_bulk_permissions(_DB_ConnectionRecord* conn) {
    _ZE_LayerRecord* records = nullptr;
    int32_t* privileges = nullptr;
    const int32_t n = db_layer_walk_records(conn, &records, &privileges);
    WCHAR current[DB_NAME_UNITS + 1] = {0};
    DB_instance_get_current_user(conn, current);
    for (int32_t i = 0; i < n; ++i) {
        if (ZES_wstrcasecmp(records[i].owner, current) == 0) {
            privileges[i] = DB_PRIV_OWNER;
            continue;
        }
        LONG bits = 0;
        const int rc = S_execute_permission_query(
            conn, nullptr, records[i].database, records[i].owner, records[i].table, nullptr, &bits);
        if (rc != 0)
            return rc;
        // The bits go to the first fetched layer of the table.
        int32_t first = i;
        // With layers on roads, parks and roads, the third finds k = 0: its bits are merged into
        // slot 0 and copied to slot 2. Slot 0 is the one S_get_table_permissions finds first.
        for (int32_t k = 0; k < i; ++k)
            if (ZES_wstrcmp(records[k].table, records[i].table) == 0 &&
                ZES_wstrcmp(records[k].owner, records[i].owner) == 0 &&
                ZES_wstrcasecmp(records[k].database, records[i].database) == 0) {
                first = k;
                break;
            }
        privileges[first] |= static_cast<int32_t>(bits);
        if (first != i)
            privileges[i] = privileges[first];
    }
    return 0;
}

// ---- Grid sizes --------------------------------------------------------------------------

bool db_parse_grid_sizes(const WCHAR* text, double grid[3]) {
    if (text == nullptr)
        return false;
    std::u16string t(text);
    double v[3] = {0, 0, 0};
    // Reads from the right, cutting each part off as it goes: "10,20.5,0" gives 0, then 20.5, then
    // 10. What is left for the first size must be one number, so a text with four parts fails on
    // the comma still in it.
    for (int k = 2; k >= 0; --k) {
        const size_t comma = k > 0 ? t.rfind(u',') : std::u16string::npos;
        if (k > 0 && comma == std::u16string::npos)
            return false;
        const std::u16string part = k > 0 ? t.substr(comma + 1) : t;
        // The whole part is one number (blanks around it allowed).
        std::string narrow;
        // The cast to char would turn characters outside ASCII into something unrelated, so they
        // end the parse.
        for (char16_t ch : part) {
            if (ch > 0x7f)
                return false;
            narrow += static_cast<char>(ch);
        }
        char* end = nullptr;
        const double d = std::strtod(narrow.c_str(), &end);
        while (end != nullptr && (*end == ' ' || *end == '\t'))
            ++end;
        // end still at the start means no number was read; isfinite turns down the inf and nan
        // that strtod accepts.
        if (narrow.empty() || end == narrow.c_str() || *end != 0 || !std::isfinite(d))
            return false;
        v[k] = d;
        if (k > 0)
            t.resize(comma);
    }
    // grid is written only after all three parts were read, so the caller's values survive a
    // refused text.
    for (int k = 0; k < 3; ++k)
        grid[k] = v[k];
    return true;
}

namespace {

// The grid sizes of the layer's metadata property "ZELSpatialIndex": 0 or
// -64 (no such record), -51.
int S_retrieve_spatial_index(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer) {
    WCHAR metadata[DB_NAME_OUT_UNITS];
    db_make_zelmetadata_table_name(conn, metadata);
    // The names go into the text as literals, not markers, hence the pass through db2sys::literal.
    // The order makes the lowest record_id decide when the property is stored twice.
    const std::u16string sql = db2sys::sqlf(
        "SELECT property, prop_value FROM %U WHERE object_name = '%U' AND object_owner = '%U' "
        "AND object_database = '%U' ORDER BY record_id",
        metadata, db2sys::literal(layer->table).c_str(), db2sys::literal(layer->owner).c_str(),
        db2sys::literal(layer->database).c_str());
    WCHAR property[33] = {0}, value[256] = {0};
    SQLLEN property_ind = 0, value_ind = 0;
    DB_CLI_DEF def;
    db_cli_init2(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, property, 33, &property_ind);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, value, 256, &value_ind);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc == DB_CLI_NO_ROWS)
        rc = 0;
    while (rc == 0 && (rc = db_cli_fetch(&def)) == 0) {
        if (property_ind == SQL_NULL_DATA || ZES_wstrcmp(property, u"ZELSpatialIndex") != 0)
            continue;
        double grid[3];
        // value is a local buffer and can still be read after the free. The first record with the
        // property settles the matter: if its text does not parse, no further one is tried.
        db_cli_free(&def);
        if (value_ind == SQL_NULL_DATA || !db_parse_grid_sizes(value, grid))
            return DB_SPIDX_NONE;
        for (int k = 0; k < 3; ++k)
            layer->grid[k] = grid[k];
        return 0;
    }
    if (rc != DB_CLI_END_OF_ROWS) {
        db_dberr_of(conn, &def);
        db_cli_free(&def);
        return ZE_DBMS_ERROR;
    }
    db_cli_free(&def);
    return DB_SPIDX_NONE;
}

} // namespace

// Looks for the arguments of the spatial index in the catalogue first and falls back to the
// layer's metadata. If neither gives three sizes, the grid is set to 0 and the metadata's code
// returned, so no stale sizes stay; a failed catalogue query, in contrast, leaves the grid as it
// was.
int S_set_spidx_values(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer) {
    if (conn == nullptr || layer == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR arguments[257] = {0};
    SQLLEN owner_ind = SQL_NTS, table_ind = SQL_NTS, arguments_ind = 0;
    DB_CLI_DEF def;
    db_cli_init2(conn, &def);
    int rc = db_cli_prepare_stmt(
        &def, u"SELECT VARCHAR(IEARGUMENTS,256) FROM SYSCAT.INDEXES WHERE TABSCHEMA = ? AND "
              u"TABNAME = ? AND IESCHEMA = 'DB2GSE' AND IENAME = 'SPATIAL_INDEX' AND "
              u"IEARGUMENTS IS NOT NULL");
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, ZE_LAYER_NAME_LEN, layer->owner,
                                ZE_LAYER_NAME_LEN, &owner_ind);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, ZE_LAYER_TABLE_LEN, layer->table,
                                ZE_LAYER_TABLE_LEN, &table_ind);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, arguments, 257, &arguments_ind);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    // No rows is let through, since a table without such an index is an ordinary case that the
    // metadata may still answer.
    if (rc != 0 && rc != DB_CLI_NO_ROWS) {
        db_dberr_of(conn, &def);
        db_cli_free(&def);
        db_rollback_ddlsql2(conn);
        return rc;
    }
    const int fetched = db_cli_fetch(&def);
    double grid[3];
    if (fetched == 0 && arguments_ind != SQL_NULL_DATA && db_parse_grid_sizes(arguments, grid)) {
        for (int k = 0; k < 3; ++k)
            layer->grid[k] = grid[k];
        rc = 0;
    } else {
        // No index of the type (or no arguments that read as three sizes):
        // the metadata's.
        rc = S_retrieve_spatial_index(conn, layer);
        if (rc != 0)
            layer->grid[0] = layer->grid[1] = layer->grid[2] = 0;
    }
    db_cli_free(&def);
    // Ends the transaction of the reads on the second connection, whichever way the sizes were
    // found.
    db_commit_ddlsql2(conn);
    return rc;
}
