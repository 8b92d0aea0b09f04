/*
 * Presents several partition datasets as one feature class. addPartition fills the list in the
 * order that searches follow, and the first entry also answers for the fields and, unless one was
 * set here, the coordinate system. selectPartitions narrows the list by envelope, and both search
 * and getRecCount rely on it. The query itself is passed on unchanged, so the envelope test only
 * saves work and each partition still does its own filtering.
 */
#include "COruPartitionedFeatureClass.h"

#include "COruEnvelopeImpl.h"
#include "COruFeatureClassCollectionImpl.h"
#include "COruPartitionedCursor.h"
#include "IOruCoordSys.h"
#include "IOruEnvelope.h"
#include "IOruGeometry.h"
#include "IOruSpatialFilter.h"
#include "IOruSpatialFilterEnum.h"
#include "IOruSpatialQuery.h"
#include "OruObjectImpl.h"

COruPartitionedFeatureClass::COruPartitionedFeatureClass(const COruUString& name,
                                                         OruFeatureType type)
    : m_name(name), m_nType(type), m_shapeFieldName("#SHAPE#") {}

COruPartitionedFeatureClass::~COruPartitionedFeatureClass() {
    // Both pointers are non-null in every entry, because addPartition refuses a null for either.
    for (Partition& p : m_partitions) {
        p.featureClass->release();
        p.envelope->release();
    }
    oruRelease(m_pCoordSys);
}

int COruPartitionedFeatureClass::addPartition(IOruDataset* partition, IOruEnvelope* envelope) {
    if (!partition || !envelope)
        return 0;
    // The dataset is asked for its feature class interface first and the answer is then cast;
    // until take, `asClass` releases the reference on every early return.
    TOruRef<IOruObject> asClass = oruQuery<IOruObject>(partition, ORU_IID_FEATURECLASS);
    IOruFeatureClass* featureClass =
        asClass ? dynamic_cast<IOruFeatureClass*>(asClass.get()) : nullptr;
    if (!featureClass)
        return 0;
    asClass.take(); // the partition keeps the reference
    // The envelope is shared, not copied, so changing it later also changes which partitions are
    // selected and what getExtent answers.
    m_partitions.push_back(Partition{featureClass, oruWithRef(envelope)});
    // Only the first partition can replace the default name, and only with a name that is not
    // empty.
    if (m_partitions.size() == 1 && !featureClass->getShapeFieldName().isEmpty())
        m_shapeFieldName = featureClass->getShapeFieldName();
    return 1;
}

IOruFeatureClassCollection* COruPartitionedFeatureClass::getPartitions() const {
    TOruRef<COruFeatureClassCollectionImpl> c(new COruFeatureClassCollectionImpl());
    if (!c)
        return nullptr;
    // Each add takes a reference for the collection; if one fails, `c` releases the partly filled
    // collection.
    for (const Partition& p : m_partitions)
        if (!c->add(p.featureClass))
            return nullptr;
    return c.take();
}

std::vector<int> COruPartitionedFeatureClass::selectPartitions(IOruQuery* query) {
    std::vector<int> all;
    for (size_t i = 0; i < m_partitions.size(); ++i)
        all.push_back(static_cast<int>(i));
    if (!query || m_partitions.empty())
        return all;
    TOruRef<IOruObject> asSpatial = oruQuery<IOruObject>(query, ORU_IID_SPATIALQUERY);
    IOruSpatialQuery* spatial =
        asSpatial ? dynamic_cast<IOruSpatialQuery*>(asSpatial.get()) : nullptr;
    if (!spatial)
        return all;

    // Envelopes compare only within one coordinate system; an unknown or a
    // different one searches everything.
    TOruRef<IOruCoordSys> filterSystem(spatial->getFilterCoordSys());
    TOruRef<IOruCoordSys> dataSystem(getCoordSys());
    // When this is false no filters are gathered, so the loop at the end selects every partition.
    const bool sameSystem = filterSystem && dataSystem && filterSystem->isEqual(dataSystem.get());

    std::vector<TOruRef<IOruEnvelope>> filters;
    TOruRef<IOruSpatialFilterEnum> e(sameSystem ? spatial->getSpatialFilters() : nullptr);
    while (e) {
        TOruRef<IOruSpatialFilter> f(e->next());
        if (!f)
            break;
        TOruRef<IOruGeometry> g(f->getGeometry());
        // A filter without a geometry or an envelope is left out and so excludes nothing.
        if (TOruRef<IOruEnvelope> env{g ? g->getEnvelope() : nullptr})
            filters.push_back(std::move(env));
    }

    std::vector<int> selected;
    for (size_t i = 0; i < m_partitions.size(); ++i) {
        bool reached = true;
        // A partition must meet every filter envelope: if one filter reaches partitions 0 and 1
        // and another reaches 1 and 2, only 1 is selected.
        for (const TOruRef<IOruEnvelope>& env : filters)
            reached = reached && env->intersects(*m_partitions[i].envelope);
        if (reached)
            selected.push_back(static_cast<int>(i));
    }
    return selected;
}

IOruCursor* COruPartitionedFeatureClass::search(IOruQuery* query) {
    // No partitions gives null, but partitions that are all ruled out give a valid cursor without
    // rows.
    if (m_partitions.empty())
        return nullptr;
    std::vector<IOruFeatureClass*> classes;
    for (int i : selectPartitions(query))
        classes.push_back(m_partitions[i].featureClass);
    // The pointers in `classes` carry no references of their own; the cursor adds its own, so it
    // can outlive this object.
    return new COruPartitionedCursor(classes, query);
}

// Field indexes and names are those of the first partition, so partitions are expected to share
// its layout.
IOruField* COruPartitionedFeatureClass::getField(int i) {
    return m_partitions.empty() ? nullptr : m_partitions[0].featureClass->getField(i);
}

int COruPartitionedFeatureClass::getFieldCount() {
    return m_partitions.empty() ? 0 : m_partitions[0].featureClass->getFieldCount();
}

IOruFieldCollection* COruPartitionedFeatureClass::getFields() {
    return m_partitions.empty() ? nullptr : m_partitions[0].featureClass->getFields();
}

IOruField* COruPartitionedFeatureClass::getField(const COruUString& name) {
    return m_partitions.empty() ? nullptr : m_partitions[0].featureClass->getField(name);
}

IOruRow* COruPartitionedFeatureClass::getRecord(unsigned long, const COruUString&) {
    return nullptr;
}

int COruPartitionedFeatureClass::getRecCount(IOruQuery* query) {
    // Summed in 64 bits and capped on return: two partitions of 2000000000 rows each answer
    // 2147483647.
    long long total = 0;
    for (int i : selectPartitions(query)) {
        const int n = m_partitions[i].featureClass->getRecCount(query);
        // One partition that cannot count makes the whole count unknown, so the sum so far is
        // dropped.
        if (n < 0)
            return -1;
        total += n;
    }
    return total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(total);
}

IOruEnvelope* COruPartitionedFeatureClass::getExtent() {
    if (m_partitions.empty())
        return nullptr;
    COruEnvelopeImpl* extent = new COruEnvelopeImpl();
    if (!extent)
        return nullptr;
    // Built from the envelopes given to addPartition; the partitions themselves are not asked for
    // their extents.
    for (const Partition& p : m_partitions)
        extent->add(*p.envelope);
    return extent;
}

IOruCoordSys* COruPartitionedFeatureClass::getCoordSys() {
    // Either branch hands the caller a reference to release, which selectPartitions leaves to its
    // TOruRef.
    if (m_pCoordSys) {
        m_pCoordSys->addRef();
        return m_pCoordSys;
    }
    return m_partitions.empty() ? nullptr : m_partitions[0].featureClass->getCoordSys();
}

// Null is ignored, so a system once set can be replaced but not removed. It is not passed on to
// the partitions, but selectPartitions compares the filter's system with it.
void COruPartitionedFeatureClass::setCoordSys(IOruCoordSys* coordSys) {
    if (coordSys)
        oruReplace(m_pCoordSys, coordSys);
}
