#include <cstdlib>
#include <cstring>
#include <new>

#include "dbcli.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbinstance.h"
#include "dbname.h"
#include "zel_errors.h"
#include "zelconfig.h"
#include "zelerrlog.h"
#include "zelutil.h"
#include "zelwstr.h"
#include <initializer_list>

using namespace db2cli;

namespace {

constexpr int kFetchRows = 100;
constexpr int kSchemaUnits = 32; // 31 characters and the terminator
constexpr int kTableUnits = 160; // 159 characters and the terminator

// The end of a statement: a failure (rc not 0) recorded as the extended
// error, then the descriptor freed. 0 or DB_CLI_ERR_DBMS.
int dbiDone(_DB_ConnectionRecord* conn, DB_CLI_DEF* def, int rc) {
    if (rc != 0)
        db_dberr_of(conn, def);
    db_cli_free(def);
    return rc != 0 ? DB_CLI_ERR_DBMS : 0;
}

bool dbiStateIs(const WCHAR* state, const char* wanted) {
    for (int i = 0; i < 5; ++i)
        if (state[i] != static_cast<unsigned char>(wanted[i]))
            return false;
    return true;
}

// One count: "SELECT count(*) ..." with up to two text parameters. No row
// counts 0.
int dbiCount(_DB_ConnectionRecord* conn, const WCHAR* text, int32_t* count,
             const WCHAR* p1 = nullptr, const WCHAR* p2 = nullptr) {
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int32_t value = 0;
    SQLLEN ind = 0;
    int rc = db_cli_prepare_stmt(&def, text);
    for (const WCHAR* p : {p1, p2})
        if (rc == 0 && p != nullptr)
            rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, kTableUnits,
                                    const_cast<WCHAR*>(p), kTableUnits, nullptr);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &value, sizeof value, &ind);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc == 0) {
        rc = db_cli_fetch(&def);
        if (rc == DB_CLI_END_OF_ROWS) {
            value = 0;
            rc = 0;
        }
    }
    if (dbiDone(conn, &def, rc) != 0)
        return DB_CLI_ERR_DBMS;
    *count = ind == SQL_NULL_DATA ? 0 : value;
    return 0;
}

// "A" and a decimal number that is not 0 and makes up the rest of the name:
// the adds table of a versioned registration.
bool dbiIsAddsTable(const WCHAR* name) {
    if (name[0] != u'A' || name[1] == 0)
        return false;
    bool nonzero = false;
    for (const WCHAR* p = name + 1; *p; ++p) {
        if (*p < u'0' || *p > u'9')
            return false;
        if (*p != u'0')
            nonzero = true;
    }
    return nonzero;
}

// The spatial columns that will become layers on first use: single spatial
// columns of the spatial catalogue with a spatial reference and no layer.
int dbiUnregisteredLayers(_DB_ConnectionRecord* conn, int32_t* count) {
    WCHAR geocol[DB_NAME_OUT_UNITS], layers[DB_NAME_OUT_UNITS];
    db_make_geocol_table_name(conn, geocol);
    db_make_layer_table_name(conn, layers);
    WCHAR text[1024];
    ZES_wsprintf(text,
                 "select gc.table_schema, gc.table_name from %U gc left outer join %U ly on "
                 "(gc.table_schema = ly.owner and gc.table_name = ly.table_name and "
                 "gc.column_name = ly.spatial_column) where ly.spatial_column is null  and "
                 "gc.srs_id is not null AND ((select count (*) from %U gc2 where gc.table_schema "
                 "= gc2.table_schema and gc.table_name = gc2.table_name) < 2) ",
                 geocol, layers, geocol);
    // A fetch of 100 rows: too large for the stack.
    WCHAR(*schema)[kSchemaUnits] = new (std::nothrow) WCHAR[kFetchRows][kSchemaUnits];
    WCHAR(*table)[kTableUnits] = new (std::nothrow) WCHAR[kFetchRows][kTableUnits];
    if (schema == nullptr || table == nullptr) {
        delete[] schema;
        delete[] table;
        return ZE_OUT_OF_SVMEM;
    }
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, text);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, schema, kSchemaUnits, nullptr);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, table, kTableUnits, nullptr);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, kFetchRows);
    int32_t found = 0;
    while (rc == 0) {
        rc = db_cli_fetch(&def);
        if (rc != 0)
            break;
        const SQLULEN rows = db_cli_get_num_rows(&def);
        for (SQLULEN i = 0; i < rows && i < SQLULEN(kFetchRows); ++i)
            if (!dbiIsAddsTable(table[i]))
                ++found;
    }
    delete[] schema;
    delete[] table;
    if (rc != DB_CLI_END_OF_ROWS) {
        db_dberr_of(conn, &def);
        db_cli_free(&def);
        return DB_CLI_ERR_DBMS;
    }
    db_cli_free(&def);
    *count += found;
    return 0;
}

// Leading blanks and tabs and a leading "where " dropped.
const WCHAR* dbiLeftJustWhere(const WCHAR* where) {
    if (where == nullptr)
        return nullptr;
    while (*where == u' ' || *where == u'\t')
        ++where;
    static const char kWhere[] = "where ";
    int i = 0;
    for (; kWhere[i]; ++i) {
        WCHAR c = where[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<WCHAR>(c - u'A' + u'a');
        if (c != static_cast<unsigned char>(kWhere[i]))
            break;
    }
    if (kWhere[i] == 0) {
        where += i;
        while (*where == u' ' || *where == u'\t')
            ++where;
    }
    return where;
}

int dbiNumberBitmap(_DB_ConnectionRecord* conn, int32_t maximum, ZES_BITMAP** bitmap,
                    const char* text_format, void (*table_name)(_DB_ConnectionRecord*, WCHAR*),
                    int bad_number, const char* function) {
    *bitmap = nullptr;
    DB_instance_clear_xerr(conn);
    ZES_BITMAP* bits = maximum > 0 ? ZES_Bitmap_Create(maximum, 0) : nullptr;
    if (bits == nullptr)
        return ZE_OUT_OF_SVMEM;
    WCHAR name[DB_NAME_OUT_UNITS], text[DB_NAME_OUT_UNITS + 64];
    table_name(conn, name);
    ZES_wsprintf(text, text_format, name);
    int32_t ids[kFetchRows] = {0};
    DB_CLI_DEF def;
    db_cli_init2(conn, &def);
    int rc = db_cli_prepare_stmt(&def, text);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, ids, sizeof ids[0], nullptr);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, kFetchRows);
    while (rc == 0) {
        rc = db_cli_fetch(&def);
        if (rc != 0)
            break;
        const SQLULEN rows = db_cli_get_num_rows(&def);
        for (SQLULEN i = 0; i < rows && i < SQLULEN(kFetchRows); ++i) {
            if (ids[i] < 1 || ids[i] > maximum) {
                // The read ends here: its locks must not outlive it.
                ZES_Bitmap_Destroy(bits);
                db_cli_free(&def);
                db_rollback_ddlsql2(conn);
                return bad_number;
            }
            ZES_Bitmap_Set(bits, ids[i] - 1, 1);
        }
    }
    if (rc != DB_CLI_END_OF_ROWS) {
        db_rollback_ddlsql2(conn);
        db_cli_set_xerr(conn, &def);
        ZES_print_zelerr(conn->error_log, 0, "%s: %d, %U\n%s: %U\n", function, def.native_error,
                         def.sqlstate, function, def.message);
        db_cli_free(&def);
        ZES_Bitmap_Destroy(bits);
        return DB_CLI_ERR_DBMS;
    }
    db_cli_free(&def);
    db_commit_ddlsql2(conn);
    *bitmap = bits;
    return 0;
}

// One largest id through the execute-and-fetch service (which commits the
// main connection).
int dbiMaxId(_DB_ConnectionRecord* conn, const WCHAR* text, int16_t c_type, void* value,
             SQLLEN width) {
    SQLHSTMT cursor = nullptr;
    int rc = db_open_parse(conn, nullptr, &cursor, text);
    if (rc != 0) {
        db_close_cursor(&cursor);
        return rc;
    }
    SQLLEN ind = 0;
    if (!SQL_SUCCEEDED(SQLBindCol(cursor, 1, c_type, value, width, &ind))) {
        dberr(conn, odbc_error(conn, &cursor, SQL_ERROR));
        db_close_cursor(&cursor);
        return DB_CLI_ERR_DBMS;
    }
    SQLULEN rows = 0;
    rc = db_odbc_execute_and_fetch(conn, cursor, 1, 1, &rows);
    db_close_cursor(&cursor);
    if (rc == DB_CURSOR_NO_DATA || rc == -37)
        return rc;
    if (rc != 0) {
        db_odbc_set_xerr(conn);
        return DB_CLI_ERR_DBMS;
    }
    if (ind == SQL_NULL_DATA)
        std::memset(value, 0, size_t(width));
    return 0;
}

// Binds the six fields of a release record from marker 1 (the row-id
// convention of the insert and the update).
int dbiBindRelease(DB_CLI_DEF* def, DB_InstanceRelease* r) {
    int rc = db_cli_bind_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, &r->major, 0, nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, &r->minor, 0, nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, &r->bugfix, 0, nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(def, SQL_C_WCHAR, SQL_VARCHAR, DB_RELEASE_DESC_UNITS,
                                r->description, DB_RELEASE_DESC_UNITS, nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, &r->release, 0, nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, &r->lowest_server_release, 0,
                                nullptr);
    return rc;
}

} // namespace

// ---- Identity ----------------------------------------------------------------------------

int DB_instance_get_real_user(_DB_ConnectionRecord* conn, WCHAR* out) {
    if (conn->current_user[0] != 0) {
        if (out != nullptr)
            ZES_wstrcpy(out, conn->current_user);
        return 0;
    }
    DB_instance_clear_xerr(conn);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    SQLLEN ind = 0;
    int rc = db_cli_prepare_stmt(&def, u"SELECT RTRIM(CURRENT_USER) FROM SYSIBM.SYSDUMMY1");
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, conn->current_user, DB_NAME_UNITS + 1, &ind);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc == 0)
        rc = db_cli_fetch(&def);
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        conn->current_user[0] = 0;
        return DB_CLI_ERR_DBMS;
    }
    db_cli_free(&def);
    if (db_username_needs_quotes(conn->current_user)) {
        if (ZES_wstrlen(conn->current_user) == 30)
            return -1;
        WCHAR quoted[DB_NAME_UNITS + 3];
        ZES_wsprintf(quoted, "\"%U\"", conn->current_user);
        ZES_wstrncpy(conn->current_user, quoted, DB_NAME_UNITS);
        conn->current_user[DB_NAME_UNITS] = 0;
    }
    return 0;
}

int DB_instance_get_current_user(_DB_ConnectionRecord* conn, WCHAR* out) {
    ZES_wstrcpy(out, conn->current_user);
    return 0;
}

int DB_instance_get_admin_user(_DB_ConnectionRecord*, WCHAR* out) {
    ZES_wstrcpy(out, u"ZEL");
    return 0;
}

int DB_instance_user_is_zel_admin(_DB_ConnectionRecord*, const WCHAR* user) {
    return user != nullptr && user[0] != 0 && ZES_wstrcasecmp(user, u"ZEL") == 0 ? 1 : 0;
}

int DB_instance_check_password(const WCHAR*) {
    return 0;
}

int DB_instance_check_dba_password(_DB_ConnectionRecord* conn, const WCHAR* password) {
    if (!conn->opened_as_dba)
        return -1;
    WCHAR upper[DB_NAME_UNITS + 1] = {0};
    if (password != nullptr)
        ZES_wstrncpy(upper, password, DB_NAME_UNITS);
    UPPERCASE(conn, upper, DB_NAME_UNITS + 1);
    return ZES_wstrcmp(upper, conn->admin_password) == 0 ? 0 : DB_ERR_BAD_DBA_PASSWORD;
}

// ---- Counts ------------------------------------------------------------------------------

int DB_instance_get_layer_count(_DB_ConnectionRecord* conn, int32_t* count) {
    *count = 0;
    DB_instance_clear_xerr(conn);
    WCHAR name[DB_NAME_OUT_UNITS], text[DB_NAME_OUT_UNITS + 32];
    db_make_layer_table_name(conn, name);
    ZES_wsprintf(text, "SELECT count(*) FROM  %U", name);
    int rc = dbiCount(conn, text, count);
    if (rc != 0)
        return rc;
    if (conn->server_config != nullptr && conn->server_config->disableautoreg)
        return 0;
    return dbiUnregisteredLayers(conn, count);
}

int DB_instance_get_metadata_count(_DB_ConnectionRecord* conn, const WCHAR* where, int32_t* count) {
    *count = 0;
    DB_instance_clear_xerr(conn);
    WCHAR name[DB_NAME_OUT_UNITS];
    db_make_zelmetadata_table_name(conn, name);
    const WCHAR* condition = dbiLeftJustWhere(where);
    const size_t units = DB_NAME_OUT_UNITS + 32 + (condition ? ZES_wstrlen(condition) : 0);
    auto* text = static_cast<WCHAR*>(std::malloc(units * sizeof(WCHAR)));
    if (text == nullptr)
        return ZE_OUT_OF_SVMEM;
    if (condition != nullptr && *condition != 0)
        ZES_wsprintf(text, units, "SELECT count(*) FROM %U WHERE %U", name, condition);
    else
        ZES_wsprintf(text, units, "SELECT count(*) FROM %U", name);
    const int rc = dbiCount(conn, text, count);
    std::free(text);
    return rc;
}

int DB_instance_get_metadata_count_by_table(_DB_ConnectionRecord* conn, const WCHAR* table,
                                            int32_t* count) {
    *count = 0;
    DB_instance_clear_xerr(conn);
    WCHAR owner[DB_OWNER_UNITS] = {0}, bare[DB_TABLE_UNITS] = {0};
    db_parse_table_name(conn, table, conn->current_user, nullptr, owner, bare);
    WCHAR name[DB_NAME_OUT_UNITS], text[DB_NAME_OUT_UNITS + 96];
    db_make_zelmetadata_table_name(conn, name);
    ZES_wsprintf(text, "SELECT count(*) FROM %U WHERE object_name = ? AND object_owner = ?", name);
    return dbiCount(conn, text, count, bare, owner);
}

int DB_instance_get_rascol_count(_DB_ConnectionRecord* conn, int32_t* count) {
    *count = 0;
    DB_instance_clear_xerr(conn);
    WCHAR name[DB_NAME_OUT_UNITS], text[DB_NAME_OUT_UNITS + 32];
    db_make_rascol_table_name(conn, name);
    ZES_wsprintf(text, "SELECT count(*) FROM %U", name);
    return dbiCount(conn, text, count);
}

int DB_instance_get_state_count(_DB_ConnectionRecord* conn, int32_t* count) {
    *count = 0;
    DB_instance_clear_xerr(conn);
    WCHAR name[DB_NAME_OUT_UNITS], text[DB_NAME_OUT_UNITS + 32];
    db_make_states_table_name(conn, name);
    ZES_wsprintf(text, "SELECT count(*) FROM  %U", name);
    return dbiCount(conn, text, count);
}

// ---- Numbers in use ------------------------------------------------------------------------

int DB_instance_get_layer_number_bitmap(_DB_ConnectionRecord* conn, int32_t maximum,
                                        ZES_BITMAP** bitmap) {
    return dbiNumberBitmap(conn, maximum, bitmap, "SELECT layer_id from %U",
                           db_make_layer_table_name, DB_ERR_BAD_LAYER_NUMBER,
                           "DB_instance_get_layer_number_bitmap");
}

int DB_instance_get_rascol_number_bitmap(_DB_ConnectionRecord* conn, int32_t maximum,
                                         ZES_BITMAP** bitmap) {
    return dbiNumberBitmap(conn, maximum, bitmap, "SELECT rastercolumn_id FROM %U",
                           db_make_rascol_table_name, DB_ERR_BAD_RASCOL_NUMBER,
                           "DB_instance_get_rascol_number_bitmap");
}

// ---- Largest ids ---------------------------------------------------------------------------

namespace {

// The largest value of an integer id column of one of the ZEL tables of the
// current database; 0 for an empty table.
int dbiMaxZelId(_DB_ConnectionRecord* conn, const char* column, const char* table, int32_t* id) {
    *id = 0;
    WCHAR text[DB_NAME_OUT_UNITS + 64];
    ZES_wsprintf(text, "SELECT MAX(%s) FROM  %U.%s.%s", column, conn->current_database, "ZEL",
                 table);
    return dbiMaxId(conn, text, SQL_C_SLONG, id, sizeof *id);
}

} // namespace

int DB_instance_get_max_version_id(_DB_ConnectionRecord* conn, int32_t* id) {
    return dbiMaxZelId(conn, "version_id", "versions", id);
}

int DB_instance_get_max_metadata_id(_DB_ConnectionRecord* conn, int32_t* id) {
    return dbiMaxZelId(conn, "record_id", "metadata", id);
}

int DB_instance_get_max_locator_id(_DB_ConnectionRecord* conn, int32_t* id) {
    return dbiMaxZelId(conn, "locator_id", "locators", id);
}

int DB_instance_get_max_state_id(_DB_ConnectionRecord* conn, int64_t* id) {
    *id = 0;
    WCHAR name[DB_NAME_OUT_UNITS], text[DB_NAME_OUT_UNITS + 64];
    db_make_states_table_name(conn, name);
    ZES_wsprintf(text, "SELECT MAX(state_id) FROM  %U", name);
    return dbiMaxId(conn, text, SQL_C_SBIGINT, id, sizeof *id);
}

// ---- Release -------------------------------------------------------------------------------

int DB_instance_release_table_create(_DB_ConnectionRecord* conn, const DB_InstanceRelease* release,
                                     const DB_SysTabStorage* storage) {
    const bool with_storage =
        storage != nullptr && storage->marker > 99 && storage->b_storage[0] != 0;
    const size_t units = 512 + (with_storage ? ZES_wstrlen(storage->b_storage) : 0);
    auto* text = static_cast<WCHAR*>(std::malloc(units * sizeof(WCHAR)));
    if (text == nullptr)
        return ZE_OUT_OF_SVMEM;
    ZES_wsprintf(text, units, "CREATE TABLE version (%s,%s,%s,%s,%s,%s) %U",
                 "MAJOR integer not null", "MINOR integer not null", "BUGFIX integer not null",
                 "DESCRIPTION varchar(96) not null", "RELEASE integer not null",
                 "ZELSVR_REL_LOW integer not null ", with_storage ? storage->b_storage : u"");
    SQLHSTMT cursor = nullptr;
    int rc = db_open_parse(conn, nullptr, &cursor, text);
    std::free(text);
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0,
                         "DB_instance_create_release_table() ODBC Prepare Error(%d).\n", rc);
        db_close_cursor(&cursor);
        return DB_CLI_ERR_DBMS;
    }
    rc = db_odbc_execute_nrows(conn, cursor, 1, 1);
    db_close_cursor(&cursor);
    // An existing table: -37, or -62 when the DBMS reports the name as taken.
    if (rc == -37 || rc == -62)
        return DB_ERR_RELEASE_TABLE_EXISTS;
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0,
                         "DB_instance_create_release_table() ODBC execute Error(%d).\n", rc);
        db_odbc_set_xerr(conn);
        return DB_CLI_ERR_DBMS;
    }
    WCHAR name[DB_NAME_OUT_UNITS], insert[DB_NAME_OUT_UNITS + 128];
    db_make_version_table_name(conn, name);
    ZES_wsprintf(insert,
                 "INSERT INTO %U (major, minor, bugfix, description, release,zelsvr_rel_low) "
                 "VALUES (?, ?, ?, ?, ?, ?)",
                 name);
    DB_InstanceRelease row = *release;
    row.description[DB_RELEASE_DESC_UNITS - 1] = 0;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    rc = db_cli_prepare_stmt(&def, insert);
    if (rc == 0)
        rc = dbiBindRelease(&def, &row);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc == 0)
        rc = db_commit_ddlsql(conn);
    if (dbiDone(conn, &def, rc) != 0)
        return DB_CLI_ERR_DBMS;
    WCHAR grant[DB_NAME_OUT_UNITS + 64];
    ZES_wsprintf(grant, "GRANT SELECT ON %U TO PUBLIC", name);
    rc = db_execute_ddlsql(conn, grant, 1, 1);
    if (rc != 0 && rc != DB_CLI_NO_ROWS)
        return rc;
    return 0;
}

int DB_instance_get_release(_DB_ConnectionRecord* conn, DB_InstanceRelease* release) {
    DB_instance_clear_xerr(conn);
    WCHAR text[DB_NAME_OUT_UNITS + 128];
    ZES_wsprintf(text,
                 "SELECT major, minor, bugfix, description, release, zelsvr_rel_low FROM "
                 "%U.%s.version",
                 conn->current_database, "ZEL");
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    bool six = true;
    int rc = db_cli_prepare_stmt(&def, text);
    if (rc != 0) {
        const bool old_form = dbiStateIs(def.sqlstate, "42S22");
        db_cli_free(&def);
        if (!old_form)
            return DB_ERR_NO_RELEASE_TABLE;
        ZES_wsprintf(text, "SELECT major, minor, bugfix, description, release FROM %U.%s.version",
                     conn->current_database, "ZEL");
        db_cli_init(conn, &def);
        if (db_cli_prepare_stmt(&def, text) != 0) {
            db_cli_free(&def);
            return DB_ERR_NO_RELEASE_TABLE;
        }
        six = false;
    }
    rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &release->major, 4, nullptr);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &release->minor, 4, nullptr);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &release->bugfix, 4, nullptr);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, release->description, DB_RELEASE_DESC_UNITS,
                                  nullptr);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &release->release, 4, nullptr);
    if (rc == 0 && six)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &release->lowest_server_release, 4, nullptr);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc == 0)
        rc = db_cli_fetch(&def);
    if (rc == 0 || rc == DB_CLI_END_OF_ROWS)
        db_commit_ddlsql(conn);
    if (rc == DB_CLI_END_OF_ROWS) {
        ZES_print_zelerr(conn->error_log, 0,
                         "DB_instance_get_release() Error fetching Release record. (%d)\n",
                         DB_RELEASE_NO_ROW);
        db_cli_free(&def);
        return DB_RELEASE_NO_ROW;
    }
    if (rc == -37) {
        db_cli_free(&def);
        return DB_ERR_NO_RELEASE_TABLE;
    }
    return dbiDone(conn, &def, rc);
}

int DB_instance_update_release(_DB_ConnectionRecord* conn, int32_t old_release,
                               const DB_InstanceRelease* release) {
    WCHAR text[DB_NAME_OUT_UNITS + 192];
    ZES_wsprintf(text,
                 "UPDATE %U.%s.version SET major = ?, minor = ?, bugfix = ?, description = ?, "
                 "release = ?, zelsvr_rel_low = ? WHERE release = %d",
                 conn->current_database, "ZEL", old_release);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, text);
    if (rc == -37) {
        ZES_print_zelerr(conn->error_log, 0,
                         "db_update_release() ODBC Parse Error (%d)\nRELEASE table does not "
                         "exist.\n",
                         rc);
        db_cli_free(&def);
        return DB_ERR_NO_RELEASE_TABLE;
    }
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0, "db_update_release() ODBC Parse Error(%d).\n", rc);
        db_dberr_of(conn, &def);
        db_cli_free(&def);
        return DB_CLI_ERR_DBMS;
    }
    DB_InstanceRelease row = *release;
    row.description[DB_RELEASE_DESC_UNITS - 1] = 0;
    rc = dbiBindRelease(&def, &row);
    if (rc == 0) {
        rc = db_cli_execute_stmt(&def, 1);
        if (rc == DB_CLI_NO_ROWS)
            rc = 0;
    }
    if (rc == 0)
        rc = db_commit_ddlsql(conn);
    return dbiDone(conn, &def, rc);
}
