#pragma once

// A layer over a raster (LAYER type "image"): an image of an image
// workspace, drawn block by block from the raster dataset's RGB stream at
// the map's resolution, reprojected into the map's coordinate system when
// the raster's own differs. It keeps the raster's extent, coordinate
// system, transparency settings and colour map (as a raster renderer),
// writes its LAYERINFO and serves the raster information request.

#include <unicode/numfmt.h>

#include "BaseMapLayer.h"
#include "GColor.h"

class Extent;
class GImage;
class IOruCoordSys;
class IOruRaster;
class IOruRasterDataBlock;
class IOruRasterDataset;
class IOruRenderer;
class IOruSpatialFilter;
class IOruWorkspace;
class IVxlDataset;
class IVxlQuery;
class RasterRenderer;

class GeoImageLayer : public BaseMapLayer {
  public:
    GeoImageLayer();
    ~GeoImageLayer() override;

    int getType() override { return 2; }
    // The raster renderer when the legend shows it (reference added), else
    // null.
    IOruObject* getRenderer() override;
    int getDrawnCount() override { return m_lastBlockCount; }
    void resetDrawnCount() override { m_lastBlockCount = 0; }
    int getLastBlockCount() const { return m_lastBlockCount; }
    void resetLastBlockCount() { m_lastBlockCount = 0; }

    // Each with a reference added, or null.
    IOruCoordSys* getCoordSys();
    IOruRasterDataset* getRasterDataset();
    IOruRasterDataset* getCRasterDataset();
    RasterRenderer* getRasterRenderer();
    // The raster's extent in its own system (reference added), or null.
    Extent* getExtent();

    // 0 bound, 1 wrong workspace kind, 2 no connection.
    int parseDataset(IVxlDataset* dataset, COruObjectDictionary* workspaces,
                     ResourceDispenser& resources);
    // The engine raster workspace over the layer's engine workspace, kept in
    // `workspaces` under the workspace name and ".IMAGE_TEMP_DUP163" for the
    // other layers of that workspace (reference added), or null.
    IOruWorkspace* engineRasterWorkspace(COruObjectDictionary* workspaces);
    // A spatial filter of the extent's rectangle, area intersection on.
    static IOruSpatialFilter* createFilter(Extent* extent);
    // Appends the layer's LAYERINFO element.
    void getLayerInfo(icu::NumberFormat* format, COruUString& out, int withExtent, int withRenderer,
                      IOruCoordSys* target, bool relativeScale);

  protected:
    bool answers(long id) const override { return id == ORU_IID_IMAGELAYER; }
    int subparse(Display& display, COruObjectDictionary* imageWorkspaces,
                 ResourceDispenser& resources, Properties* properties, LayerCollection& layers,
                 IVxlLayer* element) override;
    int subDraw(Display& display, Properties* properties, LayerCollection& layers,
                LayerDefProperties* definition, int& status) override;

  private:
    int drawProjected(Display& display, Properties* properties, LayerCollection& layers,
                      LayerDefProperties* definition, int& status);
    // The search of the request extent `area` at the size of the graphic's
    // buffer (one reference for the caller); null with `failed` set when the
    // search failed or was interrupted, null without when there is nothing
    // to draw.
    IOruRaster* search(Display& display, Properties* properties, LayerDefProperties* definition,
                       Extent* area, bool& failed);
    void drawBlock(IOruRenderer* renderer, IOruRasterDataBlock* block);
    void drawBlockInBuffer(IOruRenderer* renderer, IOruRasterDataBlock* block, bool transparent);
    void drawGImage(IOruRenderer* renderer, GImage* image, Extent* extent, bool transparent);
    // The block's pixels as the layer's image (a private copy when
    // `ownCopy`), and its map rectangle; false for a block that is not a
    // whole RGBA block.
    bool blockImage(IOruRasterDataBlock* block, bool ownCopy, double& xmin, double& ymin,
                    double& xmax, double& ymax);
    bool isCatalogueName() const;

    IOruWorkspace* m_workspace = nullptr;
    IOruRasterDataset* m_rasterDataset = nullptr;
    IOruRasterDataset* m_combinedDataset = nullptr;
    GImage* m_image = nullptr;
    Extent* m_extent = nullptr;
    COruUString m_datasetName, m_workspaceName;
    // The directory the image workspace was connected with.
    COruUString m_workspaceDirectory;
    IVxlQuery* m_query = nullptr;
    IOruCoordSys* m_coordSys = nullptr;
    int m_hasTransColor = 0;
    GColor m_transColor;
    double m_transparency = -1.0;
    GColor m_backgroundColor{255, 255, 255};
    RasterRenderer* m_renderer = nullptr;
    int m_showRendererInLegend = 1;
    int m_engineRaster = 0;
    int m_lastBlockCount = -1;
    COruUString m_colorMapDescription;
};
