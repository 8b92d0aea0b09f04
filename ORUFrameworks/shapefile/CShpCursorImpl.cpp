/*
 * Runs one search over a shapefile and hands out the matching records as features, staying one
 * record ahead of the caller. Construction moves the query's filters into the data's coordinates,
 * opens the cursor's own shape reader and attribute table, and fetches the first match; next gives
 * that one away and looks for the following one. Candidates from the feature class narrow the
 * records, the filter tests decide, and a shape cache reached through the feature class saves
 * repeated work. The first error found is kept in m_error and ends the search.
 */
#include "CShpCursorImpl.h"

#include <algorithm>
#include <cmath>
#include <new>

#include <unicode/fmtable.h>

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
#include "IOruPointCollection.h"
#include "IOruPolygon.h"
#include "IOruPolyline.h"
#include "IOruQuery.h"
#include "IOruRing.h"
#include "IOruRingCollection.h"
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

// The first record is fetched here, so hasMore is right before any call of next. The fields are
// taken between the two steps because fetch gives up without them.
CShpCursorImpl::CShpCursorImpl(IOruQuery* query, CShpShapeFileImpl* featureClass)
    : m_featureClass(oruWithRef(featureClass)), m_query(oruWithRef(query)) {
    prepare();
    if (m_table)
        m_fields.reset(m_table->getFields());
    fetch();
}

CShpCursorImpl::~CShpCursorImpl() {
    releaseAll();
}

// The order matters. m_current goes first, so that its reference does not make a kept feature look
// held by a caller. giveValues then fills the rows of features callers still hold, which needs
// m_table, so the table is let go only afterwards.
void CShpCursorImpl::releaseAll() {
    m_current.reset();
    for (KeptFeature& kept : m_kept) {
        giveValues(kept);
        kept = KeptFeature();
    }
    m_projector.reset();
    m_spatialQuery.reset();
    m_table.reset();
    m_candidates.reset();
    m_filters.reset();
    m_tests.clear();
    m_clipArea.reset();
    m_reader.close();
    m_cacheTicket = 0;
}

// The copy does not take over this cursor's place: it runs the same search anew and stands at its
// first match.
IOruObject* CShpCursorImpl::clone() const {
    return new CShpCursorImpl(m_query.get(), m_featureClass.get());
}

// Three coordinate systems meet here: the data's, the one the filters are given in and the one the
// results go out in. Later steps lean on earlier ones: the filters fix m_box and the clip area,
// the reader must be open before the cache key can take its file stamps, and the table must be
// open before it can be placed on a record. A failed step leaves its code in m_error.
void CShpCursorImpl::prepare() {
    releaseAll();
    if (!m_query || !m_featureClass) {
        m_error = -1;
        return;
    }
    TOruRef<IOruCoordSys> outCs(m_query->getFeatureCoordSys());
    TOruRef<IOruCoordSys> dataCs(m_featureClass->getCoordSys());
    TOruRef<IOruCoordSys> filterCs(m_query->getFilterCoordSys());
    if (dataCs && outCs)
        m_projector.reset(new COruPointCoordSysApplicator(*dataCs.get(), *outCs.get()));

    m_accuracy = m_query->getAccuracy();
    COruPt p;
    // The accuracy is a length in the filters' system and is carried over to the output system.
    // The query's point and one that far along x are both projected, and half the distance between
    // them becomes the accuracy: end points that land 3 apart in x and 4 in y give 5 / 2 = 2.5. If
    // either point cannot be projected, the query's value stays.
    if (m_accuracy > 0 && m_query->getAccuracyPoint(p) && filterCs && outCs) {
        COruPointCoordSysApplicator toOut(*filterCs.get(), *outCs.get());
        COruPt a = p, b(p.x + m_accuracy, p.y);
        if (toOut.apply(a) == 1 && toOut.apply(b) == 1)
            m_accuracy = std::hypot(b.x - a.x, b.y - a.y) / 2;
    }

    bool haveExtent = false;
    if (TOruRef<IOruEnvelope> extent{m_featureClass->getExtent()}) {
        m_box[0] = extent->getMinX();
        m_box[1] = extent->getMinY();
        m_box[2] = extent->getMinX() + extent->getWidth();
        m_box[3] = extent->getMinY() + extent->getHeight();
        haveExtent = true;
    }
    // The layer's extent, which with each filter fixes the grid of its
    // relation tests.
    const double layerExtent[4] = {m_box[0], m_box[1], m_box[2], m_box[3]};

    m_spatialQuery = oruQuery<IOruSpatialQuery>(m_query.get(), ORU_IID_SPATIALQUERY);
    TOruRef<IOruSpatialFilterEnum> filters(m_spatialQuery ? m_spatialQuery->getSpatialFilters()
                                                          : nullptr);
    const int n = filters ? count(*filters.get()) : 0;
    if (n > 0) {
        m_filters.reset(new COruSpatialFilterArrayImpl(0));
        // Filters are moved into the data's system, so record points can be tested as they come
        // from the file. With either system unknown, a filter is used with its own coordinates.
        std::unique_ptr<COruPointCoordSysApplicator> toData;
        if (filterCs && dataCs)
            toData.reset(new COruPointCoordSysApplicator(*filterCs.get(), *dataCs.get()));
        int k = 0;
        bool lost = false;
        for (TOruRef<IOruSpatialFilter> f(filters->next()); f; f.reset(filters->next())) {
            TOruRef<IOruGeometry> g(f->getGeometry());
            TOruRef<IOruGeometry> t;
            if (g && toData)
                t.reset(FilterGeometryApplicator(g.get(), *toData));
            else if (g)
                t.reset(oruWithRef(g.get()));
            // A filter that does not survive the projection into the data's
            // system is not silently dropped: the search would then return
            // records the caller excluded.
            lost = lost || (g && !t);
            if (!t)
                continue;
            if (TOruRef<IOruEnvelope> e{t->getEnvelope()}) {
                // m_box shrinks to what the layer and the filters so far have in common: a layer
                // of x 0 to 100 with a filter of 40 to 140 leaves 40 to 100, and a second filter
                // of 60 to 70 leaves 60 to 70. position asks for candidates with the result.
                m_box[0] = std::max(m_box[0], e->getMinX());
                m_box[1] = std::max(m_box[1], e->getMinY());
                m_box[2] = std::min(m_box[2], e->getMinX() + e->getWidth());
                m_box[3] = std::min(m_box[3], e->getMinY() + e->getHeight());
            }
            // m_filters and m_tests grow together, one entry for each filter that has a geometry,
            // so passesFilters can use the same index for both.
            TOruRef<COruSpatialFilterImpl> mine(new COruSpatialFilterImpl(*t.get(), 1));
            mine->setRelation(f->getRelation());
            m_filters->set(k++, mine.get());
            // Made ready once for the whole search.
            m_tests.emplace_back();
            TOruRef<IOruFeatureGeometry> fg =
                oruQuery<IOruFeatureGeometry>(t.get(), ORU_IID_FEATUREGEOMETRY);
            // layerExtent was copied before the loop began to narrow m_box, so each test gets the
            // whole layer's extent, whatever the filters before it cut away.
            m_tests.back().prepare(f->getRelation(), fg.get(), haveExtent ? layerExtent : nullptr);
        }
        if (lost) {
            Formattable name(m_featureClass->getName());
            printMsg(ORU_LEVEL_ERROR, "kellshp", "msgFILTERNOTPROJECTED", &name);
            m_error = -1;
            m_atEnd = 1;
        } else {
            buildClipArea();
        }
    }
    if (m_error != 0)
        return;

    // Shapes come through the cursor's own readers.
    if (m_reader.open(m_featureClass->shpPath().c_str(), m_featureClass->shxPath().c_str(),
                      m_featureClass->getCheckChanges()) != 0) {
        m_error = -1;
        m_atEnd = 1;
        return;
    }
    // Files replaced or rewritten since the feature class opened them: its
    // index and headers describe other files, so the search opens it anew.
    if (!m_reader.sameFilesAs(m_featureClass->reader())) {
        m_error = -2;
        m_atEnd = 1;
        return;
    }
    // Needs the open reader for the file stamps, and the accuracy, projector and clip area as the
    // steps above left them, since they go into the key.
    beginShapeCache(dataCs.get(), outCs.get());

    m_table.reset(new CDbfTable());
    if (!m_table) {
        m_error = -1;
        return;
    }
    m_table->setCodePage(m_featureClass->getCodePage());
    COruUString where;
    OruDateConverter().convert(where, m_query->getWhereClause(), ORU_DATEFMT_DBASE);
    int rc = m_table->open(m_featureClass->getDirectory(), m_featureClass->getName(),
                           m_query->getJoinTables(), m_query->getSubFields(), where,
                           m_query->getJoinExpression(), m_featureClass->getCheckChanges() != 0,
                           m_featureClass->getUseAttributeIndex() != 0);
    // checkError learns of table errors from the table itself, so a failure code the table does
    // not record is taken over here, with a text of its own.
    if (rc != 0 && m_table->getError() == 0) {
        m_error = rc;
        m_errorText = COruUString("The attribute table could not be opened.");
    }
    // No record past the shapes (the feature class reported a table that
    // claims more).
    m_table->limitRecords(m_reader.getShapeCount());
    // m_plain lets advance jump straight to a candidate's record number; any other table is walked
    // record by record. Without a shape field among the table's fields, shapes are read only to
    // test filters.
    m_plain = m_table->isPlainTable();
    m_wantShape = m_table->getShapeFieldIndex() >= 0;
    if (check(false))
        return;
    m_atEnd = m_table->top() != 0;
    if (check(false))
        return;
    position();
}

// Prepare's last step, also run by reset: the candidates and the first
// record that is one.
void CShpCursorImpl::position() {
    if (!m_filters)
        return;
    CShpBoundingBoxImpl box(m_box[0], m_box[1], m_box[2], m_box[3]);
    m_candidates.reset(m_featureClass->findCandidates(&box));
    if (check(false))
        return;
    // advance moves on to the next candidate, which for newly made candidates is the first one, so
    // the record top chose needs no test.
    if (m_plain) {
        advance();
        return;
    }
    // Here the record top chose may itself be a candidate, so it is tested before the first skip;
    // calling advance instead would lose it. Without candidates the loop runs to the end of the
    // table.
    while (!m_atEnd && !(m_candidates && m_candidates->contains(int(m_table->getRecNo())))) {
        m_atEnd = m_table->skip() != 0;
        if (check(false))
            return;
    }
}

// Makes the area, in the data's coordinates, that finishShape cuts shapes to when the query asks
// for clipping. It is built whether or not the query does.
void CShpCursorImpl::buildClipArea() {
    m_clipArea.reset();
    for (int i = 0; i < m_filters->getCount(); ++i) {
        TOruRef<IOruSpatialFilter> f(m_filters->getFilter(i));
        if (!f)
            continue;
        TOruRef<IOruGeometry> g(f->getGeometry());
        TOruRef<IOruEnvelope> e(g ? g->getEnvelope() : nullptr);
        if (!e)
            continue;
        TOruRef<IOruFeatureGeometry> piece;
        // A filter of relation 0 contributes the rectangle of its envelope, any other its own
        // polygon. A geometry that is no polygon, such as a line with a nonzero relation, gives no
        // piece and so does not limit the area.
        if (f->getRelation() != 0)
            piece.reset(oruQuery<IOruPolygon>(g.get(), ORU_IID_POLYGON).take());
        else
            piece.reset(e->toGeometry());
        if (!piece)
            continue;
        if (!m_clipArea) {
            // Cloned, so that the clip area is the cursor's own object and not the geometry the
            // filter holds.
            m_clipArea.reset(static_cast<IOruFeatureGeometry*>(piece->clone()));
            continue;
        }
        TOruRef<IOruPolygon> poly = oruQuery<IOruPolygon>(piece.get(), ORU_IID_POLYGON);
        TOruRef<IOruFeatureGeometry> cut(poly ? m_clipArea->intersect(poly.get()) : nullptr);
        m_clipArea.reset(oruQuery<IOruPolygon>(cut.get(), ORU_IID_POLYGON).take());
    }
}

// The key describes what decides how a finished shape looks: the files' stamps, the clip area, the
// coordinate systems, the densify tolerance and the accuracy. Where one of them cannot be
// described, the method returns with m_cacheTicket still 0, and fetch then looks up no verdicts.
void CShpCursorImpl::beginShapeCache(IOruCoordSys* dataCs, IOruCoordSys* outCs) {
    m_cacheTicket = 0;
    CShpShapeKey key;
    if (!m_reader.fileStamps(key.files))
        return;
    if (m_spatialQuery && m_spatialQuery->getClip() && m_clipArea) {
        // The clip area by its rings' points.
        TOruRef<IOruPolygon> clip = oruQuery<IOruPolygon>(m_clipArea.get(), ORU_IID_POLYGON);
        TOruRef<IOruRingCollection> rings(clip ? clip->getRings() : nullptr);
        if (!rings)
            return;
        for (long r = 0; r < rings->getCount(); ++r) {
            TOruRef<IOruRing> ring(rings->getRing(r));
            TOruRef<IOruPointCollection> points(ring ? ring->getPoints() : nullptr);
            if (!points)
                return;
            const long n = points->getCount();
            // The count in front keeps ring borders apart: rings of 4 and 5 points give 1 + 8 + 1
            // + 10 = 20 values, and the same nine points split as 5 and 4 give a different list.
            key.clip.push_back(double(n));
            for (long i = 0; i < n; ++i) {
                double x = 0, y = 0;
                if (!points->getXY(i, &x, &y))
                    return;
                key.clip.push_back(x);
                key.clip.push_back(y);
            }
        }
    }
    if (m_projector) {
        key.dataCs = coordSysKeyText(dataCs);
        key.outCs = coordSysKeyText(outCs);
        // Systems known by neither text nor code cannot be told apart.
        if (key.dataCs.empty() || key.outCs.empty())
            return;
    }
    key.densify = m_query->getDensifyTolerance();
    key.accuracy = m_accuracy;
    m_cacheTicket = m_featureClass->shapeCache().begin(key);
    // Verdicts depend on the filters themselves and not just on the key, so the filters are handed
    // over separately, or null when there are none or one cannot be described.
    std::vector<double> filters;
    const bool described = m_filters && describeFilters(filters);
    m_featureClass->shapeCache().beginVerdicts(m_cacheTicket, described ? &filters : nullptr);
}

// One filter that cannot be described fails the whole list, because a list with a gap could equal
// that of another search and lend it wrong verdicts.
bool CShpCursorImpl::describeFilters(std::vector<double>& out) const {
    out.clear();
    // Each filter: its relation, then its geometry's values.
    for (int i = 0; i < m_filters->getCount(); ++i) {
        TOruRef<IOruSpatialFilter> f(m_filters->getFilter(i));
        TOruRef<IOruGeometry> g(f ? f->getGeometry() : nullptr);
        if (!g)
            return false;
        out.push_back(double(f->getRelation()));
        if (!describeGeometryValues(g.get(), out))
            return false;
    }
    return true;
}

// The first error found stays in m_error and later ones do not replace it. The feature class is
// asked first, then the reader, then the table, whose text is taken along. For code -2, files
// changed during the search, the message goes out once and only when reporting is set; a -2 found
// by a silent call is reported by the next reporting one.
int CShpCursorImpl::checkError(bool reporting) {
    if (m_error == 0) {
        int e = m_featureClass ? m_featureClass->getLastError() : -1;
        if (!e)
            e = m_reader.getLastError();
        if (!e && m_table) {
            e = m_table->getError();
            if (e)
                m_table->getErrorText(m_errorText);
        }
        m_error = e;
    }
    if (m_error != 0) {
        m_atEnd = 1;
        if (reporting && m_error == -2 && !m_reported) {
            m_reported = true;
            COruUString path(m_featureClass->getDirectory());
            path.addFile(m_featureClass->getName());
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

// The raw shape and the clip area are both in the data's coordinates, while m_accuracy was already
// converted by prepare. A null result makes fetch pass over the record.
IOruFeatureGeometry* CShpCursorImpl::finishShape(IOruFeatureGeometry* raw) {
    const bool clip = m_spatialQuery && m_spatialQuery->getClip();
    return finishFeatureGeometry(raw, clip ? m_clipArea.get() : nullptr,
                                 m_query->getDensifyTolerance(), m_projector.get(), m_accuracy);
}

// A record must meet every filter, so the first one that fails ends the loop. Each filter is tried
// in up to three steps: on the reader's raw points, on the built shape against the prepared
// filter, and by checkSpatialRelation. settled comes back false when no answer was reached. A
// shape built on the way is left in the caller's reference and used again for the filters that
// follow.
bool CShpCursorImpl::passesFilters(long n, int kind, TOruRef<IOruFeatureGeometry>& shape,
                                   bool& settled) {
    settled = true;
    // These point into the reader's buffers, so decodeRecord must have run for this record, and
    // for no other since.
    const COruPt* points = m_reader.points().data();
    const size_t count = m_reader.points().size();
    const unsigned long* parts = m_reader.parts().data();
    const size_t partCount = m_reader.parts().size();
    for (int i = 0; i < m_filters->getCount(); ++i) {
        const CShpFilterTest::Verdict verdict =
            size_t(i) < m_tests.size()
                ? m_tests[size_t(i)].test(kind, points, count, parts, partCount)
                : CShpFilterTest::UNDECIDED;
        if (verdict == CShpFilterTest::FAILS)
            return false;
        if (verdict == CShpFilterTest::PASSES)
            continue;
        // Touching or crossing near the filter's edges: the geometry
        // library's full relation test on the record's shape.
        if (!shape)
            shape.reset(m_reader.buildShape(kind));
        // A shape that cannot be built says nothing about the filter: the record is left out of
        // this search but gets no verdict.
        if (!shape) {
            settled = false;
            return false;
        }
        // The filter's shape made ready for the search; where it cannot
        // answer, the geometry operations' own test.
        const int related =
            size_t(i) < m_tests.size() ? m_tests[size_t(i)].relate(shape.get()) : -1;
        if (related == 0)
            return false;
        if (related == 1)
            continue;
        TOruRef<IOruSpatialFilter> f(m_filters->getFilter(i));
        TOruRef<IOruGeometry> g(f ? f->getGeometry() : nullptr);
        TOruRef<IOruFeatureGeometry> fg =
            oruQuery<IOruFeatureGeometry>(g.get(), ORU_IID_FEATUREGEOMETRY);
        int failure = 0;
        const bool pass =
            fg && checkSpatialRelation(f->getRelation(), fg.get(), shape.get(), 0, &failure) != 0;
        if (failure) {
            reportRecord("msgSGVALIDATIONFAILED", n);
            settled = false;
            return false;
        }
        if (!pass)
            return false;
    }
    return true;
}

// Beginning with the record the table stands on, looks for the first one that passes and makes it
// m_current. It does not step past the record it hands out; next does that before calling it
// again. A return without m_current means the search is over.
void CShpCursorImpl::fetch() {
    m_current.reset();
    if (!m_query || !m_fields || !m_table)
        return;
    while (!m_atEnd) {
        TOruRef<IOruFeatureGeometry> shape;
        bool finished = false; // the shape is one a search before finished
        const long n = m_table->getRecNo();
        if (m_filters && m_cacheTicket) {
            // A record the same filters decided before: passed over, or
            // handed out with its kept shape, without reading it again (a
            // checking reader still looks whether its files changed).
            CShpShapeCache& cache = m_featureClass->shapeCache();
            // 1 stands for passed and 2 for failed; with other answers the record is still to be
            // decided. A passed record whose shape is wanted but not in the cache takes the long
            // way below.
            const int known = cache.verdict(m_cacheTicket, n);
            TOruRef<IOruFeatureGeometry> kept;
            if (known == 1 && m_wantShape)
                kept.reset(cache.find(m_cacheTicket, n));
            if (known == 2 || (known == 1 && (kept || !m_wantShape))) {
                m_reader.hasChanged();
                if (check(true))
                    return;
                if (known == 2) {
                    advance();
                    continue;
                }
                shape = std::move(kept);
                finished = true;
            }
        }
        // A search with neither a shape field nor filters decodes no shape records; the table
        // alone supplies its features.
        if ((m_wantShape || m_filters) && !finished) {
            if (check(true))
                return;
            int kind = 0;
            const int status = m_reader.decodeRecord(int(n), kind);
            if (check(true))
                return;
            bool pass;
            if (status != CShpShapeReader::REC_SHAPE) {
                // Without filters the record still goes out, with a null geometry.
                reportRecord("msgNOGEOMETRYREAD", n);
                // A record without a shape cannot meet a spatial filter.
                pass = !m_filters;
            } else {
                bool settled = true;
                pass = !m_filters || passesFilters(n, kind, shape, settled);
                // An unsettled answer comes from a failure, and keeping it would hide the record
                // from later searches with the same filters.
                if (m_filters && settled)
                    m_featureClass->shapeCache().keepVerdict(m_cacheTicket, n, pass);
                // The record's own shape is made only for a record that is
                // handed out with it, and finished only when no search
                // before finished it alike.
                if (pass && m_wantShape) {
                    // This lookup also serves searches without filters, which skip the verdict
                    // step above. A finished shape found here replaces the raw one passesFilters
                    // may have built.
                    TOruRef<IOruFeatureGeometry> kept(
                        m_featureClass->shapeCache().find(m_cacheTicket, n));
                    if (kept) {
                        shape = std::move(kept);
                        finished = true;
                    } else if (!shape) {
                        shape.reset(m_reader.buildShape(kind));
                    }
                }
            }
            if (!pass) {
                advance();
                continue;
            }
        }
        // passesFilters may have built a shape for its own test; a query without the shape field
        // does not get it.
        if (!m_wantShape)
            shape.reset();
        if (shape && !finished) {
            shape.reset(finishShape(shape.take()));
            if (!shape) {
                // Cut away, projected out of reach or generalized to a
                // point: the record is passed over, never handed out empty.
                advance();
                continue;
            }
            // Only shapes finished just now come here, so the reader still holds this record, and
            // the count passed is that of its raw points, not of the finished shape.
            m_featureClass->shapeCache().keep(m_cacheTicket, n, shape.get(),
                                              m_reader.points().size());
        }
        // A failure that set no error still has to leave one, or the caller would take it for the
        // normal end of the search.
        if (!makeFeature(shape.get()) && m_error == 0) {
            m_error = m_table->getError() ? m_table->getError() : -1;
            m_atEnd = 1;
        }
        return;
    }
}

// Two slots are enough for a caller who lets go of each feature before asking for the next. While
// the caller has A, B waits in the other slot as m_current; once A is released and B goes out, the
// next record is written into A again. If A is still held, its slot gets a new feature and the
// caller keeps A as it was.
bool CShpCursorImpl::makeFeature(IOruFeatureGeometry* shape) {
    const int fieldCount = m_fields->getFieldCount();
    const int shapeIndex = m_table->getShapeFieldIndex();
    // A kept feature nobody else holds any more carries this record;
    // else the older of the two is let go for a new one.
    int k = m_kept[0].free() ? 0 : m_kept[1].free() ? 1 : -1;
    const bool reuse = k >= 0;
    if (!reuse) {
        k = 1 - m_keptLast;
        // The caller may still read the row of the feature leaving this slot, so values put off
        // are filled in before the cursor forgets it.
        giveValues(m_kept[k]);
        m_kept[k] = KeptFeature();
    }
    m_keptLast = k;
    KeptFeature& kept = m_kept[k];
    if (reuse) {
        if (kept.values) {
            if (!readRecord(kept))
                return false;
            if (shapeIndex >= 0) {
                TOruRef<COruVariant> v(shape ? kept.values->get(shapeIndex) : nullptr);
                // Two references, the row's and v's own, mean that nobody else holds this variant,
                // so it can be overwritten. A variant held elsewhere keeps its old shape and a new
                // one takes its place in the row.
                if (v && v->getRefCount() == 2)
                    *v.get() = shape;
                else if (shape) {
                    v.reset(new COruVariant(shape));
                    kept.values->set(shapeIndex, v.get());
                } else {
                    kept.values->set(shapeIndex, nullptr);
                }
            }
        }
        kept.feature->setGeometry(shape);
        m_current.reset(oruWithRef(kept.feature.get()));
        return true;
    }
    if (fieldCount > 0) {
        kept.values.reset(new COruVariantCollection(fieldCount));
        if (!kept.values || !readRecord(kept)) {
            kept = KeptFeature();
            return false;
        }
        if (shape && shapeIndex >= 0) {
            TOruRef<COruVariant> v(new COruVariant(shape));
            kept.values->set(shapeIndex, v.get());
        }
        kept.row.reset(new COruRowImpl(*m_fields.get(), *kept.values.get()));
        if (!kept.row)
            kept.values.reset();
    }
    kept.feature.reset(new COruFeatureImpl(kept.row.get(), shape));
    m_current.reset(oruWithRef(kept.feature.get())); // null: no memory, the search ends
    // A feature whose row could not be made is not given again.
    if (!kept.feature || (fieldCount > 0 && !kept.row))
        kept = KeptFeature();
    return true;
}

// With deferral on, only the record's bytes and number are copied, and the row's values stay null
// until they are needed. With deferral off, or when copyRecord fails, the values are read at once.
bool CShpCursorImpl::readRecord(KeptFeature& kept) {
    kept.deferred = m_deferValues && m_table->copyRecord(kept.record);
    if (kept.deferred) {
        kept.recordNumber = m_table->getRecNo();
        if (kept.valuesRead) {
            // No value of an earlier record stays behind in the row.
            const int shapeIndex = m_table->getShapeFieldIndex();
            const int n = m_fields->getFieldCount();
            for (int i = 0; i < n; ++i)
                if (i != shapeIndex)
                    kept.values->set(i, nullptr);
            kept.valuesRead = false;
        }
        return check(true) == 0;
    }
    kept.values->recycleSlots();
    kept.valuesRead = true;
    return m_table->readValues(kept.values.get()) && check(true) == 0;
}

// Decodes from the bytes readRecord copied, since the table may stand on another record by now.
// Nothing is done when the values are in the row already or when the slot has the only reference
// to the feature (a count below 2), as no caller could read them. The shape's field is left out
// because makeFeature has set it. A value that cannot be read is not put into the row.
void CShpCursorImpl::giveValues(KeptFeature& kept) {
    if (!kept.deferred || !kept.values || !kept.feature || kept.feature->getRefCount() < 2 ||
        !m_table || !m_fields)
        return;
    const int shapeIndex = m_table->getShapeFieldIndex();
    const int n = m_fields->getFieldCount();
    for (int i = 0; i < n; ++i) {
        if (i == shapeIndex)
            continue;
        TOruRef<COruVariant> value(new COruVariant());
        if (value && m_table->readRecordValue(kept.record.data(), kept.record.size(),
                                              kept.recordNumber, i, *value.get()))
            kept.values->set(i, value.get());
    }
    kept.deferred = false;
    kept.valuesRead = true;
}

namespace {

// The cursor's reading of deferred values, handed out for its interface id.
class CShpDeferredValues : public TOruObject<IOruDeferredValues, ORU_IID_DEFERREDVALUES>,
                           public COruAllocated {
  public:
    // The reference keeps the cursor alive as long as this object exists, even when the caller has
    // let go of the cursor itself.
    explicit CShpDeferredValues(CShpCursorImpl* cursor) : m_cursor(oruWithRef(cursor)) {}
    int deferValues() override { return m_cursor->deferValues(); }
    int readFields(IOruFeature* feature, OruFieldView* views, int count) override {
        return m_cursor->readFields(feature, views, count);
    }
    COruVariant* readFieldValue(IOruFeature* feature, int index) override {
        return m_cursor->readFieldValue(feature, index);
    }

  private:
    TOruRef<CShpCursorImpl> m_cursor;
};

} // namespace

// Each request for deferred values makes a new object. The cursor does not store it, so the two
// never keep each other alive in a circle.
IOruObject* CShpCursorImpl::queryInterface(long id) {
    if (id == ORU_IID_DEFERREDVALUES)
        return new CShpDeferredValues(this);
    return TOruObject<IOruCursor, 0>::queryInterface(id);
}

// Takes effect with the next record fetched. One already waiting in m_current from before was read
// in full, so readFields answers 0 for it and readFieldValue null.
int CShpCursorImpl::deferValues() {
    if (!m_table || m_error)
        return 0;
    m_deferValues = true;
    return 1;
}

// Knows only the features in the two slots. An older one gives null; its values went into its row
// when it lost its slot. The comparison is made on IOruFeature pointers, as the address of the
// implementation may differ from that of its interface.
const CShpCursorImpl::KeptFeature* CShpCursorImpl::keptOf(IOruFeature* feature) const {
    if (!feature)
        return nullptr;
    for (const KeptFeature& kept : m_kept)
        if (kept.feature && static_cast<IOruFeature*>(kept.feature.get()) == feature)
            return &kept;
    return nullptr;
}

// An answer of 0 means the views were not filled, for instance because the feature's values are
// already in its row.
int CShpCursorImpl::readFields(IOruFeature* feature, OruFieldView* views, int count) {
    const KeptFeature* kept = keptOf(feature);
    if (!kept || !kept->deferred || !m_table || !views || count < 0)
        return 0;
    m_table->viewFields(kept->record.data(), kept->record.size(), kept->recordNumber, views, count);
    return 1;
}

// Gives the caller a variant of its own and leaves the row untouched, so asking twice for a field
// decodes it twice.
COruVariant* CShpCursorImpl::readFieldValue(IOruFeature* feature, int index) {
    const KeptFeature* kept = keptOf(feature);
    if (!kept || !kept->deferred || !m_table)
        return nullptr;
    TOruRef<COruVariant> value(new COruVariant());
    if (!value || !m_table->readRecordValue(kept->record.data(), kept->record.size(),
                                            kept->recordNumber, index, *value.get()))
        return nullptr;
    return value.take();
}

void CShpCursorImpl::advance() {
    if (m_atEnd)
        return;
    // With 10 records in the table and candidates 3 and 12, the first call goes to record 3; the
    // next draws 12, finds it past the end, draws again, gets no positive number and ends the
    // search.
    if (m_plain && m_filters) {
        // Shapes past the end of a shorter table have no record: passed over.
        int n = m_candidates ? m_candidates->next() : -1;
        while (n > 0 && n > m_table->getRecordCount())
            n = m_candidates->next();
        // Set before the jump and cleared only when both go and the check succeed, so a failure
        // leaves the search ended.
        m_atEnd = 1;
        if (n <= 0)
            return;
        if (m_table->go(n) == 0 && check(false) == 0)
            m_atEnd = 0;
        return;
    }
    m_atEnd = m_table->skip() != 0;
    if (check(false))
        return;
    // This table cannot be entered by candidate number, so each record is tested for being a
    // candidate, in the table's own order.
    if (m_filters) {
        while (!m_atEnd && !(m_candidates && m_candidates->contains(int(m_table->getRecNo())))) {
            m_atEnd = m_table->skip() != 0;
            if (check(false))
                return;
        }
    }
}

// The following record is looked up before this one is returned, so hasMore only has to look at
// m_current. An error met while looking ahead does not cost the caller the record already found.
// At the end the result is null.
IOruRow* CShpCursorImpl::next() {
    TOruRef<IOruFeature> result(m_current.take());
    if (result) {
        advance();
        fetch();
    }
    return result.take();
}

int CShpCursorImpl::hasMore() {
    return m_current ? 1 : 0;
}

// Starts the same search over without prepare: the filters, clip area and cache ticket stay, while
// the table goes back to its top and position makes the candidates anew. After an error it does
// nothing, so a broken search stays ended.
void CShpCursorImpl::reset() {
    if (!m_table || m_error)
        return;
    if (m_candidates)
        m_candidates->rewind();
    m_atEnd = m_table->top() != 0;
    if (check(true))
        return;
    position();
    fetch();
}

void CShpCursorImpl::getCodePage(COruUString& out) {
    if (m_featureClass)
        out = m_featureClass->getCodePage();
    else
        out = COruUString();
}
