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
    double accuracy = query->getAccuracy();
    COruPt p;
    if (accuracy > 0 && query->getAccuracyPoint(p) && filterCs && outCs) {
        COruPointCoordSysApplicator toOut(*filterCs, *outCs);
        COruPt a = p, b(p.x + accuracy, p.y);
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
    skipped = false;
    IOruGeometry* g = filter->getGeometry();
    if (!g) {
        skipped = true;
        return nullptr;
    }
    IOruGeometry* t = g;
    if (toView)
        t = FilterGeometryApplicator(g, *toView);
    else
        t->addRef();
    g->release();
    if (!t)
        return nullptr;
    COruSpatialFilterImpl* mine = new COruSpatialFilterImpl(*t, filter->getRelation());
    t->release();
    if (!mine)
        return nullptr;
    mine->setExtentFlag(filter->getExtentFlag());
    mine->setClip(filter->getClip());
    return mine;
}

} // namespace

CVxlFeatureClassView::CVxlFeatureClassView(IOruFeatureClass* shared, IOruCoordSys* coordSys)
    : m_shared(shared), m_coordSys(coordSys) {
    m_shared->addRef();
    if (m_coordSys)
        m_coordSys->addRef();
}

CVxlFeatureClassView::~CVxlFeatureClassView() {
    oruRelease(m_coordSys);
    oruRelease(m_shared);
}

IOruFeatureClass* CVxlFeatureClassView::getShared() {
    m_shared->addRef();
    return m_shared;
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
    IOruCoordSys* sharedCs = m_shared->getCoordSys();
    const bool same = sharedCs ? sharedCs->isEqual(m_coordSys) != 0 : m_coordSys->isNull() != 0;
    oruRelease(sharedCs);
    return !same;
}

IOruQuery* CVxlFeatureClassView::dataQuery(IOruQuery* query, IOruCoordSys* filterCs,
                                           COruUString& error) {
    auto* spatial = static_cast<IOruSpatialQuery*>(query->queryInterface(ORU_IID_SPATIALQUERY));
    IOruQuery* result = nullptr;
    if (spatial) {
        auto* mine = new COruSpatialQueryImpl(query->getSubFields(), query->getWhereClause(),
                                              query->getOrderBy());
        IOruSpatialFilterEnum* filters = mine ? spatial->getSpatialFilters() : nullptr;
        COruPointCoordSysApplicator* toView =
            (mine && filters && filterCs) ? new COruPointCoordSysApplicator(*filterCs, *m_coordSys)
                                          : nullptr;
        bool ok = mine && (!filters || !filterCs || toView);
        while (ok && filters) {
            IOruSpatialFilter* f = filters->next();
            if (!f)
                break;
            bool skipped = false;
            IOruSpatialFilter* projected = viewFilter(f, toView, skipped);
            f->release();
            if (projected) {
                mine->addSpatialFilter(projected);
                projected->release();
            } else if (!skipped) {
                ok = false;
            }
        }
        oruRelease(toView);
        oruRelease(filters);
        if (mine)
            mine->setClip(spatial->getClip());
        spatial->release();
        if (mine && !ok) {
            oruRelease(mine);
            error = COruUString("A spatial filter of the search cannot be projected into the "
                                "coordinate system of dataset ");
            error += getName();
            error += COruUString(".");
            return nullptr;
        }
        result = mine;
    } else {
        result =
            new COruQueryImpl(query->getSubFields(), query->getWhereClause(), query->getOrderBy());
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
    return result;
}

IOruCursor* CVxlFeatureClassView::search(IOruQuery* query) {
    if (!query || !appliesOwnSystem())
        return m_shared->search(query);
    IOruCoordSys* outCs = query->getFeatureCoordSys();
    IOruCoordSys* filterCs = query->getFilterCoordSys();
    COruUString error;
    IOruCursor* result = nullptr;
    IOruQuery* mine = dataQuery(query, filterCs, error);
    if (!mine) {
        result = new CVxlProjectingCursor(error);
    } else {
        IOruCursor* inner = m_shared->search(mine);
        if (inner) {
            result = new CVxlProjectingCursor(inner, mine, m_coordSys, outCs,
                                              outputAccuracy(query, filterCs, outCs));
            inner->release();
        }
        mine->release();
    }
    oruRelease(outCs);
    oruRelease(filterCs);
    return result;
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
    IOruCoordSys* filterCs = query->getFilterCoordSys();
    COruUString error;
    IOruQuery* mine = dataQuery(query, filterCs, error);
    oruRelease(filterCs);
    if (!mine) {
        printMsg(ORU_LEVEL_WARNING, error);
        return -1;
    }
    const int count = m_shared->getRecCount(mine);
    mine->release();
    return count;
}

IOruEnvelope* CVxlFeatureClassView::getExtent() {
    return m_shared->getExtent();
}

IOruCoordSys* CVxlFeatureClassView::getCoordSys() {
    if (m_coordSys)
        m_coordSys->addRef();
    return m_coordSys;
}

void CVxlFeatureClassView::setCoordSys(IOruCoordSys* coordSys) {
    if (!coordSys)
        return;
    coordSys->addRef();
    oruRelease(m_coordSys);
    m_coordSys = coordSys;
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
