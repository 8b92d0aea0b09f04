// The spatial extender's procedures (dbgse_sp.h).
#include "dbgse_sp.h"

#include <cstring>

#include "dbcli.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbname.h"
#include "shapegeom.h"
#include "zel_errors.h"
#include "zelerrlog.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

// Calls the DB2 spatial extender's stored procedures that register and unregister spatial columns
// and that create, alter and drop reference systems and coordinate systems. GseCall carries one
// call: prepare, the input binds in marker order, message() for the two output markers, then
// execute(). Its rc keeps the first CLI error and turns later steps into no-ops, so callers test
// it once after executing and then ask failed() whether the procedure itself refused. The
// catalogue reads supply what the procedures take as names, such as the reference system behind a
// numeric id.
const char kGseProcSchema[] = "db2gse";

// One procedure call on the current connection with the message pair.
struct GseCall {
    // Borrowed, not owned: the connection has to outlive this object, whose destructor still frees
    // a statement on it.
    _DB_ConnectionRecord* conn;
    DB_CLI_DEF def;
    // message() binds code, text and their indicators by address and the call fills them in, so
    // they are meaningful only after execute() with rc 0.
    int32_t code = 0;
    SQLLEN code_ind = 0;
    WCHAR text[DB_GSE_MSG_UNITS] = {0};
    SQLLEN text_ind = 0;
    int rc = 0; // the first failing step's answer

    // The statement is initialised here and freed in the destructor, so each return path of a
    // caller releases it.
    explicit GseCall(_DB_ConnectionRecord* c) : conn(c) { db_cli_init(conn, &def); }
    ~GseCall() { db_cli_free(&def); }
    // A copy would free the same statement a second time and leave the bound addresses pointing
    // into the other object.
    GseCall(const GseCall&) = delete;
    GseCall& operator=(const GseCall&) = delete;

    // Like the steps below, this does nothing once rc is set, so the first failure is the one
    // reported.
    void prepare(const WCHAR* sql) {
        if (rc == 0)
            rc = db_cli_prepare_stmt(&def, sql);
    }
    // A UTF-16 text; null (or ind given as SQL_NULL_DATA) sends NULL.
    void text16(const WCHAR* value, SQLLEN* ind) {
        if (rc != 0)
            return;
        // Static because the bound address is still read at execution, after this function has
        // returned.
        static const WCHAR kEmpty[1] = {0};
        const WCHAR* v = value != nullptr ? value : kEmpty;
        // A null value overrides the caller's indicator. Otherwise the caller decides: SQL_NTS
        // sends the text up to its terminator, SQL_NULL_DATA sends NULL whatever the text is.
        if (value == nullptr)
            *ind = SQL_NULL_DATA;
        // Counts the terminator as well, so "ROADS" is bound with 6 units.
        const SQLULEN units = ZES_wstrlen(v) + 1;
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, units, const_cast<WCHAR*>(v),
                                static_cast<SQLLEN>(units), ind);
    }
    // The narrow form for definition texts. Unlike text16 it takes no null pointer; a NULL is sent
    // through the indicator.
    void text8(const char* value, SQLLEN* ind) {
        if (rc != 0)
            return;
        const SQLULEN bytes = std::strlen(value) + 1;
        rc = db_cli_bind_by_pos(&def, SQL_C_CHAR, SQL_VARCHAR, bytes, const_cast<char*>(value),
                                static_cast<SQLLEN>(bytes), ind);
    }
    void integer(int32_t* value, SQLLEN* ind) {
        if (rc == 0)
            rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, value, 0, ind);
    }
    // Bound without an indicator, so these values cannot be sent as NULL.
    void real(double* value) {
        if (rc == 0)
            rc = db_cli_bind_by_pos(&def, SQL_C_DOUBLE, SQL_DOUBLE, 0, value, 0, nullptr);
    }
    // Must follow the last input bind, because the code and the text are the final two markers of
    // each call statement here. One unit of the text buffer is kept for the terminator.
    void message() {
        if (rc == 0)
            rc = db_cli_bind_output_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &code, 0, &code_ind);
        if (rc == 0)
            rc = db_cli_bind_output_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, DB_GSE_MSG_UNITS - 1,
                                           text, DB_GSE_MSG_UNITS, &text_ind);
    }
    void execute() {
        if (rc == 0)
            rc = db_cli_execute_stmt(&def, 1);
    }
    // A NULL code means the procedure reported nothing and counts as success. Test rc first: if
    // the call never ran, code is still 0 and this returns false.
    bool failed() const { return code_ind != SQL_NULL_DATA && code != 0; }

    // A CLI failure: logged and recorded; -51.
    int cliFailure() {
        db_dberr_of(conn, &def);
        return ZE_DBMS_ERROR;
    }
    // The procedure's message as the DBMS error, logged with line first.
    void procedureFailure(const char* line) {
        ZES_print_zelerr(conn->error_log, 0, line);
        // The CLI call itself succeeded, so the error record is filled by hand: the procedure's
        // code becomes the native error and its text the message. The record starts zeroed and
        // each copy stops one unit early, which keeps both strings terminated; a NULL text leaves
        // the message empty.
        DB_CliErrorRecord e{};
        e.status = ZE_DBMS_ERROR;
        ZES_wstrncpy(e.sqlstate, def.sqlstate, DB_CLI_STATE_UNITS - 1);
        if (text_ind != SQL_NULL_DATA)
            ZES_wstrncpy(e.message, text, DB_CLI_ERR_MSG_UNITS - 1);
        e.native_error = code;
        dberr(conn, e);
    }
};

// A single-row read on the current connection; the columns defined by the
// caller. 0, 100 (no row), -51 after the log line (with the CLI code).
int readRow(_DB_ConnectionRecord* conn, DB_CLI_DEF* def, const char* log_line) {
    int rc = db_cli_execute_fetch(def);
    // A missing row is an ordinary answer with its own code; nothing is logged or recorded for it.
    if (rc == DB_CLI_END_OF_ROWS)
        return DB_GSE_NOT_FOUND;
    if (rc != 0) {
        db_dberr_of(conn, def);
        // log_line is a format that takes the CLI code as its one %d. A null leaves the log alone
        // while the connection still records the error.
        if (log_line != nullptr)
            ZES_print_zelerr(conn->error_log, 0, log_line, rc);
        return ZE_DBMS_ERROR;
    }
    return 0;
}

// Defines the name column of a prepared statement (rc its preparation's
// code), reads the one row and frees the statement; the name is empty
// after a failure or a null.
int readName(_DB_ConnectionRecord* conn, DB_CLI_DEF* def, int rc, WCHAR* name,
             const char* log_line) {
    SQLLEN ind = 0;
    // The name buffer must hold DB_GSE_NAME_UNITS units, since that size is given to the fetch.
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_WCHAR, name, DB_GSE_NAME_UNITS, &ind);
    if (rc == 0) {
        rc = readRow(conn, def, log_line);
    } else {
        // The preparation, a parameter bind or the column definition failed, so there is no row to
        // read. The error is reported like an execution failure.
        db_dberr_of(conn, def);
        ZES_print_zelerr(conn->error_log, 0, log_line, rc);
        rc = ZE_DBMS_ERROR;
    }
    // A row whose name is NULL returns 0 with an empty name, so rc alone does not prove that a
    // name was found.
    if (rc != 0 || ind == SQL_NULL_DATA)
        name[0] = 0;
    // Frees the caller's statement on each path; a caller must not free it again.
    db_cli_free(def);
    return rc;
}

// The reference's definition text: false when it has none.
bool definitionOf(SG_COORDREF ref, char* out) {
    // The buffer needs SG_DESCRIPTION_MAX + 1 characters. It is emptied first, so it holds a
    // terminated string even for a null reference.
    out[0] = 0;
    return ref != nullptr && SgCoordRefGetDescription(ref, out) == 0 && out[0] != 0;
}

// undo: a refusal rolls the caller's transaction back (a layer's column);
// a raster column's definition stands whatever the extender says.
int registerColumn(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table,
                   const WCHAR* column, LONG srid, const char* failure_line, bool undo) {
    // The procedure takes the name of the reference system, not its id. An id without a row
    // returns the not-found code from here, before anything is called.
    WCHAR srs[DB_GSE_NAME_UNITS] = {0};
    int rc = S_db_odbc_get_srsname(conn, srid, srs);
    if (rc != 0)
        return rc;
    WCHAR sql[96];
    ZES_wsprintf(sql, "call %s.ST_register_spatial_column (?,?,?,?,?,?)", kGseProcSchema);
    GseCall call(conn);
    // One indicator per text, kept in this scope because the binds hold their addresses until
    // execution.
    SQLLEN ind[4] = {SQL_NTS, SQL_NTS, SQL_NTS, SQL_NTS};
    call.prepare(sql);
    call.text16(owner, &ind[0]);
    call.text16(table, &ind[1]);
    call.text16(column, &ind[2]);
    call.text16(srs, &ind[3]);
    call.message();
    call.execute();
    if (call.rc != 0) {
        // SQLSTATE 23512 means that existing rows do not satisfy a check constraint being added.
        // That is a problem of the column's data and gets the column code; other CLI failures get
        // the general DBMS code.
        const bool check = db_cli_current_error(&call.def, "23512") != 0;
        call.cliFailure();
        return check ? static_cast<int>(DB_GSE_ERR_COLUMN) : ZE_DBMS_ERROR;
    }
    // Success is not committed here, so the registration stays part of the caller's transaction.
    if (!call.failed())
        return 0;
    call.procedureFailure(failure_line);
    // A warning and an already registered column are both logged above but count as success, so
    // repeating a registration does no harm.
    if (call.code == DB_GSE_MSG_WARNING || call.code == DB_GSE_MSG_REGISTERED)
        return 0;
    // The rollback covers the whole open transaction, including work the caller did before this
    // call.
    if (undo)
        db_rollback_ddlsql(conn);
    // After the optional rollback, two refusals get codes of their own: the column does not exist,
    // or it is registered with another reference system.
    if (call.code == DB_GSE_MSG_NO_COLUMN)
        return DB_GSE_ERR_COLUMN;
    if (call.code == DB_GSE_MSG_OTHER_SRS)
        return ZE_LAYER_ALREADY_EXISTS;
    return ZE_DBMS_ERROR;
}

// The name and description of the system of srid: 0, -255 (null name),
// -51 (also for no row).
int srsNameAndDescription(_DB_ConnectionRecord* conn, LONG srid, WCHAR* name, WCHAR* description,
                          SQLLEN* description_ind) {
    WCHAR table[DB_NAME_OUT_UNITS], sql[DB_NAME_OUT_UNITS + 96];
    db_make_srid_table_name(conn, table);
    SQLLEN name_ind = 0;
    {
        ZES_wsprintf(sql, "SELECT srs_name FROM %U WHERE srs_id = %d", table,
                     static_cast<int>(srid));
        DB_CLI_DEF def;
        db_cli_init(conn, &def);
        int rc = db_cli_prepare_stmt(&def, sql);
        // The callers' name buffers hold 129 units, the size given here and for the description
        // below.
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, name, 129, &name_ind);
        if (rc == 0)
            rc = readRow(conn, &def, nullptr);
        db_cli_free(&def);
        // An id without a row ends here too, so callers cannot tell it from a failed read; only a
        // row with a NULL name is reported as a missing reference.
        if (rc != 0)
            return ZE_DBMS_ERROR;
        if (name_ind == SQL_NULL_DATA)
            return DB_GSE_ERR_NO_SREF;
    }
    // Dropping a system needs only its name and passes null to skip the second read.
    if (description == nullptr)
        return 0;
    ZES_wsprintf(sql, "SELECT description FROM %U WHERE srs_id = %d", table,
                 static_cast<int>(srid));
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql);
    // A NULL description is reported through description_ind, which lets the caller send NULL back
    // and not an empty text.
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, description, 129, description_ind);
    if (rc == 0)
        rc = readRow(conn, &def, nullptr);
    db_cli_free(&def);
    return rc == 0 ? 0 : static_cast<int>(ZE_DBMS_ERROR);
}

// The coordinate system of the reference's definition, made when missing.
int coordsysOf(_DB_ConnectionRecord* conn, SG_COORDREF ref, WCHAR* name) {
    const int rc = S_db_odbc_get_coordsys(conn, nullptr, ref, name);
    return rc == 0 ? 0 : S_db_odbc_insert_coordsys(conn, ref, name);
}

// ST_create_srs or ST_alter_srs with the reference's values; committed
// right after the call. 0 or -51.
int writeSrs(_DB_ConnectionRecord* conn, const char* procedure, const char* failure_line,
             const WCHAR* srs_name, int32_t srid, SG_COORDREF ref, const WCHAR* coordsys,
             const WCHAR* description) {
    // Offsets and units start at 0 and are filled from the reference. x and y share one unit, xyu.
    double fx = 0, fy = 0, xyu = 0, fz = 0, zu = 0, fm = 0, mu = 0;
    SgCoordRefGetXY(ref, &fx, &fy, &xyu);
    SgCoordRefGetZ(ref, &fz, &zu);
    SgCoordRefGetM(ref, &fm, &mu);
    // The procedure takes separate scales for x and y, so the shared unit is bound twice, the
    // second time from this copy.
    double xyu2 = xyu;
    WCHAR sql[96];
    ZES_wsprintf(sql, "call %s.%s(?,?,?,?,?,?,?,?,?,?,?,?,?,?)", kGseProcSchema, procedure);
    GseCall call(conn);
    SQLLEN name_ind = SQL_NTS, id_ind = 0, cs_ind = SQL_NTS, desc_ind = SQL_NTS;
    // The bind order is the procedure's parameter order: name, id, then offset and scale for x, y,
    // z and m, then coordinate system and description. With the two message outputs that makes the
    // 14 markers of the statement.
    call.prepare(sql);
    call.text16(srs_name, &name_ind);
    call.integer(&srid, &id_ind);
    call.real(&fx);
    call.real(&xyu);
    call.real(&fy);
    call.real(&xyu2);
    call.real(&fz);
    call.real(&zu);
    call.real(&fm);
    call.real(&mu);
    call.text16(coordsys, &cs_ind);
    call.text16(description, &desc_ind);
    call.message();
    call.execute();
    db_commit_ddlsql(conn);
    if (call.rc != 0)
        return call.cliFailure();
    if (call.failed()) {
        call.procedureFailure(failure_line);
        // The refusal has been logged and recorded already; a mere warning still counts as
        // written.
        if (call.code != DB_GSE_MSG_WARNING)
            return ZE_DBMS_ERROR;
    }
    return 0;
}

} // namespace

// ---- Catalogue reads ------------------------------------------------------------------

int S_db_odbc_get_srsname(_DB_ConnectionRecord* conn, LONG srid, WCHAR* name) {
    if (conn == nullptr || name == nullptr)
        return ZE_INVALID_POINTER;
    // Cleared first, so the caller finds an empty name whenever no system is found.
    name[0] = 0;
    WCHAR table[DB_NAME_OUT_UNITS], sql[DB_NAME_OUT_UNITS + 64];
    db_make_srid_table_name(conn, table);
    ZES_wsprintf(sql, "SELECT SRS_NAME FROM %U WHERE SRS_ID = %d", table, static_cast<int>(srid));
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    // The result goes to readName unchecked, because that function reports a failed preparation
    // and frees the statement as well.
    const int rc = db_cli_prepare_stmt(&def, sql);
    return readName(conn, &def, rc, name, "S_db_odbc_get_srsname() Execute error (%d).\n");
}

int S_db_odbc_get_coordsys(_DB_ConnectionRecord* conn, _DB_StreamRecord*, SG_COORDREF ref,
                           WCHAR* name) {
    if (conn == nullptr || name == nullptr)
        return ZE_INVALID_POINTER;
    name[0] = 0;
    // A reference without a definition finds the system that one made for
    // such a reference: "UNKNOWN".
    char definition[SG_DESCRIPTION_MAX + 1];
    if (!definitionOf(ref, definition))
        std::strcpy(definition, "UNKNOWN");
    WCHAR table[DB_NAME_OUT_UNITS], sql[DB_NAME_OUT_UNITS + 64];
    db_make_crid_table_name(conn, table);
    // The definition is bound as a marker, so quotes inside the text need no escaping.
    ZES_wsprintf(sql, "SELECT coordsys_name FROM %U WHERE definition = ?", table);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    SQLLEN def_ind = SQL_NTS;
    // The size includes the terminator, while the SQL_NTS indicator makes DB2 take the text up to
    // it.
    const SQLULEN bytes = std::strlen(definition) + 1;
    int rc = db_cli_prepare_stmt(&def, sql);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_CHAR, SQL_VARCHAR, bytes, definition,
                                static_cast<SQLLEN>(bytes), &def_ind);
    return readName(conn, &def, rc, name, "S_db_odbc_get_coordsys() Execute error (%d).\n");
}

int S_db_odbc_insert_coordsys(_DB_ConnectionRecord* conn, SG_COORDREF ref, WCHAR* name) {
    if (conn == nullptr || name == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR table[DB_NAME_OUT_UNITS], sql[DB_NAME_OUT_UNITS + 64];
    db_make_crid_table_name(conn, table);
    // New systems are named by number. The count of existing ones is only a starting point for the
    // search below, not a guarantee that the next number is free.
    ZES_wsprintf(sql, "select count(*) from %U", table);
    int32_t count = 0;
    {
        DB_CLI_DEF def;
        db_cli_init(conn, &def);
        SQLLEN ind = 0;
        int rc = db_cli_prepare_stmt(&def, sql);
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &count, 0, &ind);
        if (rc == 0)
            rc = db_cli_execute_fetch(&def);
        if (rc != 0 && rc != DB_CLI_END_OF_ROWS) {
            db_dberr_of(conn, &def);
            db_cli_free(&def);
            return ZE_DBMS_ERROR;
        }
        // An empty answer counts as no systems, so the first name tried is "1".
        if (rc != 0 || ind == SQL_NULL_DATA)
            count = 0;
        db_cli_free(&def);
    }
    char definition[SG_DESCRIPTION_MAX + 1];
    if (!definitionOf(ref, definition))
        std::strcpy(definition, "UNKNOWN");
    ZES_wsprintf(sql, "call %s.ST_create_coordsys(?,?,?,?,?,?,?)", kGseProcSchema);
    GseCall call(conn);
    call.prepare(sql);
    WCHAR candidate[DB_GSE_NAME_UNITS] = {0};
    // Organization, its id and the description are sent as NULL through these indicators; the
    // empty texts bound for them only give the binds an address.
    SQLLEN name_ind = SQL_NTS, def_ind = SQL_NTS, org_ind = SQL_NULL_DATA,
           org_id_ind = SQL_NULL_DATA, desc_ind = SQL_NULL_DATA;
    int32_t org_id = 0;
    call.text16(candidate, &name_ind);
    call.text8(definition, &def_ind);
    call.text16(u"", &org_ind);
    call.integer(&org_id, &org_id_ind);
    call.text16(u"", &desc_ind);
    call.message();
    // Numbers are taken by other systems (or by other sessions meanwhile):
    // the next one is tried until the extender accepts the name.
    for (int32_t n = count + 1; call.rc == 0; ++n) {
        // With 7 systems present the first name tried is "8"; if that is taken, the next round
        // tries "9".
        ZES_wsprintf(candidate, "%d", static_cast<int>(n));
        name_ind = SQL_NTS;
        // Cleared in each round, because the code of a refused round would otherwise still be
        // there when failed() is asked about the next one.
        call.code = 0;
        call.code_ind = 0;
        call.execute();
        if (call.rc != 0)
            break;
        if (!call.failed()) {
            // Committed at once, so the new system remains even if a later step of the caller
            // fails.
            db_commit_ddlsql(conn);
            ZES_wstrcpy(name, candidate);
            return 0;
        }
        // The call returned normally and only the message tells of a refusal, so the SQLSTATE
        // behind it is taken from the SQLCA of this statement.
        sqlca ca{};
        SQLGetSQLCA(conn->henv, conn->hdbc, db_cli_get_hstmt(&call.def), &ca);
        // 23505 is a duplicate key and 23000 the general integrity violation. Either means the
        // name is taken, so the next number is tried and nothing is logged; any other state ends
        // the search.
        if (std::memcmp(ca.sqlstate, "23000", 5) == 0 || std::memcmp(ca.sqlstate, "23505", 5) == 0)
            continue;
        call.procedureFailure(
            "\nS_db_odbc_insert_coordsys: Error executing stored procedure ST_create_coordsys\n");
        if (call.code != DB_GSE_MSG_WARNING)
            db_rollback_ddlsql(conn);
        return ZE_DBMS_ERROR;
    }
    // Reached only with rc set: either a prepare or bind failed and the loop never ran, or an
    // execution failed and left it.
    call.cliFailure();
    db_commit_ddlsql(conn);
    return ZE_DBMS_ERROR;
}

// ---- Spatial columns ------------------------------------------------------------------

int db_sp_gselayers_def_insert(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                               LONG srid) {
    if (conn == nullptr || layer == nullptr)
        return ZE_INVALID_POINTER;
    return registerColumn(conn, layer->owner, layer->table, layer->spatial_column, srid,
                          "\ndb_sp_gselayers_def_insert: Error executing stored procedure "
                          "ST_register_spatial_column\n",
                          true);
}

int db_sp_gselayers_def_raster_insert(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                                      LONG srid) {
    if (conn == nullptr || rascol == nullptr)
        return ZE_INVALID_POINTER;
    return registerColumn(conn, rascol->owner, rascol->table, rascol->column, srid,
                          "\ndb_sp_gselayers_def_raster_insert: Error executing stored procedure "
                          "ST_register_spatial_column\n",
                          false);
}

int db_sp_gselayers_def_delete(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table,
                               const WCHAR* column) {
    if (conn == nullptr || owner == nullptr || table == nullptr || column == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR sql[96];
    ZES_wsprintf(sql, "call %s.ST_unregister_spatial_column (?,?,?,?,?)", kGseProcSchema);
    GseCall call(conn);
    SQLLEN ind[3] = {SQL_NTS, SQL_NTS, SQL_NTS};
    call.prepare(sql);
    call.text16(owner, &ind[0]);
    call.text16(table, &ind[1]);
    call.text16(column, &ind[2]);
    call.message();
    call.execute();
    if (call.rc != 0)
        return call.cliFailure();
    if (!call.failed()) {
        // A successful removal is committed here, unlike a registration, so the caller can no
        // longer roll it back.
        db_commit_ddlsql(conn);
        return 0;
    }
    // A column that is unknown or was never registered is an ordinary answer, returned without a
    // log line, a recorded error or a rollback.
    if (call.code == DB_GSE_MSG_NOT_REGISTERED || call.code == DB_GSE_MSG_UNKNOWN_COLUMN)
        return ZE_LAYER_NOT_FOUND;
    call.procedureFailure("\ndb_sp_gselayers_def_delete: Error executing stored procedure "
                          "ST_unregister_spatial_column\n");
    if (call.code == DB_GSE_MSG_WARNING)
        return 0;
    // A real refusal undoes the caller's open transaction along with this call.
    db_rollback_ddlsql(conn);
    return ZE_DBMS_ERROR;
}

int db_sp_gselayers_def_raster_delete(_DB_ConnectionRecord* conn, const WCHAR* owner,
                                      const WCHAR* table, const WCHAR* column) {
    return db_sp_gselayers_def_delete(conn, owner, table, column);
}

// ---- Spatial reference systems ------------------------------------------------------------

int db_sp_gsespatialref_def_insert(_DB_ConnectionRecord* conn, SG_COORDREF ref, LONG* srid) {
    if (conn == nullptr || ref == nullptr || srid == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR coordsys[DB_GSE_NAME_UNITS] = {0};
    // The reference system refers to its coordinate system by name, so that one must exist first.
    // If it had to be created it is already committed and stays even when the steps below fail.
    int rc = coordsysOf(conn, ref, coordsys);
    if (rc != 0)
        return rc;
    WCHAR table[DB_NAME_OUT_UNITS], sql[DB_NAME_OUT_UNITS + 64];
    db_make_srid_table_name(conn, table);
    // Ids at or above the limit are left out of the search, so systems numbered up there do not
    // push new ids upward.
    ZES_wsprintf(sql, "SELECT MAX(SRS_ID) FROM %U WHERE SRS_ID < %d", table,
                 static_cast<int>(DB_GSE_MAX_ENGINE_SRID));
    int32_t high = 0;
    {
        DB_CLI_DEF def;
        db_cli_init(conn, &def);
        SQLLEN ind = 0;
        rc = db_cli_prepare_stmt(&def, sql);
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &high, 0, &ind);
        if (rc == 0)
            rc = db_cli_execute_fetch(&def);
        if (rc != 0 && rc != DB_CLI_END_OF_ROWS) {
            db_dberr_of(conn, &def);
            db_cli_free(&def);
            db_commit_ddlsql(conn);
            return ZE_DBMS_ERROR;
        }
        // No system below the limit counts as 0 and gives the first id, 1. With 41 as the highest
        // id the new one is 42.
        if (rc != 0 || ind == SQL_NULL_DATA)
            high = 0;
        db_cli_free(&def);
    }
    *srid = high + 1;
    // The new system is named by its id in decimal, so id 42 is called "42"; 16 units are enough
    // for any 32-bit number. By now *srid is set and keeps its value even if the creation fails.
    WCHAR name[16];
    ZES_wsprintf(name, "%d", static_cast<int>(*srid));
    // The description is sent as an empty text, not as NULL.
    return writeSrs(conn, "ST_create_srs",
                    "\ndb_sp_gsespatialref_def_insert: Error executing stored procedure "
                    "ST_create_srs\n",
                    name, static_cast<int32_t>(*srid), ref, coordsys, u"");
}

int db_sp_gsespatialref_def_alter(_DB_ConnectionRecord* conn, const ZE_SPATIALREFINFO* sref) {
    if (conn == nullptr || sref == nullptr || sref->coordref == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR coordsys[DB_GSE_NAME_UNITS] = {0};
    // The reference may carry another definition than before, so its coordinate system is looked
    // up again and created if missing.
    int rc = coordsysOf(conn, sref->coordref, coordsys);
    if (rc != 0)
        return rc;
    WCHAR name[129] = {0}, description[129] = {0};
    SQLLEN description_ind = 0;
    // The procedure identifies the system by name and takes a description too. Both are read back
    // by id, so the alteration passes on the stored description.
    if ((rc = srsNameAndDescription(conn, sref->srid, name, description, &description_ind)) != 0)
        return rc;
    return writeSrs(conn, "ST_alter_srs",
                    "\ndb_sp_gsespatialref_def_alter: Error executing stored procedure "
                    "ST_alter_srs\n",
                    name, static_cast<int32_t>(sref->srid), sref->coordref, coordsys,
                    description_ind == SQL_NULL_DATA ? nullptr : description);
}

int db_sp_gsespatialref_def_delete(_DB_ConnectionRecord* conn, LONG srid) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR name[129] = {0};
    // Only the name is needed to drop a system; the null pointers skip the description.
    int rc = srsNameAndDescription(conn, srid, name, nullptr, nullptr);
    if (rc != 0)
        return rc;
    WCHAR sql[64];
    ZES_wsprintf(sql, "call %s.ST_drop_srs(?,?,?)", kGseProcSchema);
    GseCall call(conn);
    SQLLEN name_ind = SQL_NTS;
    call.prepare(sql);
    call.text16(name, &name_ind);
    call.message();
    call.execute();
    if (call.rc != 0)
        return call.cliFailure();
    // Success is left uncommitted for the caller to finish.
    if (!call.failed())
        return 0;
    call.procedureFailure(
        "\ndb_sp_gsespatialref_def_delete: Error executing stored procedure ST_drop_srs\n");
    if (call.code == DB_GSE_MSG_WARNING)
        return 0;
    db_rollback_ddlsql(conn);
    // Two refusals get codes of their own after the rollback: the system does not exist, or
    // something still uses it.
    if (call.code == DB_GSE_MSG_NO_SRS)
        return DB_GSE_ERR_NO_SREF;
    if (call.code == DB_GSE_MSG_SRS_IN_USE)
        return DB_GSE_ERR_SREF_USED;
    return ZE_DBMS_ERROR;
}

// ---- Coordinate systems ----------------------------------------------------------------------

int db_sp_gsecoordsys_def_alter(_DB_ConnectionRecord* conn, SG_COORDREF ref) {
    if (conn == nullptr || ref == nullptr)
        return ZE_INVALID_POINTER;
    // The id inside the reference picks the system whose coordinate system is altered.
    int32_t srid = 0;
    SgCoordRefGetSrId(ref, &srid);
    WCHAR srs[DB_NAME_OUT_UNITS], cs[DB_NAME_OUT_UNITS], sql[2 * DB_NAME_OUT_UNITS + 200];
    db_make_srid_table_name(conn, srs);
    db_make_crid_table_name(conn, cs);
    // Joins the reference system to its coordinate system by name, to read the stored values that
    // the alteration has to pass on.
    ZES_wsprintf(sql,
                 "select cr.coordsys_name, cr.organization,cr.organization_coordsys_id, "
                 "cr.description, cr.definition from %U sr, %U cr where sr.srs_id = %d and "
                 "sr.coordsys_name = cr.coordsys_name",
                 srs, cs, static_cast<int>(srid));
    // The sizes here must match those given to the column definitions below; each buffer includes
    // room for the terminator.
    WCHAR name[64] = {0}, organization[64] = {0}, description[127] = {0};
    char stored[2049] = {0};
    int32_t org_id = 0;
    SQLLEN name_ind = 0, org_ind = 0, org_id_ind = 0, desc_ind = 0, stored_ind = 0;
    {
        DB_CLI_DEF def;
        db_cli_init(conn, &def);
        int rc = db_cli_prepare_stmt(&def, sql);
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, name, 64, &name_ind);
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, organization, 64, &org_ind);
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &org_id, 0, &org_id_ind);
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, description, 127, &desc_ind);
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_CHAR, stored, sizeof stored, &stored_ind);
        if (rc == 0)
            rc = readRow(conn, &def, nullptr);
        db_cli_free(&def);
        // No row, or a row without a name, means there is no coordinate system to alter.
        if (rc == DB_GSE_NOT_FOUND || (rc == 0 && name_ind == SQL_NULL_DATA))
            return DB_GSE_ERR_NO_SREF;
        if (rc != 0)
            return ZE_DBMS_ERROR;
    }
    char definition[SG_DESCRIPTION_MAX + 1];
    const bool has_definition = definitionOf(ref, definition);
    // An unchanged definition ends here, without a procedure call or a transaction. The comparison
    // is exact, so a difference in spacing or case counts as a change.
    if (has_definition && stored_ind != SQL_NULL_DATA && std::strcmp(definition, stored) == 0)
        return 0;
    // A reference without a definition text keeps the stored one.
    if (!has_definition)
        std::strcpy(definition, "UNKNOWN");
    ZES_wsprintf(sql, "call %s.ST_alter_coordsys(?,?,?,?,?,?,?)", kGseProcSchema);
    GseCall call(conn);
    // Without a definition of its own the reference sends NULL, and the text in the buffer is not
    // used.
    SQLLEN n_ind = SQL_NTS, d_ind = has_definition ? SQL_NTS : SQL_NULL_DATA;
    // Values that were NULL in the catalogue go back as NULL, so the alteration does not turn them
    // into empty texts or a 0 id.
    SQLLEN o_ind = org_ind == SQL_NULL_DATA ? SQL_NULL_DATA : SQL_NTS;
    SQLLEN s_ind = desc_ind == SQL_NULL_DATA ? SQL_NULL_DATA : SQL_NTS;
    SQLLEN i_ind = org_id_ind == SQL_NULL_DATA ? SQL_NULL_DATA : 0;
    call.prepare(sql);
    call.text16(name, &n_ind);
    call.text8(definition, &d_ind);
    call.text16(organization, &o_ind);
    call.integer(&org_id, &i_ind);
    call.text16(description, &s_ind);
    call.message();
    call.execute();
    if (call.rc != 0)
        return call.cliFailure();
    // Success is not committed here; the caller ends the transaction.
    if (!call.failed())
        return 0;
    call.procedureFailure("\ndb_sp_gsecoordsysref_def_delete: Error executing stored procedure "
                          "ST_alter_coordsys\n");
    if (call.code == DB_GSE_MSG_WARNING)
        return 0;
    // Any refusal other than a warning undoes the caller's open transaction before the DBMS code
    // is returned.
    db_rollback_ddlsql(conn);
    return ZE_DBMS_ERROR;
}
