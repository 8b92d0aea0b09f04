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
            b.f64(":falsex", v.falsex);
            b.f64(":falsey", v.falsey);
            b.f64(":xyunits", v.xyunits);
            b.f64(":falsez", v.falsez);
            b.f64(":zunits", v.zunits);
            b.f64(":falsem", v.falsem);
            b.f64(":munits", v.munits);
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

int db_sref_count_active_layers(_DB_ConnectionRecord* conn, LONG srid, LONG* count) {
    if (!conn || !count)
        return ZE_INVALID_POINTER;
    try {
        WCHAR table[DB_NAME_OUT_UNITS];
        db_make_layer_table_name(conn, table);
        const std::u16string sql =
            dbadm::sqlf("SELECT count(*) from %U WHERE srid = %d", table, static_cast<int>(srid));
        dbsstate::Stmt st(conn);
        st.sda.ndfn_cols = 1;
        int32_t n = 0;
        *count = 0;
        if (db_sda_prepare_stmt(&st.sda, sql.c_str()) != 0)
            return 0; // a count that cannot be prepared counts as none
        int rc =
            db_sda_define_by_pos(&st.sda, 1, &n, 4, oradrv::ext::INT, nullptr, nullptr, nullptr);
        if (rc == 0)
            rc = db_sda_execute_and_fetch(&st.sda, 1);
        if (rc != 0 && rc != 1403) {
            dberr(conn, db_sda_oci_error(&st.sda));
            return ZE_DBMS_ERROR;
        }
        *count = n;
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}
