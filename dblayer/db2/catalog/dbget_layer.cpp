// Layer records of a DB2 instance (dbget_layer.h): the one select list, the
// single-layer read and the accessors of the connection and stream records.

#include "dbget_layer.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string>

#include "dbcatalog_cache_layers.h"
#include "dbconn.h"
#include "dblayer_cache.h"
#include "dbname.h"
#include "dbstate_select.h"
#include "dbstream.h"
#include "shapegeom.h"
#include "zel_errors.h"
#include "zelcheck.h"
#include "zelerrlog.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;

// DB_layer_first builds its query from these 44 columns, and glColumns takes the results by
// position, so the order here and there must agree. sr and sra give the primary reference and its
// auxiliary values, sr2 and sra2 those of the secondary, for which no tolerances are read.
const char* const DB_LAYER_SELECT_LIST =
    "SELECT layer_id, ly.description, minx, miny, maxx, maxy, minz, minm, maxz, maxm,eflags, "
    "layer_mask, database_name, table_name, owner, spatial_column, cdate, layer_config, "
    "optimal_array_size, stats_date, minimum_id, base_layer_id, sr.x_offset falsex, sr.y_offset "
    "falsey, sr.x_scale xyunits, sr.z_offset falsez, sr.z_scale zunits, sr.m_offset falsem, "
    "sr.m_scale munits, sr.definition srtext, ly.srid, sra.object_flags, sra.xycluster_tol, "
    "sra.zcluster_tol, sra.mcluster_tol, sr2.x_offset falsex, sr2.y_offset falsey, sr2.x_scale "
    "xyunits, sr2.z_offset falsez, sr2.z_scale zunits, sr2.m_offset falsem, sr2.m_scale munits, "
    "ly.secondary_srid, sra2.object_flags ";

// Takes five table names in this order: layers, references, auxiliary, references, auxiliary. The
// secondary side is outer joined, so a layer without a secondary reference comes back with NULLs
// there, while the WHERE drops a layer whose srid has no reference row. Further text can be
// appended, as DB_layer_first does with ORDER BY.
const char* const DB_LAYER_FROM_CLAUSE =
    " FROM %U ly LEFT OUTER JOIN %U sr2 LEFT OUTER JOIN %U sra2 ON sr2.srs_id = sra2.srs_id ON "
    "ly.secondary_srid = sr2.srs_id, %U sr LEFT OUTER JOIN %U sra ON sr.srs_id = sra.srs_id  "
    "WHERE ly.srid = sr.srs_id";

namespace {

using db2cli::SQLLEN;

// One coordinate reference's columns.
struct glRefRow {
    // Serves the primary and the secondary reference. No column fills the secondary's tolerances
    // and their indicators, so they keep the zeros of the cleared row.
    double falsex, falsey, xyunits, falsez, zunits, falsem, munits;
    int32_t srid, object_flags;
    double xytol, ztol, mtol;
    SQLLEN srid_ind, flags_ind, xytol_ind, ztol_ind, mtol_ind;
};

// The fetched row of a single read.
struct glLayerRow {
    // Most columns are fetched straight into rec; the z and m limits go aside first, because a
    // NULL among them must turn into an empty extent. secondary_ind serves seven columns of one
    // outer-joined row, and spare_ind takes indicators that nobody reads.
    _ZE_LayerRecord rec;
    double zmin, mmin, zmax, mmax;
    glRefRow primary, secondary;
    char definition[DB_LAYER_DEFINITION_BYTES];
    SQLLEN description_ind, zmin_ind, mmin_ind, zmax_ind, mmax_ind, database_ind, config_ind,
        array_ind, stats_ind, minid_ind, definition_ind, secondary_ind, spare_ind;
};

// Where one column's value and indicator go. The addresses belong to one particular glLayerRow,
// which must outlive the statement they are given to.
struct glCol {
    int16_t type;
    void* buffer;
    SQLLEN length; // units of a text, else 0
    SQLLEN* ind;
};
enum { kLayerColumns = 44 };

// The 44 columns of the select list bound into r, in their order.
void glColumns(glLayerRow* r, glCol* out) {
    _ZE_LayerRecord& l = r->rec;
    using Col = glCol;
    const int16_t I = SQL_C_SLONG, D = SQL_C_DOUBLE, W = SQL_C_WCHAR;
    glRefRow &p = r->primary, &s = r->secondary;
    const Col cols[] = {
        {I, &l.layer_id, 0, &r->spare_ind},
        {W, l.description, ZE_LAYER_DESCRIPTION_LEN, &r->description_ind},
        {D, &l.envelope.minx, 0, &r->spare_ind},
        {D, &l.envelope.miny, 0, &r->spare_ind},
        {D, &l.envelope.maxx, 0, &r->spare_ind},
        {D, &l.envelope.maxy, 0, &r->spare_ind},
        {D, &r->zmin, 0, &r->zmin_ind},
        {D, &r->mmin, 0, &r->mmin_ind},
        {D, &r->zmax, 0, &r->zmax_ind},
        {D, &r->mmax, 0, &r->mmax_ind},
        {I, &l.eflags, 0, &r->spare_ind},
        {I, &l.layer_flags, 0, &r->spare_ind},
        {W, l.database, ZE_LAYER_NAME_LEN, &r->database_ind},
        {W, l.table, ZE_LAYER_TABLE_LEN, &r->spare_ind},
        {W, l.owner, ZE_LAYER_NAME_LEN, &r->spare_ind},
        {W, l.spatial_column, ZE_LAYER_NAME_LEN, &r->spare_ind},
        {I, &l.creation_date, 0, &r->spare_ind},
        {W, l.config_keyword, ZE_LAYER_NAME_LEN, &r->config_ind},
        {I, &l.optimal_array_size, 0, &r->array_ind},
        {I, &l.last_calculated_date, 0, &r->stats_ind},
        {I, &l.minimum_id, 0, &r->minid_ind},
        {I, &l.base_layer_id, 0, &r->spare_ind},
        {D, &p.falsex, 0, &r->spare_ind},
        {D, &p.falsey, 0, &r->spare_ind},
        {D, &p.xyunits, 0, &r->spare_ind},
        {D, &p.falsez, 0, &r->spare_ind},
        {D, &p.zunits, 0, &r->spare_ind},
        {D, &p.falsem, 0, &r->spare_ind},
        {D, &p.munits, 0, &r->spare_ind},
        {int16_t(SQL_C_CHAR), r->definition, sizeof r->definition, &r->definition_ind},
        {I, &p.srid, 0, &p.srid_ind},
        {I, &p.object_flags, 0, &p.flags_ind},
        {D, &p.xytol, 0, &p.xytol_ind},
        {D, &p.ztol, 0, &p.ztol_ind},
        {D, &p.mtol, 0, &p.mtol_ind},
        {D, &s.falsex, 0, &r->secondary_ind},
        {D, &s.falsey, 0, &r->secondary_ind},
        {D, &s.xyunits, 0, &r->secondary_ind},
        {D, &s.falsez, 0, &r->secondary_ind},
        {D, &s.zunits, 0, &r->secondary_ind},
        {D, &s.falsem, 0, &r->secondary_ind},
        {D, &s.munits, 0, &r->secondary_ind},
        {I, &s.srid, 0, &s.srid_ind},
        {I, &s.object_flags, 0, &s.flags_ind},
    };
    // Catches a change in the number of columns, not in their order or in the SQL text.
    static_assert(sizeof cols / sizeof cols[0] == kLayerColumns, "the select list's columns");
    for (int i = 0; i < kLayerColumns; ++i)
        out[i] = cols[i];
}

// Positions come from the order of the calls, as no column number is passed.
int glDefineColumns(DB_CLI_DEF* def, glLayerRow* r) {
    glCol cols[kLayerColumns];
    glColumns(r, cols);
    int rc = 0;
    for (const glCol& c : cols)
        if (rc == 0)
            rc = db_cli_define_by_pos(def, c.type, c.buffer, c.length, c.ind);
    return rc;
}

// Binds one marker per kind in the order of b->kinds, which must follow the markers of the SQL
// text. A table text is declared with 160 units and the other texts with 32; any other kind binds
// the integer b->value. The statement keeps the addresses of b and inds, so both must stay in
// place until it has executed.
int glBindParams(DB_CLI_DEF* def, DB_LayerBindSet* b, SQLLEN* inds) {
    int rc = 0;
    for (int i = 0; rc == 0 && b != nullptr && i < b->kind_count && i < DB_LAYER_BIND_KINDS; ++i) {
        WCHAR* text = nullptr;
        int units = 32;
        switch (b->kinds[i]) {
        case DB_LAYER_BIND_DATABASE:
            text = b->database;
            break;
        case DB_LAYER_BIND_TABLE:
            text = b->table, units = 160;
            break;
        case DB_LAYER_BIND_OWNER:
            text = b->owner;
            break;
        case DB_LAYER_BIND_OTHER:
            text = b->other;
            break;
        default:
            break;
        }
        if (text != nullptr) {
            inds[i] = SQL_NTS;
            rc = db_cli_bind_by_pos(def, SQL_C_WCHAR, SQL_VARCHAR, db2cli::SQLULEN(units), text,
                                    SQLLEN(ZES_wstrlen(text) + 1), &inds[i]);
        } else {
            inds[i] = 0;
            rc = db_cli_bind_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, &b->value, 0, &inds[i]);
        }
    }
    return rc;
}

bool glIsNull(SQLLEN ind) {
    return ind == SQL_NULL_DATA;
}

// The NULL rules of a fetched row.
void glApplyNullRules(glLayerRow* r) {
    // Turns the indicators into plain values, so run it on a fetched row before its fields are
    // used. A minimum id of 0 is raised to 1 like a NULL one.
    _ZE_LayerRecord& l = r->rec;
    if (glIsNull(r->description_ind))
        l.description[0] = 0;
    if (glIsNull(r->database_ind))
        l.database[0] = 0;
    if (glIsNull(r->config_ind))
        l.config_keyword[0] = 0;
    if (glIsNull(r->array_ind))
        l.optimal_array_size = 0;
    if (glIsNull(r->stats_ind))
        l.last_calculated_date = 0;
    if (glIsNull(r->minid_ind) || l.minimum_id == 0)
        l.minimum_id = 1;
    // An extent counts when both ends are present: zmin 5 with a NULL zmax gives the empty pair,
    // not half a range.
    const bool z = !glIsNull(r->zmin_ind) && !glIsNull(r->zmax_ind);
    const bool m = !glIsNull(r->mmin_ind) && !glIsNull(r->mmax_ind);
    l.zmextent.zmin = z ? r->zmin : ZE_LAYER_EMPTY_MIN;
    l.zmextent.zmax = z ? r->zmax : ZE_LAYER_EMPTY_MAX;
    l.zmextent.mmin = m ? r->mmin : ZE_LAYER_EMPTY_MIN;
    l.zmextent.mmax = m ? r->mmax : ZE_LAYER_EMPTY_MAX;
    // A missing or negative tolerance becomes 0, so -1 gives 0.
    for (glRefRow* p : {&r->primary, &r->secondary}) {
        if (glIsNull(p->xytol_ind) || p->xytol < 0)
            p->xytol = 0;
        if (glIsNull(p->ztol_ind) || p->ztol < 0)
            p->ztol = 0;
        if (glIsNull(p->mtol_ind) || p->mtol < 0)
            p->mtol = 0;
        if (glIsNull(p->flags_ind))
            p->object_flags = 0;
    }
    if (glIsNull(r->definition_ind))
        r->definition[0] = 0;
}

// Order matters: the definition text goes in first and the row's numbers after it, so the row's
// offsets, scales and tolerances are the ones that stay. Clearing the not-set flag makes an object
// that glMarkNotSet marked for one layer count as filled again for the next.
void glFillRef(ZE_COORDREF ref, const glRefRow& v, const char* definition) {
    if (definition != nullptr && definition[0] != 0)
        SgCoordRefSetByDescription(ref, definition);
    SgCoordRefSetXY(ref, v.falsex, v.falsey, v.xyunits);
    SgCoordRefSetZ(ref, v.falsez, v.zunits);
    SgCoordRefSetM(ref, v.falsem, v.munits);
    SgCoordRefSetSrId(ref, v.srid);
    SgCoordRefSetXYClusterTol(ref, v.xytol);
    SgCoordRefSetZClusterTol(ref, v.ztol);
    SgCoordRefSetMClusterTol(ref, v.mtol);
    int32_t flags = 0;
    SgCoordRefGetFlags(ref, &flags);
    SgCoordRefSetFlags(ref, flags & ~int32_t(DB_COORDREF_NOT_SET));
}

// Keeps the object and its other flags; the added flag says that its values do not apply.
void glMarkNotSet(ZE_COORDREF ref) {
    int32_t flags = 0;
    SgCoordRefGetFlags(ref, &flags);
    SgCoordRefSetFlags(ref, flags | DB_COORDREF_NOT_SET);
}

// Leaves *out null on failure, so cleanup code can test the pointer. Lack of memory becomes -12,
// other errors go through the mapping.
int glNewRef(ZE_COORDREF* out) {
    const int rc = SgCoordRefCreate(out);
    if (rc != 0) {
        *out = nullptr;
        return rc == SG_OUT_OF_MEMORY ? -12 : ZES_map_shape_error_to_zel(rc);
    }
    return 0;
}

// Copies the row into out, keeping out's coordinate references (the
// primary made when missing, a missing secondary left missing).
int glCopyInto(glLayerRow* r, _ZE_LayerRecord* out) {
    // The pointers are saved because the memcpy overwrites the whole record, and r->rec carries
    // null references. The one step that can fail comes first, so a failed call leaves out
    // unchanged.
    ZE_COORDREF primary = out->coordref, secondary = out->secondary_coordref;
    int rc = 0;
    if (primary == nullptr && (rc = glNewRef(&primary)) != 0)
        return rc;
    std::memcpy(out, &r->rec, sizeof *out);
    out->coordref = primary;
    out->secondary_coordref = secondary;
    glFillRef(primary, r->primary, r->definition);
    // The layer's precision is its reference's: 64-bit values only with
    // the high-precision flag.
    SgCoordRefSetPrecision(primary, (out->eflags & 0x80u) != 0 ? 64 : 32);
    // An existing secondary object is kept: filled when the row has a secondary reference, marked
    // as not set when it has none. None is created here, so db_layer_get_info makes one beforehand
    // for the cache.
    if (secondary != nullptr) {
        if (glIsNull(r->secondary_ind)) {
            glMarkNotSet(secondary);
        } else {
            glRefRow s = r->secondary;
            // The query reads no tolerances for the secondary, so it takes the primary's.
            s.xytol = r->primary.xytol, s.ztol = r->primary.ztol, s.mtol = r->primary.mtol;
            glFillRef(secondary, s, r->definition);
        }
    }
    return 0;
}

} // namespace

// Reads the first row of a query that has the columns of DB_LAYER_SELECT_LIST. With into_cache the
// record comes from the cache through *layer; otherwise *layer is the caller's own record, filled
// in place. No row gives DB_LAYER_NOEXIST.
int db_layer_get_info(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, const WCHAR* sql,
                      _ZE_LayerRecord** layer, const DB_LayerBindSet* binds, int32_t cache_mode,
                      int into_cache, int32_t stamp) {
    if (conn == nullptr || sql == nullptr || layer == nullptr || (!into_cache && *layer == nullptr))
        return ZE_INVALID_POINTER;
    auto* row = static_cast<glLayerRow*>(std::calloc(1, sizeof(glLayerRow)));
    if (row == nullptr)
        return -12;
    // A local copy, since binds is const while the bind needs writable buffers that last until the
    // execute.
    DB_LayerBindSet params{};
    if (binds != nullptr)
        params = *binds;
    SQLLEN inds[DB_LAYER_BIND_KINDS] = {0};
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql);
    if (rc != 0) {
        db_cli_free(&def);
        std::free(row);
        return rc;
    }
    rc = glDefineColumns(&def, row);
    if (rc == 0)
        rc = glBindParams(&def, &params, inds);
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        ZES_print_zelerr(conn->error_log, 0,
                         "S_define_layer_output: %d, %U\nS_define_layer_output: %U\n",
                         def.native_error, def.sqlstate, def.message);
        db_cli_free(&def);
        std::free(row);
        return -51;
    }
    rc = db_cli_execute_stmt(&def, 1);
    // An execute that reports no rows is not a failure yet: it goes on to the fetch, and the end
    // of the rows becomes DB_LAYER_NOEXIST below.
    if (rc == 0 || rc == DB_CLI_NO_ROWS)
        rc = db_cli_fetch(&def);
    if (rc != 0) {
        // SQLSTATE 42S02 is ODBC's table not found and 42704 is DB2's undefined object. They are
        // looked up here because def is freed below.
        const bool missing = rc == -37 || db_cli_current_error(&def, "42S02") != 0 ||
                             db_cli_current_error(&def, "42704") != 0;
        if (rc == DB_CLI_END_OF_ROWS || rc == DB_CLI_NO_ROWS) {
            rc = DB_LAYER_NOEXIST;
        } else {
            db_cli_set_xerr(conn, &def);
            ZES_print_zelerr(conn->error_log, 0, "db_layer_get_info () Execute/Fetch error (%d).\n",
                             missing ? -37 : rc);
            rc = missing ? DB_LAYER_NO_ACCESS : -51;
        }
        db_cli_free(&def);
        std::free(row);
        return rc;
    }
    db_cli_free(&def);
    glApplyNullRules(row);
    // The four bytes include the terminator; no column fills the tag.
    std::memcpy(row->rec.tag, "LaY", 4);
    // A layer without spatial-index parameters reads with grid sizes 0.
    S_set_spidx_values(conn, &row->rec);

    // Both flags are put back below on either path, so a single read does not change what the
    // connection had recorded.
    const int32_t saved_primary = db_layer_coordref_is_allocated(conn);
    const int32_t saved_secondary = db_layer_sec_coordref_is_allocated(conn);
    if (into_cache) {
        // A working record with its own references, copied by the cache.
        _ZE_LayerRecord work{};
        // The secondary is created for a row that has one, because glCopyInto would not do it. A
        // failure skips the rest through rc, and the frees below rely on glNewRef leaving a null
        // pointer.
        rc = glNewRef(&work.coordref);
        if (rc == 0 && !glIsNull(row->secondary_ind))
            rc = glNewRef(&work.secondary_coordref);
        if (rc == 0)
            rc = glCopyInto(row, &work);
        if (rc == 0)
            rc = db_layer_cache_copy(conn, stream, &work, layer, cache_mode, stamp);
        if (work.coordref != nullptr)
            SgCoordRefFree(work.coordref);
        if (work.secondary_coordref != nullptr)
            SgCoordRefFree(work.secondary_coordref);
    } else {
        db_layer_coordref_set_alloc_flag(conn, 1);
        db_layer_sec_coordref_set_alloc_flag(conn, 1);
        rc = glCopyInto(row, *layer);
    }
    db_layer_coordref_set_alloc_flag(conn, saved_primary);
    db_layer_sec_coordref_set_alloc_flag(conn, saved_secondary);
    std::free(row);
    return rc;
}

int DB_dbms_get_id() {
    return DB_DBMS_DB2;
}

int DB_layers_table_migrate(_DB_ConnectionRecord*, const WCHAR*) {
    return 0;
}

// These accessors use conn without a test, so it must not be null. This flag, together with
// layer_fetch_area[0], tells glLayerBuffer that the fetch buffer exists.
void db_layer_buffer_set_alloc_flag(_DB_ConnectionRecord* conn, int32_t flag) {
    conn->layer_buffer_allocated = flag;
}
int db_layer_buffer_is_allocated(_DB_ConnectionRecord* conn) {
    return conn->layer_buffer_allocated;
}
// After db_layer_next, 1 means that the primary reference was made for the caller's record, 0 that
// the caller brought one.
void db_layer_coordref_set_alloc_flag(_DB_ConnectionRecord* conn, int32_t flag) {
    conn->layer_coordref_allocated = flag;
}
int db_layer_coordref_is_allocated(_DB_ConnectionRecord* conn) {
    return conn->layer_coordref_allocated;
}
void db_layer_sec_coordref_set_alloc_flag(_DB_ConnectionRecord* conn, int32_t flag) {
    conn->layer_sec_coordref_allocated = flag;
}
int db_layer_sec_coordref_is_allocated(_DB_ConnectionRecord* conn) {
    return conn->layer_sec_coordref_allocated;
}
void db_access_query_set_init_flag(_DB_ConnectionRecord* conn, int32_t flag) {
    conn->access_query_prepared = flag;
}
int db_access_query_is_initialized(_DB_ConnectionRecord* conn) {
    return conn->access_query_prepared;
}

// A null stream gives null; glNamesLayer and glOnTable then fall back to the connection's current
// user.
const WCHAR* db_stream_get_username(_DB_StreamRecord* stream) {
    return stream != nullptr ? stream->user : nullptr;
}
void db_stream_set_layer(_DB_StreamRecord* stream, _ZE_LayerRecord* layer) {
    if (stream != nullptr)
        stream->layer = layer;
}
_ZE_LayerRecord* db_stream_get_layer(_DB_StreamRecord* stream) {
    return stream != nullptr ? stream->layer : nullptr;
}

// Forwards to the function stored in the server link, with -220 when there is none. The cast
// restores its signature, so ByName must match the stored function.
int db_registration_get_by_name(_DB_ConnectionRecord* conn, const WCHAR* table, ZE_REGINFO* reg) {
    if (conn == nullptr || conn->server_link.CB_registration_get_by_name == nullptr)
        return -220;
    typedef int (*ByName)(void* ctx, const WCHAR* table, ZE_REGINFO* reg);
    auto by_name = reinterpret_cast<ByName>(conn->server_link.CB_registration_get_by_name);
    return by_name(conn->server_link.server_ctx, table, reg);
}

// Without a stored function the current time in seconds is returned instead.
int32_t db_layer_get_TLM(_DB_ConnectionRecord* conn, LONG layer_id) {
    if (conn == nullptr || conn->server_link.layer_get_time_of_last_DDL == nullptr)
        return static_cast<int32_t>(std::time(nullptr));
    typedef int32_t (*Tlm)(void* ctx, LONG layer_id);
    return reinterpret_cast<Tlm>(conn->server_link.layer_get_time_of_last_DDL)(
        conn->server_link.server_ctx, layer_id);
}

// ---- The walk over every layer ------------------------------------------------------

struct DB_LayerWalk {
    // Set when the end of the rows is reached. def is freed at that moment, and the rest of the
    // walk is served from records.
    int32_t all_fetched;
    int32_t position; // the next record handed out
    int32_t count;    // records fetched
    // Slots in both records and privileges; those from count on are zero.
    int32_t capacity;
    _ZE_LayerRecord* records;
    int32_t* privileges; // one per record
    DB_CLI_DEF def;
    void* row; // the bound row (glLayerRow)
};

namespace {

enum { kWalkPass = 100 };

// Frees the references of the counted records, then the arrays and the statement. Clearing
// conn->layer_walk makes a second call do nothing and lets db_layer_next report the end.
void glFreeWalk(_DB_ConnectionRecord* conn) {
    DB_LayerWalk* w = conn->layer_walk;
    if (w == nullptr)
        return;
    for (int32_t i = 0; i < w->count; ++i) {
        if (w->records[i].coordref != nullptr)
            SgCoordRefFree(w->records[i].coordref);
        if (w->records[i].secondary_coordref != nullptr)
            SgCoordRefFree(w->records[i].secondary_coordref);
    }
    std::free(w->records);
    std::free(w->privileges);
    std::free(w->row);
    db_cli_free(&w->def);
    std::free(w);
    conn->layer_walk = nullptr;
}

// Fails the walk: everything it holds is freed.
int glWalkFailed(_DB_ConnectionRecord* conn, int rc) {
    DB_LayerWalk* w = conn->layer_walk;
    // The diagnostic sits in the walk's own statement, so it has to be copied out before the free.
    // Other codes go back without one.
    if (rc == -51 && w != nullptr) {
        db_cli_set_xerr(conn, &w->def);
        ZES_print_zelerr(conn->error_log, 0, "db_layer_next: %d, %U\ndb_layer_next: %U\n",
                         w->def.native_error, w->def.sqlstate, w->def.message);
    }
    glFreeWalk(conn);
    return rc;
}

// One fetched row into the next slot with references of its own.
int glKeepRow(DB_LayerWalk* w) {
    auto* r = static_cast<glLayerRow*>(w->row);
    glApplyNullRules(r);
    std::memcpy(r->rec.tag, "LaY", 4);
    _ZE_LayerRecord& slot = w->records[w->count];
    std::memcpy(&slot, &r->rec, sizeof slot);
    // Nulled before the slot is counted, because glFreeWalk frees whatever references a counted
    // slot holds.
    slot.coordref = nullptr;
    slot.secondary_coordref = nullptr;
    ++w->count; // counted first: a failure below frees what the slot holds
    int rc = glNewRef(&slot.coordref);
    if (rc != 0)
        return rc;
    glFillRef(slot.coordref, r->primary, r->definition);
    if (!glIsNull(r->secondary_ind)) {
        if ((rc = glNewRef(&slot.secondary_coordref)) != 0)
            return rc;
        glFillRef(slot.secondary_coordref, r->secondary, nullptr);
    }
    return 0;
}

// Reads the whole result into records. Room is checked before the fetch: with exactly 100 layers
// the arrays grow to 200 before the end is seen.
int glFetchAll(DB_LayerWalk* w) {
    for (;;) {
        if (w->count == w->capacity) {
            const int32_t grown = w->capacity + kWalkPass;
            auto* records = static_cast<_ZE_LayerRecord*>(
                std::realloc(w->records, sizeof(_ZE_LayerRecord) * size_t(grown)));
            if (records == nullptr)
                return -12;
            // Stored at once: realloc may have released the old block, and if the second realloc
            // fails the walk must still own a valid one. capacity is raised after both have grown.
            w->records = records;
            auto* privileges =
                static_cast<int32_t*>(std::realloc(w->privileges, sizeof(int32_t) * size_t(grown)));
            if (privileges == nullptr)
                return -12;
            w->privileges = privileges;
            // Clears the new slots alone: growing from 100 to 200 starts at index 100.
            std::memset(records + w->capacity, 0, sizeof(_ZE_LayerRecord) * kWalkPass);
            std::memset(privileges + w->capacity, 0, sizeof(int32_t) * kWalkPass);
            w->capacity = grown;
        }
        // The row is reused, and a NULL column leaves its buffer untouched, so values of the layer
        // before would show through.
        std::memset(w->row, 0, sizeof(glLayerRow));
        int rc = db_cli_fetch(&w->def);
        if (rc == DB_CLI_END_OF_ROWS) {
            w->all_fetched = 1;
            db_cli_free(&w->def);
            return 0;
        }
        if (rc != 0)
            return rc;
        if ((rc = glKeepRow(w)) != 0)
            return rc;
    }
}

} // namespace

void db_layer_walk_free(_DB_ConnectionRecord* conn) {
    if (conn != nullptr)
        glFreeWalk(conn);
}

// Hands out the walk's own arrays, not copies; they hold until the walk is freed. Before all rows
// are fetched the answer is 0 and the outputs stay untouched. all_fetched is already set when
// S_get_bulk_permissions is called, so the arrays can be had at that point.
int32_t db_layer_walk_records(_DB_ConnectionRecord* conn, _ZE_LayerRecord** records,
                              int32_t** privileges) {
    DB_LayerWalk* w = conn != nullptr ? conn->layer_walk : nullptr;
    if (w == nullptr || !w->all_fetched)
        return 0;
    if (records != nullptr)
        *records = w->records;
    if (privileges != nullptr)
        *privileges = w->privileges;
    return w->count;
}

// With sql it starts a new walk, dropping an unfinished one, and returns the first layer; with
// null sql it returns the next. The first call fetches all layers and adds grid sizes and
// privileges, so later calls copy from memory. A failure after the argument check ends the walk.
int db_layer_next(_DB_ConnectionRecord* conn, const WCHAR* sql, _ZE_LayerRecord* out) {
    if (conn == nullptr || out == nullptr)
        return ZE_INVALID_POINTER;
    if (sql != nullptr) {
        glFreeWalk(conn);
        auto* w = static_cast<DB_LayerWalk*>(std::calloc(1, sizeof(DB_LayerWalk)));
        if (w == nullptr)
            return -12;
        // Attached before the next steps, because glWalkFailed finds the walk through the
        // connection.
        conn->layer_walk = w;
        w->row = std::calloc(1, sizeof(glLayerRow));
        if (w->row == nullptr)
            return glWalkFailed(conn, -12);
        db_cli_init(conn, &w->def);
        int rc = db_cli_prepare_stmt(&w->def, sql);
        if (rc == 0)
            rc = glDefineColumns(&w->def, static_cast<glLayerRow*>(w->row));
        if (rc == 0)
            rc = db_cli_execute_stmt(&w->def, 1);
        // No rows is accepted here: the fetch finds the end, count stays 0 and the caller gets
        // DB_CLI_END_OF_ROWS.
        if (rc != 0 && rc != DB_CLI_NO_ROWS)
            return glWalkFailed(conn, -51);
    }
    DB_LayerWalk* w = conn->layer_walk;
    // No walk was started or the last one has ended, so asking again keeps giving the end.
    if (w == nullptr)
        return DB_CLI_END_OF_ROWS;
    if (!w->all_fetched) {
        int rc = glFetchAll(w);
        if (rc != 0)
            return glWalkFailed(conn, rc);
        // Grid sizes of every layer (their outcome does not stop the walk).
        for (int32_t i = 0; i < w->count; ++i)
            S_set_spidx_values(conn, &w->records[i]);
        // The privileges of every fetched layer; a failure is recorded there.
        if ((rc = S_get_bulk_permissions(conn)) != 0) {
            glFreeWalk(conn);
            return rc;
        }
    }
    if (w->position >= w->count) {
        glFreeWalk(conn);
        return DB_CLI_END_OF_ROWS;
    }
    const _ZE_LayerRecord& from = w->records[w->position];
    // The caller's references are kept and refilled. A primary is made when there is none, and the
    // flag records which case it was.
    ZE_COORDREF primary = out->coordref, secondary = out->secondary_coordref;
    if (primary == nullptr) {
        const int rc = glNewRef(&primary);
        if (rc != 0)
            return glWalkFailed(conn, rc);
        db_layer_coordref_set_alloc_flag(conn, 1);
    } else {
        db_layer_coordref_set_alloc_flag(conn, 0);
    }
    // If layer and caller both have a secondary, the values are copied; if the layer alone has
    // one, an object is made; if the caller alone has one, it is marked as not set.
    if (from.secondary_coordref != nullptr && secondary == nullptr) {
        int rc = glNewRef(&secondary);
        if (rc != 0) {
            // out->coordref is still the caller's pointer here, so null means that primary was
            // made above and is not handed over yet.
            if (out->coordref == nullptr)
                SgCoordRefFree(primary);
            return glWalkFailed(conn, rc);
        }
        SgCoordRefDuplicate(from.secondary_coordref, secondary);
        db_layer_sec_coordref_set_alloc_flag(conn, 1);
    } else if (from.secondary_coordref != nullptr) {
        // The caller's own object takes this layer's values, never a
        // previous layer's.
        SgCoordRefDuplicate(from.secondary_coordref, secondary);
    } else if (secondary != nullptr) {
        // The caller's object stays the caller's; it holds no values now.
        glMarkNotSet(secondary);
    }
    // This copies the walk's own reference pointers too. They are replaced right after, or the
    // caller would share objects that glFreeWalk frees later.
    std::memcpy(out, &from, sizeof *out);
    SgCoordRefDuplicate(from.coordref, primary);
    out->coordref = primary;
    out->secondary_coordref = secondary;
    out->privileges = w->privileges[w->position];
    ++w->position;
    return 0;
}

// Starts the walk in ascending layer_id; DB_layer_next continues it. The names follow the five %U
// of DB_LAYER_FROM_CLAUSE, where srs and aux come first for the secondary and then for the
// primary. The select list contains no percent sign, so it can be part of the format.
int DB_layer_first(_DB_ConnectionRecord* conn, _ZE_LayerRecord* out) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR layers[DB_NAME_OUT_UNITS], srs[DB_NAME_OUT_UNITS], aux[DB_NAME_OUT_UNITS];
    db_make_layer_table_name(conn, layers);
    db_make_srid_table_name(conn, srs);
    db_make_spatial_reference_aux_table_name(conn, aux);
    WCHAR sql[3072];
    ZES_wsprintf(
        sql,
        (std::string(DB_LAYER_SELECT_LIST) + DB_LAYER_FROM_CLAUSE + " ORDER BY layer_id").c_str(),
        layers, srs, aux, srs, aux);
    return db_layer_next(conn, sql, out);
}

int DB_layer_next(_DB_ConnectionRecord* conn, _ZE_LayerRecord* out) {
    return db_layer_next(conn, nullptr, out);
}

// Appends to the caller's list: *count is the number of ids present and the index of the next one.
// A null *ids needs *count 0; any other must come from the malloc family, since it may be resized.
// After a failure the ids gathered so far stay with the caller.
int DB_view_layer_get_ids(_DB_ConnectionRecord* conn, LONG base_layer_id, int32_t* count,
                          LONG** ids) {
    if (conn == nullptr || count == nullptr || ids == nullptr || *count < 0)
        return ZE_INVALID_POINTER;
    WCHAR layers[DB_NAME_OUT_UNITS], sql[512];
    db_make_layer_table_name(conn, layers);
    ZES_wsprintf(sql, "SELECT layer_id from %U WHERE base_layer_id = %d", layers,
                 static_cast<int>(base_layer_id));
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int32_t id = 0;
    SQLLEN ind = 0;
    int rc = db_cli_prepare_stmt(&def, sql);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &id, 0, &ind);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc == DB_CLI_NO_ROWS)
        rc = 0;
    int32_t room = *ids == nullptr ? 0 : *count;
    while (rc == 0) {
        rc = db_cli_fetch(&def);
        if (rc != 0)
            break;
        // With 4 ids passed in, room is 4, so the first new id grows the array to 14 slots and
        // lands at index 4.
        if (*count >= room) {
            auto* grown = static_cast<LONG*>(std::realloc(*ids, sizeof(LONG) * size_t(room + 10)));
            if (grown == nullptr) {
                db_cli_free(&def);
                return -12;
            }
            *ids = grown;
            room += 10;
        }
        (*ids)[(*count)++] = id;
    }
    if (rc == DB_CLI_END_OF_ROWS) {
        db_cli_free(&def);
        return 0;
    }
    db_cli_set_xerr(conn, &def);
    ZES_print_zelerr(conn->error_log, 0, "DB_get_view_layer_ids ODBCExecute/Fetch error (%U).\n",
                     def.message);
    db_cli_free(&def);
    return -51;
}

// ---- The layers of a query --------------------------------------------------------

namespace {

enum { kBatchRows = 8 };

// The layers fetch buffer: per column its rows and their indicators, and
// the row they are gathered into.
struct glBatch {
    // One allocation holds this struct and, behind it, the arrays that inds and values point to:
    // for each column eight indicators followed by eight values. cols describes row, and the
    // offsets are measured from its start.
    glLayerRow row;
    glCol cols[kLayerColumns];
    size_t offsets[kLayerColumns]; // of each column's value in row
    size_t ind_offsets[kLayerColumns];
    size_t sizes[kLayerColumns];
    unsigned char* values[kLayerColumns];
    SQLLEN* inds[kLayerColumns];
};

// Bytes of one value, and so the step from row to row in a column's array. It must agree with the
// type and length given to db_cli_define_by_pos.
size_t glElementSize(const glCol& c) {
    switch (c.type) {
    case SQL_C_WCHAR:
        return size_t(c.length) * sizeof(WCHAR);
    case SQL_C_CHAR:
        return size_t(c.length);
    case SQL_C_DOUBLE:
        return sizeof(double);
    default:
        return sizeof(int32_t);
    }
}

// The connection's buffer, made at its first fill.
glBatch* glLayerBuffer(_DB_ConnectionRecord* conn) {
    // The buffer stays on the connection, so later queries reuse its layout.
    if (db_layer_buffer_is_allocated(conn) && conn->layer_fetch_area[0] != nullptr)
        return static_cast<glBatch*>(conn->layer_fetch_area[0]);
    size_t total = sizeof(glBatch);
    // A throwaway row: it gives glColumns addresses to work with, so the sizes are known before
    // the block exists.
    glLayerRow probe{};
    glCol cols[kLayerColumns];
    glColumns(&probe, cols);
    // alignof(double) leaves room for the padding below. With 8-byte indicators and alignment a
    // double column takes (8 + 8) * 8 + 8 = 136 bytes, an integer one (4 + 8) * 8 + 8 = 104.
    for (const glCol& c : cols)
        total += (glElementSize(c) + sizeof(SQLLEN)) * kBatchRows + alignof(double);
    auto* block = static_cast<unsigned char*>(std::calloc(1, total));
    if (block == nullptr)
        return nullptr;
    auto* b = reinterpret_cast<glBatch*>(block);
    glColumns(&b->row, b->cols);
    unsigned char* next = block + sizeof(glBatch);
    auto* base = reinterpret_cast<unsigned char*>(&b->row);
    for (int i = 0; i < kLayerColumns; ++i) {
        const glCol& c = b->cols[i];
        b->offsets[i] = size_t(static_cast<unsigned char*>(c.buffer) - base);
        b->ind_offsets[i] = size_t(reinterpret_cast<unsigned char*>(c.ind) - base);
        b->sizes[i] = glElementSize(c);
        // Rounds next up to the alignment of a double: a remainder of 4 adds 4, and the outer
        // modulo keeps a remainder of 0 from adding a full 8. The values follow eight indicators
        // and stay aligned.
        next += (alignof(double) - reinterpret_cast<uintptr_t>(next) % alignof(double)) %
                alignof(double);
        b->inds[i] = reinterpret_cast<SQLLEN*>(next);
        next += sizeof(SQLLEN) * kBatchRows;
        b->values[i] = next;
        next += b->sizes[i] * kBatchRows;
    }
    conn->layer_fetch_area[0] = block;
    db_layer_buffer_set_alloc_flag(conn, 1);
    return b;
}

// Gathers row r of the batch into the buffer's row.
void glGather(glBatch* b, int r) {
    // Rebuilds the single-read layout from the column arrays, so glApplyNullRules and glFillRef
    // work on it unchanged. The memset also sets the indicators to 0, from which the NULL merging
    // below starts.
    auto* base = reinterpret_cast<unsigned char*>(&b->row);
    std::memset(base, 0, sizeof b->row);
    for (int i = 0; i < kLayerColumns; ++i) {
        std::memcpy(base + b->offsets[i], b->values[i] + b->sizes[i] * size_t(r), b->sizes[i]);
        SQLLEN ind = b->inds[i][r];
        SQLLEN* target = reinterpret_cast<SQLLEN*>(base + b->ind_offsets[i]);
        // A shared indicator is NULL when any of its columns is.
        if (*target != SQL_NULL_DATA)
            *target = ind;
    }
    // A definition that filled its whole column would otherwise lack a terminator.
    b->row.definition[sizeof b->row.definition - 1] = 0;
}

bool glSameName(const WCHAR* a, const WCHAR* b) {
    return ZES_wstrcmp(a, b) == 0;
}

// The query's column names this layer's spatial column.
bool glNamesLayer(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, const WCHAR* name,
                  const _ZE_LayerRecord& l) {
    // Blanks are dropped and dots counted to see how far the name is qualified. SHAPE is compared
    // by column alone, ROADS.SHAPE also by table, OWNER.ROADS.SHAPE by owner and table, and with a
    // third dot the database counts too.
    WCHAR bare[DB_NAME_OUT_UNITS] = {0};
    int dots = 0, n = 0;
    for (int i = 0; name[i] != 0 && n + 1 < DB_NAME_OUT_UNITS; ++i) {
        if (name[i] == u' ' || name[i] == u'\t')
            continue;
        dots += name[i] == u'.';
        bare[n++] = name[i];
    }
    WCHAR database[DB_NAME_OUT_UNITS] = {0}, owner[DB_NAME_OUT_UNITS] = {0},
          table[DB_NAME_OUT_UNITS] = {0}, column[DB_NAME_OUT_UNITS] = {0};
    const WCHAR* user = db_stream_get_username(stream);
    db_parse_column_name(conn, bare, user != nullptr ? user : conn->current_user, database, owner,
                         table, column);
    // A star passes for any column, so ROADS.* names the layer of table ROADS.
    const bool any = glSameName(column, u"*");
    if (!any && !glSameName(column, l.spatial_column))
        return false;
    if (dots >= 2)
        return db_are_tables_equal(l.owner, l.table, l.database, owner, table,
                                   dots >= 3 ? database : nullptr) != 0;
    if (dots == 1)
        return glSameName(table, l.table);
    return true;
}

// The layer is on one of the query's tables.
bool glOnTable(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, const WCHAR* name,
               const _ZE_LayerRecord& l) {
    // A name that cannot be parsed matches nothing. Owner and table decide; the parsed database is
    // not compared.
    WCHAR database[DB_NAME_OUT_UNITS] = {0}, owner[DB_NAME_OUT_UNITS] = {0},
          table[DB_NAME_OUT_UNITS] = {0};
    const WCHAR* user = db_stream_get_username(stream);
    if (db_parse_table_name(conn, name, user != nullptr ? user : conn->current_user, database,
                            owner, table) != 0)
        return false;
    return glSameName(owner, l.owner) && glSameName(table, l.table);
}

// Set i uses the part of inds that starts at i * DB_LAYER_BIND_KINDS, so the indicators of
// different sets do not overlap. copy and inds are bound by address and must last until the
// execute.
int glBindSets(DB_CLI_DEF* def, const DB_LayerBindSet* binds, int32_t count, DB_LayerBindSet* copy,
               SQLLEN* inds) {
    int rc = 0;
    for (int32_t i = 0; rc == 0 && i < count; ++i) {
        copy[i] = binds[i];
        rc = glBindParams(def, &copy[i], inds + i * DB_LAYER_BIND_KINDS);
    }
    return rc;
}

} // namespace

// Fetches the query's layers in batches of eight and adds to the cache those that a column name
// refers to or, failing that, those on one of the tables. -37 means that the query had no rows,
// DB_LAYER_TOO_MANY that more than one layer was found. Rows that match nothing still give 0.
int _db_construct_layers_cache(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                               const DB_LayerBindSet* binds, int32_t column_count, WCHAR** columns,
                               int32_t table_count, WCHAR** tables, const WCHAR* sql,
                               int32_t bind_count) {
    if (conn == nullptr || sql == nullptr || column_count < 0 || table_count < 0 ||
        bind_count < 0 || (column_count > 0 && columns == nullptr) ||
        (table_count > 0 && tables == nullptr) || (bind_count > 0 && binds == nullptr))
        return ZE_INVALID_POINTER;
    glBatch* b = glLayerBuffer(conn);
    if (b == nullptr)
        return -12;
    // One more than needed, because calloc with a count of 0 may return null, which would read as
    // lack of memory here.
    auto* copies =
        static_cast<DB_LayerBindSet*>(std::calloc(size_t(bind_count) + 1, sizeof(DB_LayerBindSet)));
    auto* inds = static_cast<SQLLEN*>(
        std::calloc((size_t(bind_count) + 1) * DB_LAYER_BIND_KINDS, sizeof(SQLLEN)));
    if (copies == nullptr || inds == nullptr) {
        std::free(copies);
        std::free(inds);
        return -12;
    }
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql);
    const char* where = "S_bind_layers_columns";
    for (int i = 0; rc == 0 && i < kLayerColumns; ++i)
        rc = db_cli_define_by_pos(&def, b->cols[i].type, b->values[i], b->cols[i].length,
                                  b->inds[i]);
    if (rc == 0)
        rc = glBindSets(&def, binds, bind_count, copies, inds);
    // Cleared before the search, so that no layer of an earlier query remains on the stream.
    db_stream_set_layer(stream, nullptr);
    db_layer_coordref_set_alloc_flag(conn, 0);
    db_layer_sec_coordref_set_alloc_flag(conn, 0);
    if (rc == 0) {
        where = "S_construct_layers_cache";
        rc = db_cli_execute_stmt(&def, kBatchRows);
        if (rc == DB_CLI_NO_ROWS)
            rc = 0;
    }
    int32_t found = 0;
    bool first = true;
    // One pair of objects, made at first need, refilled row after row and freed after the loop.
    ZE_COORDREF primary = nullptr, secondary = nullptr;
    while (rc == 0) {
        rc = db_cli_fetch(&def);
        if (rc == DB_CLI_END_OF_ROWS) {
            // The end on the very first fetch means that there is no layer at all; after a full
            // batch it is the normal end.
            rc = first ? -37 : 0;
            break;
        }
        first = false;
        if (rc != 0)
            break;
        const int rows = static_cast<int>(db_cli_get_num_rows(&def));
        _ZE_LayerRecord batch[kBatchRows];
        int kept = 0;
        for (int r = 0; rc == 0 && r < rows && r < kBatchRows; ++r) {
            glGather(b, r);
            glApplyNullRules(&b->row);
            std::memcpy(b->row.rec.tag, "LaY", 4);
            S_set_spidx_values(conn, &b->row.rec);
            if (primary == nullptr)
                rc = glNewRef(&primary);
            if (rc == 0 && secondary == nullptr && !glIsNull(b->row.secondary_ind))
                rc = glNewRef(&secondary);
            if (rc != 0)
                break;
            _ZE_LayerRecord& l = batch[kept++];
            std::memcpy(&l, &b->row.rec, sizeof l);
            glFillRef(primary, b->row.primary, b->row.definition);
            l.coordref = primary;
            l.secondary_coordref = secondary;
            // Once made, the secondary object is given to later rows too; for a row without a
            // secondary reference it is marked as not set.
            if (secondary != nullptr) {
                if (glIsNull(b->row.secondary_ind)) {
                    glMarkNotSet(secondary);
                } else {
                    glRefRow s = b->row.secondary;
                    s.xytol = b->row.primary.xytol, s.ztol = b->row.primary.ztol,
                    s.mtol = b->row.primary.mtol;
                    glFillRef(secondary, s, b->row.definition);
                }
            }
            bool match = false;
            for (int32_t c = 0; !match && c < column_count; ++c)
                match = columns[c] != nullptr && glNamesLayer(conn, stream, columns[c], l);
            if (match)
                rc = db_layer_cache_add(conn, stream, &l, &found,
                                        db_layer_get_TLM(conn, l.layer_id));
        }
        // found runs over all batches, so once a layer has been added the tables are no longer
        // tried.
        if (rc == 0 && found == 0) {
            // No column named a spatial column: the layers of the tables.
            for (int k = 0; rc == 0 && k < kept; ++k) {
                _ZE_LayerRecord& l = batch[k];
                bool on = false;
                for (int32_t t = 0; !on && t < table_count; ++t)
                    on = tables[t] != nullptr && glOnTable(conn, stream, tables[t], l);
                if (on)
                    rc = db_layer_cache_add(conn, stream, &l, &found,
                                            db_layer_get_TLM(conn, l.layer_id));
            }
        }
        // A short batch is the last one: with 11 rows the second batch has 3, and no further fetch
        // is made.
        if (rows < kBatchRows)
            break;
    }
    if (primary != nullptr)
        SgCoordRefFree(primary);
    if (secondary != nullptr)
        SgCoordRefFree(secondary);
    if (rc == 0 && found > 1)
        rc = DB_LAYER_TOO_MANY;
    if (rc == 0 && found == 1 && stream != nullptr && stream->state_select != nullptr &&
        stream->layer != nullptr) {
        // A versioned query: where the layer's table stands among its tables.
        auto* select = static_cast<_DB_StateSelect*>(stream->state_select);
        // The loop has no break, so the last matching table gives the index; null entries keep
        // their number.
        for (int32_t t = 0; t < table_count; ++t)
            if (tables[t] != nullptr && glOnTable(conn, stream, tables[t], *stream->layer))
                select->layer_table_index = t;
    }
    // The codes listed here go back as they are; other failures are logged with the statement's
    // diagnostic and become -51. def must still be open for that.
    if (rc != 0 && rc != -37 && rc != -12 && rc != DB_LAYER_TOO_MANY) {
        db_cli_set_xerr(conn, &def);
        ZES_print_zelerr(conn->error_log, 0, "%s: %d, %U\n%s: %U\n", where, def.native_error,
                         def.sqlstate, where, def.message);
        rc = -51;
    }
    db_cli_free(&def);
    std::free(copies);
    std::free(inds);
    return rc;
}
