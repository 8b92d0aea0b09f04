// Raster column definitions written through the engine's procedures or
// plain SQL (dbrascol_io.h).
#include <cstring>
#include <ctime>

#include "dbcli.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbgse_sp.h"
#include "dblayer_io.h"
#include "dbname.h"
#include "dbrascol_io.h"
#include "shapegeom.h"
#include "zel_errors.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

// Returned when an insert breaks a unique or integrity constraint, so that a caller can tell a
// duplicate definition from any other database error.
constexpr int kDefDuplicate = -194;

// The values of an insert, in the procedure's (and the INSERT's) order.
struct InsertValues {
    // The statement is given the addresses of these members, not their values, so the struct must
    // stay in place until the execute has returned. That is why the entry functions own it and
    // pass it down.
    int32_t id, cdate, base_id, mask, srid;
    uint32_t minimum_id;
    SQLLEN description_ind, keyword_ind, srid_ind;
    SQLLEN name_ind[4];
};

// The srid for the record: found or made for its coordinate reference,
// NULL without one.
int sridOf(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol, InsertValues* v) {
    // Both outcomes are set here: without a coordinate reference srid stays 0 and the indicator
    // makes the column NULL. The same 0 is what the entry functions later hand to the spatial
    // catalogue insert.
    v->srid = 0;
    v->srid_ind = SQL_NULL_DATA;
    if (rascol->coordref == nullptr)
        return 0;
    LONG srid = 0;
    const int rc = db_find_srid(conn, rascol->coordref, &srid);
    if (rc != 0)
        return rc;
    v->srid = srid;
    // For an integer any indicator other than SQL_NULL_DATA means that the value counts, so 0 is
    // enough to undo the NULL set above.
    v->srid_ind = 0;
    return 0;
}

// Binds one text parameter of up to 160 units. With null_when_empty a null or empty text becomes
// SQL NULL; without it the same text goes out as a zero-length string. The indicator is bound by
// address too, so it must live until the execute.
int bindText(DB_CLI_DEF* def, const WCHAR* text, SQLLEN* ind, bool null_when_empty) {
    *ind = null_when_empty && (text == nullptr || text[0] == 0) ? SQL_NULL_DATA : SQL_NTS;
    return db_cli_bind_by_pos(def, SQL_C_WCHAR, SQL_VARCHAR, 160,
                              const_cast<WCHAR*>(text != nullptr ? text : u""), 0, ind);
}

// The twelve insert values bound in order.
int bindInsert(DB_CLI_DEF* def, const ZE_RASCOLINFO* r, InsertValues* v) {
    // The bind helper takes no marker number, so the order of these calls alone ties a value to
    // its question mark. It has to match both the column list of the INSERT and the procedure's
    // parameters. The first failure skips the remaining binds.
    int rc = db_cli_bind_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, &v->id, 0, nullptr);
    if (rc == 0)
        rc = bindText(def, r->description, &v->description_ind, true);
    const WCHAR* names[] = {r->database, r->owner, r->table, r->column};
    for (int i = 0; rc == 0 && i < 4; ++i)
        rc = bindText(def, names[i], &v->name_ind[i], false);
    if (rc == 0)
        rc = db_cli_bind_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, &v->cdate, 0, nullptr);
    if (rc == 0)
        rc = bindText(def, r->config_keyword, &v->keyword_ind, true);
    // The unsigned value is bound as a signed integer with its 32 bits unchanged: 3000000000
    // reaches the server as -1294967296.
    if (rc == 0)
        rc = db_cli_bind_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, &v->minimum_id, 0, nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, &v->base_id, 0, nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, &v->mask, 0, nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, &v->srid, 0, &v->srid_ind);
    return rc;
}

// Runs the prepared text with the record's insert values: 0, -194, -51.
int runInsert(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol, const WCHAR* sql,
              InsertValues* v) {
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql);
    if (rc == 0)
        rc = bindInsert(&def, rascol, v);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    // A statement that reports no rows counts as success; only other non-zero results are errors.
    if (rc != 0 && rc != DB_CLI_NO_ROWS) {
        // SQLSTATE 23505 is a unique violation and 23000 the general integrity class. The state is
        // read from the statement, so this test and the recording of the error must come before
        // db_cli_free.
        rc = db_cli_current_error(&def, "23000") || db_cli_current_error(&def, "23505")
                 ? kDefDuplicate
                 : ZE_DBMS_ERROR;
        db_cli_set_xerr(conn, &def);
    } else {
        rc = 0;
    }
    db_cli_free(&def);
    return rc;
}

// Fills the plain numbers only. The srid and its indicator come from sridOf, and the text
// indicators from bindText, so sridOf has to run before the insert. The creation date is the
// current time, whatever date the record holds.
void insertValues(const ZE_RASCOLINFO* rascol, InsertValues* v) {
    v->id = rascol->id;
    v->cdate = static_cast<int32_t>(std::time(nullptr));
    v->minimum_id = static_cast<uint32_t>(rascol->minimum_id);
    v->base_id = rascol->base_id;
    v->mask = rascol->mask;
}

// "call <procedure> (?,...)" with 32-bit integers and texts bound by the
// caller's function; 0 or -51 with the error recorded.
template <class Bind>
int callProcedure(_DB_ConnectionRecord* conn, const char* procedure, int markers, Bind bind) {
    WCHAR name[DB_NAME_OUT_UNITS], sql[DB_NAME_OUT_UNITS + 64];
    db_make_proc_name(conn, procedure, nullptr, name);
    char marks[64] = {0};
    // n markers need 2n-1 characters: 5 give "?,?,?,?,?", which is 9. The array of 64 therefore
    // takes at most 32 markers with the terminator.
    for (int i = 0; i < markers; ++i)
        std::strcat(marks, i == 0 ? "?" : ",?");
    ZES_wsprintf(sql, "call %U (%s)", name, marks);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql);
    if (rc == 0)
        rc = bind(&def);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc != 0 && rc != DB_CLI_NO_ROWS) {
        db_cli_set_xerr(conn, &def);
        rc = ZE_DBMS_ERROR;
    } else {
        rc = 0;
    }
    db_cli_free(&def);
    return rc;
}

} // namespace

// Registers the definition through the stored procedure and then in the spatial catalogue. The
// srid is resolved first because it is one of the inserted values, and a failure there leaves the
// definition table untouched. Unlike DB_rastercolumn_def_insert, it makes no commit call of its
// own.
int DB_sp_rastercolumn_def_insert(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol) {
    DB_instance_clear_xerr(conn);
    InsertValues v{};
    insertValues(rascol, &v);
    int rc = sridOf(conn, rascol, &v);
    if (rc != 0)
        return rc;
    WCHAR name[DB_NAME_OUT_UNITS], sql[DB_NAME_OUT_UNITS + 64];
    db_make_proc_name(conn, "zel_insert_raster", nullptr, name);
    ZES_wsprintf(sql, "call %U (?,?,?,?,?,?,?,?,?,?,?,?)", name);
    rc = runInsert(conn, rascol, sql, &v);
    if (rc != 0)
        return rc;
    // An entry cached under this id would describe an earlier definition, so it goes as soon as
    // the row is in.
    db_rastercolumn_cache_delete(conn, nullptr, rascol->id);
    // A column that is registered already reports -19 there: the
    // definition stands either way.
    db_sp_gselayers_def_raster_insert(conn, rascol, v.srid);
    return 0;
}

// The same steps with a plain INSERT, whose column list must stay in the order bindInsert uses.
// Here a failing catalogue insert is returned to the caller, and the commit is reached only when
// both inserts succeeded.
int DB_rastercolumn_def_insert(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol) {
    DB_instance_clear_xerr(conn);
    InsertValues v{};
    insertValues(rascol, &v);
    int rc = sridOf(conn, rascol, &v);
    if (rc != 0)
        return rc;
    WCHAR table[DB_NAME_OUT_UNITS], sql[1024];
    db_make_rascol_table_name(conn, table);
    ZES_wsprintf(sql,
                 "INSERT INTO %U   (rastercolumn_id, description, database_name, owner,   "
                 "table_name, raster_column, cdate, config_keyword,   minimum_id, "
                 "base_rastercolumn_id, rastercolumn_mask, srid) VALUES   (?, ?, ?, ?,   ?, ?, ?, "
                 "?,   ?, ?, ?, ?)",
                 table);
    rc = runInsert(conn, rascol, sql, &v);
    if (rc != 0)
        return rc;
    db_rastercolumn_cache_delete(conn, nullptr, rascol->id);
    rc = db_sp_gselayers_def_raster_insert(conn, rascol, v.srid);
    if (rc != 0)
        return rc;
    return db_commit_ddlsql(conn) == 0 ? 0 : ZE_DBMS_ERROR;
}

// Updates description, keyword, minimum id and mask first, and then the spatial reference if the
// record carries one. A null coordref means that the column's srid is left as it is, not that it
// is cleared.
int DB_sp_rastercolumn_def_update(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol) {
    DB_instance_clear_xerr(conn);
    int32_t id = rascol->id, mask = rascol->mask;
    uint32_t minimum_id = static_cast<uint32_t>(rascol->minimum_id);
    SQLLEN description_ind = 0, keyword_ind = 0;
    int rc = callProcedure(conn, "zel_update_raster", 5, [&](DB_CLI_DEF* def) {
        int r = db_cli_bind_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, &id, 0, nullptr);
        if (r == 0)
            r = bindText(def, rascol->description, &description_ind, true);
        if (r == 0)
            r = bindText(def, rascol->config_keyword, &keyword_ind, true);
        if (r == 0)
            r = db_cli_bind_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, &minimum_id, 0, nullptr);
        if (r == 0)
            r = db_cli_bind_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, &mask, 0, nullptr);
        return r;
    });
    // Dropped even when the procedure failed, so the next read takes the definition from the
    // database.
    db_rastercolumn_cache_delete(conn, nullptr, rascol->id);
    if (rc != 0 || rascol->coordref == nullptr)
        return rc;
    // Who else uses the raster column's spatial reference.
    WCHAR rascols[DB_NAME_OUT_UNITS], layers[DB_NAME_OUT_UNITS], sql[1024];
    db_make_rascol_table_name(conn, rascols);
    db_make_layer_table_name(conn, layers);
    // Counts the raster columns and layers that share this column's srid, itself included. Alone
    // it gives 1 + 0 = 1; with one layer on the same srid 1 + 1 = 2. A NULL srid matches no row,
    // so the result is 0, and the aggregate still returns one row to fetch.
    ZES_wsprintf(sql,
                 "SELECT COUNT (DISTINCT a.rastercolumn_id) + COUNT (DISTINCT b.layer_id) FROM %U "
                 "a LEFT OUTER JOIN      %U b ON (a.srid = b.srid OR a.srid = b.secondary_srid) "
                 "WHERE a.srid = (SELECT srid FROM %U WHERE rastercolumn_id = ?)",
                 rascols, layers, rascols);
    int32_t users = 0;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    rc = db_cli_prepare_stmt(&def, sql);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &id, 0, nullptr);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &users, 0, nullptr);
    if (rc == 0)
        rc = db_cli_execute_fetch(&def);
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return ZE_DBMS_ERROR;
    }
    db_cli_free(&def);
    // Exactly 1 means that this column is the sole user, so its reference can be altered in place
    // without changing another column or layer.
    if (users == 1) {
        // The reference of the raster column's own srid takes the record's
        // definition.
        int32_t srid = 0;
        WCHAR text[DB_NAME_OUT_UNITS + 64];
        ZES_wsprintf(text, "SELECT srid FROM %U WHERE rastercolumn_id = ?", rascols);
        db_cli_init(conn, &def);
        rc = db_cli_prepare_stmt(&def, text);
        if (rc == 0)
            rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &id, 0, nullptr);
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &srid, 0, nullptr);
        if (rc == 0)
            rc = db_cli_execute_fetch(&def);
        if (rc != 0) {
            db_cli_set_xerr(conn, &def);
            db_cli_free(&def);
            return ZE_DBMS_ERROR;
        }
        db_cli_free(&def);
        SG_COORDREF ref = nullptr;
        if (SgCoordRefCreate(&ref) != 0)
            return ZE_OUT_OF_SVMEM;
        // The record is const and its reference may carry a different srid, so a copy is altered.
        // The srid is set after the duplication, which would otherwise overwrite it.
        SgCoordRefDuplicate(rascol->coordref, ref);
        SgCoordRefSetSrId(ref, srid);
        rc = db_sp_gsecoordsys_def_alter(conn, ref);
        SgCoordRefFree(ref);
        return rc;
    }
    // Shared with others, or none yet (the raster column had no spatial
    // reference): the record's reference gets a srid of its own.
    LONG srid = 0;
    rc = db_find_srid(conn, rascol->coordref, &srid);
    if (rc != 0)
        return rc;
    int32_t new_srid = srid;
    return callProcedure(conn, "zel_upd_ras_srid", 2, [&](DB_CLI_DEF* d) {
        int r = db_cli_bind_by_pos(d, SQL_C_SLONG, SQL_INTEGER, 0, &id, 0, nullptr);
        if (r == 0)
            r = db_cli_bind_by_pos(d, SQL_C_SLONG, SQL_INTEGER, 0, &new_srid, 0, nullptr);
        return r;
    });
}

// The definition is read before it is deleted, because the catalogue entry is removed by owner,
// table and column, which are gone with the row. The read includes the access check, so a column
// the user may not select from is not deleted.
int DB_sp_rastercolumn_def_delete(_DB_ConnectionRecord* conn, LONG rastercolumn_id) {
    DB_instance_clear_xerr(conn);
    db_rastercolumn_cache_delete(conn, nullptr, rastercolumn_id);
    ZE_RASCOLINFO rec;
    std::memset(&rec, 0, sizeof rec);
    int rc = DB_rastercolumn_get_info_by_id(conn, nullptr, rastercolumn_id, &rec);
    if (rc != 0)
        return rc;
    // The read above has just put the definition back into the cache.
    db_rastercolumn_cache_delete(conn, nullptr, rastercolumn_id);
    int32_t id = rastercolumn_id;
    rc = callProcedure(conn, "zel_delete_raster", 1, [&](DB_CLI_DEF* def) {
        return db_cli_bind_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, &id, 0, nullptr);
    });
    if (rc != 0)
        return rc;
    rc = db_sp_gselayers_def_raster_delete(conn, rec.owner, rec.table, rec.column);
    // A result of -20 from the catalogue does not stop the delete; any other error returns before
    // the commit.
    if (rc != 0 && rc != -20)
        return rc;
    return db_commit_ddlsql(conn) == 0 ? 0 : ZE_DBMS_ERROR;
}

// Only the table name is sent; the id selects the column. The cached entry holds the old table
// name and would still be found under it, so it is dropped first.
int DB_sp_rastercolumn_def_rename(_DB_ConnectionRecord* conn, LONG rastercolumn_id,
                                  const WCHAR* table) {
    DB_instance_clear_xerr(conn);
    db_rastercolumn_cache_delete(conn, nullptr, rastercolumn_id);
    int32_t id = rastercolumn_id;
    SQLLEN ind = 0;
    return callProcedure(conn, "zel_rename_raster", 2, [&](DB_CLI_DEF* def) {
        int r = db_cli_bind_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, &id, 0, nullptr);
        if (r == 0)
            r = bindText(def, table, &ind, false);
        return r;
    });
}

int DB_rastercolumn_def_delete(_DB_ConnectionRecord*, LONG) {
    return -1;
}

int DB_rastercolumn_def_update(_DB_ConnectionRecord*, const ZE_RASCOLINFO*) {
    return -1;
}

int DB_rastercolumn_set_load_mode(_DB_ConnectionRecord*, const ZE_RASCOLINFO*, LONG) {
    return 0;
}

int DB_view_rastercolumn_get_ids(_DB_ConnectionRecord*, LONG, LONG*, LONG**) {
    return 0;
}
