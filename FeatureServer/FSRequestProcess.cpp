// Writing the answer of a feature request: the feature limits, the merge of
// the layer's stored query, the scale test, the searches and the buffer
// roads.

#include "FSRequest.h"

#include <utility>
#include <vector>

#include <unicode/fmtable.h>

#include "COruCoordSys.h"
#include "COruEnvelopeImpl.h"
#include "COruFeatureBuffer.h"
#include "COruPointCoordSysApplicator.h"
#include "COruPolygonImpl.h"
#include "COruPt.h"
#include "COruQueryImpl.h"
#include "COruSpatialFilterImpl.h"
#include "COruString.h"
#include "CVxlBuffer.h"
#include "CVxlCoordSys.h"
#include "CVxlLayer.h"
#include "CVxlProperties.h"
#include "CVxlSpatialQuery.h"
#include "FSOutputStream.h"
#include "FSService.h"
#include "IOruCoordSys.h"
#include "IOruCursor.h"
#include "IOruDataset.h"
#include "IOruEnvelope.h"
#include "IOruFeature.h"
#include "IOruFeatureClass.h"
#include "IOruFeatureClassCollection.h"
#include "IOruFeatureGeometry.h"
#include "IOruPolygon.h"
#include "IOruQuery.h"
#include "IOruRow.h"
#include "IOruSpatialFilter.h"
#include "IOruSpatialFilterEnum.h"
#include "IOruSpatialQuery.h"
#include "OruApplicators.h"
#include "OruTimer.h"
#include "QSOutputStream.h"
#include "ScaleHandler.h"
#include "kellutil.h"

namespace {

// Blocks of the binary stream are sent when the buffer passes this size.
const int kFsFlushThreshold = 300000;
// The finest quantisation step of the binary stream.
const double kFsMinAccuracy = 1e-16;

// A missing system and one that reports itself null count alike, so a fallback that tests with
// this passes over both.
bool fsUsable(IOruCoordSys* cs) {
    return cs && !cs->isNull();
}

void fsLogTime(OruTimer& timer) {
    Formattable elapsed(COruUString(timer.getElapsedTime()));
    printMsg(ORU_LEVEL_STAT2, "kellfs", "msgRETRIEVALTIME", &elapsed);
}

void fsLogSent(int count) {
    Formattable n(static_cast<int32_t>(count));
    printMsg(ORU_LEVEL_INFO2, "kellfs", "msgFETSENT", &n);
}

// The first feature class of a layer: its own, or the first of its
// partitions.
IOruFeatureClass* fsFirstClass(CVxlLayer* layer) {
    if (!layer)
        return nullptr;
    // The class comes with a reference that passes to the caller, which has to release it;
    // makeQuery does so through its TOruRef. Partitions are looked at only when the layer has no
    // class of its own, and null entries among them are skipped.
    if (IOruFeatureClass* own = layer->getOruFeatureClass())
        return own;
    TOruRef<IOruFeatureClassCollection> classes(layer->getOruFeatureClassCollection());
    for (int i = 0; classes && i < classes->getCount(); ++i)
        if (IOruFeatureClass* c = classes->get(i))
            return c;
    return nullptr;
}

} // namespace

// Binary is the default: a mode that is neither "xml" nor "newxml", an empty one included, answers
// true.
bool FSRequest::isFS() const {
    return !(m_outputMode.isEqualTo(COruUString(u"xml")) ||
             m_outputMode.isEqualTo(COruUString(u"newxml")));
}

// ---- the query -----------------------------------------------------------------

bool FSRequest::mergeLayerQuery(CVxlLayer* layer, IOruQuery* query,
                                IOruFeatureClass* featureClass) {
    // A layer without a query node has nothing to merge, which counts as success. A node that
    // yields no query is an error instead, since a search without the stored conditions could
    // return features the layer is meant to leave out.
    if (!layer || !query)
        return true;
    TOruRef<CVxlSpatialQuery> node(layer->getQuery());
    if (!node)
        return true;
    TOruRef<IOruQuery> stored(node->getOruQuery());
    if (!stored)
        return fail("msgQUERYNOTMERGED", &layer->getUniqueID());

    // The stored filters are given in the layer query's own filter system,
    // else the map's, else the data's; the request's filters are read in the
    // request's filter system, else the data's. Where the two differ the
    // stored filters are carried over, so that they keep selecting the same
    // area: a request must not move the layer's restriction elsewhere.
    TOruRef<IOruSpatialQuery> storedSpatial =
        oruQuery<IOruSpatialQuery>(stored.get(), ORU_IID_SPATIALQUERY);
    TOruRef<IOruSpatialFilterEnum> filters(storedSpatial ? storedSpatial->getSpatialFilters()
                                                         : nullptr);
    // Taken off the enumerator here to learn whether there is a filter at all. The loop further
    // down has to start from this one, because next() has already moved past it.
    TOruRef<IOruSpatialFilter> firstFilter(filters ? filters->next() : nullptr);
    TOruRef<IOruCoordSys> dataSystem(featureClass ? featureClass->getCoordSys() : nullptr);
    TOruRef<IOruCoordSys> from;
    if (TOruRef<CVxlCoordSys> own{node->getFilterCoordSys()})
        from.reset(own->getOruCoordSys());
    if (!fsUsable(from.get())) {
        TOruRef<CVxlProperties> properties(m_service ? m_service->getProperties() : nullptr);
        TOruRef<CVxlCoordSys> mapFilter(properties ? properties->getFilterCoordSys() : nullptr);
        from.reset(mapFilter ? mapFilter->getOruCoordSys() : nullptr);
    }
    // When neither the layer query, the map nor the request names a system, `from` and `to` both
    // end as the same data system, so nothing is carried and the plain merge is taken.
    if (!fsUsable(from.get()))
        from.reset(oruWithRef(dataSystem.get()));
    TOruRef<IOruCoordSys> to(query->getFilterCoordSys());
    if (!fsUsable(to.get()))
        to.reset(oruWithRef(dataSystem.get()));
    // Carrying needs a filter to move and two usable systems that differ. Otherwise the stored
    // query goes in whole, its filters included, without projection.
    const bool carry =
        firstFilter && fsUsable(from.get()) && fsUsable(to.get()) && !from->isEqual(to.get());
    if (!carry) {
        if (!query->merge(stored.get()))
            return fail("msgQUERYNOTMERGED", &layer->getUniqueID());
        return true;
    }
    TOruRef<IOruSpatialQuery> target = oruQuery<IOruSpatialQuery>(query, ORU_IID_SPATIALQUERY);
    if (!target)
        return fail("msgFILTERNOTPROJECTED", &layer->getUniqueID());
    // The conditions first (checked), then the carried filters.
    TOruRef<COruQueryImpl> conditions(
        new COruQueryImpl(stored->getSubFields(), stored->getWhereClause(), stored->getOrderBy()));
    if (!conditions)
        return fail("msgQUERYNOTMERGED", &layer->getUniqueID());
    // This second query holds the stored conditions without the spatial filters. Merging `stored`
    // itself on this path would add its filters in their old system beside the carried copies.
    conditions->setJoinTables(stored->getJoinTables());
    conditions->setJoinExpression(stored->getJoinExpression());
    conditions->setSearchOrder(stored->getSearchOrder());
    // All filters are projected before the request's query is touched, so one that cannot be moved
    // ends the method with that query unchanged.
    std::vector<TOruRef<IOruSpatialFilter>> carried;
    COruPointCoordSysApplicator applicator(*from.get(), *to.get());
    for (TOruRef<IOruSpatialFilter> f(std::move(firstFilter)); f; f.reset(filters->next())) {
        TOruRef<IOruGeometry> geometry(f->getGeometry());
        TOruRef<IOruGeometry> moved(geometry ? FilterGeometryApplicator(geometry.get(), applicator)
                                             : nullptr);
        // A filter without geometry ends here as well as a failed projection. Leaving such a
        // filter out and going on would let the search reach beyond the layer's restriction.
        if (!moved)
            return fail("msgFILTERNOTPROJECTED", &layer->getUniqueID());
        TOruRef<COruSpatialFilterImpl> copy(new COruSpatialFilterImpl(*moved.get(), 1));
        if (!copy)
            return fail("msgFILTERNOTPROJECTED", &layer->getUniqueID());
        // The copy is built from the moved geometry, so these three settings have to be taken over
        // from the stored filter one by one.
        copy->setRelation(f->getRelation());
        copy->setClip(f->getClip());
        copy->setExtentFlag(f->getExtentFlag());
        carried.push_back(TOruRef<IOruSpatialFilter>(copy.take()));
    }
    if (!query->merge(conditions.get()))
        return fail("msgQUERYNOTMERGED", &layer->getUniqueID());
    for (auto& f : carried)
        target->addSpatialFilter(f.get());
    // Clipping is only switched on here. A request that already clips keeps doing so when the
    // stored query does not.
    if (storedSpatial->getClip())
        target->setClip(1);
    return true;
}

// Hands the caller a query with a reference, or null on failure. processFS and processQS both
// start from it, so the layer's stored restriction is already part of the query when the limit,
// the scale test and the search look at it.
IOruQuery* FSRequest::makeQuery(CVxlLayer* layer) {
    TOruRef<IOruQuery> query(m_query ? m_query->getOruQuery() : nullptr);
    if (!query) {
        printMsg(ORU_LEVEL_ERROR, "kellfs", "msgCNTGETQR");
        m_error.remove();
        getMsg(m_error, "kellfs", "msgCNTGETQR");
        return nullptr;
    }
    TOruRef<IOruFeatureClass> featureClass(fsFirstClass(layer));
    if (!mergeLayerQuery(layer, query.get(), featureClass.get()))
        return nullptr;
    return query.take();
}

// A negative limit stands for none, so a stored limit of 0 or more replaces it; between two real
// limits the smaller wins. With -1 requested and 500 stored the result is 500; with 200 requested
// it stays 200.
int FSRequest::effectiveLimit(CVxlLayer* layer, IOruQuery* query) {
    int limit = m_featureLimit;
    if (TOruRef<CVxlSpatialQuery> node{layer ? layer->getQuery() : nullptr}) {
        const int stored = node->getFeatureLimit();
        if (stored >= 0 && (limit < 0 || limit > stored))
            limit = stored;
    }
    // A layer out of scale does not fail the request; its limit just becomes 0. The stored filters
    // count in this test, since makeQuery has merged them by now.
    if (!isLayerInScale(layer, query))
        limit = 0;
    // This cap comes last and applies only when positive. With a cap of 1000, a limit of -1
    // becomes 1000, while the 0 of a layer out of scale is not greater than the cap and so
    // survives.
    if (m_qsFeatureLimit > 0 && (limit < 0 || limit > m_qsFeatureLimit))
        limit = m_qsFeatureLimit;
    return limit;
}

// ---- writing -------------------------------------------------------------------

int FSRequest::writeClass(IOruFeatureClass* featureClass, IOruQuery* query, IOutputStream* writer) {
    TOruRef<IOruFeatureClass> owned(featureClass); // the caller's reference passes to us
    if (!owned)
        return 0;
    // A negative count from the writer goes back unchanged as the sign of a failed search. A
    // missing class or writer counts as 0 features, not as a failure.
    return writer ? writer->writeFeatures(owned.get(), query, m_status) : 0;
}

// The partitions go one after another into the same writer and their counts are added: 3 and 4
// give 7. A negative count ends the loop at once, so later partitions are not searched, though
// earlier ones have already been handed to the writer.
int FSRequest::writeClassCollection(IOruFeatureClassCollection* classes, IOruQuery* query,
                                    IOutputStream* writer) {
    TOruRef<IOruFeatureClassCollection> owned(classes); // the caller's reference passes to us
    if (!owned)
        return 0;
    int total = 0;
    const int n = classes->getCount();
    for (int i = 0; i < n; ++i) {
        TOruRef<IOruFeatureClass> featureClass(classes->get(i));
        if (!featureClass)
            continue;
        const int count = writer ? writer->writeFeatures(featureClass.get(), query, m_status) : 0;
        if (count < 0)
            return -1;
        total += count;
    }
    return total;
}

bool FSRequest::processFS(IOruServerOutputStream* out) {
    TOruRef<CVxlLayer> layer(oruWithRef(m_layer));
    TOruRef<IOruQuery> query(makeQuery(layer.get()));
    // Without a service the mode falls back to ALL. The flag passed to the stream is true for both
    // XMLMODE and NONE, the two modes that keep geometry out of the binary answer.
    const int mode = m_service ? m_service->getReturnGeometryMode() : FS_RETURN_GEOMETRY_ALL;
    TOruRef<COfsOutputStream> stream(new COfsOutputStream(
        out, 2, kFsFlushThreshold, m_removeWhiteSpace, mode != FS_RETURN_GEOMETRY_ALL, m_envelope));
    if (!stream)
        return false;
    // The stream is begun before the query is checked, so that a query that could not be built can
    // still be reported inside it.
    stream->beginStream();
    if (!query) {
        // The binary client gets the stream's own error form.
        stream->setError(COruString(m_error.toUTF8().c_str()));
        return stream->endStream() == 1;
    }
    stream->setLimits(effectiveLimit(layer.get(), query.get()), m_beginRecord);
    // Has to come before the accuracy is read back below, because the stream is given the same
    // value as the query, apart from the lower bound.
    if (m_service && !m_service->getGeneralize())
        query->setAccuracy(0.0);
    double accuracy = query->getAccuracy();
    // Written as a negated comparison so that NaN is caught too. The 0.0 of a service that does
    // not generalise becomes 1e-16 here, while 0.5 stays 0.5.
    if (!(accuracy >= kFsMinAccuracy))
        accuracy = kFsMinAccuracy;
    stream->setAccuracy(accuracy);
    stream->enableAccuracy(1);

    OruTimer timer;
    timer.start();
    int count = 0;
    // The getter's reference passes on to writeClassCollection, which releases it. Holding
    // `classes` in a TOruRef here as well would release it twice.
    if (IOruFeatureClassCollection* classes =
            layer ? layer->getOruFeatureClassCollection() : nullptr)
        count = writeClassCollection(classes, query.get(), stream.get());
    else
        count =
            writeClass(layer ? layer->getOruFeatureClass() : nullptr, query.get(), stream.get());
    timer.stop();
    fsLogTime(timer);
    // A negative count only drops this log line. The stream is ended either way, and the result of
    // endStream decides what the method returns.
    if (count >= 0)
        fsLogSent(count);
    return stream->endStream() == 1;
}

bool FSRequest::processQS(IOruServerOutputStream* out) {
    // Tells the caller whether an answer was written. It stays false when no query can be made or
    // when the search fails before the writer has opened; it turns true for a complete answer and
    // for one closed with an error.
    m_answered = false;
    TOruRef<CVxlLayer> layer(oruWithRef(m_layer));
    TOruRef<IOruQuery> query(makeQuery(layer.get()));
    if (!query)
        return false;
    const int limit = effectiveLimit(layer.get(), query.get());
    const bool newFormat = m_outputMode.isEqualTo(COruUString(u"newxml"));
    // Only NONE overrides the request's wish for geometry. XMLMODE still sends it here, unlike in
    // processFS.
    const bool geometry =
        m_geometry && !(m_service && m_service->getReturnGeometryMode() == FS_RETURN_GEOMETRY_NONE);
    QSOutputStream writer(out, m_removeWhiteSpace);
    writer.setFlags(geometry, m_attributes, m_envelope, m_compact, m_checkEsc, m_skipFeatures,
                    m_globalEnvelope);
    writer.setLimits(limit, m_beginRecord);
    writer.setNewFieldsFormat(newFormat);
    writer.setFormatter(numberFormat());
    writer.setSeparators(m_cSeparator, m_tSeparator);
    if (m_service && !m_service->getGeneralize())
        query->setAccuracy(0.0);

    OruTimer timer;
    timer.start();
    int count = 0;
    // Cleared before the search because the buffer methods judge by this text whether a missing
    // cursor is a failure. An old message left here would turn an empty result into an error.
    m_error.remove();
    if (m_buffer)
        count = processBuffer(writer, layer.get(), query.get());
    else if (IOruFeatureClassCollection* classes =
                 layer ? layer->getOruFeatureClassCollection() : nullptr)
        count = writeClassCollection(classes, query.get(), &writer);
    else
        count = writeClass(layer ? layer->getOruFeatureClass() : nullptr, query.get(), &writer);
    timer.stop();
    fsLogTime(timer);
    if (count < 0) {
        // The writer's own message comes first, then what the buffer methods left in m_error, and
        // the general message only when both are empty.
        if (!writer.getError().isEmpty())
            m_error = writer.getError();
        if (m_error.isEmpty())
            getMsg(m_error, "kellfs", "msgSEARCHFAILED");
        if (writer.isOpened()) {
            // Part of the answer has gone: it is closed with the error, so
            // that the client reads one answer that does not claim to be
            // complete.
            m_answered = true;
            printMsg(ORU_LEVEL_ERROR, m_error);
            writer.writeFailure(m_error);
        }
        return false;
    }
    // With m_skipFeatures the real count still goes to writeClosing, while the log reports 0
    // features sent.
    const int finished = writer.writeClosing(count);
    fsLogSent(m_skipFeatures ? 0 : count);
    m_answered = true;
    return finished == 1;
}

// ---- buffers -------------------------------------------------------------------

IOruPolygon* FSRequest::buildBufferPolygon(IOruFeatureClass* featureClass, IOruQuery* query,
                                           int fallbackUnits, bool& noCursor) {
    // Hands the caller a polygon with a reference, or null. noCursor is set when the search gives
    // no cursor and also when the cursor ends invalid; the callers then look at m_error, where an
    // empty text means 0 features and a filled one a failure. Null with noCursor false means that
    // no polygon could be built.
    noCursor = false;
    const bool project = m_buffer->getDoProject();
    TOruRef<IOruCoordSys> kept;
    TOruRef<IOruCoordSys> dataSystem(featureClass->getCoordSys());
    int units = 0;
    // With projection on, the search delivers the features in the data's own system and they are
    // buffered there. The request's feature system is kept aside and the finished polygon is moved
    // into it at the end.
    if (project) {
        kept.reset(query->getFeatureCoordSys());
        if (dataSystem)
            query->setFeatureCoordSys(dataSystem.get());
        if (fsUsable(dataSystem.get()))
            units = dataSystem->getMapUnits();
        else if (fsUsable(kept.get()))
            units = kept->getMapUnits();
    } else {
        TOruRef<IOruCoordSys> system(query->getFeatureCoordSys());
        if (fsUsable(system.get()))
            units = system->getMapUnits();
    }
    // processBuffer passes 1 as the fallback, processBufferOnTargetLayer the map's units or 0. The
    // last step turns a remaining 0 into 1, so the buffer is never given 0 units.
    if (units == 0)
        units = fallbackUnits;
    if (units == 0)
        units = 1;
    m_buffer->setMapUnits(units);

    // Each exit below has to call this, or later code would take the data's system for the one the
    // request asked for. When the request had none, the data's system stays on the query, which
    // fits the polygon, as that is then not moved.
    auto restore = [&]() {
        if (project && kept)
            query->setFeatureCoordSys(kept.get());
    };
    TOruRef<IOruCursor> cursor(featureClass->search(query));
    if (!cursor) {
        restore();
        noCursor = true;
        return nullptr;
    }
    TOruRef<COruFeatureBuffer> buffer(new COruFeatureBuffer(
        featureClass->getFeatureType(), m_buffer->getDistance(), m_buffer->getSmoothEdges()));
    if (!buffer) {
        restore();
        return nullptr;
    }
    // The loop ends on any answer but 1, so isValid is asked afterwards to tell a finished search
    // from a broken one. A broken one gives no polygon at all, rather than one around part of the
    // features.
    while (cursor->hasMore() == 1) {
        TOruRef<IOruRow> row(cursor->next());
        TOruRef<IOruFeature> feature = oruQuery<IOruFeature>(row.get(), ORU_IID_FEATURE);
        if (!feature)
            continue;
        TOruRef<IOruFeatureGeometry> geometry(feature->getGeometry());
        if (geometry)
            buffer->addFeature(geometry.get());
    }
    const bool valid = cursor->isValid() != 0;
    if (!valid) {
        m_error.remove();
        cursor->getError(m_error);
    }
    cursor.reset();
    TOruRef<IOruPolygon> polygon(valid ? buffer->buildBuffer() : nullptr);
    restore();
    // Without two usable systems the polygon stays in the system it was built in. A projection
    // that fails leaves it null, which the callers report as msgBADBFR.
    if (polygon && project && fsUsable(dataSystem.get()) && fsUsable(kept.get())) {
        COruPointCoordSysApplicator applicator(*dataSystem.get(), *kept.get());
        TOruRef<IOruGeometry> moved(FilterGeometryApplicator(polygon.get(), applicator));
        polygon = oruQuery<IOruPolygon>(moved.get(), ORU_IID_POLYGON);
    }
    if (!valid)
        noCursor = true;
    return polygon.take();
}

// Without a target layer the buffer polygon itself is the answer; with one, the polygon only
// selects features of that layer. Buffers are built from the layer's own feature class, and a
// layer without one gives 0.
int FSRequest::processBuffer(QSOutputStream& writer, CVxlLayer* layer, IOruQuery* query) {
    if (m_targetLayer)
        return processBufferOnTargetLayer(writer, layer, query);
    TOruRef<IOruFeatureClass> featureClass(layer ? layer->getOruFeatureClass() : nullptr);
    if (!featureClass)
        return 0;
    bool noCursor = false;
    TOruRef<IOruPolygon> polygon(buildBufferPolygon(featureClass.get(), query, 1, noCursor));
    if (noCursor)
        return m_error.isEmpty() ? 0 : -1;
    // Logged as an error but not returned as one: the answer is opened and 0 goes back, so
    // processQS carries on to writeClosing.
    if (!polygon) {
        printMsg(ORU_LEVEL_ERROR, "kellfs", "msgBADBFR");
        writer.writeOpening();
        return 0;
    }
    return writer.writeBufferPolygon(polygon.get(), m_status);
}

int FSRequest::processBufferOnTargetLayer(QSOutputStream& writer, CVxlLayer* layer,
                                          IOruQuery* query) {
    if (!m_targetLayer)
        return -1;
    TOruRef<CVxlLayer> target(oruWithRef(m_targetLayer));
    TOruRef<IOruFeatureClass> source(layer ? layer->getOruFeatureClass() : nullptr);
    TOruRef<IOruFeatureClass> targetClass(target->getOruFeatureClass());
    if (!source || !targetClass)
        return 0;
    TOruRef<CVxlProperties> properties(m_service ? m_service->getProperties() : nullptr);
    bool noCursor = false;
    TOruRef<IOruPolygon> polygon(buildBufferPolygon(
        source.get(), query, properties ? properties->getMapUnits() : 0, noCursor));
    if (noCursor)
        return m_error.isEmpty() ? 0 : -1;
    if (!polygon) {
        printMsg(ORU_LEVEL_ERROR, "kellfs", "msgBADBFR");
        writer.writeOpening();
        return 0;
    }
    // The polygon becomes the filter of a new query on the target layer. The request's own query
    // has only chosen the features to buffer around.
    TOruRef<IOruSpatialQuery> selection(m_buffer->getOruSpatialQuery(polygon.get()));
    polygon.reset();
    if (!selection) {
        m_error.remove();
        getMsg(m_error, "kellfs", "msgCNTGETQR");
        return -1;
    }
    // The polygon is in the request's feature system (else the source's).
    TOruRef<IOruCoordSys> polygonSystem(query->getFeatureCoordSys());
    if (!fsUsable(polygonSystem.get()))
        polygonSystem.reset(source->getCoordSys());
    // Has to be set before mergeLayerQuery below, which reads this system to decide whether the
    // target's stored filters must be carried over.
    if (polygonSystem)
        selection->setFilterCoordSys(polygonSystem.get());
    TOruRef<IOruCoordSys> featureSystem(selection->getFeatureCoordSys());
    // The selection's own feature system wins and the map's is only a fallback; when neither is
    // there, the selection is left as it is.
    if (!fsUsable(featureSystem.get()) && properties) {
        if (TOruRef<CVxlCoordSys> mapFeature{properties->getFeatureCoordSys()}) {
            TOruRef<IOruCoordSys> cs(mapFeature->getOruCoordSys());
            if (cs)
                selection->setFeatureCoordSys(cs.get());
        }
    }
    // The target layer's stored restriction is added here. The one merged in makeQuery belonged to
    // the source layer.
    if (!mergeLayerQuery(target.get(), selection.get(), targetClass.get()))
        return -1;
    return writer.writeFeatures(targetClass.get(), selection.get(), m_status);
}

// ---- the scale test ------------------------------------------------------------

bool FSRequest::isLayerInScale(CVxlLayer* layer, IOruQuery* query) {
    // Whatever cannot be tested counts as in scale: no image width, no spatial query, no pixel
    // size (reCalcPixSize gives -1) or no scale handler. Only a real "no" from the handler makes
    // effectiveLimit set 0.
    TOruRef<IOruSpatialQuery> spatial = oruQuery<IOruSpatialQuery>(query, ORU_IID_SPATIALQUERY);
    if (m_featureWidth < 1 || !spatial || !layer)
        return true;
    const double pixel = reCalcPixSize(layer, spatial.get(), m_featureWidth, m_featureHeight);
    if (!(pixel > 0))
        return true;
    TOruRef<ScaleHandler> scales(layer->getScaleHandler());
    if (!scales)
        return true;
    if (m_featureDPI > 0)
        return scales->isInScale(pixel, m_featureWidth, layer->getMapUnits(), m_featureDPI);
    return scales->isInScale(pixel, m_featureWidth, layer->getMapUnits());
}

// Unites the envelopes of the query's filters: x ranges 0 to 10 and 20 to 30 give 0 to 30. The
// caller gets the reference; null means that no filter had an envelope.
IOruEnvelope* getQueryExtent(IOruSpatialQuery* query) {
    if (!query)
        return nullptr;
    TOruRef<IOruSpatialFilterEnum> filters(query->getSpatialFilters());
    TOruRef<COruEnvelopeImpl> extent;
    for (TOruRef<IOruSpatialFilter> f(filters ? filters->next() : nullptr); f;
         f.reset(filters->next())) {
        TOruRef<IOruGeometry> geometry(f->getGeometry());
        TOruRef<IOruEnvelope> envelope(geometry ? geometry->getEnvelope() : nullptr);
        if (!envelope)
            continue;
        if (!extent)
            extent.reset(new COruEnvelopeImpl());
        if (extent)
            extent->add(*envelope.get());
    }
    return extent.take();
}

// Changes the envelope in place so that a pixel covers the same distance in x and y, by widening
// the range with the finer resolution around its centre. An image size below 1 leaves the envelope
// as it is.
void reaspect(IOruEnvelope* envelope, int width, int height) {
    if (!envelope || width < 1 || height < 1)
        return;
    double xmin = envelope->getMinX(), ymin = envelope->getMinY();
    double xmax = xmin + envelope->getWidth(), ymax = ymin + envelope->getHeight();
    if (xmin > xmax)
        std::swap(xmin, xmax);
    if (ymin > ymax)
        std::swap(ymin, ymax);
    const double yres = (ymax - ymin) / height;
    const double xres = (xmax - xmin) / width;
    // For 100 by 100 units on 200 by 100 pixels, yres is 1 and xres 0.5, so half is 100 and x runs
    // from -50 to 150 around the centre 50. Resolutions that differ by rounding only take the
    // other branch, which then hardly changes y.
    if (yres - xres > 1e-15) {
        const double centre = (xmin + xmax) / 2;
        const double half = width * yres / 2;
        xmin = centre - half;
        xmax = centre + half;
    } else {
        const double centre = (ymin + ymax) / 2;
        const double half = height * xres / 2;
        ymin = centre - half;
        ymax = centre + half;
    }
    envelope->setMinX(xmin);
    envelope->setMinY(ymin);
    envelope->setWidth(xmax - xmin);
    envelope->setHeight(ymax - ymin);
}

IOruPolygon* calcEnvelopePolygon(IOruEnvelope* envelope) {
    if (!envelope)
        return nullptr;
    double xmin = envelope->getMinX(), ymin = envelope->getMinY();
    double xmax = xmin + envelope->getWidth(), ymax = ymin + envelope->getHeight();
    if (xmin > xmax)
        std::swap(xmin, xmax);
    if (ymin > ymax)
        std::swap(ymin, ymax);
    // The first point is repeated as the fifth to close the ring. All five form a single part that
    // starts at index 0.
    COruPt ring[5] = {COruPt(xmin, ymin), COruPt(xmin, ymax), COruPt(xmax, ymax),
                      COruPt(xmax, ymin), COruPt(xmin, ymin)};
    unsigned long start = 0;
    return new COruPolygonImpl(ring, 5, 1, &start, 0, nullptr, 0.0);
}

// Gives the map units per pixel, or -1 when there is no width or no extent. The extent comes from
// the query's filters, else from the whole feature class, so a request without filters is tested
// at the scale of the full layer.
double reCalcPixSize(CVxlLayer* layer, IOruSpatialQuery* query, int width, int height) {
    if (width < 1)
        return -1.0;
    TOruRef<IOruEnvelope> extent(getQueryExtent(query));
    if (!extent && layer) {
        TOruRef<IOruDataset> dataset(layer->getOruDataset());
        TOruRef<IOruFeatureClass> featureClass =
            oruQuery<IOruFeatureClass>(dataset.get(), ORU_IID_FEATURECLASS);
        if (featureClass)
            extent.reset(featureClass->getExtent());
    }
    if (!extent) {
        printMsg(ORU_LEVEL_WARNING, "kellfs", "msgPIXSIZEFAILED");
        return -1.0;
    }
    // reaspect writes into the envelope it is given, so it works on a clone and the extent
    // obtained above stays unchanged.
    TOruRef<IOruEnvelope> copy(static_cast<IOruEnvelope*>(extent->clone()));
    if (!copy)
        return -1.0;
    reaspect(copy.get(), width, height);
    // After reaspect this is the coarser of the two resolutions: 1000 by 1000 units on 500 by 250
    // pixels give 2 and 4, the width grows to 2000 and the pixel size is 4.
    double pixel = copy->getWidth() / width;
    TOruRef<IOruPolygon> polygon(calcEnvelopePolygon(copy.get()));
    TOruRef<IOruCoordSys> filterSystem(query ? query->getFilterCoordSys() : nullptr);
    TOruRef<IOruCoordSys> featureSystem(query ? query->getFeatureCoordSys() : nullptr);
    // The comparison and the applicator below both need real objects, so a missing system is
    // replaced by a default one.
    if (!filterSystem)
        filterSystem.reset(new COruCoordSys());
    if (!featureSystem)
        featureSystem.reset(new COruCoordSys());
    if (!polygon || !filterSystem || !featureSystem || filterSystem->isEqual(featureSystem.get()))
        return pixel;
    COruPointCoordSysApplicator applicator(*filterSystem.get(), *featureSystem.get());
    TOruRef<IOruGeometry> moved(FilterGeometryApplicator(polygon.get(), applicator));
    TOruRef<IOruEnvelope> envelope(moved ? moved->getEnvelope() : nullptr);
    if (envelope) {
        // Projection can change the proportions, so the moved envelope is fitted to the image
        // again before measuring. If the projection gives nothing, the size in the filter system
        // is returned.
        reaspect(envelope.get(), width, height);
        pixel = envelope->getWidth() / width;
    }
    return pixel;
}
