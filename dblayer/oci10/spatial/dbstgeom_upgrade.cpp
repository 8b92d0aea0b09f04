// The geom_id upgrade of the ST_GEOMETRY metadata (dbstgeom_upgrade.h).
//
// Every statement names the ST_GEOMETRY owner's schema (the administrative
// schema of the installation): the set-up's session is that owner's in the
// database the texts were written for, so the names mean the same there.

#include "dbstgeom_upgrade.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "dbconn.h"
#include "dberror.h"
#include "dblayer_io_def.h"
#include "dbname.h"
#include "dboci.h"
#include "dbs_state_block.h"
#include "dbsetup_support.h"
#include "zeldb_catalog.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelwstr.h"

namespace {

using dbsetup::sqlf;

constexpr int kNoData = 1403;
constexpr int kNoSuchColumn = 904;

// The triggers of the two tables as the installation makes them, on the
// owner's tables.
constexpr const char* kGcolTrigger =
    "CREATE OR REPLACE TRIGGER %U.TG_GCOL_NAME BEFORE INSERT OR UPDATE OF "
    "OWNER,TABLE_NAME,COLUMN_NAME,GEOMETRY_TYPE ON %U.ST_GEOMETRY_COLUMNS FOR EACH ROW DECLARE "
    "CURSOR select_seq IS SELECT %U.ST_GEOM_ID_SEQ.nextval FROM dual; SEQ_O         NUMBER; "
    "INVALID_SEQ   EXCEPTION; BEGIN :NEW.OWNER := UPPER(:NEW.OWNER); :NEW.TABLE_NAME := "
    "UPPER(:NEW.TABLE_NAME); :NEW.COLUMN_NAME := UPPER(:NEW.COLUMN_NAME); :NEW.GEOMETRY_TYPE := "
    "UPPER(:NEW.GEOMETRY_TYPE); IF INSERTING THEN OPEN select_seq; FETCH select_seq INTO SEQ_O; "
    "IF select_seq%%NOTFOUND THEN RAISE INVALID_SEQ; ELSE CLOSE select_seq; END IF; :NEW.GEOM_ID "
    ":= SEQ_O; END IF; EXCEPTION WHEN INVALID_SEQ THEN raise_application_error "
    "(-20005,'ST_GEOMETRY_COLUMNS sequence ST_GEOM_ID_SEQ not found.'); CLOSE select_seq; END;";
constexpr const char* kIndexTrigger =
    "CREATE OR REPLACE TRIGGER %U.TG_ST_GEOMINDEX_NAME BEFORE INSERT OR UPDATE OF "
    "OWNER,TABLE_NAME,COLUMN_NAME,INDEX_ID,STATUS ON %U.ST_GEOMETRY_INDEX FOR EACH ROW DECLARE "
    "CURSOR select_id (in_owner NVARCHAR2,in_table NVARCHAR2,in_col NVARCHAR2) IS SELECT "
    "geom_id FROM %U.st_geometry_columns WHERE owner = in_owner AND table_name = in_table AND "
    "column_name = in_col; GEOM_ID_O         NUMBER; NO_GEOM_MATCH     EXCEPTION; BEGIN "
    ":NEW.OWNER := UPPER(:NEW.OWNER); :NEW.TABLE_NAME  := UPPER(:NEW.TABLE_NAME); "
    ":NEW.COLUMN_NAME := UPPER(:NEW.COLUMN_NAME); :NEW.STATUS      := UPPER(:NEW.STATUS); IF "
    "INSERTING THEN OPEN select_id (:NEW.OWNER,:NEW.TABLE_NAME,:NEW.COLUMN_NAME); FETCH "
    "select_id INTO GEOM_ID_O; IF select_id%%NOTFOUND THEN RAISE NO_GEOM_MATCH; ELSE CLOSE "
    "select_id; END IF; :NEW.INDEX_ID := GEOM_ID_O; END IF; EXCEPTION WHEN NO_GEOM_MATCH THEN "
    "raise_application_error (-20002,'ST_GEOMETRY_COLUMNS '||:NEW.OWNER||'.'||:NEW.TABLE_NAME||"
    "'.'||:NEW.COLUMN_NAME||' not found.'); CLOSE select_id; END;";

// A statement's engine code (printed to the log), 0 on success.
int step(_DB_ConnectionRecord* conn, const std::u16string& sql, int kind = 3) {
    return dbsetup::ddl(conn, sql, 1, kind);
}

// The row ids of the rows still without geom_id, 100 a fetch: 0 with ids,
// else -51 with the fetch's error recorded.
int unnumberedRows(_DB_ConnectionRecord* conn, std::vector<std::u16string>& ids) {
    constexpr int kRows = 100, kUnits = 19;
    std::vector<WCHAR> buf(size_t(kRows) * kUnits);
    std::vector<int16_t> ind(kRows);
    dbsstate::Stmt st(conn);
    st.sda.ndfn_cols = 1;
    int rc = db_sda_prepare_stmt(
        &st.sda,
        sqlf("SELECT rowid FROM %U.st_geometry_columns where geom_id IS NULL", conn->stgeom_owner)
            .c_str());
    if (rc != 0)
        return rc < 0 ? rc : ZE_DBMS_ERROR;
    if (db_sda_define_array_by_pos(&st.sda, 1, buf.data(), kUnits * 2, oradrv::ext::STR, ind.data(),
                                   nullptr, kUnits * 2, nullptr) != 0) {
        dberr(conn, db_sda_oci_error(&st.sda));
        return ZE_DBMS_ERROR;
    }
    int fetched = 0;
    rc = db_sda_execute_and_fetch(&st.sda, kRows);
    while (rc == 0 || rc == kNoData) {
        const int total = db_sda_get_rpc(&st.sda);
        for (int i = 0; i < total - fetched && i < kRows; ++i)
            if (ind[size_t(i)] != -1)
                ids.emplace_back(&buf[size_t(i) * kUnits]);
        fetched = total;
        if (rc == kNoData)
            return 0;
        rc = db_sda_fetch(&st.sda, kRows);
    }
    dberr(conn, db_sda_oci_error(&st.sda));
    return ZE_DBMS_ERROR;
}

} // namespace

int S_add_geom_id(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    const WCHAR* s = conn->stgeom_owner;
    try {
        // 1. The sequence continues after the highest index id.
        int64_t max_id = 0;
        bool null_max = false;
        int rc =
            dbsetup::queryInt64(conn, sqlf("SELECT max(index_id) FROM %U.st_geometry_index", s), 1,
                                &max_id, &null_max, false);
        int64_t start = 1;
        if (rc == 0 && !null_max && max_id >= 1)
            start = max_id + 1;
        else if (rc != 0 && rc != kNoData && rc != kNoSuchColumn) {
            dbsetup::queryInt64(conn, sqlf("SELECT max(index_id) FROM %U.st_geometry_index", s), 1,
                                &max_id, &null_max, true);
            return ZE_DBMS_ERROR;
        }
        // 2-3. The column, each indexed column taking its index's id.
        if ((rc = step(conn, sqlf("alter table %U.st_geometry_columns add geom_id integer", s))) !=
            0)
            return rc;
        if ((rc = step(conn,
                       sqlf("update %U.st_geometry_columns b set geom_id = (select a.index_id "
                            "from %U.st_geometry_index a where a.owner = b.owner and "
                            "a.table_name = b.table_name and a.column_name = b.column_name) "
                            "where (b.owner,b.table_name,b.column_name) IN (select "
                            "owner,table_name,column_name from %U.st_geometry_columns)",
                            s, s, s),
                       2)) != 0)
            return rc;
        // 4-6. The old triggers and sequence, the new ones.
        for (const char* text :
             {"drop trigger %U.TG_ST_GEOMINDEX_NAME", "drop trigger %U.TG_GCOL_NAME",
              "drop sequence %U.ST_GEOM_INDEX_SEQ"})
            if ((rc = step(conn, sqlf(text, s))) != 0)
                return rc;
        if ((rc = step(conn, sqlf("create sequence %U.ST_GEOM_ID_SEQ START WITH %d INCREMENT BY 1 "
                                  "NOCACHE NOCYCLE",
                                  s, static_cast<int>(start)))) != 0)
            return rc;
        if ((rc = step(conn, sqlf(kGcolTrigger, s, s, s))) != 0 ||
            (rc = step(conn, sqlf(kIndexTrigger, s, s, s))) != 0)
            return rc;
        // 7. The other rows numbered from the sequence.
        std::vector<std::u16string> ids;
        if ((rc = unnumberedRows(conn, ids)) != 0)
            return rc;
        for (const std::u16string& id : ids) {
            int64_t next = 0;
            rc = dbsetup::queryInt64(conn, sqlf("select %U.ST_GEOM_ID_SEQ.nextval from dual", s), 1,
                                     &next);
            if (rc != 0)
                return rc > 0 ? ZE_DBMS_ERROR : rc;
            if ((rc = step(conn,
                           sqlf("update %U.st_geometry_columns set geom_id = %d where rowid = '%U'",
                                s, static_cast<int>(next), id.c_str()),
                           2)) != 0)
                return rc;
        }
        // 8. The column required, committed.
        return step(conn, sqlf("alter table %U.st_geometry_columns modify geom_id not null", s), 1);
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_stgeom_check_metadata(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    try {
        const std::u16string sql =
            sqlf("SELECT geom_id FROM %U.st_geometry_columns where rownum = 1", conn->stgeom_owner);
        int64_t id = 0;
        const int rc = dbsetup::queryInt64(conn, sql, 1, &id, nullptr, false);
        if (rc == 0 || rc == kNoData)
            return 0;
        if (rc == kNoSuchColumn)
            return S_add_geom_id(conn);
        if (rc > 0)
            dbsetup::queryInt64(conn, sql, 1, &id, nullptr, true);
        return ZE_DBMS_ERROR;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

namespace {

struct OldLayer {
    int32_t id;
    std::u16string owner, table;
};

// The ST_GEOMETRY layers of LAYERS (joined with the registry), 100 rows a
// fetch: 0 with them, -51 with the failure recorded.
int oldLayers(_DB_ConnectionRecord* conn, std::vector<OldLayer>& out) {
    constexpr int kRows = 100, kOwnerUnits = 33, kTableUnits = 161;
    constexpr uint32_t kStGeometry = 0x4000000;
    const WCHAR* s = conn->instance_owner;
    std::vector<int32_t> ids(kRows), eflags(kRows), regs(kRows), oflags(kRows);
    std::vector<WCHAR> owners(size_t(kRows) * kOwnerUnits), tables(size_t(kRows) * kTableUnits);
    std::vector<int16_t> ind(size_t(kRows) * 6);
    dbsstate::Stmt st(conn);
    st.sda.ndfn_cols = 6;
    int rc = db_sda_prepare_stmt(
        &st.sda, sqlf("SELECT l.layer_id,l.eflags,l.owner,l.table_name,t.registration_id,"
                      "t.object_flags FROM %U.LAYERS l,%U.table_registry t WHERE l.owner = "
                      "t.owner AND l.table_name = t.table_name",
                      s, s)
                     .c_str());
    if (rc != 0)
        return rc < 0 ? rc : ZE_DBMS_ERROR;
    struct Column {
        void* buf;
        int32_t size;
        uint16_t type;
    } cols[6] = {{ids.data(), 4, oradrv::ext::INT},
                 {eflags.data(), 4, oradrv::ext::INT},
                 {owners.data(), kOwnerUnits * 2, oradrv::ext::STR},
                 {tables.data(), kTableUnits * 2, oradrv::ext::STR},
                 {regs.data(), 4, oradrv::ext::INT},
                 {oflags.data(), 4, oradrv::ext::INT}};
    for (int c = 0; c < 6; ++c)
        if (db_sda_define_array_by_pos(&st.sda, c + 1, cols[c].buf, cols[c].size, cols[c].type,
                                       &ind[size_t(c) * kRows], nullptr, cols[c].size,
                                       nullptr) != 0) {
            dberr(conn, db_sda_oci_error(&st.sda));
            return ZE_DBMS_ERROR;
        }
    int fetched = 0;
    rc = db_sda_execute_and_fetch(&st.sda, kRows);
    while (rc == 0 || rc == kNoData) {
        const int total = db_sda_get_rpc(&st.sda);
        for (int i = 0; i < total - fetched && i < kRows; ++i)
            if (ind[size_t(i)] != -1 && ind[size_t(kRows + i)] != -1 &&
                (static_cast<uint32_t>(eflags[size_t(i)]) & kStGeometry) != 0)
                out.push_back({ids[size_t(i)],
                               ind[size_t(2 * kRows + i)] != -1
                                   ? std::u16string(&owners[size_t(i) * kOwnerUnits])
                                   : std::u16string(),
                               ind[size_t(3 * kRows + i)] != -1
                                   ? std::u16string(&tables[size_t(i) * kTableUnits])
                                   : std::u16string()});
        fetched = total;
        if (rc == kNoData)
            return 0;
        rc = db_sda_fetch(&st.sda, kRows);
    }
    dberr(conn, db_sda_oci_error(&st.sda));
    return ZE_DBMS_ERROR;
}

std::string eightBit(const std::u16string& w) {
    std::string out;
    for (char16_t c : w)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

} // namespace

int db_stgeom_list_old_tables(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    try {
        std::vector<OldLayer> layers;
        const int rc = oldLayers(conn, layers);
        if (rc != 0)
            return rc;
        for (size_t k = 0; k < layers.size(); ++k) {
            const OldLayer& l = layers[k];
            if (k == 0)
                std::fputs("\nVelZEL Setup Upgrade has detected the following \ntables contain the "
                           "ST_GEOMETRY type and must be removed.\nUse VelGIS (VelCatalog) to "
                           "remove all metadata associated \nwith these tables.\n"
                           "----------------------------------------------------------\n",
                           stdout);
            std::printf("  %s\n", eightBit(l.owner + u"." + l.table).c_str());
            // The business-table and adds-table shape indexes; a missing one is no failure.
            dbsetup::ddl(conn, sqlf("DROP INDEX %U.A%d_IX1", l.owner.c_str(), l.id), 0);
            dbsetup::ddl(conn, sqlf("DROP INDEX %U.A%d_IX1_A", l.owner.c_str(), l.id), 0);
            _ZE_LayerRecord* layer = nullptr;
            if (DB_layer_get_info(conn, nullptr, l.id, &layer) != 0 || layer == nullptr)
                continue; // a layer that cannot be read is skipped
            layer->layer_flags |= 0x40;
            DB_layers_def_update(conn, layer);
        }
        std::fflush(stdout);
        WCHAR srefs[DB_NAME_OUT_UNITS];
        db_make_srid_table_name(conn, srefs);
        dbsetup::ddl(conn,
                     sqlf("UPDATE %U SET auth_name = NULL,auth_srid = NULL WHERE AUTH_NAME = "
                          "'ST_GEOMETRY'",
                          srefs),
                     0, 1);
        dbsetup::ddl(
            conn,
            sqlf("UPDATE %U SET auth_name = NULL,auth_srid = NULL WHERE auth_srid > 0", srefs), 0,
            1);
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

namespace {

// The count the test query reads (0 without a row; its fetch failures
// ignored): 0, the prepare's failure, or -51 when the define fails.
int dictionaryCount(_DB_ConnectionRecord* conn, const char16_t* sql, int32_t* value) {
    *value = 0;
    dbsstate::Stmt st(conn);
    st.sda.ndfn_cols = 1;
    int rc = db_sda_prepare_stmt(&st.sda, sql);
    if (rc != 0)
        return rc < 0 ? rc : ZE_DBMS_ERROR;
    int16_t ind = 0;
    if (db_sda_define_by_pos(&st.sda, 1, value, sizeof *value, oradrv::ext::INT, &ind, nullptr,
                             nullptr) != 0) {
        dberr(conn, db_sda_oci_error(&st.sda));
        return ZE_DBMS_ERROR;
    }
    if (db_sda_execute_and_fetch(&st.sda, 1) != 0 || ind == -1)
        *value = 0;
    return 0;
}

// A script's statements, each printed when it fails and its failure ignored.
void script(_DB_ConnectionRecord* conn, std::initializer_list<std::u16string> statements) {
    for (const std::u16string& sql : statements)
        dbsetup::ddl(conn, sql, 1);
}

std::u16string W_stgeomupgrade(const char* text) {
    return sqlf("%s", text);
}

} // namespace

int S_check_st_domain_stats1(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    try {
        int32_t found = 0;
        const int rc = dictionaryCount(
            conn,
            u"SELECT 1 FROM user_type_methods WHERE type_name = 'ST_DOMAIN_METHODS' AND "
            u"method_name = 'ODCIINDEXTRUNCATE'",
            &found);
        if (rc != 0 || found != 0)
            return rc;
        script(
            conn,
            {W_stgeomupgrade(
                 "ALTER TYPE st_domain_methods ADD static function odciindextruncate (ia "
                 "sys.odciindexinfo,env sys.odcienv) Return number cascade"),
             W_stgeomupgrade(
                 "ALTER TYPE st_geometry ADD member function st_length return number cascade"),
             W_stgeomupgrade("ALTER TYPE st_domain_stats drop static function odcistatsdelete (col "
                             "sys.odcicolinfo,env sys.odcienv) return number cascade"),
             W_stgeomupgrade("ALTER TYPE st_domain_stats drop static function odcistatsdelete (ia "
                             "sys.odciindexinfo,env sys.odcienv) return number cascade"),
             W_stgeomupgrade(
                 "ALTER TYPE st_domain_stats add static function odcistatsdelete (col "
                 "sys.odcicolinfo,ia sys.odciindexinfo, rawstats Out raw,env sys.odcienv) return "
                 "number cascade"),
             W_stgeomupgrade(
                 "ALTER TYPE st_domain_stats add static function odcistatsdelete (ia "
                 "sys.odciindexinfo,rawstats Out raw,env sys.odcienv) return number cascade")});
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int S_check_st_domain_stats2(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    try {
        int32_t count = 0;
        const int rc = dictionaryCount(
            conn,
            u"SELECT count(*) FROM user_type_methods WHERE type_name = 'ST_DOMAIN_STATS' AND "
            u"method_name = 'ODCISTATSSELECTIVITY'",
            &count);
        if (rc != 0 || count == 3)
            return rc;
        script(conn, {W_stgeomupgrade("CREATE TYPE st_funcs_array IS VARRAY(100) OF VARCHAR2(64)"),
                      W_stgeomupgrade("grant all on st_funcs_array to public")});
        for (const char* column :
             {"index_name NVARCHAR2(30) DEFAULT NULL", "uniqueness VARCHAR2(9) DEFAULT NULL",
              "distinct_keys NUMBER DEFAULT NULL", "blevel NUMBER DEFAULT NULL",
              "leaf_blocks NUMBER DEFAULT NULL", "clustering_factor NUMBER DEFAULT NULL",
              "density NUMBER DEFAULT NULL", "num_rows NUMBER DEFAULT NULL",
              "num_nulls NUMBER DEFAULT NULL", "sample_size NUMBER DEFAULT NULL",
              "last_analyzed DATE DEFAULT NULL", "user_stats VARCHAR2(3) DEFAULT NULL",
              "st_funcs st_funcs_array DEFAULT NULL"})
            dbsetup::ddl(conn, sqlf("ALTER TABLE zel.st_geometry_index ADD %s", column), 1);
        script(
            conn,
            {W_stgeomupgrade(
                 "ALTER TABLE zel.st_geometry_index ADD CONSTRAINT st_geom_idx_uk2 UNIQUE "
                 "(owner,table_name,column_name)"),
             W_stgeomupgrade("DROP VIEW USER_ST_GEOM_INDEX_V"),
             W_stgeomupgrade(
                 "CREATE VIEW USER_ST_GEOM_INDEX_V AS SELECT "
                 "S.table_name,S.column_name,S.grid,S.srid,"
                 "S.commit_int,S.version,S.status,S.index_name,S.uniqueness,S.distinct_keys,S."
                 "blevel,"
                 "S.leaf_blocks,S.clustering_factor,S.density,S.num_rows,S.num_nulls,S.sample_size,"
                 "S.last_analyzed,S.user_stats,S.st_funcs FROM ST_GEOMETRY_INDEX S WHERE S.OWNER "
                 "IN "
                 "(SELECT USER FROM DUAL)"),
             W_stgeomupgrade(
                 "ALTER TYPE st_domain_stats drop static function odcistatsdelete (col "
                 "sys.odcicolinfo,rawstats Out raw,env sys.odcienv) return number cascade"),
             W_stgeomupgrade(
                 "ALTER TYPE st_domain_stats add static function odcistatsdelete (col "
                 "sys.odcicolinfo,ia sys.odciindexinfo,rawstats Out raw,env sys.odcienv) return "
                 "number cascade"),
             W_stgeomupgrade(
                 "ALTER TYPE st_domain_stats add static function odcistatsselectivity (pred "
                 "sys.odcipredinfo,sel OUT NUMBER,args sys.odciargdesclist,strt NUMBER,stop "
                 "NUMBER,object1 zel.st_geometry,object2 zel.st_geometry,env sys.odcienv) return "
                 "number cascade"),
             W_stgeomupgrade(
                 "ALTER TYPE st_domain_stats add static function odcistatsselectivity (pred "
                 "sys.odcipredinfo,sel OUT NUMBER,args sys.odciargdesclist,strt NUMBER,stop "
                 "NUMBER,object1 zel.st_geometry,object2 zel.st_geometry,matrix VARCHAR2,env "
                 "sys.odcienv) return number cascade"),
             W_stgeomupgrade(
                 "ALTER TYPE st_domain_stats add static function odcistatsindexcost (ia "
                 "sys.odciindexinfo,sel NUMBER,cost OUT sys.odcicost,qi sys.odciqueryinfo,pred "
                 "sys.odcipredinfo,args sys.odciargdesclist,strt NUMBER,stop NUMBER,object "
                 "zel.st_geometry,env sys.odcienv) return number cascade"),
             W_stgeomupgrade(
                 "ALTER TYPE st_domain_stats add static function odcistatsindexcost (ia "
                 "sys.odciindexinfo,sel NUMBER,cost OUT sys.odcicost,qi sys.odciqueryinfo,pred "
                 "sys.odcipredinfo,args sys.odciargdesclist,strt NUMBER,stop NUMBER,object "
                 "zel.st_geometry,matrix VARCHAR2,env sys.odcienv) return number cascade"),
             W_stgeomupgrade(
                 "ALTER TYPE st_domain_stats add static function odcistatsfunctioncost (func "
                 "sys.odcifuncinfo,cost OUT sys.odcicost,args sys.odciargdesclist,object1 "
                 "zel.st_geometry,object2 zel.st_geometry,env sys.odcienv) return number cascade"),
             W_stgeomupgrade(
                 "ALTER TYPE st_domain_stats add static function odcistatsfunctioncost (func "
                 "sys.odcifuncinfo,cost OUT sys.odcicost,args sys.odciargdesclist,object1 "
                 "zel.st_geometry,object2 zel.st_geometry,matrix VARCHAR2,env sys.odcienv) return "
                 "number cascade"),
             W_stgeomupgrade(
                 "ALTER TYPE st_domain_methods add attribute cur_own varchar2(30) NULL"),
             W_stgeomupgrade(
                 "ALTER TYPE st_domain_methods add attribute cur_tab varchar2(30) NULL"),
             W_stgeomupgrade(
                 "ALTER TYPE st_domain_methods add attribute cur_col varchar2(30) NULL"),
             W_stgeomupgrade(
                 "ALTER TYPE st_domain_methods add attribute cur_geom zel.st_geometry NULL"),
             W_stgeomupgrade("ALTER TYPE st_domain_methods add attribute cur_op varchar2(30) NULL"),
             W_stgeomupgrade("ALTER TYPE st_domain_methods add attribute cur_mat varchar2(9) NULL"),
             W_stgeomupgrade(
                 "ALTER TYPE st_domain_methods drop static function odciindexstart (sctx IN OUT "
                 "st_domain_methods,ia sys.odciindexinfo,op sys.odcipredinfo,qi "
                 "sys.odciqueryinfo,strt number,stop number,srch_shape st_geometry,env "
                 "sys.odcienv) return number cascade"),
             W_stgeomupgrade(
                 "ALTER TYPE st_domain_methods add static function odciindexstart (sctx IN OUT "
                 "st_domain_methods,ia sys.odciindexinfo,op sys.odcipredinfo,qi "
                 "sys.odciqueryinfo,strt number,stop number,srch_shape zel.st_geometry,env "
                 "sys.odcienv) return number cascade"),
             W_stgeomupgrade(
                 "ALTER TYPE st_domain_methods add static function odciindexstart (sctx IN OUT "
                 "st_domain_methods,ia sys.odciindexinfo,op sys.odcipredinfo,qi "
                 "sys.odciqueryinfo,strt number,stop number,srch_shape zel.st_geometry,matrix "
                 "varchar2,env sys.odcienv) return number cascade")});
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int S_upgrade_operators(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    try {
        int32_t found = 0;
        const int rc = dictionaryCount(
            conn, u"SELECT 1 FROM user_operators WHERE operator_name = 'ST_TRANSFORM'", &found);
        if (rc != 0)
            return rc;
        if (found == 0 &&
            dbsetup::ddl(
                conn,
                W_stgeomupgrade("CREATE OPERATOR ST_Transform BINDING(ST_GEOMETRY,NUMBER) RETURN "
                                "ST_GEOMETRY USING st_geometry_operators.ST_Transform_f"),
                1) == 0)
            script(conn,
                   {W_stgeomupgrade("CREATE PUBLIC SYNONYM ST_Transform FOR ST_Transform"),
                    W_stgeomupgrade("GRANT EXECUTE ON ST_Transform TO PUBLIC WITH GRANT OPTION")});
        for (const char* op : {"st_x", "st_y", "st_z", "st_m"})
            dbsetup::ddl(conn, sqlf("DROP OPERATOR %s FORCE", op), 1);
        for (const char* op : {"st_x", "st_y", "st_z", "st_m"})
            dbsetup::ddl(conn,
                         sqlf("create or replace operator %s binding (zel.st_geometry) return "
                              "number using zel.st_geometry_operators.%s_f",
                              op, op),
                         1);
        for (const char* op : {"st_x", "st_y", "st_z", "st_m"})
            dbsetup::ddl(conn, sqlf("grant execute on %s to public", op), 1);
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int db_stgeom_upgrade_type_specs(_DB_ConnectionRecord* conn) {
    if (conn == nullptr || (conn->install_flags & 0x04) == 0)
        return 0;
    // A dictionary that cannot be read leaves the installation as it is.
    const int rc = S_check_st_domain_stats1(conn);
    return rc != 0 ? rc : S_check_st_domain_stats2(conn);
}

int db_stgeom_upgrade_misc(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return 0;
    try {
        for (const char* op :
             {"st_overlaps", "st_intersects", "st_contains", "st_crosses", "st_disjoint",
              "st_distance", "st_equals", "st_orderingequals", "st_touches", "st_within"})
            dbsetup::ddl(
                conn, sqlf("ALTER indextype st_spatial_index ADD %s(st_geometry,st_geometry)", op),
                1);
        script(
            conn,
            {W_stgeomupgrade("ALTER indextype st_spatial_index ADD "
                             "st_relate(st_geometry,st_geometry,varchar2)"),
             W_stgeomupgrade("alter indextype st_spatial_index using st_domain_methods"),
             W_stgeomupgrade("grant execute on st_spatial_index to public with grant option"),
             W_stgeomupgrade("GRANT EXECUTE ON st_domain_methods TO PUBLIC WITH GRANT OPTION"),
             W_stgeomupgrade("DISASSOCIATE STATISTICS FROM FUNCTIONS st_domain_operators"),
             W_stgeomupgrade("DISASSOCIATE STATISTICS FROM PACKAGES zel.st_domain_operators"),
             W_stgeomupgrade("DISASSOCIATE STATISTICS FROM PACKAGES zel.st_relation_operators"),
             W_stgeomupgrade("ASSOCIATE STATISTICS WITH TYPES ST_GEOMETRY USING st_domain_stats"),
             W_stgeomupgrade(
                 "ASSOCIATE STATISTICS WITH INDEXTYPES st_spatial_index USING st_domain_stats"),
             W_stgeomupgrade("ASSOCIATE STATISTICS WITH PACKAGES zel.st_domain_operators USING "
                             "st_domain_stats"),
             W_stgeomupgrade("ASSOCIATE STATISTICS WITH PACKAGES zel.st_relation_operators USING "
                             "st_domain_stats")});
        S_upgrade_operators(conn);
    } catch (...) {
    }
    return 0;
}
