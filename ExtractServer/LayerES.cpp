/*
 * Turns one layer of the service into a search and passes the rows found to an extractor. parse
 * has to come first: it takes the feature class, creates the extension and extractor, and writes
 * the map configuration text. Extract then decides whether the layer is wanted, adds the extent
 * filter, merges the layer's query and after it the request's, and calls runSearches. The order in
 * which filters are added is significant, because runSearches tells them apart by position alone.
 * Failures leave a message in m_error and return 0, while a skipped layer returns 1.
 */
#include "LayerES.h"

#include <sys/time.h>

#include <cstdio>
#include <vector>

#include <unicode/fmtable.h>

#include "COruPt.h"
#include "COruSpatialFilterImpl.h"
#include "COruSpatialQueryImpl.h"
#include "COruUStringArray.h"
#include "CVxlAttrImpl.h"
#include "CVxlLayer.h"
#include "CVxlSpatialQuery.h"
#include "ExtentES.h"
#include "ExtractExtension.h"
#include "IOruCoordSys.h"
#include "IOruCursor.h"
#include "IOruFeatureClass.h"
#include "IOruPolygon.h"
#include "IOruSpatialFilter.h"
#include "IOruSpatialFilterEnum.h"
#include "IVxlDataset.h"
#include "IVxlLayer.h"
#include "IVxlRenderer.h"
#include "LayerDefPropertiesCollectionES.h"
#include "LayerDefPropertiesES.h"
#include "PropertiesES.h"
#include "ScaleHandler.h"
#include "ShapeExtractor.h"
#include "ZipOutput.h"
#include "kellutil.h"

namespace {

// Wall clock time in seconds with the microseconds as fraction; only differences between two calls
// are used.
double layerNow() {
    struct timeval t;
    gettimeofday(&t, nullptr);
    return double(t.tv_sec) + double(t.tv_usec) * 0.000001;
}

void layerLogTime(const char* what, double since) {
    char text[96];
    std::snprintf(text, sizeof text, "  %s: %fs", what, layerNow() - since);
    printMsg(ORU_LEVEL_STAT2, COruUString(text));
}

// The smaller of two feature limits, where 0 and below mean none: a request
// narrows the layer's limit, it never widens it.
int layerLimit(int held, int given) {
    // The pairs (0, 50), (100, 50) and (50, 0) each give 50; (0, 0) gives 0, no limit.
    if (given <= 0)
        return held;
    if (held <= 0)
        return given;
    return given < held ? given : held;
}

// Collects the filters in the order the enumeration gives them, each with a reference of its own.
// Extract uses the count and runSearches the positions, so this order has to stay the order of
// adding.
std::vector<TOruRef<IOruSpatialFilter>> layerFilters(COruSpatialQueryImpl* query) {
    std::vector<TOruRef<IOruSpatialFilter>> out;
    TOruRef<IOruSpatialFilterEnum> e(query->getSpatialFilters());
    while (e) {
        TOruRef<IOruSpatialFilter> f(e->next());
        if (!f)
            break;
        out.push_back(std::move(f));
    }
    return out;
}

// A query with every setting of `q` but none of its spatial filters.
COruSpatialQueryImpl* layerCopyWithoutFilters(COruSpatialQueryImpl* q) {
    COruSpatialQueryImpl* copy =
        new COruSpatialQueryImpl(q->getSubFields(), q->getWhereClause(), q->getOrderBy());
    if (!copy)
        return nullptr;
    copy->setJoinTables(q->getJoinTables());
    copy->setJoinExpression(q->getJoinExpression());
    copy->setAccuracy(q->getAccuracy());
    COruPt p;
    // Copied only when the query has a point, so that an unset one stays unset in the copy.
    if (q->getAccuracyPoint(p))
        copy->setAccuracyPoint(p);
    TOruRef<IOruCoordSys> filter(q->getFilterCoordSys());
    copy->setFilterCoordSys(filter.get());
    TOruRef<IOruCoordSys> feature(q->getFeatureCoordSys());
    copy->setFeatureCoordSys(feature.get());
    copy->setDensifyTolerance(q->getDensifyTolerance());
    copy->setSearchOrder(q->getSearchOrder());
    copy->setClip(q->getClip());
    return copy;
}

} // namespace

LayerES::~LayerES() {
    oruRelease(m_featureClass);
    oruRelease(m_extractor);
    oruRelease(m_layer);
    oruRelease(m_extension);
}

IOruObject* LayerES::clone() const {
    LayerES* copy = new LayerES();
    if (!copy)
        return nullptr;
    // The extractor is shared too, so what one layer sets on it (source coordinate system,
    // distinct rows) also holds for its clone. The error text is not carried over.
    copy->m_featureClass = oruWithRef(m_featureClass);
    copy->m_extractor = oruWithRef(m_extractor);
    copy->m_layer = oruWithRef(m_layer);
    copy->m_extension = oruWithRef(m_extension);
    copy->m_text = m_text;
    copy->m_extracted = m_extracted;
    return copy;
}

CVxlLayer* LayerES::getVxlLayer() {
    return oruWithRef(m_layer);
}

IOruFeatureClass* LayerES::getFeatureClass() {
    return oruWithRef(m_featureClass);
}

ExtractExtension* LayerES::getExtension() {
    return oruWithRef(m_extension);
}

COruUString& LayerES::getName() {
    // m_empty gives the returned reference something to refer to before parse; getId uses the same
    // string, so callers must not write to it.
    return m_layer ? m_layer->getName() : m_empty;
}

COruUString& LayerES::getId() {
    return m_layer ? m_layer->getID() : m_empty;
}

int LayerES::parse(CVxlLayer* layer, IVxlLayer* element) {
    if (!layer)
        return 0;
    oruReplace(m_layer, layer);
    oruRelease(m_featureClass);
    m_featureClass = layer->getOruFeatureClass();
    // The node stays held after this failure, so getName and getId still answer, while Extract
    // finds no feature class and returns 1 without writing.
    if (!m_featureClass) {
        Formattable a(layer->getUniqueID());
        printMsg(ORU_LEVEL_ERROR, "kelles", "msgCLASSNOTFOUND", &a);
        return 0;
    }
    oruRelease(m_extension);
    m_extension = new ExtractExtension(element);
    if (!m_extension)
        return 0;
    if (!m_extractor) {
        m_extractor = new ShapeExtractor(m_extension, m_featureClass->getFeatureType());
        if (!m_extractor)
            return 0;
    }
    // The LAYER element of a map configuration over the extracted files.
    COruUString own;
    layer->toString(own);
    // Only the start element is wanted, without the children toString wrote: a first '>' at
    // position 30 keeps characters 0 to 30. The matching end element is appended last, after the
    // dataset and renderer.
    const int32_t close = own.indexOf(u'>');
    m_text.remove();
    if (close > 0) {
        own.extract(0, close + 1, m_text);
    } else {
        // Used when the node gave no text with a '>', so that the end element below still has a
        // start.
        m_text = COruUString(u"<LAYER type=\"point\" id=\"0\">");
    }
    m_text.append(u"\r\n");
    TOruRef<IVxlDataset> dataset(element ? element->getDataset() : nullptr);
    if (dataset) {
        COruUString file = ExtractExtension::safeFileName(m_extension->getFileName());
        // A dataset without a type still gets the attribute, with an empty value.
        COruUString type = dataset->getType() && dataset->getType()->isSet()
                               ? dataset->getType()->getString()
                               : COruUString();
        type.Escape();
        m_text.append(u"<DATASET name=\"");
        m_text.append(file);
        m_text.append(u"\" type=\"");
        m_text.append(type);
        m_text.append(u"\" workspace=\"shp_ws-0\"/>\r\n");
    }
    TOruRef<IVxlRenderer> renderer(element ? element->getRenderer() : nullptr);
    if (renderer)
        renderer->toString(m_text, nullptr);
    m_text.append(u"</LAYER>\r\n");
    return 1;
}

// Logs the message and keeps it for getErrorText. It returns 0 so that a caller can fail in one
// statement.
int LayerES::failWith(const char* key) {
    Formattable a(m_layer ? m_layer->getUniqueID() : m_empty);
    printMsg(ORU_LEVEL_ERROR, "kelles", key, &a);
    getMsg(m_error, "kelles", key, &a);
    // The key itself serves as text when no message was found, so a failure does not leave
    // getErrorText empty.
    if (m_error.isEmpty())
        m_error = COruUString(key);
    return 0;
}

int LayerES::Extract(ZipOutput& output, PropertiesES* properties, COruUStringArray& files) {
    m_error.remove();
    // A layer that was not parsed completely, or a call without properties, counts as nothing to
    // do and not as a failure.
    if (!m_layer || !m_featureClass || !m_extractor || !properties)
        return 1;
    COruUString filterOperator(u"AND");
    int featureLimit = 0;

    TOruRef<LayerDefPropertiesES> def;
    TOruRef<LayerDefPropertiesCollectionES> list(properties->getLayerList());
    if (list) {
        // The definition is kept beyond this test, since its query is merged further down.
        def.reset(list->FindLayer(getName(), getId()));
        if (def) {
            // For a layer the list names, the request's visible switch decides alone, so a layer
            // hidden in the service can still be asked for. One the list does not name needs
            // nodefault off and its own visibility on. Without any list, visibility is not tested.
            if (!def->getVisible())
                return 1;
        } else if (list->getNoDefault() || !m_layer->getVisibility()) {
            return 1;
        }
    }
    {
        TOruRef<ScaleHandler> scale(m_layer->getScaleHandler());
        if (scale && !scale->isInScale(properties->getPixelSize(), properties->getScreenWidth(),
                                       properties->getMapUnits(), properties->getDPI()))
            return 1;
    }
    if (!m_extractor->shouldDraw(properties)) {
        // The flag is set although nothing is written; the skips above leave it as it was.
        m_extracted = 1;
        return 1;
    }
    {
        Formattable a(getName()), b(m_layer->getUniqueID());
        printMsg(ORU_LEVEL_INFO2, "kelles", "msgLAYER", &a, &b);
    }

    TOruRef<COruSpatialQueryImpl> query(
        new COruSpatialQueryImpl(COruUString(u"#ALL#"), COruUString(), COruUString()));
    if (!query)
        return failWith("msgNOMEMORY");
    int clip = m_extension ? m_extension->getClip() : 0;
    int requestClip = 0;
    // getClip returns 1 only when the request sets a value, so an explicit 0 also overrides the
    // extension: extension 1 with request 0 gives 0.
    if (properties->getClip(requestClip))
        clip = requestClip;
    query->setClip(clip);

    // The extent: one area filter, in the filter coordinate system.
    TOruRef<IOruPolygon> envelope(properties->getEnvelopePolygon());
    if (!envelope)
        return failWith("msgNOEXTENT");
    // The filter gets a polygon of its own, so nothing done to it reaches the one the properties
    // share between layers.
    TOruRef<IOruGeometry> copy(static_cast<IOruGeometry*>(envelope->clone()));
    if (!copy)
        return failWith("msgNOMEMORY");
    TOruRef<COruSpatialFilterImpl> envelopeFilter(new COruSpatialFilterImpl(*copy.get(), 1));
    if (!envelopeFilter)
        return failWith("msgNOMEMORY");
    // Has to be the first filter added: runSearches takes position 0 for the extent and leaves it
    // out of OR searches.
    query->addSpatialFilter(envelopeFilter.get());

    {
        TOruRef<IOruCoordSys> feature(properties->getFeatureCoordSys());
        if (feature) {
            TOruRef<ExtentES> extent(properties->getExtent());
            // The accuracy point is the centre of the extent: x from 0 to 10 and y from 20 to 40
            // give (5, 30).
            if (extent)
                query->setAccuracyPoint(COruPt((extent->minx + extent->maxx) * 0.5,
                                               (extent->miny + extent->maxy) * 0.5));
            query->setFeatureCoordSys(feature.get());
        }
        TOruRef<IOruCoordSys> filter(properties->getFilterCoordSys());
        if (filter)
            query->setFilterCoordSys(filter.get());
    }

    // The layer's own query, then the request's query for it. A query that
    // cannot be combined (a condition that is not one balanced expression)
    // fails the layer: leaving it out would extract more than was asked
    // for, or more than the service shows.
    {
        TOruRef<CVxlSpatialQuery> layerQuery(m_layer->getQuery());
        if (layerQuery) {
            featureLimit = layerLimit(featureLimit, layerQuery->getFeatureLimit());
            TOruRef<IOruQuery> q(layerQuery->getOruQuery());
            if (q && !query->merge(q.get()))
                return failWith("msgBADQUERY");
        }
    }
    // Position of the first filter the request will add. The extent and two filters of the layer's
    // own query make it 3. It must be counted between the two merges.
    int firstDefFilter = int(layerFilters(query.get()).size());
    {
        TOruRef<CVxlQuery> defQuery(def ? def->getQuery() : nullptr);
        if (defQuery) {
            if (!defQuery->getFilterOperator().isEmpty())
                filterOperator = defQuery->getFilterOperator();
            featureLimit = layerLimit(featureLimit, defQuery->getFeatureLimit());
            TOruRef<IOruQuery> q(defQuery->getOruQuery());
            if (q && !query->merge(q.get()))
                return failWith("msgBADQUERY");
        }
    }
    // OR needs at least one filter from the request. Without one, runSearches would have no search
    // to make, so the single search is used, which includes the extent.
    const bool orSearch = filterOperator.isEqualTo(COruUString(u"OR")) &&
                          int(layerFilters(query.get()).size()) > firstDefFilter;

    COruUString subFields(query->getSubFields());
    // An explicit field list may lack the shape, which the extractor needs to write a feature; an
    // empty list or #ALL# is left as it is.
    if (!subFields.isEmpty() && subFields != COruUString(u"#ALL#")) {
        if (subFields.indexOf(COruUString(u"#SHAPE#")) < 0 &&
            subFields.indexOf(m_featureClass->getShapeFieldName()) < 0)
            subFields.append(u" #SHAPE#");
        // Searches joined by OR may find one feature more than once: its row
        // id tells.
        if (orSearch && subFields.indexOf(COruUString(u"#ID#")) < 0)
            subFields.append(u" #ID#");
        query->setSubFields(subFields);
    }

    // Set again on each run, before any search, and possibly to null when the feature class has no
    // coordinate system.
    if (ShapeExtractor* shapes = dynamic_cast<ShapeExtractor*>(m_extractor)) {
        TOruRef<IOruCoordSys> source(m_featureClass->getCoordSys());
        shapes->setSourceCoordSys(source.get());
    }
    const int rc =
        runSearches(output, properties, query.get(), firstDefFilter, orSearch, featureLimit, files);
    // Set whether or not the searches succeeded; the result tells the two apart.
    m_extracted = 1;
    return rc;
}

int LayerES::runSearches(ZipOutput& output, PropertiesES* properties, COruSpatialQueryImpl* query,
                         int firstDefFilter, bool orSearch, int featureLimit,
                         COruUStringArray& files) {
    ShapeExtractor* shapes = dynamic_cast<ShapeExtractor*>(m_extractor);
    // Shared by all Extract calls of this run: the call that opens the files sets it to 0, so
    // later searches append to the same files.
    int first = 1;
    // Prefers the extractor's own message and falls back to a general one when it has none.
    auto finish = [&](int ok) {
        if (!ok) {
            m_error = m_extractor->getErrorText();
            if (m_error.isEmpty())
                failWith("msgCANNOTWRITE");
        }
        return ok;
    };
    if (!orSearch) {
        if (shapes)
            shapes->setDistinct(false);
        double since = layerNow();
        // A search without a cursor is still passed on, so that the extractor opens and closes the
        // layer's files with no rows.
        TOruRef<IOruCursor> cursor(m_featureClass->search(query));
        layerLogTime("Search Time", since);
        since = layerNow();
        int ok =
            m_extractor->Extract(output, properties, cursor.get(), featureLimit, files, first, 1);
        layerLogTime("Retrieval Time", since);
        return finish(ok);
    }
    // One search per filter of the request's query, each with the filters
    // of the layer's own query (which always hold); the extent is not part
    // of these searches.
    const double since = layerNow();
    std::vector<TOruRef<IOruSpatialFilter>> all = layerFilters(query);
    // With five filters, two of them ahead of the request's, three searches follow.
    const int n = int(all.size()) - firstDefFilter;
    // A single search does not need its rows compared by id, only several can overlap.
    if (shapes)
        shapes->setDistinct(n > 1);
    int ok = 1;
    bool closed = false;
    for (int k = 0; k < n && ok; ++k) {
        TOruRef<COruSpatialQueryImpl> q(layerCopyWithoutFilters(query));
        if (!q) {
            failWith("msgNOMEMORY");
            ok = 0;
            break;
        }
        // Starts at 1 to pass over the extent. With firstDefFilter 2, the search for k = 1 carries
        // filters 1 and 3.
        for (int i = 1; i < firstDefFilter; ++i)
            q->addSpatialFilter(all[size_t(i)].get());
        q->addSpatialFilter(all[size_t(firstDefFilter + k)].get());
        TOruRef<IOruCursor> cursor(m_featureClass->search(q.get()));
        const int last = k == n - 1 ? 1 : 0;
        // A search in the middle that gave no cursor is skipped, but the final one is passed on
        // even with null, because that call closes the files.
        if (cursor || last) {
            ok = m_extractor->Extract(output, properties, cursor.get(), featureLimit, files, first,
                                      last);
            // Set even when the closing call failed, so that the files are not closed a second
            // time below.
            closed = closed || last;
        }
    }
    // The layer's files are closed in every case, even when the last search
    // gave no cursor or a write failed before it.
    if (!closed) {
        const int closedOk =
            m_extractor->Extract(output, properties, nullptr, featureLimit, files, first, 1);
        // A successful close does not hide an earlier failure.
        ok = ok && closedOk;
    }
    layerLogTime("Processing Time", since);
    return finish(ok);
}
