/*
 * Binds a map layer to a feature class and draws it. subparse reads the service element and stores
 * the feature class, layer node, renderer and properties that subDraw later relies on. subDraw
 * builds a spatial query from the map area, the layer's own query and the request's definition,
 * searches, and passes the cursor to the renderer. When a query brings a buffer, the rows found go
 * into one polygon instead, which is either drawn or used to search another layer. Map areas
 * carried into the data's system are remembered between draws.
 */
#include "FeatureClassLayer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

#include <unicode/fmtable.h>

#include "BaseRenderer.h"
#include "COruCoordSys.h"
#include "COruFeatureBuffer.h"
#include "COruFeatureImpl.h"
#include "COruObjectList.h"
#include "COruPointCoordSysApplicator.h"
#include "COruSpatialFilterImpl.h"
#include "COruSpatialQueryImpl.h"
#include "CVxlAttrImpl.h"
#include "CVxlBuffer.h"
#include "CVxlDataset.h"
#include "CVxlLayer.h"
#include "CVxlProperties.h"
#include "CVxlQuery.h"
#include "CVxlSpatialQuery.h"
#include "CVxlWorkspaces.h"
#include "Display.h"
#include "IOruCoordSys.h"
#include "IOruCursor.h"
#include "IOruFeature.h"
#include "IOruFeatureClass.h"
#include "IOruFeatureGeometry.h"
#include "IOruGeometry.h"
#include "IOruMapLabel.h"
#include "IOruPointCollection.h"
#include "IOruPolygon.h"
#include "IOruQuery.h"
#include "IOruRenderer.h"
#include "IOruRendererData.h"
#include "IOruRing.h"
#include "IOruRingCollection.h"
#include "IOruSpatialQuery.h"
#include "IOruSymbolRenderer.h"
#include "IVxlDataset.h"
#include "IVxlLayer.h"
#include "IVxlRenderer.h"
#include "LayerCollection.h"
#include "LayerDefProperties.h"
#include "OruApplicators.h"
#include "OruDataIds.h"
#include "OruRendererLib.h"
#include "Properties.h"
#include "ResourceDispenser.h"
#include "ScaleHandler.h"
#include "kellthread.h"
#include "kellutil.h"

namespace {

double fcNow() {
    using namespace std::chrono;
    // The steady clock never runs backwards, so the difference of two calls is a true duration
    // even if the system time is changed between them.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void fcLogTime(const char* what, double seconds) {
    char text[96];
    std::snprintf(text, sizeof text, "%s: %fs", what, seconds);
    printMsg(8, COruUString(text));
}

bool fcSameBytes(const COruString& a, const COruString& b) {
    // Lengths are compared first so that memcmp never reads past the shorter text, and two empty
    // texts match without their pointers being used.
    return a.length() == b.length() &&
           (a.length() == 0 || std::memcmp(static_cast<const char*>(a), static_cast<const char*>(b),
                                           static_cast<size_t>(a.length())) == 0);
}

// The points of a polygon's rings, each ring led by its point count; false
// when the geometry is no polygon.
bool fcAreaKey(IOruGeometry* area, std::vector<double>& key) {
    TOruRef<IOruPolygon> polygon = oruQuery<IOruPolygon>(area, ORU_IID_POLYGON);
    TOruRef<IOruRingCollection> rings(polygon ? polygon->getRings() : nullptr);
    if (!rings)
        return false;
    const long count = rings->getCount();
    for (long i = 0; i < count; ++i) {
        TOruRef<IOruRing> ring(rings->getRing(i));
        TOruRef<IOruPointCollection> points(ring ? ring->getPoints() : nullptr);
        const long n = points ? points->getCount() : 0;
        // The leading count keeps ring boundaries in the key, so the same points split differently
        // over rings give different keys. A ring of (0,0), (4,0), (0,3) adds 3, 0, 0, 4, 0, 0, 3;
        // a ring without points adds a single 0.
        key.push_back(double(n));
        for (long k = 0; k < n; ++k) {
            double x = 0, y = 0;
            points->getXY(k, &x, &y);
            key.push_back(x);
            key.push_back(y);
        }
    }
    return true;
}

bool fcSameArea(const std::vector<double>& a, const std::vector<double>& b) {
    // Coordinates match only bit for bit, so 0.0 and -0.0 count as different. A missed match costs
    // one more carrying and never a wrong result.
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// A copy of the geometry (a new reference), or null when it cannot be made.
IOruGeometry* fcCopyGeometry(IOruGeometry* geometry) {
    TOruRef<IOruObject> copy(geometry ? geometry->clone() : nullptr);
    // The clone's own reference ends with this function; the caller receives the one obtained by
    // the query and has to release it.
    return oruQuery<IOruGeometry>(copy.get(), ORU_IID_GEOMETRY).take();
}

} // namespace

// A service's layers belong to the component object of one host worker,
// which draws one request at a time; the lock keeps the entries sound should
// two requests ever draw one layer at once. It is held only while entries
// are looked up, copied or replaced, never while an area is carried. A kept
// geometry is never handed out (reference counts are plain integers, and a
// search holds its filter's geometry): each draw gets a copy of its own.
struct FeatureClassLayer::CarriedAreas {
    // What carrying a geometry into or out of a coordinate system depends
    // on: the system's code and text and its datum transformation's code and
    // text (the second datum step follows from the first). Texts compare
    // byte for byte.
    struct System {
        int code = 0;
        int datum = 0;
        COruString text;
        COruString datumText;

        static System of(IOruCoordSys& cs) {
            System key;
            key.code = cs.coordSysID();
            key.text = cs.coordSysString();
            cs.getDatumID(key.datum);
            cs.getDatumString(key.datumText);
            return key;
        }
        // Tests the stored values against a live system without building a second key. It must
        // look at the same four properties that of() records: one left out here would let an area
        // carried for another system be returned.
        bool is(IOruCoordSys& cs) const {
            if (code != cs.coordSysID() || !fcSameBytes(text, cs.coordSysString()))
                return false;
            int otherDatum = 0;
            cs.getDatumID(otherDatum);
            if (otherDatum != datum)
                return false;
            COruString otherText;
            cs.getDatumString(otherText);
            return fcSameBytes(otherText, datumText);
        }
    };
    struct Entry {
        // Area, source system and target system together form the key; an entry answers only when
        // all three match.
        std::vector<double> area;
        System from, to;
        TOruRef<IOruGeometry> carried; // null: nothing of the area is left
    };
    // Upper bound on the remembered areas. Lookups scan the list in order, comparing whole point
    // lists, so the bound also limits the work done under the lock.
    static constexpr size_t kKept = 4;

    std::mutex lock;
    std::vector<Entry> entries; // the most recently used first
};

// The memo exists from construction on, so carriedArea can dereference it unchecked. Constructor
// and destructor are both defined in this source because CarriedAreas is only declared in the
// header, and unique_ptr needs the complete type to delete it.
FeatureClassLayer::FeatureClassLayer() : m_carriedAreas(new CarriedAreas()) {}

// Looks for a remembered result, otherwise carries the area with the lock released and stores a
// copy. Two threads missing the same area at once may both carry and store it; the lookup stops at
// the first match, so a duplicate only takes up a place.
IOruGeometry* FeatureClassLayer::carriedArea(IOruGeometry* area, IOruCoordSys& from,
                                             IOruCoordSys& to) {
    CarriedAreas& memo = *m_carriedAreas;
    CarriedAreas::Entry made;
    // An area that is no polygon has no key: it skips both the lookup and the storing, and is
    // carried anew on each call.
    bool keyed = fcAreaKey(area, made.area);
    if (keyed) {
        std::lock_guard<std::mutex> hold(memo.lock);
        for (size_t i = 0; i < memo.entries.size(); ++i) {
            CarriedAreas::Entry& e = memo.entries[i];
            if (!fcSameArea(e.area, made.area) || !e.from.is(from) || !e.to.is(to))
                continue;
            // Moves the hit to the front and shifts the ones before it back by one: with A, B, C,
            // D and a hit at i = 2 the order becomes C, A, B, D. Afterwards `e` names whatever now
            // lies at position i, so the hit has to be read through front().
            std::rotate(memo.entries.begin(), memo.entries.begin() + long(i),
                        memo.entries.begin() + long(i) + 1);
            IOruGeometry* kept = memo.entries.front().carried.get();
            // A stored null is a remembered answer, not a miss: this area was carried before and
            // nothing was left of it.
            if (!kept)
                return nullptr;
            if (IOruGeometry* copy = fcCopyGeometry(kept))
                return copy;
            keyed = false; // no copy: carried again, the entry stays
            break;
        }
    }
    COruPointCoordSysApplicator applicator(from, to);
    TOruRef<IOruGeometry> carried(FilterEnvelopeApplicator(area, applicator));
    if (!keyed)
        return carried.take();
    // The memo gets the copy and the caller the original, so the two never share a reference
    // count.
    made.carried.reset(carried ? fcCopyGeometry(carried.get()) : nullptr);
    // If the copy failed, nothing may be stored: an entry with a null geometry would later be read
    // as an area of which nothing is left.
    if (carried && !made.carried)
        return carried.take();
    made.from = CarriedAreas::System::of(from);
    made.to = CarriedAreas::System::of(to);
    std::lock_guard<std::mutex> hold(memo.lock);
    // The list is ordered by last use, so the entry dropped from the back is the one unused for
    // longest. Dropping before inserting keeps the size at kKept or below.
    if (memo.entries.size() >= CarriedAreas::kKept)
        memo.entries.pop_back();
    memo.entries.insert(memo.entries.begin(), std::move(made));
    return carried.take();
}

// Gives back the four references held as raw pointers; the memo and its geometries go with the
// unique_ptr.
FeatureClassLayer::~FeatureClassLayer() {
    oruRelease(m_properties);
    oruRelease(m_featureClass);
    oruRelease(m_renderer);
    oruRelease(m_layer);
}

CVxlLayer* FeatureClassLayer::getVxlLayer() {
    return oruWithRef(m_layer);
}

IOruFeatureClass* FeatureClassLayer::getFeatureClass() {
    return oruWithRef(m_featureClass);
}

IOruSymbolRenderer* FeatureClassLayer::getSymbolRenderer() {
    return oruWithRef(m_renderer);
}

IOruObject* FeatureClassLayer::getRenderer() {
    return oruWithRef(m_renderer);
}

void FeatureClassLayer::getName(COruUString& out) {
    // Once a service layer is bound its name takes precedence; until then the name held by the
    // base class answers. getId follows the same pattern.
    out = m_layer ? m_layer->getName() : m_name;
}

void FeatureClassLayer::getId(COruUString& out) {
    out = m_layer ? m_layer->getID() : m_id;
}

// Reads the service element into a new CVxlLayer and takes over what drawing needs. Returns 1 when
// the layer is bound; 0 when the element could not be read, after a warning to the client, or when
// no feature class was found, after a log message.
int FeatureClassLayer::subparse(Display& display, COruObjectDictionary*,
                                ResourceDispenser& resources, Properties* properties,
                                LayerCollection& layers, IVxlLayer* element) {
    TOruRef<CVxlWorkspaces> workspaces(resources.getWorkspaces());
    TOruRef<CVxlProperties> vxlProperties(properties->getVxlProperties());
    // The layer node is always given a properties object, an empty one if the request has none.
    if (!vxlProperties)
        vxlProperties.reset(new CVxlProperties());
    TOruRef<CVxlLayer> layer(new CVxlLayer(workspaces.get(), vxlProperties.get(),
                                           layers.getVxlLayerList(), properties->getDPI()));
    if (!layer->read(element)) {
        COruUString host;
        getCompName(host);
        // The warning names the layer by its unique ID, or by the element's name when reading
        // stopped before an ID was known.
        Formattable id(layer->getUniqueID().isEmpty() ? element->getName()->getString()
                                                      : layer->getUniqueID());
        Formattable hostArg(host);
        switch (layer->getErrorCode()) {
        case CVxlDataset::kConnectFailed:
            sendWarning("kellms", "msgMS_BADLAYER_NOCONNECTION", &id, &hostArg);
            break;
        case CVxlDataset::kDatasetNotFound: {
            TOruRef<IVxlDataset> dataset(element->getDataset());
            COruUString name = dataset && dataset->getName()->isSet()
                                   ? dataset->getName()->getString()
                                   : COruUString(u"[unknown]");
            Formattable datasetArg(name);
            sendWarning("kellms", "msgMS_BADLAYER_NODATASET", &id, &datasetArg, &hostArg);
            break;
        }
        default:
            sendWarning("kellms", "msgMS_BADLAYER_GENERALFAILURE", &id, &hostArg);
            break;
        }
        return 0;
    }
    // A layer that ignores scale for queries leaves the scale handler as it was, so its limits do
    // not take part in scale checks.
    if (!layer->getIgnoreScaleForQuery())
        m_scales->setScales(layer->getMinScale(), layer->getMaxScale(),
                            properties->getScreenWidth(), properties->getMapUnits(),
                            properties->getDPI());
    layers.addVxlLayer(layer.get());
    // The old feature class goes before the new one is known. If none is found the member stays
    // null, and subDraw then reports that it has nothing to draw with.
    oruRelease(m_featureClass);
    m_featureClass = layer->getOruFeatureClass();
    if (!m_featureClass) {
        Formattable id(layer->getUniqueID());
        printMsg(1, "kellms", "msgMS_E_CANNOTFINDFEATURECLASS", &id);
        return 0;
    }
    oruRelease(m_layer);
    // The local reference moves into the member, so no count changes here; the destructor or the
    // next subparse releases it.
    m_layer = layer.take();
    TOruRef<IVxlRenderer> rendererElement(element->getRenderer());
    if (rendererElement) {
        // The separators have to reach the parser before parse runs, since it reads the renderer's
        // text with them.
        m_rendererParser.setCSeparator(m_cSeparator);
        m_rendererParser.setTSeparator(m_tSeparator);
        IOruSymbolRenderer* made = m_rendererParser.parse(
            properties, display, rendererElement.get(), int(m_featureClass->getFeatureType()));
        // The current renderer is replaced only when parsing yields a new one; an unusable
        // renderer element leaves it in place.
        if (made) {
            oruRelease(m_renderer);
            m_renderer = made;
        }
    }
    // Kept as the fallback for a subDraw without properties, and as the source of the filter
    // system for the layer's own query.
    oruReplace(m_properties, properties);
    return 1;
}

// Either way the caller gets a reference of its own, or null, and has to release it; the callers
// here wrap it in a TOruRef.
IOruSymbolRenderer* FeatureClassLayer::rendererFor(LayerDefProperties* definition) {
    if (definition) {
        IOruSymbolRenderer* own = definition->getRenderer();
        if (own)
            return own;
    }
    return oruWithRef(m_renderer);
}

void FeatureClassLayer::initLabelThemes(Display&, Properties* properties,
                                        LayerDefProperties* definition) {
    TOruRef<IOruSymbolRenderer> renderer(rendererFor(definition));
    if (renderer && renderer->shouldDraw(properties))
        renderer->initLabelThemes(properties);
}

int FeatureClassLayer::getDrawnCount() {
    // -1 marks a layer without a renderer, which is different from a renderer that drew 0
    // features.
    return m_renderer ? m_renderer->getLastFeatureCount() : -1;
}

void FeatureClassLayer::resetDrawnCount() {
    if (m_renderer)
        m_renderer->resetLastFeatureCount();
}

namespace {

// The map-area filter of a search: the (projected) extent grown by 1 %,
// area or envelope intersection as the request shows layers, clipping the
// shapes it returns.
void fcAddMapFilter(COruSpatialQueryImpl* query, IOruGeometry* area, Properties* P) {
    // Without an area the query gets no filter at all and is not limited to the map.
    if (!area)
        return;
    TOruRef<COruSpatialFilterImpl> filter(new COruSpatialFilterImpl(*area, 1));
    if (!filter)
        return;
    filter->setAreaIntersection(P->getShowLayers() == 1 ? 1 : 0);
    filter->setClip(1);
    query->addSpatialFilter(filter.get());
}

} // namespace

// Runs the whole draw: renderer, query, search, then either plain drawing or the buffer path. The
// return value tells whether the draw ran through and `status` what came of it, so a draw that
// finds no feature still returns 1, with MAPLAYER_NOTHING_DRAWN. On a missing properties object or
// an interrupt it returns 0 and leaves `status` untouched.
int FeatureClassLayer::subDraw(Display& display, Properties* properties, LayerCollection& layers,
                               LayerDefProperties* definition, int& status) {
    Properties* P = properties ? properties : m_properties;
    if (!P || P->getInterruptFlag())
        return 0;
    TOruRef<IOruSymbolRenderer> renderer(rendererFor(definition));
    if (!renderer || !m_featureClass) {
        status = MAPLAYER_NOTHING_TO_DRAW_WITH;
        return 0;
    }
    // The final status is taken from this count, so the count of an earlier draw must be cleared
    // before any exit that follows.
    renderer->resetLastFeatureCount();
    if (!renderer->shouldDraw(P)) {
        status = MAPLAYER_NOTHING_TO_DRAW_WITH;
        return 1;
    }
    {
        Formattable name(m_layer ? m_layer->getName() : m_name);
        Formattable id(m_layer ? m_layer->getUniqueID() : m_id);
        printMsg(16, "kellms", "msgMS_I2_FEATLAYERNAME", &name, &id);
    }
    const double t0 = fcNow();
    COruUString subFields;
    renderer->getColumns(P, subFields);
    // Renderers name only the columns they need for symbols and labels; the geometry has to be
    // asked for separately.
    subFields.append(u" #SHAPE#");
    TOruRef<COruSpatialQueryImpl> query(
        new COruSpatialQueryImpl(subFields, COruUString(), COruUString()));
    if (!query)
        return 0;
    TOruRef<IOruCoordSys> dataCs(m_featureClass->getCoordSys());
    TOruRef<IOruGeometry> area;
    if (P->hasCoordSys()) {
        area.reset(P->getProjectedEnvelopePolygon(0.01));
        TOruRef<IOruCoordSys> featureCs(P->getFeatureCoordSys());
        if (dataCs && featureCs && area) {
            // Carrying goes through the memo, so repeated draws of one extent do it once.
            TOruRef<IOruGeometry> carried(carriedArea(area.get(), *featureCs.get(), *dataCs.get()));
            if (carried)
                area = std::move(carried);
            query->setFilterCoordSys(dataCs.get());
        }
        if (m_layer && m_layer->getDensifyTolerance() > 0)
            query->setDensifyTolerance(m_layer->getDensifyTolerance());
        if (featureCs)
            query->setFeatureCoordSys(featureCs.get());
    } else {
        area.reset(P->getEnvelopePolygon(0.01));
    }
    fcAddMapFilter(query.get(), area.get(), P);
    TOruRef<CVxlBuffer> buffer;
    // Merges one query node into the search. The node's filter system is set before the merge so
    // that it goes in along with the node's filters, and the order is cleared after each merge. A
    // buffer on a later node replaces that of an earlier one, so the definition's buffer wins over
    // the layer's.
    auto mergeNode = [&](CVxlQuery* node, IOruCoordSys* filterCs) {
        if (!node)
            return;
        TOruRef<IOruQuery> q(node->getOruQuery());
        if (!q)
            return;
        if (filterCs)
            q->setFilterCoordSys(filterCs);
        query->merge(q.get());
        query->setOrderBy(COruUString());
        TOruRef<CVxlBuffer> own(node->getBuffer());
        if (own)
            buffer = std::move(own);
    };
    {
        TOruRef<CVxlSpatialQuery> node(m_layer ? m_layer->getQuery() : nullptr);
        // The layer's own query was written for the service, so its filters use the system stored
        // at parse time; the definition's query below uses the current request's.
        TOruRef<IOruCoordSys> cs(m_properties ? m_properties->getFilterCoordSys() : nullptr);
        mergeNode(node.get(), cs.get());
    }
    if (definition && definition->getQuery()) {
        TOruRef<IOruCoordSys> cs(P->getFilterCoordSys());
        mergeNode(definition->getQuery(), cs.get());
    }
    // This has to follow both merges, because only then is it known whether there is a buffer.
    // With one, the accuracy is left alone and the shapes go into buildBuffer.
    if (!buffer && P->getImageGeneralization() > 0)
        query->setAccuracy(P->getAccuracy());
    // A buffer drawn in the map's system is made in the data's own: its
    // distance is measured in the data's units.
    TOruRef<IOruCoordSys> outputCs;
    if (buffer && buffer->getDoProject()) {
        // Remembered before the next step overwrites it: the finished polygon is carried into this
        // system after the search.
        outputCs.reset(query->getFeatureCoordSys());
        if (dataCs)
            query->setFeatureCoordSys(dataCs.get());
        // 0 stands for unknown units, so the data's system is asked first, then the output system,
        // then the request. The result has to be set here, because buildBuffer sets units only for
        // buffers that are not projected.
        int units = dataCs ? dataCs->getMapUnits() : 0;
        if (units == 0 && outputCs)
            units = outputCs->getMapUnits();
        if (units == 0)
            units = P->getMapUnits();
        buffer->setMapUnits(units);
    }
    COruUString fields = query->getSubFields();
    if (!(fields == COruUString(u"#ALL#"))) {
        // A merge can change the field list, so the geometry is checked for again, under its token
        // and under the real column name. A list of "NAME" becomes "NAME #SHAPE#", while "#ALL#"
        // is left as it is.
        if (fields.indexOf(u"#SHAPE#") < 0 &&
            fields.indexOf(m_featureClass->getShapeFieldName()) < 0) {
            fields.append(u" #SHAPE#");
            query->setSubFields(fields);
        }
    }
    TOruRef<IOruCursor> cursor(m_featureClass->search(query.get()));
    const double t1 = fcNow();
    fcLogTime("DATA SEARCH TIME", t1 - t0);
    // A failed search is reported apart from an empty one: it returns 0 with its own status, while
    // a valid cursor without rows goes on to the end.
    if (!cursor || !cursor->isValid()) {
        fcLogTime("DATA RETRIEVAL TIME", fcNow() - t1);
        status = MAPLAYER_SEARCH_FAILED;
        return 0;
    }
    if (!buffer) {
        renderer->Draw(P, cursor.get(), P->getImageFeatureLimit());
    } else {
        TOruRef<IOruPolygon> polygon(
            buildBuffer(properties ? properties : P, int(m_featureClass->getFeatureType()),
                        cursor.get(), P->getImageFeatureLimit(), buffer.get()));
        // The rows were fetched in the data's system for the buffer, so the polygon has to be
        // carried to the output system before it is drawn or searched with. Should nothing usable
        // remain, `polygon` becomes null and the block below is skipped.
        if (polygon && buffer->getDoProject() && dataCs && outputCs) {
            COruPointCoordSysApplicator applicator(*dataCs.get(), *outputCs.get());
            TOruRef<IOruGeometry> carried(FilterGeometryApplicator(polygon.get(), applicator));
            polygon = oruQuery<IOruPolygon>(carried.get(), ORU_IID_POLYGON);
            query->setFeatureCoordSys(outputCs.get());
        }
        // No polygon (no feature, or none left in the map's system): there
        // is nothing to draw or to search with.
        if (polygon) {
            // A buffer that names a target layer selects that layer's features; one without a
            // target is drawn itself as a polygon.
            const COruUString target = *buffer->getTargetLayerUniqueID();
            if (!target.isEmpty())
                searchWithBuffer(P, buffer.get(), polygon.get(), renderer.get(), layers, target);
            else
                drawBuffer(display, properties ? properties : P, polygon.get(), renderer.get());
        }
    }
    fcLogTime("DATA RETRIEVAL TIME", fcNow() - t1);
    status = renderer->getLastFeatureCount() < 1 ? MAPLAYER_NOTHING_DRAWN : MAPLAYER_DRAWN;
    return 1;
}

IOruPolygon* FeatureClassLayer::buildBuffer(Properties* properties, int featureType,
                                            IOruCursor* cursor, int limit, CVxlBuffer* buffer) {
    if (!buffer || !properties)
        return nullptr;
    // For a projected buffer subDraw has already chosen the units, and setting them here would
    // overwrite that choice.
    if (!buffer->getDoProject())
        buffer->setMapUnits(properties->getMapUnits());
    COruFeatureBuffer features(OruFeatureType(featureType), buffer->getDistance(),
                               buffer->getSmoothEdges());
    int count = 0, nullRows = 0;
    // An interrupt ends the reading but not the method: the polygon is still built from the rows
    // gathered so far.
    while (cursor && cursor->hasMore() && !properties->getInterruptFlag()) {
        ++count;
        // The count goes up before the test and the row is read after it, so with a limit of 5
        // four rows are read and the fifth pass stops. A limit of 0 or less means no limit.
        if (limit > 0 && count >= limit) {
            printMsg(1, "kellms", "msgMS_E_IMAGEFEATURELIMIT_HIT");
            break;
        }
        TOruRef<IOruRow> row(cursor->next());
        if (!row) {
            // A cursor that promises rows and gives none would hold the
            // request: the drawing loops give it up the same way.
            if (++nullRows >= kRendererNullRowLimit)
                break;
            continue;
        }
        // Only null rows in direct succession count towards giving up; one real row starts the
        // count again.
        nullRows = 0;
        TOruRef<IOruFeature> feature = oruQuery<IOruFeature>(row.get(), ORU_IID_FEATURE);
        TOruRef<IOruFeatureGeometry> geometry(feature ? feature->getGeometry() : nullptr);
        // A row that is no feature or has no geometry adds nothing to the buffer, but it has
        // already counted towards the limit.
        if (geometry)
            features.addFeature(geometry.get());
    }
    char text[32];
    std::snprintf(text, sizeof text, "%d", count);
    Formattable arg{COruUString(text)};
    printMsg(32, "kellms", "msgMS_I2_BUFFERFEATSCOUNT", &arg);
    return count != 0 ? features.buildBuffer() : nullptr;
}

// Wraps the polygon in a temporary feature so that the renderer can choose symbols for it as for a
// feature read from data, then gives both to the display's drawer.
void FeatureClassLayer::drawBuffer(Display& display, Properties* properties, IOruPolygon* polygon,
                                   IOruSymbolRenderer* renderer) {
    TOruRef<IOruRenderer> drawer(display.getRenderer());
    if (!drawer || !polygon || !renderer)
        return;
    drawer->setFeatureType(3);
    TOruRef<IOruFeatureGeometry> geometry =
        oruQuery<IOruFeatureGeometry>(polygon, ORU_IID_FEATUREGEOMETRY);
    TOruRef<COruFeatureImpl> feature(new COruFeatureImpl(nullptr, geometry.get()));
    TOruRef<COruObjectList> symbols(new COruObjectList());
    if (feature && symbols) {
        IOruMapLabel* label = nullptr;
        renderer->getSymbol(properties, symbols.get(), &label, feature.get());
        // getSymbol hands the label back through a raw pointer; holding it here releases it at the
        // end of the block, after the renderer data has been drawn.
        TOruRef<IOruMapLabel> heldLabel(label);
        TOruRef<IOruRendererData> data(CreateRendererData(feature.get(), symbols.get(), label));
        if (data)
            drawer->drawFeature(data.get());
    }
    // Reached even when no symbol data could be made, so the drawer is flushed on every path past
    // the first check.
    drawer->flushFeatures();
}

// Searches the target layer with the buffer polygon and draws what it finds through the calling
// layer's renderer. Failures return without a result; subDraw learns the outcome from the
// renderer's feature count.
void FeatureClassLayer::searchWithBuffer(Properties* P, CVxlBuffer* buffer, IOruPolygon* polygon,
                                         IOruSymbolRenderer* renderer, LayerCollection& layers,
                                         const COruUString& target) {
    if (!P || !buffer || !polygon || !renderer)
        return;
    Formattable targetArg(target);
    TOruRef<IMapLayer> found(layers.Find(target));
    if (!found) {
        printMsg(1, "kellms", "msgMS_E_BUFTARGETNOTFOUND", &targetArg);
        return;
    }
    // Only a layer that answers to the feature class layer ID has a feature class to search; any
    // other kind found under this ID is reported as an invalid target.
    TOruRef<FeatureClassLayer> targetLayer =
        oruQuery<FeatureClassLayer>(found.get(), ORU_IID_FEATURECLASSLAYER);
    if (!targetLayer) {
        printMsg(1, "kellms", "msgMS_E_INVALIDBUFTARGET", &targetArg);
        return;
    }
    TOruRef<IOruFeatureClass> targetClass(targetLayer->getFeatureClass());
    if (!targetClass)
        return;
    printMsg(16, "kellms", "msgMS_I2_BUFFEATLAYERINFO", &targetArg);
    const double t0 = fcNow();
    TOruRef<IOruSpatialQuery> query(buffer->getOruSpatialQuery(polygon));
    if (query) {
        COruUString subFields;
        // The columns come from the calling layer's renderer, since that one draws the target's
        // features.
        renderer->getColumns(P, subFields);
        subFields.append(u" #SHAPE#");
        query->setSubFields(subFields);
        TOruRef<IOruGeometry> area;
        if (P->hasCoordSys()) {
            area.reset(P->getProjectedEnvelopePolygon(0.01));
            TOruRef<IOruCoordSys> featureCs(P->getFeatureCoordSys());
            if (featureCs) {
                query->setFeatureCoordSys(featureCs.get());
                // Unlike in subDraw, the map area is not carried into the data's system here; it
                // stays in the request's feature system, and the query is told so.
                query->setFilterCoordSys(featureCs.get());
            }
        } else {
            area.reset(P->getEnvelopePolygon(0.01));
        }
        if (area) {
            TOruRef<COruSpatialFilterImpl> filter(new COruSpatialFilterImpl(*area.get(), 1));
            if (filter) {
                filter->setAreaIntersection(P->getShowLayers() == 1 ? 1 : 0);
                filter->setClip(1);
                // This filter is added to the query made from the buffer, which limits the search
                // to the visible map as well.
                query->addSpatialFilter(filter.get());
            }
        }
    }
    // `search` is a second reference to the same object as `query`, so the merge below acts on the
    // buffer query itself.
    TOruRef<IOruQuery> search(oruWithRef(static_cast<IOruQuery*>(query.get())));
    {
        TOruRef<CVxlLayer> node(targetLayer->getVxlLayer());
        TOruRef<CVxlSpatialQuery> nodeQuery(node ? node->getQuery() : nullptr);
        TOruRef<IOruQuery> own(nodeQuery ? nodeQuery->getOruQuery() : nullptr);
        // The target layer's own restrictions still apply: they are merged into the buffer query,
        // or become the whole search when the buffer gave no query.
        if (own) {
            TOruRef<IOruCoordSys> cs(P->getFilterCoordSys());
            if (cs)
                own->setFilterCoordSys(cs.get());
            if (search)
                search->merge(own.get());
            else
                search = std::move(own);
        }
    }
    if (!search)
        return;
    // Set after the merge, so that an order brought in by the target's query is cleared too.
    search->setOrderBy(COruUString());
    search->setAccuracy(P->getAccuracy());
    TOruRef<IOruCursor> cursor(targetClass->search(search.get()));
    const double t1 = fcNow();
    fcLogTime("DATA SEARCH TIME", t1 - t0);
    if (cursor)
        renderer->Draw(P, cursor.get(), P->getImageFeatureLimit());
    fcLogTime("DATA RETRIEVAL TIME", fcNow() - t1);
}
