/*
 * Converts engine rows, features and shapes into the system's feature objects. convertRow and
 * convertFeature both run convertFields, which settles the geometry, walks the row's fields in
 * order, and builds a field, a value and a description for each one it keeps. convertVariant makes
 * the plain values, with TimeFromDate behind its dates, and convertGeometry makes the shapes from
 * arrays that convertPoints fills. Failed engine calls are logged and mostly cost one point, part
 * or field rather than the whole feature. With no filter the fields are converted but no geometry
 * is read.
 */
#include "VMUtilGeom2.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "CComBSTR.h"
#include "CComPtr.h"
#include "CComVariant.h"
#include "COruDate.h"
#include "COruFeatureImpl.h"
#include "COruFieldCollectionImpl.h"
#include "COruFieldImpl.h"
#include "COruMultiPointImpl.h"
#include "COruPathCollectionImpl.h"
#include "COruPathImpl.h"
#include "COruPolygonImpl.h"
#include "COruPolylineImpl.h"
#include "COruPt.h"
#include "COruRingCollectionImpl.h"
#include "COruRingImpl.h"
#include "COruRowImpl.h"
#include "COruUStringArray.h"
#include "COruVariant.h"
#include "IOruField.h"
#include "VMConvert.h"
#include "VMUtil.h"

namespace {

const char* const kGeomFile = "./Src/VMUtilGeom2";

// Days before each month of a common year, then the year's 365.
const int32_t kMonthDays[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

} // namespace

bool TimeFromDate(double date, tm& out) {
    // Written as a negated range test so that NaN, which fails both comparisons, is refused as
    // well.
    if (!(date <= 2958465.0 && date >= -657434.0))
        return false;
    // Rounded to the nearest second (half a second is 1/172800 day).
    double d = date > 0 ? date + 1.0 / 172800.0 : date - 1.0 / 172800.0;
    // Days from 1 January of year 0 of the proleptic Gregorian calendar.
    int32_t a = int32_t(d) + 693959;
    // The fraction counts forward in time even for negative dates, so its magnitude is used: -1.25
    // is 29 December 1899 at 06:00, not 18:00. The half second added above makes this truncation
    // round.
    double whole = std::fabs(d);
    int32_t seconds = int32_t((whole - std::floor(whole)) * 86400.0);
    // Day 0 of the OLE calendar gives a = 693959, and 693958 % 7 + 1 is 7, a Saturday.
    int32_t weekDay = (a - 1) % 7 + 1;
    // 146097 is the number of days in 400 Gregorian years. For 30 December 1899, a = 693959 gives
    // q400 = 4 and leaves 109571; century becomes 2, q4 24 and y 3, so the year is 1600 + 200 + 96
    // + 3 = 1899.
    int32_t q400 = a / 146097;
    a %= 146097;
    // The century within the 400 years (the first has one day more).
    int32_t century = (a - 1) / 36524;
    // Tells whether the four-year group starts with a leap year. It is cleared just for the first
    // group of centuries 1 to 3, such as 1900 to 1903.
    bool leap4 = true;
    int32_t q4, d4;
    if (century != 0) {
        a = (a - 1) % 36524;
        // The first group of these centuries lacks its leap day and has 1460 days. Adding 1 makes
        // up for it, so that later groups divide evenly by 1461.
        q4 = (a + 1) / 1461;
        if (q4 != 0) {
            d4 = (a + 1) % 1461;
        } else {
            leap4 = false;
            d4 = a;
        }
    } else {
        q4 = a / 1461;
        d4 = a % 1461;
    }
    int32_t y;
    if (leap4) {
        // The first year of a leap group has 366 days, hence the minus 1: d4 = 365 is still 31
        // December of year 0, and d4 = 366 is 1 January of year 1.
        y = (d4 - 1) / 365;
        if (y != 0)
            d4 = (d4 - 1) % 365;
    } else {
        y = d4 / 365;
        d4 %= 365;
    }
    // Taken before the leap-day correction below changes d4, so the day of year counts 29
    // February.
    out.tm_yday = d4 + 1;
    out.tm_year = q400 * 400 + century * 100 + q4 * 4 + y;
    out.tm_wday = weekDay;
    bool done = false;
    // kMonthDays describes a common year. 29 February (d4 = 59) is therefore answered directly,
    // and later days move back by one: 1 March has d4 = 60, becomes 59, and n = 60 lies one past
    // the 59 days before March.
    if (y == 0 && leap4) {
        if (d4 == 59) {
            out.tm_mon = 2;
            out.tm_mday = 29;
            done = true;
        } else if (d4 >= 60) {
            --d4;
        }
    }
    if (!done) {
        int32_t n = d4 + 1;
        // No month is longer than 32 days, so n / 32 + 1 never overshoots and the loop need only
        // step forward. n = 60 starts at month 2 and, being above 59, moves to 3.
        int32_t month = (n >> 5) + 1;
        while (month < 12 && n > kMonthDays[month])
            ++month;
        out.tm_mon = month;
        out.tm_mday = n - kMonthDays[month - 1];
    }
    if (seconds == 0) {
        out.tm_hour = out.tm_min = out.tm_sec = 0;
    } else {
        out.tm_sec = seconds % 60;
        out.tm_min = (seconds / 60) % 60;
        out.tm_hour = seconds / 3600;
    }
    return true;
}

int convertFieldType(long type) {
    switch (type) {
    case ovinFieldTypeSmallInteger:
    case ovinFieldTypeInteger:
        return IOruField::TYPE_INTEGER;
    case ovinFieldTypeSingle:
        return IOruField::TYPE_FLOAT;
    case ovinFieldTypeDouble:
        return IOruField::TYPE_DOUBLE;
    case ovinFieldTypeString:
        return IOruField::TYPE_TEXT;
    case ovinFieldTypeDate:
        return IOruField::TYPE_DATE;
    case ovinFieldTypeOID:
        return IOruField::TYPE_ROWID;
    case ovinFieldTypeGeometry:
        return IOruField::TYPE_SHAPE;
    case ovinFieldTypeBlob:
        return IOruField::TYPE_BLOB;
    // An unlisted type is still a field to the caller, so it gets a code instead of an error.
    default:
        return IOruField::TYPE_OTHER;
    }
}

COruVariant* convertVariant(const VARIANT& value) {
    switch (value.vt) {
    case VT_I2:
        return new COruVariant(long(value.iVal));
    case VT_I4:
        return new COruVariant(long(value.lVal));
    case VT_R4:
        return new COruVariant(value.fltVal);
    case VT_R8:
        return new COruVariant(value.dblVal);
    case VT_DATE: {
        // A date outside the calendar's range keeps these fields.
        tm t{};
        t.tm_year = 1899;
        t.tm_mon = 12;
        t.tm_mday = 30;
        // The result is ignored on purpose: on false, t still holds 30 December 1899, 00:00:00.
        TimeFromDate(value.date, t);
        return new COruVariant(
            COruDate(t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec));
    }
    case VT_BSTR:
        return new COruVariant(bstr2ustr(value.bstrVal));
    case VT_BOOL:
        // COM's true is -1, so a true value arrives as -1 and not as 1.
        return new COruVariant(int(value.boolVal));
    case VT_I1:
        return new COruVariant(long(value.cVal));
    case VT_UI1:
        return new COruVariant(long(value.bVal));
    case VT_UI2:
        return new COruVariant(long(value.uiVal));
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
        // VT_INT shares these four bytes of the union; the cast to a signed 32-bit number gives a
        // negative value its sign back before widening.
        return new COruVariant(long(int32_t(value.ulVal)));
    default:
        return nullptr;
    }
}

COruPt* convertPoints(IPointCollection* points) {
    long n = 0;
    if (!points || !vmOk(points->get_PointCount(&n)) || n <= 0)
        return nullptr;
    auto* out = new COruPt[size_t(n)];
    for (long i = 0; i < n; ++i) {
        CComPtr<IPoint> p;
        if (!vmOk(points->get_Point(i, &p)) || !p) {
            if (!p)
                logNullPointer(kGeomFile, __LINE__);
            // The slot is left as constructed rather than closed up, so the array still matches
            // the collection's point count, which is the length callers pass on.
            continue;
        }
        double x = 0, y = 0;
        vmOk(p->get_X(&x));
        vmOk(p->get_Y(&y));
        out[i] = COruPt(x, y);
    }
    return out;
}

namespace {

// A part's points through its point collection; null (logged) without one.
COruPt* partPoints(IGeometry* part, long& count) {
    count = 0;
    CComPtr<IPointCollection> points;
    if (!part ||
        FAILED(part->QueryInterface(IID_IPointCollection, reinterpret_cast<void**>(&points)))) {
        logNullPointer(kGeomFile, __LINE__);
        return nullptr;
    }
    // convertPoints asks the same collection for its count and sizes the array by it, so `count`
    // is the array's length. An empty part gives count 0 and null. The caller frees the array.
    vmOk(points->get_PointCount(&count));
    return convertPoints(points);
}

// A polyline's paths or a polygon's rings, each part at its own index.
template <class Part, class Collection>
Collection* convertParts(IGeometry* geometry, int (Collection::*store)(long, Part*)) {
    CComPtr<IGeometryCollection> parts;
    if (FAILED(
            geometry->QueryInterface(IID_IGeometryCollection, reinterpret_cast<void**>(&parts)))) {
        logNullPointer(kGeomFile, __LINE__);
        return nullptr;
    }
    long n = 0;
    vmOk(parts->get_GeometryCount(&n));
    if (n <= 0)
        return nullptr;
    // Sized for all parts before any is read. A part that can't be read or has no points is
    // skipped without moving the later ones, so part i of the engine stays at index i.
    auto* collection = new Collection((unsigned long)n);
    for (long i = 0; i < n; ++i) {
        CComPtr<IGeometry> part;
        if (!vmOk(parts->get_Geometry(i, &part)))
            continue;
        long count = 0;
        COruPt* points = partPoints(part, count);
        if (!points)
            continue;
        TOruRef<Part> made(new Part(points, (unsigned long)count, 0));
        delete[] points;
        (collection->*store)(i, made.get());
    }
    return collection;
}

} // namespace

IOruFeatureGeometry* convertGeometry(IGeometry* geometry) {
    // A null result here and below means no geometry; convertFields then builds the feature
    // without one.
    long type = 0;
    if (!geometry || !vmOk(geometry->get_GeometryType(&type)))
        return nullptr;
    switch (type) {
    case ovinGeometryPoint: {
        CComPtr<IPoint> p;
        if (FAILED(geometry->QueryInterface(IID_IPoint, reinterpret_cast<void**>(&p)))) {
            logNullPointer(kGeomFile, __LINE__);
            return nullptr;
        }
        double x = 0, y = 0;
        vmOk(p->get_X(&x));
        vmOk(p->get_Y(&y));
        // A single point has no form of its own here: it becomes a multipoint holding one point.
        COruPt pt(x, y);
        return new COruMultiPointImpl(&pt, 1, 0);
    }
    case ovinGeometryMultipoint: {
        long count = 0;
        COruPt* points = partPoints(geometry, count);
        if (!points)
            return nullptr;
        auto* made = new COruMultiPointImpl(points, (unsigned long)count, 0);
        delete[] points;
        return made;
    }
    case ovinGeometryPolyline: {
        TOruRef<COruPathCollectionImpl> paths(convertParts<COruPathImpl, COruPathCollectionImpl>(
            geometry, &COruPathCollectionImpl::setPath));
        // `paths` is null when the shape has no geometry collection or no parts, and then no empty
        // polyline is made. Polygons follow the same rule.
        return paths ? new COruPolylineImpl(paths.get()) : nullptr;
    }
    case ovinGeometryPolygon: {
        TOruRef<COruRingCollectionImpl> rings(convertParts<COruRingImpl, COruRingCollectionImpl>(
            geometry, &COruRingCollectionImpl::setRing));
        return rings ? new COruPolygonImpl(rings.get()) : nullptr;
    }
    default:
        return nullptr;
    }
}

namespace {

// One field of the engine row as the converted row holds it.
struct KeptField {
    // The three belong to one field and are kept or dropped together, which keeps the lists built
    // from them aligned.
    TOruRef<COruFieldImpl> field;
    TOruRef<COruVariant> value;
    COruUString description;
};

// The alias of the field at the index of the layer's field information;
// empty when it equals the field's name (letter case ignored).
COruUString aliasAt(ILayerFields* layerFields, long index, const COruUString& name) {
    COruUString alias;
    CComPtr<IFieldInfo> info;
    if (!layerFields || !vmOk(layerFields->get_FieldInfo(index, &info)) || !info)
        return alias;
    CComBSTR text;
    if (vmOk(info->get_Alias(&text)))
        cbstr2ustr(text, alias);
    // For a shape field `name` is already #SHAPE#, so its alias is compared with that and not with
    // the column's name.
    if (alias.caseCompare(name, 0) == 0)
        alias = COruUString();
    return alias;
}

// The description of a value: the subtype's name for the subtype field,
// else the name of its coded value; empty when none.
COruUString describe(oru_SubtypeHelper& subtypes, ITable* table, IRow* row, IField* field,
                     const CComBSTR& name, long index, const VARIANT& value) {
    CComBSTR text;
    if (index == subtypes.subtypeFieldIndex()) {
        text = subtypes.GetSubtypeValue(row, name, index);
    } else {
        VARIANT copy;
        VariantInit(&copy);
        HRESULT hr = VariantCopy(&copy, &value);
        if (FAILED(hr)) {
            // A failed copy is turned into an error value carrying the result code, so the domain
            // lookup gets a well-formed variant and VariantClear has nothing to free.
            copy.vt = VT_ERROR;
            copy.scode = hr;
        }
        CComVariant held(copy);
        VariantClear(&copy);
        if (!oruS_GetDomainValue(table, row, field, held, text))
            text.Empty();
    }
    COruUString out;
    cbstr2ustr(text, out);
    return out;
}

// The row's fields converted: `feature` for the feature form, whose
// geometry is read from its shape and whose aliases and descriptions use
// the field's position.
IOruFeature* convertFields(IRow* row, IFeature* feature, ILayerFields* layerFields,
                           VMSubfieldsFilter* filter) {
    // False without a filter as well, so geometry has to be asked for explicitly.
    const bool shapeWanted = filter && filter->isShapeFieldRequested();
    TOruRef<IOruFeatureGeometry> geometry;
    // Read before the fields, because the shape field's value below refers to this geometry.
    if (feature && shapeWanted) {
        CComPtr<IGeometry> shape;
        if (vmOk(feature->get_Shape(&shape)))
            geometry.reset(convertGeometry(shape));
    }
    CComPtr<ITable> table;
    vmOk(row->get_Table(&table));
    oru_SubtypeHelper subtypes(table);
    long n = 0;
    if (!vmOk(row->get_FieldCount(&n)))
        return new COruFeatureImpl(nullptr, geometry.get());
    std::vector<KeptField> kept;
    for (long p = 0; p < n; ++p) {
        CComPtr<IField> field;
        if (!vmOk(row->get_Field(p, &field)) || !field) {
            if (!field)
                logNullPointer(kGeomFile, __LINE__);
            continue;
        }
        long type = 0, length = 0, scale = 0;
        CComBSTR comName;
        vmOk(field->get_Type(&type));
        vmOk(field->get_Name(&comName));
        CComVariant value;
        if (!vmOk(row->get_Value(p, &value)))
            continue;
        vmOk(field->get_Length(&length));
        vmOk(field->get_Scale(&scale));
        const bool isShape = type == ovinFieldTypeGeometry;
        // The feature form drops a shape that was not asked for. The row form keeps the field,
        // with an empty value.
        if (isShape && feature && filter && !shapeWanted)
            continue;
        COruUString comText;
        cbstr2ustr(comName, comText);
        COruUString name = isShape ? COruUString(u"#SHAPE#") : comText;
        long index = p;
        // A row's columns need not stand where the layer's fields do, so the position is looked up
        // by name. A failed lookup may have changed `index`, hence the reset to the row's own
        // position.
        if (layerFields && !feature && layerFields->FindField(comName, &index) != S_OK)
            index = p;
        COruUString alias = aliasAt(layerFields, index, name);
        COruUString description = describe(subtypes, table, row, field, comName, index, value);
        if (filter && !isShape && !filter->isRequested(comName))
            continue;
        KeptField k;
        if (isShape) {
            // A plain row has no get_Shape, so its geometry comes from the object held in the
            // shape column's value.
            if (!feature && shapeWanted && value.vt == VT_UNKNOWN && value.punkVal) {
                CComPtr<IGeometry> g;
                if (SUCCEEDED(
                        value.punkVal->QueryInterface(IID_IGeometry, reinterpret_cast<void**>(&g))))
                    geometry.reset(convertGeometry(g));
            }
            k.value.reset(geometry ? new COruVariant(geometry.get()) : new COruVariant());
        } else {
            // Kinds that convertVariant does not convert leave a null value, yet the field stays
            // in the list with its name, type and description.
            k.value.reset(convertVariant(value));
        }
        k.field.reset(new COruFieldImpl(name, (unsigned char)(length & 0xff),
                                        (unsigned char)(scale & 0xff),
                                        IOruField::Type(convertFieldType(type)), alias));
        k.description = description;
        kept.push_back(std::move(k));
    }
    // These pointers are borrowed from `kept`, which must stay unchanged and alive until the
    // collection has been built.
    std::vector<IOruObject*> fields;
    TOruRef<COruVariantCollection> values(new COruVariantCollection(long(kept.size())));
    COruUStringArray descriptions;
    for (size_t i = 0; i < kept.size(); ++i) {
        fields.push_back(kept[i].field.get());
        values->set(long(i), kept[i].value.get());
        descriptions.add(kept[i].description);
    }
    TOruRef<COruFieldCollectionImpl> collection(
        new COruFieldCollectionImpl(fields.data(), (unsigned long)fields.size()));
    TOruRef<COruRowImpl> converted(new COruRowImpl(*collection.get(), *values.get(), descriptions));
    return new COruFeatureImpl(converted.get(), geometry.get());
}

} // namespace

IOruFeature* convertRow(IRow* row, ILayerFields* layerFields, VMSubfieldsFilter* filter) {
    return row ? convertFields(row, nullptr, layerFields, filter) : nullptr;
}

IOruFeature* convertFeature(IFeature* feature, ILayerFields* layerFields,
                            VMSubfieldsFilter* filter) {
    // The feature is passed twice: as the row whose fields are read and as the source of the
    // shape.
    return feature ? convertFields(feature, feature, layerFields, filter) : nullptr;
}
