// Layer definition rows: LAYERS joined with its spatial references, read
// into layer records one at a time (for the cache) or all in layer-id order
// (the enumeration), and the connected user's privileges on a layer's
// tables.
#include "dbget_layer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>

#include "dbconn.h"
#include "dberror.h"
#include "dbget_layer_rows.h"
#include "dblayer_cache.h"
#include "dbname.h"
#include "dboci.h"
#include "dbs_state_block.h"
#include "dbsqltext.h"
#include "dbstream.h"
#include "dbutil.h"
#include "shapegeom.h"
#include "zelcheck.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelwstr.h"

using oradrv::ext::FLT;
using oradrv::ext::INT;
using oradrv::ext::STR;

const char* const DB_LAYER_SELECT_LIST =
    "SELECT layer_id, ly.description, gsize1, gsize2, gsize3, minx, miny, maxx, maxy, minz, "
    "minm, maxz, maxm, eflags, layer_mask, database_name, table_name, owner, spatial_column, "
    "cdate, layer_config, optimal_array_size, stats_date, minimum_id, base_layer_id, "
    "sr.falsex, sr.falsey, sr.xyunits, sr.falsez,sr.zunits, sr.falsem, sr.munits, sr.srtext, "
    "ly.srid,sr.object_flags,sr.xycluster_tol, sr.zcluster_tol, sr.mcluster_tol,sr2.falsex, "
    "sr2.falsey, sr2.xyunits, sr2.falsez,sr2.zunits, sr2.falsem, sr2.munits, "
    "ly.secondary_srid,sr2.object_flags";

const char* const DB_LAYER_FROM_CLAUSE =
    " FROM %U ly LEFT OUTER JOIN %U sr2 ON ly.secondary_srid = sr2.srid, %U sr WHERE ly.srid = "
    "sr.srid";

// ---- Texts beside the coordinate references ------------------------------------------
// A reference made here carries a 1024-byte coordinate-system text and its
// object flags beside it (the shape library keeps neither). References are
// used by one connection's thread, but made and freed on many.

namespace {

struct CoordRefExtra {
    char text[DB_LAYER_SRTEXT_UNITS];
    int32_t object_flags;
};

std::mutex& extrasMutex() {
    static std::mutex m;
    return m;
}
std::unordered_map<void*, std::unique_ptr<CoordRefExtra>>& extras() {
    static auto* m = new std::unordered_map<void*, std::unique_ptr<CoordRefExtra>>();
    return *m;
}

CoordRefExtra* extraOf(void* ref) {
    if (ref == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> lock(extrasMutex());
    auto it = extras().find(ref);
    return it == extras().end() ? nullptr : it->second.get();
}

// A new reference with its text buffer: 0, -12 or a mapped shape error.
int newCoordRef(ZE_COORDREF* out) {
    *out = nullptr;
    std::unique_ptr<CoordRefExtra> extra(new (std::nothrow) CoordRefExtra());
    if (!extra)
        return DB_ERR_NO_MEMORY;
    ZE_COORDREF ref = nullptr;
    int rc = SgCoordRefCreate(&ref);
    if (rc != SG_SUCCESS) {
        rc = ZES_map_shape_error_to_zel(rc);
        return rc == -999 ? DB_ERR_NO_MEMORY : rc;
    }
    try {
        std::lock_guard<std::mutex> lock(extrasMutex());
        extras()[ref] = std::move(extra);
    } catch (...) {
        SgCoordRefFree(ref);
        return DB_ERR_NO_MEMORY;
    }
    *out = ref;
    return 0;
}

void freeCoordRef(ZE_COORDREF* ref) {
    if (*ref == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(extrasMutex());
        extras().erase(*ref);
    }
    SgCoordRefFree(*ref);
    *ref = nullptr;
}

// The absent mark of a secondary reference (object flags).
constexpr int32_t kCoordRefAbsent = 0x10;

// ---- Column layout of the 47-column read -------------------------------------------

struct ColumnSpec {
    uint16_t type;
    int32_t size;
};

constexpr int32_t kW = static_cast<int32_t>(sizeof(WCHAR));
const ColumnSpec kSpecs[dblayer::kColumns] = {
    {INT, 4},       {STR, 66 * kW},  {FLT, 8},         {FLT, 8},       {FLT, 8},
    {FLT, 8},       {FLT, 8},        {FLT, 8},         {FLT, 8},       {FLT, 8},
    {FLT, 8},       {FLT, 8},        {FLT, 8},         {INT, 4},       {INT, 4},
    {STR, 33 * kW}, {STR, 161 * kW}, {STR, 33 * kW},   {STR, 33 * kW}, {INT, 4},
    {STR, 33 * kW}, {INT, 4},        {INT, 4},         {INT, 4},       {INT, 4},
    {FLT, 8},       {FLT, 8},        {FLT, 8},         {FLT, 8},       {FLT, 8},
    {FLT, 8},       {FLT, 8},        {STR, 1025 * kW}, {INT, 4},       {INT, 4},
    {FLT, 8},       {FLT, 8},        {FLT, 8},         {FLT, 8},       {FLT, 8},
    {FLT, 8},       {FLT, 8},        {FLT, 8},         {FLT, 8},       {FLT, 8},
    {INT, 4},       {INT, 4}};

// Column numbers (1-based) of the read.
enum {
    cLayerId = 1,
    cDescription,
    cGsize1,
    cGsize2,
    cGsize3,
    cMinx,
    cMiny,
    cMaxx,
    cMaxy,
    cMinz,
    cMinm,
    cMaxz,
    cMaxm,
    cEflags,
    cLayerMask,
    cDatabase,
    cTable,
    cOwner,
    cColumn,
    cCdate,
    cConfig,
    cArraySize,
    cStatsDate,
    cMinimumId,
    cBaseLayerId,
    cFalsex,
    cFalsey,
    cXyunits,
    cFalsez,
    cZunits,
    cFalsem,
    cMunits,
    cSrtext,
    cSrid,
    cObjectFlags,
    cXyTol,
    cZTol,
    cMTol,
    c2Falsex,
    c2Falsey,
    c2Xyunits,
    c2Falsez,
    c2Zunits,
    c2Falsem,
    c2Munits,
    cSecondarySrid,
    c2ObjectFlags
};

} // namespace

namespace dblayer {

bool LayerRows::allocate(int32_t n) {
    try {
        for (int c = 0; c < kColumns; ++c) {
            data[c].assign(static_cast<size_t>(n) * static_cast<size_t>(kSpecs[c].size), 0);
            ind[c].assign(static_cast<size_t>(n), 0);
        }
    } catch (...) {
        return false;
    }
    rows = n;
    return true;
}

int LayerRows::define(DB_SDA_DEF* sda) {
    for (int c = 0; c < kColumns; ++c) {
        int rc =
            db_sda_define_array_by_pos(sda, c + 1, data[c].data(), kSpecs[c].size, kSpecs[c].type,
                                       ind[c].data(), nullptr, kSpecs[c].size, nullptr);
        if (rc != 0)
            return rc;
    }
    return 0;
}

bool LayerRows::null(int column, int32_t row) const {
    return ind[column - 1][static_cast<size_t>(row)] == -1;
}

int32_t LayerRows::i32(int column, int32_t row) const {
    if (null(column, row))
        return 0;
    int32_t v;
    std::memcpy(&v, data[column - 1].data() + static_cast<size_t>(row) * 4, 4);
    return v;
}

double LayerRows::f64(int column, int32_t row) const {
    if (null(column, row))
        return 0.0;
    double v;
    std::memcpy(&v, data[column - 1].data() + static_cast<size_t>(row) * 8, 8);
    return v;
}

const WCHAR* LayerRows::str(int column, int32_t row) const {
    static const WCHAR kEmpty[1] = {0};
    if (null(column, row))
        return kEmpty;
    return reinterpret_cast<const WCHAR*>(data[column - 1].data() +
                                          static_cast<size_t>(row) *
                                              static_cast<size_t>(kSpecs[column - 1].size));
}

void copyText(WCHAR* out, int room, const WCHAR* in) {
    db_copy_text(out, static_cast<size_t>(room), in);
}

namespace {

using RefValues = DB_CoordRefValues;

void fillRef(_DB_ConnectionRecord* conn, ZE_COORDREF ref, const RefValues& v, const WCHAR* text) {
    // Values the library refuses (units below 1 never pass the table's
    // checks) leave the reference's previous grid.
    SgCoordRefSetXY(ref, v.falsex, v.falsey, v.xyunits);
    SgCoordRefSetZ(ref, v.falsez, v.zunits);
    SgCoordRefSetM(ref, v.falsem, v.munits);
    SgCoordRefSetSrId(ref, v.srid);
    SgCoordRefSetXYClusterTol(ref, v.xytol);
    SgCoordRefSetZClusterTol(ref, v.ztol);
    SgCoordRefSetMClusterTol(ref, v.mtol);
    CoordRefExtra* extra = extraOf(ref);
    if (extra != nullptr) {
        extra->object_flags = v.object_flags;
        if (text != nullptr) {
            char* narrow = TOASTR(conn, text, 7);
            std::snprintf(extra->text, sizeof extra->text, "%s", narrow ? narrow : "");
        }
    }
    if (text != nullptr && extra != nullptr) {
        // The library keeps systems it can read; the text stays beside it.
        SgCoordRefSetByDescription(ref, "");
        SgCoordRefSetByDescription(ref, extra->text);
    }
}

double tolerance(const LayerRows& rows, int column, int32_t row) {
    double v = rows.f64(column, row);
    return rows.null(column, row) || v < 0 ? 0.0 : v;
}

} // namespace

int rowToRecord(_DB_ConnectionRecord* conn, const LayerRows& rows, int32_t r,
                _ZE_LayerRecord* out) {
    int rc = 0;
    if (out->coordref == nullptr && (rc = newCoordRef(&out->coordref)) != 0)
        return rc;
    out->layer_id = rows.i32(cLayerId, r);
    copyText(out->description, ZE_LAYER_DESCRIPTION_LEN, rows.str(cDescription, r));
    out->grid[0] = rows.f64(cGsize1, r);
    out->grid[1] = rows.f64(cGsize2, r);
    out->grid[2] = rows.f64(cGsize3, r);
    out->envelope.minx = rows.f64(cMinx, r);
    out->envelope.miny = rows.f64(cMiny, r);
    out->envelope.maxx = rows.f64(cMaxx, r);
    out->envelope.maxy = rows.f64(cMaxy, r);
    if (rows.null(cMinz, r) || rows.null(cMaxz, r)) {
        out->zmextent.zmin = DB_LAYER_EMPTY_RANGE_MIN;
        out->zmextent.zmax = DB_LAYER_EMPTY_RANGE_MAX;
    } else {
        out->zmextent.zmin = rows.f64(cMinz, r);
        out->zmextent.zmax = rows.f64(cMaxz, r);
    }
    if (rows.null(cMinm, r) || rows.null(cMaxm, r)) {
        out->zmextent.mmin = DB_LAYER_EMPTY_RANGE_MIN;
        out->zmextent.mmax = DB_LAYER_EMPTY_RANGE_MAX;
    } else {
        out->zmextent.mmin = rows.f64(cMinm, r);
        out->zmextent.mmax = rows.f64(cMaxm, r);
    }
    out->eflags = static_cast<ULONG>(rows.i32(cEflags, r));
    out->layer_flags = static_cast<ULONG>(rows.i32(cLayerMask, r));
    copyText(out->database, ZE_LAYER_NAME_LEN, rows.str(cDatabase, r));
    copyText(out->table, ZE_LAYER_TABLE_LEN, rows.str(cTable, r));
    copyText(out->owner, ZE_LAYER_NAME_LEN, rows.str(cOwner, r));
    copyText(out->spatial_column, ZE_LAYER_NAME_LEN, rows.str(cColumn, r));
    out->creation_date = rows.i32(cCdate, r);
    copyText(out->config_keyword, ZE_LAYER_NAME_LEN, rows.str(cConfig, r));
    out->optimal_array_size = rows.i32(cArraySize, r);
    out->last_calculated_date = rows.i32(cStatsDate, r);
    int32_t minimum = rows.i32(cMinimumId, r);
    out->minimum_id = minimum == 0 ? 1u : static_cast<ULONG>(minimum);
    out->base_layer_id = rows.i32(cBaseLayerId, r);

    RefValues p{rows.f64(cFalsex, r),       rows.f64(cFalsey, r),      rows.f64(cXyunits, r),
                rows.f64(cFalsez, r),       rows.f64(cZunits, r),      rows.f64(cFalsem, r),
                rows.f64(cMunits, r),       rows.i32(cSrid, r),        rows.i32(cObjectFlags, r),
                tolerance(rows, cXyTol, r), tolerance(rows, cZTol, r), tolerance(rows, cMTol, r)};
    fillRef(conn, out->coordref, p, rows.str(cSrtext, r));
    // The layer's precision is its reference's: 64-bit values only with
    // the high-precision flag.
    SgCoordRefSetPrecision(out->coordref, (out->eflags & 0x80) != 0 ? 64 : 32);

    if (rows.null(cSecondarySrid, r)) {
        if (CoordRefExtra* e = extraOf(out->secondary_coordref))
            e->object_flags = kCoordRefAbsent;
        return 0;
    }
    if (out->secondary_coordref == nullptr && (rc = newCoordRef(&out->secondary_coordref)) != 0)
        return rc;
    // The secondary takes the primary's text and cluster tolerances.
    RefValues s{rows.f64(c2Falsex, r),
                rows.f64(c2Falsey, r),
                rows.f64(c2Xyunits, r),
                rows.f64(c2Falsez, r),
                rows.f64(c2Zunits, r),
                rows.f64(c2Falsem, r),
                rows.f64(c2Munits, r),
                rows.i32(cSecondarySrid, r),
                rows.i32(c2ObjectFlags, r),
                p.xytol,
                p.ztol,
                p.mtol};
    fillRef(conn, out->secondary_coordref, s, rows.str(cSrtext, r));
    // The secondary is the basic reference the layer was raised from.
    SgCoordRefSetPrecision(out->secondary_coordref, 32);
    return 0;
}

void copyRecord(_ZE_LayerRecord* to, const _ZE_LayerRecord* from, bool copy_base) {
    ZE_COORDREF primary = to->coordref, secondary = to->secondary_coordref;
    LONG base = to->base_layer_id;
    char tag[4];
    std::memcpy(tag, to->tag, 4);
    *to = *from;
    std::memcpy(to->tag, tag, 4);
    if (!copy_base)
        to->base_layer_id = base;
    to->coordref = primary;
    to->secondary_coordref = secondary;
    if (primary != nullptr && from->coordref != nullptr) {
        SgsCoordRefMemcpy(primary, from->coordref);
        CoordRefExtra* a = extraOf(primary);
        CoordRefExtra* b = extraOf(from->coordref);
        if (a != nullptr && b != nullptr)
            *a = *b;
    }
    if (secondary != nullptr) {
        CoordRefExtra* a = extraOf(secondary);
        CoordRefExtra* b = extraOf(from->secondary_coordref);
        if (from->secondary_coordref != nullptr &&
            (b == nullptr || !(b->object_flags & kCoordRefAbsent))) {
            SgsCoordRefMemcpy(secondary, from->secondary_coordref);
            if (a != nullptr && b != nullptr)
                *a = *b;
        } else if (a != nullptr) {
            a->object_flags = kCoordRefAbsent;
        }
    }
}

std::u16string readStatement(_DB_ConnectionRecord* conn, const std::u16string& conditions) {
    WCHAR layers[DB_NAME_OUT_UNITS], srefs[DB_NAME_OUT_UNITS];
    db_make_layer_table_name(conn, layers);
    db_make_srid_table_name(conn, srefs);
    std::u16string from(1024, u'\0');
    ZES_wsprintf(&from[0], from.size(), DB_LAYER_FROM_CLAUSE, layers, srefs, srefs);
    from.resize(ZES_wstrlen(from.c_str()));
    std::u16string sql;
    for (const char* p = DB_LAYER_SELECT_LIST; *p != 0; ++p)
        sql.push_back(static_cast<char16_t>(*p));
    return sql + from + conditions;
}

void recordError(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, DB_SDA_DEF* sda) {
    DB_OCI_ERROR e = db_sda_oci_error(sda);
    if (stream != nullptr)
        db_stream_err(stream, e);
    else
        dberr(conn, e);
}

} // namespace dblayer

using namespace dblayer;

int db_layer_record_alloc_coordrefs(_ZE_LayerRecord* layer) {
    int rc = 0;
    if (layer->coordref == nullptr && (rc = newCoordRef(&layer->coordref)) != 0)
        return rc;
    if (layer->secondary_coordref == nullptr && (rc = newCoordRef(&layer->secondary_coordref)) != 0)
        return rc;
    if (CoordRefExtra* e = extraOf(layer->secondary_coordref))
        e->object_flags = kCoordRefAbsent;
    return 0;
}

void db_layer_record_free_coordrefs(_ZE_LayerRecord* layer) {
    freeCoordRef(&layer->coordref);
    freeCoordRef(&layer->secondary_coordref);
}

// ---- Coordinate references of spatial-reference records ---------------------------------------

int db_coordref_create(ZE_COORDREF* ref) {
    return ref ? newCoordRef(ref) : DB_ERR_NO_MEMORY;
}

void db_coordref_free(ZE_COORDREF* ref) {
    if (ref)
        freeCoordRef(ref);
}

void db_coordref_fill(_DB_ConnectionRecord* conn, ZE_COORDREF ref, const DB_CoordRefValues& v,
                      const WCHAR* text) {
    fillRef(conn, ref, v, text);
}

char* db_coordref_text(void* coordref) {
    CoordRefExtra* e = extraOf(coordref);
    return e != nullptr ? e->text : nullptr;
}

int32_t* db_coordref_object_flags(void* coordref) {
    CoordRefExtra* e = extraOf(coordref);
    return e != nullptr ? &e->object_flags : nullptr;
}

// ---- Single-row read ---------------------------------------------------------------------

int db_layer_get_info(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, const WCHAR* sql,
                      _ZE_LayerRecord** out, DB_LayerReadParams* params, int insert, int to_cache) {
    if (conn == nullptr || sql == nullptr || out == nullptr || params == nullptr)
        return ZE_INVALID_POINTER;
    LayerRows rows;
    if (!rows.allocate(1))
        return DB_ERR_NO_MEMORY;
    dbsstate::Stmt sda_scope(conn);
    DB_SDA_DEF& sda = sda_scope.sda;
    sda.nbnd_cols = 4;
    sda.ndfn_cols = kColumns;
    int rc = stream != nullptr ? db_stream_prepare_stmt(stream, &sda, sql)
                               : db_sda_prepare_stmt(&sda, sql);
    if (rc != 0)
        return rc;
    rc = rows.define(&sda);
    if (rc == 0 && params->bind_table)
        rc = db_sda_bind_by_name(&sda, ":table_name", params->table, 320, STR, nullptr, nullptr);
    if (rc == 0 && params->bind_column)
        rc = db_sda_bind_by_name(&sda, ":column_name", params->column, 64, STR, nullptr, nullptr);
    if (rc == 0 && params->bind_owner)
        rc = db_sda_bind_by_name(&sda, ":owner_name", params->owner, 64, STR, nullptr, nullptr);
    if (rc == 0 && params->bind_layer_id)
        rc = db_sda_bind_by_name(&sda, ":layer_id", &params->layer_id, 4, INT, nullptr, nullptr);
    if (rc != 0) {
        recordError(conn, stream, &sda);
        return DB_ERR_DBMS;
    }
    // The stamp an entry keeps is taken before its row is read: a change
    // made meanwhile leaves the entry stale rather than hidden.
    const int32_t stamp = db_layer_get_TLM(conn, params->layer_id);
    rc = db_sda_execute_and_fetch(&sda, 1);
    if (rc == 1403)
        return DB_LAYER_NOEXIST;
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0, "db_layer_get_info OCI Execute/Fetch error (%d).\n",
                         rc);
        recordError(conn, stream, &sda);
        return DB_ERR_DBMS;
    }
    copyText(params->srtext, DB_LAYER_SRTEXT_UNITS, rows.str(cSrtext, 0));
    if (!to_cache) {
        _ZE_LayerRecord* target = *out;
        if (target == nullptr)
            return ZE_INVALID_POINTER;
        return rowToRecord(conn, rows, 0, target);
    }
    _ZE_LayerRecord scratch;
    std::memset(&scratch, 0, sizeof scratch);
    rc = rowToRecord(conn, rows, 0, &scratch);
    if (rc == 0)
        rc = db_layer_cache_copy(conn, stream, &scratch, out, insert, stamp);
    db_layer_record_free_coordrefs(&scratch);
    return rc;
}

// ---- Bulk enumeration ------------------------------------------------------------------------

struct DB_LayerBulk {
    int32_t complete;
    int32_t next;
    int32_t loaded;
    _ZE_LayerRecord* records; // loaded, each owning its references
};

void db_layer_bulk_free(_DB_ConnectionRecord* conn) {
    DB_LayerBulk* b = conn != nullptr ? conn->layer_bulk : nullptr;
    if (b == nullptr)
        return;
    for (int32_t i = 0; i < b->loaded; ++i)
        db_layer_record_free_coordrefs(&b->records[i]);
    std::free(b->records);
    std::free(b);
    conn->layer_bulk = nullptr;
}

namespace {

enum { kBulkRows = 100 };

int loadAll(_DB_ConnectionRecord* conn, const WCHAR* sql) {
    DB_LayerBulk* b = conn->layer_bulk;
    LayerRows rows;
    if (!rows.allocate(kBulkRows))
        return DB_ERR_NO_MEMORY;
    dbsstate::Stmt sda_scope(conn);
    DB_SDA_DEF& sda = sda_scope.sda;
    sda.ndfn_cols = kColumns;
    int rc = db_sda_prepare_stmt(&sda, sql);
    if (rc != 0)
        return rc;
    if ((rc = rows.define(&sda)) != 0) {
        dberr(conn, db_sda_oci_error(&sda));
        return DB_ERR_DBMS;
    }
    int32_t before = 0;
    bool first = true;
    while (!b->complete) {
        rc = first ? db_sda_execute_and_fetch(&sda, kBulkRows) : db_sda_fetch(&sda, kBulkRows);
        first = false;
        if (rc != 0 && rc != 1403) {
            ZES_print_zelerr(conn->error_log, 0, "db_layer_next OCI Execute/Fetch error (%d).\n",
                             rc);
            dberr(conn, db_sda_oci_error(&sda));
            return DB_ERR_DBMS;
        }
        int32_t total = db_sda_get_rpc(&sda);
        int32_t fresh = total - before;
        before = total;
        if (fresh > 0) {
            auto* grown = static_cast<_ZE_LayerRecord*>(std::realloc(
                b->records, sizeof(_ZE_LayerRecord) * static_cast<size_t>(b->loaded + fresh)));
            if (grown == nullptr)
                return DB_ERR_NO_MEMORY;
            b->records = grown;
            std::memset(&b->records[b->loaded], 0, sizeof(_ZE_LayerRecord) * fresh);
            for (int32_t i = 0; i < fresh; ++i) {
                _ZE_LayerRecord* rec = &b->records[b->loaded];
                ++b->loaded; // counted before the copy so that a failure frees it
                int crc = rowToRecord(conn, rows, i, rec);
                if (crc != 0)
                    return crc;
            }
        }
        if (rc == 1403 || fresh < kBulkRows)
            b->complete = 1;
    }
    return 0;
}

} // namespace

int db_layer_next(_DB_ConnectionRecord* conn, const WCHAR* sql, _ZE_LayerRecord* out) {
    if (conn == nullptr || out == nullptr)
        return ZE_INVALID_POINTER;
    if (sql != nullptr) {
        db_layer_bulk_free(conn);
        conn->layer_bulk = static_cast<DB_LayerBulk*>(std::calloc(1, sizeof(DB_LayerBulk)));
        if (conn->layer_bulk == nullptr)
            return DB_ERR_NO_MEMORY;
        int rc = loadAll(conn, sql);
        if (rc != 0) {
            db_layer_bulk_free(conn);
            return rc;
        }
    }
    DB_LayerBulk* b = conn->layer_bulk;
    if (b == nullptr)
        return -14;
    if (b->next >= b->loaded) {
        db_layer_bulk_free(conn);
        return -4;
    }
    int rc = db_layer_record_alloc_coordrefs(out);
    if (rc != 0)
        return rc;
    copyRecord(out, &b->records[b->next], true);
    ++b->next;
    _ZE_LayerRecord* p = out;
    rc = db_access_info_get(conn, nullptr, &p);
    if (rc == DB_LAYER_NO_ACCESS) {
        // A layer the user may not read is listed without privileges.
        out->privileges = 0;
        db_clear_zel_error(conn);
        rc = 0;
    }
    return rc;
}

// ---- Privileges -------------------------------------------------------------------------------

struct DB_AccessQuery {
    DB_SDA_DEF sda;
    int32_t prepared;
    WCHAR owner[DB_NAME_UNITS + 1];
    WCHAR table[DB_LAYER_TABLE_UNITS + 1];
    WCHAR privileges[4][32];
    int16_t ind[4];
};

namespace {

LONG privilegeBit(const WCHAR* name) {
    static const struct {
        const char16_t* name;
        LONG bit;
    } kBits[] = {{u"SELECT", DB_PRIV_SELECT},
                 {u"UPDATE", DB_PRIV_UPDATE},
                 {u"INSERT", DB_PRIV_INSERT},
                 {u"DELETE", DB_PRIV_DELETE}};
    for (const auto& b : kBits)
        if (ZES_wstrcmp(name, b.name) == 0)
            return b.bit;
    return 0;
}

} // namespace

void db_get_access_info_clear(_DB_ConnectionRecord* conn) {
    if (conn == nullptr || conn->access_query == nullptr)
        return;
    if (conn->access_query->prepared)
        db_sda_free(&conn->access_query->sda);
    std::free(conn->access_query);
    conn->access_query = nullptr;
    db_access_query_set_init_flag(conn, 0);
}

int db_get_global_privileges(_DB_ConnectionRecord* conn, LONG* bits) {
    if (conn->global_privileges_read) {
        *bits = conn->global_privileges;
        return 0;
    }
    *bits = 0;
    dbsstate::Stmt sda_scope(conn);
    DB_SDA_DEF& sda = sda_scope.sda;
    sda.ndfn_cols = 1;
    WCHAR names[4][32];
    int16_t ind[4] = {0};
    std::memset(names, 0, sizeof names);
    int rc = db_sda_prepare_stmt(
        &sda, u"select privilege from user_sys_privs where privilege in ('SELECT ANY "
              u"TABLE','DELETE ANY TABLE','INSERT ANY TABLE','UPDATE ANY TABLE') UNION select "
              u"privilege from role_sys_privs where privilege in ('SELECT ANY TABLE','DELETE ANY "
              u"TABLE','INSERT ANY TABLE','UPDATE ANY TABLE')");
    if (rc != 0)
        return rc;
    rc = db_sda_define_array_by_pos(&sda, 1, names, sizeof names[0], STR, ind, nullptr,
                                    sizeof names[0], nullptr);
    if (rc == 0) {
        rc = db_sda_execute_and_fetch(&sda, 4);
        if (rc == 1403 || rc == 24347)
            rc = 0;
    }
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0, "Error %d in db_get_global_privileges\n", rc);
        dberr(conn, db_sda_oci_error(&sda));
        return DB_ERR_DBMS;
    }
    int32_t n = db_sda_get_rpc(&sda);
    LONG found = 0;
    for (int32_t i = 0; i < n && i < 4; ++i) {
        // "SELECT ANY TABLE": the first word names the privilege.
        WCHAR word[32];
        copyText(word, 32, names[i]);
        for (int k = 0; word[k] != 0; ++k)
            if (word[k] == u' ') {
                word[k] = 0;
                break;
            }
        found |= privilegeBit(word);
    }
    conn->global_privileges = found;
    conn->global_privileges_read = 1;
    *bits = found;
    return 0;
}

int db_table_selectable(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table,
                        bool* selectable) {
    *selectable = false;
    std::u16string sql = u"SELECT COUNT(*) FROM ";
    if (owner != nullptr && owner[0] != 0) {
        sql += owner;
        sql += u'.';
    }
    sql += table;
    sql += u" WHERE 1 = 0";
    dbsstate::Stmt st(conn);
    st.sda.ndfn_cols = 1;
    int32_t count = 0;
    int16_t ind = 0;
    int rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
    if (rc == 0)
        rc = db_sda_define_by_pos(&st.sda, 1, &count, sizeof count, INT, &ind, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_execute_and_fetch(&st.sda, 1);
    if (rc == 0 || rc == 1403) {
        *selectable = true;
        return 0;
    }
    const DB_OCI_ERROR e = db_sda_oci_error(&st.sda);
    // No such table, or none this user may see.
    if (e.code == 942 || e.code == 1031)
        return 0;
    dberr(conn, e);
    return DB_ERR_DBMS;
}

int db_get_access_info_table(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                             const WCHAR* table, LONG* bits) {
    (void)stream;
    *bits = 0;
    WCHAR database[DB_OWNER_UNITS], owner[DB_OWNER_UNITS + 2], name[DB_TABLE_UNITS + 2];
    int rc = db_parse_table_name(conn, table, conn->session_user, database, owner, name);
    if (rc != 0)
        return rc;
    if (ZES_wstrcmp(owner, conn->session_user) == 0) {
        *bits = DB_PRIV_ALL;
        return 0;
    }
    LONG global = 0;
    if ((rc = db_get_global_privileges(conn, &global)) != 0)
        return rc;
    if ((global & DB_PRIV_ALL) == DB_PRIV_ALL) {
        *bits = global;
        return 0;
    }
    db_strip_delimiters(owner);
    if (conn->access_query == nullptr) {
        conn->access_query = static_cast<DB_AccessQuery*>(std::calloc(1, sizeof(DB_AccessQuery)));
        if (conn->access_query == nullptr)
            return DB_ERR_NO_MEMORY;
    }
    DB_AccessQuery* q = conn->access_query;
    if (!q->prepared) {
        db_sda_init(conn, &q->sda);
        q->sda.nbnd_cols = 2;
        q->sda.ndfn_cols = 1;
        rc = db_sda_prepare_stmt(
            &q->sda, u"SELECT oracompat.table_dml_privs_recd(:owner, :table_name) FROM DUAL");
        if (rc == 0)
            rc = db_sda_bind_by_name(&q->sda, ":owner", q->owner, 64, STR, nullptr, nullptr);
        if (rc == 0)
            rc = db_sda_bind_by_name(&q->sda, ":table_name", q->table, 320, STR, nullptr, nullptr);
        if (rc == 0)
            rc = db_sda_define_array_by_pos(&q->sda, 1, q->privileges, sizeof q->privileges[0], STR,
                                            q->ind, nullptr, sizeof q->privileges[0], nullptr);
        if (rc != 0) {
            dberr(conn, db_sda_oci_error(&q->sda));
            db_sda_free(&q->sda);
            return rc > 0 ? DB_ERR_DBMS : rc;
        }
        q->prepared = 1;
        db_access_query_set_init_flag(conn, 1);
    }
    copyText(q->owner, DB_NAME_UNITS + 1, owner);
    copyText(q->table, DB_LAYER_TABLE_UNITS + 1, name);
    rc = db_sda_execute_and_fetch(&q->sda, 4);
    if (rc != 0 && rc != 1403) {
        ZES_print_zelerr(conn->error_log, 0, "Error in db_get_access_info_table (%s)\n",
                         TOASTR(conn, table, 6));
        dberr(conn, db_sda_oci_error(&q->sda));
        db_sda_free(&q->sda);
        q->prepared = 0;
        return DB_ERR_DBMS;
    }
    int32_t n = db_sda_get_rpc(&q->sda);
    LONG found = 0;
    for (int32_t i = 0; i < n && i < 4; ++i)
        found |= privilegeBit(q->privileges[i]);
    found |= global;
    // On other databases the statement is not kept.
    if (DB_dbms_get_id() != 1) {
        db_sda_free(&q->sda);
        q->prepared = 0;
    }
    if (found == 0) {
        // A name longer than the catalogue keeps finds no rights there: the
        // table itself says whether this user may read it.
        bool selectable = false;
        if ((rc = db_table_selectable(conn, owner, name, &selectable)) != 0)
            return rc;
        if (!selectable)
            return DB_LAYER_NO_ACCESS;
        found = DB_PRIV_SELECT;
    }
    *bits = found;
    return 0;
}

// ---- View layers, time of last modification ------------------------------------------------

int DB_view_layer_get_ids(_DB_ConnectionRecord* conn, LONG base_layer_id, LONG* count, LONG** ids) {
    WCHAR layers[DB_NAME_OUT_UNITS], sql[DB_NAME_OUT_UNITS + 80];
    db_make_layer_table_name(conn, layers);
    ZES_wsprintf(sql, "SELECT layer_id from %U WHERE base_layer_id = %d", layers,
                 static_cast<int>(base_layer_id));
    dbsstate::Stmt sda_scope(conn);
    DB_SDA_DEF& sda = sda_scope.sda;
    sda.ndfn_cols = 1;
    int rc = db_sda_prepare_stmt(&sda, sql);
    if (rc != 0)
        return rc;
    int32_t id = 0;
    int16_t ind = 0;
    if (db_sda_define_by_pos(&sda, 1, &id, 4, INT, &ind, nullptr, nullptr) != 0) {
        dberr(conn, db_sda_oci_error(&sda));
        return DB_ERR_DBMS;
    }
    LONG* list = nullptr;
    LONG n = 0, room = 0;
    for (rc = db_sda_execute_and_fetch(&sda, 1); rc == 0; rc = db_sda_fetch(&sda, 1)) {
        if (n == room) {
            auto* grown = static_cast<LONG*>(std::realloc(list, sizeof(LONG) * (room + 10)));
            if (grown == nullptr) {
                std::free(list);
                return DB_ERR_NO_MEMORY;
            }
            list = grown;
            room += 10;
        }
        list[n++] = id;
    }
    if (rc != 1403) {
        std::free(list);
        ZES_print_zelerr(conn->error_log, 0,
                         "DB_get_view_layer_ids OCI Execute/Fetch error (%d).\n", rc);
        dberr(conn, db_sda_oci_error(&sda));
        return DB_ERR_DBMS;
    }
    if (n > 0) {
        *count = n;
        *ids = list;
    }
    return 0;
}

int32_t db_layer_get_TLM(_DB_ConnectionRecord* conn, LONG layer_id) {
    if (conn != nullptr && conn->server_link.layer_get_time_of_last_DDL != nullptr) {
        auto cb = reinterpret_cast<int32_t (*)(void*, LONG)>(
            conn->server_link.layer_get_time_of_last_DDL);
        return cb(conn->server_link.server_ctx, layer_id);
    }
    return static_cast<int32_t>(std::time(nullptr));
}

// ---- Extent merge ---------------------------------------------------------------------------

int DB_layer_update_extent(_DB_StreamRecord* stream, _ZE_LayerRecord* out) {
    if (stream == nullptr || out == nullptr || stream->conn == nullptr)
        return -1;
    _ZE_LayerRecord* held = db_stream_get_layer(stream);
    if (held == nullptr)
        return -1;
    _ZE_LayerRecord* layer = nullptr;
    if (DB_layer_get_info(stream->conn, stream, held->layer_id, &layer) != 0 || layer == nullptr)
        return -1;
    *out = *layer;
    const double sminx = stream->extent_minx, sminy = stream->extent_miny;
    const double smaxx = stream->extent_maxx, smaxy = stream->extent_maxy;
    ZE_ENVELOPE& l = out->envelope;
    bool changed = false;
    const bool s_empty = sminx > smaxx || sminy > smaxy;
    if (l.minx > l.maxx || l.miny > l.maxy) {
        if (!s_empty) {
            l = ZE_ENVELOPE{sminx, sminy, smaxx, smaxy};
            changed = true;
        }
    } else if (!s_empty &&
               !(sminx > l.minx && sminy > l.miny && l.maxx > smaxx && l.maxy > smaxy)) {
        l.minx = sminx < l.minx ? sminx : l.minx;
        l.miny = sminy < l.miny ? sminy : l.miny;
        l.maxx = smaxx > l.maxx ? smaxx : l.maxx;
        l.maxy = smaxy > l.maxy ? smaxy : l.maxy;
        changed = true;
    }
    ZE_ZMEXTENT& zm = out->zmextent;
    auto wholeBlock = [&] {
        zm.zmin = stream->extent_minz;
        zm.zmax = stream->extent_maxz;
        zm.mmin = stream->extent_minm;
        zm.mmax = stream->extent_maxm;
        changed = true;
    };
    // An empty range takes the stream's whole block, else it widens to the stream's.
    auto widen = [&](double lo, double hi, LFLOAT& min, LFLOAT& max) {
        if (min > max) {
            wholeBlock();
        } else if (lo < min || hi > max) {
            min = lo < min ? lo : min;
            max = hi > max ? hi : max;
            changed = true;
        }
    };
    if ((out->eflags & DB_LAYER_HAS_Z) && stream->extent_minz <= stream->extent_maxz)
        widen(stream->extent_minz, stream->extent_maxz, zm.zmin, zm.zmax);
    if ((out->eflags & DB_LAYER_HAS_M) && stream->extent_minm <= stream->extent_maxm)
        widen(stream->extent_minm, stream->extent_maxm, zm.mmin, zm.mmax);
    return changed ? 0 : -1;
}
