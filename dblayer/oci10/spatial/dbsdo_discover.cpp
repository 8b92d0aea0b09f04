// Discovery and registration of existing spatial tables (dbsdo_discover.h).

#include "dbsdo_discover.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "OraDriver.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dbinstance_io.h"
#include "dbinstance_list.h"
#include "dblayer_io_def.h"
#include "dbmisc_io.h"
#include "dboci.h"
#include "dbs_registry.h"
#include "dbs_state_block.h"
#include "dbsdo_layer.h"
#include "dbsdo_meta.h"
#include "dbsql_binds.h"
#include "shapegeom.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

namespace {

// These bits go to each discovered layer. db_discover_eflags_of_gtype starts from them, and
// S_get_geometry_type returns them alone when the first row has a null shape, so a change here
// reaches both paths.
constexpr ULONG kAlways = 0x8000000 | 0x400000 | DB_LAYER_DISCOVERED;
// An inverted range, with the minimum above the maximum, stands for an empty extent: the first
// value folded in by min and max replaces both ends. describe writes it because discovery reads no
// Z or measure values.
constexpr double kEmptyMin = 9.999e35, kEmptyMax = -9.999e35;

// Gives null for a null connection instead of dereferencing it.
ZE_ERRLOG* sdoDiscoverLogOf(_DB_ConnectionRecord* c) {
    return c ? c->error_log : nullptr;
}

// One candidate row of the discovery query.
struct Candidate {
    // Room for 32 characters and a terminator in each name. readCandidates defines these arrays as
    // fetch targets with 33 * sizeof(WCHAR) bytes, so the sizes here and there must change
    // together.
    WCHAR owner[33], table[33], column[33];
};

} // namespace

// Builds the text in three steps: the outer select, one LAYERS subquery per instance, and a last
// subquery with the columns whose dimension names mark engine tables. They all sit inside one NOT
// IN list, which the last step closes. With instances A and B the list is LAYERS of A, LAYERS of B
// and the dimension-name select, joined by UNION ALL. The output string is written only on
// success.
int db_sdo_unregistered_columns_text(_DB_ConnectionRecord* conn, const char* items,
                                     std::u16string* out) {
    WCHAR piece[512];
    ZES_wsprintf(piece, "SELECT %s FROM %s m  WHERE (m.owner,m.table_name,m.column_name) NOT IN ( ",
                 items, "ALL_SDO_GEOM_METADATA");
    std::u16string sql = piece;
    ZE_INSTANCEINFO row;
    int rc = DB_instance_scan(conn, DB_SCAN_START, nullptr, &row);
    if (rc == -4 || (rc != 0 && conn->xerr.ext_error == 942)) {
        // No master list of instances, or one that lists none: this
        // instance is the only one (the list of layers' columns is never
        // left empty).
        DB_instance_clear_xerr(conn);
        ZES_wsprintf(piece,
                     " (SELECT to_char(owner),to_char(table_name),to_char(spatial_column)  FROM "
                     "%U.LAYERS) ",
                     conn->instance_owner);
        sql += piece;
        // Setting the end-of-scan code makes the loop below run zero times and takes the success
        // path after it, without an END call.
        rc = -4;
    }
    // The START call has already delivered a row, so the body uses it before asking for the next
    // one. Any nonzero code ends the loop: -4 is the normal end, anything else a failure handled
    // below.
    for (bool first = true; rc == 0; first = false) {
        if (!first)
            sql += u" UNION ALL ";
        ZES_wsprintf(piece,
                     " (SELECT to_char(owner),to_char(table_name),to_char(spatial_column)  FROM "
                     "%U.LAYERS) ",
                     row.name);
        sql += piece;
        rc = DB_instance_scan(conn, DB_SCAN_NEXT, nullptr, &row);
    }
    // On a real scan failure END closes the scan, and its own result is ignored so that the caller
    // gets the first error.
    if (rc != -4) {
        DB_instance_scan(conn, DB_SCAN_END, nullptr, &row);
        return rc;
    }
    // The percent sign of the LIKE pattern is passed as an argument, since a bare one in the
    // format would be read as a conversion. The pattern belongs to the first dimension name only:
    // DB_SDO_DELTA_TABLE_DIMNAME excludes a table only if its name also starts with A,
    // DB_SDO_IMV_TABLE_DIMNAME excludes it whatever its name.
    ZES_wsprintf(piece,
                 " UNION ALL (SELECT md.owner,md.table_name,md.column_name  FROM %s md, "
                 "table(md.diminfo) d  WHERE (md.table_name LIKE 'A%s' AND d.sdo_dimname = '%s')  "
                 "OR d.sdo_dimname = '%s'))",
                 "ALL_SDO_GEOM_METADATA", "%", DB_SDO_DELTA_TABLE_DIMNAME,
                 DB_SDO_IMV_TABLE_DIMNAME);
    sql += piece;
    *out = std::move(sql);
    return 0;
}

namespace {

// The spatial columns of the database that no instance has as a layer,
// less the adds tables and multiversion views: 0, or the scan's failure.
int discoveryQuery(_DB_ConnectionRecord* conn, std::u16string* out) {
    // The items stand in the order of positions 1 to 3 that readCandidates defines: owner, table,
    // column.
    return db_sdo_unregistered_columns_text(conn, "m.owner,m.table_name,m.column_name", out);
}

// Reads up to `wanted` candidates; a query failure is logged and gives none.
void readCandidates(_DB_ConnectionRecord* conn, const std::u16string& sql, int32_t wanted,
                    std::vector<Candidate>* out) {
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.ndfn_cols = 3;
    int rc = db_sda_prepare_stmt(&sda, sql.c_str());
    if (rc != 0) {
        ZES_print_zelerr(sdoDiscoverLogOf(conn), 0,
                         "(AUTOREG) DB_layer_discover_spatial_tables::OCI Parse error(%d).\n", rc);
        db_sda_free(&sda);
        return;
    }
    // The defines below take the addresses of this one object's arrays, so each fetch lands in c.
    // It has to outlive the statement, and rows are copied out of it into the vector.
    Candidate c{};
    int16_t ind[3] = {};
    for (int i = 0; i < 3 && rc == 0; ++i) {
        WCHAR* buffer = i == 0 ? c.owner : i == 1 ? c.table : c.column;
        rc = db_sda_define_by_pos(&sda, i + 1, buffer, 33 * sizeof(WCHAR), oradrv::ext::STR,
                                  &ind[i], nullptr, nullptr);
    }
    if (rc != 0) {
        ZES_print_zelerr(sdoDiscoverLogOf(conn), 0,
                         "(AUTOREG) DB_layer_discover_spatial_tables::OCI Define error (%d).\n",
                         static_cast<int>(db_sda_oci_error(&sda).code));
        db_sda_free(&sda);
        return;
    }
    // The execute brings the first row with it. 1403 is Oracle's code for no data found: here it
    // means an empty result, so it is not logged.
    rc = db_sda_execute_and_fetch(&sda, 1);
    if (rc != 0 && rc != 1403)
        ZES_print_zelerr(sdoDiscoverLogOf(conn), 0,
                         "(AUTOREG) DB_layer_discover_spatial_tables::OCI Exec/Fetch error (%d).\n",
                         static_cast<int>(db_sda_oci_error(&sda).code));
    // Stores the row already in c, clears the buffers so that nothing of it remains, and then
    // fetches the next. With wanted 2 and five rows in the result, two are stored and the third is
    // fetched but not kept.
    while (rc == 0 && static_cast<int32_t>(out->size()) < wanted) {
        out->push_back(c);
        std::memset(&c, 0, sizeof c);
        rc = db_sda_fetch(&sda, 1);
        if (rc != 0 && rc != 1403)
            ZES_print_zelerr(sdoDiscoverLogOf(conn), 0,
                             "(AUTOREG) DB_layer_discover_spatial_tables::OCI Fetch error (%d).\n",
                             static_cast<int>(db_sda_oci_error(&sda).code));
    }
    db_sda_free(&sda);
    // A fetch that breaks off with an error gives no candidates at all rather than a partial list.
    // The end of the rows, 1403, keeps what was read.
    if (rc != 0 && rc != 1403)
        out->clear();
}

// Whether a layer of SDO_GTYPE 3xxx carries measures: the linear-referencing
// forms, or a third dimension named "M" in its metadata row.
bool isMeasuredLayer(int32_t gtype, const DB_SdoGeomMetadata& md) {
    // 3302 is accepted at once, without a look at the metadata, while 3002 depends on the name of
    // its third dimension. 3304 lies in neither range and is judged by its metadata too.
    if ((gtype >= 3301 && gtype <= 3303) || (gtype >= 3305 && gtype <= 3307))
        return true;
    // The count is tested first because elements[2] has a meaning only with three dimensions or
    // more. S_get_geometry_type sets the count to 0 after a failed read and relies on this test.
    return md.element_count >= 3 && ZES_wstrcasecmp(md.elements[2].name, u"M") == 0;
}

// The SDO_GTYPE of the column's first shape: 0, -47 with no shape, -51.
int firstGtype(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table,
               const WCHAR* column, int32_t* gtype, bool* null_shape) {
    *gtype = 0;
    *null_shape = false;
    WCHAR sql[256];
    // ROWNUM = 1 stops at a single row, so one shape decides the type of the whole layer. The
    // alias x is needed because Oracle reaches an attribute of an object column only through a
    // table alias.
    ZES_wsprintf(sql, "SELECT x.%U.SDO_GTYPE FROM %U.%U x WHERE ROWNUM = 1", column, owner, table);
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.ndfn_cols = 1;
    int rc = db_sda_prepare_stmt(&sda, sql);
    int32_t value = 0;
    int16_t ind = 0;
    if (rc == 0)
        rc = db_sda_define_by_pos(&sda, 1, &value, 4, oradrv::ext::INT, &ind, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_execute_and_fetch(&sda, 1);
    // The code is taken from the descriptor, so it must be read before db_sda_free.
    const int code = static_cast<int>(db_sda_oci_error(&sda).code);
    db_sda_free(&sda);
    // An empty table (1403) and a table that does not exist or cannot be seen (942) are treated
    // alike: there is no shape to judge by. The test comes before the general one, which would log
    // them as errors.
    if (rc == 1403 || code == 942)
        return DB_DISCOVER_NO_SHAPES;
    if (rc != 0) {
        ZES_print_zelerr(sdoDiscoverLogOf(conn), 0,
                         "S_get_geometry_type::OCI Exec/Fetch error (%d).\n", code);
        return ZE_DBMS_ERROR;
    }
    // An indicator of -1 is Oracle's mark for a null value. The type then stays 0 and the caller
    // learns of the null through the flag.
    if (ind == -1)
        *null_shape = true;
    else
        *gtype = value;
    return 0;
}

// The metadata row of the candidate and the layer's coordinate reference
// from it; a row without srid gives the text "UNKNOWN".
int diminfoInfo(_DB_ConnectionRecord* conn, const Candidate& c, _ZE_LayerRecord* layer,
                DB_SdoGeomMetadata* md) {
    // The reference belongs to the caller and may still carry values from a candidate that failed,
    // because refs[described] is used again when its slot was not filled. Hence the reset before
    // anything is read.
    SgCoordRefSetSrId(layer->coordref, 0);
    SgCoordRefSetByDescription(layer->coordref, "");
    int rc = db_sqltype_select_sdo_geom_metadata(conn, c.owner, c.table, c.column, 0, md);
    if (rc != 0)
        return rc;
    rc = db_sqltype_set_layer_coordref(conn, md, layer);
    if (rc != 0) {
        ZES_print_zelerr(sdoDiscoverLogOf(conn), 0,
                         "S_get_diminfo_info::Error setting SQL type coordref (%d).\n", rc);
        return rc;
    }
    if (md->srid <= 0)
        return 0; // no coordinate system: its text is "UNKNOWN"
    // A discovered layer has no stored spatial reference yet: its reference
    // takes the text of the srid; one CS_SRS lacks or the projection engine
    // cannot read leaves it without system.
    std::vector<char> text(DB_SDO_CS_SRS_TEXT_BYTES, 0);
    rc = db_sqltype_select_cs_srs_text(conn, md->srid, text.data(), text.size());
    if (rc == DB_SDO_SRID_NOT_FOUND)
        return 0;
    if (rc != 0)
        return rc;
    if (SgCoordRefSetByDescription(layer->coordref, text.data()) != 0)
        ZES_print_zelerr(sdoDiscoverLogOf(conn), 0,
                         "S_get_diminfo_info::SDO_SRID (%d) cannot be validated\nUsing input "
                         "projection...\n",
                         static_cast<int>(md->srid));
    return 0;
}

// Runs after diminfoInfo has succeeded. It relies on the caller's memset for fields it leaves
// alone, such as layer_id, and it leaves coordref as diminfoInfo set it.
void describe(_DB_ConnectionRecord* conn, const Candidate& c, ULONG eflags,
              const DB_SdoGeomMetadata& md, _ZE_LayerRecord* layer) {
    // Four bytes are the three letters and the terminating zero.
    std::memcpy(layer->tag, "LaY", 4);
    ZES_wstrncpy(layer->owner, c.owner, ZE_LAYER_NAME_LEN - 1);
    ZES_wstrncpy(layer->table, c.table, ZE_LAYER_TABLE_LEN - 1);
    ZES_wstrncpy(layer->spatial_column, c.column, ZE_LAYER_NAME_LEN - 1);
    layer->eflags = eflags;
    layer->grid[0] = layer->grid[1] = layer->grid[2] = 0;
    // A null phrase means a plain 2D layer, whose description ends in the table name. ROADS with
    // two dimensions becomes "Oracle Spatial 2D ROADS"; with three dimensions and the 0x80000 bit
    // it becomes "Oracle Spatial 2D with Measures". A count outside 2 to 4 gives an empty phrase.
    const char* extra = nullptr;
    switch (md.element_count) {
    case 2:
        break;
    case 3:
        extra = (eflags & 0x80000) ? "with Measures" : "with Elevation";
        break;
    case 4:
        extra = "with Elevation and Measure";
        break;
    default:
        extra = "";
        break;
    }
    WCHAR text[160];
    if (extra == nullptr)
        ZES_wsprintf(text, "Oracle Spatial 2D %U", c.table);
    else
        ZES_wsprintf(text, "Oracle Spatial 2D %s", extra);
    ZES_wstrncpy(layer->description, text, ZE_LAYER_DESCRIPTION_LEN - 1);
    WCHAR qualified[80];
    ZES_wsprintf(qualified, "%U.%U", c.owner, c.table);
    LONG bits = 0;
    // A failed lookup is not reported; privileges then keeps the 0 from the caller's memset.
    if (db_get_access_info_table(conn, nullptr, qualified, &bits) == 0)
        layer->privileges = bits;
    layer->database[0] = 0;
    layer->creation_date = 0;
    layer->minimum_id = 0;
    layer->layer_flags = 0;
    layer->last_calculated_date = 0;
    layer->zmextent.zmin = layer->zmextent.mmin = kEmptyMin;
    layer->zmextent.zmax = layer->zmextent.mmax = kEmptyMax;
    ZES_wstrcpy(layer->config_keyword, u"DEFAULTS");
    layer->optimal_array_size = 0;
}

// The owner goes in at five places: twice for layers_util and once each for registry_util,
// sdo_util and zel_util. The placeholder names are matched by the binds in
// DB_layer_register_spatial_table, so one added here needs a bind there. The block catches each
// exception itself and hands the failure back in :sql_code and :error_string.
const char* const kRegisterBlock =
    "DECLARE layer         %U.layers_util.layer_record_t; gcol          "
    "%U.layers_util.geocol_record_t;registration  %U.registry_util.registration_record_t; BEGIN "
    "/* VelZEL plsql */ layer.layer_id                 := :layer_id; layer.description         "
    "     := :l_description; layer.database_name            := :database_name; "
    "layer.table_name               := :l_table_name; layer.owner                    := "
    ":l_owner; layer.spatial_column           := :spatial_column; layer.eflags                "
    "   := :eflags; layer.layer_mask               := :layer_mask; layer.gsize1               "
    "    := :gsize1; layer.gsize2                   := :gsize2; layer.gsize3                   "
    ":= :gsize3; layer.minx                     := :minx; layer.miny                     := "
    ":miny; layer.maxx                     := :maxx; layer.maxy                     := :maxy; "
    "layer.cdate                    := :cdate; layer.layer_config             := "
    ":layer_config; layer.optimal_array_size       := :optimal_array_size; layer.stats_date   "
    "            := :stats_date; layer.minimum_id               := :l_minimum_id; layer.srid   "
    "                  := :srid; layer.base_layer_id            := :base_layer_id; "
    "gcol.f_table_catalog           := :f_table_catalog;gcol.f_table_schema            := "
    ":f_table_schema;gcol.f_table_name              := :f_table_name;gcol.f_geometry_column   "
    "      := :f_geometry_column;gcol.g_table_catalog           := "
    ":g_table_catalog;gcol.g_table_schema            := :g_table_schema;gcol.g_table_name      "
    "        := :gcol_table_name;gcol.storage_type              := "
    ":storage_type;gcol.geometry_type             := :geometry_type;gcol.coord_dimension      "
    "     := :coord_dimension;gcol.max_ppr                   := :max_ppr;gcol.srid            "
    "          := :gcol_srid;registration.registration_id   := :registration_id; "
    "registration.table_name        := :tr_table_name; registration.owner             := "
    ":tr_owner; registration.rowid_column      := :rowid_column; registration.description     "
    "  := :tr_description; registration.object_flags      := :object_flags; "
    "registration.registration_date := :registration_date; registration.config_keyword    := "
    ":config_keyword; registration.minimum_id        := :tr_minimum_id; "
    "registration.imv_view_name     := :imv_view_name; %U.sdo_util.register_layer "
    "(layer,gcol,registration); :sql_code := %U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN "
    ":sql_code := SQLCODE; :error_string := SQLERRM; END;";

} // namespace

// Combines separate decisions: the thousands give the dimension bits, the last two digits the
// shape kind, and any kind but 1 also gets 0x40000. To kAlways, 2001 adds only 0x2, 2007 adds 0x10
// and 0x40000, and 3302 with measures adds 0x80000, 0x4 and 0x40000.
ULONG db_discover_eflags_of_gtype(int32_t g, bool measured) {
    ULONG f = kAlways;
    // A type in the 3000s has one dimension beyond x and y, either the measure or the elevation,
    // so exactly one bit is chosen. Above 4000 both bits are set and the measured argument is
    // ignored.
    if (g >= 3000 && g < 4000)
        f |= measured ? 0x80000 : 0x10000;
    else if (g > 4000)
        f |= 0x90000;
    // The remainder also drops the hundreds digit of the linear-referencing types: 2006 and 3306
    // both give 6. The single and multiple forms of a shape share a bit, and kind 4 gets none.
    const int32_t t = g % 100;
    if (t == 1 || t == 5)
        f |= 0x2;
    else if (t == 2 || t == 6)
        f |= 0x4;
    else if (t == 3 || t == 7)
        f |= 0x10;
    if (t != 1)
        f |= 0x40000;
    return f;
}

// Takes the type from firstGtype and reads the metadata only where it can change the answer, for
// types 3000 to 3999. The flags are cleared first and set only on the two successful ends, so they
// are 0 whenever a nonzero code comes back.
int S_get_geometry_type(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table,
                        const WCHAR* column, ULONG* eflags) {
    *eflags = 0;
    int32_t g = 0;
    bool null_shape = false;
    int rc = firstGtype(conn, owner, table, column, &g, &null_shape);
    if (rc != 0)
        return rc;
    if (null_shape) {
        // A first row without shape: only what every discovered layer has.
        *eflags = kAlways;
        return 0;
    }
    bool measured = false;
    if (g >= 3000 && g < 4000) {
        // A missing row or a failed read: not measured.
        DB_SdoGeomMetadata md{};
        if (db_sqltype_select_sdo_geom_metadata(conn, owner, table, column, 0, &md) != 0)
            md.element_count = 0;
        measured = isMeasuredLayer(g, md);
    }
    *eflags = db_discover_eflags_of_gtype(g, measured);
    return 0;
}

// Works in two stages. The name is tested first, without the database: one character after the
// first that is not a digit gives 0, so F12 goes on and FIELDS does not. Then a select of the
// feature columns is described but not run; a missing column makes the describe fail and the
// answer 0. The first letter is left to the caller to check.
int S_check_for_f_table(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table) {
    const size_t n = ZES_wstrlen(table);
    if (n > 1)
        for (size_t i = 1; i < n; ++i)
            if (table[i] < u'0' || table[i] > u'9')
                return 0;
    WCHAR sql[512];
    ZES_wsprintf(sql, "SELECT %s FROM %U.%U",
                 "fid,numofpts,entity,eminx,eminy,emaxx,emaxy,eminz,emaxz,min_measure,"
                 "max_measure,area,len,points",
                 owner, table);
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    int rc = db_sda_prepare_stmt(&sda, sql);
    if (rc != 0) {
        ZES_print_zelerr(sdoDiscoverLogOf(conn), 0, "S_check_for_f_table::OCI Parse error (%d).\n",
                         rc);
        db_sda_free(&sda);
        return rc;
    }
    rc = db_sda_execute_stmt(&sda, 0, DB_EXEC_DESCRIBE_ONLY);
    db_sda_free(&sda);
    return rc == 0 ? 1 : 0;
}

// On entry the count is the number of slots in each array, on return the number filled. All
// candidates are read before the first is examined; each then passes the feature-table test, the
// type, the metadata and the description. One that fails is skipped and the rest go on, so the
// result is still 0.
int DB_layer_discover_spatial_tables(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layers,
                                     SgCoordRefRec** refs, char* texts, int32_t* count) {
    if (!conn || !count)
        return ZE_INVALID_POINTER;
    const int32_t wanted = *count;
    *count = 0;
    // A disabled connection, no room or missing arrays give an empty result, not an error; the
    // count is already 0 here. The texts array alone may be null.
    if (conn->autoreg_disabled || wanted <= 0 || !layers || !refs)
        return 0;
    try {
        std::u16string sql;
        if (discoveryQuery(conn, &sql) != 0)
            return 0;
        std::vector<Candidate> candidates;
        readCandidates(conn, sql, wanted, &candidates);
        // Index of the next free slot. It moves only when a candidate is complete, so the filled
        // records are contiguous and a failed candidate's slot is used by the next one. At most
        // wanted candidates were read, so it cannot run past the arrays.
        int32_t described = 0;
        for (const Candidate& c : candidates) {
            if ((c.table[0] == u'F' || c.table[0] == u'f') &&
                S_check_for_f_table(conn, c.owner, c.table) != 0)
                continue;
            ULONG eflags = 0;
            int rc = S_get_geometry_type(conn, c.owner, c.table, c.column, &eflags);
            if (rc == DB_DISCOVER_NO_SHAPES) {
                ZES_print_zelerr(sdoDiscoverLogOf(conn), 0,
                                 "(AUTOREG) Attempt to auto-register %U.%U.%U failed "
                                 "(NO_SHAPES).\n",
                                 c.owner, c.table, c.column);
                continue;
            }
            if (rc != 0) {
                ZES_print_zelerr(sdoDiscoverLogOf(conn), 0,
                                 "(AUTOREG) DB_layer_discover_spatial_tables::S_get_geometry_type "
                                 "error (%d).\nError getting SDO_GEOMETRY from %U.%U.%U \n",
                                 rc, c.owner, c.table, c.column);
                continue;
            }
            _ZE_LayerRecord* layer = &layers[described];
            std::memset(layer, 0, sizeof *layer);
            // Set before diminfoInfo, which passes the record on to db_sqltype_set_layer_coordref;
            // describe writes the same value again.
            layer->eflags = eflags;
            // The caller supplies the reference objects and the record only points at one. A null
            // entry makes the candidate fail with ZE_INVALID_COORDREF.
            layer->coordref = refs[described];
            DB_SdoGeomMetadata md{};
            rc = layer->coordref ? diminfoInfo(conn, c, layer, &md) : ZE_INVALID_COORDREF;
            if (rc != 0) {
                ZES_print_zelerr(sdoDiscoverLogOf(conn), 0,
                                 "(AUTOREG) DB_layer_discover_spatial_tables::S_get_diminfo_info "
                                 "error (%d).\nError getting DIMINFO from %U.%U.%U \n",
                                 rc, c.owner, c.table, c.column);
                // Without this a slot that no later candidate takes would keep the flags and the
                // reference pointer of a layer that was dropped.
                std::memset(layer, 0, sizeof *layer);
                continue;
            }
            describe(conn, c, eflags, md, layer);
            if (texts) {
                char* text = texts + static_cast<size_t>(described) * DB_DISCOVER_TEXT_BYTES;
                std::vector<char> buffer(SG_DESCRIPTION_MAX + 1, 0);
                if (SgCoordRefGetDescription(layer->coordref, buffer.data()) != 0 || buffer[0] == 0)
                    std::strcpy(buffer.data(), "UNKNOWN");
                // strncpy writes no terminator when the text fills the slot, so the last byte is
                // set by hand and a longer description is cut.
                std::strncpy(text, buffer.data(), DB_DISCOVER_TEXT_BYTES - 1);
                text[DB_DISCOVER_TEXT_BYTES - 1] = 0;
            }
            ++described;
        }
        *count = described;
        return 0;
    } catch (const std::bad_alloc&) {
        *count = 0;
        return ZE_OUT_OF_SVMEM;
    }
}

// Works on a copy of the record and on its own registration data, passed by value. The order is
// dates and flags, table name, SRID, prepare, binds, execute. The steps before the prepare can end
// the call without the block having been touched.
int DB_layer_register_spatial_table(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer,
                                    ZE_REGINFO reg) {
    if (!conn || !layer)
        return ZE_INVALID_POINTER;
    try {
        _ZE_LayerRecord copy = *layer;
        ZES_wstrncpy(reg.owner, copy.owner, 31);
        ZES_wstrncpy(reg.table, copy.table, 159);
        ZES_wstrncpy(reg.description, copy.description, 63);
        ZES_wstrncpy(reg.config_keyword, copy.config_keyword, 31);
        reg.flags |= DB_REG_HAS_LAYER_IDS;
        if (copy.eflags & DB_SDO_LAYER_IS_VIEW)
            reg.flags |= 0x80;
        reg.minimum_id = 1;
        LONG cdate = 0;
        // The creation date comes from DB_dbms_current_time, while the registration date further
        // down comes from this process's own clock.
        int rc = DB_dbms_current_time(conn, &cdate);
        if (rc != 0)
            return rc;
        const int32_t geometry_type = db_layer_geometry_type(copy.eflags);
        db_clear_zel_error(conn);
        std::u16string table(copy.table);
        const char16_t* ws = u" \t\n\r";
        const size_t a = table.find_first_not_of(ws);
        // Cuts white space at both ends only. For two blanks, ROADS and one blank, a is 2, the
        // last other character is at 6, and substr(2, 5) gives ROADS. A name of white space alone
        // gives npos, which must be caught before substr, and ends as DB_TABLE_NAME_EMPTY.
        table =
            a == std::u16string::npos ? u"" : table.substr(a, table.find_last_not_of(ws) - a + 1);
        if (table.empty())
            return DB_TABLE_NAME_EMPTY;
        LONG srid = 0;
        rc = db_sp_get_srid(conn, copy.coordref, &srid, 0, &copy);
        if (rc != 0)
            return rc;
        // This goes into the caller's reference before the block runs, so it stays set when a
        // later step fails.
        SgCoordRefSetSrId(layer->coordref, srid);
        const uint32_t registered = static_cast<uint32_t>(std::time(nullptr));
        dbsstate::Stmt st(conn);
        dbsstate::PackageResult res;
        rc = dbsstate::prepareBlock(st, dbsstate::withOwner(conn, kRegisterBlock), 45, &res);
        if (rc != 0)
            return rc;
        DbBinds b(st.sda);
        b.i32(":layer_id", copy.layer_id);
        b.text(":l_description", copy.description, true);
        b.text(":database_name", copy.database, true);
        // The trimmed name, not copy.table, goes to all four table-name placeholders, so the
        // layer, geometry column and registration records agree.
        b.text(":l_table_name", table.c_str());
        b.text(":l_owner", copy.owner);
        b.text(":spatial_column", copy.spatial_column);
        b.i32(":eflags", static_cast<int32_t>(copy.eflags));
        b.i32(":layer_mask", static_cast<int32_t>(copy.layer_flags));
        b.f64(":gsize1", copy.grid[0]);
        b.f64(":gsize2", copy.grid[1]);
        b.f64(":gsize3", copy.grid[2]);
        b.f64(":minx", copy.envelope.minx);
        b.f64(":miny", copy.envelope.miny);
        b.f64(":maxx", copy.envelope.maxx);
        b.f64(":maxy", copy.envelope.maxy);
        b.i32(":cdate", cdate);
        b.text(":layer_config", copy.config_keyword, true);
        b.i32(":optimal_array_size", copy.optimal_array_size, true);
        // Bound as null rather than left out, because Oracle refuses to execute a block with an
        // unbound variable. The same holds for the other null binds below.
        b.null(":stats_date");
        b.i32(":l_minimum_id", static_cast<int32_t>(copy.minimum_id));
        b.i32(":srid", srid);
        b.i32(":base_layer_id", copy.base_layer_id);
        b.text(":f_table_catalog", copy.database, true);
        b.text(":g_table_catalog", copy.database, true);
        b.text(":f_table_schema", copy.owner);
        b.text(":g_table_schema", copy.owner);
        b.text(":f_table_name", table.c_str());
        b.text(":gcol_table_name", table.c_str());
        b.text(":f_geometry_column", copy.spatial_column);
        b.i32(":storage_type", 0);
        b.i32(":geometry_type", geometry_type);
        b.null(":coord_dimension");
        b.null(":max_ppr");
        b.i32(":gcol_srid", srid);
        b.i32(":registration_id", reg.id);
        b.text(":tr_table_name", table.c_str());
        b.text(":tr_owner", reg.owner);
        // Bit 0x1 decides this bind and :tr_minimum_id together: the registration gets both a row
        // id column and a minimum id, or neither.
        if (reg.flags & 0x1)
            b.text(":rowid_column", reg.rowid_column);
        else
            b.null(":rowid_column");
        b.text(":tr_description", reg.description, true);
        b.i32(":object_flags", reg.flags);
        b.i32(":registration_date", static_cast<int32_t>(registered));
        b.text(":config_keyword", reg.config_keyword, true);
        if (reg.flags & 0x1)
            b.i32(":tr_minimum_id", reg.minimum_id);
        else
            b.null(":tr_minimum_id");
        b.text(":imv_view_name", reg.view_name, true);
        if (b.rc != 0) {
            dberr(conn, db_sda_oci_error(&st.sda));
            return ZE_DBMS_ERROR;
        }
        WCHAR message[160];
        ZES_wsprintf(message, "Error executing stored procedure %U.sdo_util.register_layer",
                     conn->instance_owner);
        rc = dbsstate::executeBlock(st, &res, message);
        if (rc != 0) {
            // Logged only when the block itself reported an Oracle error; any other failure of the
            // call is just returned.
            if (res.sql_code != 0) {
                ZES_print_zelerr(sdoDiscoverLogOf(conn), 0,
                                 "Error Auto-Registering %U.%U (%d,%d)\n", copy.owner,
                                 table.c_str(), rc, static_cast<int>(res.sql_code));
                if (res.error_ind != -1 && res.error[0])
                    ZES_print_zelerr(sdoDiscoverLogOf(conn), 0, "Error text: %U\n", res.error);
            }
            return rc;
        }
        // db_sp_get_srid received the copy by pointer, so flags it may have set there are brought
        // back here, before db_flag_autoreg_geodetic gets the record.
        layer->layer_flags = copy.layer_flags;
        db_flag_autoreg_geodetic(conn, layer);
        return 0;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}
