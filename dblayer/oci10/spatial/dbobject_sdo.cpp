// The database's geometry family as objects of the layer: MDSYS.SDO_GEOMETRY
// and MDSYS.SDO_POINT_TYPE instances in OCI's value layouts with their
// indicator structures, the two number arrays as collections, and the
// engine's own ST_GEOMETRY of the ST_GEOMETRY owner (its numbers and its
// points locator). A bind or
// define hands the driver its own form of each instance (OraObjects.h): the
// statement layer copies an instance into it before an execute and back
// after a fetch (dbobject.h).

#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>

#include "OraObjects.h"
#include "OraStmtCore.h"
#include "dbconn.h"
#include "dbobject.h"
#include "dbobject_int.h"

namespace {

using oradrv::OraNum;
using oradrv::OraSdoGeometry;
using oradrv::OraSdoPoint;

// An SDO_GEOMETRY instance: the value first (callers see it as
// SDO_GEOMETRY_TYPE), its indicator structure, its two collections and the
// driver's form the statement layer fills.
struct GeometryInstance {
    // Being the first member, it shares its address with the instance, so the void pointer handed
    // to callers works both as the value and as the GeometryInstance the casts below restore.
    SDO_GEOMETRY_TYPE value;
    SDO_GEOMETRY_ind ind;
    // The value's two collection pointers lead here, into the same heap block, so an instance must
    // stay where it was allocated.
    OCIColl elem_info;
    OCIColl ordinates;
    // Filled from value and ind before an execute, and emptied into them after a fetch; the array
    // contents are swapped out rather than copied on the way back.
    OraSdoGeometry driver;
};

// An SDO_POINT_TYPE instance: the value first, for the same address rule as GeometryInstance, then
// its indicators and the driver's form. It has no collections, so nothing in it points back into
// itself.
struct PointInstance {
    SDO_POINT_TYPE value;
    SDO_POINT_ind ind;
    oradrv::OraSdoPoint driver;
};

// An ST_GEOMETRY instance: the value first, its indicators, the points
// locator the value points to and the driver's form.
struct StInstance {
    ST_GEOMETRY_TYPE value;
    ST_GEOMETRY_ind ind;
    OCILobLocator points;
    oradrv::OraStGeometry driver;
};

// An SDO_GEORASTER instance: the value first, its indicators, the spatial
// extent, the raster data table's name and the metadata text the value
// points to, and the driver's form.
struct GeoRasterInstance {
    SDO_GEORASTER_TYPE value;
    SDO_GEORASTER_ind ind;
    // The geometry that value.spatialExtent points to; its own collection pointers lead to
    // elem_info and ordinates below.
    SDO_GEOMETRY_TYPE extent;
    OCIColl elem_info;
    OCIColl ordinates;
    OCIString table;
    // Reached through value.metadata, an untyped pointer that is cast back to std::string, so
    // whatever is stored in that pointer has to be a std::string too.
    std::string metadata;
    oradrv::OraSdoGeoRaster driver;
};

// The order is that of g_types, which these values index. The four object kinds also serve as the
// kinds kept in live(); the two array kinds only select a collection's descriptor.
enum { kGeometry, kPoint, kElemInfo, kOrdinates, kStGeometry, kGeoRaster, kTypes };

// One shared descriptor per type, recognised by its address: the code below compares a type handle
// with &g_types[k] and not by name. The last field, the driver's type, starts null and is filled
// in by sdo_type_named.
OCIType g_types[kTypes] = {
    {{'T', 'd', 'O', 0}, "SDO_GEOMETRY", 108, nullptr},
    {{'T', 'd', 'O', 0}, "SDO_POINT_TYPE", 108, nullptr},
    {{'T', 'd', 'O', 0}, "SDO_ELEM_INFO_ARRAY", OCI_TYPECODE_VARRAY, nullptr},
    {{'T', 'd', 'O', 0}, "SDO_ORDINATE_ARRAY", OCI_TYPECODE_VARRAY, nullptr},
    {{'T', 'd', 'O', 0}, "ST_GEOMETRY", 108, nullptr},
    {{'T', 'd', 'O', 0}, "SDO_GEORASTER", 108, nullptr},
};

// The attributes of an ST_GEOMETRY value and their indicators, in order.
OCINumber* stNumber(ST_GEOMETRY_TYPE& v, int k) {
    // Position k must mean the same attribute here, in stIndicator and in the driver's attrs[k],
    // since the conversions walk all three with one index. For example, k = 2 is minx in both
    // tables, and k = 12 is srid.
    OCINumber* const all[oradrv::kStGeometryNumbers] = {
        &v.entity, &v.numpts, &v.minx, &v.miny, &v.maxx, &v.maxy, &v.minz,
        &v.maxz,   &v.minm,   &v.maxm, &v.area, &v.len,  &v.srid};
    return all[k];
}
OCIInd* stIndicator(ST_GEOMETRY_ind& i, int k) {
    OCIInd* const all[oradrv::kStGeometryNumbers] = {
        &i.entity, &i.numpts, &i.minx, &i.miny, &i.maxx, &i.maxy, &i.minz,
        &i.maxz,   &i.minm,   &i.maxm, &i.area, &i.len,  &i.srid};
    return all[k];
}

// Marks the object, its points and every number as null; the values themselves are left alone, as
// readers go by the indicators.
void setNull(ST_GEOMETRY_ind& i) {
    i._atomic = i.points = OCI_IND_NULL;
    for (int k = 0; k < oradrv::kStGeometryNumbers; ++k)
        *stIndicator(i, k) = OCI_IND_NULL;
}

// The live instances of the family, so that a free or an indicator request
// tells them from the other instances (collections carry a tag of their own).
std::mutex g_live_mutex;
// Maps an instance's address to its kind. Hold g_live_mutex for as long as the returned reference
// is used; the map is built at the first call.
std::unordered_map<const void*, int>& live() {
    static std::unordered_map<const void*, int> kinds;
    return kinds;
}
// kGeometry or kPoint for a live instance, else -1.
int kindOf(const void* p) {
    // The stored kind may also be kStGeometry or kGeoRaster, as sdo_new_instance registers all
    // four. The pointer is only looked up, not followed, so an unknown or null address simply
    // yields -1.
    std::lock_guard<std::mutex> lock(g_live_mutex);
    auto it = live().find(p);
    return it == live().end() ? -1 : it->second;
}

// Covers the nested point and both collections as well as the object itself, so that no part reads
// as present if a caller looks past _atomic.
void setNull(SDO_GEOMETRY_ind& i) {
    i._atomic = i.sdo_gtype = i.sdo_srid = OCI_IND_NULL;
    i.sdo_point._atomic = i.sdo_point.x = i.sdo_point.y = i.sdo_point.z = OCI_IND_NULL;
    i.sdo_elem_info = i.sdo_ordinates = OCI_IND_NULL;
}

void initColl(OCIColl& c, OCIType* type) {
    // Four bytes take in the terminating zero of the three-letter tag.
    std::memcpy(c.tag, "CoL", 4);
    c.type = type;
}

// A NUMBER attribute in the driver's decimal text; false when the bytes are
// not a number.
bool toText(const OCINumber& n, OCIInd ind, OraNum& out) {
    // Cleared first so that a null attribute, which counts as success, carries no text from an
    // earlier execute.
    out = OraNum{};
    if (ind == OCI_IND_NULL)
        return true;
    // Byte 0 of an OCINumber holds the count of the bytes that follow it, so with 22 bytes in all
    // the range is 1 to 21. The number 1 is stored as 2, 0xC1, 0x02: len is 2 and the text is made
    // from the last two. A zeroed number has length 0 and is refused unless its indicator says
    // null.
    const uint8_t len = n.OCINumberPart[0];
    if (len < 1 || len > OCI_NUMBER_SIZE - 1)
        return false;
    out.text = oradrv::numberToText(n.OCINumberPart + 1, len);
    // Empty text is how a failed conversion shows here; it is reported as an error and not passed
    // on as a null.
    out.null = out.text.empty();
    return !out.null;
}

// The reverse of toText: decimal text into a length byte and the number's bytes. A null sets only
// the indicator, over a zeroed number; text that does not convert returns false and leaves the
// indicator as it was.
bool fromText(const OraNum& in, OCINumber& n, OCIInd& ind) {
    std::memset(n.OCINumberPart, 0, OCI_NUMBER_SIZE);
    if (in.null) {
        ind = OCI_IND_NULL;
        return true;
    }
    // The conversion writes behind the length byte, which can be set only once the number of bytes
    // is known.
    size_t len = 0;
    if (!oradrv::numberFromText(in.text, n.OCINumberPart + 1, len))
        return false;
    n.OCINumberPart[0] = static_cast<uint8_t>(len);
    ind = OCI_IND_NOTNULL;
    return true;
}

// A null point resets the three numbers and succeeds without looking at their bytes. Otherwise the
// first bad number ends the conversion, and the coordinates after it keep what they held.
bool pointToDriver(const SDO_POINT_TYPE& v, const SDO_POINT_ind& i, OraSdoPoint& d) {
    d.null = i._atomic == OCI_IND_NULL;
    if (d.null) {
        d.x = d.y = d.z = OraNum{};
        return true;
    }
    return toText(v.x, i.x, d.x) && toText(v.y, i.y, d.y) && toText(v.z, i.z, d.z);
}

// For a null point only the indicators are written, so x, y and z keep their earlier bytes and
// must be read together with their indicators.
bool pointFromDriver(const OraSdoPoint& d, SDO_POINT_TYPE& v, SDO_POINT_ind& i) {
    if (d.null) {
        i._atomic = i.x = i.y = i.z = OCI_IND_NULL;
        return true;
    }
    i._atomic = OCI_IND_NOTNULL;
    return fromText(d.x, v.x, i.x) && fromText(d.y, v.y, i.y) && fromText(d.z, v.z, i.z);
}

// The instance types share no base class, so the kind recorded at creation has to pick the type
// whose destructor runs. The last branch takes kStGeometry.
void deleteInstance(void* p, int kind) {
    if (kind == kGeometry)
        delete static_cast<GeometryInstance*>(p);
    else if (kind == kPoint)
        delete static_cast<PointInstance*>(p);
    else if (kind == kGeoRaster)
        delete static_cast<GeoRasterInstance*>(p);
    else
        delete static_cast<StInstance*>(p);
}

// An ST_GEOMETRY value in the driver's form: its numbers, and its points as
// the locator holds them (an empty locator stores an empty BLOB).
bool stToDriver(StInstance& g, const ST_GEOMETRY_ind& i) {
    oradrv::OraStGeometry& d = g.driver;
    d.null = i._atomic == OCI_IND_NULL;
    if (d.null) {
        // A null object replaces the whole form, so the numbers and locator of an earlier execute
        // do not linger.
        d = oradrv::OraStGeometry{};
        return true;
    }
    // A copy, because stIndicator takes a reference it could write through while i is the caller's
    // and const.
    ST_GEOMETRY_ind inds = i;
    for (int k = 0; k < oradrv::kStGeometryNumbers; ++k)
        if (!toText(*stNumber(g.value, k), *stIndicator(inds, k), d.attrs[k]))
            return false;
    // The locator is copied, not swapped as after a fetch, so the value still has its points for
    // another execute. Its null state then comes from the indicator, whatever the locator itself
    // said.
    const OCILobLocator* lob = g.value.points;
    d.points = lob ? *lob : OCILobLocator{};
    d.points.null = i.points == OCI_IND_NULL;
    return true;
}

// A fetched ST_GEOMETRY value into the instance: its numbers, and its points
// into the locator the value points to (which then names the row).
bool stFromDriver(StInstance& g, ST_GEOMETRY_ind& i, int16_t null) {
    oradrv::OraStGeometry& d = g.driver;
    // Null may be reported by the fetch's indicator or by the driver's form; either is enough. The
    // numbers and the locator are then left as they were, behind null indicators.
    if (null == OCI_IND_NULL || d.null) {
        setNull(i);
        return true;
    }
    i._atomic = OCI_IND_NOTNULL;
    for (int k = 0; k < oradrv::kStGeometryNumbers; ++k)
        if (!fromText(d.attrs[k], *stNumber(g.value, k), *stIndicator(i, k)))
            return false;
    // The pointer belongs to the public value and may have been cleared; a locator set there by
    // the caller is kept and filled instead of the instance's own.
    if (!g.value.points)
        g.value.points = &g.points;
    // Read before the swap: afterwards d.points holds the value's previous locator, and its null
    // flag would describe the wrong one.
    i.points = d.points.null ? OCI_IND_NULL : OCI_IND_NOTNULL;
    std::swap(*g.value.points, d.points);
    return true;
}

// A collection's elements in the driver's form: the collection's own (its
// numbers are kept as decimal texts already).
void collToDriver(const OCIColl* c, OCIInd ind, bool& null, oradrv::OraNumberTable& out) {
    // A missing collection counts as null even when its indicator says otherwise. An existing
    // collection without elements is not null: it goes over as an empty table.
    null = ind == OCI_IND_NULL || c == nullptr;
    if (null)
        out = oradrv::OraNumberTable{};
    else
        out = c->table;
}

// Moves a fetched array into a collection. The numbers and indicators kept beside the table belong
// to the previous elements, so they are dropped first in either case.
void collFromDriver(oradrv::OraNumberTable& in, bool null, OCIColl& c, OCIInd& ind) {
    c.numbers.clear();
    c.indicators.clear();
    if (null) {
        c.table.values.clear();
        c.table.nulls.clear();
        ind = OCI_IND_NULL;
        return;
    }
    // Swapping hands over the elements without copying them; the old table lands in the driver's
    // form and is emptied there, so the next fetch does not start with stale elements.
    std::swap(c.table, in);
    in.values.clear();
    in.nulls.clear();
    ind = OCI_IND_NOTNULL;
}

// A geometry value (with its indicators) in the driver's form: false for a
// number that is none.
bool geometryToDriver(const SDO_GEOMETRY_TYPE& v, const SDO_GEOMETRY_ind& i, OraSdoGeometry& d) {
    // A null geometry is settled here, before its numbers or collection pointers are looked at;
    // geoRasterToDriver relies on this for a raster without an extent.
    d.null = i._atomic == OCI_IND_NULL;
    if (d.null) {
        d = OraSdoGeometry{};
        return true;
    }
    // A bad number stops the remaining numbers but not the two arrays, which are copied in any
    // case; the result is returned only after that.
    const bool ok = toText(v.sdo_gtype, i.sdo_gtype, d.gtype) &&
                    toText(v.sdo_srid, i.sdo_srid, d.srid) &&
                    pointToDriver(v.sdo_point, i.sdo_point, d.point);
    collToDriver(v.sdo_elem_info, i.sdo_elem_info, d.elemInfoNull, d.elemInfo);
    collToDriver(v.sdo_ordinates, i.sdo_ordinates, d.ordinatesNull, d.ordinates);
    return ok;
}

// A fetched geometry into a value whose collections are elem_info and
// ordinates: false for a number that is none.
bool geometryFromDriver(OraSdoGeometry& d, bool null, SDO_GEOMETRY_TYPE& v, SDO_GEOMETRY_ind& i,
                        OCIColl& elem_info, OCIColl& ordinates) {
    // The collections are emptied too, so a null row does not show the elements of the row fetched
    // before it. The value's pointers to them stay as they are.
    if (null || d.null) {
        setNull(i);
        collFromDriver(d.elemInfo, true, elem_info, i.sdo_elem_info);
        collFromDriver(d.ordinates, true, ordinates, i.sdo_ordinates);
        return true;
    }
    i._atomic = OCI_IND_NOTNULL;
    // A fetched value keeps its collections where the value points.
    v.sdo_elem_info = &elem_info;
    v.sdo_ordinates = &ordinates;
    // The result is held back so that both arrays are still taken out of the driver's form when a
    // number fails.
    const bool ok = fromText(d.gtype, v.sdo_gtype, i.sdo_gtype) &&
                    fromText(d.srid, v.sdo_srid, i.sdo_srid) &&
                    pointFromDriver(d.point, v.sdo_point, i.sdo_point);
    collFromDriver(d.elemInfo, d.elemInfoNull, elem_info, i.sdo_elem_info);
    collFromDriver(d.ordinates, d.ordinatesNull, ordinates, i.sdo_ordinates);
    return ok;
}

// The extent is a whole geometry with indicators of its own, so it is set null through all its
// levels.
void setNull(SDO_GEORASTER_ind& i) {
    i._atomic = i.rasterType = i.rasterDataTable = i.rasterID = i.metadata = OCI_IND_NULL;
    setNull(i.spatialExtent);
}

// A GeoRaster value in the driver's form: false for a number that is none.
bool geoRasterToDriver(GeoRasterInstance& g, const SDO_GEORASTER_ind& i) {
    oradrv::OraSdoGeoRaster& d = g.driver;
    d.null = i._atomic == OCI_IND_NULL;
    if (d.null) {
        d = oradrv::OraSdoGeoRaster{};
        return true;
    }
    // Only the type and the id are numbers at this level; the extent's are checked further down,
    // and the two texts cannot make the conversion fail.
    bool ok = toText(g.value.rasterType, i.rasterType, d.rasterType) &&
              toText(g.value.rasterID, i.rasterID, d.rasterId);
    // Copied so that an extent without a value can be marked null here while the caller's
    // indicators stay unchanged.
    SDO_GEOMETRY_ind extent = i.spatialExtent;
    if (!g.value.spatialExtent)
        extent._atomic = OCI_IND_NULL;
    // With no extent pointer, g.extent merely gives the reference something to bind to: the copied
    // _atomic is null by then, and geometryToDriver returns before reading the value.
    ok = ok && geometryToDriver(g.value.spatialExtent ? *g.value.spatialExtent : g.extent, extent,
                                d.spatialExtent);
    // Either a null indicator or a missing pointer makes the text null, and the flag is worked out
    // first because the next line follows the pointer only when it is clear.
    d.dataTableNull = i.rasterDataTable == OCI_IND_NULL || !g.value.rasterDataTable;
    d.dataTable = d.dataTableNull ? std::string() : oradrv::toUtf8(g.value.rasterDataTable->text);
    d.metadataNull = i.metadata == OCI_IND_NULL || !g.value.metadata;
    d.metadata = d.metadataNull ? std::string() : *static_cast<std::string*>(g.value.metadata);
    return ok;
}

bool geoRasterFromDriver(GeoRasterInstance& g, SDO_GEORASTER_ind& i, int16_t null) {
    oradrv::OraSdoGeoRaster& d = g.driver;
    // Points the value back at the instance's own members before anything is stored, so a fetch
    // does not write through pointers a caller may have put there.
    g.value.spatialExtent = &g.extent;
    g.value.rasterDataTable = &g.table;
    g.value.metadata = &g.metadata;
    if (null == OCI_IND_NULL || d.null) {
        setNull(i);
        g.table.text.clear();
        g.metadata.clear();
        return true;
    }
    i._atomic = OCI_IND_NOTNULL;
    bool ok = fromText(d.rasterType, g.value.rasterType, i.rasterType) &&
              fromText(d.rasterId, g.value.rasterID, i.rasterID);
    // The call stands to the left of the && so that the extent is converted even when ok is
    // already false; the other way round it would be skipped and keep the previous row's geometry.
    ok = geometryFromDriver(d.spatialExtent, false, g.extent, i.spatialExtent, g.elem_info,
                            g.ordinates) &&
         ok;
    i.rasterDataTable = d.dataTableNull ? OCI_IND_NULL : OCI_IND_NOTNULL;
    g.table.text = oradrv::toUtf16(d.dataTable);
    i.metadata = d.metadataNull ? OCI_IND_NULL : OCI_IND_NOTNULL;
    // Takes the text over without a copy; the previous metadata ends up in the driver's form.
    std::swap(g.metadata, d.metadata);
    return ok;
}

// An upper-case ASCII form of a name, without its quotes.
std::string upperName(const std::u16string& name) {
    // Folds quoted and unquoted names alike: "mdsys" in quotes becomes MDSYS. Each UTF-16 unit
    // from 128 up turns into a question mark.
    std::string out;
    for (const char16_t c : name) {
        if (c == u'"')
            continue;
        out += (c >= u'a' && c <= u'z') ? static_cast<char>(c - 32)
                                        : (c < 128 ? static_cast<char>(c) : '?');
    }
    return out;
}

} // namespace

namespace dbobject_detail {

// Finds the family's descriptor for a type name: upper is the bare name in upper case, full the
// name as given, perhaps with an owner. Null means that the name is not in the family, has another
// owner, or is unknown to the driver.
OCIType* sdo_type_named(_DB_ConnectionRecord* conn, const std::string& upper,
                        const std::u16string& full) {
    // The family's owner: MDSYS, and for ST_GEOMETRY the ST_GEOMETRY owner
    // the instance found (the stand-in's type lives in ORACOMPAT).
    const bool st = upper == g_types[kStGeometry].name;
    // The last dot parts owner and type: in MDSYS.SDO_GEOMETRY it is at 5 and the owner is MDSYS.
    // A name without a dot skips the owner check altogether.
    const size_t dot = full.rfind(u'.');
    if (dot != std::u16string::npos) {
        const std::string owner = upperName(full.substr(0, dot));
        // The connection may be null or may have no ST_GEOMETRY owner recorded; then only the
        // fixed owner is accepted for that type.
        const bool ok =
            st ? (owner == "ORACOMPAT" || (conn && conn->stgeom_owner[0] &&
                                           owner == upperName(std::u16string(conn->stgeom_owner))))
               : owner == "MDSYS";
        if (!ok)
            return nullptr;
    }
    for (OCIType& t : g_types) {
        if (upper != t.name)
            continue;
        // The driver's type is looked up at the first request and kept in the shared descriptor. A
        // lookup that finds nothing leaves it null, so a later request tries again.
        if (!t.driver_type)
            t.driver_type =
                oradrv::findObjectType(std::string(st ? "ORACOMPAT." : "MDSYS.") + t.name);
        return t.driver_type ? &t : nullptr;
    }
    return nullptr;
}

// Tells whether p is one of the family's descriptors by comparing addresses, so p is not
// dereferenced and may be any handle or null.
const OCIType* sdo_type_of(const void* p) {
    for (const OCIType& t : g_types)
        if (p == &t)
            return &t;
    return nullptr;
}

// Makes an instance of one of the four object types, null as a whole, with the value's pointers
// set to the instance's own members, and registers it in live(). The two array descriptors are
// refused here, as is any other handle. The caller's pointer is written only on success.
int sdo_new_instance(_DB_ConnectionRecord* conn, OCIType* tdo, void** instance) {
    void* made = nullptr;
    // Each branch checks its own allocation before wiring the members; a failed one arrives as
    // null at the common test below.
    if (tdo == &g_types[kGeometry]) {
        GeometryInstance* g = new (std::nothrow) GeometryInstance();
        if (g) {
            setNull(g->ind);
            initColl(g->elem_info, &g_types[kElemInfo]);
            initColl(g->ordinates, &g_types[kOrdinates]);
            g->value.sdo_elem_info = &g->elem_info;
            g->value.sdo_ordinates = &g->ordinates;
        }
        made = g;
    } else if (tdo == &g_types[kPoint]) {
        PointInstance* p = new (std::nothrow) PointInstance();
        if (p)
            p->ind._atomic = p->ind.x = p->ind.y = p->ind.z = OCI_IND_NULL;
        made = p;
    } else if (tdo == &g_types[kStGeometry]) {
        StInstance* g = new (std::nothrow) StInstance();
        if (g) {
            setNull(g->ind);
            g->value.points = &g->points;
        }
        made = g;
    } else if (tdo == &g_types[kGeoRaster]) {
        GeoRasterInstance* g = new (std::nothrow) GeoRasterInstance();
        if (g) {
            setNull(g->ind);
            initColl(g->elem_info, &g_types[kElemInfo]);
            initColl(g->ordinates, &g_types[kOrdinates]);
            // Two levels are wired: the extent to its collections, then the value to the extent,
            // so a caller can fill in the whole tree without allocating.
            g->extent.sdo_elem_info = &g->elem_info;
            g->extent.sdo_ordinates = &g->ordinates;
            g->value.spatialExtent = &g->extent;
            g->value.rasterDataTable = &g->table;
            g->value.metadata = &g->metadata;
        }
        made = g;
    } else {
        return fail(conn, ORA_INVALID_OBJECT, "invalid type descriptor");
    }
    if (!made)
        return fail(conn, 4030, "out of process memory");
    // Must name the type allocated above, because deleteInstance and the indicator request cast by
    // this number alone.
    const int kind = tdo == &g_types[kGeometry]    ? kGeometry
                     : tdo == &g_types[kPoint]     ? kPoint
                     : tdo == &g_types[kGeoRaster] ? kGeoRaster
                                                   : kStGeometry;
    // Inserting into the map can throw for lack of memory. The instance would then be unknown to
    // sdo_free_instance, so it is deleted here and the error is returned as a code.
    try {
        std::lock_guard<std::mutex> lock(g_live_mutex);
        live()[made] = kind;
    } catch (...) {
        deleteInstance(made, kind);
        return fail(conn, 4030, "out of process memory");
    }
    *instance = made;
    return oradrv::kSuccess;
}

// Returns false, touching nothing, for a pointer that is not a live instance of this family, which
// includes collections and null.
bool sdo_free_instance(void* p) {
    std::lock_guard<std::mutex> lock(g_live_mutex);
    auto it = live().find(p);
    if (it == live().end())
        return false;
    const int kind = it->second;
    // Removed from the map before the memory goes, and under the same lock, so no lookup finds an
    // address that has already been released.
    live().erase(it);
    deleteInstance(p, kind);
    return true;
}

} // namespace dbobject_detail

// Hands out the indicator structure inside the instance; the pointer is good only until the
// instance is freed. On an unknown instance the caller gets an error and a null indicator.
int db_oci_object_get_ind(_DB_ConnectionRecord* conn, void* instance, void** indicator) {
    using namespace dbobject_detail;
    if (!indicator)
        return oradrv::kInvalidHandle;
    *indicator = nullptr;
    const int kind = kindOf(instance);
    if (kind < 0)
        return fail(conn, ORA_INVALID_OBJECT, "invalid object");
    if (kind == kGeometry)
        *indicator = &static_cast<GeometryInstance*>(instance)->ind;
    else if (kind == kPoint)
        *indicator = &static_cast<PointInstance*>(instance)->ind;
    else if (kind == kGeoRaster)
        *indicator = &static_cast<GeoRasterInstance*>(instance)->ind;
    else
        *indicator = &static_cast<StInstance*>(instance)->ind;
    return oradrv::kSuccess;
}

// Null for a null descriptor, and also for one whose driver type sdo_type_named has not yet
// resolved.
const oradrv::OraObjectType* db_oci_driver_object_type(const OCIType* tdo) {
    return tdo ? tdo->driver_type : nullptr;
}

// Converts an instance for a bind and returns the driver's form inside it. The cast rests on tdo
// alone, so instance must have been made from that descriptor. A null instance or a type outside
// the four gives null with status 0.
void* db_oci_object_to_driver(_DB_ConnectionRecord* conn, const OCIType* tdo, void* instance,
                              const void* indicator, int* status) {
    using namespace dbobject_detail;
    *status = 0;
    if (!instance)
        return nullptr;
    if (tdo == &g_types[kGeometry]) {
        auto* g = static_cast<GeometryInstance*>(instance);
        // Indicators passed by the caller take precedence; without them the instance's own are
        // used. The same rule holds for the other three types.
        const SDO_GEOMETRY_ind& i =
            indicator ? *static_cast<const SDO_GEOMETRY_ind*>(indicator) : g->ind;
        // A number that does not convert sets the status, yet the partly filled form is still
        // returned: callers have to test the status, not the pointer.
        if (!geometryToDriver(g->value, i, g->driver))
            *status = fail(conn, 22060, "argument is an invalid or uninitialized number");
        return &g->driver;
    }
    if (tdo == &g_types[kGeoRaster]) {
        auto* g = static_cast<GeoRasterInstance*>(instance);
        const SDO_GEORASTER_ind& i =
            indicator ? *static_cast<const SDO_GEORASTER_ind*>(indicator) : g->ind;
        if (!geoRasterToDriver(*g, i))
            *status = fail(conn, 22060, "argument is an invalid or uninitialized number");
        return &g->driver;
    }
    if (tdo == &g_types[kPoint]) {
        auto* p = static_cast<PointInstance*>(instance);
        const SDO_POINT_ind& i = indicator ? *static_cast<const SDO_POINT_ind*>(indicator) : p->ind;
        if (!pointToDriver(p->value, i, p->driver))
            *status = fail(conn, 22060, "argument is an invalid or uninitialized number");
        return &p->driver;
    }
    if (tdo == &g_types[kStGeometry]) {
        auto* g = static_cast<StInstance*>(instance);
        const ST_GEOMETRY_ind& i =
            indicator ? *static_cast<const ST_GEOMETRY_ind*>(indicator) : g->ind;
        if (!stToDriver(*g, i))
            *status = fail(conn, 22060, "argument is an invalid or uninitialized number");
        return &g->driver;
    }
    return nullptr;
}

// Gives the address db_oci_object_to_driver would return, but converts nothing, so the form keeps
// its present content.
void* db_oci_object_driver_value(const OCIType* tdo, void* instance) {
    using namespace dbobject_detail;
    if (!instance)
        return nullptr;
    if (tdo == &g_types[kGeometry])
        return &static_cast<GeometryInstance*>(instance)->driver;
    if (tdo == &g_types[kPoint])
        return &static_cast<PointInstance*>(instance)->driver;
    if (tdo == &g_types[kStGeometry])
        return &static_cast<StInstance*>(instance)->driver;
    if (tdo == &g_types[kGeoRaster])
        return &static_cast<GeoRasterInstance*>(instance)->driver;
    return nullptr;
}

// The way back after a fetch: the driver's form into the value and into the caller's or the
// instance's own indicators. The last argument is the fetch's indicator for the whole object. A
// null instance or a type outside the four is left alone and returns 0.
int db_oci_object_from_driver(_DB_ConnectionRecord* conn, const OCIType* tdo, void* instance,
                              void* indicator, int16_t null) {
    using namespace dbobject_detail;
    if (!instance)
        return 0;
    if (tdo == &g_types[kGeometry]) {
        auto* g = static_cast<GeometryInstance*>(instance);
        SDO_GEOMETRY_ind& i = indicator ? *static_cast<SDO_GEOMETRY_ind*>(indicator) : g->ind;
        return geometryFromDriver(g->driver, null == OCI_IND_NULL, g->value, i, g->elem_info,
                                  g->ordinates)
                   ? 0
                   : fail(conn, 22060, "argument is an invalid or uninitialized number");
    }
    if (tdo == &g_types[kGeoRaster]) {
        auto* g = static_cast<GeoRasterInstance*>(instance);
        SDO_GEORASTER_ind& i = indicator ? *static_cast<SDO_GEORASTER_ind*>(indicator) : g->ind;
        return geoRasterFromDriver(*g, i, null)
                   ? 0
                   : fail(conn, 22060, "argument is an invalid or uninitialized number");
    }
    if (tdo == &g_types[kPoint]) {
        auto* p = static_cast<PointInstance*>(instance);
        SDO_POINT_ind& i = indicator ? *static_cast<SDO_POINT_ind*>(indicator) : p->ind;
        // pointFromDriver has no argument for the fetch's indicator, so a null row is noted in the
        // driver's form before the call.
        if (null == OCI_IND_NULL)
            p->driver.null = true;
        return pointFromDriver(p->driver, p->value, i)
                   ? 0
                   : fail(conn, 22060, "argument is an invalid or uninitialized number");
    }
    if (tdo == &g_types[kStGeometry]) {
        auto* g = static_cast<StInstance*>(instance);
        ST_GEOMETRY_ind& i = indicator ? *static_cast<ST_GEOMETRY_ind*>(indicator) : g->ind;
        return stFromDriver(*g, i, null)
                   ? 0
                   : fail(conn, 22060, "argument is an invalid or uninitialized number");
    }
    return 0;
}

// Lends the metadata text without copying: the pointer holds until the metadata is changed or the
// instance freed. Null metadata is a success with a null text and length 0.
int db_oci_geor_metadata(_DB_ConnectionRecord* conn, void* georaster, const char** text,
                         size_t* length) {
    using namespace dbobject_detail;
    if (kindOf(georaster) != kGeoRaster || !text || !length)
        return fail(conn, ORA_INVALID_OBJECT, "invalid object");
    auto* g = static_cast<GeoRasterInstance*>(georaster);
    // Goes by the instance's own indicator, not by a separate structure a caller may have used for
    // the fetch. It also guards m, which is followed only when the pointer is set.
    const bool none = g->ind.metadata == OCI_IND_NULL || !g->value.metadata;
    const std::string* m = static_cast<const std::string*>(g->value.metadata);
    *text = none ? nullptr : m->c_str();
    *length = none ? 0 : m->size();
    return oradrv::kSuccess;
}

// Replaces the metadata with a copy of length bytes, so the text needs no terminator. A null text
// is accepted only with length 0 and then stores empty metadata, which is not the same as null.
int db_oci_geor_set_metadata(_DB_ConnectionRecord* conn, void* georaster, const char* text,
                             size_t length) {
    using namespace dbobject_detail;
    if (kindOf(georaster) != kGeoRaster || (!text && length > 0))
        return fail(conn, ORA_INVALID_OBJECT, "invalid object");
    auto* g = static_cast<GeoRasterInstance*>(georaster);
    try {
        g->metadata.assign(text ? text : "", length);
    } catch (const std::bad_alloc&) {
        return fail(conn, 4030, "out of process memory");
    }
    // The value may have been pointing at another string; from here on it names the copy just
    // made.
    g->value.metadata = &g->metadata;
    // Only the metadata's indicator changes. The object's _atomic is left as it was, and while
    // that is null geoRasterToDriver treats the whole raster as null.
    g->ind.metadata = OCI_IND_NOTNULL;
    return oradrv::kSuccess;
}
