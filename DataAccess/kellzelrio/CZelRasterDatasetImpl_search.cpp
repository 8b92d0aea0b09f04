// The search of an engine raster dataset: the area of a raster query in the
// dataset's system, the rows that cover it (cached, or found by their
// footprints in a raster catalogue), and for each a pyramid level, a pixel
// window and a tile range packed into an engine raster constraint.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "CZelRasterBandStreamImpl.h"
#include "CZelRasterConstraintHolder.h"
#include "CZelRasterDatasetImpl.h"
#include "CZelRasterImpl.h"
#include "CZelRasterRGBStreamImpl.h"
#include "CZelRasterRowCollection.h"
#include "CZelRasterStreamCollImpl.h"
#include "CZelRasterWorkspaceImpl.h"
#include "IOruCoordSys.h"
#include "IOruEnvelope.h"
#include "IOruGeometry.h"
#include "IOruRasterQuery.h"
#include "IOruSpatialFilter.h"
#include "IOruSpatialFilterEnum.h"
#include "OruGeometryIds.h"
#include "OruProjectGeometry.h"
#include "ZelRasterRowImpl.h"
#include "kellutil.h"
#include "zel.h"
#include "zel_raster.h"
#include "zelerrors.h"
#include "zelstreamscope.h"

namespace {

// Whether two rectangles meet, edges included.
bool meets(const double a[4], const double b[4]) {
    // Both arrays hold minX, minY, maxX, maxY. Since edges count, (0, 0, 10, 10) and (10, 0, 20,
    // 10) meet although they share no cell; prepareRasterConstraint() turns such a touching row
    // away later.
    return a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3];
}

// Turns an origin-and-size envelope into the corner order that meets() and
// prepareRasterConstraint() index by position.
void boxOf(IOruEnvelope& e, double out[4]) {
    out[0] = e.getMinX();
    out[1] = e.getMinY();
    out[2] = e.getMinX() + e.getWidth();
    out[3] = e.getMinY() + e.getHeight();
}

// The rows and constraints picked so far; constraints not handed on are
// freed with it.
struct Picked {
    // The two vectors run in parallel: constraints[i] was made for rows[i], so both must grow
    // together, as add() does.
    std::vector<ZelRasterRowImpl*> rows;
    std::vector<ZE_RASCONSTRAINT*> constraints;
    Picked() {
        rows.reserve(32);
        constraints.reserve(32);
    }
    ~Picked() {
        for (ZE_RASCONSTRAINT* c : constraints)
            ZE_rasconstraint_free(c);
        for (ZelRasterRowImpl* r : rows)
            r->release();
    }
    Picked(const Picked&) = delete;
    Picked& operator=(const Picked&) = delete;
    // The row gets a reference of its own here, so the caller's can end with its loop pass. The
    // constraint is taken over as it is, and the caller must not free it.
    void add(ZelRasterRowImpl* row, ZE_RASCONSTRAINT* constraint) {
        row->addRef();
        rows.push_back(row);
        constraints.push_back(constraint);
    }
};

// A fetched row's raster attribute, freed with the scope.
struct AttributeScope {
    // One attribute serves the whole fetch loop and is filled anew for each row. A constructor
    // cannot return a code, so `status` carries it and must be checked before the attribute is
    // used.
    ZE_RASTERATTR* attribute = nullptr;
    int status = 0;
    AttributeScope() { status = ZE_rasterattr_create(&attribute, 0); }
    ~AttributeScope() {
        if (attribute)
            ZE_rasterattr_free(attribute);
    }
    AttributeScope(const AttributeScope&) = delete;
    AttributeScope& operator=(const AttributeScope&) = delete;
};

} // namespace

// Works in three steps: pick a pyramid level, turn the area into a pixel window of that level,
// then turn the window into a range of tiles. A false result with m_broken still 0 means only that
// this row has nothing to give; a failed engine call sets m_broken, and that is how search() tells
// the two apart.
bool CZelRasterDatasetImpl::prepareRasterConstraint(const double area[4], bool isPoint,
                                                    double scale, ZelRasterRowImpl* row,
                                                    ZE_RASCONSTRAINT*& constraint,
                                                    long& bandCount) {
    // Cleared first, so that each false return leaves the caller with nothing to free.
    constraint = nullptr;
    if (!row)
        return false;
    long bands = 0, type = 0, highest = 0, records = 0;
    int skip = 0;
    row->getInfo(bands, type, highest, records, skip);
    if (records <= 0)
        return false;
    TOruRef<IOruEnvelope> extent(row->getExtent());
    if (!extent)
        return false;
    const double rowWidth = extent->getWidth();

    // The coarsest level whose cells are still finer than the output's.
    long chosen = 0;
    // The loop runs from the last record down and stops at the first cell size below the scale.
    // With a row 1000 units wide, levels of 1000, 500 and 250 pixels have cells of 1, 2 and 4; a
    // scale of 3 picks index 1. The test is strict, so a scale of exactly 2 picks index 0, which
    // is also the result when no level is fine enough.
    if (highest > 0 && !isPoint) {
        for (long i = records - 1; i >= 0; --i) {
            const pyrInfo* p = row->getPyrInfoForLevel(i);
            if (p && p->width > 0 && rowWidth / double(p->width) < scale) {
                chosen = i;
                break;
            }
        }
    }
    const pyrInfo* level = row->getPyrInfoForLevel(chosen);
    if (!level || level->width <= 0 || level->height <= 0)
        return false;
    const double cw = (level->maxX - level->minX) / double(level->width);
    const double ch = (level->maxY - level->minY) / double(level->height);
    // Written as a negated comparison so that a NaN cell size is refused along with zero and
    // negative ones; both sizes are divisors below.
    if (!(cw > 0) || !(ch > 0))
        return false;

    double firstColumn = 0, firstRow = 0, windowWidth = 1, windowHeight = 1;
    if (!isPoint) {
        // Columns count from minX to the right, but rows count from maxY downwards, so the top of
        // the area gives the first row and its bottom the end row. With minX 0, maxY 100 and cells
        // of 10, the area (25, 35, 62, 78) gives columns 2.5 to 6.2 and rows 2.2 to 6.5.
        firstColumn = (area[0] - level->minX) / cw;
        firstRow = (level->maxY - area[3]) / ch;
        double endColumn = (area[2] - level->minX) / cw;
        double endRow = (level->maxY - area[1]) / ch;
        if (endRow <= 0 || endColumn <= 0 || firstColumn >= level->width ||
            firstRow >= level->height)
            return false;
        // Clamping comes before rounding: with no negative values left, the casts to long further
        // down cut to the same cell as std::floor does here. Columns 2.5 to 6.2 become start 2 and
        // width 7 - 2 = 5.
        firstColumn = std::max(firstColumn, 0.0);
        firstRow = std::max(firstRow, 0.0);
        endColumn = std::min(endColumn, double(level->width));
        endRow = std::min(endRow, double(level->height));
        // The window starts at the cell of the first column and row and
        // reaches the cell in which the area ends: an area that starts
        // inside a cell needs the part of a cell at its far side too.
        windowWidth = std::ceil(endColumn) - std::floor(firstColumn);
        windowHeight = std::ceil(endRow) - std::floor(firstRow);
    } else {
        // A point keeps the preset window of one by one pixel and uses only the lower left corner
        // of the area, which is where search() puts the point itself.
        firstColumn = (area[0] - level->minX) / cw;
        firstRow = (level->maxY - area[1]) / ch;
        // A point outside the level's cells has no pixel to read.
        if (firstColumn < 0 || firstRow < 0 || firstColumn >= level->width ||
            firstRow >= level->height)
            return false;
    }
    // The level's offsets shift the window from cells counted at the level's corner to the pixel
    // numbering that the tile division below works in.
    const long x0 = static_cast<long>(firstColumn) + level->xOffset;
    const long y0 = static_cast<long>(firstRow) + level->yOffset;
    const long w = static_cast<long>(windowWidth), h = static_cast<long>(windowHeight);
    if (w <= 0 || h <= 0)
        return false;
    // Window and level are stored in the row itself, so a further call for the same row replaces
    // them.
    row->setClipExtent(x0, y0, w, h);
    row->setUseLevel(chosen);

    long tw = 0, th = 0;
    row->getTileExtent(tw, th);
    if (tw <= 0 || th <= 0)
        return false;
    ZE_RASCONSTRAINT* c = nullptr;
    // `chosen` is an index into the row's level records, while the engine is given the level
    // number stored in that record. The constraint may already exist when setting the level fails,
    // hence the check before freeing it.
    if (ZE_rasconstraint_create(&c) != 0 || ZE_rasconstraint_set_level(c, level->level) != 0) {
        if (c)
            ZE_rasconstraint_free(c);
        m_broken = 1;
        return false;
    }
    // Relies on search() having set m_bandCount and m_bandNumbers beforehand. A level with one
    // band asks for band 1 only, one with four bands for 1, 2 and 3; with an empty list the call
    // is left out.
    const long useBands = std::min<long>(level->bandCount, m_bandCount);
    std::vector<LONG> numbers;
    for (long i = 0; i < useBands && i < long(m_bandNumbers.size()); ++i)
        numbers.push_back(static_cast<LONG>(m_bandNumbers[static_cast<size_t>(i)]));
    if (!numbers.empty())
        ZE_rasconstraint_set_bands(c, static_cast<LONG>(numbers.size()), numbers.data());
    // The tile range includes its last tile, so the end is rounded up and then lowered by one.
    // With tiles 128 wide, x0 = 100 and w = 200, the first tile is 0 and the last is 427 / 128 - 1
    // = 2, covering pixels 0 to 383.
    ZE_rasconstraint_set_envelope(c, x0 / tw, y0 / th, (x0 + w + tw - 1) / tw - 1,
                                  (y0 + h + th - 1) / th - 1);
    ZE_rasconstraint_set_interleave(c, 1);
    constraint = c;
    bandCount = std::max(bandCount, level->bandCount);
    return true;
}

// The engine calls form a chain: each runs only while `rc` is 0, and `step` names the latest one,
// so a single block at the end can report and clean up for all of them. A missing connection
// enters the same chain as ZE_NET_FAILURE.
bool CZelRasterDatasetImpl::applyVectorSearch(const COruUString& table,
                                              const COruUString& footprintColumn,
                                              IOruEnvelope* area, ZE_FILTER& filter) {
    if (!area || table.isEmpty() || footprintColumn.isEmpty())
        return false;
    ZE_CONNECTION connection = m_workspace ? m_workspace->getConnection() : nullptr;
    ZE_COORDREF ref = nullptr;
    ZE_LAYERINFO layer = nullptr;
    ZE_SHAPE shape = nullptr;
    const char* step = "ZE_coordref_create";
    int rc = ZE_coordref_create(&ref);
    if (rc == 0) {
        step = "ZE_layerinfo_create";
        rc = ZE_layerinfo_create(nullptr, &layer);
    }
    if (rc == 0) {
        step = "ZE_layer_get_info";
        rc = connection ? ZE_layer_get_infoW(connection, table.getBuffer(),
                                             footprintColumn.getBuffer(), layer)
                        : ZE_NET_FAILURE;
    }
    if (rc == 0) {
        step = "ZE_layerinfo_get_coordref";
        rc = ZE_layerinfo_get_coordref(layer, ref);
    }
    if (rc == 0) {
        step = "ZE_shape_create";
        rc = ZE_shape_create(ref, &shape);
    }
    if (rc == 0) {
        step = "ZE_shape_generate_rectangle";
        double box[4];
        boxOf(*area, box);
        // m_geo[4] may be negative, so its absolute value serves as cell height. With cells of 10
        // and an extent from 0 to 1000, an area from -50 to 400 is searched from 5 to 400. Without
        // an extent the area stands in for it and shrinks by half a cell on each side.
        const double halfX = m_geo[0] / 2, halfY = std::fabs(m_geo[4]) / 2;
        double ext[4] = {box[0], box[1], box[2], box[3]};
        if (m_extent)
            boxOf(*m_extent, ext);
        ZE_ENVELOPE rect{std::max(box[0], ext[0] + halfX), std::max(box[1], ext[1] + halfY),
                         std::min(box[2], ext[2] - halfX), std::min(box[3], ext[3] - halfY)};
        rc = ZE_shape_generate_rectangle(&rect, shape);
    }
    // The coordinate reference and layer info are needed only while the shape is made, so they go
    // on success and failure alike. The shape outlives them and passes to the caller.
    if (ref)
        ZE_coordref_free(ref);
    if (layer)
        ZE_layerinfo_free(layer);
    if (rc != 0) {
        printZELError(step, rc);
        printMsg(1, COruUString("ZEL error when trying to use footprint search. Check if your data "
                                "has FOOTPRINT spatial column and update it or delete it as "
                                "needed."));
        printMsg(1, COruUString("Footprint search is disabled for this dataset. To enable it "
                                "again, refresh the service."));
        if (shape)
            ZE_shape_free(shape);
        filter.shape = nullptr;
        // With the flag cleared, usesFootprintSearch() answers false, so later searches pick from
        // the cached rows.
        m_catalogue = 0;
        return false;
    }
    std::memset(filter.table, 0, sizeof filter.table);
    std::memset(filter.column, 0, sizeof filter.column);
    // Copying at most one unit less than the array holds keeps a zero from the memset at the end;
    // a longer name is cut.
    table.extract(0, std::min<int32_t>(table.length(), ZE_FILTER_TABLE_UNITS - 1),
                  reinterpret_cast<UChar*>(filter.table));
    footprintColumn.extract(0,
                            std::min<int32_t>(footprintColumn.length(), ZE_FILTER_COLUMN_UNITS - 1),
                            reinterpret_cast<UChar*>(filter.column));
    filter.filter_type = ZE_SHAPE_FILTER;
    // On success the caller owns this shape and has to free it.
    filter.shape = shape;
    filter.method = 0;
    filter.truth = 1;
    return true;
}

// A null result with status 0 can mean that the query is unusable or that nothing lies in the
// area; -2 reports a failed connection, stream or fetch. The area and scale are worked out once,
// then each candidate row goes through prepareRasterConstraint() into `picked`.
IOruRaster* CZelRasterDatasetImpl::search(IOruRasterQuery* query, int& status) {
    status = 0;
    if (!query || !m_workspace)
        return nullptr;
    if (!m_rows)
        m_rows = new CZelRasterRowCollection(16);
    if (!m_rows)
        return nullptr;
    // A local copy, because the footprint path can be given up halfway through this search, which
    // then carries on with the cached rows.
    bool footprint = usesFootprintSearch();
    if (m_rows->getCount() == 0 || footprint)
        updateExtent();

    // An earlier failure is not final: opening a stream tests the connection, and success clears
    // the mark. From here on m_broken is 0, so finding it set later means that a call of this
    // search failed.
    if (m_broken) {
        ZelStreamScope test(m_workspace->getConnection());
        if (test.status() != 0) {
            if (isZELErrorFatal(test.status()))
                m_workspace->setBrokenFlag();
            test.drop();
            status = -2;
            return nullptr;
        }
        m_broken = 0;
    }
    // Must be set before any row is prepared, since prepareRasterConstraint() chooses its bands
    // from these two members.
    m_bandCount = 3;
    m_bandNumbers = {1, 2, 3};

    long outWidth = 0, outHeight = 0;
    query->getSize(outWidth, outHeight);
    // The width is the divisor of the scale below, so sizes under 1 have to end the search here.
    if (outWidth < 1 || outHeight < 1 || query->getUseSpatialFilters() == 0)
        return nullptr;

    TOruRef<IOruSpatialFilterEnum> filters(query->getSpatialFilters());
    if (!filters)
        return nullptr;
    // Only the first spatial filter is read; further ones have no effect.
    filters->reset();
    TOruRef<IOruSpatialFilter> filter(filters->next());
    if (!filter || filter->getRelation() == 0)
        return nullptr;
    TOruRef<IOruGeometry> geometry(filter->getGeometry());
    if (!geometry)
        return nullptr;
    // Projection changes the geometry in place, so it is done on a clone and the query keeps its
    // own coordinates.
    TOruRef<IOruObject> copied(geometry->clone());
    IOruGeometry* copy = dynamic_cast<IOruGeometry*>(copied.get());
    if (!copy)
        return nullptr;
    const bool isPoint = copy->getType() == ORU_GEOMETRY_MULTIPOINT;
    TOruRef<IOruCoordSys> from(query->getCoordSys());
    // If either coordinate system is missing, the coordinates are used as they stand. After a
    // projection the envelope must be updated, because the area is read from it next.
    if (from && m_coordSys && !from->isEqual(m_coordSys)) {
        if (!projectGeometry(*from.get(), *copy, *m_coordSys))
            return nullptr;
        copy->updateEnvelope();
    }
    TOruRef<IOruEnvelope> envelope(copy->getEnvelope());
    if (!envelope)
        return nullptr;
    double area[4];
    double scale = 0;
    boxOf(*envelope.get(), area);
    // A point becomes an area of one cell. With m_geo[0] = 10 and m_geo[4] = -10, the point (100,
    // 200) gives (100, 200, 110, 210). The scale stays 0.
    if (isPoint) {
        area[2] = area[0] + m_geo[0];
        area[3] = area[1] - m_geo[4];
    } else {
        // The image service asks for the raster's part of a wider area at
        // the output size of that part: the scale is the narrower width's
        // over the output width.
        double width = envelope->getWidth();
        // For an area 4000 wide over an extent 1000 wide and 500 output pixels, the scale is 1000
        // / 500 = 2; the full area would give 8 and so a much coarser level.
        if (m_extent && m_extent->getWidth() > 0 && m_extent->getWidth() < width)
            width = m_extent->getWidth();
        scale = width / double(outWidth);
    }
    // An area that misses the whole extent ends here, before a stream is opened.
    if (footprint && m_extent) {
        double ext[4];
        boxOf(*m_extent, ext);
        if (!meets(area, ext))
            return nullptr;
    }

    Picked picked;
    long bandCount = 0;
    if (!query->getWhereClause().isEmpty() || footprint) {
        ZelStreamScope stream(m_workspace->getConnection());
        AttributeScope attribute;
        ZelQueryScope construct(1);
        if (stream.status() != 0 || attribute.status != 0 || construct.status() != 0) {
            status = -2;
            return nullptr;
        }
        construct.setTable(0, m_table);
        const COruUString& where = query->getWhereClause();
        construct.setWhere(std::u16string(reinterpret_cast<const char16_t*>(where.getBuffer()),
                                          static_cast<size_t>(where.length())));
        const WCHAR* columns[] = {m_column.getBuffer()};
        int rc = ZE_stream_queryW(stream.get(), 1, columns, construct.get());
        if (rc != 0) {
            printZELError("ZE_stream_query", rc);
            markBroken(rc);
            status = -2;
            return nullptr;
        }
        if (footprint) {
            ZE_FILTER spatial{};
            if (!applyVectorSearch(m_table, m_footprintColumn, envelope.get(), spatial)) {
                // The stream goes on without a spatial constraint: fetched rows then only join the
                // cache, and the loop over cached rows below does the picking.
                footprint = false;
            } else {
                rc = ZE_stream_set_spatial_constraintsW(stream.get(), 3, 0, 1, &spatial);
                // Freed before the result is looked at, so the failure return does not leak it.
                ZE_shape_free(spatial.shape);
                if (rc != 0) {
                    printZELError("ZE_stream_set_spatial_constraints", rc);
                    status = -2;
                    return nullptr;
                }
            }
        }
        rc = ZE_stream_execute(stream.get());
        if (rc != 0) {
            printZELError("ZE_stream_execute", rc);
            markBroken(rc);
            status = -2;
            return nullptr;
        }
        while ((rc = ZE_stream_fetch(stream.get())) == 0) {
            LONG rasterId = 0;
            // The order matters: the raster id is read out of the attribute that the first call
            // fills.
            int got = ZE_stream_get_raster(stream.get(), 1, attribute.attribute);
            if (got == 0)
                got = ZE_rasterattr_get_raster_id(attribute.attribute, &rasterId);
            if (got != 0) {
                markBroken(got);
                status = -2;
                return nullptr;
            }
            long index = -1;
            // Looking the id up first reuses a cached row; only an unknown id builds a new one
            // from the attribute.
            TOruRef<ZelRasterRowImpl> row(m_rows->findByID(rasterId, index));
            if (!row)
                row.reset(addRowToCache(attribute.attribute, index));
            if (footprint && row) {
                ZE_RASCONSTRAINT* c = nullptr;
                // On false `c` is null, so the row is skipped with nothing to clean up.
                if (prepareRasterConstraint(area, isPoint, scale, row.get(), c, bandCount))
                    picked.add(row.get(), c);
            }
        }
        // The loop ends on any non-zero code, including the normal end of the rows, so only a
        // fatal code is treated as a failure here.
        if (isZELErrorFatal(rc)) {
            markBroken(rc);
            m_workspace->setBrokenFlag();
            stream.drop();
            status = -2;
            return nullptr;
        }
    }
    if (!footprint) {
        double box[4];
        // Built from the envelope, not from the one-cell area of a point. Because meets() counts
        // edges, a box without width or height can still find its row.
        boxOf(*envelope.get(), box);
        for (unsigned i = 0; i < m_rows->getCount(); ++i) {
            TOruRef<ZelRasterRowImpl> row(m_rows->get(i));
            TOruRef<IOruEnvelope> rowExtent(row ? row->getExtent() : nullptr);
            if (!rowExtent)
                continue;
            double ext[4];
            boxOf(*rowExtent.get(), ext);
            if (!meets(ext, box))
                continue;
            // A row that only touches the area has no cell in it; the other
            // rows are still drawn. A failed engine call ends the search.
            ZE_RASCONSTRAINT* c = nullptr;
            if (!prepareRasterConstraint(area, isPoint, scale, row.get(), c, bandCount)) {
                if (m_broken)
                    return nullptr;
                continue;
            }
            picked.add(row.get(), c);
        }
        if (picked.rows.empty())
            return nullptr;
    }

    TOruRef<CZelRasterConstraintHolder> holder(new CZelRasterConstraintHolder());
    if (!holder)
        return nullptr;
    // Each constraint is set to null as the holder receives it, and the vector is then cleared, so
    // the destructor of Picked does not free what the holder now has. The row references in Picked
    // are still released at the end.
    for (size_t i = 0; i < picked.rows.size(); ++i) {
        holder->add(picked.rows[i], picked.constraints[i]);
        picked.constraints[i] = nullptr;
    }
    picked.constraints.clear();
    // The RGB stream and the band streams share this one holder, and with it the same rows and
    // constraints.
    TOruRef<CZelRasterRGBStreamImpl> rgb(new CZelRasterRGBStreamImpl(this, holder.get()));
    TOruRef<CZelRasterStreamCollImpl> streams(new CZelRasterStreamCollImpl(this));
    if (!rgb || !streams)
        return nullptr;
    // Band numbers start at 1, and the count is the largest among the rows prepared, so rows with
    // fewer bands do not lower it.
    for (long band = 1; band <= bandCount; ++band)
        streams->addStream(band, holder.get());
    return new CZelRasterImpl(this, streams.take(), rgb.take());
}
