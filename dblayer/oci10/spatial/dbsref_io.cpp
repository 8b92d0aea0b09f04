// Spatial references (dbsref_io.h).

#include "dbsref_io.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dbname.h"
#include "dboci.h"
#include "dbs_state_block.h"
#include "dbsql_binds.h"
#include "dbsqltext.h"
#include "shapegeom.h"
#include "zelerror.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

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
    double* tols[3] = {&v->xycluster_tol, &v->zcluster_tol, &v->mcluster_tol};
    int (*get[3])(SG_COORDREF, double*) = {SgCoordRefGetXYClusterTol, SgCoordRefGetZClusterTol,
                                           SgCoordRefGetMClusterTol};
    for (int i = 0; i < 3; ++i)
        if (get[i](ref, tols[i]) != 0 || !(*tols[i] > 0))
            *tols[i] = 0;
    const int32_t* flags = db_coordref_object_flags(ref);
    v->object_flags = flags ? *flags : 0;
    std::string text;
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

void db_sref_bind_values(DbBinds& b, const DB_SrefValues& v) {
    bindOrigins(b, v);
    b.f64(":xycluster_tol", v.xycluster_tol);
    b.f64(":zcluster_tol", v.zcluster_tol);
    b.f64(":mcluster_tol", v.mcluster_tol);
    b.i32(":object_flags", v.object_flags);
    b.text(":srtext", v.srtext.c_str());
}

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
    if (rc == 1403 || rc == 1405 || (rc == 0 && ind == -1))
        top = 0;
    else if (rc != 0) {
        const DB_OCI_ERROR e = db_sda_oci_error(&st.sda);
        dberr(conn, e);
        return e.code ? e.code : rc;
    }
    *next = top + 1;
    return 0;
}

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
    res.sql_code = 0;
    res.error[0] = 0;
    res.error_len = sizeof res.error;
    if (db_sda_execute_stmt(&st.sda, 1, DB_EXEC_DEFAULT) != 0) {
        dberr(conn, db_sda_oci_error(&st.sda));
        return ZE_DBMS_ERROR;
    }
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
    rc = dbsstate::prepareBlock(st, dbsstate::withOwner(conn, text.c_str()), 16, &res);
    if (rc != 0)
        return rc;
    DbBinds b(st.sda);
    b.i32(":srid", srid);
    db_sref_bind_values(b, v);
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
    if (rc != 0 && (conn->xerr.ext_error == 3114 || conn->xerr.ext_error == 1092))
        return -69;
    if (rc != 0 && insert && rc != -25)
        dbadm::logf(conn, "DB_spatial_ref_create() error: %U\n",
                    dbsstate::withOwner(conn, text.c_str()).c_str());
    return rc;
}

} // namespace

int DB_spatial_ref_create(_DB_ConnectionRecord* conn, ZE_SPATIALREFINFO* sref) {
    if (!conn)
        return ZE_INVALID_POINTER;
    try {
        db_clear_zel_error(conn);
        if (!sref || !sref->coordref)
            return ZE_INVALID_POINTER;
        LONG found = 0;
        int rc = db_get_srid(conn, sref->coordref, &found, 0);
        if (rc == 0 && sref->auth_srid == 0) {
            sref->srid = found;
            return DB_SREF_EXISTS;
        }
        if (rc != 0 && rc != -1)
            return rc;
        if ((rc = lockTable(conn)) != 0)
            return rc;
        LONG next = 0;
        if (db_sref_next_srid(conn, &next) != 0) {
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

// ---- Reading rows -------------------------------------------------------------------------------

namespace {

// The columns of up to 100 rows of one fetch.
struct SrefRows {
    enum { kRows = 100 };
    int32_t srid[kRows], auth_srid[kRows], flags[kRows];
    double num[7][kRows]; // falsex .. munits
    double tol[3][kRows];
    WCHAR description[kRows][65], auth_name[kRows][257], srtext[kRows][1025];
    int16_t ind_description[kRows], ind_auth_name[kRows], ind_auth_srid[kRows], ind_tol[3][kRows];
};

void copyUnits(WCHAR* out, size_t room, const WCHAR* in, bool null) {
    db_copy_text(out, room, null ? nullptr : in);
}

// One row as a record with a new coordinate reference: 0 or -12.
int rowToSref(_DB_ConnectionRecord* conn, const SrefRows& r, int i, ZE_SPATIALREFINFO* out) {
    *out = ZE_SPATIALREFINFO{};
    std::memcpy(out->tag, "SrF", 4);
    out->srid = r.srid[i];
    copyUnits(out->description, 64, r.description[i], r.ind_description[i] == -1);
    copyUnits(out->auth_name, 256, r.auth_name[i], r.ind_auth_name[i] == -1);
    out->auth_srid = r.ind_auth_srid[i] == -1 ? 0 : r.auth_srid[i];
    if (db_coordref_create(&out->coordref) != 0)
        return ZE_OUT_OF_SVMEM;
    DB_CoordRefValues v{r.num[0][i], r.num[1][i], r.num[2][i], r.num[3][i],
                        r.num[4][i], r.num[5][i], r.num[6][i], r.srid[i],
                        r.flags[i],  0,           0,           0};
    double* tols[3] = {&v.xytol, &v.ztol, &v.mtol};
    for (int k = 0; k < 3; ++k)
        *tols[k] = r.ind_tol[k][i] == -1 || r.tol[k][i] < 0 ? 0.0 : r.tol[k][i];
    const WCHAR* text = r.srtext[i];
    const bool none = !text[0] || ZES_wstrcasecmp(text, u"UNKNOWN") == 0;
    db_coordref_fill(conn, out->coordref, v, none ? nullptr : text);
    return 0;
}

// Every row, or the row of one srid, appended to out.
int srefQuery(_DB_ConnectionRecord* conn, const LONG* srid, std::vector<ZE_SPATIALREFINFO>* out) {
    WCHAR table[DB_NAME_OUT_UNITS];
    db_make_srid_table_name(conn, table);
    std::u16string sql =
        dbadm::sqlf("SELECT  srid, description, auth_name, auth_srid, falsex, falsey, xyunits, "
                    "falsez, zunits, falsem, munits, object_flags, srtext, xycluster_tol, "
                    "zcluster_tol, mcluster_tol FROM %U",
                    table);
    if (srid)
        sql += u" WHERE srid = :srid";
    std::unique_ptr<SrefRows> rows(new SrefRows());
    SrefRows& r = *rows;
    dbsstate::Stmt st(conn);
    st.sda.ndfn_cols = 16;
    st.sda.nbnd_cols = srid ? 1 : 0;
    int rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
    DbBinds b(st.sda);
    if (rc == 0 && srid) {
        b.i32(":srid", *srid);
        rc = b.rc;
    }
    using oradrv::ext::FLT;
    using oradrv::ext::INT;
    using oradrv::ext::STR;
    auto def = [&](int pos, void* buf, int32_t size, uint16_t type, int16_t* ind) {
        if (rc == 0)
            rc = db_sda_define_array_by_pos(&st.sda, pos, buf, size, type, ind, nullptr, size,
                                            nullptr);
    };
    def(1, r.srid, 4, INT, nullptr);
    def(2, r.description, sizeof r.description[0], STR, r.ind_description);
    def(3, r.auth_name, sizeof r.auth_name[0], STR, r.ind_auth_name);
    def(4, r.auth_srid, 4, INT, r.ind_auth_srid);
    for (int k = 0; k < 7; ++k)
        def(5 + k, r.num[k], 8, FLT, nullptr);
    def(12, r.flags, 4, INT, nullptr);
    def(13, r.srtext, sizeof r.srtext[0], STR, nullptr);
    for (int k = 0; k < 3; ++k)
        def(14 + k, r.tol[k], 8, FLT, r.ind_tol[k]);
    if (rc != 0) {
        dberr(conn, db_sda_oci_error(&st.sda));
        return ZE_DBMS_ERROR;
    }
    int seen = 0;
    for (bool first = true;; first = false) {
        const int code = first ? db_sda_execute_and_fetch(&st.sda, SrefRows::kRows)
                               : db_sda_fetch(&st.sda, SrefRows::kRows);
        if (code != 0 && code != 1403) {
            dberr(conn, db_sda_oci_error(&st.sda));
            return ZE_DBMS_ERROR;
        }
        const int total = db_sda_get_rpc(&st.sda);
        for (int i = 0; i < total - seen; ++i) {
            out->emplace_back();
            if (rowToSref(conn, r, i, &out->back()) != 0)
                return ZE_OUT_OF_SVMEM;
        }
        const bool more = code == 0 && total - seen == SrefRows::kRows;
        seen = total;
        if (!more)
            return 0;
    }
}

void freeRecords(std::vector<ZE_SPATIALREFINFO>& v) {
    for (ZE_SPATIALREFINFO& s : v)
        db_coordref_free(&s.coordref);
    v.clear();
}

} // namespace

int DB_spatial_ref_get_info(_DB_ConnectionRecord* conn, LONG srid, ZE_SPATIALREFINFO* sref) {
    if (!conn || !sref)
        return ZE_INVALID_POINTER;
    std::vector<ZE_SPATIALREFINFO> rows;
    try {
        db_clear_zel_error(conn);
        int rc = srefQuery(conn, &srid, &rows);
        if (rc == 0 && rows.empty())
            rc = DB_SREF_NOEXIST;
        if (rc != 0) {
            freeRecords(rows);
            return rc;
        }
        DB_spatial_ref_info_free(sref);
        *sref = rows[0];
        rows[0].coordref = nullptr;
        freeRecords(rows);
        return 0;
    } catch (...) {
        freeRecords(rows);
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_spatial_ref_get_info_list(_DB_ConnectionRecord* conn, ZE_SPATIALREFINFO** list,
                                 LONG* count) {
    if (!conn || !list || !count)
        return ZE_INVALID_POINTER;
    *list = nullptr;
    *count = 0;
    std::vector<ZE_SPATIALREFINFO> rows;
    try {
        db_clear_zel_error(conn);
        int rc = srefQuery(conn, nullptr, &rows);
        ZE_SPATIALREFINFO* out = nullptr;
        if (rc == 0 && !rows.empty()) {
            out = static_cast<ZE_SPATIALREFINFO*>(std::calloc(rows.size(), sizeof *out));
            if (!out)
                rc = ZE_OUT_OF_SVMEM;
        }
        if (rc != 0) {
            freeRecords(rows);
            return rc;
        }
        for (size_t i = 0; i < rows.size(); ++i)
            out[i] = rows[i];
        *list = out;
        *count = static_cast<LONG>(rows.size());
        return 0;
    } catch (...) {
        freeRecords(rows);
        return ZE_OUT_OF_SVMEM;
    }
}

void DB_spatial_ref_info_free(ZE_SPATIALREFINFO* sref) {
    if (sref)
        db_coordref_free(&sref->coordref);
}

void DB_spatial_ref_info_list_free(ZE_SPATIALREFINFO* list, LONG count) {
    for (LONG i = 0; list && i < count; ++i)
        DB_spatial_ref_info_free(&list[i]);
    std::free(list);
}
