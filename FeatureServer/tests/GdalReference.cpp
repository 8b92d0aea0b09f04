/*
 * Reads the first layer of a shapefile through GDAL's C interface into a plain Table. read
 * collects the upper-cased field names first, because the feature loop uses them by index as keys
 * of the attribute maps. It then walks the layer's features and hands each geometry to
 * gdalCollect, which flattens it into a list of parts.
 */
#include "GdalReference.h"

#include <gdal.h>
#include <ogr_api.h>

namespace gdalref {

namespace {

// Calls itself for the members of multi-part geometries and adds each line or ring it reaches to
// f.parts: a polygon with one hole ends as type 3 with two parts.
void gdalCollect(OGRGeometryH g, Feature& f) {
    if (!g)
        return;
    // Flattening drops the Z and M variants, so a 3D polygon takes the same case as a flat one.
    const OGRwkbGeometryType type = wkbFlatten(OGR_G_GetGeometryType(g));
    switch (type) {
    case wkbPoint:
    case wkbMultiPoint: {
        f.geometryType = 1;
        std::vector<Point> points;
        if (type == wkbPoint) {
            points.push_back({OGR_G_GetX(g, 0), OGR_G_GetY(g, 0)});
        } else {
            for (int i = 0; i < OGR_G_GetGeometryCount(g); ++i) {
                OGRGeometryH p = OGR_G_GetGeometryRef(g, i);
                points.push_back({OGR_G_GetX(p, 0), OGR_G_GetY(p, 0)});
            }
        }
        f.parts.push_back(points);
        break;
    }
    case wkbLineString:
    case wkbLinearRing: {
        std::vector<Point> points;
        for (int i = 0; i < OGR_G_GetPointCount(g); ++i)
            points.push_back({OGR_G_GetX(g, i), OGR_G_GetY(g, i)});
        f.parts.push_back(points);
        // A polygon's rings arrive here with the type already 3, which must not turn into 2.
        if (f.geometryType == 0)
            f.geometryType = 2;
        break;
    }
    case wkbMultiLineString:
        f.geometryType = 2;
        for (int i = 0; i < OGR_G_GetGeometryCount(g); ++i)
            gdalCollect(OGR_G_GetGeometryRef(g, i), f);
        break;
    case wkbPolygon:
    case wkbMultiPolygon:
        f.geometryType = 3;
        for (int i = 0; i < OGR_G_GetGeometryCount(g); ++i)
            gdalCollect(OGR_G_GetGeometryRef(g, i), f);
        break;
    default:
        break;
    }
}

} // namespace

bool read(const std::string& shapefile, Table& out) {
    GDALAllRegister();
    // Emptied before the file is opened, so a failed read leaves no old rows.
    out = Table();
    GDALDatasetH ds =
        GDALOpenEx(shapefile.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (!ds)
        return false;
    OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
    if (!layer) {
        GDALClose(ds);
        return false;
    }
    OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
    for (int i = 0; i < OGR_FD_GetFieldCount(defn); ++i) {
        // Upper case, as the service's xBase layer reports dBASE field names.
        std::string name = OGR_Fld_GetNameRef(OGR_FD_GetFieldDefn(defn, i));
        for (char& c : name)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        out.fieldNames.push_back(name);
    }
    OGR_L_ResetReading(layer);
    while (OGRFeatureH h = OGR_L_GetNextFeature(layer)) {
        Feature f;
        f.fid = static_cast<long>(OGR_F_GetFID(h));
        for (int i = 0; i < OGR_FD_GetFieldCount(defn); ++i) {
            if (!OGR_F_IsFieldSetAndNotNull(h, i))
                continue;
            const std::string& name = out.fieldNames[static_cast<std::size_t>(i)];
            f.text[name] = OGR_F_GetFieldAsString(h, i);
            const OGRFieldType t = OGR_Fld_GetType(OGR_FD_GetFieldDefn(defn, i));
            if (t == OFTInteger || t == OFTInteger64 || t == OFTReal)
                f.number[name] = OGR_F_GetFieldAsDouble(h, i);
        }
        gdalCollect(OGR_F_GetGeometryRef(h), f);
        out.features.push_back(f);
        // The geometry belongs to the feature, so gdalCollect has to copy the points before this
        // call.
        OGR_F_Destroy(h);
    }
    GDALClose(ds);
    return true;
}

} // namespace gdalref
