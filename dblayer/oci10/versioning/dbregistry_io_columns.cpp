// Registered columns: the COLUMN_REGISTRY rows of a registered table
// written through the registry_util package (or directly while the instance
// is set up), written for a newly registered table from its description,
// kept in line with the table, and read back in the table's column order.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "dbcoldesc.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dblayer_cache.h"
#include "dbname.h"
#include "dboci.h"
#include "dbrascol.h"
#include "dbregistry_io.h"
#include "dbs_state_block.h"
#include "dbtable_io.h"
#include "dbutil.h"
#include "zelalloc.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelrecords.h"
#include "zelschema.h"
#include "zelwstr.h"

using oradrv::ext::INT;
using oradrv::ext::STR;

namespace {

// Column flags of a registered column.
enum {
    // The row id bits go together: a row id kept by the engine carries both (0x3), one kept by the
    // user carries only 0x1. The storage bits record how the DBMS holds the value, so two columns
    // of one engine type can carry different flags.
    kColRowId = 0x1,
    kColRowIdByEngine = 0x2,
    kColNullable = 0x4,
    kColLongRaw = 0x8,
    kColBlob = 0x10,
    kColClob = 0x20,
    kColXml = 0x100000,
};

// kNotRegistered is how fetchRegistered reports a table without rows, which one caller accepts and
// others return as an error. kMaxColumns is both the length of the fetch arrays and the number of
// rows requested in the single fetch, so the two must stay equal.
enum { kNotRegistered = -220, kMaxColumns = 1024 };

// Which of size, decimal digits and object id a row writes (the rest NULL).
struct NullRule {
    // A true member means the value is written, a false one that the row gets NULL whatever the
    // record holds.
    bool size, digits, object;
};

// Size is written for plain scalar types, size and digits for floats, the object id for shapes and
// rasters, and none of them for LOB and XML columns. A string column of size 40 thus writes 40,
// NULL, NULL, and a shape of layer 12 writes NULL, NULL, 12.
bool ruleOf(int32_t type, NullRule* rule) {
    switch (type) {
    case ZE_FLOAT32_TYPE:
    case ZE_FLOAT64_TYPE:
        *rule = {true, true, false};
        return true;
    case ZE_BLOB_TYPE:
    case ZE_XML_TYPE:
    case ZE_CLOB_TYPE:
    case ZE_NCLOB_TYPE:
        *rule = {false, false, false};
        return true;
    case ZE_SHAPE_TYPE:
    case ZE_RASTER_TYPE:
        *rule = {false, false, true};
        return true;
    case ZE_INT16_TYPE:
    case ZE_INT32_TYPE:
    case ZE_STRING_TYPE:
    case ZE_DATE_TYPE:
    case ZE_INT64_TYPE:
    case ZE_UUID_TYPE:
    case ZE_NSTRING_TYPE:
        *rule = {true, false, false};
        return true;
    default:
        return false; // as the record before it
    }
}

// The bind buffers of one row.
struct ColumnBinds {
    WCHAR table[161], owner[33], column[33], description[65];
    int16_t description_ind;
    int32_t type, size, digits, flags, object_id;
    int16_t size_ind, digits_ind, object_ind;
    // The starting rule applies when the first record of a call has a type ruleOf doesn't know:
    // size, digits and object id are then all written. Later unknown types inherit from the row
    // before, so one ColumnBinds has to live across the whole loop.
    NullRule rule{true, true, true};

    void copy(WCHAR* out, int room, const WCHAR* in) {
        int n = 0;
        // Text is cut to room - 1 units and always terminated, and a null source gives an empty
        // string.
        for (; in != nullptr && in[n] != 0 && n + 1 < room; ++n)
            out[n] = in[n];
        out[n] = 0;
    }
    void set(const REGISTERED_COLUMN& c) {
        copy(table, 161, c.table);
        copy(owner, 33, c.owner);
        copy(column, 33, c.column);
        copy(description, 65, c.description);
        // In OCI an indicator of -1 sends NULL and 0 sends the buffer, so an empty description is
        // stored as NULL. The three indicators below work the same way.
        description_ind = description[0] == 0 ? -1 : 0;
        type = c.column_type;
        size = c.size;
        digits = c.decimal_digits;
        flags = c.flags;
        object_id = c.object_id;
        ruleOf(type, &rule); // unknown types keep the previous rule
        size_ind = rule.size ? 0 : -1;
        digits_ind = rule.digits ? 0 : -1;
        object_ind = rule.object ? 0 : -1;
    }
    int bind(DB_SDA_DEF* sda, bool names_only, const char** failed) {
        // The order of the entries matters: the first three are the key of a row, and a delete
        // binds just those. A new bind belongs after them, and the 9 below has to grow with it.
        // Sizes are in bytes, hence sizeof and not a number of units.
        struct {
            const char* name;
            void* value;
            int32_t size;
            uint16_t type;
            int16_t* ind;
        } b[] = {{":table_name", table, sizeof table, STR, nullptr},
                 {":owner", owner, sizeof owner, STR, nullptr},
                 {":column_name", column, sizeof column, STR, nullptr},
                 {":zel_type", &type, 4, INT, nullptr},
                 {":column_size", &size, 4, INT, &size_ind},
                 {":decimal_digits", &digits, 4, INT, &digits_ind},
                 {":description", description, sizeof description, STR, &description_ind},
                 {":object_flags", &flags, 4, INT, nullptr},
                 {":object_id", &object_id, 4, INT, &object_ind}};
        int n = names_only ? 3 : 9;
        for (int i = 0; i < n; ++i) {
            int rc = db_sda_bind_by_name(sda, b[i].name, b[i].value, b[i].size, b[i].type, b[i].ind,
                                         nullptr);
            if (rc != 0) {
                *failed = b[i].name;
                return rc;
            }
        }
        return 0;
    }
};

void logExecError(_DB_ConnectionRecord* conn, const char* function, int rc,
                  const REGISTERED_COLUMN& c, bool names_only) {
    // A delete logs only the key, because that is all it has sent; the other fields of the record
    // took no part in the statement.
    if (names_only) {
        ZES_print_zelerr(conn->error_log, 0,
                         "%s() OCI Exec error (%d).\ntable_name       = \"%s\"\nowner            = "
                         "\"%s\"\ncolumn_name      = \"%s\"\n",
                         function, rc, TOASTR(conn, c.table, 5), TOASTR(conn, c.owner, 6),
                         TOASTR(conn, c.column, 7));
        return;
    }
    ZES_print_zelerr(conn->error_log, 0,
                     "%s() OCI Exec error (%d).\ntable_name       = \"%s\"\nowner            = "
                     "\"%s\"\ncolumn_name      = \"%s\"\nzel_type         = %d\nsize             "
                     "= %d\ndecimal_digits   = %d\ndescription      = \"%s\"\nobject_flags     = "
                     "%x\nobject_id        = %d\n",
                     function, rc, TOASTR(conn, c.table, 5), TOASTR(conn, c.owner, 6),
                     TOASTR(conn, c.column, 7), static_cast<int>(c.column_type),
                     static_cast<int>(c.size), static_cast<int>(c.decimal_digits),
                     TOASTR(conn, c.description, 8), static_cast<unsigned>(c.flags),
                     static_cast<int>(c.object_id));
}

int prepareFailure(_DB_ConnectionRecord* conn, int rc, const char* function) {
    int32_t code = conn->xerr.ext_error;
    // ORA-03114 and ORA-01092 mean that the connection or the instance is gone. They become -69
    // without a log line, while other errors are logged and keep their own code.
    if (code == 3114 || code == 1092)
        return -69;
    ZES_print_zelerr(conn->error_log, 0, "%s OCI oparse error.\n", function);
    return rc;
}

// One package call per record (kind 0 insert, 1 update, 2 delete), then a
// commit after the last.
int packageWrite(_DB_ConnectionRecord* conn, const REGISTERED_COLUMN* columns, int32_t count,
                 int kind) {
    static const char* const kProcedures[] = {
        "insert_registered_column", "update_registered_column", "delete_registered_column"};
    static const char* const kFunctions[] = {"DB_column_registry_def_insert",
                                             "DB_column_registry_def_update",
                                             "DB_column_registry_def_delete"};
    // Null columns are accepted with a count of 0, which is what an empty vector's data() may
    // give; the loop then does nothing.
    if (conn == nullptr || (columns == nullptr && count > 0))
        return ZE_INVALID_POINTER;
    // The values go into a record variable of the package's own type, and each procedure takes
    // that record as its one argument.
    std::string text =
        "DECLARE reg_column  %U.registry_util.registered_column_record_t; BEGIN /* VelZEL plsql "
        "*/ reg_column.table_name := :table_name; reg_column.owner := :owner; "
        "reg_column.column_name := :column_name; ";
    // A delete identifies its row by table, owner and column, so its block has no placeholders for
    // the other six values. This condition and the names_only argument of bind must agree, since
    // Oracle rejects a bind by a name that the statement lacks.
    if (kind != 2)
        text += "reg_column.zel_type := :zel_type; reg_column.column_size := :column_size; "
                "reg_column.decimal_digits := :decimal_digits; reg_column.description := "
                ":description; reg_column.object_flags := :object_flags; reg_column.object_id := "
                ":object_id; ";
    // The exception handler catches errors inside the block and hands them out through :sql_code
    // and :error_string, so a failing procedure still counts as a completed execute for OCI.
    text += std::string("%U.registry_util.") + kProcedures[kind] +
            " (reg_column); :sql_code := %U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN "
            ":sql_code := SQLCODE; :error_string := SQLERRM; END;";
    dbsstate::Stmt st(conn);
    dbsstate::PackageResult res;
    int rc = dbsstate::prepareBlock(st, dbsstate::withOwner(conn, text.c_str()), 9, &res);
    if (rc != 0)
        return prepareFailure(conn, rc, kFunctions[kind]);
    ColumnBinds b;
    const std::u16string message = dbsstate::W(
        (std::string("Error executing stored procedure zel.registry_util.") + kProcedures[kind])
            .c_str());
    // The block is parsed once and executed for each record; b.set refills the same buffers and
    // the binds are made again before each execute.
    for (int32_t i = 0; i < count; ++i) {
        b.set(columns[i]);
        const char* failed = nullptr;
        if (b.bind(&st.sda, kind == 2, &failed) != 0) {
            dberr(conn, db_sda_oci_error(&st.sda));
            return DB_ERR_DBMS;
        }
        rc = dbsstate::executeBlock(st, &res, message);
        if (rc != 0) {
            // With sql_code still 0 the block didn't report the error itself, so the execute
            // failed as such, and the record's values are logged to help find the cause.
            if (rc == DB_ERR_DBMS && res.sql_code == 0)
                logExecError(conn, kFunctions[kind], conn->xerr.ext_error, columns[i], kind == 2);
            return rc;
        }
    }
    // This point is reached only when every record went through. If the third of five fails, the
    // function returns above without committing the first two, and the open transaction is left to
    // the caller.
    db_transaction_commit(conn);
    return 0;
}

bool sameNoCase(const WCHAR* a, const WCHAR* b) {
    return ZES_wstrcasecmp(a, b) == 0;
}

void copyW(WCHAR* out, int room, const WCHAR* in) {
    int n = 0;
    for (; in != nullptr && in[n] != 0 && n + 1 < room; ++n)
        out[n] = in[n];
    out[n] = 0;
}

// The owner-qualified name of the registration's table.
void tableName(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, WCHAR* out) {
    DB_table_make_name(conn, reg->owner, reg->table, out);
}

// Storage and XML flags of a described column.
int32_t describedFlags(const ZE_COLUMN_DEFW& d, const DB_COLUMN_PARAMS& p) {
    int32_t flags = 0;
    if (d.row_id_type == ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_ZEL)
        flags |= kColRowId | kColRowIdByEngine;
    else if (d.row_id_type == ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_USER)
        flags |= kColRowId;
    if (d.nulls_allowed)
        flags |= kColNullable;
    // The DBMS type tells apart storage that shares one engine type: OCI codes 24, 113 and 112 are
    // LONG RAW, BLOB and CLOB. A column described as ZE_BLOB_TYPE over a LONG RAW therefore gets
    // 0x8, not 0x10.
    if (d.zel_type == ZE_BLOB_TYPE || d.zel_type == ZE_CLOB_TYPE || d.zel_type == ZE_NCLOB_TYPE) {
        if (p.type == 24)
            flags |= kColLongRaw;
        else if (p.type == 113)
            flags |= kColBlob;
        else if (p.type == 112)
            flags |= kColClob;
    }
    if (d.zel_type == ZE_XML_TYPE)
        flags |= kColXml;
    return flags;
}

// Owns the two parallel arrays that a describe call allocates; defs[i] and dbms[i] belong to the
// same column. The destructor frees both, so callers can return early. Pass it by reference,
// because a copy would free the same arrays a second time.
struct Described {
    int16_t count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    DB_COLUMN_PARAMS* dbms = nullptr;
    ~Described() {
        ZES_free(defs);
        ZES_free(dbms);
    }
};

// The registered table's columns as the DBMS describes them.
int describeTable(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, Described* d) {
    WCHAR name[DB_NAME_OUT_UNITS];
    tableName(conn, reg, name);
    return db_table_describe_dbmstypes(conn, name, reg, &d->count, &d->defs, &d->dbms);
}

} // namespace

int DB_column_registry_def_insert(_DB_ConnectionRecord* conn, const REGISTERED_COLUMN* columns,
                                  int32_t count) {
    return packageWrite(conn, columns, count, 0);
}

int DB_column_registry_def_update(_DB_ConnectionRecord* conn, const REGISTERED_COLUMN* column) {
    return packageWrite(conn, column, 1, 1);
}

int DB_column_registry_def_delete(_DB_ConnectionRecord* conn, const REGISTERED_COLUMN* column) {
    return packageWrite(conn, column, 1, 2);
}

// Does the work of the package insert with a plain INSERT, so it doesn't depend on registry_util.
// It shares ColumnBinds with packageWrite, so the NULL rules are the same on both paths.
int DB_column_registry_def_direct_insert(_DB_ConnectionRecord* conn,
                                         const REGISTERED_COLUMN* columns, int32_t count) {
    if (conn == nullptr || (columns == nullptr && count > 0))
        return ZE_INVALID_POINTER;
    WCHAR sql[512];
    ZES_wsprintf(sql,
                 "INSERT INTO %U.column_registry (table_name,owner,column_name,zel_type,"
                 "column_size,decimal_digits,description,object_flags,object_id) VALUES "
                 "(:table_name,:owner,:column_name,:zel_type,:column_size,:decimal_digits,"
                 ":description,:object_flags,:object_id)",
                 conn->instance_owner);
    dbsstate::Stmt sda_scope(conn);
    DB_SDA_DEF& sda = sda_scope.sda;
    // The count matches the nine placeholders in the statement and the nine binds made when
    // names_only is false.
    sda.nbnd_cols = 9;
    int rc = db_sda_prepare_stmt(&sda, sql);
    if (rc != 0)
        return prepareFailure(conn, rc, "DB_column_registry_def_direct_insert");
    ColumnBinds b;
    for (int32_t i = 0; i < count; ++i) {
        b.set(columns[i]);
        const char* failed = nullptr;
        if (b.bind(&sda, false, &failed) != 0) {
            ZES_print_zelerr(conn->error_log, 0, "Error in binding %s\n", failed);
            dberr(conn, db_sda_oci_error(&sda));
            return DB_ERR_DBMS;
        }
        rc = db_sda_execute_stmt(&sda, 1, DB_EXEC_DEFAULT);
        if (rc != 0) {
            logExecError(conn, "DB_column_registry_def_direct_insert", rc, columns[i], false);
            dberr(conn, db_sda_oci_error(&sda));
            return DB_ERR_DBMS;
        }
    }
    // One commit covers the whole batch. When used table by table, as in the load from
    // registrations, the tables finished earlier stay committed if a later one fails.
    db_transaction_commit(conn);
    return 0;
}

// Ties a shape or raster column to its layer or raster column: sets the object id, fills an empty
// description and adds the storage flag. Owner, table, column and column_type must be set before
// the call. Other types simply end with object id 0.
int db_registered_column_set_object_id(_DB_ConnectionRecord* conn, REGISTERED_COLUMN* column) {
    column->object_id = 0;
    if (column->column_type == ZE_RASTER_TYPE) {
        const std::u16string table = std::u16string(column->owner) + u"." + column->table;
        ZE_RASCOLINFO rascol{};
        int rc = DB_rastercolumn_get_info_by_name(conn, nullptr, table.c_str(), column->column,
                                                  nullptr, &rascol);
        // A raster column that isn't known yet is no failure: the id stays 0 and the error left on
        // the connection is cleared, so that a caller doesn't find a stale one after a return of
        // 0. The layer branch below does the same.
        if (rc == DB_RAS_COLUMN_NOT_FOUND) {
            db_clear_zel_error(conn);
            return 0;
        }
        if (rc != 0)
            return rc;
        column->object_id = rascol.id;
        // A description already in the record wins. describedRows puts the registration's
        // description there first, so the raster's own text is used only when the registration has
        // none.
        if (column->description[0] == 0)
            copyW(column->description, 64, rascol.description);
        column->flags |= (rascol.mask & DB_RASCOL_STORAGE_MASK) == 0x20000 ? 0x10000000 : 0x80000;
        return 0;
    }
    if (column->column_type != ZE_SHAPE_TYPE)
        return 0;
    _ZE_LayerRecord* layer = nullptr;
    int rc = DB_layer_get_info_by_table_name(conn, nullptr, column->table, column->column,
                                             column->owner, &layer);
    if (rc == DB_LAYER_NOEXIST) {
        db_clear_zel_error(conn);
        return 0;
    }
    if (rc != 0)
        return rc;
    column->object_id = layer->layer_id;
    if (column->description[0] == 0)
        copyW(column->description, 64, layer->description);
    // The first match wins, so exactly one storage bit is added even when several are set: a layer
    // with both the binary and the BLOB bit gets 0x10000. These are the four bits that reconcile
    // clears before it calls this function for a changed type.
    ULONG kind = layer->eflags;
    if (kind & DB_LAYER_STORAGE_BINARY)
        column->flags |= 0x10000;
    else if (kind & DB_LAYER_STORAGE_SQLTYPE)
        column->flags |= 0x8000;
    else if (kind & (DB_LAYER_STORAGE_SDO | DB_LAYER_STORAGE_TOPO))
        column->flags |= 0x20000;
    else if (kind & DB_LAYER_STORAGE_BLOB)
        column->flags |= 0x40000;
    return 0;
}

namespace {

// The rows of a registered table from its description; the engine types of
// the given definitions (may be null) win.
int describedRows(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const Described& d,
                  const ZE_COLUMN_DEFW* defs, int32_t count, std::vector<REGISTERED_COLUMN>* rows) {
    int rc = 0;
    rows->assign(static_cast<size_t>(d.count), REGISTERED_COLUMN{});
    for (int16_t i = 0; i < d.count; ++i) {
        REGISTERED_COLUMN& c = (*rows)[static_cast<size_t>(i)];
        // Zeroes the whole record, including the fields this function never assigns.
        std::memset(&c, 0, sizeof c);
        copyW(c.owner, 32, reg->owner);
        copyW(c.table, 160, reg->table);
        copyW(c.column, 32, d.defs[i].column_name);
        c.column_type = d.defs[i].zel_type;
        c.size = d.defs[i].size;
        c.decimal_digits = d.defs[i].decimal_digits;
        copyW(c.description, 64, reg->description);
        // The caller's definitions are matched by name without regard to case, not by position, so
        // they may be fewer than the table's columns or in another order. The loop runs to the
        // end, so the last of several matching definitions counts.
        for (int32_t k = 0; defs != nullptr && k < count; ++k) {
            if (!sameNoCase(defs[k].column_name, d.defs[i].column_name))
                continue;
            c.column_type = defs[k].zel_type;
            // A 64-bit integer given without a size is registered with 18 digits instead of the
            // size the DBMS described. With a size of its own in the definition, the described
            // size stays.
            if (defs[k].zel_type == ZE_INT64_TYPE && defs[k].size == 0)
                c.size = 18;
        }
        // The flags come from the described type, not from the overriding one, because they record
        // how the DBMS stores the column.
        c.flags = describedFlags(d.defs[i], d.dbms[i]);
        // Has to follow the type override, as the lookup is chosen by column_type: a column
        // described as an integer but given as a raster must be looked up as a raster.
        if ((rc = db_registered_column_set_object_id(conn, &c)) != 0)
            return rc;
    }
    return 0;
}

} // namespace

// Builds the rows for all columns in memory before the first is written, so a failed describe or
// lookup leaves the registry untouched.
int DB_registered_column_metadata_create(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                         const ZE_COLUMN_DEFW* defs, int32_t count) {
    if (conn == nullptr || reg == nullptr)
        return ZE_INVALID_POINTER;
    Described d;
    int rc = describeTable(conn, reg, &d);
    std::vector<REGISTERED_COLUMN> rows;
    if (rc == 0)
        rc = describedRows(conn, reg, d, defs, count, &rows);
    if (rc != 0)
        return rc;
    return DB_column_registry_def_insert(conn, rows.data(), static_cast<int32_t>(rows.size()));
}

int DB_column_registry_load_from_registrations(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    ZE_REGINFO reg;
    // The argument 1 starts the scan and 0 asks for the next registration. The loop ends on any
    // code other than 0, and the end of the scan is turned into success after it.
    int rc = DB_registration_scan(conn, 1, &reg);
    for (; rc == 0; rc = DB_registration_scan(conn, 0, &reg)) {
        // Declared inside the loop so that each table's description is freed before the next one
        // is read.
        Described d;
        // One table that can't be described stops the whole load; the message names it, and rc
        // carries the describe error past the loop to the caller.
        if ((rc = describeTable(conn, &reg, &d)) != 0) {
            WCHAR name[DB_NAME_OUT_UNITS];
            tableName(conn, &reg, name);
            ZES_print_zelerr(
                conn->error_log, 0,
                "Table %U either does not exist or cannot be accessed by the ZEL user account.\n"
                "If the table exists, grant select privileges on the table to the ZEL user.\n"
                "If the table does not exist, either recreate it or remove the references from "
                "%U.TABLE_REGISTRY using the zeltable -o delete administration tool.\n"
                "The upgrade process can not continue until you have resolved this problem.\n",
                name, conn->instance_owner);
            break;
        }
        std::vector<REGISTERED_COLUMN> rows;
        if ((rc = describedRows(conn, &reg, d, nullptr, 0, &rows)) != 0)
            break;
        if ((rc = DB_column_registry_def_direct_insert(conn, rows.data(),
                                                       static_cast<int32_t>(rows.size()))) != 0)
            break;
    }
    // A scan stopped early is abandoned by the next one's start.
    return rc == DB_REG_END_OF_SCAN ? 0 : rc;
}

namespace {

// The table's rows as COLUMN_REGISTRY holds them.
int fetchRegistered(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table,
                    std::vector<REGISTERED_COLUMN>* out) {
    out->clear();
    WCHAR sql[400];
    ZES_wsprintf(sql,
                 "SELECT /* OVIN VLM_8 */ column_name,zel_type,column_size,decimal_digits,"
                 "object_flags,object_id,description FROM   %U.column_registry WHERE  owner = "
                 ":owner AND table_name = :table_name",
                 conn->instance_owner);
    // The arrays take about 232 KB (1024 rows of two text columns, five integers and seven
    // indicators), which is why they are on the heap. The indicator index follows the select list
    // from 0: size is 2, digits 3, object id 5, description 6.
    struct Rows {
        WCHAR column[kMaxColumns][33];
        int32_t type[kMaxColumns], size[kMaxColumns], digits[kMaxColumns], flags[kMaxColumns],
            object[kMaxColumns];
        WCHAR description[kMaxColumns][66];
        int16_t ind[7][kMaxColumns];
    };
    std::unique_ptr<Rows> r(new (std::nothrow) Rows());
    if (!r)
        return DB_ERR_NO_MEMORY;
    dbsstate::Stmt sda_scope(conn);
    DB_SDA_DEF& sda = sda_scope.sda;
    sda.nbnd_cols = 2;
    sda.ndfn_cols = 7;
    int rc = db_sda_prepare_stmt(&sda, sql);
    if (rc != 0)
        return rc;
    WCHAR owner_b[33], table_b[161];
    copyW(owner_b, 33, owner);
    copyW(table_b, 161, table);
    struct {
        void* buf;
        int32_t size;
        uint16_t type;
    } cols[] = {{r->column, 33 * 2, STR},     {r->type, 4, INT},  {r->size, 4, INT},
                {r->digits, 4, INT},          {r->flags, 4, INT}, {r->object, 4, INT},
                {r->description, 66 * 2, STR}};
    // Positions are counted from 1 in OCI, so the entries of cols must stand in the order of the
    // select list. The last size argument is the stride from one row's value to the next, which
    // equals the element size because each field has its own array.
    for (int i = 0; i < 7 && rc == 0; ++i)
        rc = db_sda_define_array_by_pos(&sda, i + 1, cols[i].buf, cols[i].size, cols[i].type,
                                        r->ind[i], nullptr, cols[i].size, nullptr);
    if (rc == 0)
        rc = db_sda_bind_by_name(&sda, ":owner", owner_b, sizeof owner_b, STR, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_bind_by_name(&sda, ":table_name", table_b, sizeof table_b, STR, nullptr,
                                 nullptr);
    if (rc != 0) {
        dberr(conn, db_sda_oci_error(&sda));
        return DB_ERR_DBMS;
    }
    rc = db_sda_execute_and_fetch(&sda, kMaxColumns);
    // ORA-01403 is the normal outcome here: it says that the rows ran out before 1024 were
    // fetched. The number that did arrive is read from the statement below.
    if (rc != 0 && rc != 1403) {
        ZES_print_zelerr(conn->error_log, 0, "Error in S_fetch_registered_columns() \n");
        dberr(conn, db_sda_oci_error(&sda));
        return DB_ERR_DBMS;
    }
    int32_t n = db_sda_get_rpc(&sda);
    // Zero rows is reported as a code of its own, so that callers can tell an unregistered table
    // from a failed query.
    if (n == 0)
        return kNotRegistered;
    out->resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        REGISTERED_COLUMN& c = (*out)[static_cast<size_t>(i)];
        std::memset(&c, 0, sizeof c);
        copyW(c.owner, 32, owner);
        copyW(c.table, 160, table);
        copyW(c.column, 32, r->column[i]);
        c.column_type = r->type[i];
        // NULL reads back as 0 for size, digits and object id, the reverse of what NullRule does
        // on writing. The indicator has to be checked, since the buffer holds no value for a NULL
        // column.
        c.size = r->ind[2][i] == -1 ? 0 : r->size[i];
        c.decimal_digits = r->ind[3][i] == -1 ? 0 : r->digits[i];
        c.flags = r->flags[i];
        c.object_id = r->ind[5][i] == -1 ? 0 : r->object[i];
        if (r->ind[6][i] != -1)
            copyW(c.description, 64, r->description[i]);
    }
    return 0;
}

// The types among which the engine may choose for one DBMS number column. reconcile tolerates
// differences inside this group, and typeChangeAllowed permits changes only within it.
bool numeric(int32_t t) {
    return t == ZE_INT16_TYPE || t == ZE_INT32_TYPE || t == ZE_FLOAT32_TYPE ||
           t == ZE_FLOAT64_TYPE || t == ZE_INT64_TYPE;
}

// Brings the rows in line with the table's description: *changed set when
// a row was written.
int reconcile(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
              std::vector<REGISTERED_COLUMN>& registered, const ZE_COLUMN_DEFW* wins,
              bool* changed) {
    *changed = false;
    Described d;
    int rc = describeTable(conn, reg, &d);
    if (rc != 0)
        return rc;
    // Marks the registered rows that have a column in the table; those left unmarked at the end
    // are deleted.
    std::vector<bool> seen(registered.size(), false);
    for (int16_t i = 0; i < d.count; ++i) {
        const ZE_COLUMN_DEFW& def = d.defs[i];
        bool wins_here = wins != nullptr && sameNoCase(wins->column_name, def.column_name);
        size_t k = 0;
        while (k < registered.size() && !sameNoCase(registered[k].column, def.column_name))
            ++k;
        if (k == registered.size()) {
            // The column exists in the table but has no row, so one is built from the description.
            // It isn't appended to registered, so a caller that needs the new row has to fetch
            // again when *changed is set.
            REGISTERED_COLUMN c;
            std::memset(&c, 0, sizeof c);
            copyW(c.database, 32, reg->database);
            copyW(c.owner, 32, reg->owner);
            copyW(c.table, 160, reg->table);
            copyW(c.column, 32, def.column_name);
            c.column_type = wins_here ? wins->zel_type : def.zel_type;
            c.size = def.size;
            c.decimal_digits = def.decimal_digits;
            c.flags = describedFlags(def, d.dbms[i]);
            if ((rc = db_registered_column_set_object_id(conn, &c)) != 0)
                return rc;
            if ((rc = DB_column_registry_def_insert(conn, &c, 1)) != 0)
                return rc;
            *changed = true;
            continue;
        }
        seen[k] = true;
        REGISTERED_COLUMN c = registered[k];
        const REGISTERED_COLUMN before = c;
        // A raster column of the engine's storage is an integer (the raster
        // id) to the DBMS: it stays registered as a raster.
        const bool raster_id = c.column_type == ZE_RASTER_TYPE && numeric(def.zel_type);
        // A registered type gives way only when the difference isn't between two numeric types.
        // STRING described as DATE becomes DATE, while FLOAT64 described as INT32 stays FLOAT64,
        // as it may have been chosen on purpose. A registered UUID is kept too. On a change the
        // old storage bits go first, then the object id is looked up for the new type.
        if (def.zel_type != c.column_type && (!numeric(def.zel_type) || !numeric(c.column_type)) &&
            c.column_type != ZE_UUID_TYPE && !raster_id) {
            c.column_type = def.zel_type;
            c.flags &= ~(0x8000 | 0x10000 | 0x20000 | 0x40000);
            if ((rc = db_registered_column_set_object_id(conn, &c)) != 0)
                return rc;
        }
        // Between the two small integer types the size decides. INT32 with size 5 stays when the
        // table describes INT16 with size 5, a choice the alter function allows. If the table now
        // describes INT16 with size 4, both type and size are taken over. Described sizes above 9
        // change nothing here.
        if (!raster_id &&
            ((def.zel_type == ZE_INT16_TYPE && c.column_type == ZE_INT32_TYPE) ||
             (def.zel_type == ZE_INT32_TYPE && c.column_type == ZE_INT16_TYPE)) &&
            c.column_type != ZE_UUID_TYPE && def.size != c.size && def.size <= 9) {
            c.column_type = def.zel_type;
            c.size = def.size;
        }
        // LONG RAW and BLOB exclude each other, so setting one clears the other. A table whose
        // column was converted from LONG RAW to BLOB moves from 0x8 to 0x10.
        if (def.zel_type == ZE_BLOB_TYPE) {
            if (d.dbms[i].type == 24 && !(c.flags & kColLongRaw))
                c.flags = (c.flags | kColLongRaw) & ~kColBlob;
            else if (d.dbms[i].type == 113 && !(c.flags & kColBlob))
                c.flags = (c.flags | kColBlob) & ~kColLongRaw;
        }
        // Covers all three cases, so a column that changed hands or stopped being the row id loses
        // the bits that no longer hold.
        if (def.row_id_type == ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_ZEL)
            c.flags |= kColRowId | kColRowIdByEngine;
        else if (def.row_id_type == ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_USER)
            c.flags = (c.flags | kColRowId) & ~kColRowIdByEngine;
        else if (c.flags & kColRowId)
            c.flags &= ~(kColRowId | kColRowIdByEngine);
        c.flags = def.nulls_allowed ? (c.flags | kColNullable) : (c.flags & ~kColNullable);
        if (def.zel_type == ZE_XML_TYPE)
            c.flags |= kColXml;
        // Only text columns take their size from the table unconditionally; a numeric column can
        // differ from its description without being rewritten.
        if (def.zel_type == ZE_STRING_TYPE || def.zel_type == ZE_NSTRING_TYPE)
            c.size = def.size;
        // Comes last so that the caller's type overrides what the steps above worked out for this
        // column.
        if (wins_here)
            c.column_type = wins->zel_type;
        // Compares the whole record, so a row is written only if some field really changed. This
        // lets DB_registered_columns_get_list run reconcile on every read without a write when the
        // registry is already in line.
        if (std::memcmp(&c, &before, sizeof c) != 0) {
            if ((rc = DB_column_registry_def_update(conn, &c)) != 0)
                return rc;
            *changed = true;
        }
    }
    // The remaining rows describe columns that the table no longer has.
    for (size_t k = 0; k < registered.size(); ++k) {
        if (seen[k])
            continue;
        if ((rc = DB_column_registry_def_delete(conn, &registered[k])) != 0)
            return rc;
        *changed = true;
    }
    return 0;
}

} // namespace

int DB_registered_column_metadata_update(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                         const ZE_COLUMN_DEFW* wins) {
    if (conn == nullptr || reg == nullptr)
        return ZE_INVALID_POINTER;
    std::vector<REGISTERED_COLUMN> registered;
    int rc = fetchRegistered(conn, reg->owner, reg->table, &registered);
    // A table without rows is accepted: the vector is empty, so reconcile inserts a row for each
    // column of the table.
    if (rc != 0 && rc != kNotRegistered)
        return rc;
    bool changed = false;
    return reconcile(conn, reg, registered, wins, &changed);
}

// Reads the rows, brings them in line with the table and returns them in a calloc'ed array that
// the caller owns. On failure *columns stays null and *count 0. A table with no columns would
// still give a non-null array, with a count of 0.
int DB_registered_columns_get_list(_DB_ConnectionRecord* conn, const WCHAR* table,
                                   REGISTERED_COLUMN** columns, SHORT* count) {
    if (conn == nullptr || table == nullptr || columns == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    *columns = nullptr;
    *count = 0;
    WCHAR database[DB_OWNER_UNITS], owner[DB_OWNER_UNITS + 2], name[DB_TABLE_UNITS + 2];
    int rc = DB_table_parse_name(conn, table, database, owner, name);
    if (rc != 0)
        return rc;
    db_strip_delimiters(owner);
    std::vector<REGISTERED_COLUMN> rows;
    // Unlike the update function, this one returns kNotRegistered to the caller instead of
    // creating the rows.
    if ((rc = fetchRegistered(conn, owner, name, &rows)) != 0)
        return rc;
    WCHAR qualified[DB_NAME_OUT_UNITS];
    DB_table_make_name(conn, owner, name, qualified);
    ZE_REGINFO reg;
    rc = DBS_registration_get_by_name(conn, qualified, &reg);
    if (rc != 0)
        return rc;
    bool changed = false;
    rc = reconcile(conn, &reg, rows, nullptr, &changed);
    // Reading can require a write when the registry lags behind the table. If reconcile returns
    // -25, the caller gets -407 with a text asking for a retry as owner or administrator; the
    // first error is cleared before the new one is put in place.
    if (rc == -25) {
        db_clear_zel_error(conn);
        ZES_print_zelerr(conn->error_log, 0,
                         "Column metadata is out of date for %s Retry operation as Owner or "
                         "Zeladmin. \n\n",
                         TOASTR(conn, qualified, 5));
        ZES_wstrncpy(conn->xerr.err_msg1,
                     u"Schema metadata is out of date Retry operation as Owner or Zeladmin",
                     ZE_ERR_MSG1_LEN - 1);
        conn->xerr.zel_error = -407;
        return -407;
    }
    if (rc != 0)
        return rc;
    // reconcile writes to the database and leaves this vector as it was, so changed rows have to
    // be read again. Without a change the second query is spared.
    if (changed && (rc = fetchRegistered(conn, owner, name, &rows)) != 0)
        return rc;
    // In the table's column order.
    Described d;
    if ((rc = db_table_describe_dbmstypes(conn, qualified, &reg, &d.count, &d.defs, &d.dbms)) != 0)
        return rc;
    // Asks for at least one element, because calloc of zero elements may return null, which would
    // be taken for a lack of memory.
    auto* out = static_cast<REGISTERED_COLUMN*>(
        std::calloc(d.count > 0 ? static_cast<size_t>(d.count) : 1, sizeof(REGISTERED_COLUMN)));
    if (out == nullptr)
        return DB_ERR_NO_MEMORY;
    for (int16_t i = 0; i < d.count; ++i) {
        size_t k = 0;
        // The fetch has no ORDER BY, so each described column looks up its row by name, and the
        // description sets the order of the result.
        while (k < rows.size() &&
               !(sameNoCase(rows[k].column, d.defs[i].column_name) &&
                 ZES_wstrlen(rows[k].column) == ZES_wstrlen(d.defs[i].column_name)))
            ++k;
        // A described column without a row fails the whole call, and the half-filled array is
        // freed, so the caller never receives a list with gaps.
        if (k == rows.size()) {
            std::free(out);
            return -1;
        }
        out[i] = rows[k];
        // Four bytes: the three letters and their terminating null.
        std::memcpy(out[i].tag, "CoL", 4);
    }
    *columns = out;
    *count = d.count;
    return 0;
}

// ---- Changes of one column ---------------------------------------------------------------

namespace {

enum { kRefused = -53, kNoColumn = -38 };

// Whether a change of engine type between numeric types is allowed for a
// column of the described size (decimal digits 0) or registered size
// (digits other than 0).
bool typeChangeAllowed(int32_t from, int32_t to, int32_t described_size, int32_t registered_size,
                       int32_t digits) {
    // An unchanged type passes first, so non-numeric columns can still have their other fields
    // altered.
    if (from == to)
        return true;
    if (!numeric(from) || !numeric(to))
        return false;
    // A column with decimals must be registered with size 7 to change at all. FLOAT32 to FLOAT64
    // passes with size 7 and 2 digits, but is refused with size 10 and 2 digits.
    if (digits != 0) {
        if (registered_size != 7)
            return false;
        if (to == ZE_FLOAT64_TYPE)
            return from == ZE_FLOAT32_TYPE;
        if (to == ZE_FLOAT32_TYPE)
            return from == ZE_FLOAT64_TYPE;
        return true;
    }
    // Without decimals the size in the DBMS decides. At 5 digits INT16 and INT32 can replace each
    // other.
    switch (described_size) {
    case 5:
        if (to == ZE_INT16_TYPE)
            return from == ZE_INT32_TYPE;
        if (to == ZE_INT32_TYPE)
            return from == ZE_INT16_TYPE;
        return true;
    // At 10 digits both types must be INT32, FLOAT64 or INT64: INT32 to INT64 passes, INT32 to
    // FLOAT32 doesn't.
    case 10: {
        auto wide = [](int32_t t) {
            return t == ZE_INT32_TYPE || t == ZE_FLOAT64_TYPE || t == ZE_INT64_TYPE;
        };
        return wide(from) && wide(to);
    }
    case 38:
        if (to == ZE_INT64_TYPE)
            return from == ZE_INT32_TYPE;
        if (to == ZE_INT32_TYPE)
            return from == ZE_INT64_TYPE;
        return true;
    default:
        // From 11 to 19 digits INT64 and FLOAT64 can replace each other, so a column of 12 digits
        // may go either way. Sizes with no rule, such as 8, refuse every change of type.
        if (described_size >= 11 && described_size <= 19) {
            if (to == ZE_INT64_TYPE)
                return from == ZE_FLOAT64_TYPE;
            if (to == ZE_FLOAT64_TYPE)
                return from == ZE_INT64_TYPE;
            return true;
        }
        return false;
    }
}

int alterNullRule(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* column,
                  bool nullable) {
    WCHAR sql[DB_NAME_OUT_UNITS + 96];
    ZES_wsprintf(
        sql, nullable ? "ALTER TABLE %U MODIFY (%U NULL)" : "ALTER TABLE %U MODIFY (%U NOT NULL)",
        table, column);
    int rc = db_execute_ddlsql(conn, sql, 0, DB_EXEC_DEFAULT);
    if (rc == 0)
        return 0;
    ZES_print_zelerr(conn->error_log, 0, "'%s' failed.\n", TOASTR(conn, sql, 5));
    return DB_ERR_DBMS;
}

} // namespace

int DB_registered_column_metadata_alter(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                        const REGISTERED_COLUMN* changed) {
    // The checks below run before anything is altered, so a refused request leaves both the table
    // and the registry as they were.
    if (conn == nullptr || reg == nullptr || changed == nullptr)
        return ZE_INVALID_POINTER;
    std::vector<REGISTERED_COLUMN> registered;
    int rc = fetchRegistered(conn, reg->owner, reg->table, &registered);
    if (rc != 0)
        return rc;
    size_t k = 0;
    while (k < registered.size() && !sameNoCase(registered[k].column, changed->column))
        ++k;
    if (k == registered.size())
        return kNoColumn;
    const REGISTERED_COLUMN& old = registered[k];
    WCHAR table[DB_NAME_OUT_UNITS];
    tableName(conn, reg, table);
    // Only the column in question is described, since typeChangeAllowed needs its size as the DBMS
    // has it now, which can differ from the registered size.
    const WCHAR* names[1] = {changed->column};
    ZE_COLUMN_DEFW* described = nullptr;
    rc = db_table_get_column_defs_from_dbms(conn, nullptr, table, reg, 1, names, &described,
                                            nullptr);
    if (rc != 0)
        return rc;
    int32_t described_size = described[0].size;
    ZES_free(described);

    bool int64_types = conn->server_config != nullptr && conn->server_config->int64_types != 0;
    // Without 64-bit types enabled on the server a column can't become INT64, but one that already
    // is INT64 may still be altered in other ways.
    if (!int64_types && changed->column_type == ZE_INT64_TYPE && old.column_type != ZE_INT64_TYPE)
        return kRefused;
    // Size and decimal digits are compared with the registered row, so the caller has to pass the
    // values it read, not zeros for unchanged.
    if (changed->size != old.size || changed->decimal_digits != old.decimal_digits)
        return kRefused;
    if (!typeChangeAllowed(old.column_type, changed->column_type, described_size, old.size,
                           old.decimal_digits))
        return kRefused;
    // Flags outside the NULL rule and the free bits change nothing.
    const int32_t changeable = kColNullable | 0xF00;
    // The mask is 0xF04. A request that differs in any other bit, for example the row id bit 0x1,
    // returns 0 here with neither the table nor the row written.
    if ((changed->flags & ~changeable) != (old.flags & ~changeable))
        return 0;
    if (changed->object_id != old.object_id)
        return kRefused;
    // The table is altered before the registry row, so the row doesn't claim a NULL rule that the
    // DBMS refused. Oracle commits around DDL, so this step can't be rolled back if a later one
    // fails.
    if ((changed->flags & kColNullable) != (old.flags & kColNullable)) {
        bool nullable = (changed->flags & kColNullable) != 0;
        if ((rc = alterNullRule(conn, table, old.column, nullable)) != 0)
            return rc;
        // A multiversioned table keeps rows in its adds table too, so the same NULL rule has to
        // hold there.
        if (reg->flags & DB_REG_MULTIVERSION) {
            WCHAR adds[DB_NAME_OUT_UNITS];
            db_make_adds_table_name(reg->id, reg->owner, adds);
            if ((rc = alterNullRule(conn, adds, old.column, nullable)) != 0)
                return rc;
        }
    }
    // The new values come from the caller, but the key comes from the stored row. The column was
    // found without regard to case, and the update must name it as it is stored.
    REGISTERED_COLUMN row = *changed;
    copyW(row.owner, 32, old.owner);
    copyW(row.table, 160, old.table);
    copyW(row.column, 32, old.column);
    return DB_column_registry_def_update(conn, &row);
}

// Normally registers the caller's records as they are. Only for a view whose layer has SDO
// storage, and only when the caller passes fewer records than the view has columns, are the rows
// built from the description instead.
int DB_registered_column_metadata_view(_DB_ConnectionRecord* conn, const WCHAR* view,
                                       const REGISTERED_COLUMN* columns, int32_t count) {
    if (conn == nullptr || view == nullptr)
        return ZE_INVALID_POINTER;
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    int rc = db_registration_by_name(conn, view, &reg);
    if (rc != 0)
        return rc;
    _ZE_LayerRecord* layer = nullptr;
    if (reg.flags & DB_REG_HAS_LAYER) {
        WCHAR name[DB_NAME_OUT_UNITS];
        tableName(conn, &reg, name);
        // A failed lookup isn't fatal: the view is treated as having no layer, the error is
        // cleared, and the caller's records are inserted.
        if (DB_layer_get_info_by_table_name(conn, nullptr, name, nullptr, reg.owner, &layer) != 0) {
            layer = nullptr;
            db_clear_zel_error(conn);
        }
    }
    if (layer == nullptr || !(layer->eflags & DB_LAYER_STORAGE_SDO))
        return DB_column_registry_def_insert(conn, columns, count);
    WCHAR name[DB_NAME_OUT_UNITS];
    tableName(conn, &reg, name);
    Described d;
    if ((rc = db_table_describe_dbmstypes(conn, name, &reg, &d.count, &d.defs, &d.dbms)) != 0)
        return rc;
    if (count >= d.count)
        return DB_column_registry_def_insert(conn, columns, count);
    // Fewer records than the view has columns: built from its description.
    std::vector<REGISTERED_COLUMN> rows(static_cast<size_t>(d.count));
    for (int16_t i = 0; i < d.count; ++i) {
        REGISTERED_COLUMN& c = rows[static_cast<size_t>(i)];
        std::memset(&c, 0, sizeof c);
        copyW(c.owner, 32, reg.owner);
        copyW(c.table, 160, reg.table);
        copyW(c.column, 32, d.defs[i].column_name);
        c.column_type = d.defs[i].zel_type;
        c.size = d.defs[i].size;
        c.decimal_digits = d.defs[i].decimal_digits;
        if (c.column_type == ZE_SHAPE_TYPE) {
            // 0x20004 is the SDO storage bit 0x20000, as db_registered_column_set_object_id sets
            // it, plus kColNullable (0x4). The layer is already known here, so its id is taken
            // directly without a second lookup.
            c.flags = 0x20004;
            c.object_id = layer->layer_id;
        } else if (ZES_wstrcmp(c.column, u"ZE_ANNO_CAD_DATA") == 0) {
            // 0x14 is kColBlob (0x10) plus kColNullable (0x4).
            c.flags = 0x14;
        } else {
            if (d.defs[i].row_id_type == ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_ZEL)
                c.flags |= kColRowId | kColRowIdByEngine;
            if (d.defs[i].nulls_allowed)
                c.flags |= kColNullable;
        }
    }
    return DB_column_registry_def_insert(conn, rows.data(), static_cast<int32_t>(rows.size()));
}

namespace {

// Fills a NOT NULL UUID column with the empty UUID and makes it NOT NULL.
int fillUuidColumn(_DB_ConnectionRecord* conn, const WCHAR* table, const ZE_COLUMN_DEFW* def) {
    // Guards against use on any other column, because the UPDATE below overwrites the column in
    // every row of the table.
    if (def->zel_type != ZE_UUID_TYPE || def->nulls_allowed)
        return kRefused;
    WCHAR sql[DB_NAME_OUT_UNITS + 160];
    ZES_wsprintf(sql, "UPDATE %U SET %U = '%s'", table, def->column_name,
                 "{00000000-0000-0000-0000-000000000000}");
    int rc = db_execute_ddlsql(conn, sql, 0, DB_EXEC_DEFAULT);
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 1,
                         "S_alter_uuid_column: Error updating UUID column.\nresult = %d.\n\n", rc);
        return DB_ERR_DBMS;
    }
    // The UPDATE has to come first: Oracle refuses NOT NULL while a row still holds NULL in the
    // column.
    ZES_wsprintf(sql, "ALTER TABLE %U MODIFY (%U NOT NULL)", table, def->column_name);
    rc = db_execute_ddlsql(conn, sql, 0, DB_EXEC_DEFAULT);
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 1,
                         "S_alter_uuid_column: Error altering UUID column.\nresult = %d.\n\n", rc);
        return DB_ERR_DBMS;
    }
    return 0;
}

} // namespace

int DB_registered_table_add_column(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                   const ZE_COLUMN_DEFW* def) {
    if (conn == nullptr || reg == nullptr || def == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR table[DB_NAME_OUT_UNITS];
    tableName(conn, reg, table);
    // A NOT NULL UUID column is added nullable, filled, then made NOT NULL.
    ZE_COLUMN_DEFW added = *def;
    // Existing rows have no value for the new column, so adding it as NOT NULL outright would fail
    // on a table with rows. The caller's def is left alone; only the copy in added is made
    // nullable.
    bool uuid_fill = def->zel_type == ZE_UUID_TYPE && !def->nulls_allowed;
    if (uuid_fill)
        added.nulls_allowed = 1;
    int rc = DB_table_add_column(conn, table, &added, reg);
    if (rc != 0)
        return rc;
    if (uuid_fill && (rc = fillUuidColumn(conn, table, def)) != 0)
        return rc;
    // Without multiversioning there is no adds table to extend, and the work ends with the base
    // table.
    if (!(reg->flags & DB_REG_MULTIVERSION))
        return 0;
    WCHAR adds[DB_NAME_OUT_UNITS];
    db_make_adds_table_name(reg->id, nullptr, adds);
    rc = DB_table_add_column(conn, adds, &added, reg);
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0,
                         "DB_registered_table_add_column: Adding column %s to adds table, %s, "
                         "failed, rc = %d.\n",
                         TOASTR(conn, def->column_name, 5), TOASTR(conn, adds, 6), rc);
        // The drop undoes the change to the base table so that the two tables keep the same
        // columns. It may overwrite the connection's error, so the error of the failed add is
        // saved first and put back, and the caller sees why the add failed, not how the drop went.
        ZE_ERRORW saved = conn->xerr;
        int drc = DB_table_drop_column(conn, table, def->column_name);
        if (drc != 0)
            ZES_print_zelerr(conn->error_log, 0,
                             "DB_registered_table_add_column: Dropping column %s from %s failed, "
                             "rc = %d.\n",
                             TOASTR(conn, def->column_name, 5), TOASTR(conn, table, 6), drc);
        conn->xerr = saved;
        return rc;
    }
    // The adds table got the nullable form as well, so it needs the same fill and NOT NULL step as
    // the base table.
    if (uuid_fill)
        return fillUuidColumn(conn, adds, def);
    return 0;
}

int DB_registered_table_drop_column(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                    const WCHAR* column) {
    if (conn == nullptr || reg == nullptr || column == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR table[DB_NAME_OUT_UNITS];
    tableName(conn, reg, table);
    int rc = DB_table_drop_column(conn, table, column);
    // The adds table is touched only after the base table has lost the column, so a refused drop
    // leaves both tables alike.
    if (rc != 0 || !(reg->flags & DB_REG_MULTIVERSION))
        return rc;
    WCHAR adds[DB_NAME_OUT_UNITS];
    db_make_adds_table_name(reg->id, nullptr, adds);
    return DB_table_drop_column(conn, adds, column);
}
