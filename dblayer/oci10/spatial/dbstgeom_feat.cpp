// ST_GEOMETRY features written by edit streams (dbstgeom_feat.h): the row
// buffers and the object bind, the row fill from the current feature, the
// points buffered per row and written through the returned locators, the
// single-row and update writes.

#include "dbstgeom_feat.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#include "dbconn.h"
#include "dberror.h"
#include "dboci.h"
#include "dbstgeom_sref.h"
#include "dbstream.h"
#include "sgshapeops.h"
#include "shapegeom.h"
#include "zelcheck.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelshape.h"
#include "zelwstr.h"

namespace {

constexpr ULONG kHasZ = 0x10000, kHasM = 0x80000;
constexpr double kEmptyMin = 9.999e35, kEmptyMax = -9.999e35;

DB_FeatureAutoLock& autoLockSlot() {
    static DB_FeatureAutoLock slot = nullptr;
    return slot;
}

// Every close ends the section's query statement; a release frees the
// section.
void closeSection(_DB_StreamRecord* s, int, int release) {
    DB_STGEOM_BUFFERS* x = s->stgeom;
    if (!x)
        return;
    // The shape column of the query that ends is no column of the next one:
    // its position would make the next set-up take the plan that joins a
    // feature table (which this kind has not).
    if (x->query_position >= 0)
        s->shape_position = -1;
    db_stgeom_query_free(s);
    if (!release)
        return;
    for (void* o : x->objects)
        if (o)
            db_oci_free_object(s->conn, o);
    db_oci_LOB_free_descriptors(x->locators, x->rows);
    for (OCILobLocator*& l : x->more_locators)
        db_oci_LOB_free_descriptor(&l);
    delete x;
    s->stgeom = nullptr;
}

ULONG eflags(const _DB_StreamRecord* s) {
    return s->layer ? s->layer->eflags : 0;
}

// Coordinates of a system value on an axis (1 x, 2 y, 3 Z, 4 measure) of
// the layer's coordinate reference; another axis leaves out as it is.
void toPlane(const _DB_StreamRecord* s, ZE_INT64 value, double* out, int axis) {
    double fx = 0, fy = 0, u = 1, fz = 0, zu = 1, fm = 0, mu = 1;
    SG_COORDREF ref = s->layer ? s->layer->coordref : nullptr;
    SgCoordRefGetXY(ref, &fx, &fy, &u);
    SgCoordRefGetZ(ref, &fz, &zu);
    SgCoordRefGetM(ref, &fm, &mu);
    switch (axis) {
    case 1:
        SgsValueToPlane(fx, u, 0, 0, value, out);
        break;
    case 2:
        SgsValueToPlane(fy, u, 0, 0, value, out);
        break;
    case 3:
        SgsValueToPlane(fz, zu, 0, 0, value, out);
        break;
    case 4:
        SgsValueToPlane(fm, mu, 0, 0, value, out);
        break;
    default:
        break;
    }
}

ST_GEOMETRY_TYPE* stgeomFeatValueOf(DB_STGEOM_BUFFERS* x, int32_t row) {
    return static_cast<ST_GEOMETRY_TYPE*>(x->objects[size_t(row)]);
}
ST_GEOMETRY_ind* indsOf(DB_STGEOM_BUFFERS* x, int32_t row) {
    return static_cast<ST_GEOMETRY_ind*>(x->null_structs[size_t(row)]);
}

// A number attribute written with its indicator 0.
void setInt(_DB_StreamRecord* s, OCINumber& n, OCIInd& ind, int value) {
    db_oci_NUMBER_from_int(s->conn, value, 1, &n);
    ind = OCI_IND_NOTNULL;
}
void setDouble(_DB_StreamRecord* s, OCINumber& n, OCIInd& ind, double value) {
    db_oci_NUMBER_from_double(s->conn, value, &n);
    ind = OCI_IND_NOTNULL;
}

// The length or the area of the current feature by the shape library, in
// coordinates: the feature uncompressed, its library form on the layer's
// reference, the feature compressed again.
int libraryMeasure(_DB_StreamRecord* s, _ZE_ShapeRecord* f, bool area, double* out) {
    int rc = ZES_feature_uncompress(1, f, s->layer);
    if (rc != 0)
        return rc;
    SG_SHAPE g = nullptr;
    rc = SgShapeCreate(s->layer->coordref, &g);
    if (rc != 0)
        return ZES_map_shape_error_to_zel(rc);
    rc = ZES_shape_to_sg(f, g);
    if (rc == 0)
        rc = area ? SgShapeGetArea(g, 0, out) : SgShapeGetLength(g, 0, out);
    SgShapeFree(g);
    if (rc != 0)
        return ZES_map_shape_error_to_zel(rc);
    return ZES_feature_compress(f, LONG(eflags(s)));
}

// The layer's ST_GEOMETRY srid, looked up once per stream and layer.
int refreshSrid(_DB_StreamRecord* s, DB_STGEOM_BUFFERS* x) {
    if (x->srid != 0 && x->srid_layer == s->layer->layer_id)
        return 0;
    LONG srid = 0;
    const int rc = db_stgeom_get_auth_srid(s->conn, s->layer, &srid);
    if (rc != 0)
        return rc;
    x->srid = srid;
    x->srid_layer = s->layer->layer_id;
    return 0;
}

// The statement's failure: logged with its DBMS code, recorded on the
// stream, the statement released; -51.
int failed(_DB_StreamRecord* s, DB_SDA_DEF* sda, const char* format) {
    const DB_OCI_ERROR err = db_sda_oci_error(sda);
    ZES_print_zelerr(s->conn->error_log, 0, format, static_cast<int>(err.code));
    db_stream_err(s, err);
    db_sda_free(sda);
    return DB_ERR_DBMS;
}

// Releases the batch's automatic lock when the stream locks: 0 or the
// callback's code.
int releaseLock(_DB_StreamRecord* s, DB_STGEOM_BUFFERS* x) {
    const DB_FeatureAutoLock lock = autoLockSlot();
    if (x->no_auto_lock || !lock)
        return 0;
    const DB_LockEnvelope area{x->batch[0], x->batch[1], x->batch[2], x->batch[3]};
    return lock(s->conn->server_link.server_ctx, s->layer->layer_id, area, 0);
}

void emptyBatch(DB_STGEOM_BUFFERS* x) {
    x->batch[0] = x->batch[1] = 2147483647;
    x->batch[2] = x->batch[3] = 0;
}

// ":points_out": a NULL input; each returned row's locator as output.
int32_t pointsIn(void* ctx, DB_OCI_BIND*, uint32_t iter, uint32_t, void** buffer, uint32_t* length,
                 uint8_t* piece, void** indicator) {
    DB_STGEOM_BUFFERS* x = static_cast<_DB_StreamRecord*>(ctx)->stgeom;
    if (!x || iter >= x->in_inds.size())
        return -1;
    x->in_inds[iter] = -1;
    *buffer = &x->dummy_in;
    *length = 0;
    *piece = DB_ONE_PIECE;
    *indicator = &x->in_inds[iter];
    return 0;
}

// Row `index` of iteration `iter` is returned row iter + index: an array
// execute returns one row per iteration, an update of many rows all of
// them in its one iteration (those beyond the section's rows into locators
// made for them).
int32_t pointsOut(void* ctx, DB_OCI_BIND*, uint32_t iter, uint32_t index, void** buffer,
                  uint32_t** length, uint8_t* piece, void** indicator, uint16_t** rcode) {
    auto* s = static_cast<_DB_StreamRecord*>(ctx);
    DB_STGEOM_BUFFERS* x = s->stgeom;
    const uint64_t row = uint64_t(iter) + index;
    if (!x || x->rows < 1 || row >= uint64_t(INT32_MAX))
        return -1;
    const size_t slot = row < uint64_t(x->rows) ? size_t(row) : size_t(x->rows - 1);
    OCILobLocator* target = nullptr;
    if (row < uint64_t(x->rows)) {
        target = x->locators[row];
    } else {
        try {
            while (x->more_locators.size() <= row - uint64_t(x->rows)) {
                OCILobLocator* l = nullptr;
                if (db_oci_LOB_alloc_descriptor(s->conn, &l) != 0)
                    return -1;
                x->more_locators.push_back(l);
            }
        } catch (...) {
            return -1;
        }
        target = x->more_locators[size_t(row - uint64_t(x->rows))];
    }
    x->returned = std::max(x->returned, int32_t(row + 1));
    x->out_lens[slot] = 4;
    x->out_inds[slot] = 0;
    x->out_rcodes[slot] = 0;
    *buffer = target;
    *length = &x->out_lens[slot];
    *indicator = &x->out_inds[slot];
    *rcode = &x->out_rcodes[slot];
    *piece = DB_ONE_PIECE;
    return 0;
}

// The locator of returned row i.
OCILobLocator* returnedLocator(DB_STGEOM_BUFFERS* x, int32_t i) {
    return i < x->rows ? x->locators[i] : x->more_locators[size_t(i - x->rows)];
}

// Writes bytes into a row's points locator in one piece: 0 or the LOB
// call's status.
int writePoints(DB_SDA_DEF* sda, OCILobLocator* locator, const unsigned char* bytes, size_t size) {
    uint32_t amount = static_cast<uint32_t>(size);
    return db_sda_LOB_write(sda, locator, bytes, amount, 1, &amount, ZE_BLOB_TYPE);
}

} // namespace

DB_STGEOM_BUFFERS* db_stgeom_section(_DB_StreamRecord* stream) {
    if (!stream)
        return nullptr;
    if (!stream->stgeom) {
        DB_STGEOM_BUFFERS* x = new (std::nothrow) DB_STGEOM_BUFFERS();
        if (!x)
            return nullptr;
        if (db_stream_add_close_hook(stream, &closeSection) != 0) {
            delete x;
            return nullptr;
        }
        stream->stgeom = x;
    }
    return stream->stgeom;
}

int db_stgeom_give_objects(_DB_StreamRecord* stream, DB_STGEOM_BUFFERS* x) {
    const int32_t n = stream->spec.max_array_size > 0 ? stream->spec.max_array_size : 1;
    if (x->rows == n && !x->objects.empty())
        return 0;
    try {
        for (void* o : x->objects)
            if (o)
                db_oci_free_object(stream->conn, o);
        x->objects.assign(size_t(n), nullptr);
        x->null_structs.assign(size_t(n), nullptr);
        db_oci_LOB_free_descriptors(x->locators, x->rows);
        x->locators = nullptr;
        x->rows = n;
        WCHAR type[2 * DB_NAME_UNITS + 16];
        ZES_wsprintf(type, "%U.%s", stream->conn->stgeom_owner, "ST_GEOMETRY");
        if (db_oci_get_tdo(stream->conn, type, &x->tdo) != 0)
            return DB_ERR_DBMS;
        for (int32_t i = 0; i < n; ++i)
            if (db_oci_new_object(stream->conn, x->tdo, 108, &x->objects[size_t(i)]) != 0 ||
                db_oci_object_get_ind(stream->conn, x->objects[size_t(i)],
                                      &x->null_structs[size_t(i)]) != 0)
                return DB_ERR_DBMS;
        const int rc = db_oci_LOB_alloc_descriptors(stream->conn, &x->locators, n);
        if (rc != 0)
            return rc;
        x->out_rcodes.assign(size_t(n), 0);
        x->out_lens.assign(size_t(n), 0);
        x->out_inds.assign(size_t(n), 0);
        x->in_inds.assign(size_t(n), -1);
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

DB_FeatureAutoLock db_stgeom_set_auto_lock_func(DB_FeatureAutoLock function) {
    autoLockSlot() = function;
    return function;
}

// ---- Set-up -------------------------------------------------------------------------------

void db_stgeom_set_insert_info(_DB_StreamRecord* stream, const WCHAR* const* names, int count) {
    DB_STGEOM_BUFFERS* x = db_stgeom_section(stream);
    if (!x || !names || count <= 0 || !stream->layer)
        return;
    for (int i = 0; i < count; ++i) {
        if (!names[i])
            continue;
        // The column part of owner.table.column.
        const WCHAR* column = names[i];
        for (const WCHAR* p = names[i]; *p; ++p)
            if (*p == u'.')
                column = p + 1;
        if (ZES_wstrcasecmp(column, stream->layer->spatial_column) == 0)
            x->object_position = i;
    }
}

int db_stgeom_alloc_bind_buffers(_DB_StreamRecord* stream) {
    if (!stream || !stream->conn || !stream->layer)
        return ZE_INVALID_POINTER;
    DB_STGEOM_BUFFERS* x = db_stgeom_section(stream);
    if (!x)
        return ZE_OUT_OF_SVMEM;
    try {
        const int32_t n = stream->spec.max_array_size > 0 ? stream->spec.max_array_size : 1;
        int rc = db_stgeom_give_objects(stream, x);
        if (rc != 0)
            return rc;
        x->numofpts.assign(size_t(n), 0);
        x->entity.assign(size_t(n), 0);
        for (std::vector<double>* v :
             {&x->eminx, &x->eminy, &x->emaxx, &x->emaxy, &x->eminz, &x->emaxz, &x->min_measure,
              &x->max_measure, &x->area, &x->len})
            v->assign(size_t(n), 0.0);
        x->z_inds.assign(size_t(n), -1);
        x->m_inds.assign(size_t(n), -1);
        x->points_inds.assign(size_t(n), -1);
        x->points_lens.assign(size_t(n), 0);
        // 4-5. The batch envelope empty; the points area at its capacity.
        emptyBatch(x);
        x->points_capacity =
            size_t(stream->spec.shape_point_bytes > 0 ? stream->spec.shape_point_bytes : 400000);
        x->points.resize(x->points_capacity);
        x->points_used = 0;
        x->oversized = nullptr;
        x->oversized_size = 0;
        // 7. The srid of every row.
        rc = refreshSrid(stream, x);
        if (rc != 0)
            return rc;
        x->srids.assign(size_t(n), int32_t(x->srid));
        x->rows_buffered = 0;
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int db_stgeom_bind_insert_update_cursor(_DB_StreamRecord* stream, DB_SDA_DEF* sda) {
    DB_STGEOM_BUFFERS* x = stream ? stream->stgeom : nullptr;
    if (!x || !sda || x->objects.empty())
        return ZE_INVALID_POINTER;
    // 1. The objects.
    int rc = db_sda_bind_object_by_name(sda, ":st1", x->tdo, x->objects.data(), 108,
                                        x->null_structs.data(), 0);
    if (rc != 0)
        return rc;
    // 2. The points locators handed back.
    sda->dyn_ctx = stream;
    sda->dyn_ctx_set = 1;
    if (db_sda_bind_at_execute(sda, ":points_out", nullptr, 4, oradrv::ext::BLOB, 1, pointsIn,
                               pointsOut) != 0)
        return failed(stream, sda, "S_bind_insert_update2 Bind Error (%d)\n");
    return 0;
}

int db_stgeom_alloc_insert_feature_array(_DB_StreamRecord* stream, DB_SDA_DEF* sda) {
    int rc = db_stgeom_alloc_bind_buffers(stream);
    return rc != 0 ? rc : db_stgeom_bind_insert_update_cursor(stream, sda);
}

// ---- Rows ---------------------------------------------------------------------------------

int db_stgeom_set_insert_update_bind2(_DB_StreamRecord* stream) {
    DB_STGEOM_BUFFERS* x = stream ? stream->stgeom : nullptr;
    _ZE_ShapeRecord* f = stream ? stream->shape : nullptr;
    if (!x || !f || x->objects.empty() || !stream->layer)
        return ZE_INVALID_POINTER;
    const int32_t r = x->rows_buffered;
    if (r < 0 || r >= x->rows)
        return ZE_INVALID_POINTER;
    ST_GEOMETRY_TYPE& v = *stgeomFeatValueOf(x, r);
    ST_GEOMETRY_ind& ind = *indsOf(x, r);
    const size_t k = size_t(r);
    // 1-3. Point count, entity, an empty points BLOB.
    x->numofpts[k] = f->numofpts;
    x->entity[k] = f->entity;
    db_oci_set_empty_lob(stream->conn, v.points);
    ind.points = OCI_IND_NOTNULL;
    setInt(stream, v.numpts, ind.numpts, x->numofpts[k]);
    setInt(stream, v.entity, ind.entity, x->entity[k]);
    const ULONG flags = eflags(stream);
    if (x->numofpts[k] < 1 || x->entity[k] < 1) {
        // 4. An empty shape: every number 0.
        for (auto [n, i] : {std::pair{&v.minx, &ind.minx},
                            {&v.miny, &ind.miny},
                            {&v.maxx, &ind.maxx},
                            {&v.maxy, &ind.maxy},
                            {&v.minz, &ind.minz},
                            {&v.maxz, &ind.maxz},
                            {&v.minm, &ind.minm},
                            {&v.maxm, &ind.maxm},
                            {&v.area, &ind.area},
                            {&v.len, &ind.len}})
            setDouble(stream, *n, *i, 0.0);
    } else {
        // 5. The envelope.
        toPlane(stream, f->envelope[0], &x->eminx[k], 1);
        toPlane(stream, f->envelope[2], &x->emaxx[k], 1);
        toPlane(stream, f->envelope[1], &x->eminy[k], 2);
        toPlane(stream, f->envelope[3], &x->emaxy[k], 2);
        setDouble(stream, v.minx, ind.minx, x->eminx[k]);
        setDouble(stream, v.maxx, ind.maxx, x->emaxx[k]);
        setDouble(stream, v.miny, ind.miny, x->eminy[k]);
        setDouble(stream, v.maxy, ind.maxy, x->emaxy[k]);
        // 6-7. Length and area, from the shape library when the feature
        // carries none. The engine's feature record keeps them in
        // coordinate units already (ZES_calc_notransmit_fields divides its
        // system-unit sums by the units), so they are taken as they are.
        const int e = f->entity;
        const bool line_or_area = e == 2 || e == 4 || e == 8 || e == 258 || e == 260 || e == 264;
        int rc = 0;
        ZES_settle_length_and_area(f);
        if (f->length == 0 && line_or_area)
            rc = libraryMeasure(stream, f, false, &x->len[k]);
        else
            x->len[k] = f->length;
        if (rc != 0)
            return rc;
        if (f->area == 0 && (e == 8 || e == 264))
            rc = libraryMeasure(stream, f, true, &x->area[k]);
        else
            x->area[k] = f->area;
        if (rc != 0)
            return rc;
        setDouble(stream, v.len, ind.len, x->len[k]);
        setDouble(stream, v.area, ind.area, x->area[k]);
        // 8-9. The Z and measure ranges of a layer that has them.
        if (flags & kHasZ) {
            toPlane(stream, f->zrange[0], &x->eminz[k], 3);
            toPlane(stream, f->zrange[1], &x->emaxz[k], 3);
            x->z_inds[k] = 0;
            setDouble(stream, v.minz, ind.minz, x->eminz[k]);
            setDouble(stream, v.maxz, ind.maxz, x->emaxz[k]);
        } else {
            x->z_inds[k] = -1;
            ind.minz = ind.maxz = OCI_IND_NULL;
        }
        if (flags & kHasM) {
            toPlane(stream, f->mrange[0], &x->min_measure[k], 4);
            toPlane(stream, f->mrange[1], &x->max_measure[k], 4);
            x->m_inds[k] = 0;
            setDouble(stream, v.minm, ind.minm, x->min_measure[k]);
            setDouble(stream, v.maxm, ind.maxm, x->max_measure[k]);
        } else {
            x->m_inds[k] = -1;
            ind.minm = ind.maxm = OCI_IND_NULL;
        }
    }
    // 10. The srid.
    const int rc = refreshSrid(stream, x);
    if (rc != 0)
        return rc;
    x->srids[k] = int32_t(x->srid);
    setInt(stream, v.srid, ind.srid, int(x->srid));
    return 0;
}

int db_stgeom_set_update_row(_DB_StreamRecord* stream) {
    int rc = db_stgeom_set_insert_update_bind2(stream);
    if (rc != 0)
        return rc;
    DB_STGEOM_BUFFERS* x = stream->stgeom;
    _ZE_ShapeRecord* f = stream->shape;
    const int32_t r = x->rows_buffered;
    const LONG size = ZES_get_compressed_buffer_size(f);
    if (size < 0 || !f->comp)
        return ZE_BAD_COMPRESSED_FEATURE;
    if (size_t(size) > x->points_capacity - x->points_used) {
        if (x->rows_buffered > 0) {
            ZES_print_zelerr(nullptr, 0,
                             "db_stgeom_set_update_row: Setting oversized points but there are "
                             "rows buffered. \n\n");
            return -1;
        }
        x->oversized = f->comp;
        x->oversized_size = size;
        x->points_lens[0] = size;
    } else {
        std::memcpy(x->points.data() + x->points_used, f->comp, size_t(size));
        x->points_used += size_t(size);
        x->points_lens[size_t(r)] = size;
    }
    x->points_inds[size_t(r)] = 0;
    // 5. The batch envelope.
    if (f->envelope[0] < x->batch[0])
        x->batch[0] = f->envelope[0];
    if (f->envelope[1] < x->batch[1])
        x->batch[1] = f->envelope[1];
    if (f->envelope[2] > x->batch[2])
        x->batch[2] = f->envelope[2];
    if (f->envelope[3] > x->batch[3])
        x->batch[3] = f->envelope[3];
    ++x->rows_buffered;
    ++x->since_commit;
    return 0;
}

int db_stgeom_set_indicator(_DB_StreamRecord* stream, int16_t value, int32_t row, int count) {
    DB_STGEOM_BUFFERS* x = stream ? stream->stgeom : nullptr;
    if (!x)
        return 0;
    if (row >= 0 && row < int32_t(x->null_structs.size()) && x->null_structs[size_t(row)])
        indsOf(x, row)->_atomic = value;
    if (count && value == -1)
        ++x->rows_buffered;
    return 0;
}

// ---- Batches of an insert stream ------------------------------------------------------------

int db_stgeom_buffer_row(_DB_StreamRecord* stream, _ZE_ShapeRecord* feature) {
    DB_STGEOM_BUFFERS* x = stream ? stream->stgeom : nullptr;
    if (!x || x->objects.empty())
        return ZE_INVALID_POINTER;
    const int32_t r = x->rows_buffered;
    if (r >= x->rows)
        return ZE_INVALID_POINTER;
    if (!feature) {
        // A row without a shape: its value NULL, no points.
        x->points_lens[size_t(r)] = 0;
        x->points_inds[size_t(r)] = -1;
        x->numofpts[size_t(r)] = 0;
        x->entity[size_t(r)] = 0;
        return db_stgeom_set_indicator(stream, -1, r, 1);
    }
    // Points that do not fit beside the rows buffered wait for the next batch.
    const LONG size = ZES_get_compressed_buffer_size(feature);
    if (r > 0 && size > 0 && size_t(size) > x->points_capacity - x->points_used)
        return -1;
    _ZE_ShapeRecord* const kept = stream->shape;
    stream->shape = feature;
    db_stgeom_set_indicator(stream, 0, r, 0);
    const int rc = db_stgeom_set_update_row(stream);
    stream->shape = kept;
    return rc;
}

int32_t db_stgeom_rows_buffered(const _DB_StreamRecord* stream) {
    return stream && stream->stgeom ? stream->stgeom->rows_buffered : 0;
}

int db_stgeom_oversized_pending(const _DB_StreamRecord* stream) {
    return stream && stream->stgeom && stream->stgeom->oversized ? 1 : 0;
}

int32_t db_stgeom_row_capacity(const _DB_StreamRecord* stream) {
    return stream && stream->stgeom ? stream->stgeom->rows : 0;
}

int db_stgeom_lock_batch(_DB_StreamRecord* stream) {
    DB_STGEOM_BUFFERS* x = stream ? stream->stgeom : nullptr;
    const DB_FeatureAutoLock lock = autoLockSlot();
    if (!x || x->no_auto_lock || !lock || x->rows_buffered == 0)
        return 0;
    const DB_LockEnvelope area{x->batch[0], x->batch[1], x->batch[2], x->batch[3]};
    return lock(stream->conn->server_link.server_ctx, stream->layer->layer_id, area, 1);
}

void db_stgeom_drop_rows(_DB_StreamRecord* stream, int release_lock) {
    DB_STGEOM_BUFFERS* x = stream ? stream->stgeom : nullptr;
    if (!x || x->rows_buffered == 0)
        return;
    if (release_lock)
        releaseLock(stream, x);
    for (int32_t i = 0; i < x->rows_buffered; ++i)
        db_oci_set_empty_lob(stream->conn, stgeomFeatValueOf(x, i)->points);
    x->points_used = 0;
    x->rows_buffered = 0;
    x->returned = 0;
    x->oversized = nullptr;
    x->oversized_size = 0;
    emptyBatch(x);
}

void db_stgeom_set_no_auto_lock(_DB_StreamRecord* stream, int no_lock) {
    if (DB_STGEOM_BUFFERS* x = db_stgeom_section(stream))
        x->no_auto_lock = no_lock ? 1 : 0;
}

// ---- Points writes ------------------------------------------------------------------------

int db_stgeom_write_buffered_points(_DB_StreamRecord* stream, DB_SDA_DEF* sda, int skip_null_rows) {
    DB_STGEOM_BUFFERS* x = stream ? stream->stgeom : nullptr;
    if (!x || !sda)
        return DB_ERR_DBMS;
    // An update row's one shape goes into every row the update returned
    // (none when it changed none); buffered rows each into their own.
    const bool update = !skip_null_rows && x->rows_buffered == 1;
    const int32_t targets = update ? x->returned : x->rows_buffered;
    x->returned = 0;
    // 2-3. Each row's points into its returned locator.
    size_t cursor = 0;
    for (int32_t i = 0; i < targets; ++i) {
        const int32_t r = update ? 0 : i;
        if (skip_null_rows && indsOf(x, r)->_atomic == OCI_IND_NULL)
            continue;
        const unsigned char* bytes = x->oversized ? x->oversized : x->points.data() + cursor;
        const size_t size =
            x->oversized ? size_t(x->oversized_size) : size_t(x->points_lens[size_t(r)]);
        if (size > 0 && writePoints(sda, returnedLocator(x, i), bytes, size) != 0) {
            const int rc = failed(stream, sda, "S_execute_LOB_features::OCILobWrite error (%d)\n");
            releaseLock(stream, x);
            return rc;
        }
        if (!x->oversized && !update)
            cursor += size;
    }
    // 6. The extent of the rows written; their points attributes empty again.
    for (int32_t i = 0; i < x->rows_buffered; ++i) {
        if (update && targets == 0) {
            db_oci_set_empty_lob(stream->conn, stgeomFeatValueOf(x, i)->points);
            continue;
        }
        const size_t k = size_t(i);
        if (x->entity[k] != 0 && x->numofpts[k] != 0)
            db_layer_update_extent(stream, x->eminx[k], x->eminy[k], x->emaxx[k], x->emaxy[k],
                                   kEmptyMin, kEmptyMin, kEmptyMax, kEmptyMax);
        db_oci_set_empty_lob(stream->conn, stgeomFeatValueOf(x, i)->points);
    }
    // 7-8. The locators empty; the buffer reset.
    int result = db_oci_LOB_set_descriptors(stream->conn, x->locators,
                                            std::min(std::max(targets, x->rows_buffered), x->rows));
    for (OCILobLocator* l : x->more_locators)
        if (result == 0)
            result = db_oci_set_empty_lob(stream->conn, l);
    x->points_used = 0;
    x->rows_buffered = 0;
    x->flush_pending = 1;
    x->oversized = nullptr;
    x->oversized_size = 0;
    // 9-10. The batch's lock released; the envelope empty.
    const int locked = releaseLock(stream, x);
    if (!x->no_auto_lock && autoLockSlot())
        result = locked;
    emptyBatch(x);
    return result;
}

namespace {

// Writes the current feature's points (a copy of its compressed buffer)
// into the first returned locator; a failed write is logged, recorded and
// the statement released, and the automatic lock of the area (the batch's,
// or with `own_area` the feature's) is given back: 0, -51 or -12.
int writeCurrentPoints(_DB_StreamRecord* stream, DB_SDA_DEF* sda, bool own_area) {
    DB_STGEOM_BUFFERS* x = stream ? stream->stgeom : nullptr;
    _ZE_ShapeRecord* f = stream ? stream->shape : nullptr;
    if (!x || !sda || !f || !x->locators)
        return DB_ERR_DBMS;
    x->returned = 0;
    const LONG size = ZES_get_compressed_buffer_size(f);
    if (size < 0 || !f->comp)
        return ZE_BAD_COMPRESSED_FEATURE;
    try {
        const std::vector<unsigned char> copy(f->comp, f->comp + size);
        if (writePoints(sda, x->locators[0], copy.data(), copy.size()) == 0)
            return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
    const int rc = failed(stream, sda, "S_execute_LOB_features::OCILobWrite error (%d)\n");
    if (!own_area) {
        releaseLock(stream, x);
    } else if (const DB_FeatureAutoLock lock = autoLockSlot(); lock && !x->no_auto_lock) {
        lock(stream->conn->server_link.server_ctx, stream->layer->layer_id,
             DB_LockEnvelope{f->envelope[0], f->envelope[1], f->envelope[2], f->envelope[3]}, 0);
    }
    return rc;
}

} // namespace

int db_stgeom_execute_feature(_DB_StreamRecord* stream, DB_SDA_DEF* sda) {
    int rc = writeCurrentPoints(stream, sda, false);
    if (rc != 0)
        return rc;
    const _ZE_ShapeRecord* f = stream->shape;
    db_oci_LOB_set_descriptors(stream->conn, stream->stgeom->locators, 1);
    double e[4] = {0, 0, 0, 0};
    toPlane(stream, f->envelope[0], &e[0], 1);
    toPlane(stream, f->envelope[2], &e[2], 1);
    toPlane(stream, f->envelope[1], &e[1], 2);
    toPlane(stream, f->envelope[3], &e[3], 2);
    return db_layer_update_extent(stream, e[0], e[1], e[2], e[3], kEmptyMin, kEmptyMin, kEmptyMax,
                                  kEmptyMax);
}

int db_stgeom_execute_feature_update(_DB_StreamRecord* stream, DB_SDA_DEF* sda) {
    const int rc = writeCurrentPoints(stream, sda, true);
    return rc != 0 ? rc : db_oci_LOB_set_descriptors(stream->conn, stream->stgeom->locators, 1);
}
