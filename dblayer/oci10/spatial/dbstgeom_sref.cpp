// ST_GEOMETRY spatial references (dbstgeom_sref.h).

#include "dbstgeom_sref.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbadm_util.h"
#include "dbcache.h"
#include "dbconn.h"
#include "dberror.h"
#include "dblayer_cache.h"
#include "dbname.h"
#include "dboci.h"
#include "dbs_state_block.h"
#include "dbsql_binds.h"
#include "dbsref_io.h"
#include "projeng.h"
#include "shapegeom.h"
#include "zelconfig.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelwstr.h"

namespace {

using dbsstate::W;

// The text with every "%U" replaced by the ST_GEOMETRY owner.
std::u16string withStOwner(_DB_ConnectionRecord* conn, const char* text) {
    // Table, package and type names cannot be bind variables, so the owner goes into the text
    // itself. With owner ST, "%U.st_type_user" becomes "ST.st_type_user". A percent sign before
    // any other letter is copied as it stands, and the look at p[1] at the end of the text meets
    // the terminator.
    std::u16string out;
    const std::u16string owner = W(conn->stgeom_owner);
    for (const char* p = text; *p != 0; ++p) {
        if (p[0] == '%' && p[1] == 'U') {
            out += owner;
            // Steps over the U; the loop's own increment steps over the percent sign.
            ++p;
        } else
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    }
    return out;
}

// The procedure comes with its package but without the owner: "st_cref_util.insert_cref" under
// owner ST reads "Error executing stored procedure ST.st_cref_util.insert_cref".
std::u16string procMessage(_DB_ConnectionRecord* conn, const char* procedure) {
    return u"Error executing stored procedure " + W(conn->stgeom_owner) + u"." + W(procedure);
}

// The bind area of the kept auth_srid query.
struct AuthSridRow {
    // Input of the query, written by readAuthSrid before each execution.
    int32_t srid_in;
    int32_t auth_srid;
    // Indicator of auth_srid: -1 when the fetched value is NULL.
    int16_t auth_ind;
};

// Ties the statement to addresses inside the buffer, not to values. The buffer must therefore stay
// where it is as long as the statement is used, and a run needs only new contents in the same
// fields. The define is left out when the bind fails, and the first failing code is returned.
int setupAuthSrid(DB_SDA_DEF* sda, void* buffer, const void*) {
    auto* b = static_cast<AuthSridRow*>(buffer);
    int rc =
        db_sda_bind_by_name(sda, ":srid_in", &b->srid_in, 4, oradrv::ext::INT, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_define_by_pos(sda, 1, &b->auth_srid, 4, oradrv::ext::INT, &b->auth_ind, nullptr,
                                  nullptr);
    return rc;
}

// The auth_srid of the engine srid (0 for none or NULL): 0, -12 or -51.
int readAuthSrid(_DB_ConnectionRecord* conn, int32_t srid, LONG* auth) {
    *auth = 0;
    // The table's name depends on the connection, so it is built first and becomes part of the
    // statement's text; only the srid is bound.
    WCHAR table[DB_NAME_OUT_UNITS];
    db_make_srid_table_name(conn, table);
    const std::u16string sql = dbadm::sqlf("SELECT auth_srid FROM %U WHERE srid = :srid_in", table);
    void* memory = nullptr;
    int rc = dbsstate::keptStatement(conn, DB_CUR_ST_GEOM_AUTH_SRID, sql, sizeof(AuthSridRow), 1, 1,
                                     setupAuthSrid, nullptr, &memory);
    // Out of memory keeps its own code; every other failure of the preparation is reported as a
    // database error.
    if (rc != 0)
        return rc == ZE_OUT_OF_SVMEM ? rc : ZE_DBMS_ERROR;
    auto* b = static_cast<AuthSridRow*>(memory);
    // The buffer outlives the call and may still hold the row of an earlier srid, so the input is
    // set and both outputs are cleared before the execution.
    b->srid_in = srid;
    b->auth_srid = 0;
    b->auth_ind = 0;
    DB_SDA_DEF& sda = conn->cache.fixed[DB_CUR_ST_GEOM_AUTH_SRID].sda;
    rc = db_sda_execute_and_fetch(&sda, 1);
    // 1403 is Oracle's "no data found": the srid has no row, which is an answer and not a failure.
    // *auth keeps the 0 set at the start.
    if (rc == 1403) {
        dbsstate::keptStatementDone(conn, DB_CUR_ST_GEOM_AUTH_SRID, false);
        return 0;
    }
    // 1405 reports a fetched NULL and is let through; the indicator test below then leaves 0. From
    // here on, each way out hands the kept statement back through keptStatementDone, with true
    // only after a failure. The error is read from the statement before it is handed back.
    if (rc != 0 && rc != 1405) {
        if (rc > 0)
            dberr(conn, db_sda_oci_error(&sda));
        dbsstate::keptStatementDone(conn, DB_CUR_ST_GEOM_AUTH_SRID, true);
        return ZE_DBMS_ERROR;
    }
    // A missing row, a NULL and a stored 0 all look alike to the caller: 0, no paired reference
    // yet.
    if (b->auth_ind != -1)
        *auth = b->auth_srid;
    dbsstate::keptStatementDone(conn, DB_CUR_ST_GEOM_AUTH_SRID, false);
    return 0;
}

// The name and type of a coordinate-system text, as the projection engine
// names it; false for a text of no known kind.
bool classify(const std::string& text, std::string* name, const char** type) {
    // Stays an empty string when the projection engine cannot parse the text or finds another kind
    // than the keyword suggests. The type is still given then, since it rests on the keyword
    // alone.
    char buf[PE_NAME_LEN + 1] = {0};
    // PROJCS has to be looked for first: the text of a projected system carries its geographic
    // system inside, as in PROJCS["A",GEOGCS["B",...]], and would be taken for GEOGRAPHIC if the
    // order were turned round.
    if (text.find("PROJCS") != std::string::npos) {
        PE_COORDSYS cs = pe_coordsys_from_string(text.c_str());
        if (cs != nullptr && pe_projcs_p(cs))
            pe_projcs_name(static_cast<PE_PROJCS>(cs), buf);
        // The parsed object belongs to this function and is released once the name has been copied
        // into buf.
        pe_coordsys_del(cs);
        *name = buf;
        *type = "PROJECTED";
        return true;
    }
    if (text.find("GEOGCS") != std::string::npos) {
        PE_COORDSYS cs = pe_coordsys_from_string(text.c_str());
        if (cs != nullptr && pe_geogcs_p(cs))
            pe_geogcs_name(static_cast<PE_GEOGCS>(cs), buf);
        pe_coordsys_del(cs);
        *name = buf;
        *type = "GEOGRAPHIC";
        return true;
    }
    // Tried last, so that the word UNKNOWN inside the name of a projected or geographic system
    // does not decide the kind. Such a text is not parsed and gets a fixed name.
    if (text.find("UNKNOWN") != std::string::npos) {
        *name = "Unknown_CoordSys";
        *type = "UNSPECIFIED";
        return true;
    }
    // Name and type are left untouched; db_stgeom_get_spref turns this into
    // DB_STGEOM_UNKNOWN_CS_TEXT.
    return false;
}

// Shared by the single insert in db_stgeom_get_cref_id and the bulk load. The block catches its
// own exceptions and hands them out in :sql_code and :error_string, so an execution without an
// Oracle error does not yet mean that the row was inserted; the result fields have to be checked
// as well.
const char kInsertCref[] =
    "DECLARE cref_r %U.st_cref_util.cref_record_t; BEGIN cref_r.id           := :cref_id; "
    "cref_r.name         := :cref_name; cref_r.organization := :cref_org; cref_r.description  "
    ":= :cref_desc; cref_r.definition   := :cref_def; %U.st_cref_util.insert_cref "
    "(cref_r);:sql_code := %U.st_type_user.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := "
    "SQLCODE; :error_string := SQLERRM; END;";

// A package call that ran and processed its row: the convention applied
// to a block whose :sql_code is 0 but which processed no row.
int insertCounted(_DB_ConnectionRecord* conn, dbsstate::Stmt& st, dbsstate::PackageResult& res,
                  const std::u16string& message) {
    // A failure that executeBlock already reports is passed on as it is; the row count is looked
    // at only after a success.
    int rc = dbsstate::executeBlock(st, &res, message);
    if (rc != 0)
        return rc;
    // A PL/SQL block that ran counts as one processed row. With a count of 0 and :sql_code 0 there
    // would be no code to report, so -1 stands in; a code already set by the block is kept.
    if (db_sda_get_rpc(&st.sda) != 1) {
        if (res.sql_code == 0)
            res.sql_code = -1;
        return dbsstate::packageFailure(conn, res, message);
    }
    return 0;
}

} // namespace

// Works in three steps, each with a statement of its own: ask the package for the system by name
// and definition, else take the next free number in the range of its type, then insert the system
// under that number. The type matters only for choosing the range. *id is 0 on a failure after the
// argument check, and the insert is not committed here.
int db_stgeom_get_cref_id(_DB_ConnectionRecord* conn, const WCHAR* name, const WCHAR* definition,
                          LONG* id, const char* type) {
    if (!conn || !name || !definition || !id || !type)
        return ZE_INVALID_POINTER;
    // The strings built below can throw; a caller gets an engine code and never an exception.
    try {
        *id = 0;
        {
            // The inner scope ends this statement before the next one is opened.
            dbsstate::Stmt st(conn);
            dbsstate::PackageResult res;
            int rc = dbsstate::prepareBlock(
                st,
                withStOwner(conn,
                            "DECLARE cref_name    %U.st_cref_util.cref_name_t; cref_def     "
                            "%U.st_cref_util.cref_def_t; BEGIN cref_name    := :cref_name; "
                            "cref_def     := :cref_def; %U.st_cref_util.get_cref_id "
                            "(cref_name,cref_def,:cref_id); :sql_code := "
                            "%U.st_type_user.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code "
                            ":= SQLCODE; :error_string := SQLERRM; END;"),
                3, &res);
            // Negative values are engine codes and pass through; positive ones are Oracle codes
            // and become ZE_DBMS_ERROR. The other prepareBlock calls follow the same convention.
            if (rc != 0)
                return rc < 0 ? rc : ZE_DBMS_ERROR;
            int32_t found = 0;
            int16_t found_ind = 0;
            DbBinds b(st.sda);
            b.text(":cref_name", name);
            b.text(":cref_def", definition);
            if (b.rc == 0)
                b.rc = db_sda_bind_by_name(&st.sda, ":cref_id", &found, 4, oradrv::ext::INT,
                                           &found_ind, nullptr);
            // The binds collect their outcome in b.rc, so one test after the last of them covers
            // them all.
            if (b.rc != 0) {
                dberr(conn, db_sda_oci_error(&st.sda));
                return ZE_DBMS_ERROR;
            }
            res.sql_code = 0;
            // Run directly and not through executeBlock, because one of the package's codes is an
            // expected answer here: the system does not exist yet.
            if (db_sda_execute_stmt(&st.sda, 1, DB_EXEC_DEFAULT) != 0) {
                dberr(conn, db_sda_oci_error(&st.sda));
                return ZE_DBMS_ERROR;
            }
            if (res.sql_code == 0 && found_ind != -1) {
                *id = found;
                return 0;
            }
            // Only the not-found code goes on to create the system. Anything else is reported as a
            // failure, so a lookup that broke for another reason does not lead to a second entry.
            if (res.sql_code != DB_STGEOM_CREF_NOT_FOUND)
                return dbsstate::packageFailure(conn, res,
                                                procMessage(conn, "spref_util.insert_spatial_ref"));
        }
        // A new id in the range of the type.
        LONG low = 500000, high = 502000;
        if (std::strcmp(type, "PROJECTED") == 0)
            low = 202000, high = 204000;
        else if (std::strcmp(type, "GEOGRAPHIC") == 0)
            low = 204000, high = 500000;
        // The first number of the range, used when the range holds no system yet. The upper bound
        // is exclusive in the query: PROJECTED covers 202000 to 203999, and 204000 already belongs
        // to GEOGRAPHIC.
        LONG next = low;
        {
            dbsstate::Stmt st(conn);
            st.sda.nbnd_cols = 2;
            st.sda.ndfn_cols = 1;
            int32_t top = 0;
            int16_t top_ind = 0;
            // Prepare, binds, define and fetch form a chain in which the first failure skips the
            // rest, so rc is tested once at the end.
            int rc = db_sda_prepare_stmt(
                &st.sda, withStOwner(conn, "SELECT MAX(id) FROM %U.ST_COORDINATE_SYSTEMS WHERE "
                                           "id >= :low AND ID < :high")
                             .c_str());
            DbBinds b(st.sda);
            if (rc == 0) {
                b.i32(":low", low);
                b.i32(":high", high);
                rc = b.rc;
            }
            if (rc == 0)
                rc = db_sda_define_by_pos(&st.sda, 1, &top, 4, oradrv::ext::INT, &top_ind, nullptr,
                                          nullptr);
            if (rc == 0)
                rc = db_sda_execute_and_fetch(&st.sda, 1);
            // MAX over no rows still returns one row holding NULL, so an empty range shows as 1405
            // or as indicator -1. Neither is an error.
            if (rc != 0 && rc != 1403 && rc != 1405) {
                // Taken once before anything else happens on the connection, then used for both
                // the log line and the connection's error.
                const DB_OCI_ERROR e = db_sda_oci_error(&st.sda);
                dbadm::logf(conn,
                            "S_get_cref_id: Error selecting MAX(ID) from ST_COORDINATE_SYSTEMS "
                            "(%d)\n",
                            e.code);
                dberr(conn, e);
                return ZE_DBMS_ERROR;
            }
            // With 202017 as the highest projected id the new one is 202018; with an empty range
            // next stays 202000.
            if (rc == 0 && top_ind != -1)
                next = top + 1;
        }
        dbsstate::Stmt st(conn);
        dbsstate::PackageResult res;
        int rc = dbsstate::prepareBlock(st, withStOwner(conn, kInsertCref), 5, &res);
        if (rc != 0)
            return rc < 0 ? rc : ZE_DBMS_ERROR;
        DbBinds b(st.sda);
        b.i32(":cref_id", next);
        b.text(":cref_name", name);
        b.text(":cref_org", u"OVIN");
        // A system made here has no description; the bulk load fills this field from its file.
        b.null(":cref_desc");
        b.text(":cref_def", definition);
        if (b.rc != 0) {
            dberr(conn, db_sda_oci_error(&st.sda));
            return ZE_DBMS_ERROR;
        }
        // The id is handed out only after the insert is known to have processed its row.
        rc = insertCounted(conn, st, res, procMessage(conn, "st_cref_util.insert_cref"));
        if (rc != 0)
            return rc;
        *id = next;
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// Finds the type's spatial reference equal to the engine's, or creates it together with its
// coordinate system. The layer serves only the creation: its envelope and z and measure ranges
// become the new reference's extent. They take no part in the search, so a reference that matches
// is shared by layers of different extents. *srid is 0 on a failure after the argument check.
int db_stgeom_get_spref(_DB_ConnectionRecord* conn, SG_COORDREF ref, LONG* srid,
                        const _ZE_LayerRecord* layer) {
    if (!conn || !ref || !srid || !layer)
        return ZE_INVALID_POINTER;
    try {
        *srid = 0;
        DB_SrefValues v{};
        // Splits the reference into offsets, scales and text; both the search and the insert below
        // use these same values, so what is inserted is what the next search looks for.
        int rc = db_sref_values(ref, &v);
        if (rc != 0)
            return rc;
        {
            dbsstate::Stmt st(conn);
            // One for each of the eight conditions of the query. A further condition needs its
            // bind below and a higher count here.
            st.sda.nbnd_cols = 8;
            st.sda.ndfn_cols = 1;
            int32_t found = 0;
            int16_t found_ind = 0;
            // All comparisons are exact, the scales and offsets included. A reference that differs
            // only in, say, its xyunits is another reference and gets its own srid.
            rc = db_sda_prepare_stmt(
                &st.sda,
                withStOwner(conn, "SELECT srid FROM %U.ST_SPATIAL_REFERENCES WHERE x_offset = "
                                  ":falsex AND y_offset = :falsey AND xyunits = :xyunits AND "
                                  "z_offset = :falsez  AND z_scale = :zunits AND m_offset = "
                                  ":falsem AND m_scale = :munits AND definition = :srtext")
                    .c_str());
            DbBinds b(st.sda);
            if (rc == 0) {
                b.f64(":falsex", v.falsex);
                b.f64(":falsey", v.falsey);
                b.f64(":xyunits", v.xyunits);
                b.f64(":falsez", v.falsez);
                b.f64(":zunits", v.zunits);
                b.f64(":falsem", v.falsem);
                b.f64(":munits", v.munits);
                b.text(":srtext", v.srtext.c_str());
                rc = b.rc;
            }
            if (rc == 0)
                rc = db_sda_define_by_pos(&st.sda, 1, &found, 4, oradrv::ext::INT, &found_ind,
                                          nullptr, nullptr);
            if (rc == 0)
                rc = db_sda_execute_and_fetch(&st.sda, 1);
            // Several equal rows are not an error: the first one fetched is taken.
            if (rc == 0 && found_ind != -1) {
                *srid = found;
                return 0;
            }
            // No row, or a row whose srid is NULL, leads on to the creation. Only positive codes
            // come from Oracle and have an error to record on the connection.
            if (rc != 1403 && rc != 0) {
                if (rc > 0)
                    dberr(conn, db_sda_oci_error(&st.sda));
                return ZE_DBMS_ERROR;
            }
        }
        // Narrowed unit by unit, for the keyword search and the projection engine only. What is
        // stored and compared in the database is the wide text in v.srtext.
        const std::string text(v.srtext.begin(), v.srtext.end());
        std::string name;
        const char* type = nullptr;
        if (!classify(text, &name, &type))
            return DB_STGEOM_UNKNOWN_CS_TEXT;
        const std::u16string wname = W(name.c_str());
        // The coordinate system comes first, because the spatial reference is inserted with its
        // id. If the insert below fails, the system just made is not taken back here; the next
        // attempt asks for it by name and definition before making another.
        LONG cs_id = 0;
        rc = db_stgeom_get_cref_id(conn, wname.c_str(), v.srtext.c_str(), &cs_id, type);
        if (rc != 0)
            return rc;
        dbsstate::Stmt st(conn);
        dbsstate::PackageResult res;
        rc = dbsstate::prepareBlock(
            st,
            withStOwner(
                conn,
                "DECLARE spatial %U.st_spref_util.spatial_ref_record_t; srid  INTEGER; BEGIN "
                "spatial.sr_name := :sr_name; spatial.x_offset := :falsex; spatial.y_offset := "
                ":falsey; spatial.xyunits := :xyunits; spatial.z_offset := :falsez; "
                "spatial.z_scale := :zunits; spatial.m_offset := :falsem; spatial.m_scale := "
                ":munits; spatial.min_x := :min_x; spatial.max_x := :max_x; spatial.min_y := "
                ":min_y; spatial.max_y := :max_y; spatial.min_z := :min_z; spatial.max_z := "
                ":max_z; spatial.min_m := :min_m; spatial.max_m := :max_m; spatial.cs_id := "
                ":cs_id; spatial.cs_name := :cs_name; spatial.cs_type := :cs_type; "
                "spatial.organization := :organization; spatial.org_coordsys_id := "
                ":org_coordsys_id; spatial.definition := :definition; spatial.description := "
                ":description; %U.st_spref_util.insert_spref (spatial,:srid);:sql_code := "
                "%U.st_type_user.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; "
                ":error_string := SQLERRM; END;"),
            23, &res);
        if (rc != 0)
            return rc < 0 ? rc : ZE_DBMS_ERROR;
        int32_t made = 0;
        int16_t made_ind = 0;
        DbBinds b(st.sda);
        // The reference and its coordinate system carry the same name, the one classify took from
        // the text.
        b.text(":sr_name", wname.c_str());
        b.f64(":falsex", v.falsex);
        b.f64(":falsey", v.falsey);
        b.f64(":xyunits", v.xyunits);
        b.f64(":falsez", v.falsez);
        b.f64(":zunits", v.zunits);
        b.f64(":falsem", v.falsem);
        b.f64(":munits", v.munits);
        b.f64(":min_x", layer->envelope.minx);
        b.f64(":max_x", layer->envelope.maxx);
        b.f64(":min_y", layer->envelope.miny);
        b.f64(":max_y", layer->envelope.maxy);
        // The z and measure ranges are passed on whether or not the layer has such ordinates.
        b.f64(":min_z", layer->zmextent.zmin);
        b.f64(":max_z", layer->zmextent.zmax);
        b.f64(":min_m", layer->zmextent.mmin);
        b.f64(":max_m", layer->zmextent.mmax);
        b.i32(":cs_id", cs_id);
        b.text(":cs_name", wname.c_str());
        b.text(":cs_type", W(type).c_str());
        b.null(":organization");
        b.null(":org_coordsys_id");
        b.text(":definition", v.srtext.c_str());
        b.text(":description", u"VelZEL SpRef");
        // The one output of the block: insert_spref chooses the number and returns it here. It
        // differs from db_stgeom_get_cref_id, where the caller of the package chooses the id.
        if (b.rc == 0)
            b.rc = db_sda_bind_by_name(&st.sda, ":srid", &made, 4, oradrv::ext::INT, &made_ind,
                                       nullptr);
        if (b.rc != 0) {
            dberr(conn, db_sda_oci_error(&st.sda));
            return ZE_DBMS_ERROR;
        }
        rc = dbsstate::executeBlock(st, &res, procMessage(conn, "spref_util.insert_spatial_ref"));
        // made is read only after executeBlock reports success.
        if (rc != 0)
            return rc;
        *srid = made;
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// Translates the engine's srid into the type's. The pairing is kept in the auth_srid column of the
// engine's spatial reference table, so the search or creation in db_stgeom_get_spref is needed
// only while that column gives 0; afterwards one keyed query answers. The steps depend on each
// other: the engine srid, the stored pairing, the type's reference, then the update that stores
// it.
int db_stgeom_get_auth_srid(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer, LONG* auth_srid) {
    if (!conn || !layer || !auth_srid || !layer->coordref)
        return ZE_INVALID_POINTER;
    try {
        *auth_srid = 0;
        int32_t srid = 0;
        SgCoordRefGetSrId(layer->coordref, &srid);
        // A coordinate reference can be without an id, for example one not read from the database.
        // The registered layer of the same table is then asked for its srid, under the name
        // "owner.table".
        if (srid == 0) {
            const std::u16string name = std::u16string(layer->owner) + u"." + layer->table;
            _ZE_LayerRecord* cached = nullptr;
            int rc = DB_layer_get_info_by_table_name(conn, nullptr, name.c_str(), nullptr, nullptr,
                                                     &cached);
            if (rc != 0)
                return rc;
            // The cached layer is only read here, and it may be absent or have no coordinate
            // reference; srid then stays 0.
            if (cached && cached->coordref)
                SgCoordRefGetSrId(cached->coordref, &srid);
        }
        LONG auth = 0;
        int rc = readAuthSrid(conn, srid, &auth);
        if (rc != 0)
            return rc;
        if (auth != 0) {
            *auth_srid = auth;
            return 0;
        }
        // auth now receives the type's srid, found or newly made. It must exist before the update
        // below can store it beside the engine's srid.
        rc = db_stgeom_get_spref(conn, layer->coordref, &auth, layer);
        if (rc != 0)
            return rc;
        dbsstate::Stmt st(conn);
        dbsstate::PackageResult res;
        rc = dbsstate::prepareBlock(
            st,
            withStOwner(conn, "DECLARE srid_in    %U.layers_util.spref_srid_t; auth_srid_in  "
                              "%U.layers_util.spref_srid_t; auth_name_in  "
                              "%U.layers_util.spref_authname_t; BEGIN srid_in       := :srid; "
                              "auth_srid_in  := :auth_srid; auth_name_in  := :auth_name; "
                              "%U.layers_util.update_spref_auth_srid "
                              "(srid_in,auth_srid_in,auth_name_in); :sql_code := "
                              "%U.st_type_user.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := "
                              "SQLCODE; :error_string := SQLERRM; END;"),
            3, &res);
        if (rc != 0)
            return rc < 0 ? rc : ZE_DBMS_ERROR;
        DbBinds b(st.sda);
        b.i32(":srid", srid);
        b.i32(":auth_srid", auth);
        // Names the authority whose number auth_srid is, so that the pair reads as a number of the
        // ST_GEOMETRY type.
        b.text(":auth_name", u"ST_GEOMETRY");
        if (b.rc != 0) {
            dberr(conn, db_sda_oci_error(&st.sda));
            return ZE_DBMS_ERROR;
        }
        rc = dbsstate::executeBlock(st, &res,
                                    procMessage(conn, "spref_util.update_spref_auth_srid"));
        // The caller gets the number only when the pairing was stored. After a failure *auth_srid
        // is still 0, and a reference made above is not removed here.
        if (rc != 0)
            return rc;
        *auth_srid = auth;
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// Fills the type's coordinate systems from etc/gcspcs.cref under ZELHOME. The file is read whole,
// then cut into records by commas and question marks, and each record goes through the same insert
// block as a single system. Unlike the other functions here it commits its work itself, so it also
// commits whatever the caller has pending on the connection.
int db_stgeom_coordinate_ref_load(_DB_ConnectionRecord* conn) {
    if (!conn)
        return ZE_INVALID_POINTER;
    try {
        const char* home = ZES_getenv("ZELHOME");
        if (home == nullptr)
            return DB_STGEOM_NO_CREF_FILE;
        char path[4096];
        std::snprintf(path, sizeof path, "%s", home);
        ZES_pathcat_n(path, sizeof path, "etc");
        ZES_pathcat_n(path, sizeof path, "gcspcs.cref");
        // Opened as binary so that line ends reach the parser unchanged on every platform.
        FILE* f = std::fopen(path, "rb");
        if (f == nullptr)
            return DB_STGEOM_NO_CREF_FILE;
        std::string data;
        char chunk[65536];
        size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            data.append(chunk, got);
        std::fclose(f);
        // An empty file is reported like a missing one.
        if (data.empty())
            return DB_STGEOM_NO_CREF_FILE;
        const size_t n = data.size();
        // The text from `from` to the next question mark (npos: none).
        auto field = [&](size_t from, size_t* end) -> std::string {
            // The fixed steps past a delimiter can lead beyond the end of a file that is cut
            // short; that counts as no field.
            if (from >= n) {
                *end = std::string::npos;
                return std::string();
            }
            const size_t q = data.find('?', from);
            *end = q;
            return q == std::string::npos ? std::string() : data.substr(from, q - from);
        };
        // Prepared once for the whole file; each record only binds new values and executes.
        dbsstate::Stmt st(conn);
        dbsstate::PackageResult res;
        int rc = dbsstate::prepareBlock(st, withStOwner(conn, kInsertCref), 5, &res);
        if (rc != 0)
            return rc < 0 ? rc : ZE_DBMS_ERROR;
        int counted = 0;
        size_t at = 0;
        while (at < n) {
            // Each record starts with its number and a comma. When no comma follows, as after the
            // last record, the loop ends. A record that breaks off later ends it too, without an
            // error, and the records before it are still committed.
            const size_t comma = data.find(',', at);
            if (comma == std::string::npos)
                break;
            // atol stops at the comma by itself and skips leading white space, so a line feed left
            // over from a two-character line end does no harm.
            const LONG id = std::atol(data.c_str() + at);
            size_t e1 = 0, e2 = 0, e3 = 0, e4 = 0;
            // Skips the comma and the opening question mark. In "7,?AB?,?C?,?D?,?E?" the comma is
            // at 1, the name starts at 3 and e1 is 5; the next field starts at e1 + 3 = 8, past
            // the closing mark, the comma and the opening mark.
            const std::string name = field(comma + 2, &e1);
            if (e1 == std::string::npos)
                break;
            const std::string org = field(e1 + 3, &e2);
            if (e2 == std::string::npos)
                break;
            // The opening mark is searched for and not assumed at a fixed distance, so other text
            // without question marks may stand between the organization and the description.
            const size_t open = data.find('?', e2 + 2);
            if (open == std::string::npos)
                break;
            const std::string desc = field(open + 1, &e3);
            if (e3 == std::string::npos)
                break;
            const std::string def = field(e3 + 3, &e4);
            if (e4 == std::string::npos)
                break;
            DbBinds b(st.sda);
            b.i32(":cref_id", id);
            b.text(":cref_name", W(name.c_str()).c_str());
            b.text(":cref_org", W(org.c_str()).c_str());
            b.text(":cref_desc", W(desc.c_str()).c_str());
            b.text(":cref_def", W(def.c_str()).c_str());
            if (b.rc != 0) {
                dberr(conn, db_sda_oci_error(&st.sda));
                return ZE_DBMS_ERROR;
            }
            rc = insertCounted(conn, st, res, procMessage(conn, "st_cref_util.insert_cref"));
            // Leaves without a commit: batches of 500 committed earlier stay, while the rows since
            // then are left to the caller's transaction.
            if (rc != 0)
                return rc;
            // Committing every 500 rows keeps the open transaction small during a long load. The
            // counter starts again with each batch.
            if (++counted == 500) {
                db_transaction_commit(conn);
                counted = 0;
            }
            // Past the closing mark and one character of line end. In the example above e4 is 17,
            // so the next record is read from 19.
            at = e4 + 2;
        }
        // The last, incomplete batch.
        db_transaction_commit(conn);
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}
