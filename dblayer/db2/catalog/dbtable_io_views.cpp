// Views over tables (dbtable_io_views.h).
#include "dbtable_io_views.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "dbcli.h"
#include "dbcoldesc.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbname.h"
#include "dbregistry.h"
#include "dbregistry_io_checks.h"
#include "dbsqltext.h"
#include "dbsystab_util.h"
#include "dbtable_io_lookup.h"
#include "dbtrans.h"
#include "zelalloc.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;
using db2sys::logf;
using db2sys::sqlf;

namespace {

constexpr int kBadArgument = -65;
constexpr int kBadName = -322;
constexpr int kNoTable = -37;
constexpr int kNoColumn = -38;
constexpr int kOutOfMemory = -12;
constexpr int kColumnUnits = 32; // the spatial and raster column outputs (terminator included)

std::u16string text(const WCHAR* s) {
    return s ? std::u16string(s) : std::u16string();
}

std::u16string trimmed(const std::u16string& s) {
    const size_t b = s.find_first_not_of(u' ');
    if (b == std::u16string::npos)
        return u"";
    return s.substr(b, s.find_last_not_of(u' ') - b + 1);
}

bool equalNoCase(const std::u16string& a, const std::u16string& b) {
    return ZES_wstrcasecmp(a.c_str(), b.c_str()) == 0;
}

// A construct table: "[owner.]table[ alias]".
struct FromTable {
    std::u16string owner, table; // table keeps the alias: "T1 A"
    std::u16string name, alias;  // the table's own name and the alias alone
};

// A select text split into owner, table and column.
struct Item {
    std::u16string owner, table, column;
};

Item splitItem(const std::u16string& s) {
    Item it;
    const size_t last = s.rfind(u'.');
    if (last == std::u16string::npos) {
        it.column = s;
        return it;
    }
    it.column = s.substr(last + 1);
    const std::u16string rest = s.substr(0, last);
    const size_t mid = rest.rfind(u'.');
    if (mid == std::u16string::npos) {
        it.table = rest;
        return it;
    }
    it.table = rest.substr(mid + 1);
    const std::u16string front = rest.substr(0, mid);
    const size_t db = front.rfind(u'.');
    it.owner = db == std::u16string::npos ? front : front.substr(db + 1);
    return it;
}

// What the column check has found so far.
struct ViewCheck {
    const WCHAR* const* view_columns;
    SHORT view_column_count;
    int32_t layer_id = 0;
    std::u16string layer_owner, layer_table, spatial_column;
    int32_t raster_id = 0;
    std::u16string raster_column;
};

std::u16string shownName(const ViewCheck& check, size_t position, const std::u16string& column) {
    if (check.view_column_count > 0 && position < static_cast<size_t>(check.view_column_count))
        return text(check.view_columns[position]);
    return column;
}

void copyName(WCHAR* out, const std::u16string& name) {
    db_copy_text(out, kColumnUnits, name);
}

// One column of owner.table: a layer's spatial column or a raster column.
// 0, -133, -247, -226 (neither), or a failed read.
int S_contain_spatial_raster_column(_DB_ConnectionRecord* conn, ViewCheck& check,
                                    const std::u16string& owner, const std::u16string& table,
                                    const std::u16string& column, size_t position) {
    int32_t id = 0;
    int rc = db_table_find_layer_column(conn, owner.c_str(), table.c_str(), column.c_str(), &id);
    if (rc == 0) {
        if (check.layer_id != 0)
            return DB_VIEW_TWO_LAYERS;
        check.layer_id = id;
        check.layer_owner = owner;
        check.layer_table = table;
        check.spatial_column = shownName(check, position, column);
        return 0;
    }
    if (rc != DB_TABLE_LAYER_NOT_FOUND)
        return 0;
    rc = db_table_find_raster_column(conn, owner.c_str(), table.c_str(), column.c_str(), &id);
    if (rc != 0)
        return rc;
    if (check.raster_id != 0)
        return DB_VIEW_TWO_RASTERS;
    check.raster_id = id;
    check.raster_column = shownName(check, position, column);
    return 0;
}

// Every column of owner.table, as a query over it describes them; the
// counter moves past them when view column names are given.
int S_verify_asterisk(_DB_ConnectionRecord* conn, ViewCheck& check, const std::u16string& owner,
                      const std::u16string& table, size_t& counter) {
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def,
                                 sqlf("SELECT * FROM %U.%U", owner.c_str(), table.c_str()).c_str());
    int16_t n = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    int32_t* sizes = nullptr;
    int16_t* types = nullptr;
    if (rc == 0)
        rc = db_describe_select(conn, nullptr, db_cli_get_hstmt(&def), &n, &defs, &sizes, &types);
    else
        db_cli_set_xerr(conn, &def);
    db_cli_free(&def);
    if (rc == 0) {
        rc = DB_TABLE_RASTER_NOT_FOUND;
        for (int16_t i = 0; i < n && rc == DB_TABLE_RASTER_NOT_FOUND; ++i)
            rc = S_contain_spatial_raster_column(conn, check, owner, table,
                                                 text(defs[i].column_name), counter + i);
        if (check.view_column_count > 0 && n > 0)
            counter += static_cast<size_t>(n - 1);
    }
    std::free(defs);
    std::free(sizes);
    std::free(types);
    return rc;
}

// The view's columns, in order; a check other than 0 or -226 ends it.
int S_verify_view(_DB_ConnectionRecord* conn, ViewCheck& check, SHORT select_count,
                  const WCHAR* const* select_items, const std::vector<FromTable>& tables) {
    size_t counter = 0;
    for (SHORT i = 0; i < select_count; ++i, ++counter) {
        const Item item = splitItem(trimmed(text(select_items[i])));
        const bool all = item.column == u"*";
        int rc = 0;
        if (!item.owner.empty()) {
            WCHAR owner[DB_OWNER_UNITS];
            ZES_wstrncpy(owner, item.owner.c_str(), DB_OWNER_UNITS - 1);
            owner[DB_OWNER_UNITS - 1] = 0;
            UPPERCASE(conn, owner, DB_OWNER_UNITS);
            std::u16string table = item.table;
            WCHAR upper[DB_TABLE_UNITS];
            ZES_wstrncpy(upper, table.c_str(), DB_TABLE_UNITS - 1);
            upper[DB_TABLE_UNITS - 1] = 0;
            UPPERCASE(conn, upper, DB_TABLE_UNITS);
            rc = all ? S_verify_asterisk(conn, check, owner, upper, counter)
                     : S_contain_spatial_raster_column(conn, check, owner, upper, item.column,
                                                       counter);
        } else {
            rc = DB_TABLE_RASTER_NOT_FOUND;
            for (const FromTable& t : tables) {
                if (!item.table.empty() && !equalNoCase(item.table, t.name) &&
                    !equalNoCase(item.table, t.alias))
                    continue;
                rc = all ? S_verify_asterisk(conn, check, t.owner, t.name, counter)
                         : S_contain_spatial_raster_column(conn, check, t.owner, t.name,
                                                           item.column, counter);
                if (rc == 0)
                    break;
                if (rc != DB_TABLE_RASTER_NOT_FOUND)
                    return rc;
            }
        }
        if (rc != 0 && rc != DB_TABLE_RASTER_NOT_FOUND)
            return rc;
    }
    return 0;
}

// A select text: an identifier, possibly qualified, or "*" in place of the
// column.
int checkSelectText(_DB_ConnectionRecord* conn, const std::u16string& s) {
    std::u16string name = s;
    if (name == u"*")
        return 0;
    if (name.size() > 2 && name.compare(name.size() - 2, 2, u".*") == 0)
        name.resize(name.size() - 2);
    return name.empty() ? kBadName : DB_check_identifier(conn, name.c_str());
}

int splitFromTable(_DB_ConnectionRecord* conn, const WCHAR* entry, FromTable& out) {
    const std::u16string all = trimmed(text(entry));
    const size_t blank = all.find(u' ');
    const std::u16string qualified = blank == std::u16string::npos ? all : all.substr(0, blank);
    out.alias = blank == std::u16string::npos ? u"" : trimmed(all.substr(all.rfind(u' ') + 1));
    if (qualified.empty())
        return kBadName;
    int rc = DB_check_identifier(conn, qualified.c_str());
    if (rc == 0 && !out.alias.empty() &&
        (out.alias.find(u'.') != std::u16string::npos || trimmed(all.substr(blank)) != out.alias))
        rc = kBadName;
    if (rc == 0)
        rc = DB_check_identifier(conn, out.alias.c_str());
    if (rc != 0)
        return rc;
    WCHAR database[DB_DATABASE_UNITS], owner[DB_OWNER_UNITS], table[DB_TABLE_UNITS];
    rc = db_parse_table_name(conn, qualified.c_str(), conn->current_user, database, owner, table);
    if (rc != 0)
        return rc;
    out.owner = owner;
    out.name = table;
    out.table = out.alias.empty() ? out.name : out.name + u" " + out.alias;
    return 0;
}

} // namespace

int DB_table_create_view(_DB_ConnectionRecord* conn, const WCHAR* view, SHORT view_column_count,
                         SHORT select_count, const WCHAR* const* view_columns,
                         const WCHAR* const* select_items, const ZE_SQL_CONSTRUCTW* construct,
                         LONG* layer_id, WCHAR* spatial_column, LONG* raster_id,
                         WCHAR* raster_column) {
    if (!conn || !view || !select_items || !construct || !construct->tables || !layer_id ||
        !spatial_column || !raster_id || !raster_column || select_count < 1 ||
        construct->num_tables < 1 || view_column_count < 0 ||
        (view_column_count > 0 && !view_columns))
        return kBadArgument;
    DB_instance_clear_xerr(conn);
    *layer_id = 0;
    *raster_id = 0;
    spatial_column[0] = 0;
    raster_column[0] = 0;
    try {
        // Every name goes into the statement as it stands: each must be one.
        int rc = *view ? DB_check_identifier(conn, view) : kBadName;
        for (SHORT i = 0; rc == 0 && i < view_column_count; ++i)
            rc = view_columns[i] && *view_columns[i] ? DB_check_identifier(conn, view_columns[i])
                                                     : kBadName;
        for (SHORT i = 0; rc == 0 && i < select_count; ++i)
            rc = select_items[i] ? checkSelectText(conn, trimmed(select_items[i])) : kBadName;
        std::vector<FromTable> tables(static_cast<size_t>(construct->num_tables));
        for (size_t i = 0; rc == 0 && i < tables.size(); ++i)
            rc = splitFromTable(conn, construct->tables[i], tables[i]);
        // The where clause is the client's condition: one statement only.
        std::u16string where = trimmed(text(construct->where));
        if (where.size() >= 5 && ZES_wstrncasecmp(where.c_str(), u"where", 5) == 0 &&
            (where.size() == 5 || where[5] == u' '))
            where = trimmed(where.substr(5));
        if (rc == 0 && where.find(u';') != std::u16string::npos)
            rc = kBadName;
        if (rc != 0)
            return rc;

        // 1. The layer's and the raster's columns among the view's.
        ViewCheck check;
        check.view_columns = view_columns;
        check.view_column_count = view_column_count;
        if ((rc = S_verify_view(conn, check, select_count, select_items, tables)) != 0)
            return rc;

        // 2. The row-id column of the layer's table, when the view lacks it.
        std::u16string rowid;
        bool asterisk = false, selects_rowid = false;
        if (check.layer_id != 0) {
            ZE_REGINFO reg = {};
            const DbInWork in_work(conn); // a read inside this work
            rc = DBS_registration_get_by_name(
                conn, sqlf("%U.%U", check.layer_owner.c_str(), check.layer_table.c_str()).c_str(),
                &reg);
            if (rc != 0)
                return rc;
            rowid = reg.rowid_column;
            for (SHORT i = 0; i < select_count; ++i) {
                const Item item = splitItem(trimmed(select_items[i]));
                asterisk = asterisk || item.column == u"*";
                selects_rowid = selects_rowid || (!rowid.empty() && item.column == rowid);
            }
        }
        const bool add_rowid = check.layer_id != 0 && !asterisk && !rowid.empty() && !selects_rowid;

        // 3. The statement.
        std::u16string sql = sqlf("CREATE VIEW %U", view);
        if (check.layer_id != 0 && !asterisk) {
            sql += u" (";
            for (SHORT i = 0; i < (view_column_count > 0 ? view_column_count : select_count); ++i)
                sql += sqlf(" %U,", view_column_count > 0
                                        ? view_columns[i]
                                        : splitItem(trimmed(select_items[i])).column.c_str());
            if (add_rowid)
                sql += sqlf(" %U,", rowid.c_str());
            sql.back() = u')';
        } else if (view_column_count > 0) {
            sql += u" ( ";
            for (SHORT i = 0; i < view_column_count; ++i)
                sql += sqlf(" %U,", view_columns[i]);
            sql.back() = u')';
        }
        sql += u" AS SELECT ";
        for (SHORT i = 0; i < select_count; ++i)
            sql += sqlf(" %U,", select_items[i]);
        if (add_rowid) {
            // A correlation name stands alone; the table's name is qualified
            // by its owner.
            std::u16string qualifier;
            for (const FromTable& t : tables)
                if (t.name.size() >= check.layer_table.size() &&
                    ZES_wstrncasecmp(t.name.c_str(), check.layer_table.c_str(),
                                     static_cast<int>(check.layer_table.size())) == 0 &&
                    !t.alias.empty()) {
                    qualifier = t.alias;
                    break;
                }
            sql += qualifier.empty() ? sqlf(" %U.%U.%U,", check.layer_owner.c_str(),
                                            check.layer_table.c_str(), rowid.c_str())
                                     : sqlf(" %U.%U,", qualifier.c_str(), rowid.c_str());
        }
        sql.pop_back();
        sql += u" FROM ";
        for (const FromTable& t : tables)
            sql += sqlf(" %U.%U,", t.owner.c_str(), t.table.c_str());
        sql.pop_back();
        if (!where.empty())
            sql += sqlf(" WHERE %U", where.c_str());

        // 4. Prepared and run on the main connection, committed.
        SQLHSTMT cursor = nullptr;
        rc = db_open_parse(conn, nullptr, &cursor, sql.c_str());
        if (rc != 0) {
            dberr(conn, odbc_error(conn, cursor ? &cursor : nullptr, rc));
            logf(conn, "DB_table_create_view() Execute error (%d).\n", rc);
            db_close_cursor(&cursor);
            return DB_CLI_ERR_DBMS;
        }
        rc = db_odbc_execute_nrows(conn, cursor, 1, 6);
        db_close_cursor(&cursor);
        if (rc != 0 && rc != 1) {
            if (rc == kNoColumn || rc == kNoTable)
                return rc;
            logf(conn, "DB_table_create_view() Execute Error (%d)\n", rc);
            const std::u16string message = text(conn->xerr.err_msg1) + sqlf("(%U)", view);
            db_set_xerr_fields(&conn->xerr, DB_CLI_ERR_DBMS, conn->xerr.ext_error, message.c_str(),
                               conn->xerr.err_msg2);
            return DB_CLI_ERR_DBMS;
        }
        if (check.layer_id != 0) {
            *layer_id = check.layer_id;
            copyName(spatial_column, check.spatial_column);
        }
        if (check.raster_id != 0) {
            *raster_id = check.raster_id;
            copyName(raster_column, check.raster_column);
        }
        return 0;
    } catch (...) {
        return kOutOfMemory;
    }
}

int DB_view_drop(_DB_ConnectionRecord* conn, const WCHAR* view) {
    if (!conn || !view)
        return kBadArgument;
    DB_instance_clear_xerr(conn);
    WCHAR name[DB_NAME_OUT_UNITS];
    ZES_wstrncpy(name, view, DB_NAME_OUT_UNITS - 1);
    name[DB_NAME_OUT_UNITS - 1] = 0;
    UPPERCASE(conn, name, DB_NAME_OUT_UNITS);
    if (!*name || DB_check_identifier(conn, name) != 0)
        return kBadName;
    const int rc = db_execute_ddlsql(conn, sqlf("DROP VIEW %U", name).c_str(), 0, 1);
    switch (rc) {
    case 0:
    case kNoTable:
    case -25:
        return rc;
    case DB_CLI_NO_ROWS:
        return DB_VIEW_NO_ROWS;
    default:
        return DB_CLI_ERR_DBMS;
    }
}

int db_is_object_view(_DB_ConnectionRecord* conn, ZE_REGINFO* reg) {
    WCHAR owner[33], table[161];
    ZES_wstrncpy(owner, reg->owner, 32);
    ZES_wstrncpy(table, reg->table, 160);
    SQLLEN ind[3] = {SQL_NTS, SQL_NTS, 0};
    char type[2] = {0, 0};
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(
        &def, u"SELECT TYPE FROM SYSCAT.TABLES WHERE TABSCHEMA = ? AND TABNAME = ?");
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, 32, owner, 33, &ind[0]);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, 160, table, 161, &ind[1]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_CHAR, type, sizeof type, &ind[2]);
    if (rc == 0)
        rc = db_cli_execute_fetch(&def);
    if (rc == 0 && type[0] == 'V')
        reg->flags |= DB_REG_VIEW;
    if (rc != 0 && rc != DB_CLI_END_OF_ROWS) {
        db_cli_set_xerr(conn, &def);
        logf(conn, "db_is_object_view %d, %U, %U\n", static_cast<int>(def.native_error),
             def.sqlstate, def.message);
        db_cli_free(&def);
        return DB_CLI_ERR_DBMS;
    }
    db_cli_free(&def);
    DB_trans_def_commit(conn);
    return 0;
}

int DB_is_mv_view(_DB_ConnectionRecord* conn, const WCHAR* name, WCHAR* table) {
    if (!conn || !name || !table)
        return kBadArgument;
    table[0] = 0;
    WCHAR database[DB_DATABASE_UNITS], owner[DB_OWNER_UNITS], view[DB_TABLE_UNITS];
    int rc = db_parse_table_name(conn, name, conn->current_user, database, owner, view);
    if (rc != 0)
        return rc;
    UPPERCASE(conn, owner, DB_OWNER_UNITS);
    UPPERCASE(conn, view, DB_TABLE_UNITS);
    WCHAR registry[DB_NAME_OUT_UNITS];
    db_make_registration_table_name(conn, registry);
    const std::u16string sql =
        sqlf("SELECT table_name from %U WHERE imv_view_name = '%U'           AND owner = '%U'",
             registry, db2sys::literal(view).c_str(), db2sys::literal(owner).c_str());
    WCHAR found[DB_TABLE_UNITS] = {0};
    SQLLEN ind = 0;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    rc = db_cli_prepare_stmt(&def, sql.c_str());
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, found, DB_TABLE_UNITS, &ind);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc == 0)
        rc = db_cli_fetch(&def);
    if (rc != 0 && rc != DB_CLI_NO_ROWS && rc != DB_CLI_END_OF_ROWS) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return DB_CLI_ERR_DBMS;
    }
    db_cli_free(&def);
    if (rc == 0 && ind != SQL_NULL_DATA) {
        ZES_wstrncpy(table, found, DB_TABLE_UNITS - 1);
        table[DB_TABLE_UNITS - 1] = 0;
    }
    return 0;
}

int DB_view_get_dependent_views(_DB_ConnectionRecord* conn, const WCHAR* table, LONG* count,
                                WCHAR*** names) {
    if (count != nullptr)
        *count = 0;
    if (names != nullptr)
        *names = nullptr;
    if (!conn || !table || !count || !names)
        return kBadArgument;
    DB_instance_clear_xerr(conn);
    try {
        WCHAR database[DB_DATABASE_UNITS], owner[DB_OWNER_UNITS], name[DB_TABLE_UNITS];
        int rc = db_parse_table_name(conn, table, conn->current_user, database, owner, name);
        if (rc != 0)
            return rc;
        UPPERCASE(conn, owner, DB_OWNER_UNITS);
        UPPERCASE(conn, name, DB_TABLE_UNITS);
        WCHAR view_owner[DB_OWNER_UNITS] = {0}, view[DB_TABLE_UNITS] = {0};
        SQLLEN ind[4] = {SQL_NTS, SQL_NTS, 0, 0};
        DB_CLI_DEF def;
        db_cli_init(conn, &def);
        rc = db_cli_prepare_stmt(&def, u"SELECT VIEWSCHEMA, VIEWNAME FROM SYSCAT.VIEWDEP WHERE "
                                       u"BSCHEMA = ? AND BNAME = ? AND DTYPE = 'V' "
                                       u"ORDER BY VIEWSCHEMA, VIEWNAME");
        if (rc == 0)
            rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, DB_OWNER_UNITS - 1, owner,
                                    DB_OWNER_UNITS, &ind[0]);
        if (rc == 0)
            rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, DB_TABLE_UNITS - 1, name,
                                    DB_TABLE_UNITS, &ind[1]);
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, view_owner, DB_OWNER_UNITS, &ind[2]);
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, view, DB_TABLE_UNITS, &ind[3]);
        if (rc == 0)
            rc = db_cli_execute_stmt(&def, 1);
        std::vector<std::u16string> found;
        while (rc == 0 && (rc = db_cli_fetch(&def)) == 0)
            if (ind[2] != SQL_NULL_DATA && ind[3] != SQL_NULL_DATA)
                found.push_back(trimmed(view_owner) + u"." + trimmed(view));
        if (rc != DB_CLI_END_OF_ROWS && rc != DB_CLI_NO_ROWS) {
            db_cli_set_xerr(conn, &def);
            logf(conn, "DB_view_get_dependent_views %d, %U, %U\n",
                 static_cast<int>(def.native_error), def.sqlstate, def.message);
            db_cli_free(&def);
            return DB_CLI_ERR_DBMS;
        }
        db_cli_free(&def);
        DB_trans_def_commit(conn);
        if (found.empty())
            return 0;
        auto** out = static_cast<WCHAR**>(ZES_calloc(found.size(), sizeof(WCHAR*)));
        if (out == nullptr)
            return kOutOfMemory;
        for (size_t i = 0; i < found.size(); ++i) {
            out[i] = static_cast<WCHAR*>(ZES_calloc(found[i].size() + 1, sizeof(WCHAR)));
            if (out[i] == nullptr) {
                for (size_t k = 0; k < i; ++k)
                    ZES_free(out[k]);
                ZES_free(out);
                return kOutOfMemory;
            }
            std::copy(found[i].begin(), found[i].end(), out[i]);
        }
        *names = out;
        *count = static_cast<LONG>(found.size());
        return 0;
    } catch (...) {
        return kOutOfMemory;
    }
}
