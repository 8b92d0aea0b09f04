#include "VMConvert.h"

#include <unicode/fmtable.h>

#include <cctype>
#include <cstdlib>
#include <vector>

#include "COruFeatureImpl.h"
#include "COruFieldCollectionImpl.h"
#include "COruFieldImpl.h"
#include "COruMultiPointImpl.h"
#include "COruObjectList.h"
#include "COruPolygonImpl.h"
#include "COruPolylineImpl.h"
#include "COruPt.h"
#include "COruRowImpl.h"
#include "COruVariant.h"
#include "CVxlAttrImpl.h"
#include "IOruFeatureGeometry.h"
#include "IOruMultiPoint.h"
#include "IOruPath.h"
#include "IOruPathCollection.h"
#include "IOruPointCollection.h"
#include "IOruPolygon.h"
#include "IOruPolyline.h"
#include "IOruRing.h"
#include "IOruRingCollection.h"
#include "IVxlBuffer.h"
#include "IVxlCoordSys.h"
#include "IVxlLayer.h"
#include "IVxlQuery.h"
#include "IVxlRenderer.h"
#include "IVxlSimpleRenderer.h"
#include "IVxlSpatialFilter.h"
#include "IVxlSymbol.h"
#include "OruGeometryIds.h"
#include "OruObjectImpl.h"
#include "ScaleHandler.h"
#include "VMLayer.h"
#include "VMUtil.h"
#include "VelMapUnits.h"
#include "VxlIds.h"
#include "kellutil.h"

// ---------------------------------------------------------------- subfields

void VMSubfieldsFilter::init(const COruUString& text) {
    m_names.clear();
    m_all = false;
    COruUString upper(text);
    upper.toUpper();
    upper.findAndReplace(COruUString(u" "), COruUString(u","));
    COruUStringArray parts;
    upper.parse(u',', parts);
    for (int i = 0; i < parts.getCount(); ++i) {
        COruUString p = parts.get(i);
        p.trim();
        if (p == COruUString(u"#ALL#"))
            m_all = true;
        else if (!p.isEmpty())
            m_names.insert(p.toUTF8());
    }
}

bool VMSubfieldsFilter::isRequested(const CComBSTR& name) const {
    if (m_all)
        return true;
    COruUString upper;
    cbstr2ustr(name, upper);
    upper.toUpper();
    return m_names.count(upper.toUTF8()) > 0;
}

namespace {
const char* const kConvertFile = "./Src/VMQueryConvertor";
} // namespace

// ---------------------------------------------------------------- queries

VMQueryConvertor::VMQueryConvertor(VMLayer* layer) : VMContext(layer), m_layer(layer) {
    if (m_layer)
        m_layer->addRef();
}

VMQueryConvertor::~VMQueryConvertor() {
    if (m_layer)
        m_layer->release();
}

IQueryFilter* VMQueryConvertor::createSpatialFilter(BSTR where, BSTR subfields, long relation,
                                                    long searchOrder, BSTR geometryField,
                                                    IGeometry* geometry) {
    ISpatialFilter* f = createObject<ISpatialFilter>(CLSID_SpatialFilter, IID_ISpatialFilter);
    if (!f)
        return nullptr;
    vmOk(f->put_SubFields(subfields));
    vmOk(f->put_WhereClause(where));
    vmOk(f->put_SpatialRel(relation));
    vmOk(f->putref_Geometry(geometry));
    vmOk(f->put_SearchOrder(searchOrder));
    vmOk(f->put_GeometryField(geometryField));
    return f;
}

namespace {

double bufferInMapUnits(IVxlBuffer* buffer, int mapUnits) {
    double distance = buffer->getDistance() && buffer->getDistance()->isSet()
                          ? buffer->getDistance()->getDouble()
                          : 0;
    CVxlAttrImpl* units = buffer->getBufferUnits();
    int from = 0;
    if (units && units->isSet())
        from = unitsVxl2Oru(units->getString());
    int to = unitsVel2Oru(mapUnits);
    if (from == 0 || to == 0 || from == to)
        return distance;
    if (to == 1) // geographic maps: meters along the equator
        return ScaleHandler::convert(distance, from, 11) / 111319.490793;
    return ScaleHandler::convert(distance, from, to);
}

// A decimal integer as the C library reads one (blanks and a sign first,
// up to the first other character; no digits: 0).
long leadingLong(const COruUString& text) {
    return std::strtol(text.toUTF8().c_str(), nullptr, 10);
}

} // namespace

VMBufferConvertor::VMBufferConvertor(VMLayer* layer) : VMContext(layer), m_layer(layer) {
    if (m_layer)
        m_layer->addRef();
}

VMBufferConvertor::~VMBufferConvertor() {
    if (m_layer)
        m_layer->release();
}

IArray* VMBufferConvertor::getFilters() {
    if (m_filters)
        m_filters->AddRef();
    return m_filters;
}

bool VMBufferConvertor::convertBuffer(IVxlBuffer* buffer) {
    if (!buffer)
        return false;
    m_distance = bufferInMapUnits(buffer, mapUnits);
    TOruRef<IVxlObject> target(buffer->getTargetLayer());
    if (TOruRef<IVxlLayer> t = oruQuery<IVxlLayer>(target.get(), VXL_IID_LAYER)) {
        m_hasTarget = true;
        m_targetId = t->getID() && t->getID()->isSet() ? leadingLong(t->getID()->getString()) : 0;
        TOruRef<IVxlQuery> inner(buffer->getQuery());
        if (inner && m_layer) {
            if (TOruRef<VMLayer> sibling{m_layer->findSibling(m_targetId)}) {
                VMQueryConvertor second(sibling.get());
                m_filters.Attach(second.convertQuery(inner.get(), false));
            }
        }
    }
    if (buffer->getProject() && buffer->getProject()->isSet())
        m_project = buffer->getProject()->getBool() != 0;
    return true;
}

IArray* VMQueryConvertor::convertQuery(IVxlQuery* query, bool withShape) {
    if (!query || !m_layer)
        return nullptr;
    // The map description: its spatial reference is the filter's last one.
    CComPtr<IVurEveredInfo> info;
    CComPtr<IMapDescription> description;
    if (vurEvered && vmOk(vurEvered->GetServerInfo(mapName, &info)) && info)
        vmOk(info->get_DefaultMapDescription(&description));

    // Subfields: the request's, with the engine's names of the id and the
    // shape; all of the layer's for none or "#ALL#".
    COruUString asked;
    if (query->getSubFields() && query->getSubFields()->isSet())
        asked = query->getSubFields()->getString();
    COruUString engineSubfields;
    if (asked.isEmpty() || asked.isEqualTo(COruUString(u"#ALL#"))) {
        cbstr2ustr(m_layer->fieldNames, engineSubfields);
        subfields = COruUString(u"#ALL#");
        hasGeometryField = true;
    } else {
        COruUString shape, oid;
        cbstr2ustr(m_layer->shapeFieldName, shape);
        cbstr2ustr(m_layer->oidFieldName, oid);
        asked.trim();
        asked.findAndReplace(COruUString(u" "), COruUString(u","));
        asked.findAndReplace(COruUString(u"#ID#"), oid);
        hasGeometryField = asked.indexOf(COruUString(u"#SHAPE#")) >= 0;
        asked.findAndReplace(COruUString(u"#SHAPE#"), shape);
        subfields = asked;
        if (withShape && !hasGeometryField) {
            asked += COruUString(u",") + shape;
            hasGeometryField = true;
        }
        engineSubfields = asked;
    }
    CComPtr<IArray> filters;
    filters.Attach(createObject<IArray>(CLSID_Array, IID_IArray));
    if (!filters) {
        logNullPointer(kConvertFile, 139);
        return nullptr;
    }
    COruUString where;
    if (query->getWhereClause() && query->getWhereClause()->isSet())
        where = query->getWhereClause()->getString();
    long searchOrder =
        query->getSearchOrder() && query->getSearchOrder()->isSet() &&
                query->getSearchOrder()->getString().isEqualTo(COruUString(u"attributefirst"))
            ? 1
            : 0;
    CComPtr<ISpatialReference> output = featureSpatialReference;
    if (TOruRef<IVxlCoordSys> cs{query->getFeatureCoordSys()})
        output.Attach(createSpReference(cs.get()));
    CComPtr<ISpatialReference> filterReference = filterSpatialReference;
    if (TOruRef<IVxlCoordSys> cs{query->getFilterCoordSys()})
        filterReference.Attach(createSpReference(cs.get()));
    if (!filterReference && description)
        vmOk(description->get_SpatialReference(&filterReference));

    if (TOruRef<IVxlBuffer> buffer{query->getBuffer()}) {
        VMBufferConvertor convertor(m_layer);
        if (convertor.convertBuffer(buffer.get())) {
            hasBuffer = true;
            bufferDistance = convertor.getDistance();
            bufferProject = convertor.getProject();
            hasTarget = convertor.hasTargetLayer();
            if (hasTarget) {
                targetFilters.Attach(convertor.getFilters());
                targetId = convertor.getTargetLayerID();
            }
        }
    }

    CComBSTR bwhere, bsub;
    ustr2cbstr(where, bwhere);
    ustr2cbstr(engineSubfields, bsub);
    TOruRef<COruObjectList> list(query->getFilters());
    if (!list || list->isEmpty()) {
        CComPtr<IQueryFilter> f;
        f.Attach(createQueryFilter(bwhere, bsub));
        if (!f) {
            logNullPointer(kConvertFile, 215);
        } else {
            vmOk(f->putref_OutputSpatialReference(m_layer->shapeFieldName, output));
            vmOk(filters->Add(f));
        }
        return filters.Detach();
    }
    for (COruPosition* pos = list->getHeadPosition(); pos;) {
        TOruRef<IOruObject> o(list->getNext(pos));
        TOruRef<IVxlSpatialFilter> sf = oruQuery<IVxlSpatialFilter>(o.get(), VXL_IID_SPATIALFILTER);
        if (!sf)
            continue;
        TOruRef<IOruGeometry> g(sf->getGeometry());
        if (!g)
            continue;
        VMGeometryConvertor geometryConvertor;
        CComPtr<IGeometry> engine;
        engine.Attach(geometryConvertor.convertGeometry(g.get(), true));
        if (!engine) {
            logNullPointer(kConvertFile, 240);
            continue;
        }
        if (TOruRef<IVxlBuffer> own{sf->getBuffer()}) {
            VMBufferConvertor convertor(m_layer);
            if (convertor.convertBuffer(own.get())) {
                CComPtr<ITopologicalOperator> topology;
                CComPtr<IGeometry> buffered;
                if (FAILED(engine->QueryInterface(IID_ITopologicalOperator,
                                                  reinterpret_cast<void**>(&topology))))
                    logNullPointer(kConvertFile, 250);
                else if (vmOk(topology->Buffer(convertor.getDistance(), &buffered)) && buffered)
                    engine = buffered;
            }
        }
        long relation =
            sf->getRelation() && sf->getRelation()->isSet() &&
                    sf->getRelation()->getString().isEqualTo(COruUString(u"area_intersection"))
                ? 1
                : 2;
        vmOk(engine->putref_SpatialReference(filterReference));
        CComPtr<IQueryFilter> f;
        f.Attach(createSpatialFilter(bwhere, bsub, relation, searchOrder, m_layer->shapeFieldName,
                                     engine));
        if (!f) {
            logNullPointer(kConvertFile, 262);
            continue;
        }
        vmOk(f->putref_OutputSpatialReference(m_layer->shapeFieldName, output));
        vmOk(filters->Add(f));
    }
    return filters.Detach();
}

IQueryFilter* VMQueryConvertor::createQueryFilter(BSTR where, BSTR subfields) {
    IQueryFilter* f = createObject<IQueryFilter>(CLSID_QueryFilter, IID_IQueryFilter);
    if (!f)
        return nullptr;
    vmOk(f->put_WhereClause(where));
    vmOk(f->put_SubFields(subfields));
    return f;
}

namespace {

CComPtr<ISpatialFilter> spatialOf(IUnknown* u) {
    CComPtr<ISpatialFilter> f;
    if (u)
        u->QueryInterface(IID_ISpatialFilter, reinterpret_cast<void**>(&f));
    return f;
}

CComPtr<IUnknown> elementOf(IArray* array, long i) {
    CComPtr<IUnknown> u;
    if (array)
        vmOk(array->get_Element(i, &u));
    return u;
}

// The type of a filter geometry: a bag's is the one its members share (0
// for an empty bag); -1 when its members are of two types.
long combinedType(IGeometry* geometry) {
    long type = 0;
    vmOk(geometry->get_GeometryType(&type));
    if (type != ovinGeometryBag)
        return type;
    CComPtr<IGeometryCollection> bag;
    long n = 0, shared = 0;
    if (SUCCEEDED(
            geometry->QueryInterface(IID_IGeometryCollection, reinterpret_cast<void**>(&bag))))
        vmOk(bag->get_GeometryCount(&n));
    for (long i = 0; i < n; ++i) {
        CComPtr<IGeometry> m;
        long t = 0;
        if (!vmOk(bag->get_Geometry(i, &m)) || !m || !vmOk(m->get_GeometryType(&t)))
            continue;
        if (shared && t != shared)
            return -1;
        shared = t;
    }
    return shared;
}

} // namespace

bool oruS_CanCombineFilters(IArray* filters, bool& hasGeometry) {
    hasGeometry = false;
    long n = 0;
    if (!filters || !vmOk(filters->get_Count(&n)))
        return true;
    long type = 0, relation = 0, order = 0;
    COruUString field;
    bool fieldSet = false;
    for (long i = 0; i < n; ++i) {
        CComPtr<ISpatialFilter> f = spatialOf(elementOf(filters, i));
        if (!f)
            continue;
        CComPtr<IGeometry> g;
        vmOk(f->get_Geometry(&g));
        long t = 0;
        if (g) {
            hasGeometry = true;
            t = combinedType(g);
            if (t < 0)
                return false;
        }
        long r = 0, o = 0;
        CComBSTR name;
        vmOk(f->get_SpatialRel(&r));
        vmOk(f->get_SearchOrder(&o));
        vmOk(f->get_GeometryField(&name));
        COruUString lower;
        cbstr2ustr(name, lower);
        lower.toLower();
        if (i == 0) {
            type = t, relation = r, order = o, field = lower, fieldSet = name.m_str != nullptr;
            continue;
        }
        if ((g && t != type) || r != relation || o != order ||
            (fieldSet != (name.m_str != nullptr)) || lower != field)
            return false;
    }
    return true;
}

void oruS_CombineWhereClauses(CComBSTR& accumulated, CComBSTR clause) {
    if (clause.Length() == 0)
        return;
    COruUString a, c;
    cbstr2ustr(accumulated, a);
    cbstr2ustr(clause, c);
    COruUString out = a.isEmpty() ? COruUString(u"( ") + c + " )" : a + " AND ( " + c + " )";
    ustr2cbstr(out, accumulated);
}

void oruS_CombineSubFields(CComBSTR& accumulated, CComBSTR list) {
    COruUString a, l;
    cbstr2ustr(accumulated, a);
    cbstr2ustr(list, l);
    // Split at "," without trimming the items; empty items are dropped.
    auto split = [](const COruUString& text) {
        std::vector<COruUString> items;
        int from = 0;
        for (int at = 0; at <= text.length(); ++at)
            if (at == text.length() || text.charAt(at) == u',') {
                if (at > from)
                    items.emplace_back(text.tempSubString(from, at - from));
                from = at + 1;
            }
        return items;
    };
    std::vector<COruUString> mine = split(a), theirs = split(l);
    COruUString out;
    std::vector<COruUString> seen;
    auto add = [&](COruUString item) {
        item.toUpper();
        for (const COruUString& s : seen)
            if (s.caseCompare(item, 0) == 0)
                return;
        if (!out.isEmpty())
            out += ", ";
        out += item;
        seen.push_back(item);
    };
    for (COruUString item : mine) {
        item.toUpper();
        if (!out.isEmpty())
            out += ", ";
        out += item;
        seen.push_back(item);
    }
    for (const COruUString& item : theirs)
        add(item);
    ustr2cbstr(out, accumulated);
}

void oruS_AddGeometryToBag(IGeometryBag* bag, IGeometry* geometry) {
    CComPtr<IGeometryCollection> collection;
    if (!bag || !geometry ||
        FAILED(bag->QueryInterface(IID_IGeometryCollection, reinterpret_cast<void**>(&collection))))
        return;
    long type = 0;
    vmOk(geometry->get_GeometryType(&type));
    if (type != ovinGeometryBag) {
        vmOk(collection->AddGeometry(geometry));
        return;
    }
    CComPtr<IGeometryCollection> members;
    long n = 0;
    if (SUCCEEDED(
            geometry->QueryInterface(IID_IGeometryCollection, reinterpret_cast<void**>(&members))))
        vmOk(members->get_GeometryCount(&n));
    for (long i = 0; i < n; ++i) {
        CComPtr<IGeometry> m;
        if (vmOk(members->get_Geometry(i, &m)) && m)
            oruS_AddGeometryToBag(bag, m);
    }
}

bool oruS_CombineFilters(IArray* filters, IQueryFilter** out) {
    if (!out)
        return false;
    *out = nullptr;
    long n = 0;
    if (filters)
        vmOk(filters->get_Count(&n));
    if (n == 0)
        return true;
    if (n == 1) {
        CComPtr<IUnknown> only = elementOf(filters, 0);
        if (only)
            only->QueryInterface(IID_IQueryFilter, reinterpret_cast<void**>(out));
        return true;
    }
    bool hasGeometry = false;
    if (!oruS_CanCombineFilters(filters, hasGeometry))
        return false;
    CComPtr<IQueryFilter> result;
    CComPtr<ISpatialFilter> spatialResult;
    if (hasGeometry) {
        spatialResult.Attach(createObject<ISpatialFilter>(CLSID_SpatialFilter, IID_ISpatialFilter));
        if (spatialResult)
            spatialResult->QueryInterface(IID_IQueryFilter, reinterpret_cast<void**>(&result));
    } else {
        result.Attach(createObject<IQueryFilter>(CLSID_QueryFilter, IID_IQueryFilter));
    }
    CComPtr<IGeometryBag> bag;
    bag.Attach(createObject<IGeometryBag>(CLSID_GeometryBag, IID_IGeometryBag));
    if (!result)
        return false;
    CComBSTR where, subfields;
    bool first = true;
    for (long i = 0; i < n; ++i) {
        CComPtr<IUnknown> u = elementOf(filters, i);
        if (CComPtr<ISpatialFilter> f = spatialOf(u)) {
            CComPtr<IGeometry> g;
            vmOk(f->get_Geometry(&g));
            if (g)
                oruS_AddGeometryToBag(bag, g);
            if (first && spatialResult) {
                long order = 0, relation = 0;
                CComBSTR field;
                vmOk(f->get_SearchOrder(&order));
                vmOk(f->get_SpatialRel(&relation));
                vmOk(f->get_GeometryField(&field));
                vmOk(spatialResult->put_SearchOrder(order));
                vmOk(spatialResult->put_SpatialRel(relation));
                vmOk(spatialResult->put_GeometryField(field));
                CComPtr<ISpatialReference> reference;
                vmOk(f->get_OutputSpatialReference(field, &reference));
                vmOk(spatialResult->putref_OutputSpatialReference(field, reference));
            }
            first = false;
        }
        CComPtr<IQueryFilter> q;
        if (u && SUCCEEDED(u->QueryInterface(IID_IQueryFilter, reinterpret_cast<void**>(&q)))) {
            CComBSTR w, sub;
            vmOk(q->get_WhereClause(&w));
            vmOk(q->get_SubFields(&sub));
            oruS_CombineWhereClauses(where, w);
            oruS_CombineSubFields(subfields, sub);
        }
    }
    if (spatialResult && bag) {
        CComPtr<IGeometry> geometry;
        bag->QueryInterface(IID_IGeometry, reinterpret_cast<void**>(&geometry));
        vmOk(spatialResult->putref_Geometry(geometry));
    }
    vmOk(result->put_SubFields(subfields));
    vmOk(result->put_WhereClause(where));
    *out = result.Detach();
    return true;
}

void oruS_AttemptQueryStringRepair(ILayer*, IQueryFilter*) {
    // Every workspace of this engine speaks the request protocol's own SQL
    // dialect: nothing to rewrite.
}

// ---------------------------------------------------------------- symbols

IFeatureRenderer* convertVxlRenderer(IVxlRenderer* renderer, VMContext* context, double& opacity,
                                     ISymbol*& symbol) {
    symbol = nullptr;
    TOruRef<IVxlSimpleRenderer> simple =
        oruQuery<IVxlSimpleRenderer>(renderer, VXL_IID_SIMPLERENDERER);
    if (!simple)
        return nullptr;
    TOruRef<IVxlSymbol> vxlSymbol(simple->getSymbol());
    VMSymbolConvertor convertor(context);
    symbol = convertor.convertSymbol(vxlSymbol.get(), opacity);
    if (!symbol)
        return nullptr;
    ISimpleRenderer* r = createObject<ISimpleRenderer>(CLSID_SimpleRenderer, IID_ISimpleRenderer);
    if (r)
        r->putref_Symbol(symbol);
    return r;
}

// ---------------------------------------------------------------- geometry

namespace {
void pointsOf(IOruPointCollection* pc, std::vector<double>& xy) {
    xy.clear();
    for (long i = 0; pc && i < pc->getCount(); ++i) {
        double x, y;
        if (pc->getXY(i, &x, &y))
            xy.insert(xy.end(), {x, y});
    }
}
} // namespace

IGeometry* VMGeometryConvertor::convertGeometry(IOruGeometry* geometry, bool transform) {
    return make(geometry, transform && m_transformation ? 1 : 0, 0);
}

IGeometry* VMGeometryConvertor::alignGeometry(IOruGeometry* geometry,
                                              VMGraphicObjectAlignment alignment) {
    return make(geometry, m_transformation ? 2 : 0, alignment);
}

IGeometry* VMGeometryConvertor::make(IOruGeometry* geometry, int how,
                                     VMGraphicObjectAlignment alignment) {
    if (!geometry)
        return nullptr;
    std::vector<std::vector<double>> parts;
    const CLSID* kind = nullptr;
    if (TOruRef<IOruPolygon> poly = oruQuery<IOruPolygon>(geometry, ORU_IID_POLYGON)) {
        kind = &CLSID_Polygon;
        TOruRef<IOruRingCollection> rings(poly->getRings());
        for (long i = 0; rings && i < rings->getCount(); ++i) {
            TOruRef<IOruRing> ring(rings->getRing(i));
            TOruRef<IOruPointCollection> pc(ring ? ring->getPoints() : nullptr);
            parts.emplace_back();
            pointsOf(pc.get(), parts.back());
        }
    } else if (TOruRef<IOruPolyline> line = oruQuery<IOruPolyline>(geometry, ORU_IID_POLYLINE)) {
        kind = &CLSID_Polyline;
        TOruRef<IOruPathCollection> paths(line->getPaths());
        for (long i = 0; paths && i < paths->getCount(); ++i) {
            TOruRef<IOruPath> path(paths->getPath(i));
            TOruRef<IOruPointCollection> pc(path ? path->getPoints() : nullptr);
            parts.emplace_back();
            pointsOf(pc.get(), parts.back());
        }
    } else if (TOruRef<IOruMultiPoint> mp =
                   oruQuery<IOruMultiPoint>(geometry, ORU_IID_MULTIPOINT)) {
        TOruRef<IOruPointCollection> pc(mp->getPoints());
        parts.emplace_back();
        pointsOf(pc.get(), parts.back());
        if (parts.back().size() == 2) {
            double x = parts.back()[0], y = parts.back()[1];
            if (how == 1)
                m_transformation->convert(x, y);
            else if (how == 2)
                m_transformation->align(x, y, alignment);
            IPoint* p = createObject<IPoint>(CLSID_Point, IID_IPoint);
            if (p) {
                p->PutCoords(x, y);
                if (m_reference)
                    p->putref_SpatialReference(m_reference);
            }
            return p;
        }
        kind = &CLSID_Multipoint;
    } else {
        return nullptr;
    }
    IGeometry* g = createObject<IGeometry>(*kind, IID_IGeometry);
    CComPtr<IPointCollection> pc;
    if (!g || FAILED(g->QueryInterface(IID_IPointCollection, reinterpret_cast<void**>(&pc)))) {
        if (g)
            g->Release();
        return nullptr;
    }
    for (auto& part : parts) {
        for (size_t i = 0; how && i + 1 < part.size(); i += 2) {
            if (how == 1)
                m_transformation->convert(part[i], part[i + 1]);
            else
                m_transformation->align(part[i], part[i + 1], alignment);
        }
        pc->AddPart(long(part.size() / 2), part.data());
    }
    if (m_reference)
        g->putref_SpatialReference(m_reference);
    return g;
}

// ---------------------------------------------------------------- display transformation

void VMTransform::init(IMap* map, int width, int height, int mode) {
    CComPtr<IActiveView> view;
    CComPtr<IScreenDisplay> display;
    CComPtr<IDisplayTransformation> transformation;
    if (map && SUCCEEDED(map->QueryInterface(IID_IActiveView, reinterpret_cast<void**>(&view))) &&
        vmOk(view->get_ScreenDisplay(&display)) && display)
        vmOk(display->get_DisplayTransformation(&transformation));
    if (!transformation)
        logNullPointer("./Src/VMTransform", 60);
    m_transformation = transformation;
    m_width = double(width);
    m_height = double(height);
    m_mode = mode;
}

void VMTransform::convert(double& x, double& y, int mode) {
    if (!m_transformation)
        return;
    if (mode == 1) {
        CComPtr<IPoint> p;
        if (vmOk(m_transformation->ToMapPoint(int32_t(x), int32_t(m_height - y), &p)) && p) {
            p->get_X(&x);
            p->get_Y(&y);
        }
        return;
    }
    CComPtr<IPoint> p;
    p.Attach(createObject<IPoint>(CLSID_Point, IID_IPoint));
    if (!p) {
        logNullPointer("./Src/VMTransform", 90);
        return;
    }
    p->PutCoords(x, y);
    long column = 0, row = 0;
    if (vmOk(m_transformation->FromMapPoint(p, &column, &row))) {
        x = double(column);
        y = m_height - double(row);
    }
}

void VMTransform::align(double& x, double& y, VMGraphicObjectAlignment a) const {
    if (a & 0x004)
        x = x + m_width * 0.5;
    else if (a & 0x002)
        x = m_width - x;
    if (a & 0x400)
        y = y + m_height * 0.5;
    else if (a & 0x100)
        y = m_height - y;
}

long VMTransform::convertORUAlignmentToVelMap(VMGraphicObjectAlignment a) {
    switch (a) {
    case 0x101:
        return 0;
    case 0x104:
        return 1;
    case 0x102:
        return 2;
    case 0x401:
        return 3;
    case 0x404:
        return 4;
    case 0x402:
        return 5;
    case 0x204:
        return 7;
    case 0x202:
        return 8;
    default:
        return 6;
    }
}
