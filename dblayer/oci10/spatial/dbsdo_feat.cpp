// The stream's SDO_GEOMETRY section and the writing side: the buffer set,
// the binds of whole objects and of search windows, and the shapes turned
// into SDO_GEOMETRY values (dbsdo_feat.h).

#include "dbsdo_feat.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "dbarray.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbfeat.h"
#include "dbget_layer.h"
#include "dbobject.h"
#include "dboci.h"
#include "dbsdo_meta.h"
#include "dbsdo_query.h"
#include "dbstate_select.h"
#include "dbstream.h"
#include "dbutil.h"
#include "shapegeom.h"
#include "zelcheck.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelshape.h"
#include "zelwstr.h"

namespace {

// These two bits of the layer decide whether a vertex has two, three or four ordinates.
// db_sqltype_buffer_feature turns them into has_z and has_m, and db_sqltype_get_gtype turns them
// into the thousands of the SDO_GTYPE.
constexpr ULONG kSdoFeatHasZ = 0x10000;
constexpr ULONG kSdoFeatHasM = 0x80000;
// Point mode needs a layer with none of these bits. The mask is 0x80000, 0x40000, 0x10, 0x8 and
// 0x4, so measures rule it out while the elevation bit 0x10000 does not.
constexpr ULONG kPointModeBlockers = 0xc001c;
constexpr ULONG kGeodetic = 0x2; // of the layer's second flags word
// The first word of a CAD payload that is no shape buffer.
constexpr uint32_t kCadNotAShape = 0x3a91dbac;

// Gives null for a null stream and for a stream without a connection.
ZE_ERRLOG* logOf(_DB_StreamRecord* s) {
    return s && s->conn ? s->conn->error_log : nullptr;
}

// The library's shape freed with the scope.
struct Shape {
    SG_SHAPE s = nullptr;
    // Lets db_sqltype_buffer_feature leave by any of its error exits without an explicit free. The
    // struct must not be copied, or two destructors would free one shape; handles are exchanged
    // with std::swap instead.
    ~Shape() {
        if (s)
            SgShapeFree(s);
    }
};

// Turns a code of the shape library into an engine code. Lack of memory is caught before the
// mapping and again after it, so both routes end in ZE_OUT_OF_SVMEM.
int mapped(int library) {
    if (library == SG_OUT_OF_MEMORY)
        return ZE_OUT_OF_SVMEM;
    const int rc = ZES_map_shape_error_to_zel(library);
    return rc == ZE_INTERNAL_NOMEM ? static_cast<int>(ZE_OUT_OF_SVMEM) : rc;
}

// The hook that db_sqltype_section registers. Each call frees the working data and gives the
// buffer set back, but the section itself is deleted only when release is set, so a stream that is
// merely closed keeps it for its next use.
void sdoFeatCloseSection(_DB_StreamRecord* s, int, int release) {
    if (!s->sdo)
        return;
    db_sqltype_free(s);
    if (release) {
        delete s->sdo;
        s->sdo = nullptr;
    }
}

// The stream takes a buffer set of the connection's pool and points the
// section at its objects; the section's own arrays follow its rows.
int takeSet(_DB_StreamRecord* s, DB_SDO_BUFFERS* x) {
    // A node still in use is kept, so a second prepare on the same stream does not ask the pool
    // for another set. Otherwise the pointer is cleared first, so a failed request leaves no old
    // node behind.
    if (!s->spatial_node || !s->spatial_node->in_use) {
        s->spatial_node = nullptr;
        const int rc = db_cache_set_buffer_ptrs(s, DB_BUF_SPATIAL_TYPE);
        if (rc != 0)
            return rc;
    }
    DB_SpatialTypeNode* n = s->spatial_node;
    if (!n || !n->geometries)
        return ZE_OUT_OF_SVMEM;
    // The node holds its type descriptors in a fixed order: geometry, point, element info,
    // ordinates. The section only borrows these and the object pointers below.
    x->geometry_tdo = static_cast<OCIType*>(n->tdo[0]);
    x->point_tdo = static_cast<OCIType*>(n->tdo[1]);
    x->elem_tdo = static_cast<OCIType*>(n->tdo[2]);
    x->ordinate_tdo = static_cast<OCIType*>(n->tdo[3]);
    x->geometries = n->geometries;
    x->geometry_inds = n->geometry_inds;
    x->points = n->points;
    x->elem_infos = n->elem_infos;
    x->ordinates = n->ordinates;
    const size_t rows = static_cast<size_t>(n->capacity);
    try {
        x->point_inds.assign(rows, nullptr);
        x->gtypes.assign(rows, 0);
        x->srids.assign(rows, 0);
        // The indicators start at -1, Oracle's mark for null, and change only when a row is
        // buffered or its indicator is set.
        x->gtype_inds.assign(rows, -1);
        x->srid_inds.assign(rows, -1);
        x->elem_inds.assign(rows, -1);
        x->ordinate_inds.assign(rows, -1);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    // The indicator of a point object belongs to that object, so it is asked for here and not
    // allocated.
    for (size_t i = 0; i < rows; ++i) {
        const int rc = db_oci_object_get_ind(s->conn, x->points[i], &x->point_inds[i]);
        if (rc != 0)
            return ZE_DBMS_ERROR;
    }
    // Set last, after the per-row arrays have their full length; the buffering and indicator
    // functions check a row number against it.
    x->rows = n->capacity;
    return 0;
}

// The Oracle Spatial release of the connection, asked once.
int spatialRelease(_DB_StreamRecord* s, DB_SDO_BUFFERS* x) {
    // Zero means not asked yet, in the section as in the connection. With the number kept in the
    // connection, later streams copy it without asking the database, and db_sqltype_free leaves
    // the section's value alone.
    if (x->spatial_release != 0)
        return 0;
    if (s->conn->sdo_release == 0) {
        int release = 0;
        const int rc = db_get_dbms_release(s->conn, &release);
        if (rc != 0)
            return rc;
        s->conn->sdo_release = release;
    }
    x->spatial_release = s->conn->sdo_release;
    return 0;
}

// The SRID and the first two tolerances of the layer's SDO metadata row
// (0 when it has none).
int layerSrid(_DB_StreamRecord* s, DB_SDO_BUFFERS* x) {
    const _ZE_LayerRecord* layer = s->layer;
    // Nothing is read for a layer stored in another way, or when this layer's values are already
    // held. db_sqltype_free resets metadata_layer together with layer_srid, so the next prepare
    // reads the row again.
    if (!layer || !(layer->eflags & DB_LAYER_STORAGE_SDO) || x->metadata_layer == layer->layer_id)
        return 0;
    DB_SdoGeomMetadata md{};
    const int rc = db_sqltype_select_sdo_geom_metadata(
        s->conn, layer->owner, layer->table, layer->spatial_column, x->spatial_release, &md);
    // A missing metadata row is no error: the SRID and tolerances become 0, and the layer's number
    // is still noted below, so the absence is remembered too.
    if (rc != 0 && rc != DB_SDO_NO_METADATA)
        return rc;
    x->layer_srid = rc == 0 && md.srid > 0 ? md.srid : 0;
    x->metadata_tolerance[0] = rc == 0 && md.element_count > 0 ? md.elements[0].tolerance : 0;
    x->metadata_tolerance[1] = rc == 0 && md.element_count > 1 ? md.elements[1].tolerance : 0;
    x->metadata_layer = static_cast<int32_t>(layer->layer_id);
    return 0;
}

// The stream's error from the connection's last object call: -1016 for a
// full ordinate array, else -51.
int appendFailed(_DB_StreamRecord* s) {
    // Fetched before anything else, since a later call on the connection could replace the error.
    const DB_OCI_ERROR e = db_oci_get_trans_error(s->conn);
    db_stream_err(s, e);
    return e.code == DB_SDO_ORA_ORDINATE_LIMIT ? static_cast<int>(DB_SDO_ORDINATE_LIMIT)
                                               : static_cast<int>(ZE_DBMS_ERROR);
}

// The collections take Oracle numbers, so the integer is converted first. A failure of either step
// goes through appendFailed, which files the error with the stream.
int appendInt(_DB_StreamRecord* s, int value, OCIColl* c) {
    OCINumber n;
    if (db_oci_NUMBER_from_int(s->conn, value, OCI_NUMBER_SIGNED, &n) != 0 ||
        db_oci_append_column_to_type(s->conn, &n, c) != 0)
        return appendFailed(s);
    return 0;
}

int appendDouble(_DB_StreamRecord* s, double value, OCIColl* c, const char* nan_message) {
    OCINumber n{};
    // Oracle's NUMBER has no NaN, so a null element takes its place and the ordinates after it
    // keep their positions. Z and measure pass a message and are logged; x and y pass none.
    if (std::isnan(value)) {
        if (nan_message)
            ZES_print_zelerr(logOf(s), 1, nan_message);
        return db_oci_append_null_to_type(s->conn, n, c) == 0 ? 0 : appendFailed(s);
    }
    if (db_oci_NUMBER_from_double(s->conn, value, &n) != 0 ||
        db_oci_append_column_to_type(s->conn, &n, c) != 0)
        return appendFailed(s);
    return 0;
}

// The record's triplets and ordinates appended to the two collections; the
// layer's dimensions decide how many values a vertex has.
int appendRecord(_DB_StreamRecord* s, DB_SDO_BUFFERS* x, const sdoGEOMETRY& r, OCIColl* elem,
                 OCIColl* ords, const char* z_nan, const char* m_nan) {
    // Both the count field and the vector's size are limits, here and for the ordinates, so a
    // count larger than the vector reads nothing beyond it.
    for (int32_t k = 0; k < r.cElements && size_t(k) < r.elements.size(); ++k) {
        const sdoTRIPLET& t = r.elements[size_t(k)];
        int rc = appendInt(s, t.offset, elem);
        if (rc == 0)
            rc = appendInt(s, t.etype, elem);
        if (rc == 0)
            rc = appendInt(s, t.interpretation, elem);
        if (rc != 0)
            return rc;
    }
    const int32_t n =
        r.cOrdinates < int32_t(r.ordinates.size()) ? r.cOrdinates : int32_t(r.ordinates.size());
    // Each turn writes one vertex: x and y, then Z, then the measure, as the layer has them. With
    // Z only and n = 6, k goes 0, 3, 6 and two vertices are written. The k < n tests keep an
    // incomplete last vertex from reading past the end. The record has to be exported with the
    // same has_z and has_m, as db_sqltype_buffer_feature does.
    for (int32_t k = 0; k + 1 < n;) {
        int rc = appendDouble(s, r.ordinates[size_t(k)], ords, nullptr);
        if (rc == 0)
            rc = appendDouble(s, r.ordinates[size_t(k) + 1], ords, nullptr);
        k += 2;
        if (rc == 0 && x->has_z && k < n)
            rc = appendDouble(s, r.ordinates[size_t(k++)], ords, z_nan);
        if (rc == 0 && x->has_m && k < n)
            rc = appendDouble(s, r.ordinates[size_t(k++)], ords, m_nan);
        if (rc != 0)
            return rc;
    }
    return 0;
}

// Used before a collection is filled again: appending adds at the end, so elements of the previous
// shape would otherwise stay in front of the new ones.
int trim(_DB_StreamRecord* s, OCIColl* c) {
    return db_oci_trim_elements(s->conn, c) == 0 ? 0 : appendFailed(s);
}

// The envelope of a shape in plane coordinates.
int planeEnvelope(const _ZE_ShapeRecord* f, SG_COORDREF ref, double e[8]) {
    // The result is min x, min y, max x and max y in e[0] to e[3], the Z range in e[4] and e[5],
    // and the measure range in e[6] and e[7]. The first conversion that fails ends the work, and
    // its library code is returned unmapped.
    double fx = 0, fy = 0, u = 1, fz = 0, zu = 1, fm = 0, mu = 1;
    SgCoordRefGetXY(ref, &fx, &fy, &u);
    SgCoordRefGetZ(ref, &fz, &zu);
    SgCoordRefGetM(ref, &fm, &mu);
    int rc = 0;
    // Repeating the x and y origins lets one index serve all four envelope values.
    const double origin[4] = {fx, fy, fx, fy};
    for (int k = 0; rc == 0 && k < 4; ++k)
        rc = SgsValueToPlane(origin[k], u, 0, 0, f->envelope[k], &e[k]);
    if (rc == 0)
        rc = SgsValueToPlane(fz, zu, 0, 0, f->zrange[0], &e[4]);
    if (rc == 0)
        rc = SgsValueToPlane(fz, zu, 0, 0, f->zrange[1], &e[5]);
    if (rc == 0)
        rc = SgsValueToPlane(fm, mu, 0, 0, f->mrange[0], &e[6]);
    if (rc == 0)
        rc = SgsValueToPlane(fm, mu, 0, 0, f->mrange[1], &e[7]);
    return rc;
}

// An area as the library reads trusted rings: its rings in the order the
// record keeps them (each a part, holes after their shell), through the
// shapefile polygon form with its Z and measures. Rings that meet stay as
// they are (the record came from a shape of the library).
int areaToSg(const _ZE_ShapeRecord* f, SG_COORDREF ref, bool z, bool m, SG_SHAPE out) {
    double fx = 0, fy = 0, u = 1, fz = 0, zu = 1, fm = 0, mu = 1;
    SgCoordRefGetXY(ref, &fx, &fy, &u);
    SgCoordRefGetZ(ref, &fz, &zu);
    SgCoordRefGetM(ref, &fm, &mu);
    // A layer may have Z or measures while this record carries no such array. The dimension is
    // then dropped, so that the type code below agrees with the arrays really written.
    z = z && f->z;
    m = m && f->m;
    std::vector<int32_t> parts;
    std::vector<double> xy, zs, ms;
    bool start = true;
    for (LONG i = 0; i < f->numofpts; ++i) {
        // A separator is a pair of special values in the point array, not a vertex, and only tells
        // that the next point opens a part. It still occupies an index, which is why f->z and f->m
        // are read with i and not with the output position.
        if (f->pts[2 * i] == ZES_PART_SEPARATOR && f->pts[2 * i + 1] == ZES_PART_SEPARATOR) {
            start = true;
            continue;
        }
        // A part is recorded as the index of its first output vertex. Rings of 5 and 4 points,
        // stored as 5 points, a separator and 4 points, give parts 0 and 5 and n = 9.
        if (start)
            parts.push_back(int32_t(xy.size() / 2));
        start = false;
        double v[4] = {0, 0, 0, 0};
        int rc = SgsValueToPlane(fx, u, 0, 0, f->pts[2 * i], &v[0]);
        if (rc == 0)
            rc = SgsValueToPlane(fy, u, 0, 0, f->pts[2 * i + 1], &v[1]);
        if (rc == 0 && z)
            rc = SgsValueToPlane(fz, zu, 0, 0, f->z[i], &v[2]);
        if (rc == 0 && m)
            rc = SgsValueToPlane(fm, mu, 0, 0, f->m[i], &v[3]);
        if (rc != 0)
            return rc;
        xy.push_back(v[0]);
        xy.push_back(v[1]);
        if (z)
            zs.push_back(v[2]);
        if (m)
            ms.push_back(v[3]);
    }
    const int32_t n = int32_t(xy.size() / 2), np = int32_t(parts.size());
    // Besides giving a nil shape, this exit protects the code below, which reads the first element
    // of xy and of the Z and measure arrays.
    if (n == 0)
        return SgShapeMakeNil(out);
    const int32_t type = z && m ? 15 : z ? 19 : m ? 25 : 5;
    std::vector<uint8_t> b;
    auto put = [&b](const void* p, size_t k) {
        const uint8_t* c = static_cast<const uint8_t*>(p);
        b.insert(b.end(), c, c + k);
    };
    auto range = [&put](const std::vector<double>& v) {
        double lo = v[0], hi = v[0];
        for (double d : v) {
            // fmin and fmax return the other operand when one is NaN, so single missing values do
            // not spoil the range.
            lo = std::fmin(lo, d);
            hi = std::fmax(hi, d);
        }
        put(&lo, 8);
        put(&hi, 8);
        put(v.data(), v.size() * 8);
    };
    double box[4] = {xy[0], xy[1], xy[0], xy[1]};
    for (int32_t k = 0; k < n; ++k) {
        box[0] = std::fmin(box[0], xy[2 * size_t(k)]);
        box[1] = std::fmin(box[1], xy[2 * size_t(k) + 1]);
        box[2] = std::fmax(box[2], xy[2 * size_t(k)]);
        box[3] = std::fmax(box[3], xy[2 * size_t(k) + 1]);
    }
    // The order is that of the shapefile polygon form: type, box, counts, part starts and
    // coordinate pairs, then a Z and a measure block, each as minimum, maximum and values. One
    // ring of 5 points takes 4 + 32 + 4 + 4 + 4 + 80 = 128 bytes; Z adds 16 + 40.
    put(&type, 4);
    put(box, 32);
    put(&np, 4);
    put(&n, 4);
    put(parts.data(), parts.size() * 4);
    put(xy.data(), xy.size() * 8);
    if (z)
        range(zs);
    if (m)
        range(ms);
    return SgShapePolygonFromTrustedBinary(b.data(), int32_t(b.size()), SG_BYTE_ORDER_NATIVE, out);
}

// A bind of the geometry buffers failed: the descriptor is freed and the
// error logged (at the given level, under the caller's name) and kept.
int bindFailure(_DB_StreamRecord* stream, DB_SDA_DEF* sda, int level, const char* what) {
    // The error is copied out of the descriptor before the descriptor is freed.
    const DB_OCI_ERROR e = db_sda_oci_error(sda);
    db_sda_free(sda);
    ZES_print_zelerr(logOf(stream), level, "%s Bind Error (%d)\n", what, static_cast<int>(e.code));
    db_stream_err(stream, e);
    return ZE_DBMS_ERROR;
}

} // namespace

// ---- The section ---------------------------------------------------------------------

DB_SDO_BUFFERS* db_sqltype_section(_DB_StreamRecord* stream) {
    // Creates the section on first use, so any of the preparing functions may be called first. The
    // hook is registered before the section is attached; if that fails, the new object is deleted
    // and the stream keeps none. Null means a null stream or a failed creation, which callers with
    // a valid stream report as ZE_OUT_OF_SVMEM.
    if (!stream)
        return nullptr;
    if (!stream->sdo) {
        DB_SDO_BUFFERS* x = new (std::nothrow) DB_SDO_BUFFERS();
        if (!x)
            return nullptr;
        if (db_stream_add_close_hook(stream, &sdoFeatCloseSection) != 0) {
            delete x;
            return nullptr;
        }
        x->build_feature = 1;
        stream->sdo = x;
    }
    return stream->sdo;
}

// Brings an existing section back to its starting state. A stream without one is left that way,
// because db_sqltype_section creates it when needed.
int db_sqltype_init(_DB_StreamRecord** stream) {
    if (!stream || !*stream)
        return ZE_INVALID_POINTER;
    _DB_StreamRecord* s = *stream;
    if (s->sdo) {
        db_sqltype_free(s);
        S_sdoGeometry_initialize(&s->sdo->import_record);
        s->sdo->export_record.reset();
        s->sdo->build_feature = 1;
        s->sdo->metadata_layer = 0;
    }
    return 0;
}

// Empties a record for reuse; a null pointer is accepted and ignored.
void S_sdoGeometry_initialize(sdoGEOMETRY* record) {
    if (record)
        sdoGEOMETRY_Clear(record);
}

// Resets the state of one statement but keeps the section and its spatial_release. It can be
// called repeatedly, since pointers are nulled and counts zeroed. With rows at 0,
// db_sqltype_buffer_feature and the indicator setters refuse any row until takeSet has run again.
void db_sqltype_free(_DB_StreamRecord* stream) {
    if (!stream || !stream->sdo)
        return;
    // Runs first, while the section still has its buffers and pointers.
    db_sdo_query_free(stream);
    DB_SDO_BUFFERS* x = stream->sdo;
    if (x->work_shape)
        SgShapeFree(x->work_shape);
    x->work_shape = nullptr;
    std::free(x->shape_buffer);
    x->shape_buffer = nullptr;
    x->shape_capacity = 0;
    x->export_record.reset();
    x->element_values.clear();
    x->element_inds.clear();
    x->imported_type = x->search_mode = x->search_bound = x->define_ready = x->bind_ready = 0;
    x->point_mode = x->geodetic_query = x->layer_srid = x->bad_ordinate = x->rows = 0;
    x->metadata_layer = 0;
    x->extent_query = 0;
    x->appended.clear();
    x->appended_count = 0;
    // The buffer set goes back to the connection's pool.
    if (stream->spatial_node)
        stream->spatial_node->in_use = 0;
    stream->spatial_node = nullptr;
    stream->sdo_geometries = nullptr;
    stream->sdo_geometry_inds = nullptr;
    // Only dropped, not freed, because they point into the pool's node. Left in place they would
    // let this stream write into a set that another stream may have taken by then.
    x->geometries = x->geometry_inds = x->points = x->elem_infos = x->ordinates = nullptr;
}

// ---- Preparing -------------------------------------------------------------------------

int db_sqltype_allocate_define_buffers(_DB_StreamRecord* stream) {
    if (!stream || !stream->conn || !stream->layer)
        return ZE_INVALID_POINTER;
    DB_SDO_BUFFERS* x = db_sqltype_section(stream);
    if (!x)
        return ZE_OUT_OF_SVMEM;
    // The order matters in one place: layerSrid passes the release on to the metadata select, so
    // spatialRelease has to run before it. The ready mark is set only when all the steps have
    // succeeded.
    int rc = takeSet(stream, x);
    if (rc == 0)
        rc = db_sqltype_check_feature_coordrefs(stream);
    if (rc == 0)
        rc = spatialRelease(stream, x);
    if (rc == 0)
        rc = layerSrid(stream, x);
    if (rc != 0)
        return rc;
    x->define_ready = 1;
    return 0;
}

int db_sqltype_allocate_buffers(_DB_StreamRecord* stream) {
    if (!stream || !stream->conn || !stream->layer)
        return ZE_INVALID_POINTER;
    DB_SDO_BUFFERS* x = db_sqltype_section(stream);
    if (!x)
        return ZE_OUT_OF_SVMEM;
    int rc = takeSet(stream, x);
    if (rc != 0)
        return rc;
    // A bind_ready left from an earlier call means the collections may still hold shapes. Two
    // kinds are emptied for each row: the separate collections that a search window uses, and the
    // ones inside the geometry objects. Point mode and a search that is already bound are left
    // alone.
    if (x->bind_ready && !x->point_mode && !x->search_bound) {
        for (int32_t i = 0; i < x->rows; ++i) {
            auto* g = static_cast<SDO_GEOMETRY_TYPE*>(x->geometries[i]);
            if ((rc = trim(stream, static_cast<OCIColl*>(x->elem_infos[i]))) != 0 ||
                (rc = trim(stream, static_cast<OCIColl*>(x->ordinates[i]))) != 0 ||
                (rc = trim(stream, g->sdo_elem_info)) != 0 ||
                (rc = trim(stream, g->sdo_ordinates)) != 0)
                return rc;
        }
    }
    if ((rc = spatialRelease(stream, x)) != 0 || (rc = layerSrid(stream, x)) != 0)
        return rc;
    x->bind_ready = 1;
    return 0;
}

// Objects and indicators are parallel arrays, one entry per row, and both come from takeSet, so
// db_sqltype_allocate_define_buffers has to run before this.
int db_sqltype_define_columns(_DB_StreamRecord* stream, DB_SDA_DEF* sda, int position) {
    if (!stream || !stream->sdo || !sda)
        return ZE_INVALID_POINTER;
    DB_SDO_BUFFERS* x = stream->sdo;
    return db_sda_define_object_by_pos(sda, position, x->geometry_tdo, x->geometries, 108,
                                       x->geometry_inds);
}

// Binds the attributes of a geometry one by one, in one of four layouts: two full sets, one
// geodetic set, two geodetic sets, or a single set that may use a point. The helpers do nothing
// once rc is nonzero, so the first error is the one that bindFailure reports. The placeholder
// names have to match the text of the statement.
int db_sqltype_bind_columns(_DB_StreamRecord* stream, DB_SDA_DEF* sda) {
    if (!stream || !stream->sdo || !sda || !stream->layer)
        return ZE_INVALID_POINTER;
    DB_SDO_BUFFERS* x = stream->sdo;
    const bool search = x->search_mode == 1;
    // db_sqltype_buffer_feature makes the same test. The two must agree, or a window would be
    // exported for one layout and bound for another.
    const bool geodetic = (stream->layer->layer_flags & kGeodetic) && x->spatial_release >= 10 &&
                          x->spatial_release <= 12 && search;
    if (geodetic)
        ZES_print_zelerr(logOf(stream), 0, "db_sqltype_bind_columns::geodetic layer query.\n");
    int rc = 0;
    void* ind = nullptr;
    auto value = [&](const char* name, int32_t* v, int16_t* i) {
        if (rc == 0)
            rc = db_sda_bind_by_name(sda, name, v, 4, 3, i, nullptr);
    };
    auto none = [&](const char* name) {
        // Static, because OCI keeps the address of a bound variable and reads it at execution,
        // after this function has returned.
        static int32_t unused = 0;
        static int16_t null_ind = -1;
        if (rc == 0)
            rc = db_sda_bind_by_name(sda, name, &unused, 4, 3, &null_ind, nullptr);
    };
    auto coll = [&](const char* name, OCIType* tdo, void** c, int16_t* i) {
        ind = i;
        if (rc == 0)
            rc = db_sda_bind_object_by_name(sda, name, tdo, c, 108, &ind, 0);
    };
    // Both sets bind the same buffers, starting at row 0, so one buffered window serves both
    // groups of placeholders. Without srid_values the set's own SRID is bound as null, and the
    // caller binds the real one as :srid3 or :srid4.
    auto set = [&](int k, bool srid_values) {
        const char* names[2][4] = {{":gtype1", ":srid1", ":elem_info1", ":ordinates1"},
                                   {":gtype2", ":srid2", ":elem_info2", ":ordinates2"}};
        value(names[k][0], &x->gtypes[0], &x->gtype_inds[0]);
        if (srid_values)
            value(names[k][1], &x->srids[0], &x->srid_inds[0]);
        else
            none(names[k][1]);
        coll(names[k][2], x->elem_tdo, &x->elem_infos[0], &x->elem_inds[0]);
        coll(names[k][3], x->ordinate_tdo, &x->ordinates[0], &x->ordinate_inds[0]);
    };
    const auto* state = static_cast<const _DB_StateSelect*>(stream->state_select);
    // A stream without a select state counts as type 0 without a log file. That leads to one
    // geodetic set for a geodetic search and to the single set otherwise.
    const int32_t type = state ? state->select_type : 0;
    const bool log_file = state && state->log_file;
    if (!geodetic && (type == 2 || type == 3) && search && x->second_set) {
        set(0, true);
        set(1, true);
    } else if (geodetic && !log_file) {
        set(0, false);
        value(":srid3", &x->srids[0], &x->srid_inds[0]);
    } else if (geodetic && x->second_set) {
        set(0, false);
        value(":srid3", &x->srids[0], &x->srid_inds[0]);
        set(1, false);
        value(":srid4", &x->srids[0], &x->srid_inds[0]);
    } else {
        value(":gtype1", &x->gtypes[0], &x->gtype_inds[0]);
        value(":srid1", &x->srids[0], &x->srid_inds[0]);
        // Point mode binds one point object in place of the two collections.
        if (x->point_mode) {
            if (rc == 0)
                rc = db_sda_bind_object_by_name(sda, ":point", x->point_tdo, &x->points[0], 108,
                                                &x->point_inds[0], 0);
        } else {
            coll(":elem_info1", x->elem_tdo, &x->elem_infos[0], &x->elem_inds[0]);
            coll(":ordinates1", x->ordinate_tdo, &x->ordinates[0], &x->ordinate_inds[0]);
        }
    }
    return rc == 0 ? 0 : bindFailure(stream, sda, 0, "db_sqltype_bind_columns");
}

// The counterpart of db_sqltype_bind_columns for whole objects. It has one placeholder, the :sdo1
// that db_sqltype_add_update_stmt appends to a set clause, and db_sqltype_buffer_element2 fills
// the objects bound to it.
int db_sqltype_bind_columns2(_DB_StreamRecord* stream, DB_SDA_DEF* sda) {
    if (!stream || !stream->sdo || !sda)
        return ZE_INVALID_POINTER;
    DB_SDO_BUFFERS* x = stream->sdo;
    const int rc = db_sda_bind_object_by_name(sda, ":sdo1", x->geometry_tdo, x->geometries, 108,
                                              x->geometry_inds, 0);
    return rc == 0 ? 0 : bindFailure(stream, sda, 1, "db_sqltype_bind_columns2");
}

// Settles the point mode for the section and, if a clause is given, appends the placeholder to it;
// a null clause asks for the mode alone. Layer flags of 0x2 or 0x10002 give 1, while 0x40002 gives
// 0 because a blocking bit is set.
int db_sqltype_add_update_stmt(_DB_StreamRecord* stream, WCHAR* set_clause, size_t room) {
    if (!stream || !stream->layer)
        return 0;
    DB_SDO_BUFFERS* x = db_sqltype_section(stream);
    const int point_mode = (stream->layer->eflags & kPointModeBlockers) == 0 ? 1 : 0;
    if (x)
        x->point_mode = point_mode;
    if (set_clause) {
        static const char16_t kSdo[] = u":sdo1";
        const size_t have = ZES_wstrlen(set_clause);
        // The room is counted in characters: five for the placeholder and one for the terminator,
        // which sizeof includes in the copy. A clause with less room is left unchanged.
        if (have + 6 <= room)
            std::memcpy(set_clause + have, kSdo, sizeof kSdo);
    }
    return point_mode;
}

// ---- Buffering one shape ---------------------------------------------------------------

int db_sqltype_buffer_feature(_DB_StreamRecord* stream, _ZE_ShapeRecord* feature, int32_t row) {
    // A shape goes from the feature record to a library shape, for a search possibly to its
    // window, then to a shape buffer, an SDO record and at last the OCI values of the row.
    // db_sqltype_allocate_buffers has to run first, because rows is 0 until then and no row number
    // passes the test below.
    if (!stream || !stream->sdo || !stream->layer || !feature)
        return ZE_INVALID_POINTER;
    DB_SDO_BUFFERS* x = stream->sdo;
    if (row < 0 || row >= x->rows || !x->geometries)
        return ZE_INVALID_PARAM_VALUE;
    const _ZE_LayerRecord* layer = stream->layer;
    SG_COORDREF ref = layer->coordref;
    x->has_z = (layer->eflags & kSdoFeatHasZ) ? 1 : 0;
    x->has_m = (layer->eflags & kSdoFeatHasM) ? 1 : 0;
    const bool geodetic = (layer->layer_flags & kGeodetic) && x->spatial_release >= 10 &&
                          x->spatial_release <= 12 && x->search_mode == 1;
    // A compressed feature's arrays hold differences: its points come back
    // from the buffer first.
    int rc = 0;
    if (feature->comp && (rc = ZES_feature_uncompress(1, feature, nullptr)) != 0)
        return rc;
    Shape shape;
    if ((rc = SgShapeCreate(ref, &shape.s)) != 0)
        return mapped(rc);
    const int entity = feature->entity & 0xff;
    // Areas go through areaToSg, which keeps the order of their rings. That function grows
    // vectors, hence the catch for lack of memory.
    if (entity == 8) {
        try {
            if ((rc = areaToSg(feature, ref, x->has_z, x->has_m, shape.s)) != 0)
                return mapped(rc);
        } catch (const std::bad_alloc&) {
            return ZE_OUT_OF_SVMEM;
        }
    } else if ((rc = ZES_shape_to_sg(feature, shape.s)) != 0) {
        return rc;
    }
    if (x->search_mode == 1) {
        // A window: an area of at most five points as it is, anything else
        // by its envelope (a point stays a point, a flat line a line).
        int32_t points = 0;
        SgShapeGetNumPoints(shape.s, 0, 0, &points);
        // Five points are enough for a closed rectangle, four corners and the first one repeated.
        if (!(entity == 8 && points <= 5)) {
            double e[8];
            if ((rc = planeEnvelope(feature, ref, e)) != 0)
                return mapped(rc);
            Shape window;
            if ((rc = SgShapeCreate(ref, &window.s)) != 0)
                return mapped(rc);
            const double w = e[2] - e[0], h = e[3] - e[1];
            if (entity == 1) {
                const SG_POINT p = {e[0], e[1]};
                rc = SgShapeGeneratePoint(1, &p, nullptr, nullptr, window.s);
            } else if ((entity == 4 || entity == 2) && ((w == 0) != (h == 0))) {
                // Exactly one of width and height is zero here. A line from (0, 5) to (10, 5) has
                // w = 10 and h = 0 and stays a line, since its rectangle would have no area. A
                // diagonal line goes to the rectangle branch.
                const SG_POINT p[2] = {{e[0], e[1]}, {e[2], e[3]}};
                const int32_t part = 0;
                rc = SgShapeGenerateSimpleLine(2, 1, &part, p, nullptr, nullptr, window.s);
            } else {
                const SG_ENVELOPE r = {e[0], e[1], e[2], e[3]};
                rc = SgShapeGenerateRectangle(&r, window.s);
            }
            if (rc != 0)
                return mapped(rc);
            // The window takes the place of the shape. The old handle moves into the local object
            // and is freed at the end of this block.
            std::swap(shape.s, window.s);
        }
    }
    int32_t size = 0;
    if ((rc = SgShapeGetBinarySize(shape.s, &size)) != 0)
        return mapped(rc);
    // The buffer is kept from shape to shape and only grows. Its old contents are not needed, so
    // it is freed and allocated anew. The capacity is 0 in between, so a failed malloc does not
    // leave a size beside a null pointer.
    if (x->shape_capacity < size) {
        std::free(x->shape_buffer);
        x->shape_capacity = 0;
        x->shape_buffer = static_cast<uint8_t*>(std::malloc(size_t(size)));
        if (!x->shape_buffer)
            return ZE_OUT_OF_SVMEM;
        x->shape_capacity = size;
    }
    int32_t written = 0;
    rc = SgShapeToBinaryByteOrder(shape.s, x->shape_capacity, &written, x->shape_buffer,
                                  SG_BYTE_ORDER_NATIVE);
    if (rc != 0)
        return mapped(rc);
    // A feature whose CAD payload is a shape buffer with curves the type
    // can hold (circular arcs) is written from that payload: its arcs stay
    // arcs instead of their vertices.
    const uint8_t* source = x->shape_buffer;
    int32_t source_bytes = written;
    std::vector<uint8_t> payload;
    if (x->search_mode != 1 && ZES_comp_feature_entity_has_cad(feature)) {
        const unsigned char* at = nullptr;
        LONG n = 0;
        ZES_get_cad_buffer(feature, &at, &n);
        LONG size = 0;
        const unsigned char* data =
            at != nullptr && n > 0 ? ZES_decode_varLONG_bounded(at, at + n, &size) : nullptr;
        // The payload carries its own length in front. It is used only if it can hold the
        // four-byte first word and does not claim more than what remains of the CAD buffer.
        if (data != nullptr && size >= 4 && size <= (at + n) - data) {
            uint32_t word = 0;
            std::memcpy(&word, data, 4);
            int not_exportable = 0;
            // The payload is passed over when the check works and says it cannot be exported. If
            // the check itself fails, the payload is still taken and the export below decides.
            if (word != kCadNotAShape &&
                !(CanExportToSDOGeometry(data, int32_t(size), &not_exportable) == 0 &&
                  not_exportable == 1)) {
                try {
                    // The export reads from this vector, so it is declared outside the block and
                    // lives until the export has run.
                    payload.assign(data, data + size);
                } catch (const std::bad_alloc&) {
                    return ZE_OUT_OF_SVMEM;
                }
                source = payload.data();
                source_bytes = int32_t(size);
            }
        }
    }
    double tolerance = 0;
    SgCoordRefGetXYClusterTol(ref, &tolerance);
    int status = 0;
    x->export_record = ExportToSDOGeometry(tolerance, source, source_bytes, x->has_z, x->has_m,
                                           geodetic ? 1 : 0, &status);
    if (!x->export_record) {
        ZES_print_zelerr(logOf(stream), 0,
                         "db_sqltype_buffer_feature::Error generating SdoGEOMETRY,\n");
        return DB_SDO_NO_EXPORT;
    }
    // The exported point is changed in place into a small rectangle before it is buffered.
    if (geodetic && entity == 1)
        S_xform_srch_pt_unit_geod_win(x, x->export_record.get());
    // Tells the element writer that the row's collections may still hold an earlier shape; it
    // trims them and clears the mark.
    x->collections_dirty = 1;
    // A search fills the separate arrays that db_sqltype_bind_columns binds, a write fills the
    // object that db_sqltype_bind_columns2 binds.
    rc = x->search_mode == 1 ? db_sqltype_buffer_element(stream, row)
                             : db_sqltype_buffer_element2(stream, row);
    x->export_record.reset();
    if (rc != 0)
        return rc;
    double e[8];
    // The extent comes from the feature itself, not from a window or a CAD payload. A missing Z is
    // passed as 0.0 and a missing measure as NaN. If the conversion fails, the extent is not
    // updated and the row still counts.
    if (planeEnvelope(feature, ref, e) == 0)
        db_layer_update_extent(stream, e[0], e[1], e[2], e[3], x->has_z ? e[4] : 0.0,
                               x->has_m ? e[6] : NAN, x->has_z ? e[5] : 0.0, x->has_m ? e[7] : NAN);
    if (x->layer_srid != 0) {
        x->srids[size_t(row)] = x->layer_srid;
        x->srid_inds[size_t(row)] = 0;
    } else {
        x->srid_inds[size_t(row)] = -1;
    }
    // The row is fully buffered by now, so this code comes in addition to the data, not in place
    // of it.
    return status == SDO_OUTSIDE_GEODETIC ? static_cast<int>(SDO_OUTSIDE_GEODETIC) : 0;
}

// Marks the separate values of a row as an empty shape. From release 10 on SDO_GTYPE is null as
// well; before that it is sent with the value the caller has already stored in gtypes. The stream
// and the row are not checked here.
void S_buffer_NilShape(_DB_StreamRecord* stream, int32_t row) {
    DB_SDO_BUFFERS* x = stream->sdo;
    const size_t r = size_t(row);
    x->gtype_inds[r] = x->spatial_release >= 10 ? -1 : 0;
    x->srid_inds[r] = -1;
    auto* p = static_cast<SDO_POINT_ind*>(x->point_inds[r]);
    if (p)
        p->_atomic = OCI_IND_NULL;
    x->elem_inds[r] = x->ordinate_inds[r] = -1;
}

// Writes the export record into the separate values of the row. Points too go into the
// collections, so the point object is marked null. The type and collection indicators turn to not
// null only after the append has worked.
int db_sqltype_buffer_element(_DB_StreamRecord* stream, int32_t row) {
    if (!stream || !stream->sdo || !stream->sdo->export_record)
        return ZE_INVALID_POINTER;
    DB_SDO_BUFFERS* x = stream->sdo;
    const sdoGEOMETRY& r = *x->export_record;
    const size_t k = size_t(row);
    x->gtypes[k] = int32_t(r.gtype);
    // The kind is the type without its dimension digits: 2003 and 3003 both give 3, and 2000 gives
    // 0, an empty shape.
    const int32_t kind = S_get_base_gtype(x->spatial_release, int32_t(r.gtype));
    if (kind == 0) {
        S_buffer_NilShape(stream, row);
        return 0;
    }
    int rc = 0;
    if (x->collections_dirty) {
        if ((rc = trim(stream, static_cast<OCIColl*>(x->elem_infos[k]))) != 0 ||
            (rc = trim(stream, static_cast<OCIColl*>(x->ordinates[k]))) != 0)
            return rc;
        x->collections_dirty = 0;
    }
    rc = appendRecord(stream, x, r, static_cast<OCIColl*>(x->elem_infos[k]),
                      static_cast<OCIColl*>(x->ordinates[k]),
                      "db_sqltype_buffer_element::ELEVATION IS A NaN.\n",
                      "db_sqltype_buffer_element::MEASURE IS A NaN.\n");
    if (rc != 0)
        return rc;
    if (auto* p = static_cast<SDO_POINT_ind*>(x->point_inds[k]))
        p->_atomic = OCI_IND_NULL;
    x->gtype_inds[k] = 0;
    x->elem_inds[k] = x->ordinate_inds[k] = 0;
    return 0;
}

// Writes the export record into the row's geometry object. An empty shape becomes an object that
// is itself not null but whose attributes are all null. A point in point mode fills SDO_POINT and
// nulls the collections, any other shape does the reverse, so a shape with vertices has exactly
// one of the two forms.
int db_sqltype_buffer_element2(_DB_StreamRecord* stream, int32_t row) {
    if (!stream || !stream->sdo || !stream->sdo->export_record)
        return ZE_INVALID_POINTER;
    DB_SDO_BUFFERS* x = stream->sdo;
    const sdoGEOMETRY& r = *x->export_record;
    auto* g = static_cast<SDO_GEOMETRY_TYPE*>(x->geometries[row]);
    auto* i = static_cast<SDO_GEOMETRY_ind*>(x->geometry_inds[row]);
    i->_atomic = OCI_IND_NOTNULL;
    db_oci_NUMBER_from_int(stream->conn, int(r.gtype), OCI_NUMBER_SIGNED, &g->sdo_gtype);
    const int32_t kind = S_get_base_gtype(x->spatial_release, int32_t(r.gtype));
    if (kind == 0) {
        i->sdo_gtype = i->sdo_srid = i->sdo_point._atomic = OCI_IND_NULL;
        i->sdo_elem_info = i->sdo_ordinates = OCI_IND_NULL;
        return 0;
    }
    int rc = 0;
    if (x->collections_dirty) {
        if ((rc = trim(stream, g->sdo_elem_info)) != 0 ||
            (rc = trim(stream, g->sdo_ordinates)) != 0)
            return rc;
        x->collections_dirty = 0;
    }
    if (x->point_mode && kind == 1) {
        db_oci_NUMBER_from_double(stream->conn, r.point_x, &g->sdo_point.x);
        db_oci_NUMBER_from_double(stream->conn, r.point_y, &g->sdo_point.y);
        // The layer must have Z, the shape must carry it, and it must be a number. Otherwise z
        // alone is null and the point is still written.
        if (x->has_z && r.hasZ && !std::isnan(r.point_z)) {
            db_oci_NUMBER_from_double(stream->conn, r.point_z, &g->sdo_point.z);
            i->sdo_point.z = OCI_IND_NOTNULL;
        } else {
            i->sdo_point.z = OCI_IND_NULL;
        }
        i->sdo_point._atomic = i->sdo_gtype = i->sdo_point.x = i->sdo_point.y = OCI_IND_NOTNULL;
        i->sdo_elem_info = i->sdo_ordinates = OCI_IND_NULL;
    } else {
        rc = appendRecord(stream, x, r, g->sdo_elem_info, g->sdo_ordinates,
                          "db_sqltype_buffer_element2::ELEVATION IS A NaN.\n",
                          "db_sqltype_buffer_element2::MEASURE IS A NaN.\n");
        if (rc != 0)
            return rc;
        i->sdo_gtype = i->sdo_elem_info = i->sdo_ordinates = OCI_IND_NOTNULL;
        i->sdo_point._atomic = OCI_IND_NULL;
    }
    // The SRID is the one from the layer's metadata row, not one from the export record; 0 means
    // the layer has none.
    if (x->layer_srid != 0) {
        db_oci_NUMBER_from_int(stream->conn, x->layer_srid, OCI_NUMBER_SIGNED, &g->sdo_srid);
        i->sdo_srid = OCI_IND_NOTNULL;
    } else {
        i->sdo_srid = OCI_IND_NULL;
    }
    return 0;
}

// Replaces a point by a rectangle whose half sides are the metadata tolerances divided by the
// constants below. For gtype 2001 at (10, 20) with both tolerances 0.05, dx and dy are about
// 4.5e-7, the ordinates become 10 - dx, 20 - dy, 10 + dx, 20 + dy, and the gtype becomes 2003.
int S_xform_srch_pt_unit_geod_win(DB_SDO_BUFFERS* x, sdoGEOMETRY* r) {
    const int32_t d = int32_t(r->gtype / 1000) < 2 ? 2 : int32_t(r->gtype / 1000);
    const double dx = x->metadata_tolerance[0] / 110600.0, dy = x->metadata_tolerance[1] / 111300.0;
    // The coordinates are copied out before the ordinates are overwritten below. A first pair in
    // the ordinates takes precedence over point_x and point_y.
    double px = r->point_x, py = r->point_y;
    if (r->cOrdinates >= 2 && r->ordinates.size() >= 2) {
        px = r->ordinates[0];
        py = r->ordinates[1];
    }
    const double xmin = px - dx, xmax = px + dx, ymin = py - dy, ymax = py + dy;
    if (r->ordinates.size() < size_t(2 * d))
        r->ordinates.resize(size_t(2 * d));
    r->ordinate_capacity = r->cOrdinates = 2 * d;
    r->srid = 0;
    if (r->elements.empty())
        r->elements.resize(1);
    // In Oracle's notation this is one element that starts at ordinate 1 and is an outer ring
    // given as a rectangle by two opposite corners. Any further triplets stay in the vector, but a
    // count of 1 keeps appendRecord from reading them.
    r->elements[0] = sdoTRIPLET_Construct(1, 1003, 3);
    r->cElements = 1;
    // The fill leaves 0 in the places of Z and measure. With d = 3 the ordinates are xmin, ymin,
    // 0, xmax, ymax, 0, which is why the second corner starts at index d.
    std::fill(r->ordinates.begin(), r->ordinates.begin() + 2 * d, 0.0);
    r->ordinates[0] = xmin;
    r->ordinates[1] = ymin;
    r->ordinates[size_t(d)] = xmax;
    r->ordinates[size_t(d) + 1] = ymax;
    r->gtype = uint32_t(d * 1000 + 3);
    return 0;
}

// Sets the indicators of a row's geometry object. -1 makes the geometry null; any other value
// marks it as present in the form that point_mode selects. The given number itself is not stored,
// unlike in db_sqltype_set_indicator.
void db_sqltype_set_indicator2(_DB_StreamRecord* stream, int16_t indicator, int32_t row) {
    if (!stream || !stream->sdo || row < 0 || row >= stream->sdo->rows)
        return;
    DB_SDO_BUFFERS* x = stream->sdo;
    auto* i = static_cast<SDO_GEOMETRY_ind*>(x->geometry_inds[row]);
    if (indicator == -1) {
        x->gtypes[size_t(row)] = 0;
        i->_atomic = i->sdo_srid = OCI_IND_NULL;
        i->sdo_point._atomic = i->sdo_point.x = i->sdo_point.y = i->sdo_point.z = OCI_IND_NULL;
        i->sdo_elem_info = i->sdo_ordinates = OCI_IND_NULL;
        // Before release 10 SDO_GTYPE stays marked as not null even here, the rule
        // S_buffer_NilShape follows for the separate values.
        i->sdo_gtype = x->spatial_release >= 10 ? OCI_IND_NULL : OCI_IND_NOTNULL;
        return;
    }
    i->_atomic = i->sdo_gtype = OCI_IND_NOTNULL;
    i->sdo_srid = x->srids[size_t(row)] != 0 ? OCI_IND_NOTNULL : OCI_IND_NULL;
    if (x->point_mode) {
        i->sdo_point._atomic = i->sdo_point.x = i->sdo_point.y = i->sdo_point.z = OCI_IND_NOTNULL;
        i->sdo_elem_info = i->sdo_ordinates = OCI_IND_NULL;
    } else {
        i->sdo_point._atomic = OCI_IND_NULL;
        i->sdo_elem_info = i->sdo_ordinates = OCI_IND_NOTNULL;
    }
}

// Does the same for the separate values. The indicator is stored as given, in the point object or
// in both collections as point_mode selects. The type and its indicator change only for -1, and
// the SRID indicator follows the stored SRID whatever the argument.
void db_sqltype_set_indicator(_DB_StreamRecord* stream, int16_t indicator, int32_t row) {
    if (!stream || !stream->sdo || row < 0 || row >= stream->sdo->rows)
        return;
    DB_SDO_BUFFERS* x = stream->sdo;
    const size_t r = size_t(row);
    if (indicator == -1) {
        x->gtypes[r] = 0;
        x->gtype_inds[r] = x->spatial_release >= 10 ? -1 : 0;
    }
    x->srid_inds[r] = x->srids[r] != 0 ? 0 : -1;
    if (x->point_mode) {
        if (auto* p = static_cast<SDO_POINT_ind*>(x->point_inds[r]))
            p->_atomic = p->x = p->y = p->z = indicator;
    } else {
        x->elem_inds[r] = x->ordinate_inds[r] = indicator;
    }
}

// Finds the positions, counted from 0, of the spatial column and the two annotation columns in a
// list of names, and decides whether the list must be extended. -1 stands for an absent column.
// Earlier results are cleared first, so it can be called again for a new list. The names may be
// null only if the count is not positive.
int db_sqltype_set_annocad_info(_DB_StreamRecord* stream, const WCHAR* const* names,
                                int32_t count) {
    if (!stream || !stream->layer || (!names && count > 0))
        return ZE_INVALID_POINTER;
    DB_SDO_BUFFERS* x = db_sqltype_section(stream);
    if (!x)
        return ZE_OUT_OF_SVMEM;
    const ULONG f = stream->layer->eflags;
    const bool anno = (f & 0x200000) != 0;
    // Bit 0x20 rules out both extra columns. Without it either of the other two bits calls for the
    // CAD column, while 0x200000 alone decides whether the text column is appended as well.
    const bool annocad = !(f & 0x20) && (f & (0x200000 | 0x400000));
    x->spatial_present = 0;
    x->spatial_position = x->cad_position = x->text_position = -1;
    x->columns_extended = 0;
    x->appended.clear();
    x->appended_count = 0;
    // The column part of a name: after its last dot, without quotes.
    auto column = [](const WCHAR* name) {
        std::u16string n(name ? name : u"");
        // For A.ROADS."SHAPE" the last dot is at index 7, the quoted name remains, and the quotes
        // go because both ends have one.
        const size_t dot = n.rfind(u'.');
        if (dot != std::u16string::npos)
            n = n.substr(dot + 1);
        if (n.size() >= 2 && n.front() == u'"' && n.back() == u'"')
            n = n.substr(1, n.size() - 2);
        return n;
    };
    auto same = [](const std::u16string& a, const WCHAR* b) {
        return ZES_wstrlen(b) == a.size() && ZES_wstrcasecmp(a.c_str(), b) == 0;
    };
    try {
        for (int32_t i = 0; i < count; ++i) {
            const std::u16string c = column(names[i]);
            // The first match counts for the spatial column, the last match for the other two.
            if (!x->spatial_present && same(c, stream->layer->spatial_column)) {
                x->spatial_present = 1;
                x->spatial_position = i;
            }
            if (annocad && same(c, u"ZE_ANNO_CAD_DATA"))
                x->cad_position = i;
            if (annocad && same(c, u"ZE_ANNO_TEXT"))
                x->text_position = i;
        }
        // The list is extended only if it has the spatial column and names neither of the two
        // others. For OBJECTID and SHAPE in a layer with the 0x200000 bit, the CAD data gets
        // position 2 and the text position 3, and appended holds four names; without that bit it
        // holds three.
        if (x->spatial_present && annocad && x->cad_position == -1 && x->text_position == -1) {
            x->cad_position = count;
            if (anno)
                x->text_position = count + 1;
            x->columns_extended = 1;
            for (int32_t i = 0; i < count; ++i)
                x->appended.emplace_back(names[i] ? names[i] : u"");
            x->appended.emplace_back(u"ZE_ANNO_CAD_DATA");
            if (anno)
                x->appended.emplace_back(u"ZE_ANNO_TEXT");
            x->appended_count = count + (anno ? 2 : 1);
        }
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    return 0;
}

// Builds the SDO_GTYPE from the shape type and the layer's dimensions. Type 8 in a plain layer
// gives 2003, type 264 gives 3007 with Z and 4007 with Z and measures. An unknown type gives 0.
int32_t db_sqltype_get_gtype(const _DB_StreamRecord* stream, int32_t shape_type) {
    if (!stream || !stream->layer)
        return 0;
    int32_t kind;
    switch (shape_type) {
    case 0:
        kind = 0;
        break;
    case 1:
        kind = 1;
        break;
    case 2:
    case 4:
        kind = 2;
        break;
    case 8:
        kind = 3;
        break;
    case 257:
        kind = 5;
        break;
    case 258:
    case 260:
        kind = 6;
        break;
    case 264:
        kind = 7;
        break;
    default:
        return 0;
    }
    const int32_t release = stream->sdo ? stream->sdo->spatial_release : 0;
    // A release of 0, as when there is no section or the release has not been asked yet, also
    // gives the bare kind.
    if (release < 7)
        return kind;
    const ULONG f = stream->layer->eflags;
    return 2000 + ((f & kSdoFeatHasZ) ? 1000 : 0) + ((f & kSdoFeatHasM) ? 1000 : 0) + kind;
}

// Reduces an SDO_GTYPE to its bare kind, so the buffering functions can test for an empty shape or
// a point without regard to dimensions. Up to release 6, and for values below 2000, the number is
// returned as it is.
int32_t S_get_base_gtype(int32_t release, int32_t gtype) {
    if (release <= 6 || gtype < 2000)
        return gtype;
    if (gtype < 3000)
        return gtype - 2000;
    if (gtype < 4000) {
        // The linear-referencing types have a 3 in the hundreds: 3302 leaves 302 and then 2, the
        // same kind as 3002.
        const int32_t rest = gtype - 3000;
        return rest > 300 ? rest - 300 : rest;
    }
    // With four dimensions the measure may be the third or the fourth, so the hundreds digit can
    // be 3 or 4: 4302 and 4402 both give 2, and 4003 gives 3.
    const int32_t rest = gtype - 4000;
    if (rest > 300 && rest < 400)
        return rest - 300;
    if (rest > 400)
        return rest - 400;
    return rest;
}

// Equal references return 0 at once and the second is not touched. Otherwise the result is the
// library's own code from the duplication, not mapped to an engine code.
int S_check_coordref(SG_COORDREF coordref, SG_COORDREF other) {
    if (SgCoordRefIsEqual(coordref, other))
        return 0;
    return SgCoordRefDuplicate(coordref, other);
}
