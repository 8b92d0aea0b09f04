// The side tables of a registered table. A layer keeps its shapes in the
// table's own spatial column and its index as an index of the table, so a
// registration's side tables are the adds and deletes tables of a
// multiversioned table, the raster, band, block and auxiliary tables of a
// raster column and the document and index tables of each XML column.
#include <cstdlib>

#include "dbconn.h"
#include "dberror.h"
#include "dbname.h"
#include "dbname_list.h"
#include "dbrascol_io.h"
#include "dbraster.h"
#include "dbsystab.h"
#include "zel_errors.h"
#include "zelalloc.h"
#include "zeldb_versioning.h"
#include "zeldb_xml.h"
#include "zelwstr.h"

namespace {

enum {
    kDepNameUnits = 512,
    kDepMultiversionFlag = 0x8,
    kDepRasterFlag = 0x40,
    kDepXmlFlag = 0x2000
};

// The list the dependants are added to, freed on the way out unless taken.
struct DepList {
    WCHAR** names = nullptr;
    LONG count = 0;
    ~DepList() { DB_registration_free_dependent_tables(names, count); }

    // Adds the table part of name when the table exists: 0, or -12.
    int addIfExists(_DB_ConnectionRecord* conn, const WCHAR* name) {
        if (name == nullptr || name[0] == 0 || S_table_exists(conn, u"count(*)", name) != 0) {
            DB_instance_clear_xerr(conn);
            return 0;
        }
        return db_name_list_add_table_part(&names, &count, name);
    }
};

// The document and index tables of one XML column of the registration.
struct XmlTables {
    _DB_ConnectionRecord* conn;
    const ZE_REGINFO* registration;
    DepList* list;
};

int addXmlTables(const WCHAR*, int32_t column_id, int32_t, void* argument) {
    auto* x = static_cast<XmlTables*>(argument);
    WCHAR docs[kDepNameUnits] = {0}, index[kDepNameUnits] = {0};
    const int id = static_cast<int>(column_id);
    db_make_xmldoc_table_name(id, x->registration->database, x->registration->owner, docs);
    db_make_xmlidx_table_name(id, x->registration->database, x->registration->owner, index);
    int rc = x->list->addIfExists(x->conn, docs);
    if (rc == 0)
        rc = x->list->addIfExists(x->conn, index);
    return rc;
}

} // namespace

int DB_registration_get_dependent_tables(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                         const WCHAR* table, WCHAR*** names, LONG* count) {
    if (names == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    *names = nullptr;
    *count = 0;
    if (conn == nullptr || registration == nullptr || table == nullptr)
        return ZE_INVALID_POINTER;
    DepList list;
    int rc = 0;
    if ((registration->flags & kDepMultiversionFlag) != 0) {
        WCHAR adds[kDepNameUnits] = {0}, deletes[kDepNameUnits] = {0};
        const int id = static_cast<int>(registration->id);
        db_make_adds_table_name(conn, id, registration->database, registration->owner, adds);
        db_make_deletes_table_name(conn, id, registration->database, registration->owner, deletes);
        rc = list.addIfExists(conn, adds);
        if (rc == 0)
            rc = list.addIfExists(conn, deletes);
    }
    if (rc == 0 && (registration->flags & kDepRasterFlag) != 0) {
        // The raster column found by the table's full name and owner.
        ZE_RASCOLINFO rascol{};
        rc = db_registration_rastercolumn(conn, registration, &rascol);
        for (DB_RasterTableKind kind : {DB_RAS_TABLE, DB_BND_TABLE, DB_BLK_TABLE, DB_AUX_TABLE}) {
            if (rc != 0)
                break;
            WCHAR name[DB_NAME_OUT_UNITS] = {0};
            db_make_raster_table_name_of(rascol.owner, kind, rascol.id, name);
            rc = list.addIfExists(conn, name);
        }
    }
    if (rc == 0 && (registration->flags & kDepXmlFlag) != 0) {
        XmlTables x{conn, registration, &list};
        rc = DB_xml_registration_columns(conn, static_cast<int32_t>(registration->id), addXmlTables,
                                         &x);
    }
    if (rc != 0)
        return rc;
    *names = list.names;
    *count = list.count;
    list.names = nullptr;
    list.count = 0;
    return 0;
}
