// Creating the target of a load from an export file's description: the
// table with the file's attribute columns fitted to the database, its
// registration, and the new layer, raster column and XML column on it.
#include <cstdio>
#include <cstring>
#include <vector>

#include "zelalloc.h"
#include "zellayer.h"
#include "zellayerapi.h"
#include "zelrasterapi.h"
#include "zelrecdefs.h"
#include "zelregistrationapi.h"
#include "zelschema.h"
#include "zelschemaapi.h"
#include "zelstorage.h"
#include "zelwstr.h"
#include "zescolumns.h"
#include "zlxcodes.h"
#include "zlxfile_handle.h"

namespace {

// The negative values are call results that get handling of their own below instead of a plain
// return. kBcXmlIndexTries bounds the search for a free index name, and kBcPrecisionOracle is the
// column size used for integers on dbms_id 1.
enum {
    kBcKeywordMissing = -313,
    kBcKeywordBad = -87,
    kBcIndexNotCreated = -1012,
    kBcXmlIndexTaken = -333,
    kBcXmlIndexTries = 1000,
    kBcPrecisionOracle = 38,
};

// The comparison ignores case. A null or empty first name gives false, so two empty names do not
// count as equal.
bool bcNamed(const WCHAR* a, const WCHAR* b) {
    return a != nullptr && b != nullptr && a[0] != 0 && ZES_wstrcasecmp(a, b) == 0;
}

// The whole field is cleared first and at most ZE_MAX_COLUMN_LEN - 1 units are copied, so the last
// unit stays zero and the name is terminated. Source and target must be different buffers, because
// the clearing would wipe the source.
void bcName(WCHAR* into, const WCHAR* from) {
    std::memset(into, 0, sizeof(WCHAR) * ZE_MAX_COLUMN_LEN);
    ZES_wstrncpy(into, from, ZE_MAX_COLUMN_LEN - 1);
}

// Whether the keyword stores geometries as SDO_GEOMETRY.
bool bcSdoStorage(ZE_ZLXINFO* o, const WCHAR* keyword) {
    WCHAR value[ZE_DBTUNE_STRING_MAX + 1] = {0};
    const WCHAR* kw = keyword != nullptr && keyword[0] != 0 ? keyword : u"DEFAULTS";
    // A lookup that fails counts as "not SDO_GEOMETRY" and is not reported as an error.
    if (ZES_dbtune_get_by_keyword_parameter(o->connection, kw, u"GEOMETRY_STORAGE", value, 0) != 0)
        return false;
    return ZES_wstrcasecmp(value, u"SDO_GEOMETRY") == 0;
}

// The table's registration with the row-id column to register, and
// multiversioned when a version state is set; read back.
int bcRegister(ZE_ZLXINFO* o, const WCHAR* table) {
    // The registration object is made on first use and stays in the handle, so a later call reuses
    // it.
    if (o->registration == nullptr) {
        int rc = ZE_reginfo_create_API(&o->registration);
        if (rc != 0)
            return rc;
    }
    // The current registration is read before it is changed, so the alter call sends back the
    // existing settings with just the row-id column and the multiversion flag replaced.
    int rc = ZE_registration_get_infoW_API(o->connection, table, o->registration);
    if (rc == 0 && o->rowid_column[0] != 0)
        rc = ZE_reginfo_set_rowid_columnW_API(o->registration, o->rowid_column,
                                              o->rowid_type_register);
    if (rc == 0 && o->state_id >= 0)
        rc = ZE_reginfo_set_multiversion_API(o->registration, 1);
    if (rc == 0)
        rc = ZE_registration_alter_API(o->connection, o->registration);
    // The second read brings in the registration as the server now holds it. The id stored in the
    // handle is taken from that copy, so this read must come before it.
    if (rc == 0)
        rc = ZE_registration_get_infoW_API(o->connection, table, o->registration);
    if (rc == 0)
        ZE_reginfo_get_id_API(o->registration, &o->registration_id);
    return rc;
}

// The XML column, its index renamed after the table while its name is
// taken; read back.
int bcXmlColumn(ZE_ZLXINFO* o, const WCHAR* table, _ZE_XmlColumnInfo* xml) {
    // The first attempt keeps the index name that the description already carries. A new name is
    // made up only if this one is reported as taken.
    int rc = ZE_xmlcolumn_create_API(o->connection, xml);
    // For a table PARCELS the names tried are PARCELS_xmlidx, PARCELS_xmlidx1 and so on up to
    // PARCELS_xmlidx999. Success or a different error ends the loop at once, and a description
    // without an index is not retried. If the last name is taken too, that code is returned.
    for (int n = 0; rc == kBcXmlIndexTaken && xml->index != nullptr && n < kBcXmlIndexTries; ++n) {
        WCHAR name[ZE_XMLINDEX_NAME_UNITS] = {0};
        if (n == 0)
            ZES_wsprintf(name, "%U%s", table, "_xmlidx");
        else
            ZES_wsprintf(name, "%U%s%d", table, "_xmlidx", n);
        // The full array is copied with its zero tail, so nothing of a longer earlier name is left
        // behind.
        std::memcpy(xml->index->name, name, sizeof name);
        rc = ZE_xmlcolumn_create_API(o->connection, xml);
    }
    if (rc != 0)
        return rc;
    // The column name is copied out because xml is also the record that the read fills, and the
    // search key should not lie inside the output.
    WCHAR column[ZE_XMLCOLUMN_COLUMN_UNITS] = {0};
    ZES_wstrncpy(column, xml->column_name, ZE_XMLCOLUMN_COLUMN_UNITS - 1);
    return ZE_xmlcolumn_get_infoW_API(o->connection, table, column, xml);
}

} // namespace

// Steps run in a fixed order: fit the columns, create the table, register it, then add the layer,
// raster and XML columns. Each of layer, raster and xml may be null, and its column then becomes
// an ordinary attribute of the table. Given records are read back after creation, so they end up
// holding the database's values. Earlier steps are not undone on failure, so an error from step 8
// onwards comes back with the table already created.
int ZE_zlxfile_create_table(ZE_ZLXINFO* o, const WCHAR* table, const WCHAR* keyword,
                            _ZE_LayerRecord* layer, ZE_RASCOLINFO* raster, _ZE_XmlColumnInfo* xml) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    if (o->connection == nullptr)
        return ZLX_E_CONNECTION;
    if (table == nullptr || table[0] == 0)
        return ZLX_E_PARAM;
    if (o->num_columns <= 0 || o->column_defs == nullptr)
        return ZLX_E_NO_COLUMNS;
    // 1. The server and the database's limits; the file's columns.
    const ZE_RELEASEW* release = nullptr;
    if ((rc = ZE_zlxinfo_get_server_release(o, &release)) != 0)
        return rc;
    // Without release information the server counts as 0, which selects the branches for the
    // oldest servers below.
    const LONG server = release != nullptr ? release->release : 0;
    const LONG max_string = ZES_ColType_get_dbms_maxsize(ZE_STRING_TYPE, o->dbms_id);
    const bool oracle = o->dbms_id == 1;
    // This is the starting size for the id columns in step 2. Step 4 looks at those columns again
    // and may change it.
    const LONG id_size = oracle && server <= 83000 ? kBcPrecisionOracle : 0;
    // The fitting works on a copy, because step 6 still needs the file's original column types
    // from column_defs.
    std::vector<ZE_COLUMN_DEFW> defs(o->column_defs, o->column_defs + o->num_columns);
    const WCHAR* spatial = layer != nullptr ? layer->spatial_column : nullptr;
    const WCHAR* rascol = raster != nullptr ? raster->column : nullptr;
    const WCHAR* xmlcol = xml != nullptr ? xml->column_name : nullptr;
    bool truncated = false;
    // A name left from an earlier call would otherwise suppress the search in step 3 and be
    // registered for the wrong table.
    std::memset(o->rowid_column, 0, sizeof o->rowid_column);
    // 2. Each column fitted.
    for (size_t i = 0; i < defs.size(); ++i) {
        ZE_COLUMN_DEFW& d = defs[i];
        char name[4 * ZLX_COLUMN_NAME_LEN + 4];
        S_zlxbind_narrow(d.column_name, name, sizeof name);
        switch (d.zel_type) {
        case ZE_SHAPE_TYPE:
            // The column takes the name of the target layer's spatial column, which may differ
            // from the name in the file.
            if (spatial != nullptr)
                bcName(d.column_name, spatial);
            d.decimal_digits = 0;
            d.nulls_allowed = 1;
            // The shape column is described as a nullable integer.
            d.zel_type = ZE_INT32_TYPE;
            d.size = id_size;
            // On these two databases with a server before 81000 the column gets a geometry type
            // instead, derived from the layer's shape flags. The size stays 0 there, since id_size
            // is nonzero only for dbms_id 1.
            if ((o->dbms_id == 7 || o->dbms_id == 8) && server < 81000 && layer != nullptr) {
                LONG geo = ZE_GEOMETRY_TYPE;
                ZES_eflags_to_geo_type(static_cast<LONG>(layer->eflags), &geo);
                d.zel_type = geo;
            }
            break;
        case ZE_RASTER_TYPE:
        case ZE_XML_TYPE:
            if (d.zel_type == ZE_RASTER_TYPE && rascol != nullptr)
                bcName(d.column_name, rascol);
            if (d.zel_type == ZE_XML_TYPE && xmlcol != nullptr)
                bcName(d.column_name, xmlcol);
            // As with shapes, an integer takes the place of the raster or XML value in the table
            // description.
            d.zel_type = ZE_INT32_TYPE;
            d.size = 0;
            d.nulls_allowed = 1;
            break;
        case ZE_STRING_TYPE:
            if (d.size > max_string) {
                // The general warning is printed once per call, while the line with the name and
                // sizes follows for each column that is cut.
                if (!truncated) {
                    std::fprintf(o->messages, "Truncate STRING type attribute columns to DBMS max "
                                              "size, may lose information...\n");
                    truncated = true;
                }
                std::fprintf(o->messages,
                             " Truncate string type column \"%s\" to size %d from %d\n", name,
                             static_cast<int>(max_string), static_cast<int>(d.size));
                // The array is made at the first truncation and is zero-filled, so a 0 entry marks
                // a column whose strings were not shortened. It has one entry per file column,
                // with the same index as column_defs.
                if (o->read_limits == nullptr) {
                    o->read_limits = static_cast<LONG*>(
                        ZES_calloc(static_cast<size_t>(o->num_columns), sizeof(LONG)));
                    if (o->read_limits == nullptr)
                        return ZLX_E_NOMEM;
                }
                // The file's length must be saved before the size is overwritten below. With a
                // file size of 8000 and a database maximum of 4000, the entry becomes 8000 and
                // both column descriptions drop to 4000.
                o->read_limits[i] = d.size;
                if (d.size > o->max_read_limit)
                    o->max_read_limit = d.size;
                // The handle's own description is shortened as well, so code that later uses
                // column_defs sees the size the table really has.
                o->column_defs[i].size = max_string;
                d.size = max_string;
            }
            break;
        case ZE_INT32_TYPE:
            // A column marked as row id is remembered for the registration in step 8. If several
            // are marked, the last one wins.
            if (d.row_id_type == ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_ZEL ||
                d.row_id_type == ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_USER) {
                bcName(o->rowid_column, d.column_name);
                // Without a version state, a row id of the ZEL kind is registered as the USER
                // kind. With one, the file's kind is kept.
                o->rowid_type_register =
                    d.row_id_type == ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_ZEL && o->state_id < 0
                        ? static_cast<LONG>(ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_USER)
                        : d.row_id_type;
                d.size = id_size;
            }
            break;
        default:
            break;
        }
    }
    // The buffer holds the longest string at its length in the file plus a terminator. A longest
    // size of 8000 gives 8001 units. An earlier buffer is released first, so repeated calls do not
    // pile up memory.
    if (o->max_read_limit > 0) {
        ZES_free(o->scratch_text);
        o->scratch_text = static_cast<WCHAR*>(
            ZES_calloc(static_cast<size_t>(o->max_read_limit) + 1, sizeof(WCHAR)));
        if (o->scratch_text == nullptr)
            return ZLX_E_NOMEM;
    }
    // 3. Older files name their row ids by custom.
    if (o->version.release <= 812 && o->rowid_column[0] == 0) {
        // The candidates form the outer loop, so their order decides, not the order of the
        // columns: ZE_ROW_ID wins over an OBJECTID that stands earlier in the file. The column
        // must be a 32-bit integer that forbids nulls, which also keeps out shape, raster and XML
        // columns, since step 2 made them nullable.
        for (const WCHAR* candidate : {u"ZE_ROW_ID", u"OBJECTID", u"ROW_ID"}) {
            for (const ZE_COLUMN_DEFW& d : defs)
                if (d.zel_type == ZE_INT32_TYPE && !d.nulls_allowed &&
                    bcNamed(d.column_name, candidate)) {
                    bcName(o->rowid_column, d.column_name);
                    o->rowid_type_register = ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_USER;
                    break;
                }
            if (o->rowid_column[0] != 0)
                break;
        }
    }
    // 4. Sizes the database takes.
    const LONG digits = server < 81000 ? 9 : 10;
    // Sizes too wide for their type are replaced. The integer limit is 9 digits before server
    // 81000 and 10 from there on. An INT32 of size 10 on server 80300 becomes 38 on dbms_id 1 and
    // 0 elsewhere, while on server 90000 it stays 10. A FLOAT64 without decimals is reset to 0
    // when its size is within the integer limit or is 38, so 15 is kept.
    for (ZE_COLUMN_DEFW& d : defs) {
        if (d.zel_type == ZE_INT16_TYPE && d.size > 4)
            d.size = 0;
        else if (d.zel_type == ZE_INT32_TYPE && d.size > digits)
            d.size = oracle && server <= 80999 ? kBcPrecisionOracle : 0;
        else if (d.zel_type == ZE_FLOAT32_TYPE && d.size > 6)
            d.size = d.decimal_digits = 0;
        else if (d.zel_type == ZE_FLOAT64_TYPE && d.decimal_digits == 0 &&
                 (d.size <= digits || d.size == kBcPrecisionOracle))
            d.size = 0;
    }
    // 5. and 6. Names that cannot be columns; the annotation and CAD column.
    std::vector<ZE_COLUMN_DEFW> attributes;
    // Both lists have the same order and length, so index i finds the fitted column and its
    // description in the file.
    for (size_t i = 0; i < defs.size(); ++i) {
        const ZE_COLUMN_DEFW& d = defs[i];
        // Names are tested after the renaming in step 2, so a spatial, raster or XML column name
        // chosen by the caller is checked too. A hit ends the load before a table exists.
        if (ZES_is_sql_keywordW(nullptr, d.column_name)) {
            char name[4 * ZLX_COLUMN_NAME_LEN + 4];
            S_zlxbind_narrow(d.column_name, name, sizeof name);
            std::fprintf(o->messages, "\"%s\" is an SQL keyword, hence not a legal column name.\n",
                         name);
            return ZLX_E_SQL_KEYWORD;
        }
        // The annotation and CAD column is dropped from the table, except on dbms_id 1 when the
        // keyword stores geometries as SDO_GEOMETRY. The lookup in the database is made just for a
        // column that passes the first two tests.
        if (d.zel_type == ZE_BLOB_TYPE && bcNamed(d.column_name, u"ZE_ANNO_CAD_DATA") &&
            !(oracle && bcSdoStorage(o, keyword)))
            continue;
        // The type must come from the file's description, because the fitted copy shows shape,
        // raster and XML columns as plain integers.
        const LONG file_type = o->column_defs[i].zel_type;
        const bool own_creation = (file_type == ZE_SHAPE_TYPE && layer != nullptr) ||
                                  (file_type == ZE_RASTER_TYPE && raster != nullptr) ||
                                  (file_type == ZE_XML_TYPE && xml != nullptr);
        // A column with its own record is left out here, since step 9 creates it together with its
        // layer, raster or XML column.
        if (!own_creation)
            attributes.push_back(d);
    }
    // 7. The table.
    const std::vector<ZE_COLUMN_DEFW>& created = attributes.empty() ? defs : attributes;
    // If no attribute is left, the full fitted list is used so that the table has at least one
    // column. A file with just a shape column therefore creates the table with that column in it.
    rc = ZE_table_createW_API(o->connection, table, static_cast<SHORT>(created.size()),
                              created.data(),
                              keyword != nullptr && keyword[0] != 0 ? keyword : nullptr);
    // These two results add a hint about the keyword to the messages, and the code itself is still
    // returned unchanged.
    if (rc == kBcKeywordMissing || rc == kBcKeywordBad) {
        char kw[4 * 32 + 4];
        S_zlxbind_narrow(keyword != nullptr ? keyword : u"DEFAULTS", kw, sizeof kw);
        std::fprintf(o->messages,
                     "WARNING: Layer configuration keyword \"%s\" may not be in the dbtune "
                     "table.\n",
                     kw);
        std::fprintf(o->messages, "         Or problem with DEFAULTS keyword setting.\n");
        return rc;
    }
    if (rc != 0)
        return rc;
    // The handle takes the name only once the table exists, so a failed creation leaves the
    // earlier name in place.
    std::memset(o->table_name, 0, sizeof o->table_name);
    ZES_wstrncpy(o->table_name, table, ZLX_TABLE_NAME_LEN - 1);
    // 8. The registration.
    if (o->state_id >= 0 || o->rowid_column[0] != 0) {
        // Registration is needed for versioning or for a row id. With neither, this step is
        // skipped.
        if ((rc = bcRegister(o, table)) != 0)
            return rc;
    }
    // 9. The layer, the raster column, the XML column.
    if (layer != nullptr) {
        rc = ZE_layer_create_API(o->connection, layer, 0, 0);
        // A missing spatial index does not fail the load. The index parameters are printed for the
        // user, the code is cleared, and the layer is read back like one created in full.
        if (rc == kBcIndexNotCreated) {
            LONG kind = 0;
            LFLOAT g1 = 0, g2 = 0, g3 = 0;
            char text[160];
            ZES_layerinfo_get_spatial_index(layer, &kind, &g1, &g2, &g3, 0);
            std::fprintf(o->messages, "Spatial index not created:  %s\n",
                         ZES_decode_spatial_index_parameters(
                             kind, g1, g2, g3, static_cast<LONG>(layer->layer_flags), 1, text));
            rc = 0;
        }
        if (rc == 0) {
            // The column name is copied because the layer record is overwritten by the read that
            // uses it.
            WCHAR column[ZE_LAYER_NAME_LEN] = {0};
            ZES_wstrncpy(column, layer->spatial_column, ZE_LAYER_NAME_LEN - 1);
            rc = ZES_layer_get_info(o->connection, table, column, layer);
        }
        if (rc != 0)
            return rc;
    }
    if (raster != nullptr) {
        rc = ZE_rastercolumn_create_API(o->connection, raster);
        if (rc == 0) {
            // Copied for the same reason as the layer's column name: raster is the output of the
            // next call.
            WCHAR column[32] = {0};
            ZES_wstrncpy(column, raster->column, 31);
            rc = ZE_rastercolumn_get_info_by_nameW_API(o->connection, table, column, raster);
        }
        if (rc != 0)
            return rc;
    }
    if (xml != nullptr && (rc = bcXmlColumn(o, table, xml)) != 0)
        return rc;
    // 10. The value holders.
    if (o->values != nullptr) {
        // This runs last, when step 2 has settled the column sizes, and just for a handle that
        // already has value holders. A result of -6 is accepted as success.
        rc = S_attr_data_space_alloc(o);
        if (rc == -6)
            rc = 0;
    }
    return rc;
}
