// Attribute indexes of the DB2 layer: one index or a set made with the
// keyword's index storage, the indexes of a table described from
// SYSCAT.INDEXES, dropped, the table of an index found, and the indexes of a
// registered table and of its side tables rebuilt (db2Reorg) with fresh
// statistics.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbconn.h"
#include "dbconnect.h"
#include "dbdbtune.h"
#include "dberror.h"
#include "dbname.h"
#include "dbsystab_util.h"
#include "dbtable_io.h"
#include "dbtable_io_detail.h"
#include "dbtable_stats.h"
#include "dbtrans.h"
#include "zel_errors.h"
#include "zel_schema.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelschema.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

// Units of the buffers that take an index name. The list rows of inList and
// db_table_duplicate_indexes are 160 wide as well, so the two sizes have to change together.
constexpr int kIndexNameUnits = 160;
constexpr int kDescribedNameUnits = 19;
constexpr int kColnamesUnits = 321;
// DB_table_describe_indexes keeps this many columns of an index and passes over the rest: an index
// on 18 columns is described with 16.
constexpr int kMaxDescribedColumns = 16;
constexpr uint32_t kReorgVersion = 8010000;
constexpr uint32_t kReorgIndexes = 4;
constexpr uint32_t kReorgAllIndexes = 536870912;
// Same value as DB_TABLE_RASTER_NOT_FOUND, the answer of db_table_find_raster_column.
constexpr int kRasterColumnMissing = -226;
constexpr LONG kIdxRegRowId = 0x1;

// A comma-separated column list of plain names (blanks allowed around).
int checkColumnList(const WCHAR* columns) {
    // An empty list is refused because CREATE INDEX needs at least one column between its
    // brackets.
    if (columns == nullptr || columns[0] == 0)
        return DB_TABLE_ERR_NOT_IDENTIFIER;
    std::u16string part;
    for (const WCHAR* p = columns;; ++p) {
        // The closing zero ends a part just as a comma does, so the last name is checked before
        // the function returns 0.
        if (*p == u',' || *p == 0) {
            // Blanks are trimmed only for the check; the caller puts the list into its statement
            // as given. "A, B" passes as A and B, while "A,,B" or "A," leaves a part without a
            // character, a comes back as npos and the list is refused.
            size_t a = part.find_first_not_of(u' '), b = part.find_last_not_of(u' ');
            if (a == std::u16string::npos ||
                db2tab::checkParts(part.substr(a, b - a + 1).c_str(), 1) != 0)
                return DB_TABLE_ERR_NOT_IDENTIFIER;
            part.clear();
            if (*p == 0)
                return 0;
        } else {
            part.push_back(*p);
        }
    }
}

// The index storage text of the kind, or null (a keyword that cannot be
// read: *rc set).
int indexStorage(_DB_ConnectionRecord* conn, const WCHAR* keyword, int32_t kind,
                 std::u16string& out) {
    // Without a keyword the text stays empty and the result is 0, so the caller's CREATE INDEX
    // simply ends without a storage clause.
    out.clear();
    if (keyword == nullptr || keyword[0] == 0)
        return 0;
    DB_LayerStorageConfig* config =
        static_cast<DB_LayerStorageConfig*>(std::calloc(1, sizeof(DB_LayerStorageConfig)));
    if (config == nullptr)
        return ZE_OUT_OF_SVMEM;
    int rc = db_read_layer_config(conn, config, keyword);
    // A read that reports success still counts as failed when the marker is below
    // DB_DBTUNE_MARKER.
    if (rc == 0 && config->marker < DB_DBTUNE_MARKER)
        rc = DB_TABLE_ERR_KEYWORD;
    // A kind that is neither adds nor deletes takes the index text of the base table.
    if (rc == 0)
        out = kind == DB_TABLE_KIND_ADDS      ? config->a_index_user
              : kind == DB_TABLE_KIND_DELETES ? config->d_index_state_rowid
                                              : config->b_index_user;
    // The chosen text has been copied into out by now, so the config can go on success and on
    // failure alike.
    std::free(config);
    return rc;
}

int dropIndex(_DB_ConnectionRecord* conn, const WCHAR* index_name) {
    return db_execute_ddlsql(conn, db2sys::sqlf(" DROP INDEX %U", index_name).c_str(), 0, 1);
}

// db2Reorg of the table's indexes: 0, or -51 recorded and logged.
int reorgIndexes(_DB_ConnectionRecord* conn, const std::string& name) {
    sqlca ca;
    std::memset(&ca, 0, sizeof ca);
    // pTableName is a plain char pointer, so the call gets its own writable, zero-terminated copy.
    // The vector has to live until db2Reorg returns.
    std::vector<char> table(name.begin(), name.end());
    table.push_back(0);
    db2ReorgData data{};
    data.reorgType = kReorgIndexes;
    data.reorgFlags = kReorgAllIndexes;
    data.nodeListFlag = 1;
    data.pTableName = table.data();
    const int32_t rc = db2Reorg(kReorgVersion, &data, &ca);
    // A return code of 0 or 1 goes with an sqlcode of 0 or 1 as success. Any other sqlcode fails
    // the rebuild, so even a warning such as 2 ends in ZE_DBMS_ERROR.
    if (rc > 1 || (ca.sqlcode != 0 && ca.sqlcode != 1)) {
        DB_CliErrorRecord e{};
        e.status = ZE_DBMS_ERROR;
        // The error has two sources: a return code above 1 is looked up through odbc_error, which
        // replaces all of e, otherwise the details come from the sqlca that db2Reorg filled.
        if (rc > 1) {
            e = odbc_error(conn, nullptr, rc);
        } else {
            e.native_error = ca.sqlcode;
            // One byte longer than the size given to sqlaintp and zeroed first, so the text ends
            // in a zero even when the message fills the whole size.
            char text[DB_CLI_SP_MSG_BYTES + 1] = {0};
            sqlaintp_api(text, DB_CLI_SP_MSG_BYTES, 80, "db2sql.mo", &ca);
            // Each byte is widened through unsigned char, so that bytes above 127 do not turn into
            // negative values. The copy stops one unit short, which leaves the zero from the
            // initialiser as the end.
            for (int i = 0; i < DB_CLI_ERR_MSG_UNITS - 1 && text[i] != 0; ++i)
                e.message[i] = static_cast<unsigned char>(text[i]);
            // The sqlstate of an sqlca is five characters without a closing zero, hence the fixed
            // count.
            for (int i = 0; i < 5; ++i)
                e.sqlstate[i] = static_cast<unsigned char>(ca.sqlstate[i]);
        }
        ZES_print_zelerr(conn->error_log, 0, "S_rebuild_index_table() db2Reorg Error (%d)\n",
                         rc > 1 ? static_cast<int>(rc) : static_cast<int>(ca.sqlcode));
        dberr(conn, e);
        return ZE_DBMS_ERROR;
    }
    return 0;
}

} // namespace

int DB_table_create_index(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* columns,
                          int unique, int ascending, const WCHAR* index_name, const WCHAR* keyword,
                          int32_t kind) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    // DDL takes no parameter markers for names, so table, columns and index name become part of
    // the statement text. They must pass these checks before the text is built.
    if (db_table_check_name(conn, table) != 0 || checkColumnList(columns) != 0 ||
        db_table_check_name(conn, index_name) != 0)
        return DB_TABLE_ERR_NOT_IDENTIFIER;
    // Only the value 1 means UNIQUE or ASC. Any other number, 2 as well as 0, gives a plain index
    // or DESC.
    std::u16string sql =
        db2sys::sqlf("CREATE %s INDEX %U on %U (%U %s) ", unique == 1 ? "UNIQUE" : "", index_name,
                     table, columns, ascending == 1 ? "ASC" : "DESC");
    std::u16string storage;
    int rc = indexStorage(conn, keyword, kind, storage);
    if (rc != 0)
        return rc;
    // The storage clause has to follow the closing bracket of the column list, so it is added
    // last.
    sql += storage;
    DB_CliErrorRecord e{};
    rc = db2tab::runPrepared(conn, sql, &e);
    // Runs after a failed statement too. The error is already held in e, so the mapping below does
    // not depend on what this call leaves behind.
    DB_trans_def_commit(conn);
    if (rc == 0 || rc == ZE_OUT_OF_SVMEM)
        return rc;
    dberr(conn, e);
    // The ODBC states are turned into the layer's own codes: 42S02 is a missing table, 42S22 a
    // missing column and 42S11 an index that is already there. db_table_duplicate_indexes relies
    // on the last one to pass over such an index.
    if (db2tab::sameState(e, "42S02"))
        return ZE_TABLE_NOEXIST;
    if (db2tab::sameState(e, "42S22") || e.native_error == -107)
        return ZE_ATTR_NOEXIST;
    if (db2tab::sameState(e, "42S11"))
        return DB_TABLE_ERR_INDEX_EXISTS;
    // Only errors without a code of their own are logged and get the table name added to the
    // recorded text.
    ZES_print_zelerr(conn->error_log, 0, "DB_table_create_index() Execute Error (%d)\n", rc);
    dberr(conn, e);
    db2tab::appendTableToError(conn, table);
    return ZE_DBMS_ERROR;
}

int DB_table_create_indexes(_DB_ConnectionRecord* conn, const WCHAR* table, SHORT count,
                            const ZE_INDEX_DEFW* index_defs, const WCHAR* keyword, int32_t kind) {
    // A null array is accepted as long as count is not positive. Both loops then do nothing,
    // though the table name and the keyword are still checked.
    if (conn == nullptr || (count > 0 && index_defs == nullptr))
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    if (db_table_check_name(conn, table) != 0)
        return DB_TABLE_ERR_NOT_IDENTIFIER;
    // Every definition is checked before the first index is created, so a bad name in the last one
    // leaves the table untouched.
    for (int i = 0; i < count; ++i) {
        const ZE_INDEX_DEFW& d = index_defs[i];
        if (d.num_columns <= 0 || d.column_name == nullptr || d.ascending == nullptr)
            return ZE_INVALID_PARAM_VALUE;
        if (db_table_check_name(conn, d.index_name) != 0)
            return DB_TABLE_ERR_NOT_IDENTIFIER;
        for (int c = 0; c < d.num_columns; ++c)
            if (d.column_name[c] == nullptr || db2tab::checkParts(d.column_name[c], 1) != 0)
                return DB_TABLE_ERR_NOT_IDENTIFIER;
    }
    // Read once, ahead of the loop: all the indexes share the same storage text, and a bad keyword
    // fails before any DDL runs.
    std::u16string storage;
    int rc = indexStorage(conn, keyword, kind, storage);
    if (rc != 0)
        return rc;
    for (int i = 0; i < count; ++i) {
        const ZE_INDEX_DEFW& d = index_defs[i];
        std::u16string sql = db2sys::sqlf("CREATE %s INDEX %U on %U ( ",
                                          d.unique == 1 ? "UNIQUE" : "", d.index_name, table);
        // The first column is written without a comma and the others bring theirs along. Columns A
        // ascending and B descending give "( A ASC,B DESC)" apart from blanks, each column with
        // its own direction.
        sql = db2sys::sqlf("%U %U %s", sql.c_str(), d.column_name[0],
                           d.ascending[0] == 1 ? "ASC" : "DESC");
        for (int c = 1; c < d.num_columns; ++c)
            sql += db2sys::sqlf(",%U %s", d.column_name[c], d.ascending[c] == 1 ? "ASC" : "DESC");
        sql += u")" + storage;
        DB_CliErrorRecord e{};
        SQLHSTMT cursor = nullptr;
        rc = db_open_parse(conn, nullptr, &cursor, sql.c_str());
        int code = 0;
        if (rc != 0) {
            // The error has to be read while the cursor is still open, since db_close_cursor below
            // ends the handle it is read from. If parsing gave no cursor, the connection alone is
            // asked.
            e = odbc_error(conn, cursor != nullptr ? &cursor : nullptr, rc);
            code = rc == ZE_OUT_OF_SVMEM
                       ? rc
                       : S_return_zel_error(e.sqlstate, e.native_error, conn->error_log);
            // S_return_zel_error may have no code for the error and answer 0. Without this
            // fallback a failed prepare would pass for a created index.
            if (code == 0)
                code = ZE_DBMS_ERROR;
        } else {
            const SQLRETURN cli = SQLExecute(cursor);
            if (!SQL_SUCCEEDED(cli)) {
                e = odbc_error(conn, &cursor, cli);
                // Both 42710 and 42S11 are taken as an existing index, since the server's own
                // state for a duplicate name can arrive in place of the ODBC one.
                if (db2tab::sameState(e, "42S02"))
                    code = ZE_TABLE_NOEXIST;
                else if (db2tab::sameState(e, "42S22"))
                    code = ZE_ATTR_NOEXIST;
                else if (db2tab::sameState(e, "42710") || db2tab::sameState(e, "42S11"))
                    code = DB_TABLE_ERR_INDEX_EXISTS;
                else {
                    ZES_print_zelerr(conn->error_log, 0,
                                     "DB_table_create_index() Execute Error (%d)\n", cli);
                    dberr(conn, e);
                    db2tab::appendTableToError(conn, table);
                    code = ZE_DBMS_ERROR;
                }
            }
        }
        db_close_cursor(&cursor);
        DB_trans_def_commit(conn);
        if (code != 0) {
            // The set is all or nothing: if the third of three fails (i is 2), the indexes at 0
            // and 1 are dropped again. The failed one is left alone, because under an "already
            // exists" error that name belongs to an index this call did not make. Results of the
            // drops are ignored and the first error is returned.
            for (int k = 0; k < i; ++k)
                dropIndex(conn, index_defs[k].index_name);
            return code;
        }
    }
    return 0;
}

// The outputs are cleared first and set again only when the whole array is filled, so after an
// error the caller holds a count of 0 and a null array. A table without indexes gives the same
// outputs with a result of 0. The array is allocated here, belongs to the caller and is released
// with ZE_table_free_index_descriptionsW_API.
int DB_table_describe_indexes(_DB_ConnectionRecord* conn, const WCHAR* table, LONG* count,
                              ZE_INDEX_DEFW** index_defs) {
    if (conn == nullptr || count == nullptr || index_defs == nullptr)
        return ZE_INVALID_POINTER;
    *count = 0;
    *index_defs = nullptr;
    if (db_table_check_name(conn, table) != 0)
        return DB_TABLE_ERR_NOT_IDENTIFIER;
    WCHAR owner[DB_OWNER_UNITS] = {0}, bare[DB_TABLE_UNITS] = {0};
    db_parse_table_name(conn, table, conn->current_user, nullptr, owner, bare);
    // The owner is compared with TABSCHEMA as a string value, where delimiters around the name
    // would keep it from matching.
    db_strip_delimiters(owner);
    const std::u16string sql =
        db2sys::sqlf("SELECT INDNAME, COLNAMES, UNIQUERULE, COLCOUNT FROM                     "
                     "SYSCAT.INDEXES WHERE TABSCHEMA = '%U' AND TABNAME = '%U'",
                     db2sys::literal(owner).c_str(), db2sys::literal(bare).c_str());
    struct Found {
        std::u16string name;
        std::vector<std::u16string> columns;
        bool unique;
    };
    std::vector<Found> found;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    // The rule is a single character, so two units hold it and its closing zero. These buffers are
    // bound below and rewritten by each fetch, so they must outlive the loop.
    WCHAR name[kIndexNameUnits] = {0}, colnames[kColnamesUnits] = {0}, rule[2] = {0};
    int16_t colcount = 0;
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, name, kIndexNameUnits, nullptr);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, colnames, kColnamesUnits, nullptr);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, rule, 2, nullptr);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SSHORT, &colcount, sizeof colcount, nullptr);
    // db_cli_set_xerr takes the error out of def and therefore comes before db_cli_free. The same
    // order holds on the other error paths.
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return ZE_DBMS_ERROR;
    }
    rc = db_cli_execute_stmt(&def, 1);
    // rc carries the state of the execute and of the fetches. A failed execute skips the loop and
    // is caught by the same test below as a fetch that breaks off.
    while (rc == 0 && (rc = db_cli_fetch(&def)) == 0) {
        Found f;
        f.name = name;
        // P marks the index of a primary key and U a unique index; both are reported as unique.
        f.unique = rule[0] == u'P' || rule[0] == u'U';
        std::u16string piece;
        // COLNAMES holds the columns in one string with a sign before each name. For "+ID+NAME"
        // the first sign meets an empty piece and stores nothing, the second stores ID and the
        // closing zero stores NAME.
        for (const WCHAR* p = colnames;; ++p) {
            if (*p == u'+' || *p == u'-' || *p == 0) {
                if (!piece.empty() && f.columns.size() < kMaxDescribedColumns)
                    f.columns.push_back(piece);
                piece.clear();
                if (*p == 0)
                    break;
            } else {
                piece.push_back(*p);
            }
        }
        found.push_back(std::move(f));
    }
    // Running out of rows is the only normal end of the loop; any other code is an error, and the
    // rows collected so far are dropped.
    if (rc != DB_CLI_END_OF_ROWS) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        ZES_print_zelerr(conn->error_log, 0,
                         "DB_table_describe_indexes Execute/Fetch error (%d).\n", rc);
        return ZE_DBMS_ERROR;
    }
    db_cli_free(&def);
    if (found.empty())
        return 0;
    // The catalogue gives the rows in no order: the server's interface lists
    // them by name.
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.name < b.name; });
    // Zeroed memory matters twice: entries not yet filled can be handed to the free function when
    // a later allocation fails, and the length-limited name copies below still end in a zero.
    auto* out = static_cast<ZE_INDEX_DEFW*>(std::calloc(found.size(), sizeof(ZE_INDEX_DEFW)));
    if (out == nullptr)
        return ZE_OUT_OF_SVMEM;
    for (size_t i = 0; i < found.size(); ++i) {
        ZE_INDEX_DEFW& d = out[i];
        const SHORT n = static_cast<SHORT>(found[i].columns.size());
        // With no columns nothing is allocated and the column pointers stay null.
        if (n > 0 && ZES_index_def_alloc_columns(&d, n) != 0) {
            ZE_table_free_index_descriptionsW_API(static_cast<LONG>(found.size()), out);
            return ZE_OUT_OF_SVMEM;
        }
        d.num_columns = n;
        ZES_wstrncpy(d.index_name, found[i].name.c_str(), ZE_INDEX_NAME_LEN - 1);
        d.unique = found[i].unique ? 1 : 0;
        for (SHORT c = 0; c < n; ++c) {
            ZES_wstrncpy(d.column_name[c], found[i].columns[c].c_str(),
                         ZE_INDEX_DEF_COLUMN_UNITS - 1);
            d.ascending[c] = 1;
        }
    }
    *index_defs = out;
    *count = static_cast<LONG>(found.size());
    return 0;
}

int DB_table_drop_index(_DB_ConnectionRecord* conn, const WCHAR*, const WCHAR* index_name) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    if (db_table_check_name(conn, index_name) != 0)
        return DB_TABLE_ERR_NOT_IDENTIFIER;
    // The parameter is const, so the name is folded in a copy. Undelimited names are stored in
    // upper case in the catalogue.
    WCHAR upper[DB_NAME_OUT_UNITS];
    ZES_wstrncpy(upper, index_name, DB_NAME_OUT_UNITS - 1);
    upper[DB_NAME_OUT_UNITS - 1] = 0;
    UPPERCASE(conn, upper, DB_NAME_OUT_UNITS);
    int rc = db_execute_ddlsql(conn, db2sys::sqlf("DROP INDEX %U", upper).c_str(), 0, 1);
    DB_trans_def_commit(conn);
    // The statement can end with "no rows", which callers get as DB_TABLE_ERR_NO_DATA rather than
    // as a success.
    if (rc == DB_CLI_NO_ROWS)
        return DB_TABLE_ERR_NO_DATA;
    // A missing index may come back as a missing index or as a missing
    // object: both are a missing object here.
    return rc == DB_TABLE_ERR_INDEX_NOEXIST ? static_cast<int>(ZE_TABLE_NOEXIST) : rc;
}

// table_out must have room for kIndexNameUnits units, the size of the buffer it is copied from. It
// is written only on success.
int DB_table_get_name_from_index_name(_DB_ConnectionRecord* conn, const WCHAR* index_name,
                                      WCHAR* table_out) {
    if (conn == nullptr || table_out == nullptr)
        return ZE_INVALID_POINTER;
    if (db_table_check_name(conn, index_name) != 0)
        return DB_TABLE_ERR_NOT_IDENTIFIER;
    WCHAR upper[kIndexNameUnits];
    ZES_wstrncpy(upper, index_name, kIndexNameUnits - 1);
    upper[kIndexNameUnits - 1] = 0;
    UPPERCASE(conn, upper, kIndexNameUnits);
    const std::u16string sql = db2sys::sqlf(
        "SELECT TABNAME FROM SYSCAT.INDEXES WHERE INDNAME = '%U'", db2sys::literal(upper).c_str());
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    WCHAR name[kIndexNameUnits] = {0};
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, name, kIndexNameUnits, nullptr);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc == 0)
        rc = db_cli_fetch(&def);
    // No row means that no index has this name. That is an answer of its own, so no extended error
    // is recorded for it.
    if (rc == DB_CLI_END_OF_ROWS) {
        db_cli_free(&def);
        return DB_TABLE_ERR_INDEX_NOEXIST;
    }
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return ZE_DBMS_ERROR;
    }
    db_cli_free(&def);
    ZES_wstrcpy(table_out, name);
    return 0;
}

int db_find_rowid_index(_DB_ConnectionRecord*, const ZE_REGINFO*, WCHAR*) {
    return -1;
}

// Reorganises the indexes of one table and then renews its statistics. The statistics run only
// after a successful reorganisation, and their result becomes the result of the call.
int S_rebuild_index_table(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table) {
    if (conn == nullptr || owner == nullptr || table == nullptr)
        return ZE_INVALID_POINTER;
    if (db2tab::checkParts(owner, 1) != 0 || db2tab::checkParts(table, 1) != 0)
        return DB_TABLE_ERR_NOT_IDENTIFIER;
    // Holds "OWNER.TABLE" in single-byte form, the form in which db2Reorg is given the table name.
    char narrow[2 * DB_NAME_OUT_UNITS] = {0};
    ZES_ACharsFromWChars(narrow, db2sys::sqlf("%U.%U", owner, table).c_str(), -1);
    const std::string name(narrow);
    const int rc = reorgIndexes(conn, name);
    return rc != 0 ? rc : db_table_analyze_schema_object(conn, 1, owner, table, 4, "95");
}

// The tables come from the registration, not from the table name argument. Each set bit of mask
// adds a group of tables, and each group starts only while rc is still 0, so the first failure
// ends the work.
int DB_table_rebuild_index(_DB_ConnectionRecord* conn, const WCHAR*, LONG mask,
                           ZE_REGINFO registration) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    const WCHAR* owner = registration.owner;
    const WCHAR* table = registration.table;
    const bool business = (mask & DB_REBUILD_BUSINESS) != 0;
    int rc = 0;
    // With the versioned bit set the row id flag does not count here, because the versioned step
    // below rebuilds the base table itself. That way the base table is done once for the two of
    // them.
    if (business ||
        ((registration.flags & kIdxRegRowId) != 0 && (mask & DB_REBUILD_VERSIONED) == 0))
        rc = S_rebuild_index_table(conn, owner, table);
    if (rc == 0 && (mask & DB_REBUILD_RASTER) != 0) {
        WCHAR rascols[DB_NAME_OUT_UNITS];
        db_make_rascol_table_name(conn, rascols);
        const std::u16string sql =
            db2sys::sqlf("SELECT rastercolumn_id FROM %U WHERE owner = '%U' AND table_name = '%U'",
                         rascols, db2sys::literal(owner).c_str(), db2sys::literal(table).c_str());
        DB_CLI_DEF def;
        db_cli_init(conn, &def);
        int32_t id = -1;
        int cli = db_cli_prepare_stmt(&def, sql.c_str());
        if (cli == 0)
            cli = db_cli_define_by_pos(&def, SQL_C_SLONG, &id, sizeof id, nullptr);
        if (cli == 0)
            cli = db_cli_execute_stmt(&def, 1);
        if (cli == 0)
            cli = db_cli_fetch(&def);
        // A missing row and a missing raster column table are the same answer: the table has no
        // raster column.
        if (cli == DB_CLI_END_OF_ROWS || cli == ZE_TABLE_NOEXIST)
            rc = kRasterColumnMissing;
        else if (cli != 0) {
            db_cli_set_xerr(conn, &def);
            rc = ZE_DBMS_ERROR;
        }
        // The query is closed before the side tables are reorganised; from here on only the id is
        // needed.
        db_cli_free(&def);
        static const char* const kRasterTables[] = {"ZEL_RAS_%d", "ZEL_BND_%d", "ZEL_AUX_%d",
                                                    "ZEL_BLK_%d"};
        // Runs only when the query delivered an id, so the starting value of -1 never ends up in a
        // table name. An id of 7 gives ZEL_RAS_7, ZEL_BND_7, ZEL_AUX_7 and ZEL_BLK_7, in that
        // order, up to the first failure.
        for (int i = 0; rc == 0 && i < 4; ++i)
            rc = S_rebuild_index_table(conn, owner, db2sys::sqlf(kRasterTables[i], id).c_str());
    }
    if (rc == 0 && (mask & DB_REBUILD_VERSIONED) != 0) {
        // The base table comes before its adds and deletes tables unless the business bit has
        // already had it rebuilt. Registration 12 then goes on with A12 and D12.
        if (!business)
            rc = S_rebuild_index_table(conn, owner, table);
        if (rc == 0)
            rc = S_rebuild_index_table(conn, owner, db2sys::sqlf("A%d", registration.id).c_str());
        if (rc == 0)
            rc = S_rebuild_index_table(conn, owner, db2sys::sqlf("D%d", registration.id).c_str());
    }
    if (rc == 0 && (mask & DB_REBUILD_XML) != 0) {
        DB_CLI_DEF def;
        db_cli_init2(conn, &def);
        int32_t reg_id = registration.id;
        int32_t ids[10];
        SQLLEN ids_ind[10];
        int cli = db_cli_prepare_stmt(
            &def, u"SELECT column_id FROM ZEL.ZEL_XML_COLUMNS WHERE registration_id = ?");
        if (cli == 0)
            cli = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &reg_id, 0, nullptr);
        if (cli == 0)
            cli = db_cli_define_by_pos(&def, SQL_C_SLONG, ids, sizeof ids[0], ids_ind);
        // Asks for up to 10 rows per fetch, the length of ids and ids_ind. The three numbers have
        // to be changed together.
        if (cli == 0)
            cli = db_cli_execute_stmt(&def, 10);
        bool business_done = business;
        while (rc == 0 && cli == 0 && (cli = db_cli_fetch(&def)) == 0) {
            const int rows = static_cast<int>(db_cli_get_num_rows(&def));
            // The base table is rebuilt only if there is at least one XML column. The flag keeps
            // later batches from doing it again.
            if (rows > 0 && !business_done) {
                rc = S_rebuild_index_table(conn, owner, table);
                business_done = true;
            }
            for (int i = 0; rc == 0 && i < rows; ++i) {
                rc = S_rebuild_index_table(conn, owner,
                                           db2sys::sqlf("ZEL_XML_DOC%d", ids[i]).c_str());
                if (rc == 0)
                    rc = S_rebuild_index_table(conn, owner,
                                               db2sys::sqlf("ZEL_XML_IDX%d", ids[i]).c_str());
            }
        }
        // A failed rebuild leaves the loop with cli still 0. Testing rc first keeps that error
        // from being replaced by 0.
        if (rc == 0 && cli != DB_CLI_END_OF_ROWS) {
            conn->xerr.ext_error = def.native_error;
            rc = cli;
        }
        db_cli_free(&def);
        db_commit_ddlsql2(conn);
    }
    return rc;
}

namespace {

// Keeps at most 28 units of the name and adds the suffix, so with a two-unit suffix out needs 31
// units. A name of 30 units loses its last two and is 30 long again. Names that agree in their
// first 28 units give the same result. A null or empty name gives an empty one.
void suffixedIndexName(const WCHAR* index_name, const char16_t* suffix, WCHAR* out) {
    out[0] = 0;
    if (index_name == nullptr || index_name[0] == 0)
        return;
    ZES_wstrncpy(out, index_name, 28);
    out[28] = 0;
    ZES_wstrcat(out, suffix);
}

// Compares without letter case; a null list contains nothing.
bool inList(const WCHAR* name, WCHAR (*list)[160], int count) {
    for (int i = 0; list != nullptr && i < count; ++i)
        if (ZES_wstrcasecmp(name, list[i]) == 0)
            return true;
    return false;
}

} // namespace

void db_make_adds_index_name(const WCHAR* index_name, WCHAR* out) {
    suffixedIndexName(index_name, u"_a", out);
}

void db_make_history_index_name(const WCHAR* index_name, WCHAR* out) {
    suffixedIndexName(index_name, u"_h", out);
}

// Copies the indexes of source to target under suffixed names. Indexes named in skip stay behind,
// and a unique one stops the work with DB_TABLE_ERR_UNIQUE_MV unless allow_unique is set or
// unique_names lists it. Copies already made stay in place when a later one fails.
int db_table_duplicate_indexes(_DB_ConnectionRecord* conn, const WCHAR* source, const WCHAR* target,
                               WCHAR (*skip)[160], int skip_count, int allow_unique,
                               WCHAR (*unique_names)[160], int unique_count, const WCHAR* keyword,
                               int32_t kind) {
    WCHAR owner[DB_OWNER_UNITS] = {0}, bare[DB_TABLE_UNITS] = {0};
    const int checked = db2tab::duplicateSource(conn, source, target, owner, bare);
    if (checked != 0)
        return checked;
    // The join gives one row per index column. The loop below recognises a new index by the change
    // of name and joins the columns in the order they arrive, so it depends on this ORDER BY.
    const std::u16string sql = db2sys::sqlf(
        "SELECT idx.indname, idx.uniquerule, idx.indextype, idc.colname                 FROM "
        "syscat.indexes idx, syscat.indexcoluse idc                 WHERE idx.tabschema = '%U' "
        "AND idx.tabname = '%U' AND                       idx.indschema = idc.indschema AND "
        "idx.indname = idc.indname                       ORDER BY idx.indname, idc.colseq",
        db2sys::literal(owner).c_str(), db2sys::literal(bare).c_str());
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    WCHAR name[kIndexNameUnits] = {0}, rule[2] = {0}, type[2] = {0}, column[33] = {0};
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, name, kIndexNameUnits, nullptr);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, rule, 2, nullptr);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, type, 2, nullptr);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, column, 33, nullptr);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    std::u16string current, columns;
    bool unique = false;
    int result = 0;
    // One index's rows are complete: copy it unless it stays behind.
    auto copy = [&]() -> int {
        // current is still empty when the first row arrives, and also when the source has no index
        // at all.
        if (current.empty() || inList(current.c_str(), skip, skip_count))
            return 0;
        if (!allow_unique && unique && !inList(current.c_str(), unique_names, unique_count))
            return DB_TABLE_ERR_UNIQUE_MV;
        // 28 units, a two-unit suffix and the closing zero make 31, so 32 are enough.
        WCHAR renamed[32];
        if (kind == 3)
            db_make_history_index_name(current.c_str(), renamed);
        else
            db_make_adds_index_name(current.c_str(), renamed);
        // The copy is always created as a non-unique ascending index, even when the source index
        // is unique.
        const int made =
            DB_table_create_index(conn, target, columns.c_str(), 0, 1, renamed, keyword, kind);
        // An index that is already there does not stop the others: it is logged, the recorded
        // error is cleared and the loop goes on.
        if (made == DB_TABLE_ERR_INDEX_EXISTS) {
            ZES_print_zelerr(conn->error_log, 0,
                             "Unable to duplicate index %U for table %U onto table %U because "
                             "index %U already exists.\n",
                             current.c_str(), source, target, renamed);
            DB_instance_clear_xerr(conn);
            return 0;
        }
        return made;
    };
    while (result == 0 && rc == 0 && (rc = db_cli_fetch(&def)) == 0) {
        // The rows (I1,A), (I1,B), (I2,C) build "A,B" for I1. The third row changes the name,
        // which copies I1 and starts again with C. current is a string of its own because the next
        // fetch overwrites name.
        if (current != name) {
            result = copy();
            current = name;
            columns.clear();
            unique = rule[0] == u'U';
        }
        if (!columns.empty())
            columns += u",";
        columns += column;
    }
    // No change of name follows the last index, so it is copied here, and only if the rows ended
    // normally. A failed prepare, define or execute also ends up in the other branch.
    if (result == 0 && rc == DB_CLI_END_OF_ROWS)
        result = copy();
    else if (result == 0) {
        db_cli_set_xerr(conn, &def);
        result = ZE_DBMS_ERROR;
    }
    db_cli_free(&def);
    return result;
}
