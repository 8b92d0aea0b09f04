// The ST_GEOMETRY installation's administration (dbstgeom_admin.h): the
// metadata schema, the synonyms, grants and operators of the type, its
// domain index type, and the removal of an installation. Each statement
// runs as DDL through the statement layer; the creation steps undo what
// they made when a statement fails.

#include "dbstgeom_admin.h"

#include <cstdlib>
#include <string>

#include "dbconn.h"
#include "dbsetup_support.h"
#include "dbstgeom_sref.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace {

using dbsetup::sqlf;

constexpr const char* kCoord =
    "CREATE TABLE ST_COORDINATE_SYSTEMS (name            NVARCHAR2(128),type            NVARC"
    "HAR2(128),definition      VARCHAR2(2048),organization    NVARCHAR2(128),id              "
    "INTEGER,description     NVARCHAR2(256),CONSTRAINT st_crdsys_pk PRIMARY KEY(id) USING IND"
    "EX %U) %U";

constexpr const char* kCrefTrg =
    "CREATE OR REPLACE TRIGGER TG_ST_CREF_SYS BEFORE INSERT ON ST_COORDINATE_SYSTEMS FOR EACH"
    " ROW DECLARE buffer   NCHAR(6); BEGIN buffer := substr(:NEW.DEFINITION,1,6); IF buffer ="
    " TO_NCHAR('GEOGCS') THEN :NEW.TYPE := TO_NCHAR('GEOGRAPHIC'); ELSIF buffer = TO_NCHAR('P"
    "ROJCS') THEN :NEW.TYPE := TO_NCHAR('PROJECTED'); ELSE :NEW.TYPE := TO_NCHAR('UNSPECIFIED"
    "'); END IF; END;";

constexpr const char* kSprefSeq =
    "CREATE SEQUENCE ST_SPREF_SEQ START WITH 1 INCREMENT BY 1 NOCACHE NOCYCLE";

constexpr const char* kSpref =
    "CREATE TABLE ST_SPATIAL_REFERENCES (sr_name          NVARCHAR2(128) NOT NULL,srid       "
    "      INTEGER ,x_offset         FLOAT(126) NOT NULL,y_offset         FLOAT(126) NOT NULL"
    ",xyunits          FLOAT(126) NOT NULL,z_offset         FLOAT(126) NOT NULL,z_scale      "
    "    FLOAT(126) NOT NULL,m_offset         FLOAT(126) NOT NULL,m_scale          FLOAT(126)"
    " NOT NULL,min_x            FLOAT(126) NOT NULL,max_x            FLOAT(126) NOT NULL,min_"
    "y            FLOAT(126) NOT NULL,max_y            FLOAT(126) NOT NULL,min_z            F"
    "LOAT(126),max_z            FLOAT(126),min_m            FLOAT(126),max_m            FLOAT"
    "(126),cs_id            INTEGER,cs_name          NVARCHAR2(128) NOT NULL,cs_type         "
    " NVARCHAR2(128) NOT NULL,organization     NVARCHAR2(128),org_coordsys_id  INTEGER,defini"
    "tion       VARCHAR2(2048) NOT NULL,description      NVARCHAR2(256),CONSTRAINT st_sprefs_"
    "pk PRIMARY KEY (srid) USING INDEX %U,CONSTRAINT st_sprefs_fk1 FOREIGN KEY (cs_id) REFERE"
    "NCES ZEL.ST_COORDINATE_SYSTEMS(id)) %U";

constexpr const char* kSprefTrg =
    "CREATE OR REPLACE TRIGGER TG_ST_SPATIAL_REF_SRID BEFORE INSERT OR UPDATE OF SRID ON ST_S"
    "PATIAL_REFERENCES FOR EACH ROW DECLARE CURSOR select_seq IS SELECT ST_SPREF_SEQ.nextval "
    "FROM dual; SEQ_O         NUMBER; INVALID_SEQ   EXCEPTION; BEGIN IF INSERTING THEN OPEN s"
    "elect_seq; FETCH select_seq INTO SEQ_O; IF select_seq%%NOTFOUND THEN RAISE INVALID_SEQ; "
    "ELSE CLOSE select_seq; END IF; :NEW.SRID := SEQ_O; END IF; EXCEPTION WHEN INVALID_SEQ TH"
    "EN raise_application_error (-20201,'ST_SPATIAL_REFERENCES sequenceST_SPREF_SEQ not found"
    ".'); CLOSE select_seq; END;";

constexpr const char* kGeomidSeq =
    "CREATE SEQUENCE ST_GEOM_ID_SEQ START WITH 1 INCREMENT BY 1 NOCACHE NOCYCLE";

constexpr const char* kGcols =
    "CREATE TABLE ST_GEOMETRY_COLUMNS (owner          NVARCHAR2(32) DEFAULT USER,table_name  "
    "    NVARCHAR2(32),column_name     NVARCHAR2(32),geometry_type   NVARCHAR2(32),properties"
    "      INTEGER NULL,srid            INTEGER,geom_id         INTEGER NOT NULL,CONSTRAINT g"
    "eom_cols_pk PRIMARY KEY (owner,table_name,column_name) USING INDEX %U,CONSTRAINT geom_sr"
    "id_fk1 FOREIGN KEY (srid) REFERENCES ST_SPATIAL_REFERENCES(srid),CONSTRAINT geom_id_uk U"
    "NIQUE (geom_id)) %U";

constexpr const char* kGcolTrg =
    "CREATE OR REPLACE TRIGGER TG_GCOL_NAME BEFORE INSERT OR UPDATE OF OWNER,TABLE_NAME,COLUM"
    "N_NAME,GEOMETRY_TYPE ON ST_GEOMETRY_COLUMNS FOR EACH ROW DECLARE CURSOR select_seq IS SE"
    "LECT ST_GEOM_ID_SEQ.nextval FROM dual; SEQ_O         NUMBER; INVALID_SEQ   EXCEPTION; BE"
    "GIN :NEW.OWNER := UPPER(:NEW.OWNER); :NEW.TABLE_NAME := UPPER(:NEW.TABLE_NAME); :NEW.COL"
    "UMN_NAME := UPPER(:NEW.COLUMN_NAME); :NEW.GEOMETRY_TYPE := UPPER(:NEW.GEOMETRY_TYPE); IF"
    " INSERTING THEN OPEN select_seq; FETCH select_seq INTO SEQ_O; IF select_seq%%NOTFOUND TH"
    "EN RAISE INVALID_SEQ; ELSE CLOSE select_seq; END IF; :NEW.GEOM_ID := SEQ_O; END IF; EXCE"
    "PTION WHEN INVALID_SEQ THEN raise_application_error (-20005,'ST_GEOMETRY_COLUMNS sequenc"
    "e ST_GEOM_ID_SEQ not found.'); CLOSE select_seq; END;";

constexpr const char* kUserGcolsV =
    "CREATE VIEW USER_ST_GEOMETRY_COLUMNS_V AS SELECT table_name,column_name,geometry_type,pr"
    "operties,srid FROM st_geometry_columns WHERE owner IN (SELECT USER FROM DUAL)";

constexpr const char* kAllGcolsV =
    "CREATE VIEW ALL_ST_GEOMETRY_COLUMNS_V AS SELECT owner,table_name,column_name,geometry_ty"
    "pe,properties,srid FROM st_geometry_columns";

constexpr const char* kGridInfo =
    "CREATE TYPE SP_GRID_INFO AS OBJECT (grid1 NUMBER, grid2 NUMBER, grid3 NUMBER)";

constexpr const char* kFuncsArray = "CREATE TYPE st_funcs_array IS VARRAY(100) OF VARCHAR2(64)";

constexpr const char* kGindex =
    "CREATE TABLE ST_GEOMETRY_INDEX (owner           NVARCHAR2(32) DEFAULT USER,table_name   "
    "   NVARCHAR2(32),column_name     NVARCHAR2(32),index_id        INTEGER NOT NULL,grid    "
    "        SP_GRID_INFO,srid            INTEGER NOT NULL,commit_int      INTEGER DEFAULT 0,"
    "version         INTEGER DEFAULT 920,status          NVARCHAR2(10) DEFAULT 'ENABLED',inde"
    "x_name      NVARCHAR2(30) DEFAULT NULL,uniqueness      VARCHAR2(9) DEFAULT NULL,distinct"
    "_keys   NUMBER DEFAULT NULL,blevel          NUMBER DEFAULT NULL,leaf_blocks     NUMBER D"
    "EFAULT NULL,clustering_factor NUMBER DEFAULT NULL,density         NUMBER DEFAULT NULL,nu"
    "m_rows        NUMBER DEFAULT NULL,num_nulls       NUMBER DEFAULT NULL,sample_size     NU"
    "MBER DEFAULT NULL,last_analyzed   DATE DEFAULT NULL,user_stats      VARCHAR2(3) DEFAULT "
    "NULL,st_funcs        st_funcs_array DEFAULT NULL,CONSTRAINT st_geom_idx_uk UNIQUE (index"
    "_id) USING INDEX %U,CONSTRAINT st_geom_idx_fk1 FOREIGN KEY (owner,table_name,column_name"
    ") REFERENCES ST_GEOMETRY_COLUMNS (owner,table_name,column_name),CONSTRAINT st_geom_idx_f"
    "k2 FOREIGN KEY (srid) REFERENCES ST_SPATIAL_REFERENCES(srid),CONSTRAINT st_geom_idx_uk2 "
    "UNIQUE (owner,table_name,column_name),CONSTRAINT st_geom_idx_ck1 CHECK(UPPER(status) IN "
    "('ENABLED','DISABLED','LOADING'))) %U";

constexpr const char* kGindexTrg =
    "CREATE OR REPLACE TRIGGER TG_ST_GEOMINDEX_NAME BEFORE INSERT OR UPDATE OF OWNER,TABLE_NA"
    "ME,COLUMN_NAME,INDEX_ID,STATUS ON ST_GEOMETRY_INDEX FOR EACH ROW DECLARE CURSOR select_i"
    "d (in_owner NVARCHAR2,in_table NVARCHAR2,in_col NVARCHAR2) IS SELECT geom_id FROM st_geo"
    "metry_columns WHERE owner = in_owner AND table_name = in_table AND column_name = in_col;"
    " GEOM_ID_O         NUMBER; NO_GEOM_MATCH     EXCEPTION; BEGIN :NEW.OWNER := UPPER(:NEW.O"
    "WNER); :NEW.TABLE_NAME  := UPPER(:NEW.TABLE_NAME); :NEW.COLUMN_NAME := UPPER(:NEW.COLUMN"
    "_NAME); :NEW.STATUS      := UPPER(:NEW.STATUS); IF INSERTING THEN OPEN select_id (:NEW.O"
    "WNER,:NEW.TABLE_NAME,:NEW.COLUMN_NAME); FETCH select_id INTO GEOM_ID_O; IF select_id%%NO"
    "TFOUND THEN RAISE NO_GEOM_MATCH; ELSE CLOSE select_id; END IF; :NEW.INDEX_ID := GEOM_ID_"
    "O; END IF; EXCEPTION WHEN NO_GEOM_MATCH THEN raise_application_error (-20002,'ST_GEOMETR"
    "Y_COLUMNS '||:NEW.OWNER||'.'||:NEW.TABLE_NAME||'.'||:NEW.COLUMN_NAME||' not found.'); CL"
    "OSE select_id; END;";

constexpr const char* kUserGindexV =
    "CREATE VIEW USER_ST_GEOM_INDEX_V AS SELECT S.table_name,S.column_name,S.grid,S.srid,S.co"
    "mmit_int,S.version,S.status,S.index_name,S.uniqueness,S.distinct_keys,S.blevel,S.leaf_bl"
    "ocks,S.clustering_factor,S.density,S.num_rows,S.num_nulls,S.sample_size,S.last_analyzed,"
    "S.user_stats,S.st_funcs FROM ST_GEOMETRY_INDEX S WHERE S.OWNER IN (SELECT USER FROM DUAL"
    ")";

constexpr const char* kUnits =
    " CREATE TABLE ST_UNITS_OF_MEASURE (UNIT_NAME         NVARCHAR2(128) NOT NULL,UNIT_TYPE  "
    "       NVARCHAR2(128) NOT NULL,CONVERSION_FACTOR FLOAT(126) NOT NULL,DESCRIPTION       N"
    "VARCHAR2(256)) %U";

const char* const kTypes[] = {
    "ST_Geometry",        "ST_Point",         "ST_Curve",         "ST_Surface",
    "ST_GeomCollection",  "ST_Linestring",    "ST_Polygon",       "ST_MultiPoint",
    "ST_MultiLinestring", "ST_MultiPolygon",  "ST_MultiCurve",    "ST_MultiSurface",
    "ST_GeomFromText",    "ST_PointFromText", "ST_LineFromText",  "ST_PolyFromText",
    "ST_MPointFromtext",  "ST_MLineFromText", "ST_MPolyFromText", nullptr};

const char* const kRelations[] = {
    "ST_Contains",       "ST_Within", "ST_Intersects", "ST_Overlaps", "ST_Touches", "ST_Crosses",
    "ST_Orderingequals", "ST_Equals", "ST_Disjoint",   "ST_Distance", nullptr};

const char* const kOperatorNames[] = {"ST_AsText",
                                      "ST_AsBinary",
                                      "ST_GeomFromWkb",
                                      "ST_Boundary",
                                      "ST_CoordDim",
                                      "ST_Dimension",
                                      "ST_Envelope",
                                      "ST_Geometry",
                                      "ST_Is3D",
                                      "ST_IsMeasured",
                                      "ST_IsClosed",
                                      "ST_IsEmpty",
                                      "ST_IsRing",
                                      "ST_IsSimple",
                                      "ST_Area",
                                      "ST_Buffer",
                                      "ST_Relate",
                                      "ST_Centroid",
                                      "ST_ConvexHull",
                                      "ST_StartPoint",
                                      "ST_EndPoint",
                                      "ST_PointOnSurface",
                                      "ST_ExteriorRing",
                                      "ST_InteriorRingN",
                                      "ST_NumInteriorRing",
                                      "ST_NumGeometries",
                                      "ST_GeometryN",
                                      "ST_GeometryType",
                                      "ST_Difference",
                                      "ST_Union",
                                      "ST_SymmetricDiff",
                                      "ST_PointN",
                                      "ST_Intersection",
                                      "ST_Transform",
                                      "ST_Entity",
                                      "ST_Numpoints",
                                      "ST_MinX",
                                      "ST_MaxX",
                                      "ST_MinY",
                                      "ST_MaxY",
                                      "ST_MinZ",
                                      "ST_MaxZ",
                                      "ST_MinM",
                                      "ST_MaxM",
                                      "ST_Length",
                                      "ST_Srid",
                                      "ST_X",
                                      "ST_Y",
                                      "ST_Z",
                                      "ST_M",
                                      nullptr};

// The geometry operators in the order they are made: name, binding, result
// and the function behind (in st_geometry_operators unless the package is
// given).
struct Operator {
    const char* name;
    const char* binding;
    const char* result;
    const char* function;
    const char* package;
};
constexpr const char* kGeometry = "ST_GEOMETRY";
constexpr const char* kNumber = "NUMBER";
const Operator kOperators[] = {
    {"ST_AsText", kGeometry, "CLOB", "ST_AsText_f", nullptr},
    {"ST_AsBinary", kGeometry, "BLOB", "ST_AsBinary_f", nullptr},
    {"ST_GeomFromWkb", "BLOB,NUMBER", kGeometry, "ST_GeomFromWkb_f", nullptr},
    {"ST_Boundary", kGeometry, kGeometry, "ST_Boundary_f", nullptr},
    {"ST_CoordDim", kGeometry, kNumber, "ST_CoordDim_f", nullptr},
    {"ST_Dimension", kGeometry, kNumber, "ST_Dimension_f", nullptr},
    {"ST_Envelope", kGeometry, "ST_POLYGON", "ST_Envelope_f", nullptr},
    {"ST_GeometryType", kGeometry, "VARCHAR2", "ST_GeometryType_f", nullptr},
    {"ST_Is3D", kGeometry, kNumber, "ST_Is3D_f", nullptr},
    {"ST_IsMeasured", kGeometry, kNumber, "ST_IsMeasured_f", nullptr},
    {"ST_IsClosed", kGeometry, kNumber, "ST_IsClosed_f", nullptr},
    {"ST_IsEmpty", kGeometry, kNumber, "ST_IsEmpty_f", nullptr},
    {"ST_IsRing", kGeometry, kNumber, "ST_IsRing_f", nullptr},
    {"ST_IsSimple", kGeometry, kNumber, "ST_IsSimple_f", nullptr},
    {"ST_Area", kGeometry, kNumber, "ST_Area_f", nullptr}, // and its second binding
    {"ST_Buffer", "ST_GEOMETRY,NUMBER", kGeometry, "ST_Buffer_f", nullptr},
    {"ST_Relate", "ST_GEOMETRY,ST_GEOMETRY,VARCHAR2", kNumber, "ST_Relate_f",
     "st_relation_operators"},
    {"ST_Centroid", kGeometry, "ST_POINT", "ST_Centroid_f", nullptr},
    {"ST_ConvexHull", kGeometry, kGeometry, "ST_ConvexHull_f", nullptr},
    {"ST_StartPoint", kGeometry, "ST_POINT", "ST_StartPoint_f", nullptr},
    {"ST_EndPoint", kGeometry, "ST_POINT", "ST_EndPoint_f", nullptr},
    {"ST_PointOnSurface", kGeometry, "ST_POINT", "ST_PointOnSurface_f", nullptr},
    {"ST_ExteriorRing", kGeometry, "ST_LINESTRING", "ST_ExteriorRing_f", nullptr},
    {"ST_InteriorRingN", "ST_GEOMETRY,NUMBER", "ST_LINESTRING", "ST_InteriorRingN_f", nullptr},
    {"ST_NumInteriorRing", kGeometry, kNumber, "ST_NumInteriorRing_f", nullptr},
    {"ST_NumGeometries", "ST_GEOMCOLLECTION", kNumber, "ST_NumGeometries_f", nullptr},
    {"ST_GeometryN", "ST_GEOMCOLLECTION,NUMBER", kGeometry, "ST_GeometryN_f", nullptr},
    {"ST_Difference", "ST_GEOMETRY,ST_GEOMETRY", kGeometry, "ST_Difference_f", nullptr},
    {"ST_Union", "ST_GEOMETRY,ST_GEOMETRY", kGeometry, "ST_Union_f", nullptr},
    {"ST_SymmetricDiff", "ST_GEOMETRY,ST_GEOMETRY", kGeometry, "ST_SymmetricDiff_f", nullptr},
    {"ST_PointN", "ST_GEOMETRY,NUMBER", "ST_POINT", "ST_PointN_f", nullptr},
    {"ST_Intersection", "ST_GEOMETRY,ST_GEOMETRY", kGeometry, "ST_Intersection_f", nullptr},
    {"ST_Transform", "ST_GEOMETRY,NUMBER", kGeometry, "ST_Transform_f", nullptr},
    {"ST_Entity", kGeometry, kNumber, "ST_Entity_f", nullptr},
    {"ST_Numpoints", kGeometry, kNumber, "ST_Numpoints_f", nullptr},
    {"ST_MinX", kGeometry, kNumber, "ST_MinX_f", nullptr},
    {"ST_MaxX", kGeometry, kNumber, "ST_MaxX_f", nullptr},
    {"ST_MinY", kGeometry, kNumber, "ST_MinY_f", nullptr},
    {"ST_MaxY", kGeometry, kNumber, "ST_MaxY_f", nullptr},
    {"ST_MinZ", kGeometry, kNumber, "ST_MinZ_f", nullptr},
    {"ST_MaxZ", kGeometry, kNumber, "ST_MaxZ_f", nullptr},
    {"ST_MinM", kGeometry, kNumber, "ST_MinM_f", nullptr},
    {"ST_MaxM", kGeometry, kNumber, "ST_MaxM_f", nullptr},
    {"ST_Length", kGeometry, kNumber, "ST_Length_f", nullptr},
    {"ST_Srid", kGeometry, kNumber, "ST_Srid_f", nullptr},
    {"ST_X", kGeometry, kNumber, "ST_x_f", nullptr},
    {"ST_Y", kGeometry, kNumber, "ST_y_f", nullptr},
    {"ST_Z", kGeometry, kNumber, "ST_z_f", nullptr},
    {"ST_M", kGeometry, kNumber, "ST_m_f", nullptr},
};

// A statement with error printing on: 0 or its code.
int run(_DB_ConnectionRecord* conn, const std::u16string& sql) {
    return dbsetup::ddl(conn, sql, 1);
}

// A statement whose failure is ignored (the transaction state reset after
// it): its code, which callers may use as the result of a last drop.
int quiet(_DB_ConnectionRecord* conn, const std::u16string& sql) {
    return dbsetup::ddl(conn, sql, 0, 3);
}

void dropTypeSynonyms(_DB_ConnectionRecord* conn) {
    for (const char* const* t = kTypes; *t; ++t)
        quiet(conn, sqlf("DROP PUBLIC SYNONYM %s", *t));
}

// Each name's synonym and grant: 0 or the first failure.
int synonymsAndGrants(_DB_ConnectionRecord* conn, const char* const* names) {
    for (const char* const* n = names; *n; ++n) {
        int rc = run(conn, sqlf("CREATE PUBLIC SYNONYM %s FOR %s", *n, *n));
        if (rc == 0)
            rc = run(conn, sqlf("GRANT EXECUTE ON %s TO PUBLIC WITH GRANT OPTION", *n));
        if (rc != 0)
            return rc;
    }
    return 0;
}

} // namespace

int db_stgeom_drop_metadata_tables(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return 0;
    for (const char* sql :
         {"DROP PUBLIC SYNONYM USER_ST_GEOM_INDEX", "DROP VIEW USER_ST_GEOM_INDEX_V",
          "DROP TRIGGER TG_ST_GEOMINDEX_NAME", "DROP TABLE ST_GEOMETRY_INDEX",
          "DROP TABLE ST_UNITS_OF_MEASURE", "DROP TYPE SP_GRID_INFO",
          "DROP PUBLIC SYNONYM USER_ST_GEOMETRY_COLUMNS",
          "DROP PUBLIC SYNONYM ALL_ST_GEOMETRY_COLUMNS", "DROP VIEW USER_ST_GEOMETRY_COLUMNS_V",
          "DROP VIEW ALL_ST_GEOMETRY_COLUMNS_V", "DROP SEQUENCE ST_GEOM_ID_SEQ",
          "DROP TRIGGER TG_GCOL_NAME", "DROP TABLE ST_GEOMETRY_COLUMNS",
          "DROP SEQUENCE ST_SPREF_SEQ", "DROP TRIGGER TG_ST_SPATIAL_REF_SRID",
          "DROP TABLE ST_SPATIAL_REFERENCES", "DROP TRIGGER TG_ST_CREF_SYS",
          "DROP TABLE ST_COORDINATE_SYSTEMS"})
        quiet(conn, dbsetup::widen(sql));
    return 0;
}

int db_stgeom_create_metadata_tables(_DB_ConnectionRecord* conn,
                                     const _DB_SystemStorageConfig* storage) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    const std::u16string index =
        dbsetup::clause(storage, dbsetup::Clause::BIndexUser, "PCTFREE 0 INITRANS 4 NOLOGGING");
    const std::u16string table =
        dbsetup::clause(storage, dbsetup::Clause::BStorage, "PCTFREE 0 INITRANS 4");
    const WCHAR* ix = index.c_str();
    const WCHAR* tb = table.c_str();
    try {
        const std::u16string steps[] = {
            sqlf(kCoord, ix, tb),       dbsetup::widen(kCrefTrg),   dbsetup::widen(kSprefSeq),
            sqlf(kSpref, ix, tb),       dbsetup::widen(kSprefTrg),  dbsetup::widen(kGeomidSeq),
            sqlf(kGcols, ix, tb),       dbsetup::widen(kGcolTrg),   dbsetup::widen(kUserGcolsV),
            dbsetup::widen(kAllGcolsV), dbsetup::widen(kGridInfo),  dbsetup::widen(kFuncsArray),
            sqlf(kGindex, ix, tb),      dbsetup::widen(kGindexTrg), dbsetup::widen(kUserGindexV),
            sqlf(kUnits, tb),
        };
        for (const std::u16string& sql : steps) {
            const int rc = run(conn, sql);
            if (rc != 0) {
                db_stgeom_drop_metadata_tables(conn);
                return rc;
            }
        }
        struct Grant {
            const char* sql;
            bool dropFirst; // a synonym: its drop runs before, its failure ignored
        };
        const Grant grants[] = {
            {"GRANT SELECT ON ST_COORDINATE_SYSTEMS TO PUBLIC WITH GRANT OPTION", false},
            {"GRANT SELECT ON ST_SPATIAL_REFERENCES TO PUBLIC WITH GRANT OPTION", false},
            {"GRANT SELECT ON ST_GEOMETRY_COLUMNS TO PUBLIC WITH GRANT OPTION", false},
            {"CREATE PUBLIC SYNONYM USER_ST_GEOMETRY_COLUMNS FOR USER_ST_GEOMETRY_COLUMNS_V", true},
            {"GRANT SELECT,UPDATE,INSERT,DELETE ON USER_ST_GEOMETRY_COLUMNS TO PUBLIC", false},
            {"CREATE PUBLIC SYNONYM ALL_ST_GEOMETRY_COLUMNS FOR ALL_ST_GEOMETRY_COLUMNS_V", true},
            {"GRANT SELECT,UPDATE,INSERT,DELETE ON ALL_ST_GEOMETRY_COLUMNS TO PUBLIC", false},
            {"GRANT EXECUTE ON SP_GRID_INFO TO PUBLIC WITH GRANT OPTION", false},
            {"GRANT ALL ON ST_FUNCS_ARRAY TO PUBLIC WITH GRANT OPTION", false},
            {"GRANT SELECT,UPDATE,INSERT,DELETE ON ST_GEOMETRY_INDEX TO PUBLIC", false},
            {"CREATE PUBLIC SYNONYM USER_ST_GEOM_INDEX FOR USER_ST_GEOM_INDEX_V", true},
            {"GRANT SELECT,UPDATE,INSERT,DELETE ON USER_ST_GEOM_INDEX TO PUBLIC", false},
        };
        for (const Grant& g : grants) {
            const std::string text = g.sql;
            if (g.dropFirst) {
                const size_t end = text.find(" FOR ");
                quiet(conn,
                      dbsetup::widen(("DROP PUBLIC SYNONYM " + text.substr(22, end - 22)).c_str()));
            }
            const int rc = run(conn, dbsetup::widen(g.sql));
            if (rc != 0) {
                db_stgeom_drop_metadata_tables(conn);
                return rc;
            }
        }
    } catch (...) {
        db_stgeom_drop_metadata_tables(conn);
        return ZE_OUT_OF_SVMEM;
    }
    ZES_wstrncpy(conn->stgeom_owner, dbsetup::owner(conn), DB_NAME_UNITS);
    conn->stgeom_owner[DB_NAME_UNITS] = 0;
    return 0;
}

int db_stgeom_drop_synonyms(_DB_ConnectionRecord* conn) {
    if (conn != nullptr)
        dropTypeSynonyms(conn);
    return 0;
}

int db_stgeom_drop_rel_synonyms(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return 0;
    for (const char* const* n = kRelations; *n; ++n) {
        quiet(conn, sqlf("DROP PUBLIC SYNONYM %s", *n));
        quiet(conn, sqlf("DROP OPERATOR %s FORCE", *n));
    }
    return 0;
}

int db_stgeom_create_rel_synonyms(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    db_stgeom_drop_rel_synonyms(conn);
    for (const char* const* n = kRelations; *n; ++n) {
        int rc = run(conn, sqlf("CREATE OR REPLACE OPERATOR %s BINDING(ST_GEOMETRY,ST_GEOMETRY) "
                                "RETURN NUMBER USING st_relation_operators.%s_f",
                                *n, *n));
        if (rc == 0)
            rc = run(conn, sqlf("CREATE PUBLIC SYNONYM %s FOR %s", *n, *n));
        if (rc == 0)
            rc = run(conn, sqlf("GRANT EXECUTE ON %s TO PUBLIC WITH GRANT OPTION", *n));
        if (rc != 0) {
            db_stgeom_drop_rel_synonyms(conn);
            return rc;
        }
    }
    return 0;
}

int db_stgeom_drop_geomoper_synonyms(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return 0;
    for (const char* const* n = kOperatorNames; *n; ++n) {
        quiet(conn, sqlf("DROP PUBLIC SYNONYM %s", *n));
        quiet(conn, sqlf("DROP OPERATOR %s FORCE", *n));
    }
    return 0;
}

int db_stgeom_create_geomoper_synonyms(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    db_stgeom_drop_geomoper_synonyms(conn);
    for (const Operator& o : kOperators) {
        std::u16string sql =
            sqlf("CREATE OR REPLACE OPERATOR %s BINDING(%s) RETURN %s USING %s.%s", o.name,
                 o.binding, o.result, o.package ? o.package : "st_geometry_operators", o.function);
        if (std::string(o.name) == "ST_Area")
            sql += dbsetup::widen(
                ",(ST_GEOMETRY,VARCHAR2) RETURN NUMBER USING st_geometry_operators.st_areaunits_f");
        const int rc = run(conn, sql);
        if (rc != 0) {
            db_stgeom_drop_geomoper_synonyms(conn);
            return rc;
        }
    }
    return synonymsAndGrants(conn, kOperatorNames);
}

int db_stgeom_create_grants_synonyms(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    dropTypeSynonyms(conn);
    int rc = synonymsAndGrants(conn, kTypes);
    if (rc != 0) {
        dropTypeSynonyms(conn);
        return rc;
    }
    rc = db_stgeom_create_rel_synonyms(conn);
    if (rc == 0) {
        rc = db_stgeom_create_geomoper_synonyms(conn);
        if (rc != 0)
            db_stgeom_drop_geomoper_synonyms(conn);
    }
    if (rc != 0) {
        db_stgeom_drop_rel_synonyms(conn);
        dropTypeSynonyms(conn);
    }
    return rc;
}

int db_stgeom_drop_domain_index(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return 0;
    quiet(conn, dbsetup::widen("DROP PUBLIC SYNONYM ST_EnvIntersects"));
    quiet(conn, dbsetup::widen("DROP OPERATOR ST_EnvIntersects FORCE"));
    return quiet(conn, dbsetup::widen("DROP INDEXTYPE ST_SPATIAL_INDEX FORCE"));
}

int db_stgeom_create_domain_index(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    db_stgeom_drop_domain_index(conn);
    for (const char* sql :
         {"CREATE OR REPLACE OPERATOR ST_EnvIntersects "
          "BINDING(ST_GEOMETRY,NUMBER,NUMBER,NUMBER,NUMBER) RETURN NUMBER USING "
          "st_domain_operators.ST_EnvIntersects_Env_f,(ST_GEOMETRY,ST_GEOMETRY) RETURN NUMBER "
          "USING st_domain_operators.ST_EnvIntersects_Shape_f",
          "GRANT EXECUTE ON ST_EnvIntersects TO PUBLIC WITH GRANT OPTION",
          "CREATE PUBLIC SYNONYM ST_EnvIntersects FOR ST_EnvIntersects",
          "GRANT EXECUTE ON ST_EnvIntersects TO PUBLIC WITH GRANT OPTION",
          "CREATE OR REPLACE INDEXTYPE ST_Spatial_Index FOR "
          "ST_EnvIntersects(ST_GEOMETRY,NUMBER,NUMBER,NUMBER,NUMBER),ST_EnvIntersects(ST_"
          "GEOMETRY,ST_GEOMETRY),ST_Overlaps(st_geometry,st_geometry),ST_Intersects(ST_GEOMETRY,"
          "ST_GEOMETRY),ST_Contains(ST_GEOMETRY,ST_GEOMETRY),ST_Crosses(ST_GEOMETRY,ST_GEOMETRY)"
          ",ST_Disjoint(ST_GEOMETRY,ST_GEOMETRY),ST_Distance(ST_GEOMETRY,ST_GEOMETRY),ST_Equals("
          "ST_GEOMETRY,ST_GEOMETRY),ST_Orderingequals(ST_GEOMETRY,ST_GEOMETRY),ST_Touches(ST_"
          "GEOMETRY,ST_GEOMETRY),ST_Within(ST_GEOMETRY,ST_GEOMETRY),ST_Relate(ST_GEOMETRY,ST_"
          "GEOMETRY,varchar2) USING st_domain_methods WITH LOCAL RANGE PARTITION",
          "GRANT EXECUTE ON st_spatial_index TO PUBLIC WITH GRANT OPTION",
          "GRANT EXECUTE ON st_domain_methods TO PUBLIC WITH GRANT OPTION",
          "ASSOCIATE STATISTICS WITH TYPES ST_GEOMETRY USING st_domain_stats",
          "ASSOCIATE STATISTICS WITH INDEXTYPES st_spatial_index USING st_domain_stats",
          "ASSOCIATE STATISTICS WITH PACKAGES zel.st_domain_operators USING zel.st_domain_stats",
          "ASSOCIATE STATISTICS WITH PACKAGES zel.st_relation_operators USING "
          "zel.st_domain_stats"}) {
        const int rc = run(conn, dbsetup::widen(sql));
        if (rc != 0)
            return rc;
    }
    return db_stgeom_coordinate_ref_load(conn);
}

int db_stgeom_remove_all(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return 0;
    const WCHAR* owner = dbsetup::owner(conn);
    for (const char* sql : {"drop package %U.st_geometry_operators",
                            "drop package %U.st_relation_operators",
                            "drop package %U.st_domain_operators",
                            "drop type %U.st_geomfromtext force",
                            "drop type %U.st_mpolyfromtext force",
                            "drop type %U.st_polyfromtext force",
                            "drop type %U.st_mlinefromtext force",
                            "drop type %U.st_linefromtext force",
                            "drop type %U.st_mpointfromtext force",
                            "drop type %U.st_pointfromtext force",
                            "drop type %U.st_multipolygon force",
                            "drop type %U.st_multilinestring force",
                            "drop type %U.st_multisurface force",
                            "drop type %U.st_multicurve force",
                            "drop type %U.st_multipoint force",
                            "drop type %U.st_polygon force",
                            "drop type %U.st_linestring force",
                            "drop type %U.st_geomcollection force",
                            "drop type %U.st_surface force",
                            "drop type %U.st_curve force",
                            "drop type %U.st_point force",
                            "drop type %U.st_geometry force",
                            "drop type %U.st_domain_stats force",
                            "drop type %U.st_domain_methods force",
                            "drop package %U.spx_util",
                            "drop package %U.st_type_export",
                            "drop package %U.st_cref_util",
                            "drop package %U.st_spref_util",
                            "drop package %U.st_geom_cols_util",
                            "drop package %U.st_geom_util",
                            "drop package %U.st_type_util",
                            "drop package %U.st_type_user",
                            "drop package %U.st_geometry_vexlib_pkg"})
        quiet(conn, sqlf(sql, owner));
    db_stgeom_drop_domain_index(conn);
    db_stgeom_drop_rel_synonyms(conn);
    db_stgeom_drop_geomoper_synonyms(conn);
    db_stgeom_drop_synonyms(conn);
    db_stgeom_drop_metadata_tables(conn);
    quiet(conn, sqlf("drop indextype %U.st_spatial_index force", owner));
    quiet(conn, sqlf("drop operator %U.st_envintersects force", owner));
    return quiet(conn, sqlf("drop function %U.st_envintersects_f", owner));
}

int db_stgeom_create_library(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    const char* home = std::getenv("ZELHOME");
    std::string path = home ? home : "";
    path += "/lib/libst_vexlib.so";
    return run(conn,
               dbsetup::widen(("CREATE OR REPLACE LIBRARY st_vexlib IS '" + path + "'").c_str()));
}

int db_stgeom_drop_library(_DB_ConnectionRecord* conn) {
    return conn == nullptr ? 0 : quiet(conn, dbsetup::widen("DROP LIBRARY st_vexlib"));
}
