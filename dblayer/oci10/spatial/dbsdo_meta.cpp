// The geometry metadata rows of SDO_GEOMETRY layers.

#include "dbsdo_meta.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "OraObjects.h"
#include "dbcoldesc.h"
#include "dbconn.h"
#include "dbget_layer.h"
#include "dbinstance_io.h"
#include "dblayer_cache.h"
#include "dblayer_config.h"
#include "dblayer_io.h"
#include "dbname.h"
#include "dboci.h"
#include "dbs_registry.h"
#include "dbs_state_block.h"
#include "dbsql_binds.h"
#include "dbsqltext.h"
#include "dbutil.h"
#include "shapegeom.h"
#include "zelerrlog.h"
#include "zellayer.h"
#include "zelwstr.h"

// Reads, writes and derives the rows of Oracle Spatial's geometry metadata, which give a geometry
// column its SRID and, for each dimension, a name, bounds and tolerance. DB_SdoGeomMetadata
// carries a row between the functions: one is filled by a select or built from a layer and its
// storage settings, then adjusted and inserted. An update is a delete followed by an insert, and
// the rows of adds tables, history tables and views are copies of the base layer's row under
// another name. The release code picks the metadata source and decides whether srid takes part, so
// one operation must use the same code throughout. The remaining functions set layer flags, look
// for other object columns, null shapes by type and drop the spatial index.
const char DB_SDO_DELTA_TABLE_DIMNAME[] = "_VelZEL Delta Table_";
// These texts take the place of the names of the first two dimensions in a derived row, so that
// the row can be told from the base table's, whose bounds it shares.
const char DB_SDO_IMV_TABLE_DIMNAME[] = "_VelZEL IMV Table_";

namespace {

namespace ext = oradrv::ext;

// The release codes are compared by order, so a later release must have a larger code. The four
// values after them are Oracle error numbers as positive return codes: 1403 no data found, 942 no
// such table or view, 955 name already in use, 1418 no such index.
enum {
    kRelease816 = 7, // the first with the USER_ and ALL_ views
    kRelease817 = 8, // the first with the srid column
    kRelease90 = 10,
    kNoData = 1403,
    kNoTable = 942,
    kNameUsed = 955,
    kNoIndex = 1418,
    kSqlUnits = 4096,
};

// Accepts a null connection, for which the log is null too.
ZE_ERRLOG* sdoMetaLogOf(_DB_ConnectionRecord* conn) {
    return conn ? conn->error_log : nullptr;
}

// A statement descriptor freed when it goes out of scope.
struct Sda {
    DB_SDA_DEF sda;
    // The counts are set after db_sda_init and must cover the positions that the caller goes on to
    // bind and define.
    Sda(_DB_ConnectionRecord* conn, int binds, int defines) {
        std::memset(&sda, 0, sizeof sda);
        db_sda_init(conn, &sda);
        sda.nbnd_cols = binds;
        sda.ndfn_cols = defines;
    }
    // Runs on every return path of the callers, which is why they return early without a free of
    // their own. Copying is ruled out because two copies would free one descriptor twice.
    ~Sda() { db_sda_free(&sda); }
    Sda(const Sda&) = delete;
    Sda& operator=(const Sda&) = delete;
};

// The release code the rows are read and written by: the one given, else
// the connection's, else the database's.
int releaseOf(_DB_ConnectionRecord* conn, int release) {
    if (release != 0)
        return release;
    if (conn->dbms_release != 0)
        return conn->dbms_release;
    // When the database cannot be asked either, release 8.1.7 is assumed: the USER_ and ALL_ views
    // with the srid column.
    int r = 0;
    return db_get_dbms_release(conn, &r) == 0 ? r : kRelease817;
}

void copyText(WCHAR* dst, const WCHAR* src, size_t units) {
    db_copy_text(dst, units, src);
}

void copyAscii(WCHAR* dst, const char* src, size_t units) {
    db_copy_ascii(dst, units, src);
}

// The number arrives as decimal text. NULL and empty text give the fallback, so a caller passing 0
// cannot tell a NULL from a stored zero.
double numberOf(const oradrv::OraNum& n, double fallback) {
    if (n.null || n.text.empty())
        return fallback;
    return std::strtod(n.text.c_str(), nullptr);
}

// Defines a select-list position as a DIMINFO object of the geometry
// family; objects (one entry, the object) stays in place until the fetch.
int defineDimArray(DB_SDA_DEF* sda, int position, void** objects, int16_t* ind) {
    // The descriptor must be prepared first, since the define goes straight to its statement
    // handle. An unknown object type and a missing handle both give DB_ERR_DBMS.
    const oradrv::OraObjectType* type = oradrv::findObjectType("MDSYS.SDO_DIM_ARRAY");
    if (type == nullptr || sda->stmthp == nullptr)
        return DB_ERR_DBMS;
    const int rc = sda->stmthp->defineObjects(uint32_t(position), type, objects, ind, 1);
    if (rc != oradrv::kSuccess) {
        // The error is copied to the descriptor because this define bypasses the db_sda_ calls,
        // while the caller reports through db_sda_oci_error on the descriptor.
        if (sda->errhp != nullptr)
            *sda->errhp = sda->stmthp->error();
        return rc;
    }
    return 0;
}

// units is the size of the whole buffer, terminator included, and is turned into bytes for the
// bind. The text is bound in place, so the buffer must live until the statement has run.
int bindText(DB_SDA_DEF* sda, int position, WCHAR* text, size_t units) {
    return db_sda_bind_by_pos(&sda[0], position, text, int32_t(units * sizeof(WCHAR)), ext::STR,
                              nullptr, nullptr);
}

} // namespace

// ---- Rows ------------------------------------------------------------------------------

int db_sqltype_select_sdo_geom_metadata(_DB_ConnectionRecord* conn, const WCHAR* owner,
                                        const WCHAR* table, const WCHAR* column, int release,
                                        DB_SdoGeomMetadata* record) {
    // A null or empty owner means the current user. The record is cleared and filled only after a
    // successful fetch; when the fetch gives no row, just its srid is set to 0 and
    // DB_SDO_NO_METADATA comes back.
    if (conn == nullptr || table == nullptr || column == nullptr || record == nullptr)
        return ZE_INVALID_POINTER;
    release = releaseOf(conn, release);
    WCHAR user[DB_NAME_UNITS + 3] = {0};
    DB_instance_get_current_user(conn, user);
    db_strip_delimiters(user);
    WCHAR owner_b[DB_SDO_META_OWNER_UNITS + 3] = {0};
    copyText(owner_b, owner != nullptr && owner[0] != 0 ? owner : user, sizeof owner_b / 2);
    // Both names lose their delimiters before they are compared, as a quoted owner would otherwise
    // never equal the plain user name and the wrong view would be read.
    db_strip_delimiters(owner_b);
    const bool own = ZES_wstrcasecmp(owner_b, user) == 0;
    const bool with_srid = release >= kRelease817;
    // Before 8.1.6 there is one table and no owner to filter by. From then on the user's own rows
    // come from the USER_ view, which has no OWNER column, and those of others from the ALL_ view,
    // which needs the owner in its WHERE clause.
    const char* source = release < kRelease816 ? "SDO_GEOM_METADATA"
                         : own                 ? "USER_SDO_GEOM_METADATA"
                                               : "ALL_SDO_GEOM_METADATA";
    WCHAR source_w[32], srid_w[8];
    copyAscii(source_w, source, 32);
    copyAscii(srid_w, with_srid ? ",srid" : " ", 8);
    WCHAR sql[1024];
    if (own || release < kRelease816)
        ZES_wsprintf(sql,
                     "SELECT table_name,column_name,diminfo %U FROM %U             WHERE "
                     "TABLE_NAME = :table_name AND COLUMN_NAME = :column_name",
                     srid_w, source_w);
    else
        ZES_wsprintf(sql,
                     "SELECT table_name,column_name,diminfo %U FROM %U             WHERE OWNER = "
                     ":owner_name AND TABLE_NAME = :table_name AND COLUMN_NAME = :column_name",
                     srid_w, source_w);
    WCHAR table_b[DB_SDO_META_TABLE_UNITS + 1], column_b[DB_SDO_META_COLUMN_UNITS + 1];
    copyText(table_b, table, DB_SDO_META_TABLE_UNITS + 1);
    copyText(column_b, column, DB_SDO_META_COLUMN_UNITS + 1);
    WCHAR table_f[DB_SDO_META_TABLE_UNITS + 1] = {0}, column_f[DB_SDO_META_COLUMN_UNITS + 1] = {0};
    // srid_ind starts at -1, the NULL indicator, because column 4 is not defined before 8.1.7; the
    // record's srid then ends up 0 without a further test.
    int16_t table_ind = 0, column_ind = 0, dim_ind = 0, srid_ind = -1;
    int32_t srid = 0;
    // The fetch writes into dims through dim_objects, so both must stay in scope until the
    // elements have been copied out below.
    oradrv::OraSdoDimArray dims;
    void* dim_objects[1] = {&dims};

    Sda s(conn, 3, 4);
    int rc = db_sda_prepare_stmt(&s.sda, sql);
    if (rc != 0)
        return rc;
    // This condition must stay the exact opposite of the one that chose the SQL text above:
    // binding a name that the statement lacks, or leaving one unbound, is an Oracle error.
    if (!own && release >= kRelease816)
        rc = db_sda_bind_by_name(&s.sda, ":owner_name", owner_b, sizeof owner_b, ext::STR, nullptr,
                                 nullptr);
    if (rc == 0)
        rc = db_sda_bind_by_name(&s.sda, ":table_name", table_b, sizeof table_b, ext::STR, nullptr,
                                 nullptr);
    if (rc == 0)
        rc = db_sda_bind_by_name(&s.sda, ":column_name", column_b, sizeof column_b, ext::STR,
                                 nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_define_by_pos(&s.sda, 1, table_f, sizeof table_f, ext::STR, &table_ind, nullptr,
                                  nullptr);
    if (rc == 0)
        rc = db_sda_define_by_pos(&s.sda, 2, column_f, sizeof column_f, ext::STR, &column_ind,
                                  nullptr, nullptr);
    if (rc == 0)
        rc = defineDimArray(&s.sda, 3, dim_objects, &dim_ind);
    if (rc == 0 && with_srid)
        rc = db_sda_define_by_pos(&s.sda, 4, &srid, sizeof srid, ext::INT, &srid_ind, nullptr,
                                  nullptr);
    if (rc != 0) {
        ZES_print_zelerr(sdoMetaLogOf(conn), 0,
                         "db_sqltype_select_sdo_geom_metadata Bind Error (%d)\n", rc);
        dberr(conn, db_sda_oci_error(&s.sda));
        return DB_ERR_DBMS;
    }
    rc = db_sda_execute_and_fetch(&s.sda, 1);
    if (rc != 0) {
        // A missing row is an ordinary outcome and is not logged. Any other fetch code is logged,
        // yet the caller gets the same DB_SDO_NO_METADATA for both.
        if (rc != kNoData)
            ZES_print_zelerr(sdoMetaLogOf(conn), 0,
                             "Table %U column %U does not exist in the local SDO_GEOM_METADATA "
                             "table\n",
                             table, column);
        record->srid = 0;
        return DB_SDO_NO_METADATA;
    }
    std::memset(record, 0, sizeof *record);
    copyText(record->owner, owner_b, DB_SDO_META_OWNER_UNITS + 1);
    copyText(record->table_name, table_f, DB_SDO_META_TABLE_UNITS + 1);
    copyText(record->column_name, column_f, DB_SDO_META_COLUMN_UNITS + 1);
    record->srid = with_srid && srid_ind != -1 ? srid : 0;
    if (dim_ind != -1 && !dims.null) {
        const size_t n = dims.elements.size();
        // The count is the row's own and may be larger than DB_SDO_META_MAX_DIMS, although no more
        // than that many elements are stored. Code that walks the elements has to cap the count,
        // as the insert does.
        record->element_count = int32_t(n);
        for (size_t i = 0; i < n && i < DB_SDO_META_MAX_DIMS; ++i) {
            const oradrv::OraSdoDimElement& e = dims.elements[i];
            DB_SdoDimElement& out = record->elements[i];
            if (!e.nameNull)
                ZES_wstrfromUTF8(out.name, DB_SDO_META_DIMNAME_UNITS + 1, e.name.c_str(),
                                 int(e.name.size()), nullptr);
            // NULL bounds and tolerances become 0, which is what lets db_layer_is_sdo_diminfo_null
            // recognise a row without dimension information.
            out.lower = numberOf(e.lb, 0);
            out.upper = numberOf(e.ub, 0);
            out.tolerance = numberOf(e.tolerance, 0);
        }
    }
    return 0;
}

int db_sqltype_insert_sdo_geom_metadata(_DB_ConnectionRecord* conn,
                                        const DB_SdoGeomMetadata* record, int release) {
    // The statement text is built for the number of dimensions first, then the values are bound by
    // position in the order of the placeholders. record->owner is not written: the USER_ view
    // files the row under the connected user.
    if (conn == nullptr || record == nullptr)
        return ZE_INVALID_POINTER;
    release = releaseOf(conn, release);
    const bool with_srid = release >= kRelease817;
    // At least two elements are written, even for a record with a count of 0 or 1, because the
    // fixed part of the VALUES text already holds two. The upper cap keeps the loops inside the
    // elements array.
    const int count = record->element_count < 2                      ? 2
                      : record->element_count > DB_SDO_META_MAX_DIMS ? DB_SDO_META_MAX_DIMS
                                                                     : record->element_count;
    WCHAR values[512];
    if (with_srid)
        ZES_wsprintf(values, "%s",
                     ":1,:2,:3,MDSYS.SDO_DIM_ARRAY(MDSYS.SDO_DIM_ELEMENT(:4,:5,:6,"
                     ":7),MDSYS.SDO_DIM_ELEMENT(:8,:9,:10,:11))");
    else
        ZES_wsprintf(values, "%s",
                     ":1,:2,MDSYS.SDO_DIM_ARRAY(MDSYS.SDO_DIM_ELEMENT(:3,:4,:5,:6),"
                     "MDSYS.SDO_DIM_ELEMENT(:7,:8,:9,:10))");
    // The first free placeholder number: 3 scalars and 2 elements of 4 values use :1 to :11 with
    // srid, one fewer without. A third element then takes :12 to :15 and leaves next at 16, so
    // next - 1 is the number of binds, 15.
    int next = with_srid ? 12 : 11;
    if (count > 2) {
        // The further elements go inside the array: its closing parenthesis
        // comes after them.
        values[ZES_wstrlen(values) - 1] = 0;
        for (int e = 2; e < count; ++e, next += 4) {
            // The longer text is formatted into a second buffer and copied back, since values is
            // itself an argument of the format and cannot be its target.
            WCHAR more[512];
            ZES_wsprintf(more, "%U ,MDSYS.SDO_DIM_ELEMENT(:%d,:%d,:%d,:%d)", values, next, next + 1,
                         next + 2, next + 3);
            ZES_wstrcpy(values, more);
        }
        WCHAR closed[512];
        ZES_wsprintf(closed, "%U)", values);
        ZES_wstrcpy(values, closed);
    }
    WCHAR sql[1024];
    ZES_wsprintf(sql, "INSERT INTO %s (%s) VALUES (%U)",
                 release < kRelease816 ? "SDO_GEOM_METADATA" : "USER_SDO_GEOM_METADATA",
                 with_srid ? "table_name,column_name,srid,diminfo"
                           : "table_name,column_name,diminfo",
                 values);

    WCHAR table_b[DB_SDO_META_TABLE_UNITS + 1], column_b[DB_SDO_META_COLUMN_UNITS + 1];
    copyText(table_b, record->table_name, DB_SDO_META_TABLE_UNITS + 1);
    copyText(column_b, record->column_name, DB_SDO_META_COLUMN_UNITS + 1);
    int32_t srid = record->srid;
    // An srid of 0 or below is stored as NULL. This covers both the 0 of a row read without srid
    // and the -1 that db_sqltype_get_sdo_metadata sets when none is configured.
    int16_t srid_ind = record->srid > 0 ? 0 : -1;
    DB_SdoDimElement dims[DB_SDO_META_MAX_DIMS];
    // A local copy gives the binds writable memory that lasts until the execute, while the
    // caller's record stays const.
    std::memcpy(dims, record->elements, sizeof dims);
    int16_t name_inds[DB_SDO_META_MAX_DIMS];

    Sda s(conn, next - 1, 0);
    int rc = db_sda_prepare_stmt(&s.sda, sql);
    if (rc != 0)
        return rc;
    // pos advances with each bind, so the order here has to follow the placeholders: table,
    // column, srid where the release has it, then name, lower, upper and tolerance of each
    // element.
    int pos = 1;
    rc = bindText(&s.sda, pos++, table_b, DB_SDO_META_TABLE_UNITS + 1);
    if (rc == 0)
        rc = bindText(&s.sda, pos++, column_b, DB_SDO_META_COLUMN_UNITS + 1);
    if (rc == 0 && with_srid)
        rc = db_sda_bind_by_pos(&s.sda, pos++, &srid, sizeof srid, ext::INT, &srid_ind, nullptr);
    for (int e = 0; e < count && rc == 0; ++e) {
        // An empty name goes in as NULL. The indicators are kept per element because the execute
        // reads them after the loop is done.
        name_inds[e] = dims[e].name[0] != 0 ? 0 : -1;
        rc = db_sda_bind_by_pos(&s.sda, pos++, dims[e].name, sizeof dims[e].name, ext::STR,
                                &name_inds[e], nullptr);
        if (rc == 0)
            rc = db_sda_bind_by_pos(&s.sda, pos++, &dims[e].lower, sizeof(double), ext::FLT,
                                    nullptr, nullptr);
        if (rc == 0)
            rc = db_sda_bind_by_pos(&s.sda, pos++, &dims[e].upper, sizeof(double), ext::FLT,
                                    nullptr, nullptr);
        if (rc == 0)
            rc = db_sda_bind_by_pos(&s.sda, pos++, &dims[e].tolerance, sizeof(double), ext::FLT,
                                    nullptr, nullptr);
    }
    if (rc != 0) {
        ZES_print_zelerr(sdoMetaLogOf(conn), 0,
                         "db_sqltype_insert_sdo_geom_metadata Bind Error (%d)\n", rc);
        dberr(conn, db_sda_oci_error(&s.sda));
        return DB_ERR_DBMS;
    }
    rc = db_sda_execute_stmt(&s.sda, 1, DB_EXEC_DEFAULT);
    // Positive codes come from Oracle, so they are recorded on the connection and turned into
    // DB_ERR_DBMS. Negative ones are engine codes already and pass through.
    if (rc > 0) {
        dberr(conn, db_sda_oci_error(&s.sda));
        return DB_ERR_DBMS;
    }
    return rc;
}

// Replaces the row by deleting and inserting, so it also works when there is no row yet. The row
// is found by the table and column names in the record itself; a renamed record therefore does not
// remove the row of its former name.
int db_sqltype_update_sdo_geom_metadata(_DB_ConnectionRecord* conn,
                                        const DB_SdoGeomMetadata* record, int release) {
    if (conn == nullptr || record == nullptr)
        return ZE_INVALID_POINTER;
    const int rc = db_sqltype_delete_sdo_geom_metadata(conn, record, record->table_name,
                                                       record->column_name, release);
    // The delete reports Oracle errors as positive numbers, which this function's callers are not
    // given.
    if (rc != 0)
        return rc > 0 ? DB_ERR_DBMS : rc;
    return db_sqltype_insert_sdo_geom_metadata(conn, record, release);
}

// Takes the names from its arguments; the record parameter is not used. Returns 0 also when no row
// matched, and an Oracle error as its positive number without recording it on the connection.
int db_sqltype_delete_sdo_geom_metadata(_DB_ConnectionRecord* conn, const DB_SdoGeomMetadata*,
                                        const WCHAR* table, const WCHAR* column, int release) {
    if (conn == nullptr || table == nullptr || column == nullptr)
        return ZE_INVALID_POINTER;
    release = releaseOf(conn, release);
    WCHAR sql[256];
    ZES_wsprintf(sql, "DELETE FROM %s WHERE TABLE_NAME = :1 AND COLUMN_NAME = :2",
                 release < kRelease816 ? "SDO_GEOM_METADATA" : "USER_SDO_GEOM_METADATA");
    WCHAR table_b[DB_SDO_META_TABLE_UNITS + 1], column_b[DB_SDO_META_COLUMN_UNITS + 1];
    copyText(table_b, table, DB_SDO_META_TABLE_UNITS + 1);
    copyText(column_b, column, DB_SDO_META_COLUMN_UNITS + 1);
    Sda s(conn, 2, 0);
    int rc = db_sda_prepare_stmt(&s.sda, sql);
    if (rc == 0)
        rc = bindText(&s.sda, 1, table_b, DB_SDO_META_TABLE_UNITS + 1);
    if (rc == 0)
        rc = bindText(&s.sda, 2, column_b, DB_SDO_META_COLUMN_UNITS + 1);
    if (rc == 0)
        rc = db_sda_execute_stmt(&s.sda, 1, DB_EXEC_DEFAULT);
    if (rc == 0)
        return 0;
    // The descriptor's error is read while s is still alive. Error 942 means that there is no
    // metadata table and so no row to delete, which counts as done.
    const DB_OCI_ERROR error = db_sda_oci_error(&s.sda);
    if (error.code == kNoTable)
        return 0;
    return error.code != 0 ? error.code : rc;
}

// Creates the metadata table in the form read before 8.1.6, without a srid column. A table that
// exists already (error 955) counts as success, so the call may be repeated.
int db_sqltype_create_sdo_geom_metadata(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR sql[256];
    ZES_wsprintf(sql, "%s%s%s%s", "CREATE TABLE sdo_geom_metadata ", "(table_name NVARCHAR2(32), ",
                 "column_name NVARCHAR2(32), ", "diminfo MDSYS.SDO_DIM_ARRAY)");
    const int rc = db_execute_ddlsql(conn, sql, 0, 3);
    if (rc == 0 || rc == kNameUsed)
        return 0;
    ZES_print_zelerr(sdoMetaLogOf(conn), 0, "Error creating SDO_GEOM_METATADATA table\n");
    return rc;
}

// ---- A layer's row ------------------------------------------------------------------------

int db_sqltype_get_sdo_metadata(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer,
                                const _DB_SdoLayerConfig* sdo, int range_from_reference,
                                DB_SdoGeomMetadata* record) {
    // Builds the row in memory without storing it. Values given in the storage settings come
    // first, then the layer's envelope or the range of its coordinate reference. As a side effect
    // the layer is flagged when the configured SRID is geodetic.
    if (conn == nullptr || layer == nullptr || sdo == nullptr || record == nullptr)
        return ZE_INVALID_POINTER;
    std::memset(record, 0, sizeof *record);
    copyText(record->owner, layer->owner, DB_SDO_META_OWNER_UNITS + 1);
    copyText(record->table_name, layer->table, DB_SDO_META_TABLE_UNITS + 1);
    copyText(record->column_name, layer->spatial_column, DB_SDO_META_COLUMN_UNITS + 1);
    // -1 stands for "no SRID" and becomes NULL on insert.
    record->srid = -1;
    const bool srid_set = sdo->srid > 0;
    bool geodetic = false;
    if (srid_set) {
        record->srid = sdo->srid;
        const int g = db_is_srid_geodetic(conn, sdo->srid);
        if (g < 0)
            return g;
        geodetic = g == 1;
        if (geodetic)
            layer->layer_flags |= DB_SDO_LAYER_GEODETIC;
    }
    const int release = releaseOf(conn, 0);
    constexpr double kMax = 2147483647.0;
    double x0, x1, y0, y1;
    // These defaults serve a layer without a coordinate reference: origin 0 and one unit per
    // coordinate unit in each dimension.
    double fx = 0, fy = 0, xyu = 1, fz = 0, zu = 1, fm = 0, mu = 1;
    if (layer->coordref != nullptr) {
        SgCoordRefGetXY(layer->coordref, &fx, &fy, &xyu);
        SgCoordRefGetZ(layer->coordref, &fz, &zu);
        SgCoordRefGetM(layer->coordref, &fm, &mu);
    }
    // The units are divisors below, so zero and negative values are replaced by 1.
    xyu = xyu > 0 ? xyu : 1;
    zu = zu > 0 ? zu : 1;
    mu = mu > 0 ? mu : 1;
    if (!range_from_reference) {
        x0 = layer->envelope.minx;
        x1 = layer->envelope.maxx;
        y0 = layer->envelope.miny;
        y1 = layer->envelope.maxy;
    } else {
        x0 = fx;
        y0 = fy;
        // The reference covers 2147483647 system units from its false origin. With origin -400 and
        // 1000000 units the upper bound is -400 + 2147.483647 = 1747.483647. With units of 1 or
        // less and an origin above 1 the bound is held at 2147483647: origin 100 and units 1 give
        // that, not 2147483747.
        x1 = xyu <= 1 && fx > 1 ? kMax : fx + kMax / xyu;
        y1 = xyu <= 1 && fy > 1 ? kMax : fy + kMax / xyu;
    }
    if (geodetic) {
        x0 = -180, x1 = 180, y0 = -90, y1 = 90;
    }
    const bool has_z = (layer->eflags & ZE_LAYER_3D) != 0;
    const bool has_m = (layer->eflags & ZE_LAYER_MEASURED) != 0;
    const _DB_SdoLayerConfig::Dimension* d = sdo->dims;
    // In the settings -1 means "not given", so a bound of exactly -1 cannot be told from a missing
    // one. The flag is set only when all four x and y bounds are given.
    record->keyword_bounds =
        d[0].lower != -1 && d[0].upper != -1 && d[1].lower != -1 && d[1].upper != -1 ? 1 : 0;
    // From Oracle 9 on, the tolerance of geodetic data is in metres, so 0.001 is a millimetre
    // there. The much finer 5e-07 serves layers without an SRID and geodetic ones on earlier
    // releases.
    const double tolerance = !srid_set || (release < kRelease90 && geodetic) ? 5e-07 : 0.001;
    // Fills one element, choosing between setting and default for each value separately: a setting
    // may give just the tolerance and leave the bounds to the layer. X and y pass no default name,
    // so an unnamed one stays empty.
    auto fill = [&](int slot, const _DB_SdoLayerConfig::Dimension& dim, double lo, double hi,
                    const char* default_name) {
        DB_SdoDimElement& e = record->elements[slot];
        copyText(e.name, dim.name, DB_SDO_META_DIMNAME_UNITS + 1);
        if (e.name[0] == 0 && default_name != nullptr)
            copyAscii(e.name, default_name, DB_SDO_META_DIMNAME_UNITS + 1);
        e.lower = dim.lower != -1 ? dim.lower : lo;
        e.upper = dim.upper != -1 ? dim.upper : hi;
        e.tolerance = dim.tolerance != -1 ? dim.tolerance : tolerance;
    };
    fill(0, d[0], x0, x1, nullptr);
    fill(1, d[1], y0, y1, nullptr);
    // Set again after fill, because bounds from the settings would have replaced the defaults. A
    // geodetic layer thus has the whole globe as its range, while names and tolerances from the
    // settings stay.
    if (geodetic) {
        record->elements[0].lower = -180, record->elements[0].upper = 180;
        record->elements[1].lower = -90, record->elements[1].upper = 90;
    }
    record->element_count = 2;
    // The slot is the running count, but the settings index is fixed. A layer with measures and no
    // Z has M in slot 2, still described by d[3]. For Z, an origin of -100000 with 10000 units
    // gives an upper bound of -100000 + 214748.3647 = 114748.3647.
    if (has_z)
        fill(record->element_count++, d[2], fz, fz + kMax / zu, "DEFAULT_3D");
    if (has_m)
        fill(record->element_count++, d[3], fm, fm + kMax / mu, "M");
    return 0;
}

namespace {

// The base table's row under another table's name; dimname (or null)
// names its first two dimensions.
int insertDerived(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const WCHAR* name, int release,
                  const char* dimname) {
    if (conn == nullptr || reg == nullptr || name == nullptr)
        return ZE_INVALID_POINTER;
    // The base layer is looked up by the registration's table and owner, and its stored row is
    // read rather than rebuilt, so that the copy has the same SRID, bounds, tolerances and column
    // name. Without a base row the select's code is returned and nothing is inserted.
    _ZE_LayerRecord* layer = nullptr;
    int rc =
        DB_layer_get_info_by_table_name(conn, nullptr, reg->table, nullptr, reg->owner, &layer);
    if (rc != 0)
        return rc;
    DB_SdoGeomMetadata record;
    rc = db_sqltype_select_sdo_geom_metadata(conn, layer->owner, layer->table,
                                             layer->spatial_column, release, &record);
    if (rc != 0)
        return rc;
    copyText(record.table_name, name, DB_SDO_META_TABLE_UNITS + 1);
    if (dimname != nullptr)
        for (int e = 0; e < 2; ++e)
            copyAscii(record.elements[e].name, dimname, DB_SDO_META_DIMNAME_UNITS + 1);
    return db_sqltype_insert_sdo_geom_metadata(conn, &record, release);
}

} // namespace

// Covers the adds table; its first two dimensions take the delta table name. The unnamed int
// parameter is not used.
int db_sqltype_insert_adds_metadata(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                    const WCHAR* adds_table, int, int release) {
    return insertDerived(conn, reg, adds_table, release, DB_SDO_DELTA_TABLE_DIMNAME);
}

// The history row keeps the base row's dimension names, as null is passed for dimname.
int db_sqltype_insert_history_metadata(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                       const WCHAR* history_table, int, int release) {
    return insertDerived(conn, reg, history_table, release, nullptr);
}

int db_sqltype_insert_imv_metadata(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, int release) {
    // Tested here because reg->view_name is read before insertDerived makes its own null test.
    if (reg == nullptr)
        return ZE_INVALID_POINTER;
    return insertDerived(conn, reg, reg->view_name, release, DB_SDO_IMV_TABLE_DIMNAME);
}

// Copies the base layer's row to a view, whose geometry column may have a different name. An owner
// in the view's name is split off and not used further, because the row goes under the connected
// user.
int db_sqltype_insert_view_metadata(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                    const WCHAR* view, const WCHAR* column) {
    if (conn == nullptr || layer == nullptr || view == nullptr || column == nullptr)
        return ZE_INVALID_POINTER;
    DB_SdoGeomMetadata record;
    int rc = db_sqltype_select_sdo_geom_metadata(conn, layer->owner, layer->table,
                                                 layer->spatial_column, 0, &record);
    if (rc != 0)
        return rc;
    WCHAR owner[DB_SDO_META_OWNER_UNITS + 1] = {0}, table[DB_SDO_META_TABLE_UNITS + 1] = {0};
    // A name that cannot be parsed is taken whole as the view's name.
    if (DB_table_parse_name(conn, view, nullptr, owner, table) != 0)
        copyText(table, view, DB_SDO_META_TABLE_UNITS + 1);
    copyText(record.table_name, table, DB_SDO_META_TABLE_UNITS + 1);
    copyText(record.column_name, column, DB_SDO_META_COLUMN_UNITS + 1);
    // A row left by a former view of the name is replaced.
    return db_sqltype_update_sdo_geom_metadata(conn, &record, 0);
}

// Tests the first two dimensions only, so a row with just a Z or M description still counts as
// null. It relies on the select turning NULLs into zeros and empty names; a null record also gives
// 1.
int db_layer_is_sdo_diminfo_null(const DB_SdoGeomMetadata* record) {
    if (record == nullptr)
        return 1;
    for (int e = 0; e < 2; ++e) {
        const DB_SdoDimElement& d = record->elements[e];
        if (d.name[0] != 0 || d.lower != 0 || d.upper != 0 || d.tolerance > 0)
            return 0;
    }
    return 1;
}

// ---- Checks -----------------------------------------------------------------------------

int db_is_srid_geodetic(_DB_ConnectionRecord* conn, int32_t srid) {
    // The test is on the well-known text: a geographic system starts with GEOGCS, a projected one
    // with PROJCS. Gives 1 or 0, with 0 also for an SRID that is not listed and for a failing
    // prepare; other failures are recorded and give DB_ERR_DBMS.
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR sql[256];
    // The LIKE wildcard is passed as an argument because a percent sign in the format would be
    // read as a conversion.
    ZES_wsprintf(sql, "select srid from %s.cs_srs where srid= :srid and wktext like 'GEOGCS%U' ",
                 "MDSYS", u"%");
    int32_t bound = srid, found = 0;
    int16_t ind = 0;
    Sda s(conn, 1, 1);
    if (db_sda_prepare_stmt(&s.sda, sql) != 0)
        return 0;
    int rc = db_sda_bind_by_name(&s.sda, ":srid", &bound, sizeof bound, ext::INT, nullptr, nullptr);
    if (rc == 0)
        rc =
            db_sda_define_by_pos(&s.sda, 1, &found, sizeof found, ext::INT, &ind, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_execute_and_fetch(&s.sda, 1);
    if (rc == 0)
        return ind != -1 && found != 0 ? 1 : 0;
    if (rc == kNoData)
        return 0;
    dberr(conn, db_sda_oci_error(&s.sda));
    return DB_ERR_DBMS;
}

// Carries the geodetic property from the metadata row to the layer, first in memory and then in
// the stored layer mask. Returns 0 and leaves the layer alone when the row cannot be read, has no
// SRID, or the SRID is not found to be geodetic.
int db_flag_autoreg_geodetic(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer) {
    if (conn == nullptr || layer == nullptr)
        return ZE_INVALID_POINTER;
    ZES_print_zelerr(sdoMetaLogOf(conn), 1, "In db_flag_autoreg_geodetic...\n");
    DB_SdoGeomMetadata record;
    if (db_sqltype_select_sdo_geom_metadata(conn, layer->owner, layer->table, layer->spatial_column,
                                            conn->dbms_release, &record) != 0 ||
        record.srid <= 0)
        return 0;
    if (db_is_srid_geodetic(conn, record.srid) != 1)
        return 0;
    // Must come before the block is bound, since the complete layer_flags value is sent as the new
    // mask. The flag stays set in memory even if the block then fails.
    layer->layer_flags |= DB_SDO_LAYER_GEODETIC;
    db_clear_zel_error(conn);
    dbsstate::Stmt st(conn);
    dbsstate::PackageResult result;
    int rc = dbsstate::prepareBlock(
        st,
        dbsstate::withOwner(conn, "BEGIN /* VelZEL plsql */ %U.layers_util.update_layer_mask "
                                  "(:layer_id,:layer_mask); :sql_code := %U.zel_util.ZE_SUCCESS; "
                                  "EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; "
                                  ":error_string := SQLERRM; END;"),
        2, &result);
    if (rc != 0)
        return rc;
    DbBinds b(st.sda);
    b.i32(":layer_id", int32_t(layer->layer_id));
    b.i32(":layer_mask", int32_t(layer->layer_flags));
    if (b.rc != 0) {
        dberr(conn, db_sda_oci_error(&st.sda));
        return DB_ERR_DBMS;
    }
    WCHAR message[128];
    ZES_wsprintf(message, "Error executing stored procedure %U.layers_util.update_layer_mask",
                 conn->instance_owner);
    return dbsstate::executeBlock(st, &result, message);
}

// Only adds the view flag and does not clear one set earlier. An answer other than 1, including a
// failing lookup, leaves the layer as it is and still gives 0.
int S_is_spatialtype_view(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer) {
    if (conn == nullptr || layer == nullptr)
        return ZE_INVALID_POINTER;
    if (db_is_object_view(conn, layer->owner, layer->table) == 1)
        layer->eflags |= DB_SDO_LAYER_IS_VIEW;
    return 0;
}

// Finds out whether the table has an object-type column besides the layer's own geometry, and
// gives DB_SDO_ADT_COLUMNS at the first one.
int db_check_for_ADT_columns(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer) {
    if (conn == nullptr || layer == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR table[DB_SDO_META_OWNER_UNITS + DB_SDO_META_TABLE_UNITS + 2];
    ZES_wsprintf(table, "%U.%U", layer->owner, layer->table);
    DB_COLUMN_PARAMS* columns = nullptr;
    int count = 0;
    int rc = db_oci_describe_all_columns(conn, layer->owner, layer->table, &columns, &count);
    if (rc != 0) {
        // The array is freed on this path too, as the describe may have allocated it before
        // failing; free accepts the null it starts with.
        std::free(columns);
        return rc > 0 ? DB_ERR_DBMS : rc;
    }
    rc = 0;
    for (int i = 0; i < count && rc == 0; ++i) {
        const DB_COLUMN_PARAMS& c = columns[i];
        // A column counts as an object type only when it has both a type name and a type schema;
        // built-in types such as NUMBER have no schema.
        if (c.type_name[0] == 0 || c.schema_name[0] == 0)
            continue;
        if (ZES_wstrlen(c.name) != ZES_wstrlen(layer->spatial_column) ||
            ZES_wstrcasecmp(c.name, layer->spatial_column) != 0)
            rc = DB_SDO_ADT_COLUMNS;
    }
    std::free(columns);
    return rc;
}

// ---- Edits ------------------------------------------------------------------------------

int S_sqltype_delete_feat_by_entity(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                    ULONG removed) {
    // Sets the shapes of the removed classes to NULL and keeps their rows. The statement has the
    // same 36 placeholders whatever is removed; only the bound values differ.
    if (conn == nullptr || layer == nullptr)
        return ZE_INVALID_POINTER;
    db_clear_zel_error(conn);
    // Both type digits of each removed class, in each dimension form.
    int32_t gtypes[36];
    int n = 0;
    // An SDO_GTYPE is DLTT: dimensions, measure dimension, then type. Types 1 and 5 are point and
    // multipoint, 2 and 6 line and multiline, 3 and 7 polygon and multipolygon. Mask 0x2 gives 12
    // values: 2001, 3001, 4001, 3301, 4301, 4401 and the same six ending in 5.
    const struct {
        ULONG mask;
        int digits[2];
    } classes[] = {{0x2, {1, 5}}, {0x4 | 0x8, {2, 6}}, {0x10, {3, 7}}};
    for (const auto& c : classes) {
        if (!(removed & c.mask))
            continue;
        for (int t : c.digits)
            for (int base : {2000, 3000, 4000, 3300, 4300, 4400})
                gtypes[n++] = base + t;
    }
    std::u16string list;
    for (int k = 0; k < 36; ++k) {
        WCHAR p[8];
        ZES_wsprintf(p, k == 0 ? ":%d" : ",:%d", k);
        list += p;
    }
    WCHAR table[DB_SDO_META_OWNER_UNITS + DB_SDO_META_TABLE_UNITS + 2];
    ZES_wsprintf(table, "%U.%U", layer->owner, layer->table);
    // The table alias x is required, since Oracle reaches an attribute of an object column only
    // through an alias.
    std::vector<WCHAR> sql(kSqlUnits);
    ZES_wsprintf(sql.data(), sql.size(),
                 "UPDATE %U x SET x.%U = NULL  WHERE x.%U.SDO_GTYPE IN (%U)", table,
                 layer->spatial_column, layer->spatial_column, list.c_str());
    // Bit 0x1 widens the condition to shapes without a type. The text goes to a second buffer
    // because the first one is being read as an argument.
    if (removed & 0x1) {
        std::vector<WCHAR> more(kSqlUnits);
        ZES_wsprintf(more.data(), more.size(), "%U OR x.%U.SDO_GTYPE is NULL", sql.data(),
                     layer->spatial_column);
        sql.swap(more);
    }
    // Unused places hold 0, which no base and digit add up to. Only the first n entries are
    // copied, as the rest of gtypes is uninitialised.
    int32_t values[36] = {0};
    std::memcpy(values, gtypes, sizeof(int32_t) * size_t(n));
    Sda s(conn, 36, 0);
    int rc = db_sda_prepare_stmt(&s.sda, sql.data());
    for (int k = 0; k < 36 && rc == 0; ++k)
        rc = db_sda_bind_by_pos(&s.sda, k + 1, &values[k], sizeof(int32_t), ext::INT, nullptr,
                                nullptr);
    if (rc == 0)
        rc = db_sda_execute_stmt(&s.sda, 1, DB_EXEC_COMMIT);
    // No matching shape is not a failure. The update commits with its execute, so the caller
    // cannot roll it back.
    if (rc != 0 && rc != kNoData) {
        if (rc > 0)
            dberr(conn, db_sda_oci_error(&s.sda));
        return DB_ERR_DBMS;
    }
    return 0;
}

// Drops the layer's spatial index and leaves its metadata row. Returns 0, or 1418 when the last
// attempt finds no index either, which a caller may treat as nothing to drop; other failures give
// -1 with the Oracle code in conn->xerr.
int DB_layer_disable_sqltype_index(_DB_ConnectionRecord* conn, LONG layer_id) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    _ZE_LayerRecord* layer = nullptr;
    int rc = DB_layer_get_info(conn, nullptr, layer_id, &layer);
    if (rc != 0)
        return rc;
    WCHAR table[DB_SDO_META_OWNER_UNITS + DB_SDO_META_TABLE_UNITS + 2];
    ZES_wsprintf(table, "%U.%U", layer->owner, layer->table);
    WCHAR sql[512];
    ZES_wsprintf(sql, "DROP INDEX %U_sql_ix1", table);
    rc = db_execute_ddlsql(conn, sql, 0, 3);
    if (rc == 0)
        return 0;
    // Only a missing index leads to the second attempt. Any other error, such as a lock on the
    // table, goes straight to the failure path below.
    if (rc == kNoIndex) {
        ZES_wsprintf(sql, "DROP INDEX x1_%U", table);
        rc = db_execute_ddlsql(conn, sql, 0, 3);
        if (rc == 0 || rc == kNoIndex)
            return rc;
    }
    ZES_print_zelerr(sdoMetaLogOf(conn), 0,
                     "DB_layer_disable_sqltype_index: DROP INDEX Error (%d)\n", rc);
    // The code is stored before the rollback, and from the saved rc, so the rollback's own outcome
    // does not replace it.
    conn->xerr.zel_error = rc;
    db_rollback_ddlsql(conn);
    return -1;
}
