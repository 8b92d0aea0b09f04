// Layers kept in an SDO_GEOMETRY column (dbsdo_layer.h).

#include "dbsdo_layer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbcoldesc.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dblayer_cache.h"
#include "dblayer_config.h"
#include "dblayer_io_def.h"
#include "dbname.h"
#include "dboci.h"
#include "dbregistry_imv.h"
#include "dbregistry_io.h"
#include "dbs_registry.h"
#include "dbsdo_feat.h"
#include "dbsdo_index.h"
#include "dbsdo_meta.h"
#include "dbsref_io.h"
#include "dbstream.h"
#include "dbtable_io.h"
#include "dbtrans_io.h"
#include "dbupdate.h"
#include "dbutil.h"
#include "projeng.h"
#include "shapegeom.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

namespace {

// Divided by a range, this gives the units per coordinate at which that range just fills the
// positive 32-bit integers. Both unit searches below start from it and leave headroom by
// multiplying the range by 6 first.
constexpr double kSystemRange = 2147483647.0; // 2^31 - 1
// Stands in when the smaller of the X and Y tolerances is zero, negative or not a number.
constexpr double kDefaultTolerance = 0.0005;
constexpr ULONG kHighPrecision = 0x80;
// The Z and M flags decide how the dimensions after X and Y are read: with both set, element 2 is
// Z and element 3 is M; with M alone, element 2 is M.
constexpr ULONG kSdoLayerHasZ = 0x10000;
constexpr ULONG kSdoLayerHasM = 0x80000;

ZE_ERRLOG* logOf(_DB_ConnectionRecord* c) {
    return c ? c->error_log : nullptr;
}

// Lengths are compared first, so a prefix does not match. Case is folded on both sides for ASCII
// letters only, which is enough for the Oracle type names compared here.
bool sameNoCase(const std::u16string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char16_t c = a[i];
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - 32);
        char d = b[i];
        if (d >= 'a' && d <= 'z')
            d = char(d - 32);
        if (c != char16_t(d))
            return false;
    }
    return true;
}

// The stream of one extent query, with its statement and feature record,
// released with the scope.
struct ExtentStream {
    _DB_StreamRecord* s = nullptr;
    DB_SDA_DEF sda;
    _ZE_LayerRecord layer{};
    // The statement goes first because its column defines were made on the stream's buffers; the
    // buffers, the stream's contents and the record itself follow. `s` is still null when the
    // stream was never made, and then only the statement is released.
    ~ExtentStream() {
        db_sda_free(&sda);
        if (s) {
            db_sqltype_free(s);
            DB_stream_free(s);
            std::free(s);
        }
    }
};

// Runs the extent text on a stream of its own: 0 with the stream's extent
// accumulator holding the rectangle, or a failure (the statement's Oracle
// error kept in *oracle).
int runExtent(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer, const WCHAR* sql,
              bool binds, ExtentStream& e, int32_t* oracle) {
    *oracle = 0;
    DB_STREAM_LABEL label;
    // The label is all blanks, closed by a nul in its last place.
    std::memset(label.text, ' ', sizeof label.text);
    label.text[sizeof label.text - 1] = 0;
    DB_STREAM_SPEC spec{};
    spec.max_array_size = 100;
    spec.shape_point_bytes = 400000;
    int rc = DB_stream_init(&e.s, conn, nullptr, label, spec);
    if (rc != 0)
        return rc;
    // The stream keeps a pointer to its layer, so it gets a copy that lives in the same scope as
    // the stream, and the caller's const record is not exposed to it.
    std::memcpy(&e.layer, layer, sizeof e.layer);
    e.s->layer = &e.layer;
    if ((rc = db_sqltype_allocate_define_buffers(e.s)) != 0)
        return rc;
    // The counts of result columns and binds are set between the init and the prepare. The two
    // binds belong to the SDO_TUNE text with :tname and :cname; the aggregate text has its names
    // written in and binds nothing.
    db_sda_init(conn, &e.sda);
    e.sda.ndfn_cols = 1;
    e.sda.nbnd_cols = binds ? 2 : 0;
    if ((rc = db_sda_prepare_stmt(&e.sda, sql)) != 0)
        return rc;
    // The Oracle code must be copied out here: the statement is released with the caller's scope,
    // and the return value alone says only that the DBMS failed.
    if ((rc = db_sqltype_define_columns(e.s, &e.sda, 1)) != 0) {
        *oracle = db_sda_oci_error(&e.sda).code;
        return ZE_DBMS_ERROR;
    }
    WCHAR table[ZE_LAYER_NAME_LEN + ZE_LAYER_TABLE_LEN + 2];
    ZES_wsprintf(table, "%U.%U", layer->owner, layer->table);
    if (binds) {
        rc = db_sda_bind_by_name(&e.sda, ":tname", table,
                                 int32_t(ZES_wstrlen(table) * sizeof(WCHAR)), 1, nullptr, nullptr);
        if (rc == 0)
            rc = db_sda_bind_by_name(&e.sda, ":cname", const_cast<WCHAR*>(layer->spatial_column),
                                     int32_t(ZES_wstrlen(layer->spatial_column) * sizeof(WCHAR)), 1,
                                     nullptr, nullptr);
        if (rc != 0) {
            *oracle = db_sda_oci_error(&e.sda).code;
            dberr(conn, db_sda_oci_error(&e.sda));
            return ZE_DBMS_ERROR;
        }
    }
    // One row is asked for because both extent texts yield a single geometry. 1403 is Oracle's "no
    // data found" and is not treated as a failure.
    rc = db_sda_execute_and_fetch(&e.sda, 1);
    if (rc != 0 && rc != 1403) {
        *oracle = db_sda_oci_error(&e.sda).code;
        // An extent that was not computed is an ordinary outcome for db_sqltype_get_extent, which
        // recognises it by *oracle, so it is not recorded as a database error on the connection.
        if (*oracle != DB_SDO_EXTENT_NOT_COMPUTED)
            dberr(conn, db_sda_oci_error(&e.sda));
        return ZE_DBMS_ERROR;
    }
    if (rc == 1403)
        return 0; // no row: the accumulator stays empty
    // Set before the geometry is read: the callers take the result from the stream's extent
    // fields, not from a feature.
    e.s->sdo->extent_query = 1;
    return db_sqltype_get_feature(e.s, 0, nullptr);
}

// Cuts a unit count down to a multiple of ten, which keeps the coordinate grid on round numbers.
// 357913.94 has 3 as its last whole digit and becomes 357910; 7.9 would become 0 and is raised to
// 1. A value whose last whole digit is already 0 is left alone, fraction included.
void rounded(double* u) {
    const double whole = std::trunc(*u);
    // The cast to a 64-bit integer below is undefined for values past about 9.22e18, so the test
    // has to come first.
    if (whole >= 9.0e18) // beyond the integers: kept as it is
        return;
    const int64_t k = static_cast<int64_t>(whole);
    const int64_t d = k % 10;
    if (d != 0)
        *u = std::trunc(*u - double(d));
    if (*u == 0)
        *u = 1.0;
}

} // namespace

// The column description is taken by value, so closing its two names with a nul does not touch the
// caller's record. The name compared is SCHEMA.TYPE when a schema is given, else the bare type
// name.
int db_is_dbmstype_Spatial_type(DB_COLUMN_PARAMS column) {
    std::u16string type;
    column.type_name[DB_COLUMN_NAME_UNITS - 1] = 0;
    column.schema_name[DB_COLUMN_NAME_UNITS - 1] = 0;
    if (column.schema_name[0])
        type = std::u16string(column.schema_name) + u"." + std::u16string(column.type_name);
    else
        type = column.type_name;
    return sameNoCase(type, "MDSYS.SDO_GEOMETRY") || sameNoCase(type, "SDO_TOPO_GEOMETRY") ? 1 : 0;
}

// Lets the server aggregate the bounding rectangle of the rows that match `where`. The results are
// copied as the accumulator holds them, so with no geometry the caller gets its empty state, a
// minimum above the maximum. zm is ordered minimum Z, minimum M, maximum Z, maximum M.
int db_sqltype_get_aggr_mbr(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                            const WCHAR* where, double extent[4], double zm[4]) {
    if (!conn || !layer || !extent || !zm)
        return ZE_INVALID_POINTER;
    try {
        std::u16string sql = u"SELECT SDO_AGGR_MBR(" + std::u16string(layer->spatial_column) +
                             u") FROM " + std::u16string(layer->owner) + u"." +
                             std::u16string(layer->table) + u" ";
        // A clause that is empty once left-justified adds no WHERE at all, since "where ( )" would
        // not parse.
        const WCHAR* w = where ? db_leftjust_where_clause(where) : nullptr;
        if (w && *w)
            sql += u" where ( " + std::u16string(w) + u" )";
        ExtentStream e;
        int32_t oracle = 0;
        const int rc = runExtent(conn, layer, sql.c_str(), false, e, &oracle);
        if (rc != 0)
            return rc;
        const _DB_StreamRecord* s = e.s;
        extent[0] = s->extent_minx, extent[1] = s->extent_miny;
        extent[2] = s->extent_maxx, extent[3] = s->extent_maxy;
        zm[0] = s->extent_minz, zm[1] = s->extent_minm;
        zm[2] = s->extent_maxz, zm[3] = s->extent_maxm;
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// The extent and the Z range are in-out on the older path: several outcomes return 0 and leave
// them as they were, so a caller must fill them with usable values first, as
// db_sqltype_set_layer_coordref does with the declared bounds.
int db_sqltype_get_extent(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                          const WCHAR* where, double extent[4], double* minz, double* maxz) {
    if (!conn || !layer || !extent || !minz || !maxz)
        return ZE_INVALID_POINTER;
    // The release is asked for once per connection and kept there; 0 means it is not known yet,
    // and a failed lookup leaves it 0 so that the next call asks again.
    if (conn->sdo_release == 0) {
        int release = 0;
        const int rc = db_get_dbms_release(conn, &release);
        if (rc != 0)
            return rc;
        conn->sdo_release = release;
    }
    // Above release 12 the aggregate query answers; it takes `where` and also yields a Z range,
    // zm[0] and zm[2]. The SDO_TUNE call further down works on the whole table and column, and
    // reports Z as 0 to 0.
    if (conn->sdo_release > 12) {
        double zm[4];
        const int rc = db_sqltype_get_aggr_mbr(conn, layer, where, extent, zm);
        if (rc != 0)
            return rc;
        *minz = zm[0];
        *maxz = zm[2];
        return 0;
    }
    try {
        WCHAR sql[80];
        ZES_WCharsFromAChars(sql, "SELECT MDSYS.SDO_TUNE.extent_of(:tname, :cname) FROM DUAL", -1);
        ExtentStream e;
        int32_t oracle = 0;
        const int rc = runExtent(conn, layer, sql, true, e, &oracle);
        // An extent the server has not computed counts as success without news: the caller's
        // rectangle stands.
        if (rc == ZE_DBMS_ERROR && oracle == DB_SDO_EXTENT_NOT_COMPUTED)
            return 0;
        if (rc == ZE_INVALID_SHAPE)
            return 0; // a NULL ordinate: the caller's values stand
        if (rc != 0)
            return rc;
        if (e.s->extent_minx > e.s->extent_maxx)
            return 0; // no geometry: nothing to tell
        extent[0] = e.s->extent_minx, extent[1] = e.s->extent_miny;
        extent[2] = e.s->extent_maxx, extent[3] = e.s->extent_maxy;
        *minz = *maxz = 0.0;
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// Finds the units per coordinate for a dimension of range r and tolerance e, with R the range of X
// and Y. A product e * u of at least 1 means the tolerance spans one grid unit or more, so the
// grid can resolve it. For r = 1000 and e = 0.001, u = M / 6000 = 357913.94, e * u is about 358,
// and the result is 357910.
double db_sqltype_units_of(double r, double e, double R) {
    const double M = kSystemRange;
    // Either range stands in for the other when it is zero, negative or not a number; a dimension
    // with neither gets one unit just below.
    if (!(R > 0))
        R = r;
    if (!(r > 0))
        r = R;
    if (!(r > 0) || !std::isfinite(r))
        return 1.0; // a dimension of no range: one unit
    double u = M / (r * 6);
    // Sixfold headroom is too coarse for the tolerance, so the headroom is given up in steps, from
    // 5 times R down to R itself, stopping at the first that resolves it. If none does, u is left
    // at M / R and the next test fails too.
    if (e * u < 1)
        for (int i = 5; i >= 1; --i)
            if (e * (u = M / (R * i)) >= 1)
                break;
    // No step meets the tolerance, so it is dropped and the unit need only be at least 1. For r =
    // 3e9, M / r is 0.72; shrinking gives 2.25e9 (0.95), then 1.69e9 (1.27), which ends the loop
    // and rounds to 1. A tolerance of 0 also lands here: r = 1000 gives M / 5000 = 429496.7, so
    // 429490.
    if (e * u < 1) {
        do {
            for (int i = 5; i >= 1; --i)
                if ((u = M / (r * i)) >= 1)
                    break;
            r *= 0.75;
        } while (u < 1);
    }
    rounded(&u);
    return u;
}

// Turns the dimension rows of the metadata into the layer's envelope and the origin and units of
// its coordinate reference. The declared bounds are used when they allow a grid as fine as the
// tolerance; otherwise the database is asked for the extent of the data. For X -180 to 180, Y -90
// to 90 and tolerance 0.05, u = M / 2160 = 994205.4, rounded to 994200, with origin -180, -90.
int db_sqltype_set_layer_coordref(_DB_ConnectionRecord* conn, DB_SdoGeomMetadata* md,
                                  _ZE_LayerRecord* layer) {
    if (!conn || !md || !layer || !layer->coordref || md->element_count < 2)
        return ZE_INVALID_POINTER;
    // These are references into the caller's metadata: the bounds written further down change `md`
    // itself.
    DB_SdoDimElement& X = md->elements[0];
    DB_SdoDimElement& Y = md->elements[1];
    layer->envelope = ZE_ENVELOPE{X.lower, Y.lower, X.upper, Y.upper};
    double fx = X.lower, fy = Y.lower, fz = 0, fm = 0, zu = 1.0, mu = 1.0;
    // The precision is chosen before any origin or unit is set. Without the high-precision flag it
    // is 32 bits, in line with the 2^31 - 1 range the units are computed from.
    if (!(layer->eflags & kHighPrecision))
        SgCoordRefSetPrecision(layer->coordref, 32);
    // X and Y share one unit, so the wider axis sets the range and the stricter tolerance sets the
    // fineness.
    double R = std::fmax(X.upper - X.lower, Y.upper - Y.lower);
    double t = std::fmin(X.tolerance, Y.tolerance);
    if (!(t > 0))
        t = kDefaultTolerance;
    // k walks the elements after X and Y and moves on only when Z is taken, so M is found in the
    // third or the fourth place depending on the layer's flags. A flag without an element behind
    // it leaves origin 0 and unit 1.
    if (md->element_count > 2) {
        int k = 2;
        if ((layer->eflags & kSdoLayerHasZ) && k < md->element_count) {
            const DB_SdoDimElement& Z = md->elements[k++];
            fz = Z.lower;
            zu = db_sqltype_units_of(Z.upper - Z.lower, Z.tolerance, R);
        }
        if ((layer->eflags & kSdoLayerHasM) && k < md->element_count) {
            const DB_SdoDimElement& Mm = md->elements[k];
            fm = Mm.lower;
            mu = db_sqltype_units_of(Mm.upper - Mm.lower, Mm.tolerance, R);
        }
    }
    const double M = kSystemRange;
    // The same search as in db_sqltype_units_of, with a guard on R because the declared box may
    // have no width and no height; then u stays 1.
    double u = R > 0 ? M / (R * 6) : 1.0;
    if (t * u < 1)
        for (int i = 5; i >= 1; --i)
            if (R > 0 && t * (u = M / (R * i)) >= 1)
                break;
    // Reached when the declared bounds are too wide for the tolerance, and also when they have no
    // range. With the default tolerance of 0.0005, a range of 2,000,000 allows at best M /
    // 2,000,000 = 1073.7 units, and 0.0005 * 1073.7 is only 0.54.
    if (t * u < 1) {
        // The data decides: its extent as Oracle Spatial computes it.
        _ZE_LayerRecord temporary{};
        // The extent query needs just the names and flags of a layer. The record starts zeroed and
        // each copy stops one unit short of its field, so the names stay terminated.
        std::memcpy(temporary.tag, "LaY", 4);
        ZES_wstrncpy(temporary.owner, md->owner, ZE_LAYER_NAME_LEN - 1);
        ZES_wstrncpy(temporary.table, md->table_name, ZE_LAYER_TABLE_LEN - 1);
        ZES_wstrncpy(temporary.spatial_column, md->column_name, ZE_LAYER_NAME_LEN - 1);
        temporary.eflags = layer->eflags;
        // Seeded with the declared bounds because the extent call can succeed without writing
        // anything.
        double extent[4] = {X.lower, Y.lower, X.upper, Y.upper};
        double minz = 0, maxz = 0;
        const int rc = db_sqltype_get_extent(conn, &temporary, nullptr, extent, &minz, &maxz);
        if (rc != 0)
            return rc;
        ZES_print_zelerr(logOf(conn), 1,
                         "\n(AUTOREG) Setting Oracle Spatial Layer Coordinate Reference\nExtetnt "
                         "retrieved for %U.%U.%U to calculate coordref.\nExtent: XY "
                         "min(%lf,%lf) XY max(%lf,%lf)\n",
                         md->owner, md->table_name, md->column_name, extent[0], extent[1],
                         extent[2], extent[3]);
        // The metadata takes the bounds found, so a caller that goes on to use `md` sees the same
        // box the coordinate reference was built from.
        X.lower = extent[0], X.upper = extent[2];
        Y.lower = extent[1], Y.upper = extent[3];
        const double w = extent[2] - extent[0], h = extent[3] - extent[1];
        // A rectangle turned inside out on both axes means there is no geometry yet: origin 0, one
        // unit, and the envelope keeps the declared bounds set at the start.
        if (w < 0 && h < 0) {
            fx = fy = 0;
            u = 1.0;
        } else {
            R = std::fmax(w, h);
            layer->envelope = ZE_ENVELOPE{extent[0], extent[1], extent[2], extent[3]};
            fx = extent[0];
            fy = extent[1];
            // A single point has no range to divide by.
            if (!(R > 0)) {
                u = 1.0;
            } else {
                // The tolerance no longer counts here; the unit must only be at least 1. A data
                // range of 500,000 passes at once with i = 5: M / 2,500,000 = 858.99, rounded
                // below to 850. Ranges above M are shrunk by a quarter per pass until a unit fits.
                do {
                    for (int i = 5; i >= 1; --i)
                        if ((u = M / (R * i)) >= 1)
                            break;
                    R *= 0.75;
                } while (u < 1);
            }
        }
    }
    // Only the XY unit is rounded here; db_sqltype_units_of has already rounded those of Z and M.
    rounded(&u);
    int rc = SgCoordRefSetXY(layer->coordref, fx, fy, u);
    if (rc == 0)
        rc = SgCoordRefSetZ(layer->coordref, fz, zu);
    if (rc == 0)
        rc = SgCoordRefSetM(layer->coordref, fm, mu);
    return rc == 0 ? 0 : ZES_map_shape_error_to_zel(rc);
}

// Fetches the well-known text of an SRID as a narrow string. An absent row gives
// DB_SDO_SRID_NOT_FOUND, while a row whose text is NULL gives 0 with an empty string, so callers
// must tell the two apart.
int db_sqltype_select_cs_srs_text(_DB_ConnectionRecord* conn, int32_t srid, char* text,
                                  size_t room) {
    if (!conn || !text || room == 0)
        return ZE_INVALID_POINTER;
    // Done before anything can fail, so that from here on an error leaves an empty string in the
    // buffer.
    text[0] = 0;
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.nbnd_cols = 1;
    sda.ndfn_cols = 1;
    WCHAR sql[64];
    ZES_WCharsFromAChars(sql, "SELECT wktext from MDSYS.CS_SRS WHERE srid = :id", -1);
    int rc = db_sda_prepare_stmt(&sda, sql);
    if (rc != 0) {
        db_sda_free(&sda);
        return rc;
    }
    // The define below is given 4092 bytes, 2046 units, one fewer than the array holds; the extra
    // unit keeps room for a closing nul.
    WCHAR wkt[2046 + 1] = {};
    int16_t ind = 0;
    uint16_t len = 0;
    int32_t id = srid;
    rc = db_sda_define_by_pos(&sda, 1, wkt, 4092, 5, &ind, &len, nullptr);
    if (rc == 0)
        rc = db_sda_bind_by_name(&sda, ":id", &id, 4, 3, nullptr, nullptr);
    if (rc != 0) {
        // The error is read from the statement and so has to be saved before the statement is
        // freed.
        const DB_OCI_ERROR e = db_sda_oci_error(&sda);
        db_sda_free(&sda);
        ZES_print_zelerr(logOf(conn), 0, "S_sqltype_select_spatial_ref_text Bind Error (%d)\n",
                         static_cast<int>(e.code));
        return ZE_DBMS_ERROR;
    }
    rc = db_sda_execute_and_fetch(&sda, 1);
    if (rc == 1403) {
        ZES_print_zelerr(logOf(conn), 0,
                         "db_sqltype_select_cs_srs_text::Spatial Ref(%d) not found.\n",
                         static_cast<int>(srid));
        db_sda_free(&sda);
        return DB_SDO_SRID_NOT_FOUND;
    }
    if (rc != 0) {
        ZES_print_zelerr(logOf(conn), 0, "db_sqltype_select_cs_srs_text::Execute/Fetch error(%d)\n",
                         static_cast<int>(db_sda_oci_error(&sda).code));
        db_sda_free(&sda);
        return rc;
    }
    db_sda_free(&sda);
    // An indicator of -1 is Oracle's mark for NULL; the text stays empty.
    if (ind == -1)
        return 0;
    wkt[sizeof wkt / sizeof wkt[0] - 1] = 0;
    // n counts the closing nul and is cut to the caller's room, so a longer text is shortened to
    // room - 1 characters and still terminated.
    size_t n = ZES_wstrlen(wkt) + 1;
    if (n > room)
        n = room;
    ZES_ACharsFromWChars(text, wkt, int(n));
    text[n - 1] = 0;
    return 0;
}

// Makes a table's geometry column ready for use, in the order Oracle Spatial needs: the column,
// then its metadata row, then the spatial index, which cannot be created without that row. A
// failing step returns at once and leaves the earlier ones in place; a repeated call gets past the
// existing column.
int db_sqltype_enable_layer(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer) {
    if (!conn || !layer)
        return ZE_INVALID_POINTER;
    try {
        const std::u16string table = std::u16string(layer->owner) + u"." + layer->table;
        const std::u16string add = u"ALTER TABLE " + table + u" ADD (" +
                                   std::u16string(layer->spatial_column) + u" MDSYS.SDO_GEOMETRY)";
        int rc = db_execute_ddlsql(conn, add.c_str(), 0, 3);
        // ORA-01430 says the column already exists, which is as good as having added it.
        if (rc != 0 && rc != 1430) {
            ZES_print_zelerr(logOf(conn), 0, "db_sqltype_enable_layer(%U) Execute DDL Error (%d)\n",
                             table.c_str(), rc);
            // A missing table (ORA-00942) and missing privileges (ORA-01031) get engine codes of
            // their own; other DBMS errors share the general one.
            return rc == 942 ? -37 : rc == 1031 ? -25 : static_cast<int>(ZE_DBMS_ERROR);
        }
        const WCHAR* keyword = layer->config_keyword[0] ? layer->config_keyword : u"DEFAULTS";
        DBTUNE_KEYWORD_INFO* info = nullptr;
        if ((rc = db_read_layer_config(conn, keyword, &info)) != 0)
            return rc;
        _DB_SdoLayerConfig sdo{};
        if ((rc = db_get_sdo_layer_config(info, &sdo)) != 0)
            return rc;
        DB_SdoGeomMetadata md{};
        // True only when neither axis has a positive span. An envelope of zero width but positive
        // height still counts as an extent.
        const bool no_extent = !(layer->envelope.maxx > layer->envelope.minx) &&
                               !(layer->envelope.maxy > layer->envelope.miny);
        if ((rc = db_sqltype_get_sdo_metadata(conn, layer, &sdo, no_extent ? 1 : 0, &md)) != 0 ||
            (rc = db_sqltype_update_sdo_geom_metadata(conn, &md, 0)) != 0)
            return rc;
        return DB_sqltype_create_index(conn, layer);
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// Undoes the index and the metadata row in the reverse order of db_sqltype_enable_layer; the
// column and its geometries stay. Positive returns are DBMS error numbers and become the general
// DBMS code, while negative engine codes pass through.
int db_sqltype_disable_layer(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer) {
    if (!conn || !layer)
        return ZE_INVALID_POINTER;
    int rc = db_sqltype_drop_index(conn, layer);
    if (rc != 0)
        return rc > 0 ? static_cast<int>(ZE_DBMS_ERROR) : rc;
    DB_SdoGeomMetadata md{};
    ZES_wstrncpy(md.owner, layer->owner, DB_SDO_META_OWNER_UNITS);
    rc = db_sqltype_delete_sdo_geom_metadata(conn, &md, layer->table, layer->spatial_column, 0);
    if (rc != 0)
        return rc > 0 ? static_cast<int>(ZE_DBMS_ERROR) : rc;
    // The removal of the metadata row is ordinary DML, so it needs a commit to last.
    return db_transaction_commit(conn) == 0 ? 0 : static_cast<int>(ZE_DBMS_ERROR);
}

// ---- Layers sharing a spatial reference ------------------------------------------------

namespace {

// Two metadata rows that describe the same dimensions and SDO srid.
bool sameDimensions(const DB_SdoGeomMetadata& a, const DB_SdoGeomMetadata& b) {
    // Two empty descriptions compare equal, which is how two layers without metadata rows come to
    // match. Bounds and tolerances are compared exactly, with no margin, and dimension names
    // without regard to case.
    if (a.element_count != b.element_count || a.srid != b.srid)
        return false;
    for (int32_t i = 0; i < a.element_count && i < DB_SDO_META_MAX_DIMS; ++i) {
        const DB_SdoDimElement& x = a.elements[i];
        const DB_SdoDimElement& y = b.elements[i];
        if (ZES_wstrcasecmp(x.name, y.name) != 0 || x.lower != y.lower || x.upper != y.upper ||
            x.tolerance != y.tolerance)
            return false;
    }
    return true;
}

} // namespace

// Tells whether a change to a spatial reference may be shared by the layers using it. *shared is 1
// when the rows listed are this layer's alone, or when the first other layer has the same
// dimensions; it is 0 when no row is found or a listed layer lacks the SDO storage flag.
// db_sqltype_validate_spatial_ref_text alters the reference on 1 and makes a new one on 0.
int db_check_shared_srid_conditions(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                    const ZE_SPATIALREFINFO* sref, LONG count, int32_t* shared) {
    if (!conn || !layer || !sref || !shared)
        return ZE_INVALID_POINTER;
    *shared = 0;
    if (count <= 0)
        return 0;
    constexpr ULONG kSdoStorage = 0x8000000;
    enum { kOwner = 32, kTable = 160, kColumn = 32, kRows = 64 };
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.nbnd_cols = 1;
    sda.ndfn_cols = 4;
    WCHAR sql[256];
    ZES_wsprintf(sql,
                 "select owner,table_name,spatial_column, eflags from %U.layers where srid = "
                 ":srid",
                 conn->instance_owner);
    int rc = db_sda_prepare_stmt(&sda, sql);
    if (rc != 0) {
        db_sda_free(&sda);
        return rc;
    }
    // The caller's count of layers bounds the fetch, up to the 64 rows the arrays hold.
    const int32_t rows = count < kRows ? static_cast<int32_t>(count) : kRows;
    WCHAR owners[kRows][kOwner + 1] = {}, tables[kRows][kTable + 1] = {},
                                 columns[kRows][kColumn + 1] = {};
    int32_t flags[kRows] = {};
    int16_t inds[4][kRows] = {};
    uint16_t lens[4][kRows] = {};
    int32_t srid = sref->srid;
    // The size passed for a text column equals one row of its array, 33 units or 66 bytes for an
    // owner; the two must change together or the rows of the array fetch would land out of step.
    rc = db_sda_define_by_pos(&sda, 1, owners, (kOwner + 1) * 2, 5, inds[0], lens[0], nullptr);
    if (rc == 0)
        rc = db_sda_define_by_pos(&sda, 2, tables, (kTable + 1) * 2, 5, inds[1], lens[1], nullptr);
    if (rc == 0)
        rc =
            db_sda_define_by_pos(&sda, 3, columns, (kColumn + 1) * 2, 5, inds[2], lens[2], nullptr);
    if (rc == 0)
        rc = db_sda_define_by_pos(&sda, 4, flags, 4, 3, inds[3], lens[3], nullptr);
    if (rc == 0)
        rc = db_sda_bind_by_name(&sda, ":srid", &srid, 4, 3, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_execute_and_fetch(&sda, rows);
    // 1403 also comes back when fewer rows exist than were asked for; the rows that did arrive are
    // valid and are counted by sda.rpc.
    if (rc != 0 && rc != 1403) {
        ZES_print_zelerr(logOf(conn), 1,
                         "db_check_shared_srid_conditions: Execute/Fetch error %d.\n\n",
                         static_cast<int>(db_sda_oci_error(&sda).code));
        dberr(conn, db_sda_oci_error(&sda));
        db_sda_free(&sda);
        return ZE_DBMS_ERROR;
    }
    const int32_t got = sda.rpc < rows ? sda.rpc : rows;
    db_sda_free(&sda);
    // One layer with another kind of storage is enough to refuse sharing, because it has no SDO
    // dimensions to compare.
    for (int32_t i = 0; i < got; ++i)
        if ((static_cast<ULONG>(flags[i]) & kSdoStorage) == 0)
            return 0;
    if (got == 0)
        return 0;
    // The layer's row beside that of the first other layer listed (a
    // missing row is an empty description).
    int32_t first = 0;
    // Rows of the layer itself are stepped over, since comparing it with itself would prove
    // nothing.
    while (first < got && ZES_wstrcasecmp(owners[first], layer->owner) == 0 &&
           ZES_wstrcasecmp(tables[first], layer->table) == 0 &&
           ZES_wstrcasecmp(columns[first], layer->spatial_column) == 0)
        ++first;
    if (first == got) {
        *shared = 1;
        return 0;
    }
    DB_SdoGeomMetadata mine{}, theirs{};
    rc = db_sqltype_select_sdo_geom_metadata(conn, layer->owner, layer->table,
                                             layer->spatial_column, 0, &mine);
    // A layer without a metadata row is not an error here; its description stays empty and is
    // compared as such.
    if (rc != 0 && rc != DB_SDO_NO_METADATA)
        return rc;
    rc = db_sqltype_select_sdo_geom_metadata(conn, owners[first], tables[first], columns[first], 0,
                                             &theirs);
    if (rc != 0 && rc != DB_SDO_NO_METADATA)
        return rc;
    *shared = sameDimensions(mine, theirs) ? 1 : 0;
    return 0;
}

// ---- The row-id column ----------------------------------------------------------------

namespace {

// The engine flag is set only where the engine adds OBJECTID itself. A row-id column found among
// the table's own keys gets the first flag alone.
constexpr LONG kRegHasRowid = 0x1, kRegEngineRowid = 0x2, kRegMultiversion = 0x8;
constexpr int kSdoLayerNotRegistered = -220;

// The registration of a table name into a zeroed record: 0, or -220 when the
// table is not registered.
int registrationOf(_DB_ConnectionRecord* conn, const WCHAR* name, ZE_REGINFO* out) {
    // Cleared first so that callers can test the flags of the record even when the table turns out
    // not to be registered. The code -1 is folded into the same answer.
    std::memset(static_cast<void*>(out), 0, sizeof *out);
    const int rc = db_registration_by_name(conn, name, out);
    if (rc == 0)
        return 0;
    return rc == kSdoLayerNotRegistered || rc == -1 ? kSdoLayerNotRegistered : rc;
}

// One candidate query of the row-id search: its column names, 100 rows a
// fetch; each is offered to take until it says stop.
template <typename Take>
int candidates(_DB_ConnectionRecord* conn, const char* sql, int binds, const WCHAR* owner,
               const WCHAR* table, bool all_batches, Take take) {
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.nbnd_cols = binds;
    sda.ndfn_cols = 1;
    WCHAR text[1024];
    // The query text serves as a format, and its %d becomes 1: only indexes of exactly one column
    // are wanted. A query passed here must therefore contain that one conversion and no other
    // percent sign.
    ZES_wsprintf(text, sql, 1);
    int rc = db_sda_prepare_stmt(&sda, text);
    if (rc != 0) {
        db_sda_free(&sda);
        return rc;
    }
    enum { kRows = 100, kUnits = 32 };
    WCHAR names[kRows][kUnits] = {};
    uint16_t lens[kRows] = {};
    int16_t inds[kRows] = {};
    WCHAR unique[] = u"UNIQUE", primary[] = u"P";
    // Working copies, since the delimiters are stripped from the owner in place: the dictionary
    // views hold bare names, and a quoted owner would match nothing. The byte length is taken at
    // the bind, after the stripping.
    WCHAR o[DB_COLUMN_NAME_UNITS + 2], t[ZE_LAYER_TABLE_LEN];
    ZES_wstrncpy(o, owner, DB_COLUMN_NAME_UNITS);
    o[DB_COLUMN_NAME_UNITS] = 0;
    db_strip_delimiters(o);
    ZES_wstrncpy(t, table, ZE_LAYER_TABLE_LEN - 1);
    t[ZE_LAYER_TABLE_LEN - 1] = 0;
    auto bytes = [](const WCHAR* w) { return int32_t(ZES_wstrlen(w) * sizeof(WCHAR)); };
    rc = db_sda_define_by_pos(&sda, 1, names, kUnits * 2, 1, inds, lens, nullptr);
    if (rc == 0)
        rc = db_sda_bind_by_name(&sda, ":owner", o, bytes(o), 1, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_bind_by_name(&sda, ":table_name", t, bytes(t), 1, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_bind_by_name(&sda, ":uniqueness", unique, bytes(unique), 1, nullptr, nullptr);
    // The name occurs only in the four-bind query; Oracle rejects a bind to a placeholder the
    // statement does not have.
    if (rc == 0 && binds == 4)
        rc = db_sda_bind_by_name(&sda, ":cons_type", primary, bytes(primary), 1, nullptr, nullptr);
    if (rc != 0) {
        const DB_OCI_ERROR e = db_sda_oci_error(&sda);
        db_sda_free(&sda);
        ZES_print_zelerr(logOf(conn), 0, "db_sqltype_find_rowid_column Bind Error (%d)\n",
                         static_cast<int>(e.code));
        return ZE_DBMS_ERROR;
    }
    rc = db_sda_execute_and_fetch(&sda, kRows);
    // sda.rpc is a running total over the fetches, so the size of a batch is the difference from
    // the last total. For 250 rows it reads 100, 200, 250, and the batches are 100, 100 and 50.
    int32_t seen = 0;
    // A fetch that ends with 1403 may still have brought rows, so they are offered before the loop
    // stops.
    while (rc == 0 || rc == 1403) {
        const int32_t n = sda.rpc - seen;
        seen = sda.rpc;
        bool stop = false;
        for (int32_t k = 0; k < n && !stop; ++k) {
            WCHAR name[kUnits + 1] = {};
            // Lengths come in bytes and the names without a closing nul: 16 bytes are 8 units,
            // copied into a zeroed buffer one unit longer than the longest name.
            const size_t units = lens[k] / 2 < kUnits ? lens[k] / 2 : kUnits;
            std::memcpy(name, names[k], units * sizeof(WCHAR));
            stop = take(name, n);
        }
        // With all_batches false the first batch is enough; the primary-key search only has to
        // know whether exactly one row exists.
        if (stop || rc == 1403 || !all_batches)
            break;
        rc = db_sda_fetch(&sda, kRows);
    }
    if (rc != 0 && rc != 1403) {
        ZES_print_zelerr(logOf(conn), 0,
                         "db_sqltype_find_rowid_column:: OCI Exec/Fetch error (%d).\n",
                         static_cast<int>(db_sda_oci_error(&sda).code));
        db_sda_free(&sda);
        return rc < 0 ? rc : ZE_DBMS_ERROR;
    }
    db_sda_free(&sda);
    return 0;
}

} // namespace

// Gives a table the engine's own row-id column OBJECTID, unless the registry or `reg` already
// shows one. On a multiversioned table the adds table receives the same column and the view is
// rebuilt; a column newly made also gets a unique index. `reg` is updated in memory for the
// caller.
int db_sqltype_add_objectid_column(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                   const WCHAR* table, const WCHAR* adds_table, ZE_REGINFO* reg) {
    (void)layer;
    if (!conn || !table || !reg)
        return ZE_INVALID_POINTER;
    ZE_REGINFO looked;
    int rc = registrationOf(conn, table, &looked);
    if (rc != 0 && rc != kSdoLayerNotRegistered)
        return rc;
    if ((looked.flags & kRegHasRowid) || (reg->flags & kRegHasRowid))
        return 0;
    ZE_COLUMN_DEFW def{};
    ZES_wstrcpy(def.column_name, u"OBJECTID");
    def.zel_type = 2; // the 32-bit integer
    def.size = 38;
    def.decimal_digits = 0;
    def.nulls_allowed = 0;
    rc = DB_table_add_column(conn, table, &def, reg);
    bool created = false;
    if (rc == 0) {
        reg->flags |= kRegHasRowid | kRegEngineRowid;
        // The code -291 does not end the work: the flags stay unset and no index is made, but the
        // adds table and the column name are still seen to.
        created = true;
    } else if (rc != -291) {
        return rc;
    }
    if (reg->flags & kRegMultiversion) {
        if (!adds_table)
            return ZE_INVALID_POINTER;
        const int arc = DB_table_add_column(conn, adds_table, &def, reg);
        if (arc != 0)
            return arc;
        // The view is dropped and created again after both tables have the column, so that its
        // definition is made from the new layout.
        if (reg->view_name[0]) {
            DB_registered_table_delete_imv_view(conn, reg);
            DB_registered_table_create_imv_view(conn, reg);
        }
    }
    // A name already recorded is kept unless the column was made just now.
    if (created || reg->rowid_column[0] == 0)
        ZES_wstrcpy(reg->rowid_column, u"OBJECTID");
    if (created) {
        WCHAR index[2 * DB_COLUMN_NAME_UNITS + 16];
        db_make_business_rowid_index_name(int(reg->id), reg->owner, index);
        WCHAR target[ZE_LAYER_NAME_LEN + ZE_LAYER_TABLE_LEN + 2];
        // The index target is qualified by the owner when the registration has one; otherwise the
        // registered table name is used, or the caller's when that is empty.
        if (reg->owner[0])
            ZES_wsprintf(target, "%U.%U", reg->owner, reg->table);
        else
            ZES_wsprintf(target, "%U", reg->table[0] ? reg->table : table);
        WCHAR sql[512];
        ZES_wsprintf(sql, "CREATE UNIQUE INDEX %U on %U (%U) ", index, target, reg->rowid_column);
        // The outcome of the index does not affect the return value: the column counts as added
        // either way.
        db_execute_ddlsql(conn, sql, 1, 3);
    }
    return 0;
}

// Decides from the column's description alone whether it can serve as a row id; the SELECT is
// prepared and described but never executed, so the table's size does not matter. A return of 0
// comes with *usable set to 1, and -53 means the type does not fit.
int S_validate_rowid_column(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                            const WCHAR* column, int32_t* usable) {
    if (!conn || !layer || !column || !usable)
        return ZE_INVALID_POINTER;
    *usable = 0;
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.ndfn_cols = 1;
    WCHAR sql[ZE_LAYER_NAME_LEN * 2 + ZE_LAYER_TABLE_LEN + 32];
    ZES_wsprintf(sql, "SELECT %U FROM %U.%U", column, layer->owner, layer->table);
    int rc = db_sda_prepare_stmt(&sda, sql);
    if (rc != 0) {
        db_sda_free(&sda);
        return rc;
    }
    DB_COLUMN_PARAMS described{};
    rc = db_sda_describe_params(&sda, &described, 1);
    db_sda_free(&sda);
    if (rc != 0)
        return rc > 0 ? static_cast<int>(ZE_DBMS_ERROR) : rc;
    ZE_COLUMN_DEFW def{};
    int32_t bytes = 0, oci = 0;
    rc = db_map_dbms_to_zel_type(conn, &described, &def, &bytes, &oci);
    if (rc != 0) {
        ZES_print_zelerr(logOf(conn), 1,
                         "S_validate_rowid_column::Error mapping rowid column data-type\n");
        return rc;
    }
    // Besides the 32-bit integer, a NOT NULL column declared as plain NUMBER is accepted. Oracle
    // describes such a column with precision 0 and scale -127, which the type mapping alone would
    // not report as an integer.
    if (def.zel_type == 2 || (described.type == 2 && described.precision == 0 &&
                              described.scale == -127 && described.nullable == 0)) {
        *usable = 1;
        return 0;
    }
    return -53;
}

// Looks for an existing column to use as the row id: first a one-column primary key, then
// one-column unique indexes. Returning 0 does not mean one was found; the caller must look at the
// row-id flag in `reg`. A table already registered with a row id returns 0 with `reg` untouched.
int db_sqltype_find_rowid_column(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                 const WCHAR* table, ZE_REGINFO* reg) {
    (void)table;
    if (!conn || !layer || !reg)
        return ZE_INVALID_POINTER;
    WCHAR name[ZE_LAYER_NAME_LEN + ZE_LAYER_TABLE_LEN + 2];
    ZES_wsprintf(name, "%U.%U", layer->owner, layer->table);
    ZE_REGINFO looked;
    int rc = registrationOf(conn, name, &looked);
    if (rc != 0 && rc != kSdoLayerNotRegistered)
        return rc;
    if (looked.flags & kRegHasRowid)
        return 0;
    bool found = false;
    // Records the first candidate that passes and stops the search. A candidate that fails
    // validation, for whatever reason, is passed over and the next one is tried.
    auto take = [&](const WCHAR* column, int32_t) {
        int32_t usable = 0;
        if (S_validate_rowid_column(conn, layer, column, &usable) == 0 && usable) {
            ZES_wstrncpy(reg->rowid_column, column, 31);
            reg->rowid_column[31] = 0;
            reg->flags |= kRegHasRowid;
            found = true;
        }
        return found;
    };
    // The primary key of one column, when the query finds exactly one.
    int count = 0;
    WCHAR only[33] = {};
    // The inner query counts the columns of each index and the outer one keeps those with a count
    // of 1. Placeholders are bound by name, so :owner and :table_name need one bind each however
    // often they occur.
    rc = candidates(
        conn,
        "select column_name from (SELECT aic.column_name, count(aic.column_name) over (partition "
        "by aic.index_name) cnt from  all_indexes ai,all_constraints ac,all_ind_columns aic, "
        "all_cons_columns acc WHERE (ai.owner = :owner and ai.table_name = :table_name and "
        "ai.uniqueness =  :uniqueness and ac.owner = :owner and ac.table_name = :table_name and "
        "ac.constraint_type = :cons_type and acc.owner = :owner and acc.table_name = :table_name) "
        "and aic.index_name = ai.index_name and acc.constraint_name = ac.constraint_name and "
        "aic.column_name = acc.column_name) where cnt = %d",
        4, layer->owner, layer->table, false, [&](const WCHAR* column, int32_t rows) {
            // Remembers the batch size and the first name and stops. With two or more rows the
            // choice would be arbitrary, so count == 1 is required below.
            count = rows;
            ZES_wstrncpy(only, column, 32);
            return true;
        });
    if (rc != 0)
        return rc;
    if (count == 1) {
        int32_t usable = 0;
        const int v = S_validate_rowid_column(conn, layer, only, &usable);
        // A key of the wrong type (-53) only moves the search on to the unique indexes; other
        // failures end it.
        if (v != 0 && v != -53)
            return v;
        if (usable)
            return take(only, 1) ? 0 : 0;
    }
    // Else the first usable column of a one-column unique index.
    return candidates(conn,
                      "SELECT column_name from (SELECT aic.column_name, count(aic.column_name) "
                      "over (partition by aic.index_name) cnt FROM all_indexes ai,all_ind_columns "
                      "aic WHERE (ai.owner = :owner and ai.table_name = :table_name and "
                      "ai.uniqueness = :uniqueness) and  aic.index_name = ai.index_name ) where "
                      "cnt = %d",
                      3, layer->owner, layer->table, true, take);
}

// ---- The SDO SRID of a layer -----------------------------------------------------------

int db_sqltype_validate_spatial_ref_text(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer,
                                         int32_t srid, int32_t* out) {
    // Checks a configured SRID against MDSYS.CS_SRS and brings the layer's spatial reference into
    // line with it. A return of 0 with *out 0 means the SRID cannot be used and the layer keeps
    // its input projection; with *out equal to srid, it stands. *out can already hold srid when a
    // later step fails, so the return value must be tested first.
    if (!conn || !layer || !out)
        return ZE_INVALID_POINTER;
    *out = 0;
    const bool refresh = (layer->eflags & 0x20) != 0;
    char text[DB_SDO_CS_SRS_TEXT_BYTES];
    int rc = db_sqltype_select_cs_srs_text(conn, srid, text, sizeof text);
    if (rc == DB_SDO_SRID_NOT_FOUND) {
        ZES_print_zelerr(logOf(conn), 0,
                         "db_sqltype_validate_spatial_ref_text::DBTune SDO_SRID (%d) does not "
                         "exits in mdsys.CS_SRS\nUsing input projection...\n",
                         static_cast<int>(srid));
        return 0;
    }
    if (rc != 0)
        return rc;
    // The text has to parse as a coordinate system before the SRID is accepted; an empty or
    // unreadable one leaves the input projection in force.
    PE_COORDSYS given = pe_coordsys_from_string(text);
    if (!given) {
        ZES_print_zelerr(logOf(conn), 0,
                         "db_sqltype_validate_spatial_ref_text::DBTune SDO_SRID (%d) cannot be "
                         "validated (pe_coordsys_from_string)\nUsing input projection...\n",
                         static_cast<int>(srid));
        return 0;
    }
    *out = srid;
    char own[SG_DESCRIPTION_MAX] = {};
    if (layer->coordref)
        SgCoordRefGetDescription(layer->coordref, own);
    PE_COORDSYS mine = own[0] ? pe_coordsys_from_string(own) : nullptr;
    // The parsed systems are compared, not the strings, so a difference in spelling alone does not
    // cause an update. A layer without a readable description counts as different.
    const bool same = mine && pe_coordsys_eq(given, mine);
    pe_coordsys_del(given);
    pe_coordsys_del(mine);
    // Nothing changes in the registry in this case, so the cache refresh is skipped too.
    if (same)
        return 0;
    // The layer's spatial reference takes the CS_SRS text.
    LONG ref_srid = 0;
    if (layer->coordref) {
        int32_t id = 0;
        SgCoordRefGetSrId(layer->coordref, &id);
        ref_srid = id;
    }
    ZE_SPATIALREFINFO sref{};
    std::memcpy(sref.tag, "SrF", 4);
    if ((rc = DB_spatial_ref_get_info(conn, ref_srid, &sref)) != 0)
        return rc;
    int release = conn->sdo_release;
    if (release == 0 && (rc = db_get_dbms_release(conn, &release)) != 0) {
        // From this point `sref` holds a loaded reference, and each way out has to free it.
        DB_spatial_ref_info_free(&sref);
        return rc;
    }
    conn->sdo_release = release;
    // The authority name follows the server release: 10 gives ORACLE900, while 12 falls through to
    // ORACLE000.
    const char* authority = release == 7    ? "ORACLE816"
                            : release == 8  ? "ORACLE817"
                            : release == 10 ? "ORACLE900"
                                            : "ORACLE000";
    ZES_WCharsFromAChars(sref.auth_name, authority, -1);
    sref.auth_srid = srid;
    if (char* kept = sref.coordref ? db_coordref_text(sref.coordref) : nullptr) {
        // The reference's description buffer (1,024 bytes) takes the text.
        std::strncpy(kept, text, SG_DESCRIPTION_MAX - 1);
        kept[SG_DESCRIPTION_MAX - 1] = 0;
    } else if (sref.coordref && SgCoordRefSetByDescription(sref.coordref, text) != 0) {
        DB_spatial_ref_info_free(&sref);
        *out = 0; // a text the reference cannot hold: the layer keeps its own
        return 0;
    }
    LONG count = 0;
    // The number of layers on the reference decides what happens. One layer: altered in place.
    // Several alike: altered for all of them. Several that differ: a new reference for this layer
    // only. With a count of 0 no reference is written, and the SRID is still reported as accepted.
    rc = db_sref_count_active_layers(conn, sref.srid, &count);
    int32_t shared = 0;
    if (rc == 0 && count == 1) {
        rc = DB_spatial_ref_alter(conn, &sref);
    } else if (rc == 0 && count > 1 &&
               (rc = db_check_shared_srid_conditions(conn, layer, &sref, count, &shared)) == 0 &&
               shared == 0) {
        // Other layers describe their dimensions otherwise: they keep the
        // reference, and this one gets a new one.
        rc = DB_spatial_ref_create(conn, &sref);
        // The code -254 is taken like success: sref.srid is then the reference the layer is moved
        // to.
        if (rc == -254)
            rc = 0;
        if (rc == 0)
            db_update_layer_srid(conn, layer->layer_id, sref.srid);
    } else if (rc == 0 && count > 1) {
        // The layers alike share the change.
        rc = DB_spatial_ref_alter(conn, &sref);
    }
    DB_spatial_ref_info_free(&sref);
    if (rc != 0)
        return rc;
    *out = srid;
    // The cached layer is reloaded only if it carried flag 0x20 on entry and its reference went
    // through the update above.
    return refresh ? db_layer_cache_refresh(conn, nullptr, layer->layer_id, 1) : 0;
}
