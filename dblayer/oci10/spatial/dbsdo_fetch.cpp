// The reading side of SDO_GEOMETRY features: a fetched object turned into
// the engine's shape (dbsdo_feat.h).

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "dbconn.h"
#include "dberror.h"
#include "dbobject.h"
#include "dboci.h"
#include "dbsdo_feat.h"
#include "dbspatialtype_arc.h"
#include "dbstream.h"
#include "shapegeom.h"
#include "zelcheck.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelshape.h"
#include "zelwstr.h"

namespace {

// Tested against the layer's eflags in db_sqltype_get_feature, which derives has_z and has_m from
// them for each row.
constexpr ULONG kSdoFetchHasZ = 0x10000;
constexpr ULONG kSdoFetchHasM = 0x80000;
// The import's type word: the shape buffer carries curves.
constexpr int32_t kCurvesInBuffer = 0x20000000;
// The release from which collections are read whole (10.1).
constexpr int32_t kWholeCollections = 13;

// Out of memory can arrive as the shape library's own code or as ZE_INTERNAL_NOMEM from the
// mapping; both leave here as ZE_OUT_OF_SVMEM, so callers have one code to test.
int sdoFetchMapped(int library) {
    if (library == SG_OUT_OF_MEMORY)
        return ZE_OUT_OF_SVMEM;
    const int rc = ZES_map_shape_error_to_zel(library);
    return rc == ZE_INTERNAL_NOMEM ? static_cast<int>(ZE_OUT_OF_SVMEM) : rc;
}

// A NULL z or m ordinate.
double nullOrdinate() {
    // A quiet NaN with a low payload bit set. The bits are copied with memcpy because reading them
    // through a double pointer would break the aliasing rules.
    const uint64_t bits = 0x7FF8000000000001ULL;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// The n entries of a collection from index 0, element by element or in one
// call: their number pointers and NULL marks.
int readCollection(_DB_ConnectionRecord* conn, DB_SDO_BUFFERS* x, OCIColl* c, int32_t n,
                   std::vector<const OCINumber*>& values, std::vector<bool>& nulls) {
    values.assign(size_t(n), nullptr);
    nulls.assign(size_t(n), false);
    if (n == 0)
        return 0;
    // Older releases fetch one element per call. The result holds pointers to the numbers, not
    // copies, so it must not outlive the fetched object.
    if (x->spatial_release < kWholeCollections) {
        for (int32_t k = 0; k < n; ++k) {
            int exists = 0, is_null = 0;
            void* e = nullptr;
            const int rc = db_oci_get_element(conn, c, k, &exists, &e, &is_null);
            if (rc != 0)
                return rc;
            if (!exists)
                return ZE_INVALID_SHAPE;
            values[size_t(k)] = static_cast<const OCINumber*>(e);
            nulls[size_t(k)] = is_null != 0;
        }
        return 0;
    }
    // These arrays live in the stream's buffers and only grow, so later rows reuse them; their
    // size can therefore exceed n, and n has to bound every loop over them.
    if (x->element_values.size() < size_t(n)) {
        x->element_values.resize(size_t(n));
        x->element_inds.resize(size_t(n));
    }
    int exists = 0;
    uint32_t got = uint32_t(n);
    const int rc = db_oci_get_element_array(conn, c, 0, &exists, x->element_values.data(),
                                            x->element_inds.data(), &got);
    if (rc != 0)
        return rc;
    // The count goes in as the number wanted and comes back as the number delivered. A short read
    // is refused, because the entries past it would be left over from an earlier row.
    if (got != uint32_t(n))
        return ZE_INVALID_SHAPE;
    for (int32_t k = 0; k < n; ++k) {
        values[size_t(k)] = static_cast<const OCINumber*>(x->element_values[size_t(k)]);
        nulls[size_t(k)] = *static_cast<const OCIInd*>(x->element_inds[size_t(k)]) == OCI_IND_NULL;
    }
    return 0;
}

} // namespace

// Makes sure that the work shape db_sqltype_get_feature builds into exists and stands on the
// layer's coordinate reference. A layer without a reference returns 0 and creates nothing, so a
// missing work shape stays missing.
int db_sqltype_check_feature_coordrefs(_DB_StreamRecord* stream) {
    if (!stream || !stream->sdo || !stream->layer)
        return ZE_INVALID_POINTER;
    DB_SDO_BUFFERS* x = stream->sdo;
    SG_COORDREF ref = stream->layer->coordref;
    if (!ref)
        return 0;
    if (!x->work_shape) {
        const int rc = SgShapeCreate(ref, &x->work_shape);
        return rc == 0 ? 0 : sdoFetchMapped(rc);
    }
    // A work shape on another reference is made again on the layer's.
    SG_COORDREF have = nullptr;
    int rc = SgCoordRefCreate(&have);
    if (rc != 0)
        return sdoFetchMapped(rc);
    // A failure to read the work shape's reference counts as "different", which leads to a new
    // shape rather than to an error.
    const bool same = SgShapeGetCoordRef(x->work_shape, have) == 0 && SgCoordRefIsEqual(have, ref);
    SgCoordRefFree(have);
    if (same)
        return 0;
    SgShapeFree(x->work_shape);
    // Cleared before the new shape is made, so that a failed SgShapeCreate does not leave a
    // pointer to the freed one.
    x->work_shape = nullptr;
    rc = SgShapeCreate(ref, &x->work_shape);
    return rc == 0 ? 0 : sdoFetchMapped(rc);
}

// Has two results: the full type number is stored in the import record, where the import and the
// invalid-shape mark need it, and the base kind is returned. It must therefore run before
// ImportFromSDOGeometry. A NULL type is taken as 0.
int32_t db_sqltype_ops_get_gtype(_DB_ConnectionRecord* conn, DB_SDO_BUFFERS* x, int32_t row) {
    (void)row;
    int gtype = 0;
    if (x->current_ind && x->current_ind->sdo_gtype != OCI_IND_NULL)
        db_oci_NUMBER_to_int(conn, &x->current->sdo_gtype, OCI_NUMBER_SIGNED, &gtype);
    x->import_record.gtype = uint32_t(gtype);
    return S_get_base_gtype(x->spatial_release, gtype);
}

// True when the kind is 1 and the SDO_POINT attribute itself is not NULL. A point without that
// attribute is read from the element and ordinate collections like other shapes.
int db_sqltype_ops_is_point(const SDO_GEOMETRY_ind* indicators, int32_t kind) {
    return kind == 1 && indicators && indicators->sdo_point._atomic != OCI_IND_NULL ? 1 : 0;
}

// Fills the record as one element with no ordinates; the coordinates travel in point_x, point_y
// and point_z instead of the ordinate vector. No m value is read on this path.
void db_sqltype_get_SdoPoint(_DB_StreamRecord* stream) {
    DB_SDO_BUFFERS* x = stream->sdo;
    sdoGEOMETRY& r = x->import_record;
    r.cElements = 1;
    r.cOrdinates = 0;
    const SDO_POINT_ind& i = x->current_ind->sdo_point;
    if (i.x != OCI_IND_NULL)
        db_oci_NUMBER_to_double(stream->conn, &x->current->sdo_point.x, &r.point_x);
    if (i.y != OCI_IND_NULL)
        db_oci_NUMBER_to_double(stream->conn, &x->current->sdo_point.y, &r.point_y);
    if (x->has_z) {
        // A NULL z of an SDO_POINT becomes 0.0, unlike a NULL z in the ordinate collection, which
        // becomes a NaN.
        r.point_z = 0.0;
        if (i.z != OCI_IND_NULL)
            db_oci_NUMBER_to_double(stream->conn, &x->current->sdo_point.z, &r.point_z);
    }
}

// Turns the flat SDO_ELEM_INFO numbers into triplets of offset, element type and interpretation.
// Six entries give n = 2, and entries 3, 4 and 5 form the second triplet. A NULL entry makes the
// whole shape invalid.
int db_sqltype_get_ElementInfo(_DB_ConnectionRecord* conn, DB_SDO_BUFFERS* x) {
    sdoGEOMETRY& r = x->import_record;
    const int32_t n = x->element_count / 3;
    try {
        // The vector is never shrunk for a smaller geometry, so cElements, not elements.size(),
        // tells how many triplets belong to the current row.
        if (r.element_capacity < n || r.elements.size() < size_t(n)) {
            r.elements.resize(size_t(n));
            r.element_capacity = n;
        }
        std::vector<const OCINumber*> values;
        std::vector<bool> nulls;
        int rc = readCollection(conn, x, x->current->sdo_elem_info, 3 * n, values, nulls);
        if (rc != 0)
            return rc;
        for (int32_t k = 0; k < n; ++k) {
            int v[3] = {0, 0, 0};
            for (int j = 0; j < 3; ++j) {
                const size_t at = size_t(3 * k + j);
                if (nulls[at] ||
                    db_oci_NUMBER_to_int(conn, values[at], OCI_NUMBER_SIGNED, &v[j]) != 0)
                    return ZE_INVALID_SHAPE;
            }
            r.elements[size_t(k)] = sdoTRIPLET_Construct(v[0], v[1], v[2]);
        }
        r.cElements = n;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    return 0;
}

// Must follow db_sqltype_get_ElementInfo, because the triplets decide which ordinates are read.
// Ordinates of elements with type 0 are left out and the rest are written without gaps;
// S_filter_EType0 then brings the triplets into line.
int db_sqltype_get_Ordinates(_DB_ConnectionRecord* conn, DB_SDO_BUFFERS* x) {
    sdoGEOMETRY& r = x->import_record;
    const int32_t n = x->ordinate_count;
    try {
        if (r.ordinate_capacity < n || r.ordinates.size() < size_t(n)) {
            r.ordinates.resize(size_t(n));
            r.ordinate_capacity = n;
        }
        std::vector<const OCINumber*> values;
        std::vector<bool> nulls;
        int rc = readCollection(conn, x, x->current->sdo_ordinates, n, values, nulls);
        if (rc != 0)
            return rc;
        r.cOrdinates = n;
        bool etype0 = false;
        int32_t stored = 0;
        // A NULL x or y, or a number that does not convert, fails the shape, and bad_ordinate
        // records the NULL case. A NULL z or m is tolerated and becomes a NaN.
        auto value = [&](int32_t at, bool xy, double* out) {
            if (nulls[size_t(at)]) {
                if (xy) {
                    x->bad_ordinate = 1;
                    return false;
                }
                *out = nullOrdinate();
                return true;
            }
            return db_oci_NUMBER_to_double(conn, values[size_t(at)], out) == 0;
        };
        for (int32_t e = 0; e < r.cElements; ++e) {
            const sdoTRIPLET& t = r.elements[size_t(e)];
            const int32_t start = t.offset - 1;
            // Offsets count from 1 and an element runs up to the next one's offset. With offsets 1
            // and 11 the first covers indexes 0 to 9. A compound header that shares its offset
            // with its first part gets an empty range, so those ordinates are copied once, by the
            // part.
            const int32_t limit = e + 1 < r.cElements ? r.elements[size_t(e) + 1].offset - 1 : n;
            if (t.etype == 0) {
                etype0 = true;
                continue;
            }
            if (start < 0 || limit > n || start > limit)
                return ZE_INVALID_SHAPE;
            // The flags are 0 or 1, so a vertex has two to four ordinates, stored as x, y, then z,
            // then m. The loop takes whole vertices only.
            const int32_t per = 2 + x->has_z + x->has_m;
            for (int32_t v = start; v + per <= limit; v += per) {
                double d = 0;
                if (!value(v, true, &d))
                    return ZE_INVALID_SHAPE;
                r.ordinates[size_t(stored++)] = d;
                if (!value(v + 1, true, &d))
                    return ZE_INVALID_SHAPE;
                r.ordinates[size_t(stored++)] = d;
                int32_t k = v + 2;
                if (x->has_z) {
                    if (!value(k++, false, &d))
                        return ZE_INVALID_SHAPE;
                    r.ordinates[size_t(stored++)] = d;
                }
                if (x->has_m) {
                    if (!value(k++, false, &d))
                        return ZE_INVALID_SHAPE;
                    r.ordinates[size_t(stored++)] = d;
                }
            }
        }
        if (etype0) {
            // The reduced count has to be set before the filter runs, since S_filter_EType0 reads
            // cOrdinates as the number of ordinates kept.
            r.cOrdinates = stored;
            return S_filter_EType0(&r);
        }
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    return 0;
}

// Removes the triplets of type 0 and lowers the offsets behind them. It does not touch the
// ordinates, which db_sqltype_get_Ordinates has already closed up.
int S_filter_EType0(sdoGEOMETRY* r) {
    try {
        std::vector<sdoTRIPLET> kept;
        kept.reserve(size_t(r->cElements));
        int32_t dropped = 0;
        for (int32_t e = 0; e < r->cElements; ++e) {
            sdoTRIPLET t = r->elements[size_t(e)];
            if (t.etype == 0) {
                const int32_t next = e + 1 < r->cElements ? r->elements[size_t(e) + 1].offset
                                                          : r->cOrdinates + dropped + 1;
                // The length of the skipped element is added to the shift. With a type 0 element
                // at offset 1 and a ring at offset 7, dropped becomes 6 and the ring moves to 7 -
                // 6 = 1. For a type 0 element at the end the sum no longer matters, as no offset
                // follows.
                dropped += next - t.offset;
                continue;
            }
            t.offset -= dropped;
            kept.push_back(t);
        }
        // If no triplet was removed, no offset moved either, and the copy back can be skipped.
        if (int32_t(kept.size()) != r->cElements) {
            std::copy(kept.begin(), kept.end(), r->elements.begin());
            r->cElements = int32_t(kept.size());
        }
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    return 0;
}

// Converts one fetched row in stages: the object's header, the import record, the shape buffer,
// the work shape and at last the feature. An extent query stops after the import. Without a
// feature, or with build_feature off, the result stays in the work shape.
int db_sqltype_get_feature(_DB_StreamRecord* stream, int32_t row, _ZE_ShapeRecord* feature) {
    if (!stream || !stream->sdo || !stream->layer || !stream->conn)
        return ZE_INVALID_POINTER;
    DB_SDO_BUFFERS* x = stream->sdo;
    if (row < 0 || row >= x->rows || !x->geometries)
        return ZE_INVALID_PARAM_VALUE;
    // The shape is built in the work shape (an extent query needs none).
    if (!x->work_shape && !x->extent_query)
        return ZE_INVALID_POINTER;
    _DB_ConnectionRecord* conn = stream->conn;
    const ULONG flags = stream->layer->eflags;
    sdoGEOMETRY& r = x->import_record;
    x->has_z = r.hasZ = (flags & kSdoFetchHasZ) ? 1 : 0;
    x->has_m = r.hasM = (flags & kSdoFetchHasM) ? 1 : 0;
    x->null_geometry = 0;
    x->bad_ordinate = 0;
    DB_GEOM_WORK work{0};
    DB_GEOM_HEADER header{};
    header.work = &work;
    // DB_GEOM_NULL and DB_GEOM_EMPTY are ordinary outcomes handled below; other non-zero codes end
    // the row. The header is copied to the stream's buffers first because the helper functions
    // read the object from there.
    int status =
        db_oci_get_geom_info(conn, &header, static_cast<SDO_GEOMETRY_TYPE*>(x->geometries[row]),
                             static_cast<SDO_GEOMETRY_ind*>(x->geometry_inds[row]));
    x->current = header.geometry;
    x->current_ind = header.indicators;
    x->element_count = header.num_elem_info;
    x->ordinate_count = header.num_ordinates;
    x->point_mode = header.point_only;
    r.srid = int32_t(work.srid);
    // A NULL geometry is reported through null_geometry alone: the return is 0 and neither the
    // work shape nor the feature is changed.
    if (status == DB_GEOM_NULL) {
        x->null_geometry = 1;
        return 0;
    }
    uint8_t* densified = nullptr;
    int32_t imported = 0; // bytes of the import's shape buffer (before densifying)
    if (status == DB_GEOM_EMPTY && x->extent_query)
        return 0; // no rectangle: the accumulator stays as it is
    if (status == DB_GEOM_EMPTY) {
        status = SgShapeMakeNil(x->work_shape);
    } else if (status != 0) {
        return status;
    } else {
        const int32_t kind = db_sqltype_ops_get_gtype(conn, x, row);
        if (db_sqltype_ops_is_point(x->current_ind, kind)) {
            db_sqltype_get_SdoPoint(stream);
        } else {
            int rc = db_sqltype_get_ElementInfo(conn, x);
            if (rc == 0)
                rc = db_sqltype_get_Ordinates(conn, x);
            if (rc != 0)
                return rc;
        }
        int32_t size = 0, flag = 0;
        // The field outlives the row, so it is cleared before the import; otherwise the curve bit
        // of an earlier row could be taken for this one's.
        x->imported_type = 0;
        int rc = ImportFromSDOGeometry(&r, 1, &x->shape_capacity, &x->shape_buffer, &size,
                                       &x->imported_type, &flag);
        imported = size;
        // Import failures end the row even with invalidshape_mode on; that mode covers only the
        // building of the work shape further down.
        if (rc != 0)
            return rc == SDO_OUT_OF_MEMORY ? static_cast<int>(ZE_OUT_OF_SVMEM)
                                           : static_cast<int>(ZE_INVALID_SHAPE);
        if (x->extent_query) {
            // The optimized rectangle's corners go to the extent accumulator.
            const double* o = r.ordinates.data();
            const int32_t n = r.cOrdinates;
            _DB_StreamRecord* s = stream;
            // The rectangle is two vertices, lower corner first, each in the order x, y, z, m.
            // Fewer than four ordinates leave the extent unchanged.
            if (x->has_z && x->has_m && n >= 8) {
                s->extent_minx = o[0], s->extent_miny = o[1], s->extent_minz = o[2];
                s->extent_minm = o[3], s->extent_maxx = o[4], s->extent_maxy = o[5];
                s->extent_maxz = o[6], s->extent_maxm = o[7];
            } else if (x->has_z && n >= 6) {
                s->extent_minx = o[0], s->extent_miny = o[1], s->extent_minz = o[2];
                s->extent_maxx = o[3], s->extent_maxy = o[4], s->extent_maxz = o[5];
            } else if (x->has_m && n >= 6) {
                s->extent_minx = o[0], s->extent_miny = o[1], s->extent_minm = o[2];
                s->extent_maxx = o[3], s->extent_maxy = o[4], s->extent_maxm = o[5];
            } else if (n >= 4) {
                s->extent_minx = o[0], s->extent_miny = o[1];
                s->extent_maxx = o[2], s->extent_maxy = o[3];
            }
            return 0;
        }
        if (size == 0) {
            status = SgShapeMakeNil(x->work_shape);
        } else {
            int32_t dsize = 0;
            // Without a densified copy the import's buffer is used as it is. Either way
            // shape_buffer keeps the undensified form, which the CAD payload needs later.
            densified = DensifyOVINGeometry(x->shape_buffer, size, &dsize);
            const uint8_t* source = densified ? densified : x->shape_buffer;
            const int32_t length = densified ? dsize : size;
            int32_t type = 0;
            std::memcpy(&type, source, sizeof type);
            // The low byte chooses the reader, and masking keeps flag bits out of the comparison:
            // 0x20000005 still gives 5. The values listed go to the polygon reader, the others to
            // the general one.
            const int32_t base = type & 0xff;
            if (base == 5 || base == 15 || base == 19 || base == 25 || base == 51) {
                status = SgShapePolygonFromTrustedBinary(source, length, SG_BYTE_ORDER_NATIVE,
                                                         x->work_shape);
                if (status == 0) {
                    // Rings that meet are read as the rings they are made
                    // of. The rings are the ones the layer wrote (a loader's
                    // trusted rings among them): one that the check does not
                    // take as such rings is kept as read, not refused.
                    SgShapeSetInclusionsAreRings(x->work_shape, 1);
                    if (!SgShapeHasJoinedRings(x->work_shape))
                        status = SgShapeSetInclusionsAreRings(x->work_shape, 0);
                }
            } else {
                int32_t word = 0;
                status = SgShapeFromBinaryByteOrder(source, length, SG_BYTE_ORDER_NATIVE, &word,
                                                    x->work_shape, stream->invalidshape_mode);
            }
        }
    }
    // Freed before the status is examined, so the error return below does not leak it. It is null
    // on the paths that did not densify, which free accepts.
    std::free(densified);
    int invalid = 0;
    // With invalidshape_mode on, a shape that failed to build is still passed on and marked
    // instead of ending the row.
    if (status != 0) {
        const int code = sdoFetchMapped(status);
        if (!stream->invalidshape_mode)
            return code;
        invalid = 1;
    }
    if (!feature || !x->build_feature)
        return 0;
    int rc = ZES_shape_from_sg(x->work_shape, feature);
    if (rc != 0)
        return rc == ZE_INTERNAL_NOMEM ? static_cast<int>(ZE_OUT_OF_SVMEM) : rc;
    // An empty result gets its point count from the raw data: type 3003 with 30 ordinates gives 30
    // / 3 = 10. The test for 1000 avoids a division by zero. Adding 1000 to the entity keeps the
    // original kind recoverable.
    if (invalid) {
        // The mark of a shape that failed validation.
        if (feature->numofpts == 0 && r.gtype >= 1000)
            feature->numofpts = r.cOrdinates / LONG(r.gtype / 1000);
        feature->entity = SHORT(feature->entity + 1000);
    }
    // A shape with curves keeps its undensified form as its CAD payload.
    const bool curves = (x->imported_type & kCurvesInBuffer) != 0 && imported > 0;
    if (curves && (rc = S_sqltype_add_curves_to_cad(x, feature, imported)) != 0)
        return rc == -999 ? static_cast<int>(ZE_OUT_OF_SVMEM) : rc;
    rc = ZES_comp_feature_alloc(feature, feature->numofpts, LONG(flags), 0);
    if (rc != 0)
        return rc == ZE_INTERNAL_NOMEM ? static_cast<int>(ZE_OUT_OF_SVMEM) : rc;
    return ZES_feature_compress(feature, LONG(curves ? flags : flags & ~ULONG(0x600000)));
}

// Copies the import's buffer into the feature's CAD record, creating the record if the feature has
// none. A failed payload allocation is reported as -999, which db_sqltype_get_feature turns into
// ZE_OUT_OF_SVMEM.
int S_sqltype_add_curves_to_cad(DB_SDO_BUFFERS* section, _ZE_ShapeRecord* feature, int32_t size) {
    if (!section || !feature || size < 0 || (size > 0 && !section->shape_buffer))
        return ZE_INVALID_POINTER;
    if (!feature->cad && ZES_cad_create(&feature->cad) != 0)
        return ZE_OUT_OF_SVMEM;
    ZE_CAD cad = feature->cad;
    std::memcpy(cad->tag, "CaD", 4);
    if (ZES_cad_allocate_buffer(cad, size) != 0) {
        // The record stays attached to the feature, so its length must say that it holds no data.
        cad->length = 0;
        return -999;
    }
    if (size > 0)
        std::memcpy(cad->data, section->shape_buffer, size_t(size));
    cad->length = size;
    return 0;
}

// Readies a query for the layer's geometry column. The define buffers are allocated at the first
// use, and the columns are defined last because they belong to the prepared statement.
int db_sqltype_prepare_feature_query(_DB_StreamRecord* stream) {
    if (!stream || !stream->layer || !stream->conn)
        return ZE_INVALID_POINTER;
    if (!stream->sdo || !stream->sdo->define_ready) {
        const int rc = db_sqltype_allocate_define_buffers(stream);
        if (rc != 0)
            return rc;
    }
    const _ZE_LayerRecord* layer = stream->layer;
    WCHAR table[ZE_LAYER_NAME_LEN + ZE_LAYER_TABLE_LEN + 2];
    if (layer->owner[0])
        ZES_wsprintf(table, "%U.%U", layer->owner, layer->table);
    else
        ZES_wsprintf(table, "%U", layer->table);
    WCHAR sql[ZE_LAYER_NAME_LEN + ZE_LAYER_TABLE_LEN + 40];
    ZES_wsprintf(sql, "SELECT %U from %U", layer->spatial_column, table);
    DB_SDA_DEF* sda = &stream->spatial_sda[0];
    // The descriptor is released and set up afresh, so the same stream can prepare this query
    // again.
    db_sda_free(sda);
    db_sda_init(stream->conn, sda);
    sda->nbnd_cols = 0;
    sda->ndfn_cols = 1;
    int rc = db_stream_prepare_stmt(stream, sda, sql);
    if (rc != 0) {
        db_stream_err(stream, db_sda_oci_error(sda));
        return rc;
    }
    return db_sqltype_define_columns(stream, sda, 1);
}
