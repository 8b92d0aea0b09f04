/*
 * Opens a raster file through GDAL, works out its place on the map and its default renderer, and
 * turns queries into rasters. open fills the handle, the georeference, the extent and the
 * renderer, and the other methods read that state. search cuts the asked pixel window down by the
 * spatial filters and the raster's edges, then picks a renderer, which a band list in the query
 * can replace. Clones share the GDAL handle of the dataset that opened it and keep that dataset
 * alive.
 */
#include "GDALRasterDatasetImpl.h"

#include <algorithm>
#include <cmath>

#include <gdal_priv.h>

#include "COruEnvelopeImpl.h"
#include "COruUStringArray.h"
#include "GDALColormapRenderer.h"
#include "GDALOldRasterRenderer.h"
#include "GDALRGBRenderer.h"
#include "GDALRasterImpl.h"
#include "GDALRasterWorkspaceImpl.h"
#include "IOruGeometry.h"
#include "IOruRasterQuery.h"
#include "IOruSpatialFilter.h"
#include "IOruSpatialFilterEnum.h"
#include "OruObjectImpl.h"
#include "kellfilertns.h"
#include "kellgdalutil.h"
#include "kellutil.h"

GDALRasterDatasetImpl::GDALRasterDatasetImpl(GDALRasterWorkspaceImpl* workspace)
    : m_pWorkspace(workspace) {
    if (m_pWorkspace)
        m_pWorkspace->internalAddRef();
}

GDALRasterDatasetImpl::~GDALRasterDatasetImpl() {
    // Only the dataset that opened the handle closes it. A clone has m_pSource set and merely
    // borrows the handle, so it gives back its hold on the source instead.
    if (m_pDataset && !m_pSource) {
        KellGdalErrorScope scope;
        GDALClose(GDALDataset::ToHandle(m_pDataset));
    }
    oruRelease(m_pExtent);
    oruRelease(m_pRenderer);
    if (m_pSource)
        m_pSource->internalRelease();
    if (m_pWorkspace)
        m_pWorkspace->internalRelease();
}

IOruObject* GDALRasterDatasetImpl::clone() const {
    if (!m_pDataset || !m_pRenderer)
        return nullptr;
    TOruRef<GDALRasterDatasetImpl> copy(new GDALRasterDatasetImpl(m_pWorkspace));
    if (!copy)
        return nullptr;
    // The colour-map renderer is copied; the others hold no colours a
    // request can change and are shared.
    TOruRef<GDALOldRasterRenderer> old =
        oruQuery<GDALOldRasterRenderer>(m_pRenderer, ORU_IID_GDALOLDRASTERRENDERER);
    if (old) {
        GDALOldRasterRenderer* own = old->copy();
        if (!own)
            return nullptr;
        copy->m_pRenderer = static_cast<OruGDALOldRasterRenderer*>(own);
    } else {
        copy->m_pRenderer = oruWithRef(m_pRenderer);
    }
    copy->m_pExtent = oruWithRef(m_pExtent);
    // A clone of a clone refers straight to the dataset that owns the handle. If B is cloned from
    // A and C from B, C's source is A, so no chain builds up.
    GDALRasterDatasetImpl* source =
        m_pSource ? m_pSource : const_cast<GDALRasterDatasetImpl*>(this);
    // The internal count keeps the owner, and with it the open handle, alive even after its last
    // ordinary reference is gone.
    source->internalAddRef();
    copy->m_pSource = source;
    copy->m_pDataset = m_pDataset;
    copy->m_directory = m_directory;
    copy->m_name = m_name;
    std::copy(m_geo, m_geo + 6, copy->m_geo);
    return static_cast<IOruRasterDataset*>(copy.take());
}

// Two counts keep the object alive: references handed to callers, and internal holds such as those
// of clones. Whichever count reaches zero last deletes the object, so both release methods test
// the other count.
void GDALRasterDatasetImpl::release() {
    if (--m_nRefCount == 0 && m_nInternal == 0)
        delete this;
}

void GDALRasterDatasetImpl::internalRelease() {
    if (--m_nInternal == 0 && m_nRefCount == 0)
        delete this;
}

IOruObject* GDALRasterDatasetImpl::queryInterface(long id) {
    if (id == ORU_IID_OBJECT || id == ORU_IID_DATASET || id == ORU_IID_RASTERDATASET) {
        addRef();
        return this;
    }
    return nullptr;
}

const COruUString& GDALRasterDatasetImpl::getName() const {
    // A dataset opened by its directory alone has no file name and goes by the directory.
    return m_name.isEmpty() ? m_directory : m_name;
}

IOruEnvelope* GDALRasterDatasetImpl::getExtent() {
    return oruWithRef(m_pExtent);
}

int GDALRasterDatasetImpl::getWidth() {
    return m_pDataset ? m_pDataset->GetRasterXSize() : 0;
}

int GDALRasterDatasetImpl::getHeight() {
    return m_pDataset ? m_pDataset->GetRasterYSize() : 0;
}

int GDALRasterDatasetImpl::getBandCount() const {
    return m_pDataset ? m_pDataset->GetRasterCount() : 0;
}

void GDALRasterDatasetImpl::getGeoReference(double& a, double& b, double& c, double& d, double& e,
                                            double& f) {
    // GDAL's order is changed to x = a * column + b * row + c and y = d * column + e * row + f.
    // Since open moved the origin by half a cell, c and f are the centre of the upper-left cell.
    a = m_geo[1];
    b = m_geo[2];
    c = m_geo[0];
    d = m_geo[4];
    e = m_geo[5];
    f = m_geo[3];
}

IOruRasterColorMap* GDALRasterDatasetImpl::getColorMap() {
    TOruRef<OruGDALOldRasterRenderer> old =
        oruQuery<OruGDALOldRasterRenderer>(m_pRenderer, ORU_IID_GDALOLDRASTERRENDERER);
    // getOldColorMap adds the caller's reference before the local one is dropped. Datasets drawn
    // by another kind of renderer have no colour map and give null.
    return old ? old->getOldColorMap() : nullptr;
}

bool GDALRasterDatasetImpl::open(const COruUString& directory, const COruUString& name) {
    COruUString path;
    if (!kellgdalDatasetPath(directory, name, path)) {
        kellgdalReport(ORU_LEVEL_ERROR, "kellgdal_E_OPENERROR");
        return false;
    }
    char native[ORU_FS_PATH_MAX];
    GDALDatasetH handle = nullptr;
    {
        KellGdalErrorScope scope;
        // A path that cannot be turned into a native one leaves the handle null and is reported as
        // a failed open.
        if (veloru_getFileSystemPath(path, native) == 0)
            handle = GDALOpen(native, GA_ReadOnly);
    }
    if (!handle) {
        kellgdalReport(ORU_LEVEL_ERROR, "kellgdal_E_OPENERROR");
        return false;
    }
    // Blocks that GDAL would allocate by the file's word alone: refused
    // before anything is read.
    bool fits = false;
    {
        KellGdalErrorScope scope;
        fits = kellgdalFileBlocksFit(handle);
        if (!fits)
            GDALClose(handle);
    }
    if (!fits)
        return false;
    // The old file is let go only after the new one has opened and passed its checks, so a failure
    // above leaves the dataset as it was. A clone drops its source without closing the borrowed
    // handle; with m_pSource null it then owns the new one.
    if (m_pSource) {
        m_pSource->internalRelease();
        m_pSource = nullptr;
    } else if (m_pDataset) {
        KellGdalErrorScope scope;
        GDALClose(GDALDataset::ToHandle(m_pDataset));
    }
    m_pDataset = GDALDataset::FromHandle(handle);
    m_name = name;
    m_directory = directory;

    double geo[6];
    CPLErr err;
    {
        KellGdalErrorScope scope;
        err = m_pDataset->GetGeoTransform(geo);
    }
    if (err != CE_None) {
        kellgdalReport(ORU_LEVEL_ERROR, "kellgdal_W_NOGEOREFFOUND");
        // Without a georeference, map units are cells. The half-cell shift below turns this origin
        // into (0, 0) for the centre of the upper-left cell, and y falls by 1 with each row; a
        // raster of 200 by 100 then covers x from -0.5 to 199.5 and y from -99.5 to 0.5.
        const double pixel[6] = {-0.5, 1.0, 0.0, 0.5, 0.0, -1.0};
        std::copy(pixel, pixel + 6, geo);
    }
    // The corner of the upper-left cell and its centre (rotation terms
    // included, so that rotated rasters are placed right too).
    const double cornerX = geo[0], cornerY = geo[3];
    // The corner is saved above because the extent needs it after this shift. With an origin of
    // 1000, cells 30 wide and no rotation, the centre lies at 1015.
    geo[0] += (geo[1] + geo[2]) / 2;
    geo[3] += (geo[4] + geo[5]) / 2;
    std::copy(geo, geo + 6, m_geo);

    // The extent covers all four corners of the raster.
    const double w = m_pDataset->GetRasterXSize(), h = m_pDataset->GetRasterYSize();
    // With rotation or a positive row step any corner may be the extreme one, so the limits start
    // inverted and all four corners are compared.
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    for (double i : {0.0, w})
        for (double j : {0.0, h}) {
            const double x = cornerX + i * geo[1] + j * geo[2];
            const double y = cornerY + i * geo[4] + j * geo[5];
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    oruRelease(m_pExtent);
    m_pExtent = new COruEnvelopeImpl(minX, minY, maxX, maxY);

    // The null test at the end of this block relies on the pointer being null after this release
    // when no branch sets a new renderer.
    oruRelease(m_pRenderer);
    // Three or more bands are drawn as red, green and blue, and no colour-map file is looked for.
    // With one or two bands the file beside the image is tried, and if it is missing or cannot be
    // read, the band's own colour table is used.
    if (m_pDataset->GetRasterCount() > 2) {
        m_pRenderer = new GDALRGBRenderer(1, 2, 3);
    } else {
        COruUString mapPath;
        if (checkAndReturnStandardColormapName(path, mapPath)) {
            TOruRef<GDALOldRasterRenderer> old(new GDALOldRasterRenderer());
            if (old && old->initFromStandardColormap(mapPath, 1))
                m_pRenderer = static_cast<OruGDALOldRasterRenderer*>(old.take());
        }
    }
    if (!m_pRenderer)
        m_pRenderer = new GDALColormapRenderer(1);
    return true;
}

// False means that no bands were asked for or no dataset is open. A list that cannot be used is
// reported and replaced by default bands, and the result is still true.
bool GDALRasterDatasetImpl::initDisplayBands(const COruUString& bands, int& count,
                                             int* bandNumbers) {
    if (bands.isEmpty())
        return false;
    if (!m_pDataset) {
        printMsg(
            ORU_LEVEL_ERROR,
            COruUString(
                "GDAL_FATAL: assertion failed in GDALRasterImpl::GDALRasterImpl - no dataset"));
        return false;
    }
    const int n = m_pDataset->GetRasterCount();
    COruUStringArray items;
    bands.parse(u',', items);
    count = items.getCount();
    // Accepts plain digits with blanks around them, so " 2 " is band 2 while "+2" and "1.5" are
    // refused. The limit of nine digits keeps atoi within the range of int.
    auto bandOf = [n](const COruUString& item, int& band) {
        std::string text = item.toUTF8();
        text.erase(0, text.find_first_not_of(" \t"));
        text.erase(text.find_last_not_of(" \t") + 1);
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
            text.size() > 9)
            return false;
        band = std::atoi(text.c_str());
        return band >= 1 && band <= n;
    };
    if (count == 1) {
        int band = 1;
        if (!bandOf(items[0], band)) {
            band = 1;
            kellgdalReport(ORU_LEVEL_ERROR, "kellgdal_W_DISPLAYBANDSRESET");
        }
        // One band fills all three places, so the RGB renderer shows it in grey.
        bandNumbers[0] = bandNumbers[1] = bandNumbers[2] = band;
    } else if (count == 3) {
        bool valid = true;
        // One bad item resets the whole list: "1,9,2" on a raster of three bands becomes 1, 2, 3.
        for (int i = 0; i < 3; ++i)
            valid = bandOf(items[i], bandNumbers[i]) && valid;
        if (!valid) {
            kellgdalReport(ORU_LEVEL_ERROR, "kellgdal_W_DISPLAYBANDSRESET");
            bandNumbers[0] = 1;
            bandNumbers[1] = 2;
            bandNumbers[2] = 3;
        }
    } else {
        kellgdalReport(ORU_LEVEL_ERROR, "kellgdal_W_DISPLAYBANDSRESET");
        // Any other number of items falls back on what the raster has: "1,2" gives bands 1, 2, 3
        // on a raster of four bands, but band 1 alone on a raster of two.
        if (n > 2) {
            count = 3;
            bandNumbers[0] = 1;
            bandNumbers[1] = 2;
            bandNumbers[2] = 3;
        } else {
            count = 1;
            bandNumbers[0] = bandNumbers[1] = bandNumbers[2] = 1;
        }
    }
    return true;
}

OruGDALRasterRenderer* GDALRasterDatasetImpl::initRenderer(IOruRasterQuery* query) {
    int count = 0;
    int bands[3] = {1, 1, 1};
    // The query's where clause carries the list of display bands. A query without one shares the
    // dataset's own renderer, with a reference added.
    if (query && initDisplayBands(query->getWhereClause(), count, bands))
        return new GDALRGBRenderer(bands[0], bands[1], bands[2]);
    return oruWithRef(m_pRenderer);
}

IOruRaster* GDALRasterDatasetImpl::search(IOruRasterQuery* query, int& status) {
    // A null result with status 0 means that the query covers nothing to draw; -1 means that
    // something needed was missing or could not be made.
    status = 0;
    if (!m_pDataset || !query) {
        status = -1;
        return nullptr;
    }
    long outWidth = 0, outHeight = 0;
    query->getSize(outWidth, outHeight);
    if (outWidth < 1 || outHeight < 1)
        return nullptr;
    long px = 0, py = 0, pw = 0, ph = 0;
    query->getPixelWindow(px, py, pw, ph);
    if (pw < 1 || ph < 1)
        return nullptr;
    const double rasterW = m_pDataset->GetRasterXSize(), rasterH = m_pDataset->GetRasterYSize();
    // Window arithmetic in doubles: every value stays a whole number far
    // below 2^53, and nothing is converted to an integer before it is
    // limited to the raster.
    double x = double(px), y = double(py);
    // The ends are exclusive: a start of 10 and a width of 5 end at 15.
    double xEnd = x + double(pw), yEnd = y + double(ph);
    // Only windows beyond the right or lower edge are dropped here. One that starts left of or
    // above the raster may still overlap it and is cut further down.
    if (x >= rasterW || y >= rasterH)
        return nullptr;

    if (query->getUseSpatialFilters() == 1) {
        double a, b, c, d, e, f;
        getGeoReference(a, b, c, d, e, f);
        const double det = a * e - b * d;
        // With a determinant of zero, map positions cannot be turned back into cells, so the
        // filters are passed over and the pixel window alone decides.
        if (det != 0) {
            // These limits stand for no limit at all, so without a usable filter the window stays
            // as it was asked for.
            double minX = -1e34, maxX = 1e34, minY = -1e34, maxY = 1e34;
            TOruRef<IOruSpatialFilterEnum> filters(query->getSpatialFilters());
            if (filters)
                filters->reset();
            while (filters) {
                TOruRef<IOruSpatialFilter> filter(filters->next());
                if (!filter)
                    break;
                if (filter->getRelation() != 1)
                    continue;
                TOruRef<IOruGeometry> geometry(filter->getGeometry());
                TOruRef<IOruEnvelope> env(geometry ? geometry->getEnvelope() : nullptr);
                if (!env)
                    return nullptr; // an empty area holds nothing of the raster
                const double ex = env->getMinX(), ey = env->getMinY();
                if (geometry->getType() == 1) {
                    // Type 1 gets a box one cell in size, starting at the envelope's corner. In a
                    // north-up raster e is negative, so ey + e lies below ey.
                    minX = ex;
                    maxX = ex + a;
                    minY = ey + e;
                    maxY = ey;
                } else {
                    minX = std::max(minX, ex);
                    maxX = std::min(maxX, ex + env->getWidth());
                    minY = std::max(minY, ey);
                    maxY = std::min(maxY, ey + env->getHeight());
                }
            }
            // Cell positions are counted from cell centres, so the box grows by half a cell on
            // each side. With a = 10, c = 5 and no rotation, a box from 20 to 40 becomes 15 to 45,
            // which gives columns 1 to 4 and so x = 1 and xEnd = 4.
            minX -= a / 2;
            maxX += a / 2;
            minY += e / 2;
            maxY -= e / 2;
            // Filters that do not overlap leave an empty box. The negated comparisons also turn
            // away NaN, which a plain "less than" test would let through.
            if (!(maxX > minX) || !(maxY > minY))
                return nullptr;
            const double corners[4][2] = {{minX, minY}, {minX, maxY}, {maxX, minY}, {maxX, maxY}};
            double minCol = HUGE_VAL, maxCol = -HUGE_VAL, minRow = HUGE_VAL, maxRow = -HUGE_VAL;
            for (const auto& p : corners) {
                // This is the inverse of the georeference. All four corners go through it because
                // under rotation any of them may give the smallest or largest column or row.
                const double col = ((p[0] - c) * e - (p[1] - f) * b) / det;
                const double row = ((p[1] - f) * a - (p[0] - c) * d) / det;
                minCol = std::min(minCol, col);
                maxCol = std::max(maxCol, col);
                minRow = std::min(minRow, row);
                maxRow = std::max(maxRow, row);
            }
            // Each side moves only inwards, never past the asked window. Rounding down at the
            // start and up at the end keeps cells that the box covers in part.
            if (x < minCol)
                x = std::floor(minCol);
            if (xEnd > maxCol)
                xEnd = std::ceil(maxCol);
            if (y < minRow)
                y = std::floor(minRow);
            if (yEnd > maxRow)
                yEnd = std::ceil(maxRow);
        }
    }
    // Cuts the window to the raster: a start of -5 with a width of 20 becomes columns 0 to 15, a
    // width of 15.
    xEnd = std::min(xEnd, rasterW);
    yEnd = std::min(yEnd, rasterH);
    x = std::max(x, 0.0);
    y = std::max(y, 0.0);
    const double width = xEnd - x, height = yEnd - y;
    if (!(width >= 1) || !(height >= 1))
        return nullptr;

    TOruRef<OruGDALRasterRenderer> renderer(initRenderer(query));
    if (!renderer) {
        status = -1;
        return nullptr;
    }
    // The window has been cut, but the output size is passed on just as the query gave it.
    IOruRaster* raster = new GDALRasterImpl(this, x, y, width, height, double(outWidth),
                                            double(outHeight), renderer.get());
    if (!raster)
        status = -1;
    return raster;
}
