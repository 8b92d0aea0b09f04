/*
 * Turns the projection engine's horizon records into polygons and clips geometries with the shape
 * library. createGCSHorizon and createPCSHorizon fetch the records, have buildHorizonPolygon join,
 * invert and shrink the parts made by buildHorizonPart, then delete the records. The second half
 * works on shape cells, heap memory that holds one library handle. clipByShape converts a geometry
 * into the coordinate reference of the clipping shape before intersecting the two. Returned
 * geometries carry a reference for the caller, and returned cells must go to freeShape.
 */
#include "OruHorizon.h"

#include <cmath>
#include <vector>

#include "COruObjectList.h"
#include "COruPolygonImpl.h"
#include "IOruEnvelope.h"
#include "IOruFeatureGeometry.h"
#include "OruCsysDump.h"
#include "OruCsysTrace.h"
#include "OruObjectImpl.h"
#include "kellgeomops.h"
#include "kellutil.h"
#include "projeng.h"
#include "shapegeom.h"

namespace {

const char* replicateName(int r) {
    switch (r) {
    case PE_HORIZON_REPLICATE_NONE:
        return "none ";
    case PE_HORIZON_REPLICATE_LEFT:
        return "left ";
    case PE_HORIZON_REPLICATE_RIGHT:
        return "right";
    case PE_HORIZON_REPLICATE_BOTH:
        return "both ";
    default:
        return "?    ";
    }
}

// Must agree with the copies buildHorizonPart makes, or the traced totals are wrong. An unlisted
// value counts as one part, just as no copy is added there.
int replicaCount(int replicate) {
    switch (replicate) {
    case PE_HORIZON_REPLICATE_LEFT:
    case PE_HORIZON_REPLICATE_RIGHT:
        return 2;
    case PE_HORIZON_REPLICATE_BOTH:
        return 3;
    default:
        return 1;
    }
}

// Points of one record (before replication); false for a record that gives
// no polygon or whose points are missing.
bool recordPoints(const pe_horizon& r, double s, double dx, double dy, std::vector<COruPt>& out) {
    out.clear();
    if (!r.coord)
        return false;
    // For a rectangle, coord holds two corners, minimum then maximum. The inset dx, dy is applied
    // after scaling, so it is in result units: -180 to 180 with s 1 and dx 0.0001 becomes
    // -179.9999 to 179.9999. The first point is repeated to close the ring.
    if (r.kind == PE_HORIZON_RECT) {
        if (r.size < 2)
            return false;
        double xmin = r.coord[0][0], ymin = r.coord[0][1];
        double xmax = r.coord[1][0], ymax = r.coord[1][1];
        out.emplace_back(s * xmin + dx, s * ymin + dy);
        out.emplace_back(s * xmin + dx, s * ymax - dy);
        out.emplace_back(s * xmax - dx, s * ymax - dy);
        out.emplace_back(s * xmax - dx, s * ymin + dy);
        out.push_back(out[0]);
        return true;
    }
    // Polygon points are only scaled: dx and dy do not apply, and no closing point is added.
    if (r.kind == PE_HORIZON_POLY) {
        if (r.size < 3)
            return false;
        out.reserve(static_cast<size_t>(r.size));
        for (int i = 0; i < r.size; ++i)
            out.emplace_back(s * r.coord[i][0], s * r.coord[i][1]);
        return true;
    }
    return false;
}

// Number of records, checked: the first record's count, at least 1.
int recordCount(const pe_horizon* records) {
    if (!records || records[0].count < 1)
        return 0;
    return records[0].count;
}

void traceHorizonInfo(const pe_horizon* records, int n, int kind, int inclusive, double s) {
    printFmt(ORU_CSYS_TRACE_LEVEL, "  Number of horizons = %d  kind = %s  inclusive = %s", n,
             kind == 1 ? "poly" : "rect", inclusive ? "yes" : "no");
    int totalParts = 0, totalPoints = 0;
    double gxmin = 1e30, gymin = 1e30, gxmax = -1e30, gymax = -1e30;
    for (int i = 0; i < n; ++i) {
        const pe_horizon& r = records[i];
        int parts = replicaCount(r.replicate);
        // A rectangle stores two corners but yields five ring points, so with both replicas it
        // counts 3 parts and 15 points.
        int per = r.kind == PE_HORIZON_RECT ? 5 : r.size;
        printFmt(ORU_CSYS_TRACE_LEVEL,
                 "  horizon %2d: kind = %s  replicate = %s  parts = %d  points = %5d (%5d)", i,
                 r.kind == PE_HORIZON_RECT ? "rect" : "poly", replicateName(r.replicate), parts,
                 per, per * parts);
        double xmin = 1e30, ymin = 1e30, xmax = -1e30, ymax = -1e30;
        for (int k = 0; r.coord && k < r.size; ++k) {
            xmin = std::fmin(xmin, s * r.coord[k][0]);
            xmax = std::fmax(xmax, s * r.coord[k][0]);
            ymin = std::fmin(ymin, s * r.coord[k][1]);
            ymax = std::fmax(ymax, s * r.coord[k][1]);
        }
        // Replicas are not walked; a shift of 360 widens the box instead. A record from -180 to
        // 180 replicated to the left shows -540 to 180.
        if (r.replicate == PE_HORIZON_REPLICATE_LEFT || r.replicate == PE_HORIZON_REPLICATE_BOTH)
            xmin -= 360;
        if (r.replicate == PE_HORIZON_REPLICATE_RIGHT || r.replicate == PE_HORIZON_REPLICATE_BOTH)
            xmax += 360;
        printFmt(ORU_CSYS_TRACE_LEVEL,
                 "              min (%16.4lf, %16.4lf) max (%16.4lf, %16.4lf)", xmin, ymin, xmax,
                 ymax);
        totalParts += parts;
        totalPoints += per * parts;
        gxmin = std::fmin(gxmin, xmin);
        gymin = std::fmin(gymin, ymin);
        gxmax = std::fmax(gxmax, xmax);
        gymax = std::fmax(gymax, ymax);
    }
    printFmt(ORU_CSYS_TRACE_LEVEL, "  Total parts = %2d  points = %5d", totalParts, totalPoints);
    printFmt(ORU_CSYS_TRACE_LEVEL, "              min (%16.4lf, %16.4lf) max (%16.4lf, %16.4lf)",
             gxmin, gymin, gxmax, gymax);
}

// The engine's factor is radians per unit, so this gives degrees per unit: pi/200 for a grad gives
// 0.9, and 100 grads become 90 degrees. A factor that is not positive leaves the coordinates
// unscaled.
double unitDegrees(pe_object* handle) {
    double f = pe_unit_factor(pe_geogcs_unit(pe_projcs_geogcs(handle)));
    return f > 0 ? f * 180.0 / M_PI : 1.0;
}

} // namespace

IOruFeatureGeometry* buildHorizonPart(const pe_horizon& record, double s, double dx, double dy) {
    std::vector<COruPt> base;
    if (!recordPoints(record, s, dx, dy, base))
        return nullptr;
    const size_t n = base.size();
    std::vector<COruPt> all(base);
    // Holds the index of each ring's first point in all. A rectangle with both replicas gives 15
    // points and the starts 0, 5 and 10.
    std::vector<unsigned long> starts{0};
    auto addCopy = [&](double shift) {
        starts.push_back(static_cast<unsigned long>(all.size()));
        for (const COruPt& p : base)
            all.emplace_back(p.x + shift, p.y);
    };
    if (record.replicate == PE_HORIZON_REPLICATE_LEFT)
        addCopy(-360.0);
    else if (record.replicate == PE_HORIZON_REPLICATE_RIGHT)
        addCopy(360.0);
    else if (record.replicate == PE_HORIZON_REPLICATE_BOTH) {
        addCopy(-360.0);
        addCopy(360.0);
    }
    (void)n;
    TOruRef<COruPolygonImpl> polygon(new COruPolygonImpl(
        all.data(), static_cast<unsigned long>(all.size()),
        static_cast<unsigned long>(starts.size()), starts.data(), 0, nullptr, 0.0));
    if (!polygon || polygon->getCount() == 0)
        return nullptr;
    return polygon.take();
}

IOruFeatureGeometry* buildHorizonPolygon(const pe_horizon* records, bool isGCS, int& kind,
                                         int& inclusive, bool shrink, double scale, double dx,
                                         double dy) {
    const int n = recordCount(records);
    if (n == 0)
        return nullptr;
    // One polygonal record is enough to make the whole horizon kind 1, while inclusive is taken
    // from the first record alone. Both outputs stay untouched when there are no records.
    kind = 0;
    for (int i = 0; i < n; ++i)
        if (records[i].kind == PE_HORIZON_POLY)
            kind = 1;
    inclusive = records[0].inclusive;
    if (g_oruCsysTrace.peHorizonInfo)
        traceHorizonInfo(records, n, kind, inclusive, scale);

    // Each step replaces the result only when it gives one (a failed union,
    // difference or buffer keeps the result so far).
    TOruRef<IOruFeatureGeometry> result;
    auto replaceBy = [&result](IOruFeatureGeometry* next) {
        if (next)
            result.reset(next);
    };
    for (int i = 0; i < n; ++i) {
        TOruRef<IOruFeatureGeometry> part(buildHorizonPart(records[i], scale, dx, dy));
        if (!part)
            continue;
        if (!result)
            result = std::move(part);
        else
            replaceBy(unionGeometry(result.get(), part.get()));
    }
    if (!result)
        return nullptr;

    // The records of an exclusive horizon describe what is left out, so the valid area is the
    // world minus their union. The world ring runs from -360 to 360 to cover longitudes past 180
    // on both sides. Inverting has to come before shrinking: shrinking the excluded part first
    // would enlarge the valid area.
    if (isGCS && !inclusive) {
        COruPt world[5] = {{-360, -90}, {-360, 90}, {360, 90}, {360, -90}, {-360, -90}};
        unsigned long start = 0;
        TOruRef<COruPolygonImpl> w(new COruPolygonImpl(world, 5, 1, &start, 0, nullptr, 0.0));
        if (w)
            replaceBy(differenceGeometry(w.get(), result.get()));
    }

    if (g_oruCsysTrace.peHorizonPts) {
        printFmt(ORU_CSYS_TRACE_LEVEL, "--horizon before shrinking--");
        dumpGeometry(result.get(), true, true);
    }
    if (shrink) {
        // A negative buffer distance moves the boundary inwards, by 0.002 degrees for a geographic
        // horizon. A projected one depends on its XY units: 1000 gives -2.0 / 1000 = -0.002.
        // Without an envelope or positive units the distance is 0 and the buffer is skipped.
        double distance = -0.002;
        if (!isGCS) {
            TOruRef<IOruEnvelope> env(result->getEnvelope());
            double units = env ? getXYUnits(env.get()) : 0.0;
            distance = units > 0 ? -2.0 / units : 0.0;
        }
        if (distance != 0.0) {
            TOruRef<COruObjectList> list(new COruObjectList);
            if (list) {
                list->add(result.get());
                replaceBy(bufferGeometry(list.get(), distance));
            }
        }
        if (g_oruCsysTrace.peHorizonPts) {
            printFmt(ORU_CSYS_TRACE_LEVEL, "--horizon after shrinking--");
            dumpGeometry(result.get(), true, true);
        }
    }
    return result.take();
}

IOruFeatureGeometry* createGCSHorizon(pe_object* handle, int projectionCode, int& kind,
                                      int& inclusive) {
    if (!handle)
        return nullptr;
    double scale = unitDegrees(handle);
    bool shrink = projectionCode == 43049;
    pe_horizon* records = pe_generate_horizon(handle);
    if (!records)
        return nullptr;
    if (g_oruCsysTrace.peHorizon) {
        printFmt(ORU_CSYS_TRACE_LEVEL, "%s", kOruCsysRule);
        printFmt(ORU_CSYS_TRACE_LEVEL, "Create GCS horizon polygon for %d",
                 pe_factory_code(handle));
    }
    // The inset of 0.0001 is in degrees, because scale has already converted the coordinates, and
    // it affects rectangle records only.
    IOruFeatureGeometry* polygon =
        buildHorizonPolygon(records, true, kind, inclusive, shrink, scale, 0.0001, 0.0001);
    // The points were copied into vectors during the build, so the records are no longer needed.
    pe_horizon_del(records);
    if (g_oruCsysTrace.peHorizon)
        printFmt(ORU_CSYS_TRACE_LEVEL, "%s", kOruCsysRule);
    return polygon;
}

IOruFeatureGeometry* createPCSHorizon(pe_object* handle, int& kind) {
    if (!handle)
        return nullptr;
    pe_horizon* records = pe_horizon_pcs_generate(handle);
    if (!records)
        return nullptr;
    if (g_oruCsysTrace.peHorizon) {
        printFmt(ORU_CSYS_TRACE_LEVEL, "%s", kOruCsysRule);
        printFmt(ORU_CSYS_TRACE_LEVEL, "Create PCS horizon polygon for %d",
                 pe_factory_code(handle));
    }
    // Filled for the call and its trace, then dropped: only geographic horizons are inverted.
    int inclusive = 0;
    IOruFeatureGeometry* polygon =
        buildHorizonPolygon(records, false, kind, inclusive, true, 1.0, 0.0, 0.0);
    pe_horizon_del(records);
    if (g_oruCsysTrace.peHorizon)
        printFmt(ORU_CSYS_TRACE_LEVEL, "%s", kOruCsysRule);
    return polygon;
}

// ---- shapes ---------------------------------------------------------------------

void freeShape(SG_SHAPE* cell) {
    // The handle lives inside the cell, so the shape has to be freed first. A cell as newCell
    // leaves it, with a null handle, is accepted too.
    if (!cell)
        return;
    if (*cell)
        SgShapeFree(*cell);
    oruDelete(cell);
}

static SG_SHAPE* newCell() {
    SG_SHAPE* cell = static_cast<SG_SHAPE*>(oruMalloc(sizeof(SG_SHAPE)));
    if (cell)
        *cell = nullptr;
    return cell;
}

SG_SHAPE* geometryToShape(IOruFeatureGeometry* geometry, pe_object* handle) {
    if (!geometry)
        return nullptr;
    TOruRef<IOruEnvelope> env(geometry->getEnvelope());
    if (!env)
        return nullptr;
    SG_ENVELOPE rect{env->getMinX(), env->getMinY(), env->getMinX() + env->getWidth(),
                     env->getMinY() + env->getHeight()};
    // The negated test refuses NaN extents as well. A zero width or height also gives null, so a
    // single point or a vertical line gets no shape here.
    if (!(env->getWidth() > 0 && env->getHeight() > 0))
        return nullptr;
    SG_COORDREF ref = nullptr;
    if (SgCoordRefCreate(&ref) != SG_SUCCESS)
        return nullptr;
    SgCoordRefSetCoordSys(ref, pe_factory_code(handle));
    SG_SHAPE* cell = nullptr;
    if (SgCoordRefSetXYByEnvelope(ref, &rect) == SG_SUCCESS) {
        cell = newCell();
        if (cell && SgShapeCreate(ref, cell) != SG_SUCCESS) {
            oruDelete(cell);
            cell = nullptr;
        }
    }
    SgCoordRefFree(ref);
    if (cell && ConvertToSgShape(geometry, *cell) != SG_SUCCESS) {
        freeShape(cell);
        cell = nullptr;
    }
    return cell;
}

SG_SHAPE* emptyShapeLike(SG_SHAPE* like) {
    if (!like || !*like)
        return nullptr;
    SG_COORDREF ref = nullptr;
    if (SgCoordRefCreate(&ref) != SG_SUCCESS)
        return nullptr;
    SG_SHAPE* cell = nullptr;
    if (SgShapeGetCoordRef(*like, ref) == SG_SUCCESS) {
        cell = newCell();
        if (cell && SgShapeCreate(ref, cell) != SG_SUCCESS) {
            oruDelete(cell);
            cell = nullptr;
        }
    }
    SgCoordRefFree(ref);
    return cell;
}

SG_SHAPE* geometryToShapeLike(IOruFeatureGeometry* geometry, SG_SHAPE* like) {
    SG_SHAPE* cell = emptyShapeLike(like);
    // A null geometry is no failure: the empty cell is returned. When the conversion fails, the
    // cell is freed here and the caller owns nothing.
    if (cell && geometry && ConvertToSgShape(geometry, *cell) != SG_SUCCESS) {
        freeShape(cell);
        return nullptr;
    }
    return cell;
}

// A null result is explained by libraryError: set to true when the library call failed, untouched
// when the intersection is empty. Callers therefore start it at false. Only the first shape of the
// array is converted, and that happens before the array is freed.
static IOruFeatureGeometry* intersectCells(SG_SHAPE* a, SG_SHAPE* b, bool* libraryError) {
    int32_t count = 0;
    SG_SHAPE* array = nullptr;
    int rc = SgShapeIntersect(*a, *b, &count, &array);
    if (rc != SG_SUCCESS) {
        if (libraryError)
            *libraryError = true;
        return nullptr;
    }
    IOruFeatureGeometry* result = nullptr;
    if (count > 0 && array)
        result = ConvertFromSgShape(array[0]);
    if (array)
        SgShapeFreeArray(count, array);
    return result;
}

IOruFeatureGeometry* clipByShape(IOruFeatureGeometry* geometry, SG_SHAPE* shape) {
    if (!geometry || !shape || !*shape)
        return nullptr;
    // The geometry is brought into the coordinate reference of shape so that both operands of the
    // intersection share one.
    SG_SHAPE* temp = geometryToShapeLike(geometry, shape);
    if (!temp)
        return nullptr;
    bool error = false;
    IOruFeatureGeometry* result = intersectCells(temp, shape, &error);
    freeShape(temp);
    if (error) {
        // On an error the geometry is kept unclipped instead of vanishing. The added reference
        // lets the caller release the result the same way in both cases.
        geometry->addRef();
        return geometry;
    }
    return result;
}

IOruFeatureGeometry* intersectShapes(SG_SHAPE* a, SG_SHAPE* b) {
    if (!a || !*a || !b || !*b)
        return nullptr;
    // No flag is passed, so a library error and an empty intersection both give null.
    return intersectCells(a, b, nullptr);
}
