// Spatial references (dbsref_io.h).

#include "dbsref_io.h"

#include <cstring>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dbname.h"
#include "dboci.h"
#include "dbs_state_block.h"
#include "dbsql_binds.h"
#include "shapegeom.h"
#include "zelerror.h"
#include "zelrecdefs.h"

// Finds, numbers and writes the rows of SPATIAL_REFERENCES. A coordinate reference is first
// flattened into DB_SrefValues by db_sref_values, and both the equality search and the writes bind
// those same values, so a row written here can be found again by its own reference. Searches and
// counts are plain queries, while insert, alter and delete go through PL/SQL blocks of the
// sref_util package. The writers take the table lock before their change, and the commit that ends
// the operation gives it up. Exceptions inside the public entry points become ZE_OUT_OF_SVMEM.
int db_sref_values(SG_COORDREF ref, DB_SrefValues* v) {
    if (!ref || !v)
        return ZE_INVALID_POINTER;
    int rc = SgCoordRefGetXY(ref, &v->falsex, &v->falsey, &v->xyunits);
    if (rc == 0)
        rc = SgCoordRefGetZ(ref, &v->falsez, &v->zunits);
    if (rc == 0)
        rc = SgCoordRefGetM(ref, &v->falsem, &v->munits);
    if (rc != 0)
        return ZE_INVALID_COORDREF;
    // The two arrays run in parallel: entry i of get fills the field that entry i of tols points
    // to, so they must stay in the same order.
    double* tols[3] = {&v->xycluster_tol, &v->zcluster_tol, &v->mcluster_tol};
    int (*get[3])(SG_COORDREF, double*) = {SgCoordRefGetXYClusterTol, SgCoordRefGetZClusterTol,
                                           SgCoordRefGetMClusterTol};
    // A tolerance that cannot be read, or is not positive, becomes 0 and does not fail the call.
    // Written as !(x > 0), the test also catches NaN, which x <= 0 would let through. A getter
    // that yields -1 leaves 0 in the field.
    for (int i = 0; i < 3; ++i)
        if (get[i](ref, tols[i]) != 0 || !(*tols[i] > 0))
            *tols[i] = 0;
    const int32_t* flags = db_coordref_object_flags(ref);
    v->object_flags = flags ? *flags : 0;
    std::string text;
    // The text kept with the reference wins; the generated description is asked for only when
    // there is none. An empty result from either ends as UNKNOWN, the word rowToRecord in
    // dbsref_read.cpp recognises as "no coordinate system".
    if (const char* t = db_coordref_text(ref)) {
        text = t;
    } else {
        char buf[SG_DESCRIPTION_MAX + 1] = {0};
        if (SgCoordRefGetDescription(ref, buf) == 0)
            text = buf;
    }
    if (text.empty())
        text = "UNKNOWN";
    v->srtext.assign(text.begin(), text.end());
    return 0;
}

namespace {
// Shared by the search and the writes, so both use the same placeholder names for the seven origin
// and unit values.
void bindOrigins(DbBinds& b, const DB_SrefValues& v) {
    b.f64(":falsex", v.falsex);
    b.f64(":falsey", v.falsey);
    b.f64(":xyunits", v.xyunits);
    b.f64(":falsez", v.falsez);
    b.f64(":zunits", v.zunits);
    b.f64(":falsem", v.falsem);
    b.f64(":munits", v.munits);
}
} // namespace

// Binds the twelve values that come from the coordinate reference itself. The statement must
// contain all twelve placeholders; db_get_srid binds one by one instead because its text has
// either :srtext or :auth_srid, and Oracle rejects a bind name the statement lacks.
void db_sref_bind_values(DbBinds& b, const DB_SrefValues& v) {
    bindOrigins(b, v);
    b.f64(":xycluster_tol", v.xycluster_tol);
    b.f64(":zcluster_tol", v.zcluster_tol);
    b.f64(":mcluster_tol", v.mcluster_tol);
    b.i32(":object_flags", v.object_flags);
    b.text(":srtext", v.srtext.c_str());
}

// Takes the largest srid plus one: a highest srid of 7 gives 8. The number stays free only while
// the caller holds the table lock, so lockTable has to come first. Exceptions are not caught here
// but in the caller.
int db_sref_next_srid(_DB_ConnectionRecord* conn, LONG* next) {
    WCHAR table[DB_NAME_OUT_UNITS];
    db_make_srid_table_name(conn, table);
    dbsstate::Stmt st(conn);
    st.sda.ndfn_cols = 1;
    int32_t top = 0;
    int16_t ind = 0;
    int rc = db_sda_prepare_stmt(&st.sda, dbadm::sqlf("select max(srid) from %U", table).c_str());
    if (rc == 0)
        rc = db_sda_define_by_pos(&st.sda, 1, &top, 4, oradrv::ext::INT, &ind, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_execute_and_fetch(&st.sda, 1);
    // max() over an empty table still returns one row, holding NULL, which shows up as indicator
    // -1 or as ORA-01405. Both count as 0, so the first srid is 1.
    if (rc == 1403 || rc == 1405 || (rc == 0 && ind == -1))
        top = 0;
    else if (rc != 0) {
        // The Oracle code itself is returned when there is one, otherwise the call's result;
        // callers should test for nonzero and not for a given engine code.
        const DB_OCI_ERROR e = db_sda_oci_error(&st.sda);
        dberr(conn, e);
        return e.code ? e.code : rc;
    }
    *next = top + 1;
    return 0;
}

// Builds a query that compares the flattened values column by column and fetches one row, so if
// several rows match, the first one fetched is reported. Numbers are compared for exact equality.
// The output srid is written only on success.
int db_get_srid(_DB_ConnectionRecord* conn, SG_COORDREF ref, LONG* srid, LONG auth_srid) {
    if (!conn || !ref || !srid)
        return ZE_INVALID_POINTER;
    try {
        DB_SrefValues v{};
        int rc = db_sref_values(ref, &v);
        if (rc != 0)
            return rc;
        WCHAR table[DB_NAME_OUT_UNITS];
        db_make_srid_table_name(conn, table);
        // An auth_srid below 1 selects the comparison by text, anything higher the comparison by
        // authority number. With 4326 the query tests auth_srid = 4326 and ignores srtext
        // altogether.
        std::u16string sql =
            auth_srid < 1
                ? dbadm::sqlf("select srid from %U where falsex = :falsex and falsey = :falsey "
                              "and xyunits = :xyunits and falsez = :falsez and zunits = :zunits "
                              "and falsem = :falsem and munits = :munits and srtext = :srtext "
                              "and object_flags = :object_flags",
                              table)
                : dbadm::sqlf("select srid from %U where falsex = :falsex and falsey = :falsey "
                              "and xyunits = :xyunits and falsez = :falsez and zunits = :zunits "
                              "and falsem = :falsem and munits = :munits and object_flags = "
                              ":object_flags and auth_srid = :auth_srid",
                              table);
        // In SQL a comparison with NULL is never true, so a row with NULL tolerances would never
        // match. NVL turns them into 0, the same value db_sref_values gives a missing tolerance.
        sql += u" and NVL(xycluster_tol,0.0) = :xycluster_tol and NVL(zcluster_tol,0.0) = "
               u":zcluster_tol and NVL(mcluster_tol,0.0) = :mcluster_tol";
        dbsstate::Stmt st(conn);
        st.sda.ndfn_cols = 1;
        int32_t found = 0;
        int16_t ind = 0;
        rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
        DbBinds b(st.sda);
        if (rc == 0) {
            bindOrigins(b, v);
            b.i32(":object_flags", v.object_flags);
            // Must follow the same auth_srid test as the statement text above, since each variant
            // has only one of the two placeholders.
            if (auth_srid < 1)
                b.text(":srtext", v.srtext.c_str());
            else
                b.i32(":auth_srid", auth_srid);
            b.f64(":xycluster_tol", v.xycluster_tol);
            b.f64(":zcluster_tol", v.zcluster_tol);
            b.f64(":mcluster_tol", v.mcluster_tol);
            rc = b.rc;
        }
        if (rc == 0)
            rc = db_sda_define_by_pos(&st.sda, 1, &found, 4, oradrv::ext::INT, &ind, nullptr,
                                      nullptr);
        if (rc == 0)
            rc = db_sda_execute_and_fetch(&st.sda, 1);
        // No row is an ordinary answer here, so nothing is recorded on the connection; create
        // relies on -1 to tell "not stored yet" from a real failure.
        if (rc == 1403 || rc == 1405)
            return -1;
        if (rc != 0) {
            dberr(conn, db_sda_oci_error(&st.sda));
            return ZE_DBMS_ERROR;
        }
        *srid = found;
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// ---- Writes through the sref_util package -------------------------------------------------

namespace {

std::u16string packageMessage(const char* procedure) {
    std::string m = std::string("Error executing stored procedure zel.sref_util.") + procedure;
    return std::u16string(m.begin(), m.end());
}

// "SELECT count(*) from <table> WHERE srid = n" (a count that cannot be
// prepared counts as none): 0 or -51.
int countRows(_DB_ConnectionRecord* conn, const WCHAR* table, LONG srid, int32_t* n) {
    const std::u16string sql =
        dbadm::sqlf("SELECT count(*) from %U WHERE srid = %d", table, static_cast<int>(srid));
    dbsstate::Stmt st(conn);
    st.sda.ndfn_cols = 1;
    *n = 0;
    // The count is already 0 at this point, so a statement that cannot be prepared reports no rows
    // and leaves no error on the connection.
    if (db_sda_prepare_stmt(&st.sda, sql.c_str()) != 0)
        return 0;
    int rc = db_sda_define_by_pos(&st.sda, 1, n, 4, oradrv::ext::INT, nullptr, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_execute_and_fetch(&st.sda, 1);
    if (rc != 0 && rc != 1403) {
        dberr(conn, db_sda_oci_error(&st.sda));
        return ZE_DBMS_ERROR;
    }
    return 0;
}

} // namespace

int db_sref_count_active_layers(_DB_ConnectionRecord* conn, LONG srid, LONG* count) {
    if (!conn || !count)
        return ZE_INVALID_POINTER;
    try {
        WCHAR table[DB_NAME_OUT_UNITS];
        db_make_layer_table_name(conn, table);
        int32_t n = 0;
        const int rc = countRows(conn, table, srid, &n);
        *count = n;
        return rc;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

namespace {

// Turns the count into a result: 0 when at least one row has the srid, DB_SREF_NOEXIST when none
// has, or the code of the failed count.
int srefExists(_DB_ConnectionRecord* conn, LONG srid) {
    WCHAR table[DB_NAME_OUT_UNITS];
    db_make_srid_table_name(conn, table);
    int32_t n = 0;
    int rc = countRows(conn, table, srid, &n);
    return rc != 0 ? rc : n > 0 ? 0 : static_cast<int>(DB_SREF_NOEXIST);
}

// The exclusive lock of SPATIAL_REFERENCES until the operation's commit:
// 0, -49 when another session holds it, -51.
int lockTable(_DB_ConnectionRecord* conn) {
    dbsstate::Stmt st(conn);
    dbsstate::PackageResult res;
    int rc = dbsstate::prepareBlock(
        st,
        dbsstate::withOwner(conn, "BEGIN /* VelZEL plsql */ %U.sref_util.lock_spatial_references; "
                                  ":sql_code := %U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS "
                                  "THEN :sql_code := SQLCODE; :error_string := SQLERRM; END;"),
        0, &res);
    if (rc != 0)
        return rc;
    // The result fields are reset before the run so that nothing left in them can be taken for
    // this block's outcome; error_len starts at the full size of the buffer.
    res.sql_code = 0;
    res.error[0] = 0;
    res.error_len = sizeof res.error;
    // The block's own exception handler catches errors from the package, so a refused lock still
    // executes successfully. Only a failure of the call itself is caught here; the outcome of the
    // lock is read from res below.
    if (db_sda_execute_stmt(&st.sda, 1, DB_EXEC_DEFAULT) != 0) {
        dberr(conn, db_sda_oci_error(&st.sda));
        return ZE_DBMS_ERROR;
    }
    // SQLCODE is negative for Oracle errors, so the sign is dropped first: ORA-00054, resource
    // busy, arrives as -54, becomes 54 and is returned as -49.
    const int code = res.sql_code < 0 ? -res.sql_code : res.sql_code;
    if (code == 54)
        return -49;
    if (code == 0 || code == 1403)
        return 0;
    dbsstate::packageFailure(conn, res, packageMessage("lock_spatial_references"));
    return ZE_DBMS_ERROR;
}

// Writes the row of the record (insert or alter) through the package.
int writeRow(_DB_ConnectionRecord* conn, const ZE_SPATIALREFINFO* sref, LONG srid, bool insert) {
    DB_SrefValues v{};
    int rc = db_sref_values(sref->coordref, &v);
    if (rc != 0)
        return rc;
    const std::string text =
        std::string("DECLARE spatial %U.sref_util.sref_record_t; BEGIN /* VelZEL plsql */ "
                    "spatial.falsex := :falsex; spatial.falsey := :falsey; spatial.xyunits := "
                    ":xyunits; spatial.falsez := :falsez; spatial.zunits := :zunits; "
                    "spatial.falsem := :falsem; spatial.munits := :munits; spatial.xycluster_tol "
                    ":= :xycluster_tol; spatial.zcluster_tol := :zcluster_tol; "
                    "spatial.mcluster_tol := :mcluster_tol; spatial.object_flags := "
                    ":object_flags; spatial.srtext := :srtext; spatial.description := "
                    ":description; spatial.auth_name := :auth_name; spatial.auth_srid := "
                    ":auth_srid; spatial.srid := :srid; %U.sref_util.") +
        (insert ? "insert_spatial_references" : "alter_spatial_references") +
        " (spatial);:sql_code := %U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := "
        "SQLCODE; :error_string := SQLERRM; END;";
    dbsstate::Stmt st(conn);
    dbsstate::PackageResult res;
    // 16 is the number of values bound below: srid, the twelve of db_sref_bind_values,
    // description, auth_name and auth_srid. A field added to the block needs its bind and a higher
    // count here.
    rc = dbsstate::prepareBlock(st, dbsstate::withOwner(conn, text.c_str()), 16, &res);
    if (rc != 0)
        return rc;
    DbBinds b(st.sda);
    b.i32(":srid", srid);
    db_sref_bind_values(b, v);
    // Oracle stores an empty string as NULL, so an empty description or authority name is sent as
    // a single blank.
    b.text(":description", sref->description[0] ? sref->description : u" ");
    b.text(":auth_name", sref->auth_name[0] ? sref->auth_name : u" ");
    b.i32(":auth_srid", sref->auth_srid);
    if (b.rc != 0) {
        dberr(conn, db_sda_oci_error(&st.sda));
        return ZE_DBMS_ERROR;
    }
    rc = dbsstate::executeBlock(
        st, &res,
        packageMessage(insert ? "insert_spatial_references" : "alter_spatial_references"));
    // ORA-03114 (not connected) and ORA-01092 (instance terminated) mean the session is gone; they
    // are returned as -69, apart from ordinary statement failures.
    if (rc != 0 && (conn->xerr.ext_error == 3114 || conn->xerr.ext_error == 1092))
        return -69;
    // A failed insert logs the whole block to help diagnosis, except for code -25; a failed alter
    // is not logged here.
    if (rc != 0 && insert && rc != -25)
        dbadm::logf(conn, "DB_spatial_ref_create() error: %U\n",
                    dbsstate::withOwner(conn, text.c_str()).c_str());
    return rc;
}

} // namespace

// On success the record carries its new srid. If an equal row exists, it carries that row's srid
// and DB_SREF_EXISTS is returned; after a failed insert it is 0.
int DB_spatial_ref_create(_DB_ConnectionRecord* conn, ZE_SPATIALREFINFO* sref) {
    if (!conn)
        return ZE_INVALID_POINTER;
    try {
        db_clear_zel_error(conn);
        if (!sref || !sref->coordref)
            return ZE_INVALID_POINTER;
        LONG found = 0;
        int rc = db_get_srid(conn, sref->coordref, &found, 0);
        // The search passes 0 and so compares by text. A match ends the call only for a record
        // without an authority number; with one, a new row is written even though an equal one
        // exists.
        if (rc == 0 && sref->auth_srid == 0) {
            sref->srid = found;
            return DB_SREF_EXISTS;
        }
        if (rc != 0 && rc != -1)
            return rc;
        // The lock comes before the next srid is read, so that two sessions cannot both see the
        // same maximum and insert the same number.
        if ((rc = lockTable(conn)) != 0)
            return rc;
        LONG next = 0;
        if (db_sref_next_srid(conn, &next) != 0) {
            // This commit changes nothing of its own; it ends the transaction and with it the
            // table lock. The same holds for the commit after a failed write.
            db_transaction_commit(conn);
            return ZE_DBMS_ERROR;
        }
        sref->srid = next;
        rc = writeRow(conn, sref, sref->srid, true);
        if (rc != 0)
            sref->srid = 0;
        db_transaction_commit(conn);
        return rc;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// Overwrites the row with the record's srid. A missing row is reported before any lock is taken,
// and no check is made whether the new values equal those of another row.
int DB_spatial_ref_alter(_DB_ConnectionRecord* conn, const ZE_SPATIALREFINFO* sref) {
    if (!conn)
        return ZE_INVALID_POINTER;
    try {
        db_clear_zel_error(conn);
        if (!sref || !sref->coordref)
            return ZE_INVALID_POINTER;
        int rc = srefExists(conn, sref->srid);
        if (rc == 0)
            rc = lockTable(conn);
        if (rc != 0)
            return rc;
        rc = writeRow(conn, sref, sref->srid, false);
        db_transaction_commit(conn);
        return rc;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// Checks in order that the row exists, that no layer uses it, and that the lock is free; the
// delete runs only after all three, and each refusal has its own code.
int DB_spatial_ref_delete(_DB_ConnectionRecord* conn, LONG srid) {
    if (!conn)
        return ZE_INVALID_POINTER;
    try {
        db_clear_zel_error(conn);
        int rc = srefExists(conn, srid);
        if (rc != 0)
            return rc;
        LONG users = 0;
        if ((rc = db_sref_count_active_layers(conn, srid, &users)) != 0)
            return rc;
        if (users > 0)
            return DB_SREF_IN_USE;
        if ((rc = lockTable(conn)) != 0)
            return rc;
        {
            // The inner scope destroys the statement before the commit that follows it.
            dbsstate::Stmt st(conn);
            dbsstate::PackageResult res;
            rc = dbsstate::prepareBlock(
                st,
                dbsstate::withOwner(
                    conn, "BEGIN /* VelZEL plsql */ %U.sref_util.delete_spatial_references "
                          "(:sref_id); :sql_code := %U.zel_util.ZE_SUCCESS; EXCEPTION "
                          "WHEN OTHERS THEN :sql_code := SQLCODE; :error_string := "
                          "SQLERRM; END;"),
                1, &res);
            if (rc == 0) {
                DbBinds b(st.sda);
                b.i32(":sref_id", srid);
                // A failed bind skips the execution, but control still reaches the commit below,
                // so the lock is released either way.
                rc = b.rc != 0 ? ZE_DBMS_ERROR
                               : dbsstate::executeBlock(
                                     st, &res, packageMessage("delete_spatial_references"));
            }
        }
        db_transaction_commit(conn);
        return rc;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}
