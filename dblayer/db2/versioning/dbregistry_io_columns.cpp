// The column registry of registered tables (dbregistry_io_columns.h).
#include "dbregistry_io_columns.h"
#include "dbtrans.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbcache.h"
#include "dbcli.h"
#include "dbcoldesc.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbdesc_cache.h"
#include "dberror.h"
#include "dbname.h"
#include "dbregistry.h"
#include "dbspmsg.h"
#include "dbsystab_util.h"
#include "dbtable_io.h"
#include "zel_schema.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;

namespace regcols {

// Keeps the registered column records in step with the columns that DB2 describes, and hands them
// out in DB2's column order. Writes mostly go through stored procedures whose parameters are bound
// once to a row area that is refilled for each record. A list request reads the rows through a
// cursor kept on the connection, compares them with DB2's description, writes the differences and
// reads again if something changed. That comparison also clears the registration's cached
// descriptions, which would otherwise show the old columns.
enum { kRows = 100 };

// The bind area of one registry row; ind in the order of the procedures'
// parameters (database, table, owner, column, type, size, digits,
// description, flags, object id).
struct RowBinds {
    // Each text buffer has one unit more than the width it is bound with, for the terminating
    // zero. The statement keeps the addresses of these fields, so the object must stay in place
    // from the bind to the last execution.
    WCHAR database[33];
    WCHAR table[161];
    WCHAR owner[33];
    WCHAR column[33];
    int32_t type, size, digits;
    WCHAR description[65];
    int32_t flags, object;
    SQLLEN ind[10];
};

// Loads one record into the bound area. The addresses do not change, so it can be called again
// between executions without a new bind.
void fill(RowBinds& b, const ZE_COLUMNINFO& c) {
    // Clears what a longer text of the previous record left behind, and supplies the zero after a
    // text that fills its width.
    std::memset(&b, 0, sizeof b);
    ZES_wstrncpy(b.database, c.database, 32);
    ZES_wstrncpy(b.table, c.table, 160);
    ZES_wstrncpy(b.owner, c.owner, 32);
    ZES_wstrncpy(b.column, c.column, 32);
    ZES_wstrncpy(b.description, c.description, 64);
    b.type = c.column_type;
    b.size = c.size;
    b.digits = c.decimal_digits;
    b.flags = c.flags;
    b.object = c.object_id;
    bool size = false, digits = false, object = false;
    // Decides which numbers are stored and which become NULL. A FLOAT64 column sends size and
    // digits, a shape column its object id, a BLOB none of the three, and a type not listed, such
    // as a string, its size alone.
    switch (c.column_type) {
    case ZE_FLOAT32_TYPE:
    case ZE_FLOAT64_TYPE:
        size = digits = true;
        break;
    case ZE_BLOB_TYPE:
    case ZE_XML_TYPE:
        break;
    case ZE_SHAPE_TYPE:
    case ZE_RASTER_TYPE:
    case ZE_CLOB_TYPE:
    case ZE_NCLOB_TYPE:
        object = true;
        break;
    default:
        size = true;
        break;
    }
    // The four names are sent as zero-terminated texts and are never NULL, even when empty.
    for (int i : {0, 1, 2, 3})
        b.ind[i] = SQL_NTS;
    b.ind[4] = 0;
    b.ind[5] = size ? 0 : SQL_NULL_DATA;
    b.ind[6] = digits ? 0 : SQL_NULL_DATA;
    // An empty description is stored as NULL; the fetch turns it back into an empty text.
    b.ind[7] = b.description[0] != 0 ? SQL_NTS : SQL_NULL_DATA;
    b.ind[8] = 0;
    b.ind[9] = object ? 0 : SQL_NULL_DATA;
}

// Binds the ten values in the order of the statement's parameters. No position is passed, so the
// order of these calls is what matches a value to its marker. The contents need not be filled yet,
// since they are read at execution.
int bind(DB_CLI_DEF* def, RowBinds& b) {
    struct Text {
        WCHAR* buf;
        SQLULEN units;
    } const texts[] = {{b.database, 32}, {b.table, 160}, {b.owner, 32}, {b.column, 32}};
    int rc = 0;
    for (int i = 0; rc == 0 && i < 4; ++i)
        rc = db_cli_bind_by_pos(def, SQL_C_WCHAR, SQL_VARCHAR, texts[i].units, texts[i].buf,
                                texts[i].units + 1, &b.ind[i]);
    // Type, size and digits are three integers in a row and use indicators 4 to 6.
    int32_t* ints[] = {&b.type, &b.size, &b.digits};
    for (int i = 0; rc == 0 && i < 3; ++i)
        rc = db_cli_bind_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, ints[i], 0, &b.ind[4 + i]);
    if (rc == 0)
        rc = db_cli_bind_by_pos(def, SQL_C_WCHAR, SQL_VARCHAR, 64, b.description, 65, &b.ind[7]);
    if (rc == 0)
        rc = db_cli_bind_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, &b.flags, 0, &b.ind[8]);
    if (rc == 0)
        rc = db_cli_bind_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, &b.object, 0, &b.ind[9]);
    return rc;
}

// Writes a rejected record to the error log field by field, so that the failing column can be
// recognised among many.
void logRecord(_DB_ConnectionRecord* conn, const ZE_COLUMNINFO& c, bool with_database) {
    ZE_ERRLOG* log = conn->error_log;
    if (with_database)
        ZES_print_zelerr(log, 0, "database_name = \"%U\"\n", c.database);
    ZES_print_zelerr(log, 0, "table_name = \"%U\"\n", c.table);
    ZES_print_zelerr(log, 0, "owner = \"%U\"\n", c.owner);
    ZES_print_zelerr(log, 0, "column_name = \"%U\"\n", c.column);
    ZES_print_zelerr(log, 0, "zel_type = %d\n", c.column_type);
    ZES_print_zelerr(log, 0, "size = %d\n", c.size);
    ZES_print_zelerr(log, 0, "decimal_digits = %d\n", c.decimal_digits);
    ZES_print_zelerr(log, 0, "description = \"%U\"\n", c.description);
    ZES_print_zelerr(log, 0, "object_flags = 0x%x\n", static_cast<unsigned>(c.flags));
    ZES_print_zelerr(log, 0, "object_id = %d\n", c.object_id);
}

void logDbms(_DB_ConnectionRecord* conn, const char* who, const DB_CLI_DEF* def) {
    // who becomes part of the format string, so it must not contain a percent sign.
    const std::string format = std::string(who) + ": %d, %U\n" + who + ": %U\n";
    ZES_print_zelerr(conn->error_log, 0, format.c_str(), def->native_error, def->sqlstate,
                     def->message);
}

// One procedure call per record on the main connection: 0, or the first
// failure (recorded and logged; rc_of_procedure: what a procedure's code
// returns, 0 to return its engine code).
int callEach(_DB_ConnectionRecord* conn, const char* procedure, const char* markers,
             const ZE_COLUMNINFO* columns, int16_t count, const char* who, bool log_records,
             int rc_of_procedure) {
    DB_instance_clear_xerr(conn);
    // The call text is the procedure name plus its markers, and the 48 extra units leave room for
    // them: the longest text used here adds 31.
    WCHAR name[DB_NAME_OUT_UNITS], call[DB_NAME_OUT_UNITS + 48];
    db_make_proc_name(conn, procedure, nullptr, name);
    ZES_wsprintf(call, markers, name);
    // Widened character by character, which is enough for the plain ASCII procedure names passed
    // here.
    const std::u16string wproc(procedure, procedure + std::strlen(procedure));
    RowBinds b;
    DB_SpMessage msg;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, call);
    if (rc == 0)
        rc = bind(&def, b);
    // Takes the code so far and returns the outcome, so one test below covers prepare, bind and
    // message. The message takes the last two markers: 12 for ten values, 6 for four.
    rc = db_sp_bind_message(&def, rc, &msg);
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        logDbms(conn, who, &def);
        db_cli_free(&def);
        return rc;
    }
    for (int16_t i = 0; i < count; ++i) {
        fill(b, columns[i]);
        // The message area is shared by the calls of the loop, so the outcome of the previous
        // record is cleared first.
        msg.code = 0;
        msg.code_ind = SQL_NULL_DATA;
        rc = db_cli_execute_stmt(&def, 1);
        // The call itself failed. Records before this one have already been sent, and nothing is
        // rolled back here.
        if (rc != 0) {
            if (log_records) {
                ZES_print_zelerr(conn->error_log, 0,
                                 (std::string(who) + "() Exec error (%d).\n").c_str(), rc);
                logRecord(conn, columns[i], true);
            }
            db_cli_set_xerr(conn, &def);
            logDbms(conn, who, &def);
            db_cli_free(&def);
            return rc;
        }
        // The call went through but the procedure reported a failure of its own, which comes back
        // in the message and not in rc.
        if (msg.failed()) {
            const int code = db_cli_set_sp_xerr(conn, &def, msg.code, msg.textOr(u""),
                                                reinterpret_cast<const WCHAR*>(wproc.c_str()));
            logDbms(conn, who, &def);
            db_cli_free(&def);
            // Insert asks for one fixed code for a refusal by the procedure; update passes 0 and
            // gets the code that db_cli_set_sp_xerr made of it.
            return rc_of_procedure != 0 ? rc_of_procedure : code;
        }
    }
    db_cli_free(&def);
    return 0;
}

// The describe cache forgets the selects of the registration.
void forgetDescribed(_DB_ConnectionRecord* conn, int32_t reg_id) {
    DB_DescribeCache& cache = conn->describe_cache;
    for (int32_t i = 0; cache.slots != nullptr && i < cache.used; ++i) {
        DB_DescribeCacheSlot& slot = cache.slots[i];
        if (slot.reg_id != reg_id || slot.head == nullptr)
            continue;
        // The entries stay linked in the slot and are just emptied, so the list can be walked as
        // before.
        for (_DB_DescribeListRecord* e = slot.head; e != nullptr; e = e->next)
            if (e->in_use)
                db_describe_entry_clear(e);
        // The cache counts its selects in total and per slot, and both must fall together: 12 in
        // total with 3 in this slot leaves 9 and 0.
        cache.selects -= slot.entries;
        slot.entries = 0;
    }
}

// Types between which the comparison with DB2 accepts a difference, because a registered numeric
// type may differ from the one DB2 describes.
bool numeric(int32_t t) {
    return t == ZE_INT16_TYPE || t == ZE_INT32_TYPE || t == ZE_FLOAT32_TYPE ||
           t == ZE_FLOAT64_TYPE || t == ZE_INT64_TYPE;
}

// Returns a pointer into the caller's array, or null when there is no array or no entry of that
// name. Names are compared without regard to case.
const ZE_COLUMN_DEFW* overrideOf(const ZE_COLUMN_DEFW* overrides, int32_t count,
                                 const WCHAR* column) {
    for (int32_t i = 0; overrides != nullptr && i < count; ++i)
        if (ZES_wstrcasecmp(overrides[i].column_name, column) == 0)
            return &overrides[i];
    return nullptr;
}

// A new record of a DB2 column: names, type, size and digits, row-id flags
// as the registration has them, 0x4 for NULLs.
ZE_COLUMNINFO newRecord(const ZE_REGINFO& reg, const ZE_COLUMN_DEFW& d) {
    ZE_COLUMNINFO c;
    // Zeroed first, so the texts cut to their width below are terminated and object id and flags
    // start at 0.
    std::memset(&c, 0, sizeof c);
    std::memcpy(c.tag, "CoL", 4);
    ZES_wstrncpy(c.database, reg.database, 31);
    ZES_wstrncpy(c.owner, reg.owner, 31);
    ZES_wstrncpy(c.table, reg.table, 159);
    ZES_wstrncpy(c.column, d.column_name, 31);
    c.column_type = d.zel_type;
    c.size = d.size;
    c.decimal_digits = d.decimal_digits;
    // The row-id flags go to the registration's row-id column alone, and this comparison takes
    // case into account.
    if (ZES_wstrcmp(d.column_name, reg.rowid_column) == 0)
        c.flags |= reg.flags & (DB_REGCOL_ROWID | DB_REGCOL_ROWID_BY_ENGINE);
    if (d.nulls_allowed)
        c.flags |= DB_REGCOL_NULLABLE;
    return c;
}

void fullName(const ZE_REGINFO& reg, WCHAR* out) {
    DB_table_make_name(reg.database[0] ? reg.database : nullptr, reg.owner, reg.table, out);
}

// The id and description of the object that owns a column: 0; missing
// (the row is not there); the call layer's code.
int objectOf(_DB_ConnectionRecord* conn, bool layer, const ZE_COLUMNINFO& c, int32_t* id,
             WCHAR* description, int missing) {
    // The same lookup serves layers and raster columns; the flag chooses the table, the id column
    // and the name of the geometry or raster column.
    WCHAR table[DB_NAME_OUT_UNITS];
    if (layer)
        db_make_layer_table_name(conn, table);
    else
        db_make_rascol_table_name(conn, table);
    const std::u16string sql = db2sys::sqlf(
        layer ? "SELECT layer_id, description FROM %U WHERE owner = ? AND table_name = ? AND "
                "spatial_column = ?"
              : "SELECT rastercolumn_id, description FROM %U WHERE owner = ? AND table_name = ? "
                "AND raster_column = ?",
        table);
    WCHAR owner[33], name[161], column[33], desc[66] = {0};
    ZES_wstrncpy(owner, c.owner, 32);
    ZES_wstrncpy(name, c.table, 160);
    ZES_wstrncpy(column, c.column, 32);
    // The first three indicators belong to the parameters, the last two to the id and description
    // that come back.
    SQLLEN ind[5] = {SQL_NTS, SQL_NTS, SQL_NTS, 0, 0};
    int32_t value = 0;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    struct Text {
        WCHAR* buf;
        SQLULEN units;
    } const params[] = {{owner, 32}, {name, 160}, {column, 32}};
    for (int i = 0; rc == 0 && i < 3; ++i)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, params[i].units, params[i].buf,
                                params[i].units + 1, &ind[i]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &value, 0, &ind[3]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, desc, 66, &ind[4]);
    if (rc == 0)
        rc = db_cli_execute_fetch(&def);
    // No row is an answer and not a DBMS failure, so the caller's code is returned without filling
    // the error record.
    if (rc == DB_CLI_END_OF_ROWS) {
        db_cli_free(&def);
        return missing;
    }
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return rc;
    }
    *id = value;
    // For a NULL the buffer content means nothing, so the description is made empty.
    if (ind[4] == SQL_NULL_DATA)
        desc[0] = 0;
    // At most 63 units are copied, so the caller's buffer needs 64 and should be zeroed
    // beforehand.
    ZES_wstrncpy(description, desc, 63);
    db_cli_free(&def);
    return 0;
}

// The registry rows of one fetch.
struct FetchArea {
    // The first part holds the three parameters of the select, the rest one array per result
    // column with a slot for each of the 100 rows. Indicators are addressed as ind[column][row].
    // The area hangs on the connection's cursor, because the prepared statement keeps writing to
    // these addresses.
    WCHAR database[33], owner[33], table[161];
    SQLLEN param_ind[3];
    WCHAR column[kRows][33];
    int32_t type[kRows], size[kRows], digits[kRows], flags[kRows], object[kRows];
    WCHAR description[kRows][66];
    SQLLEN ind[7][kRows];
};

} // namespace regcols

// Sends the records one at a time and stops at the first failure. A count of zero or less is a
// success without any call, and the insert is not committed here.
int DB_column_registry_def_insert(_DB_ConnectionRecord* conn, const ZE_COLUMNINFO* columns,
                                  int16_t count) {
    if (count <= 0)
        return 0;
    return regcols::callEach(conn, "zel_insert_colreg", "call %U (?,?,?,?,?,?,?,?,?,?,?,?)",
                             columns, count, "DB_column_registry_def_insert", true,
                             DB_CLI_ERR_DBMS);
}

// Updates one record. Unlike the insert it does not log the record on failure, and it returns the
// code derived from the procedure's own message.
int DB_column_registry_def_update(_DB_ConnectionRecord* conn, const ZE_COLUMNINFO* column) {
    return regcols::callEach(conn, "zel_update_colreg", "call %U (?,?,?,?,?,?,?,?,?,?,?,?)", column,
                             1, "DB_column_registry_def_update", false, 0);
}

int DB_column_registry_def_delete(_DB_ConnectionRecord* conn, const ZE_COLUMNINFO* column) {
    WCHAR name[DB_NAME_OUT_UNITS], call[DB_NAME_OUT_UNITS + 32];
    db_make_proc_name(conn, "zel_delete_colreg", nullptr, name);
    ZES_wsprintf(call, "call %U (?,?,?,?,?,?) ", name);
    regcols::RowBinds b;
    // The whole record is loaded although just the four names are bound; they identify the row to
    // delete.
    regcols::fill(b, *column);
    DB_SpMessage msg;
    msg.code_ind = SQL_NULL_DATA;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, call);
    struct Text {
        WCHAR* buf;
        SQLULEN units;
    } const texts[] = {{b.database, 32}, {b.table, 160}, {b.owner, 32}, {b.column, 32}};
    for (int i = 0; rc == 0 && i < 4; ++i)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, texts[i].units, texts[i].buf,
                                texts[i].units + 1, &b.ind[i]);
    rc = db_sp_bind_message(&def, rc, &msg);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return rc;
    }
    // Reached when the call ran but the procedure refused; the details go to the error record and
    // the caller gets one general code.
    if (msg.failed()) {
        db_cli_set_sp_xerr(conn, &def, msg.code, msg.textOr(u""), u"zel_delete_colreg");
        db_cli_free(&def);
        return DB_CLI_ERR_DBMS;
    }
    db_cli_free(&def);
    return 0;
}

// Inserts into the registry table with plain SQL in place of the procedure. It commits at the end,
// which the procedure route does not; on a failure it returns before the commit, with the earlier
// rows still pending. A count of zero inserts nothing but still prepares the statement and
// commits.
int DB_column_registry_def_direct_insert(_DB_ConnectionRecord* conn, const ZE_COLUMNINFO* columns,
                                         int16_t count) {
    WCHAR registry[DB_NAME_OUT_UNITS];
    db_make_column_registry_table_name(conn, registry);
    const std::u16string sql =
        db2sys::sqlf("INSERT INTO %U   (database_name, table_name, owner, column_name,   zel_type, "
                     "column_size, decimal_digits, description,   object_flags, object_id)  VALUES "
                     "(?,?,?,?,?,?,?,?,?,?)",
                     registry);
    regcols::RowBinds b;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    if (rc == 0)
        rc = regcols::bind(&def, b);
    // The loop ends at the first failure, and the shared block below then records the error.
    for (int16_t i = 0; rc == 0 && i < count; ++i) {
        regcols::fill(b, columns[i]);
        rc = db_cli_execute_stmt(&def, 1);
        if (rc != 0) {
            ZES_print_zelerr(conn->error_log, 0,
                             "DB_column_registry_def_direct_insert() Exec error (%d).\n", rc);
            regcols::logRecord(conn, columns[i], false);
        }
    }
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        regcols::logDbms(conn, "DB_column_registry_def_direct_insert", &def);
        db_cli_free(&def);
        return rc;
    }
    db_cli_free(&def);
    return db_transaction_commit(conn);
}

// Ties a shape column to its layer and a raster column to its raster column row. Columns of other
// types get object id 0. On a failure the record is left as it was.
int S_registered_column_set_object_id(_DB_ConnectionRecord* conn, ZE_COLUMNINFO* column) {
    const bool layer = column->column_type == ZE_SHAPE_TYPE;
    if (!layer && column->column_type != ZE_RASTER_TYPE) {
        column->object_id = 0;
        return 0;
    }
    int32_t id = 0;
    WCHAR description[64] = {0};
    const int rc = regcols::objectOf(conn, layer, *column, &id, description,
                                     layer ? DB_REGCOL_NO_LAYER : DB_REGCOL_NO_RASTER_COLUMN);
    if (rc != 0)
        return rc;
    column->object_id = id;
    // A description already present wins; the layer's or raster column's text just fills an empty
    // one.
    if (column->description[0] == 0)
        ZES_wstrncpy(column->description, description, 63);
    column->flags |= layer ? DB_REGCOL_SHAPE : DB_REGCOL_RASTER;
    return 0;
}

// Writes the first set of column records for a registration, one for each column DB2 describes.
// overrides can replace the type that DB2 reports for a column, and null means none.
int DB_registered_column_metadata_create(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                         const ZE_COLUMN_DEFW* overrides, int32_t count) {
    WCHAR table[DB_NAME_OUT_UNITS];
    regcols::fullName(*reg, table);
    int16_t n = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    int rc = db_table_describe_from_dbms(conn, table, reg, &n, &defs, nullptr, nullptr);
    if (rc != 0)
        return rc;
    std::vector<ZE_COLUMNINFO> rows;
    for (int16_t i = 0; rc == 0 && i < n; ++i) {
        ZE_COLUMNINFO c = regcols::newRecord(*reg, defs[i]);
        // Each column starts with the table's description, so an object's own description is used
        // when the registration has none.
        ZES_wstrncpy(c.description, reg->description, 63);
        if (const ZE_COLUMN_DEFW* o = regcols::overrideOf(overrides, count, c.column)) {
            c.column_type = o->zel_type;
            // An override to INT64 that gives no size gets 18 digits; a size given in the override
            // is not taken over.
            if (o->zel_type == ZE_INT64_TYPE && o->size == 0)
                c.size = 18;
        }
        // Must follow the override, because the final type decides whether there is an object to
        // look up.
        rc = S_registered_column_set_object_id(conn, &c);
        rows.push_back(c);
    }
    std::free(defs);
    if (rc != 0)
        return rc;
    return DB_column_registry_def_insert(conn, rows.data(), static_cast<int16_t>(rows.size()));
}

// Compares the registered rows with DB2's columns and inserts, updates or deletes rows until they
// agree. *changed tells whether a write was attempted. On success *dbms holds DB2's description,
// which the caller must release with std::free; on failure it stays null and the array is freed
// here.
int S_registered_column_metadata_update(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                        const ZE_COLUMN_DEFW* override_def, const WCHAR* table,
                                        int16_t count, const ZE_COLUMNINFO* registered,
                                        int32_t* changed, ZE_COLUMN_DEFW** dbms,
                                        int16_t* dbms_count) {
    *changed = 0;
    *dbms = nullptr;
    *dbms_count = 0;
    int16_t n = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    int rc = db_table_describe_from_dbms(conn, table, reg, &n, &defs, nullptr, nullptr);
    if (rc != 0)
        return rc;
    const int32_t overrides = override_def != nullptr ? 1 : 0;
    for (int16_t i = 0; rc == 0 && i < n; ++i) {
        const ZE_COLUMN_DEFW& d = defs[i];
        const ZE_COLUMN_DEFW* o = regcols::overrideOf(override_def, overrides, d.column_name);
        const ZE_COLUMNINFO* r = nullptr;
        // The match takes case into account, so a name that differs in case counts as another
        // column.
        for (int16_t j = 0; j < count && r == nullptr; ++j)
            if (ZES_wstrcmp(registered[j].column, d.column_name) == 0)
                r = &registered[j];
        // DB2 has a column that the registry does not know: a record is built, its type overridden
        // if asked, its object looked up and the row inserted.
        if (r == nullptr) {
            ZE_COLUMNINFO c = regcols::newRecord(*reg, d);
            if (o != nullptr)
                c.column_type = o->zel_type;
            rc = S_registered_column_set_object_id(conn, &c);
            if (rc == 0)
                rc = DB_column_registry_def_insert(conn, &c, 1);
            *changed = 1;
            regcols::forgetDescribed(conn, reg->id);
            continue;
        }
        ZE_COLUMNINFO c = *r;
        // DB2's type is taken over unless both types are numeric or the registered one is a UUID.
        // A registered string that is now an integer is changed, while FLOAT64 registered over a
        // DB2 INT64 stays. The object is looked up again, since the new type may need one or none.
        if (c.column_type != d.zel_type &&
            !(regcols::numeric(c.column_type) && regcols::numeric(d.zel_type)) &&
            c.column_type != ZE_UUID_TYPE) {
            c.column_type = d.zel_type;
            rc = S_registered_column_set_object_id(conn, &c);
        }
        const bool int16_32 = (c.column_type == ZE_INT16_TYPE && d.zel_type == ZE_INT32_TYPE) ||
                              (c.column_type == ZE_INT32_TYPE && d.zel_type == ZE_INT16_TYPE);
        // INT16 and INT32 are exchanged when the size differs as well: INT16 of size 5 against
        // INT32 of size 10 becomes INT32 of size 10. With equal sizes the registered type stays.
        if (int16_32 && c.size != d.size) {
            c.column_type = d.zel_type;
            c.size = d.size;
        }
        const int32_t both = DB_REGCOL_ROWID | DB_REGCOL_ROWID_BY_ENGINE;
        // The flags of the registration's row-id column follow what DB2 reports: type 1 sets both
        // flags, type 2 the row-id flag without the engine flag, and type 3 clears both. Flags
        // that already agree are left alone, so they cause no update.
        if (ZES_wstrcmp(c.column, reg->rowid_column) == 0) {
            if (d.row_id_type == 1 && (c.flags & both) != both)
                c.flags |= both;
            else if (d.row_id_type == 2 && (c.flags & both) != DB_REGCOL_ROWID)
                c.flags = (c.flags | DB_REGCOL_ROWID) & ~DB_REGCOL_ROWID_BY_ENGINE;
            else if (d.row_id_type == 3 && (c.flags & DB_REGCOL_ROWID) != 0)
                c.flags &= ~both;
        }
        // Reaches columns other than the registration's row-id column too, where a row-id flag may
        // remain from earlier.
        if ((c.flags & DB_REGCOL_ROWID) != 0 && d.row_id_type == 3)
            c.flags &= ~DB_REGCOL_ROWID;
        if (d.nulls_allowed)
            c.flags |= DB_REGCOL_NULLABLE;
        else
            c.flags &= ~DB_REGCOL_NULLABLE;
        // Text columns follow DB2's length, as their type can be unchanged while the column has
        // been widened.
        if (c.column_type == ZE_STRING_TYPE || c.column_type == ZE_NSTRING_TYPE)
            c.size = d.size;
        // Comes after the adjustments to DB2, so the caller's type has the last word.
        if (o != nullptr && o->zel_type != c.column_type)
            c.column_type = o->zel_type;
        // c began as a copy of the registered row, so a difference in the bytes means that a field
        // was changed above. An unchanged column costs no procedure call.
        if (rc == 0 && std::memcmp(&c, r, sizeof c) != 0) {
            rc = DB_column_registry_def_update(conn, &c);
            *changed = 1;
            regcols::forgetDescribed(conn, reg->id);
        }
    }
    // Second pass, in the other direction: registered rows whose column DB2 no longer has. A
    // renamed column is inserted above under its new name and deleted here under the old one.
    for (int16_t j = 0; rc == 0 && j < count; ++j) {
        bool found = false;
        for (int16_t i = 0; i < n && !found; ++i)
            found = ZES_wstrcmp(registered[j].column, defs[i].column_name) == 0;
        if (found)
            continue;
        rc = DB_column_registry_def_delete(conn, &registered[j]);
        *changed = 1;
        regcols::forgetDescribed(conn, reg->id);
    }
    if (rc != 0) {
        std::free(defs);
        return rc;
    }
    *dbms = defs;
    *dbms_count = n;
    return 0;
}

// Brings the registry up to date with DB2 for a caller that does not need the columns.
// override_def is null or points to a single definition.
int DB_registered_column_metadata_update(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                         const ZE_COLUMN_DEFW* override_def) {
    WCHAR table[DB_NAME_OUT_UNITS];
    regcols::fullName(*reg, table);
    void* list = nullptr;
    int16_t count = 0;
    // A table registered a moment ago has no rows yet: all of its columns
    // are new.
    int rc = db_get_reg_cols_list(conn, table, &list, &count);
    if (rc == DB_REG_NOT_REGISTERED) {
        DB_instance_clear_xerr(conn);
        list = nullptr;
        count = 0;
        rc = 0;
    }
    if (rc != 0)
        return rc;
    int32_t changed = 0;
    ZE_COLUMN_DEFW* dbms = nullptr;
    int16_t dbms_count = 0;
    rc = S_registered_column_metadata_update(conn, reg, override_def, table, count,
                                             static_cast<const ZE_COLUMNINFO*>(list), &changed,
                                             &dbms, &dbms_count);
    // Freed after the comparison, which reads the registered rows from this list.
    db_free_reg_cols_list(conn, count, list);
    std::free(dbms);
    return rc;
}

// Stores the caller's records as they are, without asking DB2 for a description.
int DB_registered_column_metadata_view(_DB_ConnectionRecord* conn, const void*,
                                       const ZE_COLUMNINFO* columns, int16_t count) {
    return DB_column_registry_def_insert(conn, columns, count);
}

namespace regcols {

// Whether a registered type may become the requested one on a DB2 column
// of the given precision.
bool typeChangeAllowed(const ZE_COLUMNINFO& req, const ZE_COLUMNINFO& reg, int32_t precision) {
    const int32_t q = req.column_type, r = reg.column_type;
    // A type code in these ranges, on either side, rules out the change, as it does for 5 or 15.
    auto nonNumeric = [](int32_t t) { return (t >= 5 && t <= 10) || (t >= 12 && t <= 15); };
    if (nonNumeric(q) || nonNumeric(r))
        return false;
    // With decimal digits the size must be 7, and FLOAT32 and FLOAT64 can be requested just in
    // exchange for each other.
    if (req.decimal_digits != 0) {
        if (req.size != 7)
            return false;
        return !(q == ZE_FLOAT64_TYPE && r != ZE_FLOAT32_TYPE) &&
               !(q == ZE_FLOAT32_TYPE && r != ZE_FLOAT64_TYPE);
    }
    // Refuses a request for one type of the pair unless the other is the registered one. With
    // precision 5, INT16 may become INT32, but a registered FLOAT64 may not.
    auto pair = [&](int32_t a, int32_t b) { return !(q == a && r != b) && !(q == b && r != a); };
    if (precision == 5)
        return pair(ZE_INT16_TYPE, ZE_INT32_TYPE);
    // With precision 10 a change between any two of INT32, FLOAT64 and INT64 is accepted.
    if (precision == 10) {
        auto in = [](int32_t t) {
            return t == ZE_INT32_TYPE || t == ZE_FLOAT64_TYPE || t == ZE_INT64_TYPE;
        };
        return in(q) && in(r);
    }
    if (precision >= 11 && precision <= 19)
        return pair(ZE_INT64_TYPE, ZE_FLOAT64_TYPE);
    if (precision == 38)
        return pair(ZE_INT64_TYPE, ZE_INT32_TYPE);
    return false;
}

} // namespace regcols

// Replaces the record of one column after checking the request against the registered row and
// DB2's column. Size, digits and object id must equal the registered ones, and the type may change
// within the numeric rules above. The column must exist on both sides, compared without regard to
// case.
int DB_registered_column_metadata_alter(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                        const ZE_COLUMNINFO* requested) {
    WCHAR table[DB_NAME_OUT_UNITS];
    regcols::fullName(*reg, table);
    void* list = nullptr;
    int16_t count = 0;
    int rc = db_get_reg_cols_list(conn, table, &list, &count);
    if (rc != 0)
        return rc;
    int16_t n = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    rc = db_table_describe_from_dbms(conn, table, reg, &n, &defs, nullptr, nullptr);
    const ZE_COLUMN_DEFW* dbms = nullptr;
    for (int16_t i = 0; rc == 0 && i < n && dbms == nullptr; ++i)
        if (ZES_wstrcasecmp(defs[i].column_name, requested->column) == 0)
            dbms = &defs[i];
    if (rc == 0 && dbms == nullptr)
        rc = DB_REGCOL_NO_COLUMN;
    const ZE_COLUMNINFO* registered = nullptr;
    const auto* rows = static_cast<const ZE_COLUMNINFO*>(list);
    for (int16_t j = 0; rc == 0 && j < count && registered == nullptr; ++j)
        if (ZES_wstrcasecmp(rows[j].column, requested->column) == 0)
            registered = &rows[j];
    if (rc == 0 && registered == nullptr)
        rc = DB_REGCOL_NO_COLUMN;
    if (rc == 0) {
        const ZE_COLUMNINFO& q = *requested;
        const ZE_COLUMNINFO& r = *registered;
        // A connection without 64-bit integer support cannot introduce INT64, but may keep a
        // column that is registered as such.
        bool ok =
            conn->int64_types || q.column_type != ZE_INT64_TYPE || r.column_type == ZE_INT64_TYPE;
        ok = ok && q.size == r.size && q.decimal_digits == r.decimal_digits;
        // The precision is that of the DB2 column and not of the request, because DB2's column has
        // to hold the values.
        if (ok && q.column_type != r.column_type)
            ok = regcols::typeChangeAllowed(q, r, dbms->size);
        ok = ok && q.object_id == r.object_id;
        if (!ok)
            rc = DB_REGCOL_BAD_TYPE;
    }
    // dbms and registered point into these two lists and must not be used after this. Both are
    // freed before the code is tested, so a refusal leaks nothing.
    std::free(defs);
    db_free_reg_cols_list(conn, count, list);
    if (rc != 0)
        return rc;
    return DB_column_registry_def_update(conn, requested);
}

// Reads a table's registry rows into a malloc array that the caller frees. The select is prepared
// once per connection and reused with new parameter values. A table without rows gives
// DB_REGCOL_NOT_REGISTERED and not an empty list.
int S_fetch_registered_columns(_DB_ConnectionRecord* conn, const WCHAR* table,
                               ZE_COLUMNINFO** columns, int16_t* count) {
    *columns = nullptr;
    *count = 0;
    WCHAR database[DB_DBNAME_UNITS] = {0}, owner[DB_NAME_OUT_UNITS] = {0},
          name[DB_NAME_OUT_UNITS] = {0};
    int rc = DB_table_parse_name(conn, table, database, owner, name);
    if (rc != 0)
        return rc;
    // The select compares the database name as well, so a table name without one needs the current
    // database to find its rows.
    if (database[0] == 0)
        ZES_wstrncpy(database, conn->current_database, DB_DBNAME_UNITS - 1);
    DB_ConnCursor& c = conn->conn_cursors[DB_CC_COLUMN_REGISTRY_BY_NAME];
    // The preparation and binding are skipped when the cursor is still in use from an earlier
    // call; its bound area is then still valid.
    if (!c.in_use) {
        if (c.value == nullptr) {
            c.value = std::calloc(1, sizeof(regcols::FetchArea));
            if (c.value == nullptr)
                return -12;
        }
        WCHAR registry[DB_NAME_OUT_UNITS];
        db_make_column_registry_table_name(conn, registry);
        const std::u16string sql = db2sys::sqlf(
            "SELECT column_name,zel_type,column_size,decimal_digits,object_flags,object_id,"
            "description FROM   %U WHERE  database_name = ? AND owner = ? AND table_name = ? ",
            registry);
        rc = db_conn_cursor_prepare(conn, DB_CC_COLUMN_REGISTRY_BY_NAME, sql.c_str(), 0);
        auto* a = static_cast<regcols::FetchArea*>(c.value);
        struct Text {
            WCHAR* buf;
            SQLULEN units;
        } const params[] = {{a->database, 32}, {a->owner, 32}, {a->table, 160}};
        for (int i = 0; rc == 0 && i < 3; ++i)
            rc = db_cli_bind_by_pos(&c.def, SQL_C_WCHAR, SQL_VARCHAR, params[i].units,
                                    params[i].buf, params[i].units + 1, &a->param_ind[i]);
        void* const cols[] = {a->column, a->type,   a->size,       a->digits,
                              a->flags,  a->object, a->description};
        const SQLLEN widths[] = {33, 0, 0, 0, 0, 0, 66};
        // A width marks a text column, and 0 an integer. The order follows the select list, so a
        // change to one needs the same change to the other.
        for (int i = 0; rc == 0 && i < 7; ++i)
            rc = db_cli_define_by_pos(&c.def, widths[i] != 0 ? SQL_C_WCHAR : SQL_C_SLONG, cols[i],
                                      widths[i] != 0 ? widths[i] : SQLLEN(sizeof(int32_t)),
                                      a->ind[i]);
        if (rc != 0) {
            db_cli_set_xerr(conn, &c.def);
            regcols::logDbms(conn, "DB_registered_columns_get_list", &c.def);
            // A cursor that was registered is taken down through its own cleanup; otherwise the
            // area is freed here and the pointer cleared, so that the next call allocates a new
            // one.
            if (c.in_use) {
                db_conn_cursor_failed(conn, DB_CC_COLUMN_REGISTRY_BY_NAME);
            } else {
                std::free(c.value);
                c.value = nullptr;
            }
            return DB_CLI_ERR_DBMS;
        }
    }
    auto* a = static_cast<regcols::FetchArea*>(c.value);
    // Writing into the bound buffers is what passes the names to the prepared statement.
    ZES_wstrncpy(a->database, database, 32);
    ZES_wstrncpy(a->owner, owner, 32);
    ZES_wstrncpy(a->table, name, 160);
    for (SQLLEN& ind : a->param_ind)
        ind = SQL_NTS;
    std::vector<ZE_COLUMNINFO> out;
    rc = db_cli_execute_stmt(&c.def, regcols::kRows);
    if (rc == DB_CLI_NO_ROWS)
        rc = 0;
    while (rc == 0) {
        rc = db_cli_fetch(&c.def);
        if (rc == DB_CLI_END_OF_ROWS) {
            rc = 0;
            break;
        }
        if (rc != 0)
            break;
        const SQLULEN rows = db_cli_get_num_rows(&c.def);
        for (SQLULEN i = 0; i < rows; ++i) {
            ZE_COLUMNINFO r;
            std::memset(&r, 0, sizeof r);
            std::memcpy(r.tag, "CoL", 4);
            // The three table names come from the parsed argument, as the select does not return
            // them.
            ZES_wstrncpy(r.database, database, 31);
            ZES_wstrncpy(r.owner, owner, 31);
            ZES_wstrncpy(r.table, name, 159);
            ZES_wstrncpy(r.column, a->column[i], 31);
            // A NULL number is read as 0, because the row's buffer slot has no meaning then.
            auto value = [&](int col, const int32_t* v) {
                return a->ind[col][i] == SQL_NULL_DATA ? 0 : v[i];
            };
            r.column_type = value(1, a->type);
            r.size = value(2, a->size);
            r.decimal_digits = value(3, a->digits);
            r.flags = value(4, a->flags);
            r.object_id = value(5, a->object);
            if (a->ind[6][i] != SQL_NULL_DATA)
                ZES_wstrncpy(r.description, a->description[i], 63);
            out.push_back(r);
        }
        // A batch that is not full is the last one. With 250 rows the fetches give 100, 100 and 50
        // and the loop stops; with 200 a third fetch reports the end of rows.
        if (rows < regcols::kRows)
            break;
    }
    if (rc != 0) {
        db_cli_set_xerr(conn, &c.def);
        regcols::logDbms(conn, "DB_registered_columns_get_list", &c.def);
        db_conn_cursor_failed(conn, DB_CC_COLUMN_REGISTRY_BY_NAME);
        return DB_CLI_ERR_DBMS;
    }
    // Closes the result and not the statement, so that the next call can execute it again.
    db_cli_close(&c.def);
    db_cache_check_max_cursors(conn, &c);
    if (out.empty())
        return DB_REGCOL_NOT_REGISTERED;
    // The count is returned in 16 bits, so a longer list is refused before the conversion.
    if (out.size() > 32767)
        return DB_CLI_ERR_DBMS;
    auto* result = static_cast<ZE_COLUMNINFO*>(std::malloc(out.size() * sizeof(ZE_COLUMNINFO)));
    if (result == nullptr)
        return -12;
    std::memcpy(result, out.data(), out.size() * sizeof(ZE_COLUMNINFO));
    *columns = result;
    *count = static_cast<int16_t>(out.size());
    return 0;
}

// Returns the registered columns in DB2's order and first repairs the registry if DB2's table has
// changed, so this read can write. The caller owns the returned array. On failure *columns stays
// null and *count 0.
int DB_registered_columns_get_list(_DB_ConnectionRecord* conn, const WCHAR* table,
                                   ZE_COLUMNINFO** columns, int16_t* count) {
    if (conn == nullptr || table == nullptr || columns == nullptr || count == nullptr)
        return -65;
    *columns = nullptr;
    *count = 0;
    ZE_COLUMNINFO* rows = nullptr;
    int16_t n = 0;
    int rc = S_fetch_registered_columns(conn, table, &rows, &n);
    if (rc != 0)
        return rc;
    ZE_REGINFO reg;
    const DbInWork in_work(conn); // a read inside this work
    rc = DBS_registration_get_by_name(conn, table, &reg);
    if (rc != 0) {
        std::free(rows);
        return rc;
    }
    WCHAR full[DB_NAME_OUT_UNITS];
    regcols::fullName(reg, full);
    int32_t changed = 0;
    ZE_COLUMN_DEFW* dbms = nullptr;
    int16_t dbms_count = 0;
    rc = S_registered_column_metadata_update(conn, &reg, nullptr, full, n, rows, &changed, &dbms,
                                             &dbms_count);
    // The rows in hand are out of date after a repair, so they are read again and n is replaced
    // with them.
    if (rc == 0 && changed) {
        std::free(rows);
        rows = nullptr;
        rc = S_fetch_registered_columns(conn, table, &rows, &n);
    }
    if (rc != 0) {
        std::free(rows);
        std::free(dbms);
        return rc;
    }
    // At least one element is requested, so a null result always means that memory ran out.
    auto* ordered =
        static_cast<ZE_COLUMNINFO*>(std::malloc(sizeof(ZE_COLUMNINFO) * (n > 0 ? n : 1)));
    if (ordered == nullptr) {
        std::free(rows);
        std::free(dbms);
        return -12;
    }
    int16_t placed = 0;
    for (int16_t i = 0; i < dbms_count; ++i)
        for (int16_t j = 0; j < n; ++j)
            if (ZES_wstrcasecmp(rows[j].column, dbms[i].column_name) == 0) {
                // Two DB2 names that differ in case alone can match the same row, and the test
                // keeps such repeats from writing past the end of the array.
                if (placed < n)
                    ordered[placed++] = rows[j];
                break;
            }
    std::free(rows);
    std::free(dbms);
    // A row was left without a DB2 column, so the array is not completely filled and must not be
    // returned.
    if (placed != n) {
        std::free(ordered);
        return -1;
    }
    *columns = ordered;
    *count = n;
    return 0;
}
