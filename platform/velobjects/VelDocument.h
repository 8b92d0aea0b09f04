#pragma once

// A map document as the engine holds it: its data frames, each a map of
// the request protocol read by the request parser with its workspaces,
// properties and layers, and its page layout.

#include <memory>
#include <string>
#include <vector>

#include "CComPtr.h"
#include "VelObjectsImpl.h"
#include "velobjects.h"

class CVxlLayer;
class CVxlProperties;
class CVxlWorkspaces;
class IOruServerController;
class IVxlDocument;
class IVxlMap;

namespace vel {

// One raster of a raster catalog: its name as the catalog stores it (a
// path), the file it names and its footprint in the catalog's coordinates.
struct CatalogItem {
    std::string name;
    std::string path;
    Shape footprint;
};

// A coded-value domain of a field: each code's value (as text) and name.
struct DocDomain {
    std::string field;
    std::string name;
    std::vector<std::pair<std::string, std::string>> codes;
};

// One layer of a data frame, in the order of its layer descriptions (the
// top layer first: the last LAYER of the MAP). Its id is that position.
struct DocLayer {
    long id = 0;
    std::string key;  // the LAYER's id in the MAP
    std::string name; // the LAYER's name
    std::string type; // "featureclass", "image", "acetate" ...
    bool visible = true;
    double minScale = 0, maxScale = 0; // denominators, 0: no limit
    CVxlLayer* layer = nullptr;        // feature layers: the bound layer (one reference)
    std::string documentRenderer;      // the LAYER's renderer element
    // What requests may change on the shared layer object.
    CComPtr<IFeatureRenderer> renderer;
    short transparency = 0;
    CComPtr<ISelectionSet> definition;
    // Raster layers: the GDAL data set path.
    std::string rasterPath;
    CComPtr<ISpatialReference> rasterReference;
    // Subtypes (code and name, in code order) with the domains each gives
    // its fields, and the fields' own domains.
    std::string subtypeField;
    std::vector<std::pair<long, std::string>> subtypes;
    std::vector<std::pair<long, DocDomain>> subtypeDomains;
    std::vector<DocDomain> domains;
    // Field aliases (field name, alias) the document gives.
    std::vector<std::pair<std::string, std::string>> aliases;
    // Raster catalogs (an image layer over a tile index): the items in the
    // catalog's order and the ids of the image layers that draw them.
    bool catalog = false;
    std::vector<CatalogItem> items;
    std::vector<std::string> itemKeys;
};

// The display of a data frame's map: its device frame (pixels, rows from
// the top), the map extent it shows, its resolution and system; and the
// view's extent. Requests set them and put them back.
struct DocDisplay {
    int32_t frame[4] = {0, 0, 0, 0}; // left, top, right, bottom
    double bounds[4] = {0, 0, 0, 0};
    bool hasBounds = false;
    double dpi = 96;
    CComPtr<ISpatialReference> reference;
    double viewExtent[4] = {0, 0, 0, 0};
    bool hasViewExtent = false;
};

struct DocFrame {
    std::string name;
    DocDisplay display;
    std::string mapText; // the MAP element as written in the document
    IVxlDocument* config = nullptr;
    IVxlMap* map = nullptr;
    CVxlWorkspaces* workspaces = nullptr;
    CVxlProperties* properties = nullptr;
    std::vector<DocLayer> layers;
    double extent[4] = {0, 0, 0, 0};
    bool hasExtent = false;
    CComPtr<ISpatialReference> reference; // null: the map has no system
    long units = 0;
    bool hasBackground = false;
    long background[3] = {255, 255, 255};
    bool hasTransparent = false;
    long transparent[3] = {0, 0, 0};
    ~DocFrame();
};

struct DocPageItem {
    std::string kind;      // "FRAME", "LEGEND", "SCALEBAR", "NORTHARROW", "TEXT"
    std::string dataframe; // the frame it belongs to
    double x = 0, y = 0, width = 0, height = 0; // page units, from the lower left
    std::string text;                           // TEXT
    double size = 12;                           // TEXT: points
};

struct Document {
    // Why a document was not read, beyond its text: an older version of
    // the format, or a document secured against serving.
    enum Refusal { kNone, kOldFormat, kSecured } refusal = kNone;
    std::vector<std::unique_ptr<DocFrame>> frames;
    std::string defaultFrame;
    double pageWidth = 11, pageHeight = 8.5;
    long pageUnits = 1; // inches
    std::vector<DocPageItem> page;
};

// Reads the document at `path`. The workspaces connect through the
// controller (null: none connects). False with the reason in `error`.
bool readDocument(const std::string& path, IOruServerController* controller, Document& document,
                  std::string& error);

} // namespace vel
