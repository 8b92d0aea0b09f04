// Raster columns, bands and rasters on the server. See svr_raster.h.
//
// Every change runs in one update unit of its own (none while the client
// holds a transaction open): committed when it went through, rolled back
// with the failure's extended error kept otherwise.
#include "svr_raster.h"

#include <cstdlib>
#include <cstring>

#include "shapegeom.h"
#include "svr_archive.h"
#include "svr_funcs.h"
#include "svr_registry.h"
#include "svr_table_change.h"
#include "svr_tovren.h"
#include "zel_raster.h"
#include "zelchanl.h"
#include "zelcheck.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zelrecdefs.h"
#include "zelrecords_io.h"
#include "zelwstr.h"

#include <vector>

#include "svr_rasbnd_util_stats.h"
#include "zelrasterapi.h"

using namespace svtable;

namespace {

enum : LONG {
    kNoMoreColumns = -228,        // "Maximum raster column number exceeded"
    kColumnNotFound = -226,       // "Raster column not found"
    kOneRasterColumn = -247,      // "Only one raster column is supported in this operation"
    kNotAllowed = -296,           // "This operation is not allowed"
    kRowidColumn = -193,          // the registered row-id column has the column's name
    kUserTransaction = -68,       // "User transaction in progress -- operation not allowed"
    kNoMoreRasters = -237,        // "Maximum raster number exceeded"
    kNoMoreBands = -236,          // "Maximum raster band number exceeded"
    kNotImplemented = -83,        // "Function or option not implemented yet"
    kEngineBlobStorage = 0x10000, // the engine's own tables, tiles in BLOBs
    kStorageChosen = 0x100000,    // the storage kind was chosen
    kNoCoordref = -278,           // "No coordref defined"
    kUnsupported = -210,          // "The operation requested is unsupported"
    kForeignTables = 0x200000,    // the column's tables are not the engine's to drop
    kEditRestriction = 1024,      // the registration's edit restriction bit
    kSchemaRestriction = 512,     // the registration's schema restriction bit
    kStorageMask = 0x30000,       // the column's storage kind
    kDbmsRasterStorage = 0x20000,
    kViewColumn = 0x20000000, // a raster column of a view
    kBandStats = 0x8000,      // the band carries statistics
    kBandColormap = 0x2000,   // the band has a colour map
    kBandTransforms = 0x1000, // the band has a transform list
    kBandMetadata = 0x400,    // the band has data-model metadata
    kAlterStatsRequest = 1,   // the alteration asks for statistics to be computed
    kAlterColormap = 2,
    kAlterStats = 4,
    kAlterTransforms = 8,
    kAlterMetadata = 0x10,
    kBinTable = 5, // bin function with explicit bin limits
    kBlobLimit = 64 * 1024 * 1024,
    kObjectStats = 2, // the kinds of a band's stored objects
    kObjectColormap = 3,
    kObjectTransforms = 4,
    kObjectMetadata = 5,
};

_DB_ConnectionRecord* conn(srvr_info* handle) {
    return handle->dbConnection;
}

// A raster column record whose coordinate reference goes with it. A
// reader that finds no reference for the column clears the record's
// pointer; the reference made for it is still freed here.
struct SvRasCol {
    ZE_RASCOLINFO rec;
    SG_COORDREF made = nullptr;
    SvRasCol() { std::memset(&rec, 0, sizeof rec); }
    ~SvRasCol() {
        if (rec.coordref != nullptr && rec.coordref != made)
            SgCoordRefFree(rec.coordref);
        if (made != nullptr)
            SgCoordRefFree(made);
    }
    SvRasCol(const SvRasCol&) = delete;
    SvRasCol& operator=(const SvRasCol&) = delete;
    // An empty reference for a reader that fills one it is given.
    int withReference() {
        if (rec.coordref != nullptr)
            return 0;
        const int rc = SgCoordRefCreate(&made);
        if (rc != 0) {
            made = nullptr;
            return ZES_map_shape_error_to_zel(rc);
        }
        rec.coordref = made;
        return 0;
    }
    // The channel's reader frees a reference the sender did not send: the
    // record owns whatever it holds afterwards.
    void readerOwns() { made = nullptr; }
};

// Starts the update unit of a change (none inside the client's transaction).
int beginChange(srvr_info* handle) {
    if (handle->userTransactionOpen)
        return 0;
    const int rc = DB_trans_updt_start(conn(handle));
    if (rc != 0)
        svTableXerr(handle, rc);
    return rc;
}

// Ends it: committed, or rolled back with the failure's error kept.
int endChange(srvr_info* handle, int rc) {
    if (rc != 0 && rc != kNotImplemented)
        svTableXerr(handle, rc);
    if (handle->userTransactionOpen)
        return rc;
    return svEndTableChange(handle, rc);
}

// The status answered: 0, or -10 when the channel broke.
int answer(srvr_info* handle, int rc) {
    return clntret(handle->channel, rc) == 0 ? rc : ZE_NET_FAILURE;
}

// A column record from the client with its reference rebuilt: 0 or -10
// (-12, the rebuild's code).
int readColumn(srvr_info* handle, SvRasCol& c) {
    int rc = c.withReference();
    c.readerOwns();
    if (rc == 0)
        rc = CH_read_rastercolumn(handle->channel, &c.rec) == 0 ? 0 : ZE_NET_FAILURE;
    if (rc == 0 && c.rec.coordref != nullptr)
        rc = ZES_rebuild_transmitted_coordsys(c.rec.coordref);
    c.rec.description[63] = 0;
    c.rec.database[31] = 0;
    c.rec.owner[31] = 0;
    c.rec.table[159] = 0;
    c.rec.column[31] = 0;
    c.rec.config_keyword[31] = 0;
    return rc;
}

// A string of at most units - 1 units: 0 or -10.
int readText(ZES_CHANNEL* ch, WCHAR* out, size_t units) {
    std::memset(out, 0, units * sizeof(WCHAR));
    if (CH_read_string(ch, out, units) != 0)
        return ZE_NET_FAILURE;
    out[units - 1] = 0;
    return 0;
}

// The definition of a column by id (-226 when there is none).
int columnById(srvr_info* handle, LONG id, SvRasCol& c) {
    int rc = c.withReference();
    if (rc == 0)
        rc = DB_rastercolumn_get_info_by_id(conn(handle), nullptr, id, &c.rec);
    if (rc != 0)
        svTableXerr(handle, rc);
    return rc;
}

// The business table of a column record, owner-qualified.
void columnTable(const ZE_RASCOLINFO& c, WCHAR* out, size_t units) {
    out[0] = 0;
    if (c.owner[0] != 0) {
        ZES_wstrncpy(out, c.owner, static_cast<int>(units));
        const size_t n = ZES_wstrlen(out);
        if (n + 1 < units) {
            out[n] = u'.';
            out[n + 1] = 0;
        }
    }
    const size_t n = ZES_wstrlen(out);
    if (n < units)
        ZES_wstrncpy(out + n, c.table, static_cast<int>(units - n));
    out[units - 1] = 0;
}

// The registration of a column's table; -289 when the table is reserved to
// its application for the restriction bit.
int columnRegistration(srvr_info* handle, const ZE_RASCOLINFO& c, LONG restriction,
                       ZE_REGINFO* reg) {
    WCHAR table[200];
    columnTable(c, table, 200);
    const int found = svRegistered(handle, table, reg);
    if (found < 0)
        return found;
    if (found == 0)
        return SV_REG_NOT_REGISTERED;
    if (restriction != 0 && operation_restricted(handle, reg, restriction))
        return SV_OPERATION_RESTRICTED;
    return 0;
}

bool dbmsStorage(const ZE_RASCOLINFO& c) {
    return (c.mask & kStorageMask) == kDbmsRasterStorage;
}

int setRasterFlag(srvr_info* handle, ZE_REGINFO* reg, bool on) {
    reg->flags = on ? (reg->flags | SV_REG_RASTER) : (reg->flags & ~SV_REG_RASTER);
    return registration_alter(registry_of(handle), reg);
}

// The stamp that sends every server to read the columns again. It moves
// after the change is committed and is committed at once itself (inside a
// client's transaction, with it): left open, its row would stay locked
// until this connection's next commit, and every other server changing a
// raster column would wait for it.
void touchColumns(srvr_info* handle) {
    if (handle->sharedState == nullptr)
        return;
    const int rc = SM_rastercolumn_touch(handle->sharedState);
    if (!handle->userTransactionOpen) {
        if (rc == 0)
            DB_trans_updt_commit(conn(handle));
        else
            DB_trans_updt_rollback(conn(handle));
    }
}

// ---- Raster columns -------------------------------------------------------------------

// The checks every column change shares: the table and column names, the
// history table refusal and the read-only refusal.
int columnChecks(srvr_info* handle, const WCHAR* table, const WCHAR* column) {
    if (column != nullptr && column[0] != 0) {
        const int rc = DB_check_identifier(conn(handle), column);
        if (rc != 0)
            return rc;
    }
    ZE_REGINFO reg;
    const int found = svRegistered(handle, table, &reg);
    if (found < 0)
        return found;
    if (found == 1 && (reg.flags & SV_REG_HISTORY) != 0)
        return SV_REG_HISTORY_TABLE;
    return svRefuseReadOnly(handle);
}

// The column made on a registered table: its definition row, the
// instance's access, its tables, the table's column and the
// registration's flag, in one unit; its number given back on failure. A
// view's column (its record carrying the view flag and its base column)
// gets views over the base column's tables instead, and the view's own
// columns stay as they are.
int createOn(srvr_info* handle, ZE_RASCOLINFO* c, ZE_REGINFO* reg) {
    const bool view = (c->mask & kViewColumn) != 0;
    if ((reg->flags & SV_REG_RASTER) != 0)
        return kOneRasterColumn;
    if ((reg->flags & SV_REG_HAS_ROWID) != 0 && ZES_wstrcasecmp(reg->rowid_column, c->column) == 0)
        return kRowidColumn;
    const LONG id = Tovren_RasterColumn_Obtain_Number(handle);
    if (id < 0)
        return id;
    if (id == 0)
        return kNoMoreColumns;
    c->id = id;
    int rc = beginChange(handle);
    if (rc == 0)
        rc = DB_sp_rastercolumn_def_insert(conn(handle), c);
    if (rc == 0)
        rc = DB_rastercolumn_grant_zel_privileges(conn(handle), c, 1);
    if (rc == 0 && view)
        rc = DB_rastercolumn_create_views(conn(handle), c);
    if (rc == 0 && !view)
        rc = DB_rastercolumn_create_tables(conn(handle), c);
    if (rc == 0 && !view)
        rc = DB_rastercolumn_alter_user_table(conn(handle), c, reg);
    if (rc == 0)
        rc = setRasterFlag(handle, reg, true);
    rc = endChange(handle, rc);
    if (rc != 0) {
        Tovren_RasterColumn_Release_Number(handle, id);
        db_rastercolumn_cache_delete(conn(handle), nullptr, id);
        return rc;
    }
    touchColumns(handle);
    if (view)
        return 0;
    // The table's registered columns take the new column as a raster, so
    // that the streams describe it so.
    ZE_COLUMN_DEFW def;
    std::memset(&def, 0, sizeof def);
    ZES_wstrncpy(def.column_name, c->column, ZE_MAX_COLUMN_LEN);
    def.column_name[ZE_MAX_COLUMN_LEN - 1] = 0;
    def.zel_type = ZE_RASTER_TYPE;
    def.nulls_allowed = 1;
    WCHAR table[200];
    columnTable(*c, table, 200);
    rc = register_columns_updated(registry_of(handle), table, &def);
    if (rc != 0)
        svTableXerr(handle, rc);
    return 0;
}

// The owner-qualified name of an archiving table's history table.
int historyOf(srvr_info* handle, const ZE_REGINFO& reg, ZE_REGINFO* history, WCHAR* name,
              size_t units) {
    const int rc = archive_get_history_registration(handle, &reg, history);
    if (rc != 0)
        return rc;
    ZE_RASCOLINFO names;
    std::memset(&names, 0, sizeof names);
    std::memcpy(names.owner, history->owner, sizeof names.owner);
    std::memcpy(names.table, history->table, sizeof names.table);
    names.owner[31] = 0;
    names.table[159] = 0;
    columnTable(names, name, units);
    return 0;
}

int rastercolumn_create(srvr_info* handle, ZE_RASCOLINFO* c) {
    int rc = columnChecks(handle, c->table, c->column);
    if (rc != 0)
        return rc;
    if (c->config_keyword[0] == 0)
        ZES_wstrcpy(c->config_keyword, u"DEFAULTS");
    if (c->database[0] == 0 && DB_database_get_current(conn(handle), c->database) != 0)
        c->database[0] = 0;
    if (c->owner[0] == 0)
        ZES_wstrncpy(c->owner, handle->userName, 32);
    c->owner[31] = 0;
    rc = DB_rastercolumn_verify_table(conn(handle), c);
    if (rc != 0) {
        svTableXerr(handle, rc);
        return rc;
    }
    ZE_REGINFO reg;
    rc = columnRegistration(handle, *c, kSchemaRestriction, &reg);
    if (rc == 0)
        rc = createOn(handle, c, &reg);
    if (rc != 0 || (reg.flags & SV_REG_ARCHIVE) == 0)
        return rc;
    // An archiving table's history keeps its rasters too, always in the
    // engine's own tables. A failure there leaves the table's column.
    ZE_REGINFO history;
    WCHAR name[200];
    rc = historyOf(handle, reg, &history, name, 200);
    if (rc != 0)
        return rc;
    ZE_RASCOLINFO h = *c;
    std::memcpy(h.owner, history.owner, sizeof h.owner);
    std::memcpy(h.table, history.table, sizeof h.table);
    h.owner[31] = 0;
    h.table[159] = 0;
    h.mask = (h.mask & ~kStorageMask) | kEngineBlobStorage | kStorageChosen;
    rc = DB_rastercolumn_verify_table(conn(handle), &h);
    if (rc != 0) {
        svTableXerr(handle, rc);
        return rc;
    }
    return createOn(handle, &h, &history);
}

// The raster columns of views that show the column, and those of views
// that show them, in breadth-first order (free() the array).
int viewColumnIds(srvr_info* handle, LONG base_id, LONG** out, LONG* count) {
    *out = nullptr;
    *count = 0;
    int rc = DB_view_rastercolumn_get_ids(conn(handle), base_id, count, out);
    for (LONG i = 0; rc == 0 && i < *count; ++i) {
        LONG n = 0;
        LONG* more = nullptr;
        rc = DB_view_rastercolumn_get_ids(conn(handle), (*out)[i], &n, &more);
        if (rc == 0 && n > 0) {
            auto* grown = static_cast<LONG*>(
                std::realloc(*out, static_cast<size_t>(*count + n) * sizeof(LONG)));
            if (grown == nullptr) {
                rc = ZE_OUT_OF_SVMEM;
            } else {
                std::memcpy(grown + *count, more, static_cast<size_t>(n) * sizeof(LONG));
                *out = grown;
                *count += n;
            }
        }
        std::free(more);
    }
    return rc;
}

bool sameReference(SG_COORDREF a, SG_COORDREF b) {
    char ta[1024] = {0}, tb[1024] = {0};
    return SgCoordRefGetDescription(a, ta) == 0 && SgCoordRefGetDescription(b, tb) == 0 &&
           std::strcmp(ta, tb) == 0;
}

int alterOn(srvr_info* handle, ZE_RASCOLINFO* c, bool history, ZE_REGINFO* reg) {
    WCHAR table[200];
    columnTable(*c, table, 200);
    int rc = history ? svRefuseReadOnly(handle) : columnChecks(handle, table, nullptr);
    if (rc != 0)
        return rc;
    SvRasCol stored;
    rc = stored.withReference();
    if (rc == 0)
        rc = DB_rastercolumn_get_info_by_name(conn(handle), nullptr, table,
                                              c->column[0] != 0 ? c->column : nullptr,
                                              handle->userName, &stored.rec);
    if (rc != 0) {
        svTableXerr(handle, rc);
        return rc;
    }
    columnTable(stored.rec, table, 200);
    if (!svOwnerOrAdmin(handle, table))
        return SV_REG_NO_PERMISSIONS;
    rc = columnRegistration(handle, stored.rec, kSchemaRestriction, reg);
    if (rc != 0)
        return rc;
    // The coordinate reference can be changed, not removed or added.
    if (stored.rec.coordref != nullptr && c->coordref == nullptr)
        return kNoCoordref;
    if (stored.rec.coordref == nullptr && c->coordref != nullptr)
        return kUnsupported;
    const bool view = (stored.rec.mask & kViewColumn) != 0;
    if (view && (c->minimum_id != stored.rec.minimum_id ||
                 (c->coordref != nullptr && !sameReference(c->coordref, stored.rec.coordref))))
        return SV_REG_VIEW;
    // What the column is and where it lies stay as they were made.
    ZE_RASCOLINFO next = stored.rec;
    std::memcpy(next.description, c->description, sizeof next.description);
    if (c->config_keyword[0] != 0)
        std::memcpy(next.config_keyword, c->config_keyword, sizeof next.config_keyword);
    next.minimum_id = c->minimum_id;
    next.coordref = c->coordref;
    LONG* views = nullptr;
    LONG count = 0;
    rc = beginChange(handle);
    if (rc == 0)
        rc = DB_sp_rastercolumn_def_update(conn(handle), &next);
    if (rc == 0 && !view)
        rc = viewColumnIds(handle, stored.rec.id, &views, &count);
    // The views' columns follow their base.
    for (LONG i = 0; rc == 0 && i < count; ++i) {
        SvRasCol shown;
        rc = columnById(handle, views[i], shown);
        if (rc == 0) {
            ZE_RASCOLINFO v = shown.rec;
            v.minimum_id = next.minimum_id;
            v.coordref = next.coordref;
            v.mask = next.mask | kViewColumn;
            rc = DB_sp_rastercolumn_def_update(conn(handle), &v);
            db_rastercolumn_cache_delete(conn(handle), nullptr, views[i]);
        }
    }
    std::free(views);
    rc = endChange(handle, rc);
    db_rastercolumn_cache_delete(conn(handle), nullptr, stored.rec.id);
    if (rc == 0)
        touchColumns(handle);
    return rc;
}

int rastercolumn_alter(srvr_info* handle, ZE_RASCOLINFO* c) {
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    int rc = alterOn(handle, c, false, &reg);
    if (rc != 0 || (reg.flags & SV_REG_ARCHIVE) == 0)
        return rc;
    ZE_REGINFO history;
    WCHAR name[200];
    rc = historyOf(handle, reg, &history, name, 200);
    if (rc != 0)
        return rc;
    ZE_RASCOLINFO h = *c;
    std::memcpy(h.owner, history.owner, sizeof h.owner);
    std::memcpy(h.table, history.table, sizeof h.table);
    h.owner[31] = 0;
    h.table[159] = 0;
    rc = alterOn(handle, &h, true, &history);
    return rc == kColumnNotFound ? 0 : rc;
}

// history: the history table of an archiving table, whose column goes
// with the table's.
int removeOn(srvr_info* handle, const WCHAR* table, const WCHAR* column, LONG mode, bool history,
             ZE_REGINFO* reg) {
    int rc = history ? svRefuseReadOnly(handle) : columnChecks(handle, table, nullptr);
    if (rc != 0)
        return rc;
    SvRasCol stored;
    rc = stored.withReference();
    if (rc == 0)
        rc = DB_rastercolumn_get_info_by_name(
            conn(handle), nullptr, table, column != nullptr && column[0] != 0 ? column : nullptr,
            handle->userName, &stored.rec);
    if (rc != 0) {
        svTableXerr(handle, rc);
        return rc;
    }
    WCHAR owned[200];
    columnTable(stored.rec, owned, 200);
    if (!svOwnerOrAdmin(handle, owned))
        return SV_REG_NO_PERMISSIONS;
    rc = columnRegistration(handle, stored.rec, kSchemaRestriction, reg);
    if (rc != 0)
        return rc;
    if (mode == 0 && (stored.rec.mask & kViewColumn) != 0)
        return SV_REG_VIEW;
    rc = beginChange(handle);
    if (rc == 0 && mode == 0) {
        rc = DB_rastercolumn_truncate_tables(conn(handle), &stored.rec, reg);
    } else if (rc == 0) {
        if ((stored.rec.mask & kViewColumn) != 0) {
            rc = DB_rastercolumn_drop_views(conn(handle), &stored.rec);
        } else if ((stored.rec.mask & kForeignTables) == 0) {
            rc = DB_rastercolumn_set_null(conn(handle), &stored.rec, reg);
            if (rc == 0 || rc == ZE_TABLE_NOEXIST)
                rc = DB_rastercolumn_drop_user_trigger(conn(handle), stored.rec.id);
            if (rc == 0)
                rc = DB_rastercolumn_drop_tables(conn(handle), &stored.rec);
        }
        if (rc == 0) {
            rc = DB_sp_rastercolumn_def_delete(conn(handle), stored.rec.id);
            // A definition already gone still frees the column's table.
            if (rc == kColumnNotFound)
                rc = 0;
        }
        if (rc == 0)
            rc = setRasterFlag(handle, reg, false);
    }
    rc = endChange(handle, rc);
    db_rastercolumn_cache_delete(conn(handle), nullptr, stored.rec.id);
    if (rc == 0 && mode != 0) {
        Tovren_RasterColumn_Release_Number(handle, stored.rec.id);
        touchColumns(handle);
    }
    return rc;
}

} // namespace

int rastercolumn_view_create(srvr_info* handle, const WCHAR* view, const WCHAR* column,
                             LONG base_id) {
    // The base column's definition, taken over by the view's column.
    SvRasCol c;
    int rc = columnById(handle, base_id, c);
    if (rc != 0)
        return rc;
    if (DB_database_get_current(conn(handle), c.rec.database) != 0)
        c.rec.database[0] = 0;
    ZES_wstrncpy(c.rec.owner, handle->userName, 32);
    c.rec.owner[31] = 0;
    // The view's own name, without an owner in front of it.
    const WCHAR* name = view;
    for (const WCHAR* p = view; *p != 0; ++p)
        if (*p == u'.')
            name = p + 1;
    std::memset(c.rec.table, 0, sizeof c.rec.table);
    ZES_wstrncpy(c.rec.table, name, 160);
    c.rec.table[159] = 0;
    std::memset(c.rec.column, 0, sizeof c.rec.column);
    ZES_wstrncpy(c.rec.column, column, 32);
    c.rec.column[31] = 0;
    c.rec.base_id = base_id;
    c.rec.mask |= kViewColumn;
    rc = DB_rastercolumn_verify_table(conn(handle), &c.rec);
    if (rc != 0) {
        svTableXerr(handle, rc);
        return rc;
    }
    ZE_REGINFO reg;
    rc = columnRegistration(handle, c.rec, kSchemaRestriction, &reg);
    return rc != 0 ? rc : createOn(handle, &c.rec, &reg);
}

int rastercolumn_remove(srvr_info* handle, const WCHAR* table, const WCHAR* column, LONG mode) {
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    int rc = removeOn(handle, table, column, mode, false, &reg);
    if (rc != 0 || (reg.flags & SV_REG_ARCHIVE) == 0)
        return rc;
    ZE_REGINFO history;
    WCHAR name[200];
    rc = historyOf(handle, reg, &history, name, 200);
    if (rc == 0)
        rc = removeOn(handle, name, column, mode, true, &history);
    // A history made before the column has none of its own.
    return rc == kColumnNotFound ? 0 : rc;
}

namespace {

// Sends one column record (its reference as text): 0 or -10.
int sendColumn(srvr_info* handle, ZE_RASCOLINFO* c) {
    int rc = c->coordref != nullptr ? ZES_prepare_coordsys_for_transmission(c->coordref) : 0;
    if (rc != 0)
        return clntret(handle->channel, rc) == 0 ? rc : ZE_NET_FAILURE;
    if (clntret(handle->channel, 0) != 0 || CH_write_rastercolumn(handle->channel, c) != 0)
        return ZE_NET_FAILURE;
    return 0;
}

// ---- Bands and rasters -----------------------------------------------------------------

// A blob the client sends after a LONG size: freed with the request.
struct SvBlob {
    char* bytes = nullptr;
    LONG length = -1;
    SvBlob() = default;
    SvBlob(const SvBlob&) = delete;
    SvBlob& operator=(const SvBlob&) = delete;
    ~SvBlob() { std::free(bytes); }
    // 0, -10 for a broken or impossible size, -12.
    int read(ZES_CHANNEL* ch) {
        if (CH_read_long(ch, &length) != 0 || length < 0 || length > kBlobLimit ||
            static_cast<size_t>(length) > CH_get_wire_limit(ch))
            return ZE_NET_FAILURE;
        bytes = static_cast<char*>(std::malloc(length > 0 ? length : 1));
        if (bytes == nullptr)
            return ZE_OUT_OF_SVMEM;
        return length == 0 || CH_read_block(ch, bytes, length) == 0 ? 0 : ZE_NET_FAILURE;
    }
};

// The objects of a band alteration: the blobs the client sent, and the
// kinds the alteration names while the band no longer has them.
struct SvBandObjects {
    SvBlob colormap, stats, transforms, metadata;
    bool colormapRemoved = false, statsRemoved = false, transformsRemoved = false,
         metadataRemoved = false;
    // A statistics request: its bin function, bin count and bin limits.
    LONG requestFunction = 0, requestBins = 0;
    std::vector<LFLOAT> requestLimits;
};

ULONG bandFlags(const ZE_RASBANDINFO& b) {
    return static_cast<ULONG>(b.values[4]);
}

// A band record from the client, its object pointers cleared.
int readBand(ZES_CHANNEL* ch, ZE_RASBANDINFO* b) {
    std::memset(b, 0, sizeof *b);
    const int rc = CH_read_rasterband(ch, b) == 0 ? 0 : ZE_NET_FAILURE;
    b->stats = b->colormap = b->transforms = b->metadata = nullptr;
    b->connection = nullptr;
    b->name[63] = 0;
    return rc;
}

int readLongs(ZES_CHANNEL* ch, LONG* v, int n) {
    for (int i = 0; i < n; ++i)
        if (CH_read_long(ch, &v[i]) != 0)
            return ZE_NET_FAILURE;
    return 0;
}

// A new raster or band id of the column from its sequence; a column the
// DBMS stores, or a layer that keeps no sequences for them, gives one above
// the largest id in use.
int newId(srvr_info* handle, const ZE_RASCOLINFO& column, bool raster, LONG* id) {
    int rc = handle->sharedState == nullptr || dbmsStorage(column) ? DB_ERR_NOT_SUPPORTED
             : raster ? SM_raster_get_id(handle->sharedState, &column, id)
                      : SM_rasterband_get_id(handle->sharedState, &column, id);
    if (rc != DB_ERR_NOT_SUPPORTED) {
        if (rc != 0)
            svTableXerr(handle, rc);
        return rc;
    }
    LONG max = 0;
    rc = raster ? DB_raster_get_max_id(conn(handle), column.id, &max)
                : DB_rasterband_get_max_id(conn(handle), column.id, &max);
    if (rc != 0) {
        svTableXerr(handle, rc);
        return rc;
    }
    if (max < 0 || max >= 0x7fffffff)
        return raster ? kNoMoreRasters : kNoMoreBands;
    *id = max + 1;
    return 0;
}

int rasterband_create(srvr_info* handle, ZE_RASBANDINFO* b, const SvBlob& colormap) {
    int rc = svRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    SvRasCol c;
    rc = columnById(handle, b->column_id, c);
    if (rc != 0)
        return rc;
    if (dbmsStorage(c.rec))
        return 0;
    LONG id = 0;
    if ((rc = newId(handle, c.rec, false, &id)) != 0)
        return rc;
    b->values[0] = id;
    b->raster_id = -b->values[0];
    rc = beginChange(handle);
    if (rc == 0 && (bandFlags(*b) & kBandColormap) != 0 && colormap.length > 0)
        rc = DB_rasterband_set_serialized_object(conn(handle), c.rec.id, 0, b->values[0],
                                                 kObjectColormap, colormap.bytes, colormap.length,
                                                 0);
    if (rc == 0)
        rc = DB_rasterband_def_insert(conn(handle), b);
    return endChange(handle, rc);
}

int rasterband_alter(srvr_info* handle, ZE_RASBANDINFO* b, bool stats_request,
                     const SvBandObjects& objects) {
    int rc = svRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    SvRasCol c;
    rc = columnById(handle, b->column_id, c);
    if (rc != 0)
        return rc;
    ZE_RASBANDINFO stored;
    std::memset(&stored, 0, sizeof stored);
    rc = DB_rasterband_get_info_by_id(conn(handle), nullptr, c.rec.id, b->values[0], &stored);
    if (rc != 0) {
        svTableXerr(handle, rc);
        return rc;
    }
    if (dbmsStorage(c.rec))
        return kNotAllowed;
    // Statistics computed from the band's tiles need the stored tile grid.
    if (stats_request &&
        (stored.values[ZE_RASBAND_WIDTH] != b->values[ZE_RASBAND_WIDTH] ||
         stored.values[ZE_RASBAND_HEIGHT] != b->values[ZE_RASBAND_HEIGHT] ||
         stored.values[ZE_RASBAND_BLOCK_WIDTH] != b->values[ZE_RASBAND_BLOCK_WIDTH] ||
         stored.values[ZE_RASBAND_BLOCK_HEIGHT] != b->values[ZE_RASBAND_BLOCK_HEIGHT] ||
         stored.origin_x != b->origin_x || stored.origin_y != b->origin_y))
        return kNotAllowed;
    // The band keeps its place and its raster.
    b->raster_id = stored.raster_id;
    rc = beginChange(handle);
    if (rc == 0 && stats_request) {
        ZE_RASBAND_STATS request{};
        request.bin_function = objects.requestFunction;
        request.num_bins = objects.requestBins;
        request.bin_table = objects.requestLimits.empty()
                                ? nullptr
                                : const_cast<LFLOAT*>(objects.requestLimits.data());
        ZE_RASBANDINFO band = stored;
        band.stats = &request;
        try {
            RasterBandUtil util(handle, &band, 0);
            ZelStatistics* stats = nullptr;
            long count = 0;
            util.calculateStats(&stats, count);
            if (count > 0)
                util.saveStats(stats, count);
        } catch (int code) {
            rc = code;
        }
    }
    // The objects the band has and the client sent are stored; those the
    // client took off the band are removed with it.
    const ULONG flags = bandFlags(*b);
    const struct {
        LONG kind;
        ULONG flag;
        const SvBlob& blob;
        bool removed;
    } kinds[] = {
        {kObjectStats, kBandStats, objects.stats, objects.statsRemoved},
        {kObjectColormap, kBandColormap, objects.colormap, objects.colormapRemoved},
        {kObjectTransforms, kBandTransforms, objects.transforms, objects.transformsRemoved},
        {kObjectMetadata, kBandMetadata, objects.metadata, objects.metadataRemoved},
    };
    for (const auto& k : kinds) {
        if (rc != 0)
            break;
        if ((flags & k.flag) != 0 && k.blob.length > 0)
            rc = DB_rasterband_set_serialized_object(conn(handle), c.rec.id, 0, b->values[0],
                                                     k.kind, k.blob.bytes, k.blob.length, 0);
        else if ((flags & k.flag) == 0 && k.removed)
            rc = DB_rasterband_set_serialized_object(conn(handle), c.rec.id, 0, b->values[0],
                                                     k.kind, nullptr, -1, 0);
    }
    if (rc == 0)
        rc = DB_rasterband_def_update(conn(handle), b);
    return endChange(handle, rc);
}

int rasterband_delete(srvr_info* handle, LONG column_id, LONG band_id) {
    int rc = svRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    SvRasCol c;
    rc = columnById(handle, column_id, c);
    if (rc != 0)
        return rc;
    ZE_REGINFO reg;
    rc = columnRegistration(handle, c.rec, kEditRestriction, &reg);
    if (rc != 0)
        return rc;
    ZE_RASBANDINFO band;
    std::memset(&band, 0, sizeof band);
    rc = DB_rasterband_get_info_by_id(conn(handle), nullptr, column_id, band_id, &band);
    if (rc != 0) {
        svTableXerr(handle, rc);
        return rc;
    }
    rc = beginChange(handle);
    if (rc == 0)
        rc = DB_rasterband_def_delete(conn(handle), &band);
    return endChange(handle, rc);
}

int raster_create(srvr_info* handle, ZE_RASTERINFO* raster) {
    int rc = svRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    SvRasCol c;
    rc = columnById(handle, raster->column_id, c);
    if (rc != 0)
        return rc;
    LONG id = 0;
    if ((rc = newId(handle, c.rec, true, &id)) != 0)
        return rc;
    raster->raster_id = id;
    if (dbmsStorage(c.rec))
        return 0;
    rc = beginChange(handle);
    if (rc == 0)
        rc = DB_raster_def_insert(conn(handle), raster);
    return endChange(handle, rc);
}

int raster_delete(srvr_info* handle, LONG column_id, LONG raster_id) {
    int rc = svRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    if (handle->userTransactionOpen)
        return kUserTransaction;
    SvRasCol c;
    rc = columnById(handle, column_id, c);
    if (rc != 0)
        return rc;
    ZE_RASTERINFO raster;
    std::memset(&raster, 0, sizeof raster);
    rc = DB_raster_get_info_by_id(conn(handle), nullptr, column_id, raster_id, &raster);
    if (rc != 0) {
        svTableXerr(handle, rc);
        return rc;
    }
    ZE_REGINFO reg;
    rc = columnRegistration(handle, c.rec, kEditRestriction, &reg);
    if (rc != 0)
        return rc;
    rc = beginChange(handle);
    if (rc == 0)
        rc = DB_raster_def_delete(conn(handle), column_id, raster_id, 0);
    return endChange(handle, rc);
}

// Adds the band to the raster (drop false) or takes it out of it.
int raster_move_band(srvr_info* handle, LONG column_id, LONG band_id, LONG raster_id, bool drop) {
    int rc = svRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    SvRasCol c;
    rc = columnById(handle, column_id, c);
    if (rc != 0)
        return rc;
    if (dbmsStorage(c.rec))
        return 0;
    ZE_RASBANDINFO band;
    std::memset(&band, 0, sizeof band);
    ZE_RASTERINFO raster;
    std::memset(&raster, 0, sizeof raster);
    rc = DB_rasterband_get_info_by_id(conn(handle), nullptr, column_id, band_id, &band);
    if (rc == 0)
        rc = DB_raster_get_info_by_id(conn(handle), nullptr, column_id, raster_id, &raster);
    if (rc != 0) {
        svTableXerr(handle, rc);
        return rc;
    }
    ZE_REGINFO reg;
    rc = columnRegistration(handle, c.rec, kEditRestriction, &reg);
    if (rc != 0)
        return rc;
    if (drop && band.raster_id != raster_id)
        return ZE_RASTER_OUT_OF_RANGE;
    band.raster_id = drop ? -band.values[0] : raster_id;
    rc = beginChange(handle);
    if (rc == 0)
        rc = DB_rasterband_def_update(conn(handle), &band);
    return endChange(handle, rc);
}

} // namespace

// ---- Handlers ---------------------------------------------------------------------------

int SV_rastercolumn_create(srvr_info* handle) {
    clear_connection_error(handle);
    SvRasCol c;
    int rc = readColumn(handle, c);
    if (rc == 0)
        rc = rastercolumn_create(handle, &c.rec);
    return answer(handle, rc);
}

int SV_rastercolumn_alter(srvr_info* handle) {
    clear_connection_error(handle);
    SvRasCol c;
    int rc = readColumn(handle, c);
    if (rc == 0)
        rc = rastercolumn_alter(handle, &c.rec);
    return answer(handle, rc);
}

int SV_rastercolumn_delete(srvr_info* handle) {
    clear_connection_error(handle);
    WCHAR table[226], column[32];
    LONG mode = 0;
    int rc = readText(handle->channel, table, 226);
    if (rc == 0)
        rc = readText(handle->channel, column, 32);
    if (rc == 0)
        rc = CH_read_long(handle->channel, &mode) == 0 ? 0 : ZE_NET_FAILURE;
    if (rc == 0)
        rc = rastercolumn_remove(handle, table, column, mode);
    return answer(handle, rc);
}

int SV_rastercolumn_get_by_id(srvr_info* handle) {
    clear_connection_error(handle);
    LONG id = 0;
    if (CH_read_long(handle->channel, &id) != 0)
        return answer(handle, ZE_NET_FAILURE);
    SvRasCol c;
    const int rc = columnById(handle, id, c);
    return rc != 0 ? answer(handle, rc) : sendColumn(handle, &c.rec);
}

int SV_rastercolumn_get_by_name(srvr_info* handle) {
    clear_connection_error(handle);
    WCHAR table[226], column[32];
    int rc = readText(handle->channel, table, 226);
    if (rc == 0)
        rc = readText(handle->channel, column, 32);
    if (rc != 0)
        return answer(handle, rc);
    SvRasCol c;
    rc = c.withReference();
    if (rc == 0)
        rc = DB_rastercolumn_get_info_by_name(conn(handle), nullptr, table,
                                              column[0] != 0 ? column : nullptr, handle->userName,
                                              &c.rec);
    if (rc != 0) {
        svTableXerr(handle, rc);
        return answer(handle, rc);
    }
    return sendColumn(handle, &c.rec);
}

int SV_rastercolumn_get_list(srvr_info* handle) {
    clear_connection_error(handle);
    ZE_RASCOLINFO* list = nullptr;
    LONG count = 0;
    int rc = DB_rastercolumn_get_info_list(conn(handle), &list, &count);
    struct Free {
        ZE_RASCOLINFO** v;
        LONG* n;
        ~Free() { DB_rastercolumn_info_list_free(*v, *n); }
    } guard{&list, &count};
    if (rc != 0)
        svTableXerr(handle, rc);
    for (LONG i = 0; rc == 0 && i < count; ++i)
        if (list[i].coordref != nullptr)
            rc = ZES_prepare_coordsys_for_transmission(list[i].coordref);
    if (clntret(handle->channel, rc) != 0)
        return ZE_NET_FAILURE;
    if (rc != 0)
        return rc;
    if (CH_write_long(handle->channel, count) != 0 ||
        (count > 0 && CH_write_rastercolumn_list(handle->channel, list, count) != 0))
        return ZE_NET_FAILURE;
    return 0;
}

int SV_rastercolumn_grant_access(srvr_info* handle) {
    clear_connection_error(handle);
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[226], column[32], user[32];
    LONG privileges = 0, grant = 0;
    int rc = readText(ch, table, 226);
    if (rc == 0)
        rc = readText(ch, column, 32);
    if (rc == 0)
        rc = CH_read_long(ch, &privileges) == 0 && CH_read_long(ch, &grant) == 0 ? 0
                                                                                 : ZE_NET_FAILURE;
    if (rc == 0)
        rc = readText(ch, user, 32);
    if (rc != 0)
        return answer(handle, rc);
    SvRasCol c;
    rc = c.withReference();
    if (rc == 0)
        rc = DB_rastercolumn_get_info_by_name(conn(handle), nullptr, table,
                                              column[0] != 0 ? column : nullptr, handle->userName,
                                              &c.rec);
    if (rc != 0)
        svTableXerr(handle, rc);
    // The table's grants, then the column's own tables follow them.
    if (rc == 0)
        rc = table_grant_access(handle, table, privileges, grant, user);
    if (rc == 0) {
        rc = DB_rastercolumn_grant_access(conn(handle), &c.rec, privileges, grant, user);
        if (rc != 0)
            svTableXerr(handle, rc);
        if (rc == 0 && !handle->userTransactionOpen)
            rc = svEndTableChange(handle, 0);
    }
    return answer(handle, rc);
}

int SV_rastercolumn_revoke_access(srvr_info* handle) {
    clear_connection_error(handle);
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[226], column[32], user[32];
    LONG privileges = 0;
    int rc = readText(ch, table, 226);
    if (rc == 0)
        rc = readText(ch, column, 32);
    if (rc == 0)
        rc = CH_read_long(ch, &privileges) == 0 ? 0 : ZE_NET_FAILURE;
    if (rc == 0)
        rc = readText(ch, user, 32);
    if (rc != 0)
        return answer(handle, rc);
    SvRasCol c;
    rc = c.withReference();
    if (rc == 0)
        rc = DB_rastercolumn_get_info_by_name(conn(handle), nullptr, table,
                                              column[0] != 0 ? column : nullptr, handle->userName,
                                              &c.rec);
    if (rc != 0)
        svTableXerr(handle, rc);
    // The column's own tables first: they follow what the grantee still
    // holds on the table.
    if (rc == 0) {
        rc = DB_rastercolumn_revoke_access(conn(handle), &c.rec, privileges, user);
        if (rc != 0)
            svTableXerr(handle, rc);
    }
    if (rc == 0)
        rc = table_revoke_access(handle, table, privileges, user);
    if (!handle->userTransactionOpen)
        rc = svEndTableChange(handle, rc);
    return answer(handle, rc);
}

int SV_rasterband_create(srvr_info* handle) {
    clear_connection_error(handle);
    ZE_RASBANDINFO b;
    SvBlob colormap;
    int rc = readBand(handle->channel, &b);
    if (rc == 0 && (bandFlags(b) & kBandColormap) != 0)
        rc = colormap.read(handle->channel);
    if (rc == 0)
        rc = rasterband_create(handle, &b, colormap);
    if (clntret(handle->channel, rc) != 0)
        return ZE_NET_FAILURE;
    if (rc == 0 && CH_write_long(handle->channel, b.values[0]) != 0)
        return ZE_NET_FAILURE;
    return rc;
}

int SV_rasterband_alter(srvr_info* handle) {
    clear_connection_error(handle);
    ZES_CHANNEL* ch = handle->channel;
    ZE_RASBANDINFO b;
    LONG mask = 0;
    SvBandObjects objects;
    SvBlob &colormap = objects.colormap, &stats = objects.stats, &transforms = objects.transforms,
           &metadata = objects.metadata;
    bool request = false;
    int rc = readBand(ch, &b);
    if (rc == 0)
        rc = CH_read_long(ch, &mask) == 0 ? 0 : ZE_NET_FAILURE;
    const ULONG flags = bandFlags(b);
    if (rc == 0 && (mask & kAlterColormap) != 0 && (flags & kBandColormap) != 0)
        rc = colormap.read(ch);
    if (rc == 0 && (mask & kAlterStatsRequest) != 0) {
        if ((flags & kBandStats) != 0) {
            LONG function = 0, bins = 0;
            rc = CH_read_long(ch, &function) == 0 && CH_read_long(ch, &bins) == 0 ? 0
                                                                                  : ZE_NET_FAILURE;
            // The bin limits shape the computation.
            if (rc == 0 && function == kBinTable && bins > 1) {
                if (static_cast<size_t>(bins) > CH_get_wire_limit(ch) / 8)
                    rc = ZE_NET_FAILURE;
                for (LONG i = 0; rc == 0 && i < bins - 1; ++i) {
                    LFLOAT limit = 0;
                    rc = CH_read_lfloat(ch, &limit) == 0 ? 0 : ZE_NET_FAILURE;
                    objects.requestLimits.push_back(limit);
                }
            }
            objects.requestFunction = function;
            objects.requestBins = bins;
            request = true;
        }
    } else if (rc == 0 && (mask & kAlterStats) != 0 && (flags & kBandStats) != 0) {
        rc = stats.read(ch);
    }
    if (rc == 0 && (mask & kAlterTransforms) != 0 && (flags & kBandTransforms) != 0)
        rc = transforms.read(ch);
    if (rc == 0 && (mask & kAlterMetadata) != 0 && (flags & kBandMetadata) != 0)
        rc = metadata.read(ch);
    objects.colormapRemoved = (mask & kAlterColormap) != 0 && (flags & kBandColormap) == 0;
    objects.statsRemoved =
        (mask & (kAlterStatsRequest | kAlterStats)) != 0 && (flags & kBandStats) == 0;
    objects.transformsRemoved = (mask & kAlterTransforms) != 0 && (flags & kBandTransforms) == 0;
    objects.metadataRemoved = (mask & kAlterMetadata) != 0 && (flags & kBandMetadata) == 0;
    if (rc == 0)
        rc = rasterband_alter(handle, &b, request, objects);
    return answer(handle, rc);
}

int SV_rasterband_delete(srvr_info* handle) {
    clear_connection_error(handle);
    LONG v[2] = {0, 0};
    int rc = readLongs(handle->channel, v, 2);
    if (rc == 0)
        rc = rasterband_delete(handle, v[0], v[1]);
    return answer(handle, rc);
}

int SV_rasterband_get_by_id(srvr_info* handle) {
    clear_connection_error(handle);
    LONG v[2] = {0, 0};
    if (readLongs(handle->channel, v, 2) != 0)
        return answer(handle, ZE_NET_FAILURE);
    SvRasCol c;
    ZE_RASBANDINFO band;
    std::memset(&band, 0, sizeof band);
    int rc = columnById(handle, v[0], c);
    if (rc == 0) {
        rc = DB_rasterband_get_info_by_id(conn(handle), nullptr, v[0], v[1], &band);
        if (rc != 0)
            svTableXerr(handle, rc);
    }
    if (clntret(handle->channel, rc) != 0)
        return ZE_NET_FAILURE;
    if (rc == 0 && CH_write_rasterband(handle->channel, &band) != 0)
        return ZE_NET_FAILURE;
    return rc;
}

int SV_rasterband_get_list(srvr_info* handle) {
    clear_connection_error(handle);
    LONG v[2] = {0, 0};
    if (readLongs(handle->channel, v, 2) != 0)
        return answer(handle, ZE_NET_FAILURE);
    SvRasCol c;
    ZE_RASBANDINFO* list = nullptr;
    LONG count = 0;
    int rc = columnById(handle, v[0], c);
    if (rc == 0 && !dbmsStorage(c.rec)) {
        rc = DB_rasterband_get_info_list(conn(handle), v[0], v[1], &list, &count);
        if (rc != 0)
            svTableXerr(handle, rc);
    }
    struct Free {
        ZE_RASBANDINFO** v;
        ~Free() { std::free(*v); }
    } guard{&list};
    if (rc != 0)
        count = 0;
    if (clntret(handle->channel, rc) != 0)
        return ZE_NET_FAILURE;
    if (rc != 0)
        return rc;
    if (CH_write_long(handle->channel, count) != 0 ||
        (count > 0 && CH_write_rasterband_list(handle->channel, list, count) != 0))
        return ZE_NET_FAILURE;
    return 0;
}

int SV_raster_create(srvr_info* handle) {
    clear_connection_error(handle);
    ZE_RASTERINFO raster;
    std::memset(&raster, 0, sizeof raster);
    int rc = CH_read_raster(handle->channel, &raster) == 0 ? 0 : ZE_NET_FAILURE;
    raster.description[63] = 0;
    if (rc == 0)
        rc = raster_create(handle, &raster);
    if (clntret(handle->channel, rc) != 0)
        return ZE_NET_FAILURE;
    if (rc == 0 && CH_write_long(handle->channel, raster.raster_id) != 0)
        return ZE_NET_FAILURE;
    return rc;
}

int SV_raster_delete(srvr_info* handle) {
    clear_connection_error(handle);
    LONG v[2] = {0, 0};
    int rc = readLongs(handle->channel, v, 2);
    if (rc == 0)
        rc = raster_delete(handle, v[0], v[1]);
    return answer(handle, rc);
}

int SV_raster_get_by_id(srvr_info* handle) {
    clear_connection_error(handle);
    LONG v[2] = {0, 0};
    if (readLongs(handle->channel, v, 2) != 0)
        return answer(handle, ZE_NET_FAILURE);
    SvRasCol c;
    ZE_RASTERINFO raster;
    std::memset(&raster, 0, sizeof raster);
    int rc = columnById(handle, v[0], c);
    if (rc == 0) {
        rc = DB_raster_get_info_by_id(conn(handle), nullptr, v[0], v[1], &raster);
        if (rc != 0)
            svTableXerr(handle, rc);
    }
    if (clntret(handle->channel, rc) != 0)
        return ZE_NET_FAILURE;
    if (rc == 0 && CH_write_raster(handle->channel, &raster) != 0)
        return ZE_NET_FAILURE;
    return rc;
}

int SV_raster_add_band(srvr_info* handle) {
    clear_connection_error(handle);
    LONG v[3] = {0, 0, 0};
    int rc = readLongs(handle->channel, v, 3);
    if (rc == 0)
        rc = raster_move_band(handle, v[0], v[1], v[2], false);
    return answer(handle, rc);
}

int SV_raster_drop_band(srvr_info* handle) {
    clear_connection_error(handle);
    LONG v[3] = {0, 0, 0};
    int rc = readLongs(handle->channel, v, 3);
    if (rc == 0)
        rc = raster_move_band(handle, v[0], v[1], v[2], true);
    return answer(handle, rc);
}

// The stored object of a band: the raster column id, band id, kind and
// raster id (a client chooses by this server's release to send it); the
// status, then the object's own length and its bytes. A stored object
// shorter than its header says is refused with its kind's code rather than
// sent.
int SV_rasterband_get_object(srvr_info* handle) {
    clear_connection_error(handle);
    LONG v[4] = {0, 0, 0, 0};
    if (readLongs(handle->channel, v, 4) != 0)
        return answer(handle, ZE_NET_FAILURE);
    const LONG column_id = v[0], band_id = v[1], kind = v[2], raster_id = v[3];
    void* data = nullptr;
    LONG stored = 0;
    int rc = DB_rasterband_get_serialized_object(conn(handle), column_id, raster_id, band_id, kind,
                                                 &data, &stored);
    struct Free {
        void* p;
        ~Free() { std::free(p); }
    } guard{data};
    if (rc != 0)
        svTableXerr(handle, rc);
    LONG length = 0;
    if (rc == 0 && data != nullptr) {
        const auto* p = static_cast<const unsigned char*>(data);
        const uint32_t own = stored >= 4 ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 |
                                               uint32_t(p[2]) << 8 | uint32_t(p[3])
                                         : 0;
        if (stored < 4 || own > static_cast<uint32_t>(stored)) {
            switch (kind) {
            case kObjectStats:
                rc = ZE_RASTERBAND_INVALID_STATS;
                break;
            case kObjectColormap:
                rc = ZE_RASTERBAND_INVALID_COLORMAP;
                break;
            case kObjectTransforms:
                rc = ZE_RASTERBAND_INVALID_TRANSFORMS;
                break;
            case kObjectMetadata:
                rc = ZE_RASTERBAND_INVALID_VLB_METADATA;
                break;
            default:
                rc = ZE_FAILURE;
                break;
            }
        } else {
            length = static_cast<LONG>(own);
        }
    }
    if (clntret(handle->channel, rc) != 0)
        return ZE_NET_FAILURE;
    if (rc != 0)
        return rc;
    if (CH_write_long(handle->channel, length) != 0 ||
        (length > 0 && CH_write_block(handle->channel, data, length) != 0))
        return ZE_NET_FAILURE;
    return 0;
}

// ---- The rows of the streams' raster operations ------------------------------------------

int SV_raster_row_create(srvr_info* handle, ZE_RASTERINFO* raster) {
    return raster_create(handle, raster);
}

int SV_rasterband_row_create(srvr_info* handle, ZE_RASBANDINFO* band, const unsigned char* colormap,
                             LONG length) {
    SvBlob blob;
    if (colormap != nullptr && length > 0) {
        blob.bytes = static_cast<char*>(std::malloc(static_cast<size_t>(length)));
        if (blob.bytes == nullptr)
            return ZE_OUT_OF_SVMEM;
        std::memcpy(blob.bytes, colormap, static_cast<size_t>(length));
        blob.length = length;
    }
    return rasterband_create(handle, band, blob);
}

int SV_raster_row_add_band(srvr_info* handle, LONG column_id, LONG band_id, LONG raster_id) {
    return raster_move_band(handle, column_id, band_id, raster_id, false);
}

// ---- The band moves and alterations of the streams' raster updates -----------------------

int SV_raster_row_drop_band(srvr_info* handle, LONG column_id, LONG band_id, LONG raster_id) {
    return raster_move_band(handle, column_id, band_id, raster_id, true);
}

int SV_rasterband_row_alter(srvr_info* handle, ZE_RASBANDINFO* band) {
    const SvBandObjects none;
    return rasterband_alter(handle, band, false, none);
}

int SV_registration_rastercolumn(srvr_info* handle, const ZE_REGINFO* reg, ZE_RASCOLINFO* info) {
    std::memset(info, 0, sizeof *info);
    const int rc = db_registration_rastercolumn(handle->dbConnection, reg, info);
    db_coordref_free(&info->coordref);
    return rc;
}

// ---- The raster column of a history table ------------------------------------------------

int rastercolumn_create_history(srvr_info* handle, const ZE_REGINFO* base, ZE_REGINFO* history) {
    if (handle == nullptr || base == nullptr || history == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR table[DB_NAME_OUT_UNITS] = {0};
    DB_table_make_name(conn(handle), base->owner, base->table, table);
    SvRasCol stored;
    int rc = stored.withReference();
    if (rc == 0)
        rc = DB_rastercolumn_get_info_by_name(conn(handle), nullptr, table, nullptr, base->owner,
                                              &stored.rec);
    if (rc != 0) {
        svTableXerr(handle, rc);
        return rc;
    }
    // The history keeps its rasters in the engine's own tables, tiles in
    // BLOBs, whatever the business column uses.
    ZE_RASCOLINFO h = stored.rec;
    std::memcpy(h.owner, history->owner, sizeof h.owner);
    std::memcpy(h.table, history->table, sizeof h.table);
    h.owner[31] = 0;
    h.table[159] = 0;
    h.id = 0;
    h.mask = (h.mask & ~kStorageMask) | kEngineBlobStorage | kStorageChosen;
    rc = DB_rastercolumn_verify_table(conn(handle), &h);
    if (rc != 0) {
        svTableXerr(handle, rc);
        return rc;
    }
    return createOn(handle, &h, history);
}

int rastercolumn_remove_history(srvr_info* handle, const WCHAR* history_table) {
    if (handle == nullptr || history_table == nullptr)
        return ZE_INVALID_POINTER;
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    return removeOn(handle, history_table, nullptr, 1, true, &reg);
}
