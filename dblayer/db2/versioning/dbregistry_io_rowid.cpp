// The row-id column of a registered table (dbregistry_io_rowid.h).
#include "dbregistry_io_rowid.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "dbcli.h"
#include "dbcoldesc.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbdbtune.h"
#include "dberror.h"
#include "dbname.h"
#include "dbregistry_io_columns.h"
#include "dbsystab_util.h"
#include "zel_schema.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;

namespace regrowid {

// Gives a registered table a usable integer row-id column, finds the highest id in use and
// renumbers rows. Adding the column first collects evidence on whether the existing values can
// serve as ids: the type, other uses of the column, uniqueness, the smallest value and missing
// values. Two decisions come out of it, to renumber and to rebuild the index, and they are carried
// out in a fixed order: drop the index, number the rows, create the index. Failures are returned
// as codes, with the DB2 details recorded on the connection.
enum { kIndexExists = -63, kIndexMissing = -64, kNoXmlColumn = -343, kKeywordEmpty = -87 };

void fullName(const ZE_REGINFO& reg, WCHAR* out) {
    DB_table_make_name(reg.database[0] ? reg.database : nullptr, reg.owner, reg.table, out);
}

// A text for a literal between single quotes.
std::u16string quoted(const WCHAR* s) {
    // Doubles each single quote, so that O'NEIL becomes O''NEIL and stays one literal inside the
    // statement.
    std::u16string out;
    for (; *s; ++s) {
        out += *s;
        if (*s == u'\'')
            out += u'\'';
    }
    return out;
}

// One integer of a query: 0 with the value (null_value for NULL), -4 when
// no row came back, or the call layer's code (recorded).
int fetchInt(_DB_ConnectionRecord* conn, const std::u16string& sql, int32_t null_value,
             int32_t* value) {
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int32_t v = 0;
    SQLLEN ind = 0;
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &v, sizeof v, &ind);
    if (rc == 0)
        rc = db_cli_execute_fetch(&def);
    // The caller's value is written only on success, so a default set before the call survives
    // every failure. The end of the rows is handed back without an error being recorded, since a
    // caller may accept it.
    if (rc == 0)
        *value = ind == SQL_NULL_DATA ? null_value : v;
    else if (rc != DB_CLI_END_OF_ROWS)
        db_cli_set_xerr(conn, &def);
    db_cli_free(&def);
    return rc;
}

// The column must not be the table's layer, raster or XML column: 0 or
// -53, or the failure of a lookup.
int checkOtherColumns(_DB_ConnectionRecord* conn, const ZE_REGINFO& reg) {
    ZE_COLUMNINFO c;
    // The record is cleared first, and each pass of the loop below changes only the column type in
    // it.
    std::memset(&c, 0, sizeof c);
    ZES_wstrncpy(c.owner, reg.owner, 31);
    ZES_wstrncpy(c.table, reg.table, 159);
    ZES_wstrncpy(c.column, reg.rowid_column, 31);
    struct Kind {
        int32_t flag, type, none;
    } const kinds[] = {{0x4, ZE_SHAPE_TYPE, DB_REGCOL_NO_LAYER},
                       {0x40, ZE_RASTER_TYPE, DB_REGCOL_NO_RASTER_COLUMN}};
    // Here the look-up is expected to fail: its "none" code means the row-id column is not of that
    // kind, and the loop goes on. A result of 0 means the column was found as a layer or raster
    // column, which gives DB_ROWID_BAD_COLUMN; any other code is a real failure and is passed on.
    for (const Kind& k : kinds) {
        if ((reg.flags & k.flag) == 0)
            continue;
        c.column_type = k.type;
        const int rc = S_registered_column_set_object_id(conn, &c);
        if (rc != k.none)
            return rc == 0 ? DB_ROWID_BAD_COLUMN : rc;
    }
    if ((reg.flags & 0x2000) != 0) {
        WCHAR xml[DB_NAME_OUT_UNITS];
        db_make_xmlcolumns_table_name(conn, xml);
        // XML columns are counted in their own table. COUNT(*) returns a row even when nothing
        // matches, so 0 is the ordinary answer for a column that is not an XML column.
        int32_t count = 0;
        const int rc = fetchInt(conn,
                                db2sys::sqlf("SELECT COUNT(*) FROM %U WHERE registration_id = %d "
                                             "AND column_name = '%U'",
                                             xml, reg.id, quoted(reg.rowid_column).c_str()),
                                0, &count);
        if (rc != 0)
            return rc;
        if (count > 0)
            return DB_ROWID_BAD_COLUMN;
    }
    return 0;
}

// The indexes of the table on the row-id column alone: 0 with *found 0
// (none), 1 (a non-unique one, its qualified name in drop) or 2 (unique).
int findColumnIndex(_DB_ConnectionRecord* conn, const ZE_REGINFO& reg, int* found,
                    std::u16string* drop) {
    *found = 0;
    // The catalog is asked for all indexes of the table, and the choice by column is made in the
    // loop below, from the text in colnames.
    const std::u16string sql = db2sys::sqlf(
        "SELECT indschema, indname, uniquerule, colnames FROM SYSCAT.INDEXES WHERE tabschema = "
        "'%U' AND tabname = '%U'",
        quoted(reg.owner).c_str(), quoted(reg.table).c_str());
    WCHAR schema[129], name[129], rule[4], cols[1025];
    SQLLEN ind[4] = {0, 0, 0, 0};
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    WCHAR* bufs[] = {schema, name, rule, cols};
    const SQLLEN widths[] = {129, 129, 4, 1025};
    for (int i = 0; rc == 0 && i < 4; ++i)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, bufs[i], widths[i], &ind[i]);
    if (rc == 0) {
        rc = db_cli_execute_stmt(&def, 1);
        if (rc == DB_CLI_NO_ROWS)
            rc = 0;
    }
    // SYSCAT.INDEXES writes the columns as one text with a sign before each, plus for ascending
    // and minus for descending. For a column ID, "+ID" and "-ID" match, while "+ID+NAME" does not,
    // so an index on several columns is passed over.
    const std::u16string plus = u"+" + std::u16string(reg.rowid_column),
                         minus = u"-" + std::u16string(reg.rowid_column);
    while (rc == 0) {
        rc = db_cli_fetch(&def);
        if (rc != 0)
            break;
        if (ind[3] == SQL_NULL_DATA ||
            (ZES_wstrcasecmp(cols, plus.c_str()) != 0 && ZES_wstrcasecmp(cols, minus.c_str()) != 0))
            continue;
        // U marks a unique index and P a primary key. Either settles the question, so the scan
        // ends even if a non-unique index was noted before.
        if (rule[0] == u'U' || rule[0] == u'P') {
            *found = 2;
            break;
        }
        // Only the first non-unique index is noted. The scan goes on, because a unique one may
        // still follow and would make dropping this one needless.
        if (*found == 0) {
            *found = 1;
            *drop = std::u16string(schema) + u"." + name;
        }
    }
    if (rc == DB_CLI_END_OF_ROWS)
        rc = 0;
    if (rc != 0)
        db_cli_set_xerr(conn, &def);
    db_cli_free(&def);
    return rc;
}

} // namespace regrowid

// An index that already exists under this name counts as success, so the call can be repeated. Any
// other failure comes back as a code, which the caller takes as a sign that the values may not be
// unique.
int S_create_rowid_index(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const WCHAR* name) {
    std::u16string sql =
        db2sys::sqlf("CREATE UNIQUE INDEX %U on %U (%U ASC) ", name, reg->table, reg->rowid_column);
    if (reg->config_keyword[0] != 0) {
        auto* config =
            static_cast<DB_LayerStorageConfig*>(std::calloc(1, sizeof(DB_LayerStorageConfig)));
        if (config == nullptr)
            return -12;
        int rc = db_read_layer_config(conn, config, reg->config_keyword);
        // A keyword whose configuration reads without error but lacks the expected marker is
        // treated as empty and gives -87. The storage text is added only if there is some, and the
        // configuration is freed before either exit.
        if (rc == 0 && config->marker < DB_DBTUNE_MARKER)
            rc = regrowid::kKeywordEmpty;
        if (rc == 0 && config->b_index_rowid[0] != 0)
            sql += config->b_index_rowid;
        std::free(config);
        if (rc != 0)
            return rc;
    }
    const int rc = db_execute_ddlsql(conn, sql.c_str(), 1, 1);
    return rc == regrowid::kIndexExists || rc == DB_CLI_NO_ROWS ? 0 : rc;
}

// The column is probed by preparing a SELECT on it. If it is missing it is added, and both flags
// are set at once; if it exists, a series of checks decides whether its values can stay. The
// renumbering and the index work wait until every check has run.
int DB_registered_table_add_rowid_column(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    WCHAR table[DB_NAME_OUT_UNITS];
    regrowid::fullName(*reg, table);
    WCHAR index[32];
    ZES_wsprintf(index, "R%d_rk1", reg->id);
    bool renumber = false, reindex = false;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(
        &def, db2sys::sqlf("SELECT %U FROM %U", reg->rowid_column, table).c_str());
    if (rc != 0) {
        // 42S22 and 42703 both report an unknown column, the one case that leads on to adding it.
        // An unknown table, 42S02 or 42704, gives -37, and anything else is a DBMS failure.
        if (!db_cli_current_error(&def, "42S22") && !db_cli_current_error(&def, "42703")) {
            db_dberr_of(conn, &def);
            const bool missing =
                db_cli_current_error(&def, "42S02") || db_cli_current_error(&def, "42704");
            db_cli_free(&def);
            return missing ? -37 : DB_CLI_ERR_DBMS;
        }
        db_cli_free(&def);
        const std::u16string add = db2sys::sqlf("ALTER TABLE %U ADD %U INTEGER NOT NULL DEFAULT 0",
                                                table, reg->rowid_column);
        if (db_execute_ddlsql(conn, add.c_str(), 0, 1) != 0)
            return DB_CLI_ERR_DBMS;
        // Every row already in the table gets the default 0, so with two or more rows the column
        // holds duplicates and no unique index can be built before the rows are numbered.
        renumber = reindex = true;
    } else {
        int16_t n = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        int32_t* sizes = nullptr;
        int16_t* types = nullptr;
        // The type is read from the prepared statement, without running it. The three arrays are
        // allocated by the call and freed here, which is why only the type is copied out; the
        // pointers start as null so that freeing them is harmless if the call fails early.
        rc = db_describe_select(conn, nullptr, db_cli_get_hstmt(&def), &n, &defs, &sizes, &types);
        db_cli_free(&def);
        const int32_t type = rc == 0 && n > 0 ? defs[0].zel_type : 0;
        std::free(defs);
        std::free(sizes);
        std::free(types);
        if (rc != 0)
            return rc;
        if (type != ZE_INT32_TYPE) {
            db_set_xerr_fields(&conn->xerr, DB_ROWID_BAD_COLUMN, 0, u"Invalid column data type",
                               nullptr);
            return DB_ROWID_BAD_COLUMN;
        }
        rc = regrowid::checkOtherColumns(conn, *reg);
        if (rc != 0)
            return rc;
        // Creating the unique index doubles as a test of the values. If it fails, the existing
        // indexes decide: a unique one on the column alone is accepted as it is, a non-unique one
        // is dropped and the creation tried again, and with none the rows are renumbered.
        if (S_create_rowid_index(conn, reg, index) != 0) {
            int found = 0;
            std::u16string drop;
            rc = regrowid::findColumnIndex(conn, *reg, &found, &drop);
            if (rc != 0)
                return rc;
            if (found == 1) {
                rc = db_execute_ddlsql(conn, (u"DROP INDEX " + drop).c_str(), 1, 1);
                if (rc != 0 && rc != DB_CLI_NO_ROWS)
                    return rc;
                if (S_create_rowid_index(conn, reg, index) != 0)
                    renumber = reindex = true;
            } else if (found == 0) {
                renumber = reindex = true;
            }
        }
        // MIN over an empty table is NULL, which is read as 1, so an empty table is not
        // renumbered. A smallest value of 0 or less sends the whole table to renumbering, since
        // ids begin at 1.
        int32_t minimum = 1;
        rc = regrowid::fetchInt(
            conn, db2sys::sqlf("SELECT MIN(%U) FROM %U", reg->rowid_column, table), 1, &minimum);
        if (rc != 0 && rc != DB_CLI_END_OF_ROWS) {
            ZES_print_zelerr(
                conn->error_log, 0,
                "FAILED to get minimum row_id_column value from table %U.\nSQL:%U\n"
                "Error: %d\n",
                table, db2sys::sqlf("SELECT MIN(%U) FROM %U", reg->rowid_column, table).c_str(),
                rc);
            return rc;
        }
        if (rc == 0 && minimum <= 0)
            renumber = reindex = true;
        // A row the column leaves without a value gets its id with the
        // others: the engine's ids name every row.
        if (!renumber) {
            // MIN passes over NULLs: the values 5, NULL and 9 give 5 and look fine above, while
            // this count gives 1 and asks for renumbering.
            int32_t without = 0;
            rc = regrowid::fetchInt(
                conn,
                db2sys::sqlf("SELECT COUNT(*) FROM %U WHERE %U IS NULL", table, reg->rowid_column),
                0, &without);
            if (rc != 0 && rc != DB_CLI_END_OF_ROWS)
                return rc;
            if (without > 0)
                renumber = reindex = true;
        }
    }
    if (reindex) {
        // The index has to go before the numbering, which changes one row per statement. With the
        // ids 2 and 1, the first row would become 1 while the second still is 1, and a unique
        // index would refuse that. An index that is not there is no failure.
        rc = db_execute_ddlsql(conn, (u"DROP INDEX " + std::u16string(index)).c_str(), 0, 1);
        if (rc != 0 && rc != regrowid::kIndexMissing && rc != -37 && rc != DB_CLI_NO_ROWS)
            return rc;
    }
    if (renumber) {
        WCHAR block[DB_NAME_OUT_UNITS];
        // The call numbers the rows itself because the flag is 1. The name it writes is not used
        // afterwards.
        rc = db_make_rowid_update_block(conn, reg, nullptr, nullptr, 1, block);
        if (rc != 0)
            return rc;
    }
    if (reindex)
        S_create_rowid_index(conn, reg, index);
    return 0;
}

int DB_registered_table_get_max_rowid(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                      uint32_t* max_rowid) {
    *max_rowid = 0;
    WCHAR table[DB_NAME_OUT_UNITS], adds[DB_NAME_OUT_UNITS];
    regrowid::fullName(*reg, table);
    std::u16string passes[2];
    int count = 1;
    // The business table is read first. For a versioned table a second pass reads the adds table,
    // but only ids below DB_ROWID_ADDS_LIMIT; the larger of the two results is returned, so 40 and
    // 57 give 57.
    passes[0] = db2sys::sqlf("SELECT MAX(%U) FROM   %U", reg->rowid_column, table);
    if ((reg->flags & 0x8) != 0) {
        db_make_adds_table_name(conn, reg->id, reg->database[0] ? reg->database : nullptr,
                                reg->owner, adds);
        passes[count++] = db2sys::sqlf("SELECT MAX(%U) FROM   %U WHERE  %U < %d", reg->rowid_column,
                                       adds, reg->rowid_column, DB_ROWID_ADDS_LIMIT);
    }
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    for (int p = 0; p < count; ++p) {
        uint32_t value = 0;
        SQLLEN ind = 0;
        // value and ind belong to this pass and are bound by address, so the statement is freed at
        // the end of the pass, before they go out of scope, and set up afresh for the next.
        int rc = db_cli_prepare_stmt(&def, passes[p].c_str());
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &value, sizeof value, &ind);
        if (rc != 0) {
            db_dberr_of(conn, &def);
            db_cli_set_xerr(conn, &def);
            const bool missing =
                db_cli_current_error(&def, "42S02") || db_cli_current_error(&def, "42704");
            db_cli_free(&def);
            return missing ? -37 : DB_CLI_ERR_DBMS;
        }
        rc = db_cli_execute_stmt(&def, 1);
        if (rc == 0 || rc == DB_CLI_NO_ROWS)
            rc = db_cli_fetch(&def);
        // No row, or a NULL maximum from an empty table, counts as 0 and leaves the other pass to
        // decide.
        if (rc == DB_CLI_END_OF_ROWS || rc == DB_REGCOL_NO_COLUMN ||
            (rc == 0 && ind == SQL_NULL_DATA))
            value = 0;
        else if (rc != 0) {
            ZES_print_zelerr(conn->error_log, 0,
                             "DB_registered_table_get_max_rowid(%U,%U) ODBC Exec/Fet Error(%d)\n",
                             table, reg->rowid_column, rc);
            db_dberr_of(conn, &def);
            db_cli_set_xerr(conn, &def);
            db_cli_free(&def);
            return DB_CLI_ERR_DBMS;
        }
        if (value > *max_rowid)
            *max_rowid = value;
        db_cli_free(&def);
        db_cli_init(conn, &def);
    }
    db_cli_free(&def);
    return 0;
}

// With flag 0 only the name is written, if asked for, and DB_ROWID_NO_RENUMBER comes back.
// Otherwise every row is visited through an updatable cursor and given the next number, whatever
// value it had.
int db_make_rowid_update_block(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const void*,
                               const void*, int32_t flag, WCHAR* name) {
    if (name != nullptr)
        ZES_wstrncpy(name,
                     db2sys::sqlf("%U.ru_%d_%d", reg->owner, static_cast<int>(reg->id),
                                  static_cast<int>(std::time(nullptr)))
                         .c_str(),
                     DB_NAME_OUT_UNITS - 1);
    if (!flag)
        return DB_ROWID_NO_RENUMBER;
    WCHAR table[DB_NAME_OUT_UNITS];
    regrowid::fullName(*reg, table);
    DB_CLI_DEF cursor, update;
    db_cli_init(conn, &cursor);
    db_cli_init(conn, &update);
    // Numbering begins at the registration's minimum id, or at 1 if that is not positive. A
    // minimum of 100 gives three rows the ids 100, 101 and 102.
    int32_t current = 0, next = reg->minimum_id > 0 ? reg->minimum_id : 1;
    SQLLEN ind = 0, next_ind = 0;
    int rc = db_cli_prepare_stmt(
        &cursor, db2sys::sqlf("SELECT %U FROM %U FOR UPDATE", reg->rowid_column, table).c_str());
    if (rc == 0)
        rc = db_cli_define_by_pos(&cursor, SQL_C_SLONG, &current, sizeof current, &ind);
    if (rc == 0) {
        rc = db_cli_execute_stmt(&cursor, 1);
        if (rc == DB_CLI_NO_ROWS)
            rc = 0;
    }
    WCHAR cursor_name[129] = {0};
    SQLSMALLINT length = 0;
    // The UPDATE below refers to the cursor by name, so the driver's name for it is fetched before
    // that statement can be prepared.
    if (rc == 0 &&
        !SQL_SUCCEEDED(SQLGetCursorNameW(db_cli_get_hstmt(&cursor), cursor_name, 129, &length))) {
        db_cli_error(&cursor);
        rc = DB_CLI_ERR_DBMS;
    }
    // Remembers which of the two statements holds the diagnostics, so that the error recorded at
    // the end comes from the one that failed.
    DB_CLI_DEF* failed = &cursor;
    if (rc == 0) {
        rc = db_cli_prepare_stmt(&update, db2sys::sqlf("UPDATE %U SET %U = ? WHERE CURRENT OF %U",
                                                       table, reg->rowid_column, cursor_name)
                                              .c_str());
        // next is bound by address. The statement is prepared once, and raising the variable in
        // the loop is enough to change the value that the next execution sends.
        if (rc == 0)
            rc = db_cli_bind_by_pos(&update, SQL_C_SLONG, SQL_INTEGER, 0, &next, 0, &next_ind);
        if (rc != 0)
            failed = &update;
    }
    while (rc == 0) {
        rc = db_cli_fetch(&cursor);
        // The end of the rows is the normal way out and becomes 0. A table without rows gets here
        // on the first fetch, with no update made.
        if (rc == DB_CLI_END_OF_ROWS) {
            rc = 0;
            break;
        }
        if (rc != 0)
            break;
        rc = db_cli_execute_stmt(&update, 1);
        if (rc != 0) {
            failed = &update;
            break;
        }
        ++next;
    }
    // The error is copied to the connection before the statements are freed, and whatever the call
    // layer answered becomes DB_CLI_ERR_DBMS.
    if (rc != 0) {
        db_dberr_of(conn, failed);
        db_cli_set_xerr(conn, failed);
        rc = DB_CLI_ERR_DBMS;
    }
    db_cli_free(&update);
    db_cli_free(&cursor);
    return rc;
}
