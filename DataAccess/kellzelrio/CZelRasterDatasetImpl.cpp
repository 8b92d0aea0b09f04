/*
 * Describes one raster column of a table: its coordinate system, cached rows, colour map, extent
 * and georeference. The constructor reads the column's data and then fills the row cache, which
 * also settles whether the table is a catalogue and whether it has a footprint column. Extent and
 * georeference are worked out again on each request from the first cached row and, for footprint
 * searches, from the layer of the footprints. Two reference counts share the object's lifetime,
 * and fatal engine errors are passed on to the workspace.
 */
#include "CZelRasterDatasetImpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "COruCoordSys.h"
#include "COruEnvelopeImpl.h"
#include "COruString.h"
#include "CZelColorMapImpl.h"
#include "CZelRasterRowCollection.h"
#include "CZelRasterWorkspaceImpl.h"
#include "OruDataIds.h"
#include "ZelRasterRowImpl.h"
#include "ZelTableColumns.h"
#include "kellutil.h"
#include "zel.h"
#include "zel_raster.h"
#include "zelcolormaplabels.h"
#include "zelerrors.h"
#include "zelstreamscope.h"

CZelRasterDatasetImpl::CZelRasterDatasetImpl(CZelRasterWorkspaceImpl* workspace,
                                             const COruUString& table, const COruUString& column)
    : m_workspace(workspace), m_table(table), m_column(column) {
    if (m_workspace)
        m_workspace->internalAddRef();
    m_name = m_table + u"." + m_column;

    ZE_CONNECTION connection = m_workspace ? m_workspace->getConnection() : nullptr;
    ZE_RASCOLINFO* info = nullptr;
    // A missing connection is treated as a network failure, so it takes the same path as a failed
    // engine call.
    int rc = connection ? ZE_rascolinfo_create(&info) : ZE_NET_FAILURE;
    if (rc == 0)
        rc = ZE_rastercolumn_get_info_by_nameW(connection, m_table.getBuffer(),
                                               m_column.getBuffer(), info);
    if (rc != 0) {
        markBroken(rc);
    } else {
        auto* cs = new COruCoordSys();
        ZE_COORDREF ref = nullptr;
        if (ZE_coordref_create(&ref) == 0) {
            if (ZE_rascolinfo_get_coordref(info, ref) == 0) {
                PE_COORDSYS pe = nullptr;
                if (cs && ZE_coordref_get_coordsys(ref, &pe) == 0 && pe)
                    cs->setPECoordSys(pe, nullptr, -1);
                // Set as soon as the engine hands over the reference, even if no coordinate system
                // could be taken from it.
                m_georeferenced = 1;
            }
            ZE_coordref_free(ref);
        }
        m_coordSys = cs;
        LONG id = 0;
        if (ZE_rascolinfo_get_id(info, &id) == 0)
            m_rasterColumnId = id;
    }
    // Reached after success and failure alike; info is still null when there was no connection to
    // create it for.
    if (info)
        ZE_rascolinfo_free(info);
    initRowCache(m_table, m_column);
}

CZelRasterDatasetImpl::~CZelRasterDatasetImpl() {
    if (m_extent)
        m_extent->release();
    if (m_coordSys)
        m_coordSys->release();
    if (m_colorMap)
        m_colorMap->release();
    delete m_rows;
    if (m_workspace)
        m_workspace->internalRelease();
}

// The object goes only when both counts are 0. If a band stream still holds it internally, the
// last public release leaves it alive, and internalRelease deletes it when the stream ends.
void CZelRasterDatasetImpl::release() {
    if (--m_nRefCount == 0 && m_internal == 0)
        delete this;
}

void CZelRasterDatasetImpl::internalRelease() {
    if (--m_internal == 0 && m_nRefCount == 0)
        delete this;
}

IOruObject* CZelRasterDatasetImpl::queryInterface(long id) {
    if (id == ORU_IID_OBJECT || id == ORU_IID_DATASET || id == ORU_IID_RASTERDATASET ||
        id == ORU_IID_ZELRASTERDATASET) {
        // The caller gets a reference of its own and has to release it.
        addRef();
        return this;
    }
    return nullptr;
}

// Any code marks the dataset itself; the workspace, which other datasets may share, is marked only
// for a fatal one.
void CZelRasterDatasetImpl::markBroken(int code) {
    m_broken = 1;
    if (isZELErrorFatal(code) && m_workspace)
        m_workspace->setBrokenFlag();
}

IOruCoordSys* CZelRasterDatasetImpl::getCoordSys() {
    return oruWithRef(m_coordSys);
}

unsigned CZelRasterDatasetImpl::getCachedRowCount() const {
    return m_rows ? m_rows->getCount() : 0;
}

ZelRasterRowImpl* CZelRasterDatasetImpl::getCachedRow(unsigned index) const {
    return m_rows ? m_rows->get(index) : nullptr;
}

void CZelRasterDatasetImpl::initVectorSearch(const COruUString& table) {
    // Cleared first, so that every early return below leaves it empty, which means that there is
    // no footprint column to search by.
    m_footprintColumn = COruUString();
    ZE_CONNECTION connection = m_workspace ? m_workspace->getConnection() : nullptr;
    if (!connection)
        return;
    const ZelTableColumns columns(connection, table);
    if (columns.status() != 0)
        return;
    if (const ZE_COLUMN_DEFW* shape = columns.firstOfType(ZE_SHAPE_TYPE))
        m_footprintColumn = COruUString(shape->column_name);
}

// The result tells whether the kind could be found out; isRasterDataset is written only in that
// case. False is therefore no answer about the kind, and initRowCache goes on to look at the rows'
// names.
bool CZelRasterDatasetImpl::check9xRasterDatasetFlag(bool& isRasterDataset) {
    ZE_CONNECTION connection = m_workspace ? m_workspace->getConnection() : nullptr;
    if (!connection)
        return false;
    ZelStreamScope stream(connection);
    if (stream.status() != 0) {
        if (isZELErrorFatal(stream.status()))
            markBroken(stream.status());
        return false;
    }
    // The owner before the dot, the table after it.
    const int32_t dot = m_table.indexOf(u'.');
    const COruUString owner(dot > 0 ? COruUString(m_table.tempSubString(0, dot)) : COruUString());
    const COruUString table(dot > 0 ? COruUString(m_table.tempSubString(dot + 1)) : m_table);
    // The names become literals of the condition: a quote in a name is
    // doubled so that it stays inside its literal.
    const std::u16string ownerText = zelSqlLiteral(owner), tableText = zelSqlLiteral(table);
    // The workspace is not null here, since the connection above came from it.
    const COruString& database = m_workspace->getDatabaseName();
    std::u16string where = u"OBJECTCLASSID = ID and NAME = '" + tableText + u"' and OWNER = '" +
                           ownerText + u"' and DATABASENAME ";
    // An SQL comparison with = never matches NULL, so a database without a name needs IS NULL.
    if (database.length() > 0)
        where += u"= '" + zelSqlLiteral(COruUString(static_cast<const char*>(database))) + u"'";
    else
        where += u"IS NULL";
    ZelQueryScope query(2);
    if (query.status() != 0) {
        printZELError("ZE_sql_construct_alloc", query.status());
        return false;
    }
    query.setTable(0, u"ZEL.VLB_RASTERCATALOGS");
    query.setTable(1, u"ZEL.VLB_OBJECTCLASSES");
    query.setWhere(where);
    const WCHAR* columns[] = {u"ISRASTERDATASET"};
    LONG flag = 0;
    // The calls depend on each other in this order, and the first failure ends the chain. A table
    // without an entry fails at the fetch and so counts as unknown.
    if (ZE_stream_queryW(stream.get(), 1, columns, query.get()) != 0 ||
        ZE_stream_execute(stream.get()) != 0 || ZE_stream_fetch(stream.get()) != 0 ||
        ZE_stream_get_integer(stream.get(), 1, &flag) != 0)
        return false;
    isRasterDataset = flag != 0;
    return true;
}

namespace {

// Reads the raster of the fetched row into a new output attribute (owned by
// the scope). Null with the code when it cannot.
struct FetchedRaster {
    ZE_RASTERATTR* attribute = nullptr;
    int status = 0;
    FetchedRaster(ZE_STREAM stream, SHORT column) {
        // The attribute is read only after it was created, and status keeps the first failure. The
        // pointer starts as null, so the destructor also copes with a failed creation.
        status = ZE_rasterattr_create(&attribute, 0);
        if (status == 0)
            status = ZE_stream_get_raster(stream, column, attribute);
    }
    ~FetchedRaster() {
        if (attribute)
            ZE_rasterattr_free(attribute);
    }
    // A copy would free the same attribute a second time.
    FetchedRaster(const FetchedRaster&) = delete;
    FetchedRaster& operator=(const FetchedRaster&) = delete;
};

} // namespace

void CZelRasterDatasetImpl::initRowCache(const COruUString& table, const COruUString& column) {
    // Cached rows are kept as they are; only an empty cache is filled, which lets updateExtent
    // call this again later.
    if (m_rows && m_rows->getCount() > 0)
        return;
    auto* rows = new CZelRasterRowCollection(16);
    if (!rows)
        return;
    // The new collection exists before the old, empty one is deleted, so a failed allocation
    // leaves m_rows as it was.
    delete m_rows;
    m_rows = rows;

    initVectorSearch(table);
    bool isRasterDataset = false;
    // The engine's catalogue tables are asked first. Only when they give no answer is the NAME
    // column read along with the raster.
    bool kindKnown = check9xRasterDatasetFlag(isRasterDataset);
    if (kindKnown)
        m_catalogue = isRasterDataset ? 0 : 1;

    m_broken = 0;
    ZE_CONNECTION connection = m_workspace ? m_workspace->getConnection() : nullptr;
    if (!connection)
        return;
    ZelStreamScope stream(connection);
    if (stream.status() != 0) {
        if (isZELErrorFatal(stream.status()))
            markBroken(stream.status());
        return;
    }
    ZelQueryScope query(1);
    if (query.status() != 0)
        return;
    query.setTable(0, table);
    const WCHAR* columns[] = {column.getBuffer(), u"NAME"};
    int rc = -1;
    if (!kindKnown) {
        rc = ZE_stream_queryW(stream.get(), 2, columns, query.get());
        // The query fails, for instance, if the table has no NAME column. The kind is then settled
        // as no catalogue, and the query below asks for the raster alone.
        if (rc != 0) {
            printMsg(32, COruUString("Could not determine if this is raster dataset or catalog. "
                                     "Footprint search will be disabled."));
            m_catalogue = 0;
            kindKnown = true;
        }
    }
    // rc is still -1 if the query with two columns was never tried, so both that case and its
    // failure lead to the query with one column, which uses just the first entry of the list.
    const bool twoColumns = rc == 0;
    if (!twoColumns && ZE_stream_queryW(stream.get(), 1, columns, query.get()) != 0)
        return;
    rc = ZE_stream_execute(stream.get());
    unsigned fetched = 0;
    // The code of the last fetch stays in rc, so the check after the loop can tell a fatal error
    // from the normal end of the rows.
    while (rc == 0 && (rc = ZE_stream_fetch(stream.get())) == 0) {
        FetchedRaster raster(stream.get(), 1);
        if (raster.status != 0) {
            rc = raster.status;
            break;
        }
        // Only the first row is asked for its name, and only if the kind is still open. A name
        // other than this one leaves m_catalogue unchanged.
        if (!kindKnown) {
            WCHAR* name = nullptr;
            if (twoColumns && ZE_stream_get_dynamic_string(stream.get(), 2, &name) == 0 && name &&
                COruUString(name) == COruUString("OVIN_ZELRASTERDATASET"))
                m_catalogue = 0;
            ZE_stream_free_dynamic_string(name);
            kindKnown = true;
        }
        long index = -1;
        TOruRef<ZelRasterRowImpl> row(addRowToCache(raster.attribute, index));
        ++fetched;
        // A catalogue searched by footprints, or any table while preloading
        // is off, keeps two rows and leaves the rest to searches.
        if (fetched >= 2 && ((m_catalogue != 0 && !m_footprintColumn.isEmpty()) ||
                             m_workspace->getPreloadCache() == 0))
            break;
    }
    // A fatal error returns before the colour map is built; after other codes the rows read so far
    // stay in use.
    if (isZELErrorFatal(rc)) {
        markBroken(rc);
        stream.drop();
        return;
    }
    if (m_rows->getCount() > 0)
        replaceColorMapFromFirstRow(nullptr);
}

// Builds the new map completely, labels included, before the old one is released. If the first row
// has no colour map or the allocation fails, the present map stays.
void CZelRasterDatasetImpl::replaceColorMapFromFirstRow(const COruUString* descriptionTable) {
    TOruRef<ZelRasterRowImpl> first(m_rows ? m_rows->get(0) : nullptr);
    if (!first || !first->useColorMap())
        return;
    ZelColorMapCopy copy;
    first->getColorMap(&copy);
    const ZelColorMapInfo info = copy.info();
    auto* map = new CZelColorMapImpl(&info);
    if (!map)
        return;
    if (descriptionTable && m_workspace)
        zelLabelColorMap(*map, *descriptionTable, m_workspace->getConnection());
    if (m_colorMap)
        m_colorMap->release();
    m_colorMap = map;
}

void CZelRasterDatasetImpl::addColorMapDescription(const COruUString& table) {
    replaceColorMapFromFirstRow(&table);
}

IOruRasterColorMap* CZelRasterDatasetImpl::getColorMap() {
    // Without a colour map from the rows an empty one is made and kept, so that later calls return
    // the same object.
    if (!m_colorMap)
        m_colorMap = new CZelColorMapImpl();
    return oruWithRef<IOruRasterColorMap>(m_colorMap);
}

ZelRasterRowImpl* CZelRasterDatasetImpl::addRowToCache(ZE_RASTERATTR* attribute, long& index) {
    index = -1;
    if (!attribute)
        return nullptr;
    // This local reference ends with the method; the row lives on through the cache that the other
    // overload adds it to.
    TOruRef<ZelRasterRowImpl> row(new ZelRasterRowImpl(m_name, attribute));
    return addRowToCache(row.get(), index);
}

ZelRasterRowImpl* CZelRasterDatasetImpl::addRowToCache(ZelRasterRowImpl* row, long& index) {
    index = -1;
    if (!row)
        return nullptr;
    if (!m_rows) {
        m_rows = new CZelRasterRowCollection(16);
        if (!m_rows)
            return nullptr;
    }
    // The row is added before it is looked up by its id, because the lookup supplies its position
    // in the collection. Until then index stays at -1.
    m_rows->add(row);
    TOruRef<IOruEnvelope> extent(row->getExtent());
    if (!m_extent) {
        m_extent = new COruEnvelopeImpl();
        // Starting from an empty envelope makes the first row's extent the whole result; starting
        // from zeros would pull the point 0, 0 into it.
        if (m_extent)
            m_extent->setEmpty();
    }
    if (m_extent && extent)
        m_extent->add(*extent.get());
    return m_rows->findByID(row->getRasterID(), index);
}

void CZelRasterDatasetImpl::updateExtent() {
    if (!m_rows)
        m_rows = new CZelRasterRowCollection(16);
    if (!m_rows)
        return;
    // A table that had no rows when the dataset was opened gets another chance here. If there is
    // still no first row, the former extent and georeference stay.
    if (m_rows->getCount() == 0)
        initRowCache(m_table, m_column);
    TOruRef<ZelRasterRowImpl> first(m_rows->get(0));
    if (!first)
        return;
    TOruRef<IOruEnvelope> extent(first->getExtent());
    if (!m_extent)
        m_extent = new COruEnvelopeImpl();
    // A row gives its corner and size, while the envelope takes two corners: minimum 100 and width
    // 50 become 100 and 150.
    if (m_extent && extent)
        m_extent->set(extent->getMinX(), extent->getMinY(), extent->getMinX() + extent->getWidth(),
                      extent->getMinY() + extent->getHeight());
    first->getGeoReference(m_geo[0], m_geo[1], m_geo[2], m_geo[3], m_geo[4], m_geo[5]);
    // Without footprint search the first row's values are final. Otherwise they stay as the
    // fallback if the layer cannot be read.
    if (!usesFootprintSearch() || !m_extent)
        return;

    ZE_CONNECTION connection = m_workspace->getConnection();
    ZE_LAYERINFO layer = nullptr;
    int rc = ZE_layerinfo_create(nullptr, &layer);
    // Holds the name of the call being tried, so that one message after the chain can say which
    // one failed.
    const char* step = "ZE_layerinfo_create";
    if (rc == 0) {
        step = "ZE_layer_get_info";
        rc = connection ? ZE_layer_get_infoW(connection, m_table.getBuffer(),
                                             m_footprintColumn.getBuffer(), layer)
                        : ZE_NET_FAILURE;
    }
    // Zeroed, and used only if it has some width or height; a layer without any extent leaves the
    // first row's values in place.
    ZE_ENVELOPE e{};
    if (rc == 0) {
        step = "ZE_layerinfo_get_envelope";
        rc = ZE_layerinfo_get_envelope(layer, &e);
    }
    if (rc != 0) {
        printZELError(step, rc);
        if (isZELErrorFatal(rc))
            m_workspace->setBrokenFlag();
    } else if (e.maxx > e.minx || e.maxy > e.miny) {
        // The cell height in m_geo[4] can be negative for rows that run downwards, hence fabs.
        // With cells of 10, footprints from 100 to 200 widen the extent to 95 and 205.
        const double halfX = m_geo[0] / 2, halfY = std::fabs(m_geo[4]) / 2;
        m_extent->set(e.minx - halfX, e.miny - halfY, e.maxx + halfX, e.maxy + halfY);
        m_geo[2] = e.minx - halfX;
        m_geo[5] = e.maxy + halfY;
    }
    if (layer)
        ZE_layerinfo_free(layer);
}

IOruEnvelope* CZelRasterDatasetImpl::getExtent() {
    // Worked out anew on each call, so the envelope returned can change when the footprint layer
    // grows.
    updateExtent();
    if (m_extent)
        return oruWithRef<IOruEnvelope>(m_extent);
    // Callers get an envelope to release in either case, all zeros if no row has given an extent
    // yet.
    return new COruEnvelopeImpl(0.0, 0.0, 0.0, 0.0);
}

void CZelRasterDatasetImpl::getGeoReference(double& a, double& b, double& c, double& d, double& e,
                                            double& f) {
    // Has to run before the values are copied, since it fills m_geo. Elements 0 and 4 are the cell
    // width and height, 2 and 5 the x and y of the origin.
    updateExtent();
    a = m_geo[0];
    b = m_geo[1];
    c = m_geo[2];
    d = m_geo[3];
    e = m_geo[4];
    f = m_geo[5];
}
