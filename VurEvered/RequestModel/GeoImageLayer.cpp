/*
 * Draws an image, or a whole catalogue of images, as one layer of a map and reports on it. Parsing
 * has to come first: subparse binds the workspace through parseDataset, picks a single or a
 * combined dataset, and sets the extent, coordinate system, colours and transparency that drawing
 * reads. subDraw then searches the dataset for the map's area and draws the blocks straight away,
 * or passes the work to drawProjected when the raster's system differs from the map's. Both paths
 * put the pixels of one block at a time into the shared m_image through blockImage, so two draws
 * of the same layer must not overlap.
 */
#include "GeoImageLayer.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include <unicode/fmtable.h>

#include "COruCombinedRDatasetImpl.h"
#include "COruCoordSys.h"
#include "COruObjectDictionary.h"
#include "COruRQueryImpl.h"
#include "COruSpatialFilterImpl.h"
#include "CVxlAttrImpl.h"
#include "CVxlQuery.h"
#include "CVxlWorkspace.h"
#include "CVxlWorkspaces.h"
#include "CZelRasterDatasetImpl.h"
#include "CZelRasterRGBStreamImpl.h"
#include "CZelRasterWorkspaceImpl.h"
#include "CZelWorkspaceImpl.h"
#include "CoonsPatch.h"
#include "CoordSysParser.h"
#include "CoordinateConversionImpl.h"
#include "Display.h"
#include "Extent.h"
#include "GIBuffer.h"
#include "GIGraphic.h"
#include "GImage.h"
#include "IOruCoordSys.h"
#include "IOruEnvelope.h"
#include "IOruGeometry.h"
#include "IOruQuery.h"
#include "IOruRaster.h"
#include "IOruRasterColorMap.h"
#include "IOruRasterDataBlock.h"
#include "IOruRasterDataset.h"
#include "IOruRasterInputStream.h"
#include "IOruRenderer.h"
#include "IOruWorkspace.h"
#include "IVxlCoordSys.h"
#include "IVxlDataset.h"
#include "IVxlImageProperties.h"
#include "IVxlLayer.h"
#include "IVxlQuery.h"
#include "IVxlRenderer.h"
#include "LayerDefProperties.h"
#include "OruDataIds.h"
#include "Properties.h"
#include "RasterRenderer.h"
#include "ResourceDispenser.h"
#include "TImageImpl.h"
#include "kellthread.h"
#include "kellutil.h"

namespace {

// Seconds on a steady clock, which a change of the system time does not move. The starting point
// is arbitrary, so only the difference of two calls means anything.
double imgNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The text is built in a fixed buffer: anything beyond 95 characters is cut off, not overrun.
void imgLogTime(const char* what, double seconds) {
    char text[96];
    std::snprintf(text, sizeof text, "%s: %fs", what, seconds);
    printMsg(8, COruUString(text));
}

// The rectangle of an envelope as an extent (count 1), or null.
Extent* imgExtentOf(IOruEnvelope* envelope) {
    if (!envelope)
        return nullptr;
    // The envelope gives a corner and a size, the extent wants two corners: x 100 with width 50
    // becomes minx 100 and maxx 150.
    const double x = envelope->getMinX(), y = envelope->getMinY();
    return new Extent(x, y, x + envelope->getWidth(), y + envelope->getHeight());
}

// False for a missing extent and for one that is a point or a line. The differences are compared
// with zero, not for being positive, so an extent with swapped corners still counts as having
// area.
bool imgHasArea(const Extent* e) {
    return e && e->maxx - e->minx != 0.0 && e->maxy - e->miny != 0.0;
}

// An engine raster's stream that lost its connection (or memory) on the
// way: what it gave is not the raster, and the layer fails as a feature
// layer whose cursor fails.
bool streamFailed(IOruRasterInputStream* stream) {
    // Streams of other kinds, and a null stream, fail the cast and count as not failed. The answer
    // is only complete once reading has stopped, so the drawing methods ask after their loops.
    auto* engine = dynamic_cast<CZelRasterRGBStreamImpl*>(stream);
    return engine && engine->hasFailed();
}

} // namespace

// m_image starts as an empty image because blockImage refuses to work without one. The drawing
// methods keep this up by putting a new empty image in place after each block.
GeoImageLayer::GeoImageLayer() : m_image(new GImage()) {}

// The layer owns one reference on each of these objects. A member that is to keep a counted object
// has to be released here as well.
GeoImageLayer::~GeoImageLayer() {
    oruRelease(m_workspace);
    oruRelease(m_rasterDataset);
    oruRelease(m_combinedDataset);
    oruRelease(m_image);
    oruRelease(m_extent);
    oruRelease(m_query);
    oruRelease(m_coordSys);
    oruRelease(m_renderer);
}

IOruObject* GeoImageLayer::getRenderer() {
    return m_showRendererInLegend ? static_cast<IOruObject*>(oruWithRef(m_renderer)) : nullptr;
}

IOruCoordSys* GeoImageLayer::getCoordSys() {
    return oruWithRef(m_coordSys);
}

IOruRasterDataset* GeoImageLayer::getRasterDataset() {
    return oruWithRef(m_rasterDataset);
}

IOruRasterDataset* GeoImageLayer::getCRasterDataset() {
    return oruWithRef(m_combinedDataset);
}

RasterRenderer* GeoImageLayer::getRasterRenderer() {
    return oruWithRef(m_renderer);
}

bool GeoImageLayer::isCatalogueName() const {
    // A dataset without a name stands for the whole directory. The two markers are looked for
    // anywhere in the name, not just at its start. parseDataset and subparse both depend on this
    // answer: the first connects without a dataset name, the second then reads through the
    // combined dataset.
    if (m_datasetName.isEmpty())
        return true;
    const std::string name = m_datasetName.toUTF8();
    return name.find("Catalog:") != std::string::npos ||
           name.find("*ImageDirectory") != std::string::npos;
}

Extent* GeoImageLayer::getExtent() {
    TOruRef<Extent> fresh;
    if (m_combinedDataset) {
        TOruRef<IOruEnvelope> envelope(m_combinedDataset->getExtent());
        fresh.reset(imgExtentOf(envelope.get()));
    } else if (m_rasterDataset) {
        TOruRef<IOruEnvelope> envelope(m_rasterDataset->getExtent());
        fresh.reset(imgExtentOf(envelope.get()));
    }
    if (fresh) {
        // The values are copied into the extent the layer already has, so earlier callers of
        // getExtent see the update through their reference. For the same reason a caller that
        // wants to change the extent must clone it first, as getLayerInfo does. If the dataset
        // gives no envelope, the last known extent is returned.
        if (!m_extent)
            m_extent = new Extent();
        if (m_extent) {
            m_extent->minx = fresh->minx;
            m_extent->miny = fresh->miny;
            m_extent->maxx = fresh->maxx;
            m_extent->maxy = fresh->maxy;
        }
    }
    return oruWithRef(m_extent);
}

int GeoImageLayer::subparse(Display& display, COruObjectDictionary* workspaces,
                            ResourceDispenser& resources, Properties* properties, LayerCollection&,
                            IVxlLayer* element) {
    // Messages name the layer by its ID, or by its name when no ID is set.
    COruUString text =
        element->getID()->isSet() ? element->getID()->getString() : element->getName()->getString();
    Formattable textArg(text);
    printMsg(64, "kellvxl", "msgBEGINCREATINGLAYER", &textArg);
    COruUString host;
    getCompName(host);
    Formattable hostArg(host);

    TOruRef<IVxlDataset> dataset(element->getDataset());
    if (!dataset) {
        sendWarning("kellms", "msgMS_BADLAYER_GENERALFAILURE", &textArg, &hostArg);
        return 0;
    }
    const COruUString workspaceName =
        dataset->getWorkspace()->isSet() ? dataset->getWorkspace()->getString() : COruUString();
    const COruUString datasetText =
        dataset->getName()->isSet() ? dataset->getName()->getString() : COruUString();
    TOruRef<CVxlWorkspaces> list(resources.getWorkspaces());
    TOruRef<CVxlWorkspace> workspaceElement(list ? list->getWorkspace(workspaceName) : nullptr);
    if (!workspaceElement) {
        Formattable w(workspaceName), d(datasetText);
        printMsg(1, "kellvxl", "msgWSNOTFND", &w, &d);
        sendWarning("kellms", "msgMS_BADLAYER_GENERALFAILURE", &textArg, &hostArg);
        return 0;
    }
    if (!workspaceElement->connect())
        return 0;
    {
        // The connected workspace is put in the dictionary before parseDataset runs, because
        // parseDataset looks up every workspace other than a ZELWORKSPACE there by this same name.
        // Without this step such a layer would find a workspace only if another layer had stored
        // it.
        TOruRef<IOruWorkspace> connection(workspaceElement->getOruWorkspace());
        if (workspaces && connection)
            workspaces->insert(workspaceName, connection.get());
    }

    const int bound = parseDataset(dataset.get(), workspaces, resources);
    if (dataset->getDescription()->isSet())
        m_colorMapDescription = dataset->getDescription()->getString();
    if (dataset->getShowRendererInLegend()->isSet())
        m_showRendererInLegend = dataset->getShowRendererInLegend()->getBool() ? 1 : 0;
    if (bound != 0) {
        sendWarning("kellms",
                    bound == 2 ? "msgMS_BADLAYER_NOCONNECTION" : "msgMS_BADLAYER_GENERALFAILURE",
                    &textArg, &hostArg);
        return 0;
    }

    TOruRef<IVxlImageProperties> image(element->getImageProperties());
    if (image) {
        CVxlAttrImpl* trans = image->getTransColor();
        // A colour or transparency that is not set leaves the members alone. Their defaults,
        // m_hasTransColor 0 and m_transparency -1, mean that drawing does not touch the pixels'
        // alpha.
        if (trans && trans->isSet()) {
            unsigned char r = 0, g = 0, b = 0;
            trans->getColor(r, g, b);
            m_hasTransColor = 1;
            m_transColor = GColor(r, g, b);
        }
        CVxlAttrImpl* transparency = image->getTransparency();
        if (transparency && transparency->isSet())
            m_transparency = transparency->getDouble();
    }
    TOruRef<IVxlCoordSys> coordSys(element->getCoordSys());
    if (coordSys) {
        TOruRef<COruCoordSys> system(new COruCoordSys());
        // m_coordSys changes only when the element parses. A layer left without a system is not
        // reprojected: subDraw logs a warning and draws it as if it were in the map's system.
        if (system && parseCoordSys(coordSys.get(), system.get()))
            oruReplace(m_coordSys, static_cast<IOruCoordSys*>(system.get()));
    }
    oruRelease(m_query);
    m_query = element->getQuery();

    int result = 1;
    if (isCatalogueName()) {
        // Image catalogues and directories: every image of the workspace's
        // directory, read together.
        TOruRef<COruCombinedRDatasetImpl> combined(new COruCombinedRDatasetImpl());
        if (combined) {
            combined->setDirectory(m_workspaceDirectory);
            combined->setWorkspace(m_workspace);
            oruReplace(m_combinedDataset, static_cast<IOruRasterDataset*>(combined.get()));
        }
        TOruRef<IOruEnvelope> envelope(combined ? combined->getEnvelope() : nullptr);
        oruRelease(m_extent);
        m_extent = imgExtentOf(envelope.get());
        if (!m_extent) {
            Formattable w(m_workspaceName);
            printMsg(1, "kellms", "msgMS_E_IMAGEDIRREADERROR", &w);
            sendWarning("kellms", "msgMS_BADLAYER_GENERALFAILURE", &textArg, &hostArg);
            result = 0;
        }
    } else {
        // parseDataset returned 0 to get here, so m_workspace is set. For an engine raster it is
        // already the raster workspace, not the engine workspace it was made from.
        TOruRef<IOruDataset> found(m_workspace->getDataset(m_datasetName));
        TOruRef<IOruRasterDataset> raster =
            oruQuery<IOruRasterDataset>(found.get(), ORU_IID_RASTERDATASET);
        oruReplace(m_rasterDataset, raster.get());
        // An engine raster's colours are labelled from the description table.
        auto* engineDataset = dynamic_cast<CZelRasterDatasetImpl*>(m_rasterDataset);
        if (m_engineRaster && engineDataset && !m_colorMapDescription.isEmpty())
            engineDataset->addColorMapDescription(m_colorMapDescription);
    }
    if (m_combinedDataset) {
        // Drawn with the colours of its images.
    } else if (m_rasterDataset) {
        oruRelease(m_extent);
        TOruRef<IOruEnvelope> envelope(m_rasterDataset->getExtent());
        m_extent = imgExtentOf(envelope.get());
        TOruRef<IOruRasterColorMap> colorMap(m_rasterDataset->getColorMap());
        TOruRef<IVxlRenderer> rendererElement(element->getRenderer());
        if (colorMap && rendererElement) {
            // The dataset is the one the workspace keeps for every layer and
            // request over it: the layer changes the colours of a copy of
            // its own. A dataset that cannot be copied keeps its colours.
            TOruRef<IOruObject> copied(m_rasterDataset->clone());
            TOruRef<IOruRasterDataset> own =
                oruQuery<IOruRasterDataset>(copied.get(), ORU_IID_RASTERDATASET);
            if (own) {
                oruReplace(m_rasterDataset, own.get());
                // The colour map is fetched again from the copy. The one held so far belongs to
                // the shared dataset, and parsing the renderer into it would recolour the raster
                // for the other layers too.
                colorMap.reset(m_rasterDataset->getColorMap());
            } else {
                rendererElement.reset();
            }
        }
        if (colorMap) {
            oruRelease(m_renderer);
            // The renderer is made even without a renderer element, so that the legend can show
            // the raster's own colours. Only the parse step needs the element.
            m_renderer = new RasterRenderer(display, colorMap.get());
            if (rendererElement && m_renderer)
                m_renderer->parse(rendererElement.get());
        }
    } else {
        Formattable d(m_datasetName);
        printMsg(1, "kellms", "msgMS_BADLAYER_NODATASET", &textArg, &d, &hostArg);
        sendWarning("kellms", "msgMS_BADLAYER_NODATASET", &textArg, &d, &hostArg);
        result = 0;
    }
    if (!m_rasterDataset && !m_combinedDataset)
        return 0;
    (void)properties;
    printMsg(64, "kellvxl", "msgENDCREATINGLAYER", &textArg);
    return result;
}

// Must be called while m_workspace is still the engine workspace, since parseDataset replaces it
// with the result. With workspace name "ws" the key is "ws.IMAGE_TEMP_DUP163": the first layer
// makes and stores the raster workspace, later ones find it. Without a dictionary each call makes
// a new one.
IOruWorkspace* GeoImageLayer::engineRasterWorkspace(COruObjectDictionary* workspaces) {
    const COruUString key = m_workspaceName + ".IMAGE_TEMP_DUP163";
    TOruRef<IOruObject> stored(workspaces ? workspaces->search(key) : nullptr);
    TOruRef<IOruWorkspace> raster = oruQuery<IOruWorkspace>(stored.get(), ORU_IID_WORKSPACE);
    if (raster)
        return raster.take();
    // The cast result is borrowed from this reference, so the reference has to outlive the making
    // of the raster workspace.
    TOruRef<IOruObject> engine(m_workspace->queryInterface(ORU_IID_ZELWORKSPACE));
    auto* zel = dynamic_cast<CZelWorkspaceImpl*>(engine.get());
    TOruRef<CZelRasterWorkspaceImpl> made(zel ? new CZelRasterWorkspaceImpl(zel) : nullptr);
    if (!made)
        return nullptr;
    if (workspaces)
        workspaces->insert(key, made.get());
    return made.take();
}

int GeoImageLayer::parseDataset(IVxlDataset* dataset, COruObjectDictionary* workspaces,
                                ResourceDispenser& resources) {
    if (dataset->getName()->isSet())
        m_datasetName = dataset->getName()->getString();
    m_workspaceName =
        dataset->getWorkspace()->isSet() ? dataset->getWorkspace()->getString() : COruUString();
    Formattable w(m_workspaceName);
    oruRelease(m_workspace);
    TOruRef<CVxlWorkspaces> list(resources.getWorkspaces());
    TOruRef<CVxlWorkspace> element(list ? list->getWorkspace(m_workspaceName) : nullptr);
    if (element) {
        // An engine workspace is taken from its element directly. Other kinds come from the
        // dictionary and are connected here with their directory, where a return value other than
        // 0 means success.
        if (element->getTagName()->isEqualTo(COruUString(u"ZELWORKSPACE"))) {
            if (!element->connect()) {
                printMsg(2, "kellms", "msgMS_W_CANNOTCONNECT2WSPACE", &w);
                return 2;
            }
            m_workspace = element->getOruWorkspace();
        } else if (workspaces) {
            TOruRef<IOruObject> stored(workspaces->search(m_workspaceName));
            TOruRef<IOruWorkspace> workspace =
                oruQuery<IOruWorkspace>(stored.get(), ORU_IID_WORKSPACE);
            // A catalogue name is not the name of a dataset, so the workspace is connected for the
            // directory as a whole. This needs m_datasetName to be set already, as it is at the
            // top of this method.
            const COruUString name = isCatalogueName() ? COruUString() : m_datasetName;
            if (workspace && workspace->connect(*element->getGeoIndexDir(), name) != 0) {
                m_workspace = workspace.take();
                m_workspaceDirectory = *element->getGeoIndexDir();
            }
        }
    }
    if (!m_workspace) {
        printMsg(2, "kellms", "msgMS_W_CANNOTCONNECT2WSPACE", &w);
        return 2;
    }
    m_engineRaster = 0;
    // The engine test comes before the raster test because an engine workspace has to be swapped
    // for its raster workspace first. m_engineRaster records the swap: subparse uses it for colour
    // labels, and subDraw to decide whether a failed search fails the request.
    if (oruAnswers(m_workspace, ORU_IID_ZELWORKSPACE)) {
        // Rasters stored in the engine are read through the engine raster
        // workspace over the engine workspace, one for all the layers of
        // that workspace.
        TOruRef<IOruWorkspace> raster(engineRasterWorkspace(workspaces));
        if (!raster) {
            printMsg(2, "kellms", "msgMS_W_ZELRASTERWSPACEERROR", &w);
            return 1;
        }
        oruReplace(m_workspace, raster.get());
        m_engineRaster = 1;
        return 0;
    }
    if (oruAnswers(m_workspace, ORU_IID_RASTERWORKSPACE))
        return 0;
    printMsg(2, "kellms", "msgMS_W_IWSPACETYPEINCORRECT", &w);
    return 1;
}

// Null when no polygon can be made from the extent. search passes the result on to the query
// without a test.
IOruSpatialFilter* GeoImageLayer::createFilter(Extent* extent) {
    TOruRef<IOruGeometry> polygon(Properties::calcEnvelopePolygon(extent));
    if (!polygon)
        return nullptr;
    COruSpatialFilterImpl* filter = new COruSpatialFilterImpl(*polygon.get(), 1);
    if (filter)
        filter->setAreaIntersection(1);
    return filter;
}

IOruRaster* GeoImageLayer::search(Display& display, Properties* properties,
                                  LayerDefProperties* definition, Extent* area, bool& failed) {
    failed = false;
    // The extent in `area` has to be in the raster's own system: it is compared with m_extent
    // below and becomes the spatial filter.
    IOruRasterDataset* dataset = m_rasterDataset ? m_rasterDataset : m_combinedDataset;
    if (!dataset || !area) {
        failed = true;
        return nullptr;
    }
    TOruRef<COruRQueryImpl> query(new COruRQueryImpl(COruUString(), COruUString(), COruUString()));
    if (!query || !query->isValid()) {
        failed = true;
        return nullptr;
    }
    {
        COruUString name(m_name), id(m_id.isEmpty() ? m_name : m_id);
        Formattable a(name), b(id);
        printMsg(32, "kellms", "msgMS_I2_IMAGELAYERNAME", &a, &b);
    }
    long w = 0, h = 0;
    {
        TOruRef<GIGraphic> graphic(display.getGraphic());
        TOruRef<GIBuffer> buffer(graphic ? graphic->getBuffer() : nullptr);
        if (buffer) {
            w = buffer->getWidth();
            h = buffer->getHeight();
        }
    }
    const double areaW = area->maxx - area->minx, areaH = area->maxy - area->miny;
    // A raster smaller than the requested area fills only part of the buffer, so fewer pixels are
    // asked for, each direction on its own. With an 800 by 600 buffer, an area 1000 wide and a
    // raster 250 wide, rx is 0.25 and w becomes 200. A raster at least as large as the area keeps
    // the full buffer size.
    if (m_extent && areaW > 0 && areaH > 0) {
        const double rx = (m_extent->maxx - m_extent->minx) / areaW;
        const double ry = (m_extent->maxy - m_extent->miny) / areaH;
        if (rx < 1)
            w = static_cast<long>(rx * w);
        if (ry < 1)
            h = static_cast<long>(ry * h);
    }
    query->setOutputSize(w, h);
    TOruRef<IOruSpatialFilter> filter(createFilter(area));
    query->setSpatialFilter(filter.get());
    query->setUseSpatialFilters(1);
    // The layer's own condition goes in first and the request's query is merged into it, so both
    // take part. The order is cleared after the merge, so that none brought in by the request
    // stays.
    if (m_query && m_query->getWhereClause()->isSet())
        query->setWhereClause(m_query->getWhereClause()->getString());
    if (definition && definition->getQuery()) {
        TOruRef<IOruQuery> extra(definition->getQuery()->getOruQuery());
        if (extra) {
            query->merge(extra.get());
            query->setOrderBy(COruUString());
        }
    }
    const double started = imgNow();
    int status = 0;
    TOruRef<IOruRaster> raster(dataset->search(query.get(), status));
    imgLogTime("IMAGE SEARCH TIME", imgNow() - started);
    // An interrupt counts as a failure even if the search itself succeeded, and the raster is
    // dropped. A null raster with `failed` still false therefore means only that there was nothing
    // to draw.
    if (status != 0 || (properties && properties->getInterruptFlag())) {
        raster.reset();
        failed = true;
        return nullptr;
    }
    return raster.take();
}

int GeoImageLayer::subDraw(Display& display, Properties* properties, LayerCollection& layers,
                           LayerDefProperties* definition, int& status) {
    // The count stays at -1 if the method leaves before any block is read, which tells that case
    // from a draw that read 0 blocks.
    m_lastBlockCount = -1;
    // The extent kept from parsing may be missing or empty, so the dataset is asked once more
    // before the layer is given up. A layer without area returns 1, so it does not stop the map.
    if (!imgHasArea(m_extent)) {
        TOruRef<Extent> again(getExtent());
        if (!imgHasArea(again.get()))
            return 1;
    }
    m_backgroundColor = properties->getBackgroundColor();
    if (properties->hasCoordSys()) {
        TOruRef<IOruCoordSys> map(properties->getFeatureCoordSys());
        if (!m_coordSys) {
            Formattable d(m_datasetName);
            printMsg(2, "kellms", "msgMS_W_NOCOORDSYSFORIMGLAYER", &d);
        } else if (map && !map->isEqual(m_coordSys)) {
            // A map with only a filter system is drawn in the raster's own.
            return drawProjected(display, properties, layers, definition, status);
        }
    }
    TOruRef<IOruRenderer> renderer(display.getRenderer());
    if (!renderer) {
        status = MAPLAYER_NOTHING_TO_DRAW_WITH;
        return 0;
    }
    // This path runs when no reprojection is needed, so the map's extent can serve directly as the
    // search area in the raster's system.
    TOruRef<Extent> area(properties->hasCoordSys() ? properties->getProjectedExtent()
                                                   : properties->getExtent());
    const double started = imgNow();
    bool failed = false;
    TOruRef<IOruRaster> raster(search(display, properties, definition, area.get(), failed));
    int result = 1;
    int count = 0;
    if (!raster) {
        status = MAPLAYER_SEARCH_FAILED;
        // A raster with nothing under the map is no failure of the request;
        // an engine raster whose search failed fails it, as an engine
        // feature layer does.
        result = failed && (properties->getInterruptFlag() || m_engineRaster) ? 0 : 1;
        if (!failed)
            status = MAPLAYER_NOTHING_DRAWN;
    } else {
        TOruRef<IOruRasterInputStream> stream(raster->getRGBStream());
        if (!stream) {
            status = MAPLAYER_SEARCH_FAILED;
        } else {
            // The interrupt flag is looked at before each block, so a long draw can stop between
            // blocks. What has been drawn by then stays on the map.
            while (stream->hasMore() && !properties->getInterruptFlag()) {
                TOruRef<IOruRasterDataBlock> block(stream->getData());
                if (!block)
                    continue;
                drawBlock(renderer.get(), block.get());
                ++count;
            }
            if (streamFailed(stream.get())) {
                status = MAPLAYER_SEARCH_FAILED;
                result = 0;
            }
        }
    }
    m_lastBlockCount = count;
    // A missing raster and a failed stream keep the status given to them above.
    if (result == 1 && raster)
        status = count == 0 ? MAPLAYER_NOTHING_DRAWN : MAPLAYER_DRAWN;
    char text[32];
    std::snprintf(text, sizeof text, "%d", count);
    Formattable c{COruUString(text)};
    printMsg(32, "kellms", "msgMS_I2_IMAGEBLOCKSCOUNT", &c);
    imgLogTime("IMAGE RETRIEVAL TIME", imgNow() - started);
    return result;
}

// Sets m_image and the rectangle together. The outputs are written only at the end, so on false
// the caller must not read them.
bool GeoImageLayer::blockImage(IOruRasterDataBlock* block, bool ownCopy, double& xmin, double& ymin,
                               double& xmax, double& ymax) {
    if (!block || !m_image)
        return false;
    // The limits keep width * height * 4 within 32 bits, which matters where long has 32 bits.
    // With width 1024 the greatest height is 536870911 / 1024 = 524287. The test for width below 1
    // must come first, because width is a divisor further on.
    const long width = block->getWidth(), height = block->getHeight();
    if (width < 1 || height < 1 || width > INT32_MAX / 4 || height > INT32_MAX / 4 / width ||
        block->getPixelType() != ORU_PIXEL_RGBA)
        return false;
    TOruRef<COruVariant> data(block->getData());
    long length = 0;
    void* pixels = data ? data->getBlobValue(length) : nullptr;
    // The source's buffer must hold every pixel the block claims.
    if (!pixels || length < width * height * 4)
        return false;
    if (ownCopy) {
        // Transparency is applied to a copy: the source's buffer stays as
        // the source made it.
        TOruRef<GImage> view(new GImage());
        if (!view)
            return false;
        view->setImage(static_cast<unsigned char*>(pixels), int(width), int(height));
        TOruRef<GImage> copy(view->Copy());
        if (!copy)
            return false;
        oruReplace(m_image, copy.get());
    } else {
        // Here the image uses the block's own buffer without a copy. That is enough as long as
        // nobody changes the pixels and the block outlives the drawing.
        TOruRef<GImage> view(new GImage());
        if (!view)
            return false;
        view->setImage(static_cast<unsigned char*>(pixels), int(width), int(height));
        oruReplace(m_image, view.get());
    }
    double a, b, c, d, e, f;
    block->getGeoReference(a, b, c, d, e, f);
    // The reference point is the centre of the first pixel, so half a pixel is taken off to reach
    // the edge. With a 10, c 105, column 256 and width 128, xmin is 105 - 5 + 2560 = 2660 and xmax
    // is 3940. For rows e is negative in a north-up raster: with e -10, f 995, row 0 and height
    // 128, ymax is 1000 and ymin is -280. The rotation terms b and d are not used.
    xmin = c - a / 2 + block->getColumn() * a;
    xmax = xmin + width * a;
    ymax = f - e / 2 + block->getRow() * e;
    ymin = ymax + height * e;
    return true;
}

void GeoImageLayer::drawBlock(IOruRenderer* renderer, IOruRasterDataBlock* block) {
    double xmin, ymin, xmax, ymax;
    // A copy is made only if drawGImage is going to change pixels. This condition must cover every
    // change made there, or the source's buffer would be altered.
    const bool changes = m_transparency >= 0 || m_hasTransColor;
    if (!blockImage(block, changes, xmin, ymin, xmax, ymax))
        return;
    TOruRef<Extent> where(new Extent(xmin, ymin, xmax, ymax));
    // Drawn with its alpha: colour maps leave values without a colour
    // clear, and transparency and the transparent colour work through it.
    drawGImage(renderer, m_image, where.get(), true);
    // The block's pixels go with the block.
    oruReplace(m_image, TOruRef<GImage>(new GImage()).get());
}

// Draws one block into the scratch buffer of drawProjected. Only the transparent colour is handled
// here. The layer's transparency is left to the drawGImage call on the projected image, and so
// plays no part in deciding on a copy.
void GeoImageLayer::drawBlockInBuffer(IOruRenderer* renderer, IOruRasterDataBlock* block,
                                      bool transparent) {
    double xmin, ymin, xmax, ymax;
    if (!blockImage(block, m_hasTransColor != 0, xmin, ymin, xmax, ymax))
        return;
    if (m_hasTransColor)
        m_image->setTransparencyForColor(0, m_transColor.red, m_transColor.green,
                                         m_transColor.blue);
    renderer->drawImage(m_image, xmin, ymin, xmax - xmin, ymax - ymin, 1, transparent);
    oruReplace(m_image, TOruRef<GImage>(new GImage()).get());
}

void GeoImageLayer::drawGImage(IOruRenderer* renderer, GImage* image, Extent* extent,
                               bool transparent) {
    if (!renderer || !image || !extent)
        return;
    // A negative value means no transparency was set. Others are scaled to 0..255 and cut at the
    // top: 0.5 gives 127, and 1.5 gives 255. The image is changed in place, so the caller must
    // pass one it owns.
    if (m_transparency >= 0)
        image->setTransparencyForVisible(static_cast<uint8_t>(
            m_transparency > 1 ? 255 : static_cast<int>(m_transparency * 255)));
    if (m_hasTransColor)
        image->setTransparencyForColor(0, m_transColor.red, m_transColor.green, m_transColor.blue);
    renderer->drawImage(image, extent->minx, extent->miny, extent->maxx - extent->minx,
                        extent->maxy - extent->miny, 1, transparent);
}

// Searches in the raster's system, collects the blocks in a scratch buffer, projects that picture
// into a clear image of the map's size and draws it once. The graphic is borrowed for the scratch
// drawing and must get its own buffer and extent back before the final draw.
int GeoImageLayer::drawProjected(Display& display, Properties* properties, LayerCollection&,
                                 LayerDefProperties* definition, int& status) {
    TOruRef<IOruRenderer> renderer(display.getRenderer());
    if (!renderer) {
        status = MAPLAYER_NOTHING_TO_DRAW_WITH;
        return 0;
    }
    // The map's area expressed in the raster's system. If there is none, the layer has nothing to
    // show, which is not an error.
    TOruRef<Extent> req(properties->getProjectedExtent(m_coordSys));
    if (!req) {
        status = MAPLAYER_NOTHING_DRAWN;
        return 1;
    }
    const double started = imgNow();
    bool failed = false;
    TOruRef<IOruRaster> raster(search(display, properties, definition, req.get(), failed));
    if (!raster) {
        if (failed) {
            status = MAPLAYER_SEARCH_FAILED;
            return 0;
        }
        status = MAPLAYER_NOTHING_DRAWN;
        return 1;
    }
    TOruRef<IOruRasterInputStream> stream(raster->getRGBStream());
    if (!stream) {
        status = MAPLAYER_NOTHING_DRAWN;
        return 1;
    }
    TOruRef<IOruCoordSys> mapSystem(properties->getFeatureCoordSys());
    TOruRef<Extent> mapExt(properties->getProjectedExtent());
    TOruRef<GIGraphic> graphic(display.getGraphic());
    TOruRef<GIBuffer> own(graphic ? graphic->getBuffer() : nullptr);
    if (!mapSystem || !mapExt || !graphic || !own) {
        status = MAPLAYER_NOTHING_DRAWN;
        return 1;
    }
    const int width = own->getWidth(), height = own->getHeight();
    CCoordinateConversion conversion(m_coordSys, mapSystem.get());
    TOruRef<GImage> out(new GImage(width, height));
    if (!out || !out->getImage()) {
        status = MAPLAYER_NOTHING_DRAWN;
        return 1;
    }
    // The target starts fully clear, so the parts of the map that the projected raster does not
    // reach keep what was drawn there before.
    out->setTransparency(0);
    double savedExtent[4];
    // Saved in the form the graphic gives it and handed back unchanged after the scratch drawing.
    graphic->getExtent(&savedExtent[0], &savedExtent[1], &savedExtent[2], &savedExtent[3]);
    const xExtent srcExt(req->minx, req->miny, req->maxx, req->maxy);
    const xExtent dstExt(mapExt->minx, mapExt->miny, mapExt->maxx, mapExt->maxy);
    // Every block of the raster is drawn into one buffer in the raster's own
    // system, which is then projected once: projecting block by block would
    // leave each block's projection over the ones before it.
    int count = 0;
    TOruRef<GIBuffer> scratch(graphic->createBuffer(width, height, 32));
    if (scratch && graphic->setBuffer(scratch.get())) {
        // With this extent the blocks' rectangles, which are in the raster's system, land at the
        // right place in the scratch buffer. It must match srcExt, which tells the projection what
        // area the buffer covers.
        graphic->setExtent(req->minx, req->miny, req->maxx - req->minx, req->maxy - req->miny);
        // The buffer is erased with the background colour at alpha 0, so pixels that no block
        // covers stay clear when the picture is laid over the map.
        GColor clear = m_backgroundColor;
        clear.alpha = 0;
        graphic->Erase(clear);
        while (stream->hasMore() && !properties->getInterruptFlag()) {
            TOruRef<IOruRasterDataBlock> block(stream->getData());
            if (!block)
                continue;
            drawBlockInBuffer(renderer.get(), block.get(), true);
            ++count;
        }
    }
    // A count above 0 also proves that the scratch buffer exists, since blocks are read only after
    // it was made and set.
    TOruRef<GImage> drawn(count > 0 ? scratch->getImage(0, height, width, 0) : nullptr);
    // Restored before the failure test and before the final draw. Otherwise a failed stream would
    // leave the graphic on the scratch buffer, and the projected image would be drawn there
    // instead of on the map.
    graphic->setBuffer(own.get());
    graphic->setExtent(savedExtent[0], savedExtent[1], savedExtent[2], savedExtent[3]);
    // A stream that broke off gives no partial picture here: the blocks are still only in the
    // scratch buffer, and the map is left untouched.
    if (streamFailed(stream.get())) {
        m_lastBlockCount = count;
        status = MAPLAYER_SEARCH_FAILED;
        return 0;
    }
    if (drawn) {
        {
            TImageImpl source(drawn.get());
            TImageImpl target(out.get());
            projectImageCoonsPatch(source, srcExt, target, dstExt, conversion);
        }
        drawGImage(renderer.get(), out.get(), mapExt.get(), true);
    }
    m_lastBlockCount = count;
    status = count == 0 ? MAPLAYER_NOTHING_DRAWN : MAPLAYER_DRAWN;
    char text[32];
    std::snprintf(text, sizeof text, "%d", count);
    Formattable c{COruUString(text)};
    printMsg(32, "kellms", "msgMS_I2_IMAGEBLOCKSCOUNT", &c);
    imgLogTime("IMAGE RETRIEVAL TIME", imgNow() - started);
    return 1;
}

void GeoImageLayer::getLayerInfo(icu::NumberFormat* format, COruUString& out, int withExtent,
                                 int withRenderer, IOruCoordSys* target, bool relativeScale) {
    out.append(u"<LAYERINFO type=\"image\" ");
    COruUString basic;
    printBasicLayerInfo(format, basic, relativeScale);
    out.append(basic);
    out.append(u">\r\n");
    if (withExtent) {
        TOruRef<Extent> extent(getExtent());
        if (extent) {
            // An extent none of whose points reaches the map's coordinate
            // system has no envelope there.
            TOruRef<Extent> copy(extent->cloneExtent());
            // Works on the copy, because the conversion changes the extent and getExtent hands out
            // the layer's own. If the layer or the caller has no coordinate system, the conversion
            // is skipped and the extent is written in the raster's own system.
            if (!m_coordSys || !target || copy->changeCoordSys(m_coordSys, target)) {
                COruUString envelope;
                Extent::print(copy.get(), format, envelope);
                out.append(envelope);
            }
        }
    }
    if (withRenderer && m_renderer)
        out.append(m_renderer->getRendererXML(format));
    out.append(u"</LAYERINFO>\r\n");
}
