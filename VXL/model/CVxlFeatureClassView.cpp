/*
 * Stands in for a shared feature class by passing calls on to it, and steps in where a coordinate
 * system of its own matters. search and getRecCount first ask appliesOwnSystem; if it says no, the
 * caller's query goes through untouched. If it says yes, dataQuery builds a second query whose
 * filter geometries are in the view's system, and the shared class runs that one. search then
 * wraps the resulting cursor so that features come out projected and generalized, whereas a count
 * needs no such step.
 */
#include "CVxlFeatureClassView.h"

#include <cmath>

#include "COruPointCoordSysApplicator.h"
#include "COruPt.h"
#include "COruQueryImpl.h"
#include "COruSpatialFilterImpl.h"
#include "COruSpatialQueryImpl.h"
#include "CVxlProjectingCursor.h"
#include "IOruCoordSys.h"
#include "IOruGeometry.h"
#include "IOruSpatialFilter.h"
#include "IOruSpatialFilterEnum.h"
#include "IOruSpatialQuery.h"
#include "OruApplicators.h"
#include "kellutil.h"

namespace {

// The generalization tolerance in output units, as a data source converts
// it: measured at the query's accuracy point, from the filter system into
// the output system.
double outputAccuracy(IOruQuery* query, IOruCoordSys* filterCs, IOruCoordSys* outCs) {
    // The accuracy comes back as given when it is not positive, or when the query has no accuracy
    // point or lacks either system.
    double accuracy = query->getAccuracy();
    COruPt p;
    if (accuracy > 0 && query->getAccuracyPoint(p) && filterCs && outCs) {
        COruPointCoordSysApplicator toOut(*filterCs, *outCs);
        // Projects two points that lie one accuracy apart in x and takes half the distance between
        // the results. With accuracy 10 at (100, 50), the points are (100, 50) and (110, 50); if
        // they land 0.002 apart, the result is 0.001.
        COruPt a = p, b(p.x + accuracy, p.y);
        // Both points must project, otherwise the accuracy stays in the units the caller gave.
        if (toOut.apply(a) == 1 && toOut.apply(b) == 1)
            accuracy = std::hypot(b.x - a.x, b.y - a.y) / 2;
    }
    return accuracy;
}

// A copy of `filter` with its geometry projected by `toView` (none: taken as
// it is), or null when nothing of the geometry remains. A filter without a
// geometry, which a data source drops, is left out (null, `skipped` set).
IOruSpatialFilter* viewFilter(IOruSpatialFilter* filter, IOruPointApplicator* toView,
                              bool& skipped) {
    TOruRef<IOruGeometry> g(filter->getGeometry());
    // The flag lets the caller tell the two null results apart: a filter without geometry may be
    // left out, but one whose geometry was lost in projection must stop the search.
    skipped = !g;
    if (!g)
        return nullptr;
    // Without a projection the reference simply moves from g to t. With one, t holds the projected
    // geometry and g still releases the original.
    TOruRef<IOruGeometry> t(toView ? FilterGeometryApplicator(g.get(), *toView) : g.take());
    if (!t)
        return nullptr;
    COruSpatialFilterImpl* mine = new COruSpatialFilterImpl(*t.get(), filter->getRelation());
    if (!mine)
        return nullptr;
    mine->setExtentFlag(filter->getExtentFlag());
    mine->setClip(filter->getClip());
    return mine;
}

} // namespace

// Both references are held until the destructor, so the view stays usable after its creator has
// released its own.
CVxlFeatureClassView::CVxlFeatureClassView(IOruFeatureClass* shared, IOruCoordSys* coordSys)
    : m_shared(oruWithRef(shared)), m_coordSys(oruWithRef(coordSys)) {}

CVxlFeatureClassView::~CVxlFeatureClassView() {
    oruRelease(m_coordSys);
    oruRelease(m_shared);
}

IOruFeatureClass* CVxlFeatureClassView::getShared() {
    return oruWithRef(m_shared);
}

void CVxlFeatureClassView::addDataListener(IOruDataListener* listener) {
    m_shared->addDataListener(listener);
}

void CVxlFeatureClassView::removeDataListener(IOruDataListener* listener) {
    m_shared->removeDataListener(listener);
}

const COruUString& CVxlFeatureClassView::getName() const {
    return m_shared->getName();
}

bool CVxlFeatureClassView::appliesOwnSystem() {
    if (!m_coordSys)
        return false;
    TOruRef<IOruCoordSys> sharedCs(m_shared->getCoordSys());
    // A shared class without a system counts as the same only when the view's system is itself a
    // null system. Any real system on the view then makes searches project.
    const bool same = sharedCs ? sharedCs->isEqual(m_coordSys) != 0 : m_coordSys->isNull() != 0;
    return !same;
}

IOruQuery* CVxlFeatureClassView::dataQuery(IOruQuery* query, IOruCoordSys* filterCs,
                                           COruUString& error) {
    // Call this only after appliesOwnSystem has returned true, because m_coordSys is dereferenced
    // below without a test.
    auto spatial = oruQuery<IOruSpatialQuery>(query, ORU_IID_SPATIALQUERY);
    TOruRef<IOruQuery> result;
    if (spatial) {
        TOruRef<COruSpatialQueryImpl> mine(new COruSpatialQueryImpl(
            query->getSubFields(), query->getWhereClause(), query->getOrderBy()));
        TOruRef<IOruSpatialFilterEnum> filters(mine ? spatial->getSpatialFilters() : nullptr);
        // Without a filter system from the caller there is no projector, and viewFilter then takes
        // the geometries as already being in the view's coordinates.
        TOruRef<COruPointCoordSysApplicator> toView(
            (mine && filters && filterCs) ? new COruPointCoordSysApplicator(*filterCs, *m_coordSys)
                                          : nullptr);
        // A projector that was needed but could not be made counts as a failure, so that no filter
        // is passed on unprojected.
        bool ok = mine && (!filters || !filterCs || toView);
        while (ok && filters) {
            TOruRef<IOruSpatialFilter> f(filters->next());
            if (!f)
                break;
            bool skipped = false;
            TOruRef<IOruSpatialFilter> projected(viewFilter(f.get(), toView.get(), skipped));
            // One lost filter ends the loop and fails the query: searching without it would return
            // features that the caller had excluded.
            if (projected)
                mine->addSpatialFilter(projected.get());
            else if (!skipped)
                ok = false;
        }
        if (mine)
            mine->setClip(spatial->getClip());
        // When the query object itself is missing, this branch is passed over and the
        // out-of-memory message further down reports the failure.
        if (mine && !ok) {
            error = COruUString("A spatial filter of the search cannot be projected into the "
                                "coordinate system of dataset ");
            error += getName();
            error += COruUString(".");
            return nullptr;
        }
        result.reset(mine.take());
    } else {
        result.reset(
            new COruQueryImpl(query->getSubFields(), query->getWhereClause(), query->getOrderBy()));
    }
    if (!result) {
        error = COruUString("The search of dataset ");
        error += getName();
        error += COruUString(" cannot be made: out of memory.");
        return nullptr;
    }
    // The data are read and filtered in their own coordinates: no systems,
    // and no accuracy, which applies to the projected features.
    result->setJoinTables(query->getJoinTables());
    result->setJoinExpression(query->getJoinExpression());
    result->setDensifyTolerance(query->getDensifyTolerance());
    result->setSearchOrder(query->getSearchOrder());
    return result.take();
}

IOruCursor* CVxlFeatureClassView::search(IOruQuery* query) {
    if (!query || !appliesOwnSystem())
        return m_shared->search(query);
    // The caller's two systems are read here because the query made by dataQuery carries neither.
    // They are needed again for the output projection and the accuracy.
    TOruRef<IOruCoordSys> outCs(query->getFeatureCoordSys());
    TOruRef<IOruCoordSys> filterCs(query->getFilterCoordSys());
    COruUString error;
    TOruRef<IOruQuery> mine(dataQuery(query, filterCs.get(), error));
    // A query that cannot be made yields a cursor carrying the error text, so callers must check
    // the cursor's validity as well as test for null.
    if (!mine)
        return new CVxlProjectingCursor(error);
    TOruRef<IOruCursor> inner(m_shared->search(mine.get()));
    if (!inner)
        return nullptr;
    return new CVxlProjectingCursor(inner.get(), mine.get(), m_coordSys, outCs.get(),
                                    outputAccuracy(query, filterCs.get(), outCs.get()));
}

IOruField* CVxlFeatureClassView::getField(int i) {
    return m_shared->getField(i);
}

int CVxlFeatureClassView::getFieldCount() {
    return m_shared->getFieldCount();
}

IOruFieldCollection* CVxlFeatureClassView::getFields() {
    return m_shared->getFields();
}

IOruField* CVxlFeatureClassView::getField(const COruUString& name) {
    return m_shared->getField(name);
}

IOruRow* CVxlFeatureClassView::getRecord(unsigned long recordNumber, const COruUString& subFields) {
    return m_shared->getRecord(recordNumber, subFields);
}

int CVxlFeatureClassView::getRecCount(IOruQuery* query) {
    if (!query || !appliesOwnSystem())
        return m_shared->getRecCount(query);
    TOruRef<IOruCoordSys> filterCs(query->getFilterCoordSys());
    COruUString error;
    TOruRef<IOruQuery> mine(dataQuery(query, filterCs.get(), error));
    if (!mine) {
        // A count has no cursor to carry the text, so the message is logged and -1 returned, which
        // keeps a failure distinct from a count of 0.
        printMsg(ORU_LEVEL_WARNING, error);
        return -1;
    }
    return m_shared->getRecCount(mine.get());
}

IOruEnvelope* CVxlFeatureClassView::getExtent() {
    // Nothing is projected here: the view's system states what the data's coordinates mean and
    // does not change the numbers.
    return m_shared->getExtent();
}

IOruCoordSys* CVxlFeatureClassView::getCoordSys() {
    return oruWithRef(m_coordSys);
}

void CVxlFeatureClassView::setCoordSys(IOruCoordSys* coordSys) {
    // Ignoring null means that a view keeps a system once it has one. A new system takes effect at
    // the next search or count, since appliesOwnSystem compares afresh on each call.
    if (coordSys)
        oruReplace(m_coordSys, coordSys);
}

OruFeatureType CVxlFeatureClassView::getFeatureType() {
    return m_shared->getFeatureType();
}

const COruUString& CVxlFeatureClassView::getShapeFieldName() {
    return m_shared->getShapeFieldName();
}

IOruGCIndexService* CVxlFeatureClassView::getGCIndexService(const char* style, int mode) {
    return m_shared->getGCIndexService(style, mode);
}

IOruGCIndexService* CVxlFeatureClassView::getGCIndexService2(const COruUString& directory,
                                                             const char* style, int mode) {
    return m_shared->getGCIndexService2(directory, style, mode);
}
