// The search statement pieces of layers kept in the database's geometry type.

#include "dbsdo_search.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "dbconn.h"
#include "dbget_layer.h"
#include "dbname.h"
#include "dbobject.h"
#include "dboci.h"
#include "dbs_registry.h"
#include "dbstate_select.h"
#include "dbstream.h"
#include "dbutil.h"
#include "sql_string.h"
#include "zelalloc.h"
#include "zelerrlog.h"
#include "zellayer.h"
#include "zelwstr.h"

namespace {

// Builds the text of a window search over a layer stored as SDO_GEOMETRY or SDO_TOPO_GEOMETRY, and
// the bind values that go with it. The select items are appended to the caller's SQL builder
// first, then the row source with its filter condition. While writing, the functions record in
// spatial_type_flag and spatial_type_positions what the bind and the fetch need later, such as
// whether the viewport form was used. The query rectangle stays out of the text as placeholders:
// db_sdo_window_make fills the values, db_sdo_window_bind attaches them, and db_sdo_window_free
// ends them once the statement has run.
enum {
    kTableListBytes = 160,   // of the row source, per table of the query
    kFirstGeodeticCode = 13, // release code of 10.1: the first with the viewport form
    kRowIdUnits = 33,
};

bool isSdo(const _ZE_LayerRecord* layer) {
    return (layer->eflags & DB_LAYER_STORAGE_SDO) != 0;
}
// SDO wins when both storage bits are set, so a layer is never handled as both kinds.
bool isTopo(const _ZE_LayerRecord* layer) {
    return !isSdo(layer) && (layer->eflags & DB_LAYER_STORAGE_TOPO) != 0;
}

// The stream keeps the state as an untyped pointer. The callers below take a non-null result to
// mean a versioned search.
const _DB_StateSelect* stateOf(const _DB_StreamRecord* stream) {
    return static_cast<const _DB_StateSelect*>(stream->state_select);
}

// The query geometry of a half, plain or through the viewport transform.
const char* queryGeometry(bool second, bool geodetic) {
    // The viewport form has five placeholders and the plain form four, so whoever binds must know
    // which of the two was written.
    if (geodetic)
        return second ? "MDSYS.SDO_CS.VIEWPORT_TRANSFORM(MDSYS.SDO_GEOMETRY(:gtype2,:srid2,NULL,"
                        ":elem_info2,:ordinates2),:srid4)"
                      : "MDSYS.SDO_CS.VIEWPORT_TRANSFORM(MDSYS.SDO_GEOMETRY(:gtype1,:srid1,NULL,"
                        ":elem_info1,:ordinates1),:srid3)";
    return second ? "MDSYS.SDO_GEOMETRY(:gtype2,:srid2,NULL,:elem_info2,:ordinates2)"
                  : "MDSYS.SDO_GEOMETRY(:gtype1,:srid1,NULL,:elem_info1,:ordinates1)";
}

// Widens byte by byte, which is right only for ASCII text such as the SQL literals here.
std::u16string W(const char* s) {
    std::u16string out;
    while (*s != 0)
        out.push_back(char16_t(static_cast<unsigned char>(*s++)));
    return out;
}

// The registration's row-id column of the layer's table: 0, or the lookup's code.
int rowIdColumn(_DB_StreamRecord* stream, WCHAR* rid) {
    const _ZE_LayerRecord* layer = stream->layer;
    // Room for both names, the dot between them and the terminator.
    WCHAR name[DB_OWNER_UNITS + DB_TABLE_UNITS + 2];
    ZES_wsprintf(name, "%U.%U", layer->owner, layer->table);
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    const int rc = db_registration_get_by_name(stream->conn, name, &reg);
    if (rc != 0)
        return rc;
    // The copy may fill all the units it is given without a terminator, so the last unit is set by
    // hand. On a failed lookup rid is left as the caller had it.
    ZES_wstrncpy(rid, reg.rowid_column, kRowIdUnits - 1);
    rid[kRowIdUnits - 1] = 0;
    return 0;
}

} // namespace

int S_get_external_sqltype_join_tables(_DB_StreamRecord* stream, WCHAR** list) {
    if (stream == nullptr || list == nullptr || stream->layer == nullptr)
        return ZE_INVALID_POINTER;
    *list = nullptr;
    const _ZE_LayerRecord* layer = stream->layer;
    std::u16string out = std::u16string(layer->owner) + u"." + layer->table;
    if (layer->eflags & DB_LAYER_STORAGE_SQLTYPE)
        out += u" " + std::u16string(layer->table);
    else if (isTopo(layer))
        out += u" tg";
    const _DB_StateSelect* state = stateOf(stream);
    for (LONG i = 0; i < stream->num_tables; ++i) {
        const WCHAR* name = stream->tables[i];
        if (name == nullptr)
            continue;
        WCHAR owner[DB_OWNER_UNITS] = {0}, table[DB_TABLE_UNITS] = {0};
        // True when the name contains a dot. The parse below yields an owner for the comparison,
        // but a name written without one goes into the list just as the query has it.
        const bool has_owner = ZES_wstrcspn(name, u".") < int(ZES_wstrlen(name));
        const int rc =
            db_parse_table_name(stream->conn, name, stream->user_name, nullptr, owner, table);
        if (rc != 0)
            return rc;
        // The layer's own table, however the query spells it, is the
        // first of the list already.
        if (ZES_wstrcasecmp(owner, layer->owner) == 0 && ZES_wstrcasecmp(table, layer->table) == 0)
            continue;
        if (has_owner) {
            out += u"," + std::u16string(owner) + u"." + table + u" ";
            if (state != nullptr && state->table_count > 0 && i < state->table_count &&
                state->tables[i].alias != nullptr && state->tables[i].alias[0] != 0)
                out += std::u16string(table) + u" " + state->tables[i].alias + u" ";
        } else {
            out += u"," + std::u16string(name) + u" ";
        }
    }
    // The buffer has at least 160 bytes for each table plus one share for the layer's own: two
    // query tables give 480 bytes. A longer text gets its exact size, terminator included.
    const size_t room = size_t(kTableListBytes) * size_t(stream->num_tables + 1);
    const size_t bytes = (out.size() + 1) * sizeof(WCHAR);
    WCHAR* buffer = static_cast<WCHAR*>(ZES_malloc(bytes > room ? bytes : room));
    if (buffer == nullptr)
        return ZE_OUT_OF_SVMEM;
    std::memcpy(buffer, out.c_str(), bytes);
    *list = buffer;
    return 0;
}

// A versioned search receives only a condition line, because its row source is written elsewhere.
// Otherwise the row source and a complete WHERE clause are appended, so the builder must already
// end in FROM.
int db_add_spatialtype_spatial_query(_DB_StreamRecord* stream, SQLStringBuilder* sql, int half) {
    if (stream == nullptr || sql == nullptr || stream->layer == nullptr)
        return ZE_INVALID_POINTER;
    _ZE_LayerRecord* layer = stream->layer;
    const bool versioned = stateOf(stream) != nullptr;
    const bool second = half != 1;
    // Zero means the release has not been read yet; it is asked for once and then kept on the
    // stream.
    if (stream->dbms_release == 0)
        db_get_dbms_release(stream->conn, &stream->dbms_release);
    // Both tests must hold: with mask 0x2 set, release code 12 still gives the plain geometry and
    // 13 the viewport form.
    const bool geodetic =
        (layer->layer_flags & 0x2) != 0 && stream->dbms_release >= kFirstGeodeticCode;
    if (geodetic)
        ZES_print_zelerr(stream->conn->error_log, 1,
                         "spatialtype_spatial_query::geodetic layer query.\n");
    const std::u16string geometry = W(queryGeometry(second, geodetic));
    // Only the two window bits are replaced, since the select items keep their own bits in the
    // same word. Without the clearing, a second half or a geodetic search from an earlier call
    // would still show.
    stream->spatial_type_flag &= ~(DB_SDO_WINDOW_SECOND | DB_SDO_WINDOW_GEODETIC);
    stream->spatial_type_flag |=
        (second ? DB_SDO_WINDOW_SECOND : 0) | (geodetic ? DB_SDO_WINDOW_GEODETIC : 0);
    if (!isSdo(layer) && !isTopo(layer))
        return 0;
    if (versioned) {
        // The alias and the placeholder names must change together: half 1 filters "b" with
        // :gtype1 and its companions, any other half filters "a" with :gtype2.
        const std::u16string alias = second ? u"a" : u"b";
        const std::u16string line = u"mdsys.sdo_filter(" + alias + u"." + layer->spatial_column +
                                    u", " + geometry + u", 'querytype=window') = 'TRUE'";
        return db_SQLstring_addlineW(sql, line.c_str(), nullptr);
    }
    WCHAR* tables = nullptr;
    int rc = S_get_external_sqltype_join_tables(stream, &tables);
    if (rc != 0)
        return rc;
    rc = db_SQLstring_addlineW(sql, u" ", tables, nullptr);
    // The text has been handed to the builder, so the list is freed before the result is looked at
    // and neither path leaks it.
    std::free(tables);
    if (rc != 0)
        return rc;
    std::u16string where;
    // The SDO condition names the column through owner and table, while the topology condition
    // uses the alias "tg" that the row source gave the table.
    if (isSdo(layer))
        where = u" WHERE mdsys.sdo_filter(" + std::u16string(layer->owner) + u"." + layer->table +
                u"." + layer->spatial_column + u", " + geometry + u", 'querytype=window') = 'TRUE'";
    else
        where = u" WHERE SDO_ANYINTERACT(tg." + std::u16string(layer->spatial_column) + u", " +
                geometry + u") = 'TRUE'";
    return db_SQLstring_concatW(sql, where.c_str());
}

// Which items are written depends on the query plan, on whether the search is versioned, and on
// whether the query already selects the shape. The row-id lookup runs before anything is appended,
// so its failure leaves the builder untouched.
int S_add_spatialtype_feature_columns(_DB_StreamRecord* stream, SQLStringBuilder* sql,
                                      int base_filter, int item_written, const WCHAR* alias,
                                      const WCHAR* column) {
    if (stream == nullptr || sql == nullptr || stream->layer == nullptr || alias == nullptr ||
        column == nullptr)
        return ZE_INVALID_POINTER;
    _ZE_LayerRecord* layer = stream->layer;
    const bool versioned = stateOf(stream) != nullptr;
    // This branch reads everything from the feature table alias F_ and returns before the item
    // flags are touched.
    if (stream->query_plan == 3 && !versioned && base_filter)
        return db_SQLstring_concat(sql, "F_.eminx,F_.eminy,F_.emaxx,F_.emaxy, F_.fid "
                                        "X_FID,F_.numofpts,F_.entity,F_.points ");
    if (!isSdo(layer) && !isTopo(layer))
        return 0; // the other spatial type is not served by this database
    WCHAR rid[kRowIdUnits] = {0};
    const int lookup = rowIdColumn(stream, rid);
    if (lookup != 0)
        return lookup;
    // A table without a row-id column: its rows come without ids (the
    // fetch reads a NULL id as none).
    const std::u16string a(alias), col(column), r(rid);
    // A literal NULL stands in for a missing row-id column, so the number of select items, and
    // with it the recorded positions, stays the same. With column OBJECTID and qualifier b the
    // result is "b.OBJECTID".
    auto rowId = [&](const std::u16string& qualifier) {
        return r.empty() ? std::u16string(u"NULL") : qualifier + u"." + r;
    };
    const std::u16string lead = item_written ? u"," : u"";
    const int business = stream->described_columns;
    std::u16string items;
    int32_t& flags = stream->spatial_type_flag;
    // Bits of a previous statement on the same stream would make the fetch look for items this one
    // does not have.
    flags &=
        ~(DB_SDO_ITEM_OBJECT | DB_SDO_ITEM_ROWID_BEHIND | DB_SDO_ITEM_SINGLE | DB_SDO_ITEM_ROWID);
    // The shape is already among the query's columns here. Plan 3 still appends shape and row id
    // but records no position; an unversioned search under another plan appends the row id alone,
    // right behind the described columns.
    if (stream->selects_spatial_column) {
        if (stream->query_plan == 3) {
            items = lead + a + u"." + col + u"," + rowId(a) + u" ";
        } else if (versioned) {
            return 0; // the SDO kinds add nothing here
        } else {
            items = lead + rowId(a) + u" ";
            stream->spatial_type_positions[0] = business;
            flags |= DB_SDO_ITEM_OBJECT | DB_SDO_ITEM_SINGLE;
            const _DB_StateSelect* state = stateOf(stream);
            if (state != nullptr && state->select_type == 2)
                flags |= DB_SDO_ITEM_ROWID;
        }
        return db_SQLstring_concatW(sql, items.c_str());
    }
    // Each form must use the qualifier its row source declares: the caller's alias, "tg", or owner
    // and table. The topology column is turned into a plain geometry by get_geometry().
    if (versioned)
        items = lead + a + u"." + col + u"," + rowId(a) + u" ";
    else if (isTopo(layer))
        items = lead + u"tg." + col + u".get_geometry()," + rowId(u"tg") + u" ";
    else
        items = lead + std::u16string(layer->owner) + u"." + a + u"." + col + u"," +
                rowId(std::u16string(layer->owner) + u"." + a) + u" ";
    const int rc = db_SQLstring_concatW(sql, items.c_str());
    if (rc != 0)
        return rc;
    // Positions count from zero: with three business columns the shape is at 3 and the row id at
    // 4. They are recorded only after the append has succeeded.
    stream->spatial_type_positions[0] = business + 1;
    stream->spatial_type_positions[1] = business;
    flags |= DB_SDO_ITEM_OBJECT | DB_SDO_ITEM_ROWID_BEHIND;
    return 0;
}

// ---- The window's binds ---------------------------------------------------------------

int db_sdo_window_make(_DB_ConnectionRecord* conn, const double envelope[4], int32_t srid,
                       DB_SdoWindowBinds* window) {
    if (conn == nullptr || envelope == nullptr || window == nullptr)
        return ZE_INVALID_POINTER;
    // Zeroing first lets the failure path free whichever of the two collections was made, and
    // leaves both collection indicators at 0, meaning not null.
    std::memset(window, 0, sizeof *window);
    // The type descriptor is looked up once and kept on the connection, where db_sdo_window_bind
    // also takes it from. Without an instance owner the type name goes unqualified.
    if (conn->numtab_tdo == nullptr) {
        std::u16string name(conn->instance_owner);
        if (!name.empty())
            name += u'.';
        name += u"ZELNumTab";
        OCIType* tdo = nullptr;
        const int rc = db_oci_get_tdo(conn, name.c_str(), &tdo);
        if (rc != 0)
            return ZE_DBMS_ERROR;
        conn->numtab_tdo = tdo;
    }
    OCIType* tdo = static_cast<OCIType*>(conn->numtab_tdo);
    // This triplet makes the four ordinates count as two opposite corners of a rectangle, so no
    // closed ring of five points is needed.
    const int elem[3] = {1, 1003, 3};
    if (db_oci_new_object(conn, tdo, OCI_TYPECODE_VARRAY, &window->elem_info) != 0 ||
        db_oci_new_object(conn, tdo, OCI_TYPECODE_VARRAY, &window->ordinates) != 0 ||
        db_oci_collection_append_int_array(conn, elem, 3,
                                           static_cast<OCIColl*>(window->elem_info)) != 0 ||
        db_oci_collection_append_double_array(conn, envelope, 4,
                                              static_cast<OCIColl*>(window->ordinates)) != 0) {
        db_sdo_window_free(conn, window);
        return ZE_DBMS_ERROR;
    }
    window->gtype = 2003;
    window->srid = srid;
    // An indicator of -1 binds NULL: srid 4326 gives 0, srid 0 or below gives -1.
    window->srid_ind = srid > 0 ? 0 : -1;
    window->viewport_srid = srid;
    window->viewport_ind = window->srid_ind;
    // These point into the structure itself, so it must stay where it is from here until the
    // statement has executed; a copy would still refer to the original.
    window->elem_info_indp = &window->elem_info_ind;
    window->ordinates_indp = &window->ordinates_ind;
    return 0;
}

// Binds addresses, not values, so the window must outlive the execution. It stops at the first
// failing bind. The connection must already hold the number-table type, which db_sdo_window_make
// sees to.
int db_sdo_window_bind(DB_SDA_DEF* sda, DB_SdoWindowBinds* window, int half, int geodetic) {
    if (sda == nullptr || window == nullptr)
        return ZE_INVALID_POINTER;
    const bool second = half != 1;
    OCIType* tdo = static_cast<OCIType*>(sda->conn->numtab_tdo);
    int rc = db_sda_bind_by_name(sda, second ? ":gtype2" : ":gtype1", &window->gtype,
                                 sizeof window->gtype, oradrv::ext::INT, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_bind_by_name(sda, second ? ":srid2" : ":srid1", &window->srid,
                                 sizeof window->srid, oradrv::ext::INT, &window->srid_ind, nullptr);
    if (rc == 0)
        rc = db_sda_bind_object_by_name(sda, second ? ":elem_info2" : ":elem_info1", tdo,
                                        &window->elem_info, oradrv::ext::NTY,
                                        reinterpret_cast<void**>(&window->elem_info_indp));
    if (rc == 0)
        rc = db_sda_bind_object_by_name(sda, second ? ":ordinates2" : ":ordinates1", tdo,
                                        &window->ordinates, oradrv::ext::NTY,
                                        reinterpret_cast<void**>(&window->ordinates_indp));
    // Must agree with the form of the text: the plain geometry has no such placeholder, and the
    // viewport form cannot run without it.
    if (rc == 0 && geodetic)
        rc = db_sda_bind_by_name(sda, second ? ":srid4" : ":srid3", &window->viewport_srid,
                                 sizeof window->viewport_srid, oradrv::ext::INT,
                                 &window->viewport_ind, nullptr);
    return rc;
}

void db_sdo_window_free(_DB_ConnectionRecord* conn, DB_SdoWindowBinds* window) {
    if (window == nullptr)
        return;
    if (window->elem_info != nullptr)
        db_oci_free_object(conn, window->elem_info);
    if (window->ordinates != nullptr)
        db_oci_free_object(conn, window->ordinates);
    // Cleared so that a second call on the same window finds nothing to free.
    window->elem_info = window->ordinates = nullptr;
}

// Here second is a yes/no value, unlike the half of db_sdo_window_bind: 0 gives the names ending
// in 1, and 1 gives those ending in 2.
const char* db_sdo_window_geometry(int second, int geodetic) {
    return queryGeometry(second != 0, geodetic != 0);
}
