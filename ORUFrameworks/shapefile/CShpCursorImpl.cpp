#include "CShpCursorImpl.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "CDbfTable.h"
#include "COruFeatureImpl.h"
#include "COruPointCoordSysApplicator.h"
#include "COruRowImpl.h"
#include "COruSpatialFilterArrayImpl.h"
#include "COruSpatialFilterEnumImpl.h"
#include "COruSpatialFilterImpl.h"
#include "COruVariant.h"
#include "CShpBoundingBoxImpl.h"
#include "CShpIdList.h"
#include "CShpShapeFileImpl.h"
#include "IOruCoordSys.h"
#include "IOruEnvelope.h"
#include "IOruFeatureGeometry.h"
#include "IOruFieldCollection.h"
#include "IOruPolygon.h"
#include "IOruPolyline.h"
#include "IOruQuery.h"
#include "IOruSpatialFilter.h"
#include "IOruSpatialFilterEnum.h"
#include "IOruSpatialQuery.h"
#include "OruApplicators.h"
#include "OruDataIds.h"
#include "OruDateConverter.h"
#include "kellgeomops.h"
#include "kellutil.h"

namespace {

void reportRecord(const char* key, long n) {
    Formattable a(static_cast<int32_t>(n));
    printMsg(1, "kellshp", key, &a);
}

} // namespace

CShpCursorImpl::CShpCursorImpl(IOruQuery* query, CShpShapeFileImpl* featureClass)
    : m_pFeatureClass(featureClass), m_pQuery(query) {
    if (m_pFeatureClass)
        m_pFeatureClass->addRef();
    if (m_pQuery)
        m_pQuery->addRef();
    prepare();
    if (m_pTable)
        m_pFields = m_pTable->getFields();
    fetch();
}

CShpCursorImpl::~CShpCursorImpl() {
    releaseAll();
    oruRelease(m_pFields);
    oruRelease(m_pQuery);
    oruRelease(m_pFeatureClass);
}

void CShpCursorImpl::releaseAll() {
    oruRelease(m_pCurrent);
    delete m_pProjector;
    m_pProjector = nullptr;
    oruRelease(m_pSpatialQuery);
    delete m_pTable;
    m_pTable = nullptr;
    delete m_pCandidates;
    m_pCandidates = nullptr;
    oruRelease(m_pFilters);
    oruRelease(m_pClipArea);
    m_reader.close();
}

IOruObject* CShpCursorImpl::clone() const {
    return new CShpCursorImpl(m_pQuery, m_pFeatureClass);
}

void CShpCursorImpl::prepare() {
    releaseAll();
    if (!m_pQuery || !m_pFeatureClass) {
        m_error = -1;
        return;
    }
    IOruCoordSys* outCs = m_pQuery->getFeatureCoordSys();
    IOruCoordSys* dataCs = m_pFeatureClass->getCoordSys();
    IOruCoordSys* filterCs = m_pQuery->getFilterCoordSys();
    if (dataCs && outCs)
        m_pProjector = new COruPointCoordSysApplicator(*dataCs, *outCs);

    m_accuracy = m_pQuery->getAccuracy();
    COruPt p;
    if (m_accuracy > 0 && m_pQuery->getAccuracyPoint(p) && filterCs && outCs) {
        COruPointCoordSysApplicator toOut(*filterCs, *outCs);
        COruPt a = p, b(p.x + m_accuracy, p.y);
        if (toOut.apply(a) == 1 && toOut.apply(b) == 1)
            m_accuracy = std::hypot(b.x - a.x, b.y - a.y) / 2;
    }

    IOruEnvelope* extent = m_pFeatureClass->getExtent();
    if (extent) {
        m_box[0] = extent->getMinX();
        m_box[1] = extent->getMinY();
        m_box[2] = extent->getMinX() + extent->getWidth();
        m_box[3] = extent->getMinY() + extent->getHeight();
        extent->release();
    }

    m_pSpatialQuery =
        static_cast<IOruSpatialQuery*>(m_pQuery->queryInterface(ORU_IID_SPATIALQUERY));
    IOruSpatialFilterEnum* filters =
        m_pSpatialQuery ? m_pSpatialQuery->getSpatialFilters() : nullptr;
    int n = filters ? count(*filters) : 0;
    if (n > 0) {
        m_pFilters = new COruSpatialFilterArrayImpl(0);
        COruPointCoordSysApplicator* toData =
            (filterCs && dataCs) ? new COruPointCoordSysApplicator(*filterCs, *dataCs) : nullptr;
        int k = 0;
        bool lost = false;
        for (IOruSpatialFilter* f = filters->next(); f; f = filters->next()) {
            IOruGeometry* g = f->getGeometry();
            IOruGeometry* t = nullptr;
            if (g && toData)
                t = FilterGeometryApplicator(g, *toData);
            else if (g) {
                t = g;
                t->addRef();
            }
            // A filter that does not survive the projection into the data's
            // system is not silently dropped: the search would then return
            // records the caller excluded.
            lost = lost || (g && !t);
            oruRelease(g);
            if (t) {
                IOruEnvelope* e = t->getEnvelope();
                if (e) {
                    m_box[0] = std::max(m_box[0], e->getMinX());
                    m_box[1] = std::max(m_box[1], e->getMinY());
                    m_box[2] = std::min(m_box[2], e->getMinX() + e->getWidth());
                    m_box[3] = std::min(m_box[3], e->getMinY() + e->getHeight());
                    e->release();
                }
                COruSpatialFilterImpl* mine = new COruSpatialFilterImpl(*t, 1);
                mine->setRelation(f->getRelation());
                m_pFilters->set(k++, mine);
                mine->release();
                t->release();
            }
            f->release();
        }
        delete toData;
        if (lost) {
            Formattable name(m_pFeatureClass->getName());
            printMsg(ORU_LEVEL_ERROR, "kellshp", "msgFILTERNOTPROJECTED", &name);
            m_error = -1;
            m_atEnd = 1;
        } else {
            buildClipArea();
        }
    }
    oruRelease(filters);
    oruRelease(outCs);
    oruRelease(dataCs);
    oruRelease(filterCs);
    if (m_error != 0)
        return;

    // Shapes come through the cursor's own readers.
    if (m_reader.open(m_pFeatureClass->shpPath().c_str(), m_pFeatureClass->shxPath().c_str(),
                      m_pFeatureClass->getCheckChanges()) != 0) {
        m_error = -1;
        m_atEnd = 1;
        return;
    }

    m_pTable = new CDbfTable();
    if (!m_pTable) {
        m_error = -1;
        return;
    }
    m_pTable->setCodePage(m_pFeatureClass->getCodePage());
    COruUString where;
    OruDateConverter().convert(where, m_pQuery->getWhereClause(), ORU_DATEFMT_DBASE);
    int rc = m_pTable->open(m_pFeatureClass->getDirectory(), m_pFeatureClass->getName(),
                            m_pQuery->getJoinTables(), m_pQuery->getSubFields(), where,
                            m_pQuery->getJoinExpression(), m_pFeatureClass->getCheckChanges() != 0,
                            m_pFeatureClass->getUseAttributeIndex() != 0);
    if (rc != 0 && m_pTable->getError() == 0) {
        m_error = rc;
        m_errorText = COruUString("The attribute table could not be opened.");
    }
    m_plain = m_pTable->isPlainTable();
    m_wantShape = m_pTable->getShapeFieldIndex() >= 0;
    if (check(false))
        return;
    m_atEnd = m_pTable->top() != 0;
    if (check(false))
        return;
    position();
}

// Prepare's last step, also run by reset: the candidates and the first
// record that is one.
void CShpCursorImpl::position() {
    if (!m_pFilters)
        return;
    delete m_pCandidates;
    CShpBoundingBoxImpl box(m_box[0], m_box[1], m_box[2], m_box[3]);
    m_pCandidates = m_pFeatureClass->findCandidates(&box);
    if (check(false))
        return;
    if (m_plain) {
        advance();
        return;
    }
    while (!m_atEnd && !(m_pCandidates && m_pCandidates->contains(int(m_pTable->getRecNo())))) {
        m_atEnd = m_pTable->skip() != 0;
        if (check(false))
            return;
    }
}

void CShpCursorImpl::buildClipArea() {
    oruRelease(m_pClipArea);
    for (int i = 0; i < m_pFilters->getCount(); ++i) {
        IOruSpatialFilter* f = m_pFilters->getFilter(i);
        if (!f)
            continue;
        IOruGeometry* g = f->getGeometry();
        IOruEnvelope* e = g ? g->getEnvelope() : nullptr;
        IOruFeatureGeometry* piece = nullptr;
        if (e) {
            if (f->getRelation() != 0)
                piece = g ? static_cast<IOruFeatureGeometry*>(g->queryInterface(ORU_IID_POLYGON))
                          : nullptr;
            else
                piece = e->toGeometry();
        }
        if (piece) {
            if (!m_pClipArea) {
                m_pClipArea = static_cast<IOruFeatureGeometry*>(piece->clone());
            } else {
                IOruPolygon* poly =
                    static_cast<IOruPolygon*>(piece->queryInterface(ORU_IID_POLYGON));
                IOruFeatureGeometry* cut = poly ? m_pClipArea->intersect(poly) : nullptr;
                oruRelease(poly);
                oruRelease(m_pClipArea);
                if (cut) {
                    m_pClipArea =
                        static_cast<IOruFeatureGeometry*>(cut->queryInterface(ORU_IID_POLYGON));
                    cut->release();
                }
            }
            piece->release();
        }
        oruRelease(e);
        oruRelease(g);
        f->release();
    }
}

int CShpCursorImpl::check(bool reporting) {
    if (m_error == 0) {
        int e = m_pFeatureClass ? m_pFeatureClass->getLastError() : -1;
        if (!e)
            e = m_reader.getLastError();
        if (!e && m_pTable) {
            e = m_pTable->getError();
            if (e)
                m_pTable->getErrorText(m_errorText);
        }
        m_error = e;
    }
    if (m_error != 0) {
        m_atEnd = 1;
        if (reporting && m_error == -2 && !m_reported) {
            m_reported = true;
            COruUString path(m_pFeatureClass->getDirectory());
            path.addFile(m_pFeatureClass->getName());
            Formattable a(path);
            sendMsg("kellshp", "msgQUERYBROKEN", &a);
            if (!getMsg(m_errorText, "kellshp", "msgQUERYBROKEN", &a) || m_errorText.isEmpty()) {
                // No message handler installed: a plain text all the same.
                m_errorText = COruUString("The files of ");
                m_errorText += path;
                m_errorText += COruUString(" changed during the search.");
            }
            printMsg(1, m_errorText);
        }
    }
    return m_error;
}

IOruFeatureGeometry* CShpCursorImpl::finishShape(IOruFeatureGeometry* shape) {
    if (m_pClipArea && m_pSpatialQuery && m_pSpatialQuery->getClip()) {
        IOruPolygon* clip = static_cast<IOruPolygon*>(m_pClipArea->queryInterface(ORU_IID_POLYGON));
        IOruFeatureGeometry* cut = clip ? shape->intersect(clip) : nullptr;
        oruRelease(clip);
        shape->release();
        shape = cut;
        if (!shape)
            return nullptr;
    }
    const double densify = m_pQuery->getDensifyTolerance();
    if (densify > 0) {
        if (auto* pg = static_cast<IOruPolygon*>(shape->queryInterface(ORU_IID_POLYGON))) {
            pg->densify(densify);
            pg->release();
        } else if (auto* pl = static_cast<IOruPolyline*>(shape->queryInterface(ORU_IID_POLYLINE))) {
            pl->densify(densify);
            pl->release();
        }
    }
    if (m_pProjector) {
        TOruRef<IOruGeometry> projected(FeatureGeometryApplicator(shape, *m_pProjector));
        shape->release();
        shape = oruQuery<IOruFeatureGeometry>(projected.get(), ORU_IID_FEATUREGEOMETRY).take();
        if (!shape)
            return nullptr;
    }
    shape = generalizeForOutput(shape, m_accuracy);
    if (!shape)
        return nullptr;
    return shape;
}

void CShpCursorImpl::fetch() {
    oruRelease(m_pCurrent);
    if (!m_pQuery || !m_pFields || !m_pTable)
        return;
    while (!m_atEnd) {
        IOruFeatureGeometry* shape = nullptr;
        const long n = m_pTable->getRecNo();
        if (m_wantShape || m_pFilters) {
            if (check(true))
                return;
            int status = 0;
            shape = m_reader.readShape(int(n), &status);
            if (check(true)) {
                oruRelease(shape);
                return;
            }
            bool pass;
            if (!shape) {
                reportRecord("msgNOGEOMETRYREAD", n);
                // A record without a shape cannot meet a spatial filter.
                pass = !m_pFilters;
            } else {
                pass = true;
                for (int i = 0; pass && m_pFilters && i < m_pFilters->getCount(); ++i) {
                    TOruRef<IOruSpatialFilter> f(m_pFilters->getFilter(i));
                    TOruRef<IOruGeometry> g(f ? f->getGeometry() : nullptr);
                    TOruRef<IOruFeatureGeometry> fg =
                        oruQuery<IOruFeatureGeometry>(g.get(), ORU_IID_FEATUREGEOMETRY);
                    int failure = 0;
                    pass = fg && checkSpatialRelation(f->getRelation(), fg.get(), shape, 0,
                                                      &failure) != 0;
                    if (failure) {
                        reportRecord("msgSGVALIDATIONFAILED", n);
                        pass = false;
                    }
                }
            }
            if (!pass) {
                oruRelease(shape);
                advance();
                continue;
            }
        }
        if (!m_wantShape)
            oruRelease(shape);
        if (shape) {
            shape = finishShape(shape);
            if (!shape) {
                // Cut away, projected out of reach or generalized to a
                // point: the record is passed over, never handed out empty.
                advance();
                continue;
            }
        }
        IOruRow* row = nullptr;
        if (m_pFields->getFieldCount() > 0) {
            COruVariantCollection* values = new COruVariantCollection(m_pFields->getFieldCount());
            if (!m_pTable->readValues(values) || check(true)) {
                if (m_error == 0) {
                    m_error = m_pTable->getError() ? m_pTable->getError() : -1;
                    m_atEnd = 1;
                }
                values->release();
                oruRelease(shape);
                return;
            }
            if (shape && m_pTable->getShapeFieldIndex() >= 0) {
                COruVariant* v = new COruVariant(shape);
                values->set(m_pTable->getShapeFieldIndex(), v);
                v->release();
            }
            row = new COruRowImpl(*m_pFields, *values);
            values->release();
        }
        m_pCurrent = new COruFeatureImpl(row, shape);
        oruRelease(row);
        oruRelease(shape);
        return;
    }
}

void CShpCursorImpl::advance() {
    if (m_atEnd)
        return;
    if (m_plain && m_pFilters) {
        int n = m_pCandidates ? m_pCandidates->next() : -1;
        m_atEnd = 1;
        if (n <= 0)
            return;
        if (m_pTable->go(n) == 0 && check(false) == 0)
            m_atEnd = 0;
        return;
    }
    m_atEnd = m_pTable->skip() != 0;
    if (check(false))
        return;
    if (m_pFilters) {
        while (!m_atEnd && !(m_pCandidates && m_pCandidates->contains(int(m_pTable->getRecNo())))) {
            m_atEnd = m_pTable->skip() != 0;
            if (check(false))
                return;
        }
    }
}

IOruRow* CShpCursorImpl::next() {
    IOruFeature* result = m_pCurrent;
    m_pCurrent = nullptr;
    if (result) {
        advance();
        fetch();
    }
    return result;
}

int CShpCursorImpl::hasMore() {
    return m_pCurrent != nullptr ? 1 : 0;
}

void CShpCursorImpl::reset() {
    if (!m_pTable || m_error)
        return;
    if (m_pCandidates)
        m_pCandidates->rewind();
    m_atEnd = m_pTable->top() != 0;
    if (check(true))
        return;
    position();
    fetch();
}

void CShpCursorImpl::getCodePage(COruUString& out) {
    if (m_pFeatureClass)
        out = m_pFeatureClass->getCodePage();
    else
        out = COruUString();
}
